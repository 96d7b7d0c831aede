/*
 * Checks TShortcuts against an in-memory disk: how it lists the Programs folder and where it
 * writes link files. Constructing the object scans the folder at once, so the tests lay out the
 * disk first. MakeShortcuts fills one link object from the public fields and saves it to each
 * chosen place in a fixed order, which the tests read back from the platform's record of saves,
 * links and files.
 */
#include "wizard/shortcuts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_platform.h"

namespace zut {
namespace {

class ShortcutsTest : public ::testing::Test {
 protected:
  ShortcutsTest() : Scope(Os) {}
  // The saves so far, relative to the Windows folder.
  std::vector<std::string> Saves() const {
    // Cuts the leading "C:\WINDOWS" but keeps the separator, so "C:\WINDOWS\Desktop\Edit.lnk"
    // becomes "\Desktop\Edit.lnk". A path shorter than the prefix would make substr throw.
    std::vector<std::string> r;
    for (const std::string& s : Os.LinkSaves) r.push_back(s.substr(std::string(kWin).size()));
    return r;
  }
  static constexpr const char* kWin = "C:\\WINDOWS";
  // Declared before the scope that refers to it, so it is built first and destroyed last.
  TMemoryPlatform Os;
  TPlatformScope Scope;
};

// Hidden and system entries drop out by attribute and shortcuts by name, in any letter case.
// Ordinary files stay, which is why Readme.txt is listed beside the folders.
TEST_F(ShortcutsTest, FolderListHoldsVisibleFoldersAndFilesButNoShortcuts) {
  const std::string programs = "C:\\WINDOWS\\Start Menu\\Programs\\";
  Os.AddDir(programs + "Accessories");
  Os.AddDir(programs + "Games");
  Os.AddDir(programs + "Hidden");
  Os.SetFileAttributes(programs + "Hidden", faDirectory | faHidden);
  Os.AddFile(programs + "System.txt", "", faSysFile);
  Os.AddFile(programs + "Notepad.lnk", "");
  Os.AddFile(programs + "old.lnk.bak", "");  // ".LNK" anywhere in the name
  Os.AddFile(programs + "Folder.Lnkish", "");
  Os.AddFile(programs + "Readme.txt", "");
  TShortcuts shortcuts;
  EXPECT_EQ(shortcuts.FolderList, (std::vector<std::string>{"Accessories", "Games", "Readme.txt"}));

  // A later scan sees the folder as it is then; the list is not refreshed by itself.
  Os.AddDir(programs + "Zip Tools");
  EXPECT_EQ(shortcuts.FolderList.size(), 3u);
  shortcuts.ScanFolders();
  EXPECT_EQ(shortcuts.FolderList.back(), "Zip Tools");
}

// A missing Programs folder is no error: it gives the same empty list as an existing folder with
// nothing in it.
TEST_F(ShortcutsTest, FolderListEmptyWithoutProgramsFolder) {
  TShortcuts missing;
  EXPECT_TRUE(missing.FolderList.empty());
  Os.AddDir("C:\\WINDOWS\\Start Menu\\Programs");
  TShortcuts empty;
  EXPECT_TRUE(empty.FolderList.empty());
}

// The link under Start Menu\Programs is written even with all four flags off. The flags add places
// around it: FolderDesktop before it, then FolderStartMenu, Desktop and StartMenu after it. With
// FolderDesktop and StartMenu on, three files result, the Programs one in the middle.
TEST_F(ShortcutsTest, LocationsInTheirOrder) {
  struct Case {
    bool folderDesktop, folderStartMenu, desktop, startMenu;
    std::vector<std::string> saves;
  } cases[] = {
      {false, false, false, false, {"\\Start Menu\\Programs\\Tools\\Edit.lnk"}},
      {true,
       true,
       true,
       true,
       {"\\Desktop\\Tools\\Edit.lnk", "\\Start Menu\\Programs\\Tools\\Edit.lnk",
        "\\Start Menu\\Tools\\Edit.lnk", "\\Desktop\\Edit.lnk", "\\Start Menu\\Edit.lnk"}},
      {false, true, false, false, {"\\Start Menu\\Tools\\Edit.lnk"}},
      {true,
       false,
       false,
       true,
       {"\\Desktop\\Tools\\Edit.lnk", "\\Start Menu\\Programs\\Tools\\Edit.lnk",
        "\\Start Menu\\Edit.lnk"}},
      {false,
       false,
       true,
       false,
       {"\\Start Menu\\Programs\\Tools\\Edit.lnk", "\\Desktop\\Edit.lnk"}},
  };
  for (const Case& c : cases) {
    // Saves and link objects add up on a platform, so each case needs its own. Saves() reads the
    // fixture's platform and cannot be used here.
    TMemoryPlatform os;
    TPlatformScope scope(os);
    // The desktop and the Start Menu exist on a used machine; program folders are made here.
    os.AddDir("C:\\WINDOWS\\Desktop");
    os.AddDir("C:\\WINDOWS\\Start Menu\\Programs");
    TShortcuts s;
    s.RunProgram = "C:\\Program Files\\Tools\\edit.exe";
    s.Folder = "Tools";
    s.ProgramName = "Edit";
    s.IconFile = "C:\\Program Files\\Tools\\edit.ico";
    s.FolderDesktop = c.folderDesktop;
    s.FolderStartMenu = c.folderStartMenu;
    s.Desktop = c.desktop;
    s.StartMenu = c.startMenu;
    s.MakeShortcuts();
    std::vector<std::string> saves;
    for (const std::string& f : os.LinkSaves) saves.push_back(f.substr(std::string(kWin).size()));
    EXPECT_EQ(saves, c.saves);
    // One link object per call, saved everywhere, each file a real file.
    EXPECT_EQ(os.ShellLinkObjects, 1);
    for (const std::string& f : os.LinkSaves) {
      EXPECT_TRUE(os.FileExists(f)) << f;
      const TShellLink& link = os.Links.at(f);
      EXPECT_EQ(link.Path, "C:\\Program Files\\Tools\\edit.exe");
      // Taken from RunProgram by dropping the file name; the closing backslash stays.
      EXPECT_EQ(link.WorkingDirectory, "C:\\Program Files\\Tools\\");
      EXPECT_EQ(link.IconLocation, "C:\\Program Files\\Tools\\edit.ico");
      EXPECT_EQ(link.IconIndex, 0);
      EXPECT_EQ(link.Arguments, "");
      EXPECT_EQ(link.Description, "");
    }
  }
}

TEST_F(ShortcutsTest, ProgramFoldersMadeWithParentsOrReused) {
  Os.AddDir("C:\\WINDOWS\\Desktop");
  Os.AddFile("C:\\WINDOWS\\Start Menu\\Programs\\Suite\\Other.lnk", "keep");
  TShortcuts s;
  s.RunProgram = "C:\\Suite\\run.exe";
  // A nested folder: on the desktop both levels have to be made, while under Programs Suite
  // already exists and only Tools is added beside Other.lnk.
  s.Folder = "Suite\\Tools";
  s.ProgramName = "Run";
  s.FolderDesktop = true;
  s.MakeShortcuts();
  EXPECT_TRUE(Os.FileExists("C:\\WINDOWS\\Desktop\\Suite\\Tools\\Run.lnk"));
  EXPECT_TRUE(Os.FileExists("C:\\WINDOWS\\Start Menu\\Programs\\Suite\\Tools\\Run.lnk"));
  EXPECT_EQ(Os.FileText("C:\\WINDOWS\\Start Menu\\Programs\\Suite\\Other.lnk"), "keep");

  // Made again: the same files are overwritten, nothing else appears.
  s.RunProgram = "C:\\Suite\\run2.exe";
  s.MakeShortcuts();
  EXPECT_EQ(Os.Links.at("C:\\WINDOWS\\Desktop\\Suite\\Tools\\Run.lnk").Path, "C:\\Suite\\run2.exe");
  // The three files are the two Run.lnk and Other.lnk; the folders are not counted.
  EXPECT_EQ(Os.ListTree("C:\\WINDOWS").size(), 3u);
}

TEST_F(ShortcutsTest, LinksOutsideProgramFoldersNeedTheirFolder) {
  // No desktop folder: the direct desktop shortcut is not saved and no folder is made for it.
  Os.AddDir("C:\\WINDOWS\\Start Menu\\Programs");
  TShortcuts s;
  s.RunProgram = "C:\\App\\app.exe";
  s.Folder = "App";
  s.ProgramName = "App";
  // Only program folders are made on demand. Saving straight to a desktop that does not exist is
  // passed over without an exception, and the Programs link is still written.
  s.Desktop = true;
  s.MakeShortcuts();
  EXPECT_EQ(Saves(), (std::vector<std::string>{"\\Start Menu\\Programs\\App\\App.lnk"}));
  EXPECT_FALSE(Os.DirectoryExists("C:\\WINDOWS\\Desktop"));
}

TEST_F(ShortcutsTest, NoLinkObjectRaisesAndWritesNothing) {
  Os.ShellLinkFails = true;
  TShortcuts s;
  s.RunProgram = "C:\\App\\app.exe";
  s.Folder = "App";
  s.ProgramName = "App";
  // With all places chosen, a folder made too early would show up in the checks below.
  s.FolderDesktop = s.FolderStartMenu = s.Desktop = s.StartMenu = true;
  // The link object is obtained before any folder is made, so a failure here leaves the disk as it
  // was.
  EXPECT_THROW(s.MakeShortcuts(), EShellLinkError);
  EXPECT_TRUE(Os.LinkSaves.empty());
  EXPECT_FALSE(Os.DirectoryExists("C:\\WINDOWS\\Desktop"));
  EXPECT_FALSE(Os.DirectoryExists("C:\\WINDOWS\\Start Menu"));
}

}  // namespace
}  // namespace zut
