/*
 * Turns the properties of a TShortcuts object into .lnk files and reads the existing program
 * folders, both through the platform layer. The constructor fills FolderList once; MakeShortcuts
 * reads the other properties at the moment it is called, so they must be set before. One link
 * object is built there and saved again for each place, so the shortcuts differ only in where they
 * stand.
 */
#include "wizard/shortcuts.h"

#include <memory>

#include "routines/file_routines.h"
#include "common/text.h"
#include "platform/platform.h"

namespace zut {

TShortcuts::TShortcuts() { ScanFolders(); }

void TShortcuts::ScanFolders() {
  FolderList.clear();
  const std::string programs = GetWindowsFolder() + "\\Start Menu\\Programs\\";
  // Folders and plain files; hidden, system and volume entries stay out.
  for (const TFindData& entry : Platform().FindMatching(programs + "*.*", faDirectory)) {
    const std::string upper = UpperCase(entry.Name);
    // A leading dot rules out "." and ".." too, which would otherwise be offered as folders. The
    // test runs on the upper-cased copy so that ".lnk" is found in any case.
    if (upper.empty() || upper[0] == '.' || upper.find(".LNK") != std::string::npos) continue;
    FolderList.push_back(entry.Name);
  }
}

void TShortcuts::MakeShortcuts() {
  TShellLink settings;
  settings.Path = RunProgram;
  settings.WorkingDirectory = ExtractFilePath(RunProgram);
  settings.IconLocation = IconFile;
  settings.IconIndex = 0;
  std::unique_ptr<TShellLinkWriter> link = Platform().NewShellLink(settings);
  if (!link) throw EShellLinkError("Cannot create a shell link object");

  const std::string win = GetWindowsFolder();
  const std::string fileName = ProgramName + ".lnk";
  // Saves are not checked: a shortcut that cannot be written is not worth stopping a setup for.
  auto inProgramFolder = [&](const std::string& base) {
    const std::string folder = base + Folder;
    MakeFolderPath(folder);
    link->Save(folder + "\\" + fileName);
  };
  if (FolderDesktop || FolderStartMenu) {
    if (FolderDesktop) {
      inProgramFolder(win + "\\Desktop\\");
      inProgramFolder(win + "\\Start Menu\\Programs\\");
    }
    if (FolderStartMenu) inProgramFolder(win + "\\Start Menu\\");
  } else {
    inProgramFolder(win + "\\Start Menu\\Programs\\");
  }
  if (Desktop) link->Save(win + "\\Desktop\\" + fileName);
  if (StartMenu) link->Save(win + "\\Start Menu\\" + fileName);
}

}  // namespace zut
