// The installation run on the virtual Windows: the main path, every error text, the edge cases
// of the configuration lists, and faults injected at each of its I/O points.
#include "wizard/install_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "common/sha256.h"
#include "common/text.h"
#include "platform/profile_text.h"
#include "config/install_entries.h"
#include "platform/memory/memory_platform.h"
#include "routines/file_routines.h"
#include "routines/installation_record.h"
#include "routines/private_folder.h"
#include "routines/run_log.h"
#include "wizard/install_journal.h"
#include "wizard/install_page.h"
#include "wizard/journal_store.h"
#include "wizard/journal_undo.h"
#include "wizard/install_plan.h"
#include "wizard/setup_wizard.h"

namespace zut {
namespace {

constexpr char kWork[] = "C:\\WINDOWS\\Temp\\q";
constexpr char kDest[] = "C:\\Program Files\\Sample";

class TRecordingView : public TInstallView {
 public:
  void ShowProgressLayout() override { Calls.push_back("layout"); }
  void SetProgressRange(int maximum) override {
    Calls.push_back("range " + std::to_string(maximum));
  }
  void SetProgressPosition(int position) override {
    Calls.push_back("position " + std::to_string(position));
  }
  void ShowStep(const std::string& source, const std::string& dest) override {
    Calls.push_back("step " + source + " -> " + dest);
  }
  void CloseWizard() override { Closed = true; }
  std::vector<std::string> Calls;
  bool Closed = false;
};

// A fresh virtual machine with a working folder holding the installer, and the run's inputs.
struct TInstallMachine {
  TInstallMachine() : Scope(Os) {
    S.WorkingFolder = kWork;
    S.SystemDrive = "C:\\";
    In.HeaderText = "Sample App";
    In.Destination = kDest;
    In.ProgramFolder = "Sample";
    Payload("install.exe", "MZ installer");
    Payload("install.cfg", "[Setup - Main]\r\n");
    // A used machine has these; the shortcut rules assume them.
    Os.AddDir("C:\\WINDOWS\\Desktop");
    Os.AddDir("C:\\WINDOWS\\Start Menu\\Programs");
  }

  void Payload(const std::string& name, const std::string& text) {
    Os.AddFile(std::string(kWork) + "\\" + name, text);
  }
  // Runs the installation; the message of the failure that stopped it and was undone, or empty.
  std::string Install() {
    TShortcuts links;
    links.Folder = In.ProgramFolder;
    links.FolderDesktop = FolderDesktop;
    links.FolderStartMenu = FolderStartMenu;
    Outcome = RunInstallation(S, In, View, links);
    return Outcome.Failure;
  }
  // The whole machine: every folder and file of every drive (attributes, date, bytes) and the
  // registry.
  std::string Snapshot() {
    std::string r = Os.RegistryText();
    for (char d : Os.GetDriveLetters()) SnapshotFolder(std::string(1, d) + ":", r);
    return r;
  }
  void SnapshotFolder(const std::string& folder, std::string& r) {
    for (const auto& f : Os.FindFiles(folder + "\\*.*")) {
      if (f.Name == "." || f.Name == "..") continue;
      const std::string path = folder + "\\" + f.Name;
      r += path + " " + std::to_string(f.Attributes);
      if (f.Attributes & faDirectory) {
        r += "\n";
        SnapshotFolder(path, r);
        continue;
      }
      r += " " + std::to_string(Os.FileDate(path)) + " [" + Os.FileText(path) + "]\n";
    }
  }
  bool Exists(const std::string& path) { return Os.FileExists(path); }
  std::string Text(const std::string& path) { return Os.FileText(path); }
  std::string Log() const { return std::string(kDest) + "\\uninstall.cfg"; }
  // The uninstall log, read as the uninstaller reads it.
  TConfigFile LogFile() { return TConfigFile(Log(), Os); }
  std::vector<std::string> LogKeys(const char* section) {
    return LogFile().Keys(section);
  }
  std::string Reg(const std::string& name) {
    std::string v;
    Os.RegGetString(TRegRoot::rrLocalMachine, UninstallKeyPath(In.HeaderText), name, v);
    return v;
  }

  TMemoryPlatform Os;
  TPlatformScope Scope;
  TSetupSettings S;
  TInstallInput In;
  TRecordingView View;
  bool FolderDesktop = false, FolderStartMenu = false;
  TInstallOutcome Outcome;
};

class InstallRunTest : public ::testing::Test, public TInstallMachine {};

TEST_F(InstallRunTest, InstallsEverythingTheConfigurationNames) {
  S.DirectoryList = {"<installdir>~",     "<SubDocs>~docs\\en", "<WINDOWS>~ignored",
                     "<WINDOWS_SYSTEM>~", "<PROGRAMFILES>~x",   "<Tools>~Tools\\Bin",
                     "<ALT1>~alt"};
  S.FileList = {"readme.txt~<INSTALLDIR>~",  "sub\\manual.txt~<SUBDOCS>~", "app.ini~<windows>~",
                "drv.sys~<WINDOWS_SYSTEM>~", "shared.dll~<PROGRAMFILES>~", "tool.exe~<TOOLS>~",
                "alt.txt~<alt1>~",           "app.exe~<INSTALLDIR>~"};
  for (const char* f : {"readme.txt", "manual.txt", "app.ini", "drv.sys", "shared.dll", "tool.exe",
                        "alt.txt", "app.exe"})
    Payload(f, std::string("content of ") + f);
  S.DesktopList = {"Sample App~<INSTALLDIR>app.exe~X~X~<INSTALLDIR>app.ico",
                   "Manual~<SubDocs>manual.txt~~~<x>book.ico"};
  In.DK = {{"Sample App", true}, {"Manual", true}};
  In.SM = {{"Sample App", true}, {"Manual", true}};
  S.IniFileName = "sample.ini";
  S.IniSetupList = {"Paths~Home~<INSTALLDIR>app.exe", "Paths~Docs~<SUBDOCS>manual.txt"};
  S.LaunchProgram = "<installdir>app.exe";
  In.LaunchChosen = true;

  ASSERT_EQ(Install(), "");

  // Files, by key, each byte-identical; working copies gone after their last use.
  const std::vector<std::pair<std::string, std::string>> placed = {
      {std::string(kDest) + "\\readme.txt", "readme.txt"},
      {std::string(kDest) + "\\docs\\en\\manual.txt", "manual.txt"},
      {"C:\\WINDOWS\\app.ini", "app.ini"},
      {"C:\\WINDOWS\\System\\drv.sys", "drv.sys"},
      {"C:\\Program Files\\shared.dll", "shared.dll"},
      {"C:\\Tools\\Bin\\tool.exe", "tool.exe"},
      {std::string(kDest) + "\\alt\\alt.txt", "alt.txt"},
  };
  for (const auto& [path, name] : placed) {
    ASSERT_TRUE(Exists(path)) << path;
    EXPECT_EQ(Text(path), "content of " + name);
    EXPECT_FALSE(Exists(std::string(kWork) + "\\" + name)) << name;
  }
  EXPECT_EQ(Text(std::string(kDest) + "\\install.exe"), "MZ installer");
  EXPECT_EQ(Text(std::string(kDest) + "\\install.cfg"), "[Setup - Main]\r\n");

  // The uninstall log: the install folder, the <SUB/<ALT files, the shortcuts, the INI file.
  EXPECT_EQ(LogFile().Sections(), (std::vector<std::string>{"UNINS", "Folders"}));
  EXPECT_EQ(LogKeys("UNINS"), (std::vector<std::string>{
                                  std::string(kDest) + "\\*.*",
                                  std::string(kDest) + "\\docs\\en\\manual.txt",
                                  std::string(kDest) + "\\alt\\alt.txt",
                                  "C:\\WINDOWS\\Desktop\\Sample App.*",
                                  "C:\\WINDOWS\\Start Menu\\Sample App.*",
                                  "C:\\WINDOWS\\Start Menu\\Programs\\Sample\\Sample App.*",
                                  "C:\\WINDOWS\\Start Menu\\Programs\\Sample\\Manual.*",
                                  "C:\\WINDOWS\\sample.ini",
                              }));
  EXPECT_EQ(LogKeys("Folders"),
            (std::vector<std::string>{"C:\\WINDOWS\\Start Menu\\Programs\\Sample"}));
  EXPECT_EQ(LogFile().GetString("UNINS", std::string(kDest) + "\\*.*", "?"), "");

  // Shortcuts: target, working folder and icon from the target's folder.
  const TShellLink& app = Os.Links.at("C:\\WINDOWS\\Start Menu\\Programs\\Sample\\Sample App.lnk");
  EXPECT_EQ(app.Path, std::string(kDest) + "\\app.exe");
  EXPECT_EQ(app.WorkingDirectory, std::string(kDest) + "\\");
  EXPECT_EQ(app.IconLocation, std::string(kDest) + "\\app.ico");
  EXPECT_TRUE(Os.Links.count("C:\\WINDOWS\\Desktop\\Sample App.lnk"));
  EXPECT_TRUE(Os.Links.count("C:\\WINDOWS\\Start Menu\\Sample App.lnk"));
  EXPECT_EQ(Os.Links.at("C:\\WINDOWS\\Start Menu\\Programs\\Sample\\Manual.lnk").IconLocation,
            std::string(kDest) + "\\docs\\en\\book.ico");
  EXPECT_FALSE(Os.Links.count("C:\\WINDOWS\\Desktop\\Manual.lnk"));

  // INI entries, registration, launch, and the wizard closed.
  EXPECT_EQ(Os.GetProfileString("sample.ini", "Paths", "Home", ""),
            std::string(kDest) + "\\app.exe");
  EXPECT_EQ(Os.GetProfileString("sample.ini", "Paths", "Docs", ""),
            std::string(kDest) + "\\docs\\en\\manual.txt");
  EXPECT_EQ(Reg("DisplayName"), "Sample App");
  EXPECT_EQ(Reg("UninstallString"), "\"" + std::string(kDest) + "\\uninstaller.exe\" Sample App");
  EXPECT_EQ(S.LaunchProgram, std::string(kDest) + "\\app.exe");
  ASSERT_EQ(Os.Launches.size(), 1u);
  EXPECT_TRUE(View.Closed);
  EXPECT_EQ(View.Calls.front(), "layout");
  EXPECT_EQ(View.Calls[1], "range 12");
  EXPECT_TRUE(Os.Unexpected.empty());
}

// Expanded into a private folder, installed where the set says: each folder the run makes
// outside Program Files is protected as Program Files is, and each file, moved or copied, has
// what its folder gives, never the working folder's list.
TEST_F(InstallRunTest, WhatTheRunMakesHasTheAccessOfItsPlace) {
  S.WorkingFolder = CreatePrivateFolder("t-");
  In.Destination = "C:\\Apps\\Sample";
  S.DirectoryList = {"<INSTALLDIR>~", "<SUBDOCS>~docs", "<PROGRAMFILES>~", "<Tools>~Tools\\Bin"};
  S.FileList = {"app.exe~<INSTALLDIR>~", "manual.txt~<SUBDOCS>~", "shared.dll~<PROGRAMFILES>~",
                "tool.exe~<TOOLS>~", "app.exe~<TOOLS>~"};
  for (const char* f :
       {"install.exe", "install.cfg", "app.exe", "manual.txt", "shared.dll", "tool.exe"})
    Os.AddFile(S.WorkingFolder + "\\" + f, f);
  Os.AddDir("C:\\Tools");  // someone's folder: kept as it is
  ASSERT_EQ(Install(), "");

  const struct {
    std::string Folder;
    bool Made;  // with a list of its own
  } folders[] = {
      {"C:\\Apps", true},           {"C:\\Apps\\Sample", true}, {"C:\\Apps\\Sample\\docs", true},
      {"C:\\Program Files", false}, {"C:\\Tools", false},       {"C:\\Tools\\Bin", true}};
  for (const auto& f : folders) {
    const TMemoryPlatform::TAccess access = Os.AccessOf(f.Folder);
    EXPECT_EQ(access.OwnEntries, f.Made) << f.Folder;
    EXPECT_EQ(access.Protection, f.Made ? TProtection::prProgramFiles : TProtection::prInherited)
        << f.Folder;
  }
  for (const char* file : {"C:\\Apps\\Sample\\install.exe", "C:\\Apps\\Sample\\app.exe",
                           "C:\\Apps\\Sample\\docs\\manual.txt", "C:\\Program Files\\shared.dll",
                           "C:\\Tools\\Bin\\tool.exe", "C:\\Tools\\Bin\\app.exe"}) {
    const TMemoryPlatform::TAccess access = Os.AccessOf(file);
    EXPECT_FALSE(access.OwnEntries) << file;
    EXPECT_EQ(access.Protection, Os.AccessOf(ExtractFilePath(file)).Protection) << file;
  }
}

TEST_F(InstallRunTest, LaunchRule) {
  struct Case {
    std::string launch;
    bool chosen;
    std::string launched;  // empty: nothing started
    std::string rewritten;
  } cases[] = {
      {"<INSTALLDIR>app.exe", true, std::string(kDest) + "\\app.exe",
       std::string(kDest) + "\\app.exe"},
      {"<INSTALLDIR>app.exe", false, "", std::string(kDest) + "\\app.exe"},
      {"<INSTALLDIR>setup.exe", false, std::string(kDest) + "\\setup.exe",
       std::string(kDest) + "\\setup.exe"},
      {"C:\\Other\\mysetup.exe", false, "C:\\Other\\mysetup.exe", "C:\\Other\\mysetup.exe"},
      // Started by its full path: a bare name lies in the install folder, never on the PATH.
      {"notepad.exe", true, std::string(kDest) + "\\notepad.exe", "notepad.exe"},
      {"run <INSTALLDIR>app.exe", true, std::string(kDest) + "\\run <INSTALLDIR>app.exe",
       "run <INSTALLDIR>app.exe"},
      // The key at the front counts only in the case it is written in.
      {"<InstallDir>app.exe", true, std::string(kDest) + "\\<InstallDir>app.exe",
       "<InstallDir>app.exe"},
      {"", true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.launch);
    Os.Launches.clear();
    S.DirectoryList = {"<INSTALLDIR>~"};
    S.LaunchProgram = c.launch;
    In.LaunchChosen = c.chosen;
    ASSERT_EQ(Install(), "");
    EXPECT_EQ(S.LaunchProgram, c.rewritten);
    if (c.launched.empty()) {
      EXPECT_TRUE(Os.Launches.empty());
    } else {
      ASSERT_EQ(Os.Launches.size(), 1u);
      EXPECT_EQ(Os.Launches[0].File, c.launched);
      EXPECT_EQ(Os.Launches[0].Params, "");
      EXPECT_EQ(Os.Launches[0].Directory, kDest);
      EXPECT_EQ(Os.Launches[0].ShowCmd, swShow);
    }
  }
}

TEST_F(InstallRunTest, AskBeforeReplacingYesAndNoStillLog) {
  S.DirectoryList = {"<INSTALLDIR>~", "<SUBDATA>~data"};
  S.FileList = {"keep.dat~<SUBDATA>~X", "swap.dat~<SUBDATA>~X", "quiet.dat~<SUBDATA>~",
                "new.dat~<SUBDATA>~X"};
  for (const char* f : {"keep.dat", "swap.dat", "quiet.dat", "new.dat"}) {
    Payload(f, "new");
    if (std::string(f) != "new.dat") Os.AddFile(std::string(kDest) + "\\data\\" + f, "old");
  }
  Os.ExpectMessage("File Already Exists (keep.dat). Overwrite?", "Confirm",
                   mbYesNo | mbIconQuestion, idNo);
  Os.ExpectMessage("File Already Exists (swap.dat). Overwrite?", idYes);
  ASSERT_EQ(Install(), "");
  EXPECT_EQ(Os.PendingQuestions(), 0u);
  EXPECT_TRUE(Os.Unexpected.empty());
  const std::string data = std::string(kDest) + "\\data\\";
  EXPECT_EQ(Text(data + "keep.dat"), "old");
  EXPECT_TRUE(Exists(std::string(kWork) + "\\keep.dat"));  // No keeps the working copy too
  EXPECT_EQ(Text(data + "swap.dat"), "new");
  EXPECT_EQ(Text(data + "quiet.dat"), "new");  // no ask flag: replaced silently
  EXPECT_EQ(Text(data + "new.dat"), "new");    // nothing to ask about
  for (const char* f : {"keep.dat", "swap.dat", "quiet.dat", "new.dat"})
    EXPECT_FALSE(LogFile().GetString("UNINS", data + f, "absent") == "absent") << f;
}

TEST_F(InstallRunTest, NetworkInstallCopiesOnlyTheWorkStationList) {
  S.DirectoryList = {"<INSTALLDIR>~"};
  S.FileList = {"full.dll~<INSTALLDIR>~", "client.exe~<INSTALLDIR>~"};
  S.WorkStationList = {"client.exe~<INSTALLDIR>", "client.cfg~<INSTALLDIR>~X"};
  for (const char* f : {"full.dll", "client.exe", "client.cfg"}) Payload(f, f);
  Os.AddFile(std::string(kDest) + "\\client.exe", "old");  // two fields: no question
  In.NetworkInstall = true;
  ASSERT_EQ(Install(), "");
  EXPECT_TRUE(Os.Unexpected.empty());
  EXPECT_EQ(Text(std::string(kDest) + "\\client.exe"), "client.exe");
  EXPECT_TRUE(Exists(std::string(kDest) + "\\client.cfg"));
  EXPECT_FALSE(Exists(std::string(kDest) + "\\full.dll"));
  EXPECT_TRUE(Exists(std::string(kWork) + "\\full.dll"));
}

// The working copy stays until its last use in the order the run handles entries, folder by
// folder: an entry whose folder comes later, and a key that matches two folders.
TEST_F(InstallRunTest, WorkingCopyKeptUntilItsLastUse) {
  struct Case {
    std::vector<std::string> dirs, files;
    std::vector<std::string> targets;
    bool copyGone;  // moved at its last step in the run's order (folder by folder)
  } cases[] = {
      // The entry with the highest index has the earlier folder.
      {{"<INSTALLDIR>~", "<SUBA>~a", "<SUBB>~b"},
       {"x.dll~<SUBB>~", "x.dll~<SUBA>~"},
       {"\\a\\x.dll", "\\b\\x.dll"},
       true},
      // The same order of folders as of entries (what always worked).
      {{"<INSTALLDIR>~", "<SUBA>~a", "<SUBB>~b"},
       {"x.dll~<SUBA>~", "x.dll~<SUBB>~"},
       {"\\a\\x.dll", "\\b\\x.dll"},
       true},
      // One key, two directory entries.
      {{"<INSTALLDIR>~", "<SUBA>~a", "<SUBA>~a2"},
       {"x.dll~<SUBA>~"},
       {"\\a\\x.dll", "\\a2\\x.dll"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.front() + " " + c.dirs.back());
    Payload("x.dll", "lib");
    S.DirectoryList = c.dirs;
    S.FileList = c.files;
    ASSERT_EQ(Install(), "");
    EXPECT_TRUE(Os.Unexpected.empty()) << Os.Unexpected.front();
    for (const auto& t : c.targets) EXPECT_EQ(Text(kDest + t), "lib") << t;
    EXPECT_EQ(Exists(std::string(kWork) + "\\x.dll"), !c.copyGone);
  }
}

// At its last use a working copy is moved into place when nothing is there yet; the installed
// file is the same as a copy: the bytes only, normal attributes, the time of the installation.
// Elsewhere (a file to replace, a use still to come) it is copied as before.
TEST_F(InstallRunTest, WorkingCopyMovedAtItsLastUseLooksLikeACopy) {
  const int32_t expanded = (17 << 25) | (6 << 21) | (3 << 16);  // 1997-06-03, as stored
  const int32_t installed = (26 << 25) | (12 << 21) | (15 << 16);
  auto dateOf = [&](const std::string& path) {
    int32_t date = 0;
    auto f = Os.OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyNone,
                         TFileDisposition::fdOpenExisting);
    EXPECT_TRUE(f && f->GetDosDateTime(date)) << path;
    return date;
  };
  Os.SetNow(expanded);
  // As the expansion leaves them: the stored date and attributes (a read-only working copy is
  // not deleted after a copy, so only the moved app.exe is read-only here).
  Os.AddFile(std::string(kWork) + "\\app.exe", "app.exe", faReadOnly | faHidden | faArchive);
  for (const char* f : {"twice.dll", "over.txt"})
    Os.AddFile(std::string(kWork) + "\\" + f, f, faHidden | faArchive);
  Os.AddFile(std::string(kDest) + "\\over.txt", "the old one");
  Os.SetNow(installed);
  S.DirectoryList = {"<INSTALLDIR>~", "<SUBA>~a"};
  S.FileList = {"app.exe~<INSTALLDIR>~", "twice.dll~<INSTALLDIR>~", "twice.dll~<SUBA>~",
                "over.txt~<INSTALLDIR>~"};
  ASSERT_EQ(Install(), "");
  EXPECT_TRUE(Os.Unexpected.empty());
  for (const char* f : {"app.exe", "twice.dll", "a\\twice.dll", "over.txt"}) {
    SCOPED_TRACE(f);
    const std::string path = std::string(kDest) + "\\" + f;
    const std::string name = ExtractFileName(path);
    EXPECT_EQ(Text(path), name);
    EXPECT_EQ(Os.GetFileAttributes(path), faArchive);
    EXPECT_EQ(dateOf(path), installed);
    EXPECT_FALSE(Exists(std::string(kWork) + "\\" + name));
  }
}

TEST_F(InstallRunTest, OneNameInTwoFoldersOfThePayload) {
  // A revision-2 set keeps the payload's folders below the working folder: an entry names a file
  // by its path there, a bare name the one file of that name (the working folder's own first).
  Os.AddFile(std::string(kWork) + "\\de\\app.mo", "de");
  Os.AddFile(std::string(kWork) + "\\fr\\app.mo", "fr");
  Os.AddFile(std::string(kWork) + "\\lib\\only.dll", "only");
  Os.AddFile(std::string(kWork) + "\\readme.txt", "top");
  Os.AddFile(std::string(kWork) + "\\docs\\readme.txt", "docs");
  S.DirectoryList = {"<INSTALLDIR>~", "<SUBDE>~de", "<SUBFR>~fr"};
  S.FileList = {"de\\app.mo~<SUBDE>~", "fr\\app.mo~<SUBFR>~", "only.dll~<INSTALLDIR>~",
                "readme.txt~<INSTALLDIR>~", "docs\\readme.txt~<SUBDE>~"};
  ASSERT_EQ(Install(), "");
  EXPECT_TRUE(Os.Unexpected.empty());
  for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{
           {"de\\app.mo", "de"}, {"fr\\app.mo", "fr"}, {"only.dll", "only"},
           {"readme.txt", "top"}, {"de\\readme.txt", "docs"}})
    EXPECT_EQ(Text(std::string(kDest) + "\\" + path), text) << path;
}

TEST_F(InstallRunTest, ShortcutChoicesAndTheEmptyProgramFolder) {
  S.DirectoryList = {"<INSTALLDIR>~"};
  S.FileList = {"app.exe~<INSTALLDIR>~"};
  Payload("app.exe", "x");
  S.DesktopList = {"App~<INSTALLDIR>app.exe~X~X~app.ico", "Other~<NOWHERE>o.exe~X~X~o.ico"};
  In.DK = {{"app", true}, {"App", false}};  // unchecked; the other text differs in case
  In.SM = {{"App", true}};
  In.ProgramFolder = "";
  FolderDesktop = true;
  FolderStartMenu = true;
  ASSERT_EQ(Install(), "");
  const std::string w = "C:\\WINDOWS";
  EXPECT_EQ(LogKeys("UNINS"),
            (std::vector<std::string>{std::string(kDest) + "\\*.*", w + "\\Desktop\\\\App.*",
                                      w + "\\Start Menu\\App.*", w + "\\Start Menu\\\\App.*",
                                      w + "\\Start Menu\\Programs\\\\App.*"}));
  EXPECT_EQ(LogKeys("Folders"), (std::vector<std::string>{w + "\\Desktop\\", w + "\\Start Menu\\",
                                                          w + "\\Start Menu\\Programs\\"}));
  EXPECT_TRUE(Os.Links.count(w + "\\Start Menu\\App.lnk"));
  for (const auto& [path, link] : Os.Links) EXPECT_EQ(path.find("Other"), std::string::npos);
}

TEST_F(InstallRunTest, IniValuesWithoutAKeyNeedADirectoryEntryWithAnEmptyKey) {
  S.IniFileName = "C:\\app.ini";
  S.IniSetupList = {"S~Plain~value.txt", "S~Keyed~<INSTALLDIR>k.txt"};
  S.DirectoryList = {"<INSTALLDIR>~"};
  ASSERT_EQ(Install(), "");
  EXPECT_EQ(Os.GetProfileString(S.IniFileName, "S", "Plain", "absent"), "absent");
  EXPECT_EQ(Os.GetProfileString(S.IniFileName, "S", "Keyed", ""), std::string(kDest) + "\\k.txt");

  S.DirectoryList = {"<INSTALLDIR>~", "~Data"};
  ASSERT_EQ(Install(), "");
  EXPECT_EQ(Os.GetProfileString(S.IniFileName, "S", "Plain", ""), "C:\\Data\\value.txt");
}

TEST_F(InstallRunTest, HeaderWithSpacesAndAnExistingLogKeepsOtherSections) {
  In.HeaderText = "My Big  App";
  S.DirectoryList = {"<INSTALLDIR>~"};
  Os.AddFile(Log(), "[Mine]\r\nkeep=1\r\n[UNINS]\r\nC:\\old\\*.*=\r\n[Folders]\r\nC:\\f=\r\n");
  ASSERT_EQ(Install(), "");
  EXPECT_TRUE(
      Os.RegKeyExists(TRegRoot::rrLocalMachine,
                      "Software\\Microsoft\\Windows\\currentversion\\uninstall\\My Big  App"));
  EXPECT_EQ(Reg("UninstallString"), "\"" + std::string(kDest) + "\\uninstaller.exe\" My Big  App");
  EXPECT_EQ(LogFile().GetString("Mine", "keep", ""), "1");
  EXPECT_EQ(LogKeys("UNINS"), (std::vector<std::string>{std::string(kDest) + "\\*.*"}));
  EXPECT_TRUE(LogKeys("Folders").empty());
}

TEST_F(InstallRunTest, WithoutAnInstallDirNothingIsInstalled) {
  S.DirectoryList = {"<WINDOWS>~", "<SUBX>~x"};
  S.FileList = {"a.txt~<WINDOWS>~"};
  Payload("a.txt", "a");
  S.LaunchProgram = "C:\\setup.exe";
  const std::string error = Install();
  EXPECT_NE(error.find("no <INSTALLDIR> entry"), std::string::npos) << error;
  EXPECT_FALSE(Exists("C:\\WINDOWS\\a.txt"));
  EXPECT_FALSE(Os.DirectoryExists(std::string(kDest) + "\\x"));
  EXPECT_FALSE(Os.DirectoryExists(kDest));
  EXPECT_TRUE(Os.Launches.empty());
  EXPECT_FALSE(View.Closed);
}

// Files that cannot be copied: "ERROR on" + name, the rest installed, the log line still written.
TEST_F(InstallRunTest, FailedCopiesAreReportedAndTheRunGoesOn) {
  // The working folder on another drive, so that its files are copied and every fault of a copy
  // shows (a move on one drive neither reads the file nor needs room).
  const std::string work = "D:\\Temp\\q";
  S.WorkingFolder = work;
  auto payload = [&](const std::string& name, const std::string& text) {
    Os.AddFile(work + "\\" + name, text);
  };
  payload("install.exe", "MZ installer");
  payload("install.cfg", "[Setup - Main]\r\n");
  S.DirectoryList = {"<INSTALLDIR>~", "<SUBD>~d"};
  S.FileList = {"locked.dat~<SUBD>~", "readonly.dat~<SUBD>~", "missing.dat~<SUBD>~",
                "unreadable.dat~<SUBD>~", "fine.dat~<SUBD>~"};
  for (const char* f : {"locked.dat", "readonly.dat", "unreadable.dat", "fine.dat"}) payload(f, f);
  const std::string d = std::string(kDest) + "\\d\\";
  Os.AddFile(d + "locked.dat", "old");
  Os.SetLocked(d + "locked.dat");
  Os.AddFile(d + "readonly.dat", "old", faReadOnly);
  Os.SetReadError(work + "\\unreadable.dat");
  for (const char* f : {"locked.dat", "readonly.dat", "missing.dat", "unreadable.dat"})
    Os.ExpectMessage(std::string("ERROR on ") + f, "ZUT - Setup", mbOK, idOK);
  ASSERT_EQ(Install(), "");
  EXPECT_EQ(Os.PendingQuestions(), 0u);
  EXPECT_TRUE(Os.Unexpected.empty());
  EXPECT_EQ(Text(d + "fine.dat"), "fine.dat");
  EXPECT_EQ(Text(d + "readonly.dat"), "old");
  EXPECT_FALSE(Exists(d + "unreadable.dat"));  // no half copy left behind
  EXPECT_EQ(LogKeys("UNINS").size(), 1u + 5u);  // the folder and every <SUBD> entry
  EXPECT_EQ(Outcome.FailedFiles, (std::vector<std::string>{"locked.dat", "readonly.dat",
                                                           "missing.dat", "unreadable.dat"}));
  EXPECT_FALSE(Outcome.RolledBack);
  EXPECT_TRUE(Os.FindFiles(d + "*.zbk*").empty());  // no backup left
  EXPECT_FALSE(Os.RegKeyExists(TRegRoot::rrLocalMachine, kJournalKey));
  EXPECT_FALSE(Exists(InstallLockFile(S)));
  EXPECT_TRUE(View.Closed);
}

// The registration ends with the SHA-256 of uninstall.cfg and install.cfg as the run leaves them
// (the uninstaller trusts them only while they match), over an older installation too.
TEST_F(InstallRunTest, RegistersTheDigestsOfTheUninstallersFiles) {
  S.DirectoryList = {"<INSTALLDIR>~", "<SUBD>~d"};
  S.FileList = {"app.exe~<INSTALLDIR>~", "doc.txt~<SUBD>~"};
  Payload("app.exe", "MZ");
  Payload("doc.txt", "text");
  Os.AddFile(Log(), "[UNINS]\r\nC:\\old\\*.*=\r\n[Other]\r\nKeep=1\r\n");
  ASSERT_EQ(Install(), "");
  const std::string files[] = {Log(), std::string(kDest) + "\\install.cfg"};
  const char* values[] = {kUninstallLogDigestValue, kInstallCfgDigestValue};
  for (int i = 0; i < 2; ++i) {
    const std::string text = Text(files[i]);
    EXPECT_EQ(Reg(values[i]),
              Sha256Text(Sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size())))
        << files[i];
  }
  EXPECT_NE(Text(Log()).find("doc.txt"), std::string::npos);
}

TEST_F(InstallRunTest, RegistersWhatProgramsAndFeaturesShows) {
  struct Case {
    std::string launch, version, publisher;
    std::string icon;
  } cases[] = {
      {"", "", "", std::string(kDest) + "\\install.exe"},
      {"<INSTALLDIR>app.exe", "2.1", "Zut Works", std::string(kDest) + "\\app.exe"},
      {"app.exe", "", "Zut Works", std::string(kDest) + "\\app.exe"},
      {"C:\\Tools\\tool.exe", "1.0", "", "C:\\Tools\\tool.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.launch);
    TInstallMachine t;
    t.S.DirectoryList = {"<INSTALLDIR>~"};
    t.S.FileList = {"app.exe~<INSTALLDIR>~"};
    t.Payload("app.exe", std::string(3000, 'x'));
    t.S.LaunchProgram = c.launch;
    t.S.Version = c.version;
    t.S.Publisher = c.publisher;
    ASSERT_EQ(t.Install(), "");
    const std::string key = UninstallKeyPath("Sample App");
    std::string v;
    EXPECT_EQ(t.Reg("QuietUninstallString"),
              "\"" + std::string(kDest) + "\\uninstaller.exe\" /S Sample App");
    EXPECT_EQ(t.Reg("InstallLocation"), kDest);
    EXPECT_EQ(t.Reg("DisplayIcon"), c.icon);
    EXPECT_EQ(t.Os.RegGetString(TRegRoot::rrLocalMachine, key, "DisplayVersion", v),
              !c.version.empty());
    EXPECT_EQ(t.Reg("DisplayVersion"), c.version);
    EXPECT_EQ(t.Os.RegGetString(TRegRoot::rrLocalMachine, key, "Publisher", v),
              !c.publisher.empty());
    EXPECT_EQ(t.Reg("Publisher"), c.publisher);
    uint32_t n = 0;
    // install.exe (12 bytes), install.cfg (16) and app.exe (3000): 3028 bytes, 3 KiB.
    ASSERT_TRUE(t.Os.RegGetDword(TRegRoot::rrLocalMachine, key, "EstimatedSize", n));
    EXPECT_EQ(n, 3u);
    for (const char* flag : {"NoModify", "NoRepair"}) {
      ASSERT_TRUE(t.Os.RegGetDword(TRegRoot::rrLocalMachine, key, flag, n)) << flag;
      EXPECT_EQ(n, 1u) << flag;
    }
  }
}

TEST_F(InstallRunTest, AnUnattendedRunKeepsAskedFilesStartsNothingAndLogsEverything) {
  S.DirectoryList = {"<INSTALLDIR>~"};
  S.FileList = {"settings.ini~<INSTALLDIR>~X", "app.exe~<INSTALLDIR>~"};
  Payload("settings.ini", "new");
  Payload("app.exe", "MZ");
  Os.AddFile(std::string(kDest) + "\\settings.ini", "the user's");
  S.LaunchProgram = "<INSTALLDIR>setup.exe";  // a chained setup: started in a run with windows
  S.IniFileName = "sample.ini";
  S.IniSetupList = {"Paths~Home~<INSTALLDIR>app.exe"};
  Os.Unattended = true;
  Os.OnQuestion = [](const std::string& q, int answer) {
    RunLog().Line({"Question: ", q, " Answer: ", AnswerName(answer)});
  };
  ASSERT_TRUE(RunLog().Open("C:\\run.log"));
  ASSERT_EQ(Install(), "");
  RunLog().Close();
  EXPECT_EQ(Text(std::string(kDest) + "\\settings.ini"), "the user's");
  EXPECT_TRUE(Os.Launches.empty());
  const std::string d = kDest;
  const std::string log = Text("C:\\run.log");
  for (const std::string& line : std::vector<std::string>{
           "Folder: " + d, "File: " + d + "\\install.exe", "File: " + d + "\\install.cfg",
           "Question: File Already Exists (settings.ini). Overwrite? Answer: No",
           "Kept: " + d + "\\settings.ini", "File: " + d + "\\app.exe",
           "INI: sample.ini [Paths] Home=" + d + "\\app.exe",
           "Registry: HKLM\\" + UninstallKeyPath("Sample App") + " DisplayName=Sample App",
           "Registry: HKLM\\" + UninstallKeyPath("Sample App") + " NoRepair=1",
           "Not started: " + d + "\\setup.exe"})
    EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << line << "\nin:\n" << log;
}

// Every other failure stops the run with its message and undoes it: the machine afterwards is the
// machine before, over an older installation too.
TEST_F(InstallRunTest, EveryOtherFailureStopsTheRunAndUndoesIt) {
  struct Case {
    const char* what;
    std::function<void(TInstallMachine&)> arrange;
    std::string message;
    // What cannot be undone while the fault lasts: the uninstall log held by another program.
    std::string notUndone;
  } cases[] = {
      {"empty destination", [](TInstallMachine& t) { t.In.Destination = ""; },
       "Unable to create directory", ""},
      {"installer missing",
       [](TInstallMachine& t) { t.Os.DeleteFile(std::string(kWork) + "\\install.exe"); },
       "Cannot open file C:\\WINDOWS\\Temp\\q\\install.exe", ""},
      {"install.cfg target locked",
       [](TInstallMachine& t) {
         t.Os.AddFile(std::string(kDest) + "\\install.cfg", "old");
         t.Os.SetLocked(std::string(kDest) + "\\install.cfg");
       },
       "Cannot create file C:\\Program Files\\Sample\\install.cfg", ""},
      {"uninstall log read-only",
       [](TInstallMachine& t) { t.Os.AddFile(t.Log(), "[UNINS]\r\n", faReadOnly); },
       "Unable to write to C:\\Program Files\\Sample\\uninstall.cfg", ""},
      {"uninstall log locked on a later write",
       [](TInstallMachine& t) {
         t.S.DirectoryList.push_back("<SUBD>~d");
         t.S.FileList = {"f.txt~<SUBD>~"};
         t.Payload("f.txt", "f");
         t.Os.OnProcessMessages = [&t] {
           if (t.Os.FileExists(std::string(kDest) + "\\d\\f.txt")) t.Os.SetLocked(t.Log());
         };
       },
       "Unable to write to C:\\Program Files\\Sample\\uninstall.cfg",
       "C:\\Program Files\\Sample\\uninstall.cfg (now "
       "C:\\Program Files\\Sample\\uninstall.cfg.zbk)"},
      {"INI file read-only",
       [](TInstallMachine& t) {
         t.S.IniFileName = "C:\\ro.ini";
         t.S.IniSetupList = {"S~K~<INSTALLDIR>v"};
         t.Os.AddFile("C:\\ro.ini", "", faReadOnly);
       },
       "Unable to write to C:\\ro.ini", ""},
      {"registry key", [](TInstallMachine& t) { t.Os.RegCreateKeyFails = true; },
       "Failed to create key Software\\Microsoft\\Windows\\currentversion\\uninstall\\Sample App",
       ""},
      {"registry value", [](TInstallMachine& t) { t.Os.RegSetStringFailsFor = "UninstallString"; },
       "Failed to set data for 'UninstallString'", ""},
      {"the last registry value, a digest",
       [](TInstallMachine& t) { t.Os.RegSetStringFailsFor = kInstallCfgDigestValue; },
       "Failed to set data for 'ZutInstallCfgSha256'", ""},
      {"INI file's name taken by a folder",
       [](TInstallMachine& t) {
         t.S.IniFileName = "C:\\app.ini";
         t.S.IniSetupList = {"S~K~<INSTALLDIR>v"};
         t.Os.AddDir("C:\\app.ini");
       },
       "Unable to write to C:\\app.ini", ""},
      {"disk full during a copy",
       [](TInstallMachine& t) {
         // The working folder on another drive, so that the file is copied, not moved.
         t.S.WorkingFolder = "D:\\Temp\\q";
         for (const char* f : {"install.exe", "install.cfg", "app.exe", "doc.txt"})
           t.Os.AddFile("D:\\Temp\\q\\" + std::string(f), f);
         t.Os.AddFile("D:\\Temp\\q\\big.dat", std::string(200000, 'b'));
         t.S.FileList = {"app.exe~<INSTALLDIR>~", "big.dat~<INSTALLDIR>~"};
         t.Os.OnProcessMessages = [&t] {
           if (t.Os.FileExists(std::string(kDest) + "\\app.exe")) t.Os.SetDiskFree('C', 100000);
         };
       },
       "Cannot write file C:\\Program Files\\Sample\\big.dat", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TInstallMachine t;  // a whole new machine per case
    t.S.DirectoryList = {"<INSTALLDIR>~", "<SUBD>~d"};
    t.S.FileList = {"app.exe~<INSTALLDIR>~", "doc.txt~<SUBD>~"};
    t.S.DesktopList = {"App~<INSTALLDIR>app.exe~X~~app.exe"};
    t.In.DK = {{"App", true}};
    t.S.LaunchProgram = "<INSTALLDIR>install.exe";
    t.In.LaunchChosen = true;
    t.Os.AddDrive('D', 1 << 20);
    t.Payload("app.exe", "new app");
    t.Payload("doc.txt", "new doc");
    // An older installation: its files, its log with a section of the user's, its registration.
    t.Os.AddFile(std::string(kDest) + "\\app.exe", "old app", faReadOnly | faArchive);
    t.Os.AddFile(std::string(kDest) + "\\mine.txt", "the user's");
    t.Os.AddFile(t.Log(), "[Mine]\r\nkeep=1\r\n[UNINS]\r\nold=\r\n");
    t.Os.SetFileAttributes(std::string(kDest) + "\\app.exe", faArchive);
    t.Os.RegSetString(TRegRoot::rrLocalMachine, UninstallKeyPath("Sample App"), "DisplayName",
                      "Sample App 1.0");
    c.arrange(t);
    const std::string before = t.Snapshot();
    EXPECT_EQ(t.Install(), c.message);
    EXPECT_TRUE(t.Outcome.RolledBack);
    EXPECT_TRUE(t.Os.Launches.empty());
    EXPECT_FALSE(t.View.Closed);
    if (!c.notUndone.empty()) {
      EXPECT_EQ(t.Outcome.NotUndone, std::vector<std::string>{c.notUndone});
      EXPECT_EQ(RollbackMessage(t.Outcome),
                c.message + "\r\n\r\nThe installation was stopped and undone: everything was put "
                            "back except\r\n" + c.notUndone);
      continue;
    }
    EXPECT_TRUE(t.Outcome.NotUndone.empty());
    EXPECT_EQ(t.Snapshot(), before);
    EXPECT_EQ(RollbackMessage(t.Outcome),
              c.message + "\r\n\r\nThe installation was stopped and undone: nothing was changed.");
  }
}

// Each drive the run writes to must hold what it writes there before anything is written; a file
// moved within the working folder's drive needs no room.
TEST_F(InstallRunTest, ADestinationDriveTooSmallStopsTheRunBeforeItWritesAnything) {
  S.DirectoryList = {"<INSTALLDIR>~", "<WINDOWS>~"};
  S.FileList = {"big.dat~<INSTALLDIR>~", "app.dll~<WINDOWS>~"};
  Payload("big.dat", std::string(300000, 'b'));
  Payload("app.dll", std::string(5000, 'd'));
  In.Destination = "D:\\App";
  Os.AddDrive('D', 300000);
  // C: holds the working folder: the library moves there and needs no room of its own.
  Os.SetDiskFree('C', 100000);
  const std::string before = Snapshot();
  // Needed on D: the file and the installer's two copies in whole clusters, and a 64 KB margin.
  EXPECT_EQ(Install(),
            "Not enough free space on drive D: to install the program: 368 KB are needed, 293 KB "
            "are free.");
  EXPECT_TRUE(Outcome.NoDiskSpace);
  EXPECT_FALSE(Outcome.RolledBack);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(View.Calls.empty());  // not even the progress page

  // From the wizard: the message, then the destination page to choose another folder.
  TZUT zut;
  zut.Settings = &S;
  zut.FormCreate();
  zut.Label1 = "D:\\App";
  TInstallOutcome outcome;
  zut.OnInstall = [&] { outcome = InstallFromWizard(zut, S, "Sample App", "ZUT - Setup"); };
  Os.ExpectMessage(Outcome.Failure, "ZUT - Setup", mbOK | mbIconError, idOK);
  zut.installClick();
  EXPECT_EQ(Os.PendingQuestions(), 0u);
  EXPECT_TRUE(outcome.NoDiskSpace);
  EXPECT_EQ(zut.PageIndex(), wpDestination);
  EXPECT_TRUE(zut.Panel1.Visible);
  EXPECT_FALSE(zut.IsReleased());

  // Room enough: it installs.
  Os.SetDiskFree('D', 600000);
  EXPECT_EQ(Install(), "");
  EXPECT_EQ(Os.GetFileSize("D:\\App\\big.dat"), 300000);
  EXPECT_TRUE(Os.FileExists("C:\\WINDOWS\\app.dll"));
}

// A record's line reads back as the record; a line that is not one is refused whole.
TEST(JournalRecord, LinesReadBackAndOthersAreRefused) {
  const TJournalRecord records[] = {
      {TJournalKind::jkReplaced, "C:\\A\\b c.txt", "C:\\A\\b c.txt.zbk", "", 0, 123456, 7},
      {TJournalKind::jkValue, "Software\\K", "Name", "tab\there%25 and\r\nlines", 1, 1, -1},
      {TJournalKind::jkNumber, "Software\\K", "N", "4000000000", 0, 1, -1},
      {TJournalKind::jkMoved, "C:\\w\\f", "C:\\d\\f", "", faArchive | faHidden, -5, 1LL << 40},
  };
  for (const auto& r : records) {
    TJournalRecord back;
    ASSERT_TRUE(ParseJournalLine(JournalLine(r), back)) << JournalLine(r);
    EXPECT_EQ(JournalLine(back), JournalLine(r));
    EXPECT_EQ(back.Value, r.Value);
    EXPECT_EQ(back.Size, r.Size);
  }
  for (const char* line : {"", "C", "F\tC:\\x\t\t\t0\t0", "F\tC:\\x\t\t\t0\t0\t-1\t9",
                           "Q\tC:\\x\t\t\t0\t0\t-1", "FF\tC:\\x\t\t\t0\t0\t-1",
                           "F\tC:\\x\t\t%4\t0\t0\t-1", "F\tC:\\x\t\t\t0\t1x\t-1",
                           "K\tSoftware\t\t\t2\t0\t-1", "F\tC:\\x\t\t\t4294967296\t0\t-1"}) {
    TJournalRecord r;
    EXPECT_FALSE(ParseJournalLine(line, r)) << line;
  }
}

// A run cut off half way (the process killed) leaves its journal in HKLM, where only
// administrators write; the next start acts on those records and on nothing else. What a standard
// user may write (a journal file in the Windows folder's Temp, a backup beside its file) never
// widens what it does: a backup that is not the one the run kept is left alone.
TEST(InstallJournal, TheNextStartActsOnlyOnTheJournalHklmHolds) {
  const std::string app = std::string(kDest) + "\\app.exe", backup = app + ".zbk";
  const std::string victim = "C:\\Other\\victim.exe";
  const auto arrange = [&](TInstallMachine& t) {
    t.Os.AddFile(app, "old app", faReadOnly | faArchive);
    t.Os.AddFile("C:\\WINDOWS\\app.ini", "[Paths]\r\nHome=C:\\old\r\n");
    t.Os.AddFile(victim, "another program");
    t.Os.RegSetString(TRegRoot::rrLocalMachine, UninstallKeyPath("Sample App"), "DisplayName",
                      "old");
    t.Os.RegSetDword(TRegRoot::rrLocalMachine, UninstallKeyPath("Sample App"), "EstimatedSize", 7);
  };
  const auto changeTheMachine = [&](TInstallMachine& t) {
    TInstallJournal journal(t.Os, InstallLockFile(t.S));
    TPlatformScope scope(journal);
    MakeFolderPath(std::string(kDest) + "\\sub\\more");
    Platform().SetFileAttributes(app, faArchive);
    CopyFileInto(std::string(kWork) + "\\install.exe", app);
    CopyFileInto(std::string(kWork) + "\\install.cfg", std::string(kDest) + "\\sub\\more");
    ASSERT_TRUE(MoveFileInto(std::string(kWork) + "\\install.cfg", std::string(kDest)));
    ASSERT_TRUE(Platform().WriteProfileString("app.ini", "Paths", "Home", "C:\\new"));
    ASSERT_TRUE(Platform().WriteProfileString("new.ini", "S", "K", "V"));
    ASSERT_TRUE(Platform().RegSetString(TRegRoot::rrLocalMachine, UninstallKeyPath("Sample App"),
                                        "DisplayName", "new"));
    ASSERT_TRUE(Platform().RegSetString(TRegRoot::rrLocalMachine, "Software\\Zut\\New", "A", "1"));
    // Number values: one replaced, one new.
    ASSERT_TRUE(Platform().RegSetDword(TRegRoot::rrLocalMachine, UninstallKeyPath("Sample App"),
                                       "EstimatedSize", 4000000000u));
    ASSERT_TRUE(Platform().RegSetDword(TRegRoot::rrLocalMachine, UninstallKeyPath("Sample App"),
                                       "NoModify", 1));
  };  // the process ends: nothing undone, nothing committed
  // Journals in the form the run keeps, made to delete another program's file, put one in its
  // place and write values of the attacker's.
  const std::string planted =
      "X\tC:\\Other\\victim.exe\tC:\\Other\\victim.exe.zbk\t\t0\t0\t-1\r\n"
      "V\tSoftware\\Microsoft\\Windows\\CurrentVersion\\Run\tEvil\t\t0\t0\t-1\r\n"
      "W\tSoftware\\Microsoft\\Windows\\CurrentVersion\\Policies\\System\tEnableLUA\t1\t0\t1\t-1\r\n"
      "R\tC:\\Other\\victim.exe\tC:\\WINDOWS\\Temp\\evil.exe\t\t0\t0\t-1\r\n";
  const std::string oldPlace = "C:\\WINDOWS\\Temp\\zutsetup.jnl";
  const std::string changed = ": the backup changed since the run kept it, left alone";
  enum TEnd { eUntouched, eUndone, eCommitted };
  struct Case {
    const char* what;
    bool killedRun, committed;
    std::function<void(TInstallMachine&)> afterwards;
    TInterruptedRunState state;
    TEnd end;
    std::vector<std::string> notDone;
  } cases[] = {
      {"planted in the old place, pending", false, false,
       [&](TInstallMachine& t) { t.Os.AddFile(oldPlace, planted); },
       TInterruptedRunState::irNone, eUntouched, {}},
      {"planted in the old place, committed", false, false,
       [&](TInstallMachine& t) { t.Os.AddFile(oldPlace, planted + "C\r\n"); },
       TInterruptedRunState::irNone, eUntouched, {}},
      {"planted in the old place beside a genuine journal", true, false,
       [&](TInstallMachine& t) { t.Os.AddFile(oldPlace, planted); },
       TInterruptedRunState::irUndone, eUndone, {}},
      {"a record changed (not one this program wrote)", true, false,
       [](TInstallMachine& t) {
         t.Os.RegSetString(TRegRoot::rrLocalMachine, kJournalKey, "2", "X\tC:\\Other\\victim.exe");
       },
       TInterruptedRunState::irDamaged, eUntouched, {}},
      {"no lock named", true, false,
       [](TInstallMachine& t) {
         t.Os.RegDeleteValue(TRegRoot::rrLocalMachine, kJournalKey, "Lock");
       },
       TInterruptedRunState::irDamaged, eUntouched, {}},
      {"a key others may change", true, false,
       [](TInstallMachine& t) {
         t.Os.SetRegKeyOpenToUsers(TRegRoot::rrLocalMachine, "Software\\ZUT Setup");
       },
       TInterruptedRunState::irUnprotected, eUntouched, {}},
      {"another run's, still going on", true, false,
       [](TInstallMachine& t) { t.Os.SetLocked(InstallLockFile(t.S)); },
       TInterruptedRunState::irRunning, eUntouched, {}},
      {"a backup edited since", true, false,
       [&](TInstallMachine& t) {
         t.Os.SetNow((30 << 25) | (1 << 21) | (1 << 16));
         t.Os.AddFile(backup, "new app");
       },
       TInterruptedRunState::irUndone, eUndone, {app + " (now " + backup + ")" + changed}},
      {"a backup cut short", true, false,
       [&](TInstallMachine& t) { t.Os.AddFile(backup, "old"); },
       TInterruptedRunState::irUndone, eUndone, {app + " (now " + backup + ")" + changed}},
      {"a backup replaced by another file", true, false,
       [&](TInstallMachine& t) {
         t.Os.DeleteFile(backup);
         t.Os.AddFile(backup, "the attacker's program");
       },
       TInterruptedRunState::irUndone, eUndone, {app + " (now " + backup + ")" + changed}},
      {"genuine, pending", true, false, nullptr, TInterruptedRunState::irUndone, eUndone, {}},
      {"genuine, committed", true, true, nullptr, TInterruptedRunState::irCommitted, eCommitted,
       {}},
      {"committed, a backup edited since", true, true,
       [&](TInstallMachine& t) { t.Os.AddFile(backup, "old"); },
       TInterruptedRunState::irCommitted, eCommitted, {backup + changed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TInstallMachine t;
    arrange(t);
    std::string before = t.Snapshot();
    // The later start makes its own working folder: a moved working copy is not put back.
    const size_t workingCopy = before.find(std::string(kWork) + "\\install.cfg ");
    before.erase(workingCopy, before.find("]\n", workingCopy) + 2 - workingCopy);
    if (c.killedRun) changeTheMachine(t);
    if (c.committed)
      t.Os.RegSetDword(TRegRoot::rrLocalMachine, kJournalKey, "Committed", 1);
    if (c.afterwards) c.afterwards(t);
    const std::string left = t.Snapshot();
    const TInterruptedRun run = UndoInterruptedRun(t.Os);
    EXPECT_EQ(run.State, c.state);
    EXPECT_EQ(run.NotDone, c.notDone);
    EXPECT_EQ(t.Text(victim), "another program");
    // The journal goes once it is done with; otherwise it stays for the next start.
    EXPECT_EQ(t.Os.RegKeyExists(TRegRoot::rrLocalMachine, kJournalKey),
              (c.killedRun && c.end == eUntouched) || !c.notDone.empty());
    switch (c.end) {
      case eUntouched:
        EXPECT_EQ(t.Snapshot(), left);
        break;
      case eUndone:
        if (c.notDone.empty()) {
          // A file planted beside the journal is left as it is.
          if (t.Os.FileExists(oldPlace)) {
            EXPECT_EQ(t.Os.FileText(oldPlace), planted);
            t.Os.DeleteFile(oldPlace);
          }
          EXPECT_EQ(t.Snapshot(), before);
          break;
        }
        // Only the file whose backup changed stays as the run left it, and that backup.
        EXPECT_EQ(t.Text(app), "MZ installer");
        EXPECT_TRUE(t.Os.FileExists(backup));
        EXPECT_EQ(t.Os.GetProfileString("C:\\WINDOWS\\app.ini", "Paths", "Home", ""), "C:\\old");
        EXPECT_FALSE(t.Os.DirectoryExists(std::string(kDest) + "\\sub"));
        EXPECT_EQ(t.Reg("DisplayName"), "old");
        break;
      case eCommitted:
        EXPECT_EQ(t.Text(app), "MZ installer");
        EXPECT_EQ(t.Reg("DisplayName"), "new");
        EXPECT_EQ(t.Os.FileExists(backup), !c.notDone.empty());
        EXPECT_FALSE(t.Os.FileExists("C:\\WINDOWS\\app.ini.zbk"));
        break;
    }
    if (c.state == TInterruptedRunState::irUndone || c.state == TInterruptedRunState::irCommitted) {
      EXPECT_FALSE(t.Os.FileExists(InstallLockFile(t.S)));
    }
  }
  TInstallMachine t;
  EXPECT_EQ(UndoInterruptedRun(t.Os).State, TInterruptedRunState::irNone);  // nothing to do
}

// A failure at every I/O point of the run in turn (every file create, write, rename, delete and
// attribute change, every folder create, every profile and registry write, the journal's own
// writes among them): either the run goes on past it (a file it reports, a working copy it could
// not delete) and finishes without leaving a backup or its journal behind, or it stops and the
// whole machine is as it was.
TEST_F(InstallRunTest, AFailureAtAnyIOPointIsUndoneOrSurvived) {
  auto arrange = [](TInstallMachine& t) {
    t.S.DirectoryList = {"<INSTALLDIR>~", "<SUBD>~d", "<WINDOWS>~"};
    t.S.FileList = {"app.exe~<INSTALLDIR>~", "doc.txt~<SUBD>~", "doc.txt~<INSTALLDIR>~",
                    "app.dll~<WINDOWS>~"};
    t.S.DesktopList = {"App~<INSTALLDIR>app.exe~X~X~app.exe"};
    t.In.DK = {{"App", true}};
    t.In.SM = {{"App", true}};
    t.FolderDesktop = true;
    t.S.IniFileName = "app.ini";
    t.S.IniSetupList = {"Paths~Home~<INSTALLDIR>", "Paths~Docs~<SUBD>"};
    t.Payload("app.exe", "new app");
    t.Payload("doc.txt", "new doc");
    t.Payload("app.dll", "new dll");
    t.Os.AddFile(std::string(kDest) + "\\app.exe", "old app", faReadOnly | faArchive);
    t.Os.SetFileAttributes(std::string(kDest) + "\\app.exe", faArchive | faHidden);
    t.Os.AddFile("C:\\WINDOWS\\app.dll", "old dll");
    t.Os.AddFile("C:\\WINDOWS\\app.ini", "[Paths]\r\nHome=C:\\old\r\n[Other]\r\nx=1\r\n");
    t.Os.AddFile("C:\\WINDOWS\\Start Menu\\App.lnk", "an older link");
    t.Os.RegSetString(TRegRoot::rrLocalMachine, UninstallKeyPath("Sample App"), "DisplayName",
                      "older");
  };
  TInstallMachine clean;
  arrange(clean);
  clean.Os.FailIoPoint(0);
  ASSERT_EQ(clean.Install(), "");
  const int64_t points = clean.Os.IoPoints();
  ASSERT_GT(points, 40);
  int rolledBack = 0;
  for (int64_t n = 1; n <= points; ++n) {
    SCOPED_TRACE("failing I/O point " + std::to_string(n));
    TInstallMachine t;
    arrange(t);
    t.Os.AnswerUnexpected = [](const std::string& text) {
      EXPECT_EQ(text.rfind("ERROR on ", 0), 0u) << text;  // a copy that failed
      return idOK;
    };
    const std::string before = t.Snapshot();
    t.Os.FailIoPoint(n);
    t.Install();
    if (t.Outcome.RolledBack) {
      ++rolledBack;
      EXPECT_TRUE(t.Outcome.NotUndone.empty());
      EXPECT_EQ(t.Snapshot(), before);
      EXPECT_TRUE(t.Os.Launches.empty());
    } else {
      // A backup that could not be deleted at the end is named; no other is left.
      for (const auto& backup : t.Outcome.Leftovers) {
        EXPECT_TRUE(t.Os.FileExists(backup)) << backup;
        t.Os.SetFileAttributes(backup, faNormal);
        t.Os.DeleteFile(backup);
      }
      // A journal whose deletion failed is marked committed: the next start only deletes it.
      if (t.Os.RegKeyExists(TRegRoot::rrLocalMachine, kJournalKey)) {
        EXPECT_EQ(UndoInterruptedRun(t.Os).State, TInterruptedRunState::irCommitted);
      }
      EXPECT_EQ(t.Snapshot().find(".zbk"), std::string::npos);
      EXPECT_TRUE(t.View.Closed);
    }
  }
  // The run's own steps fail and are undone; the clean-up after it only leaves what it names.
  EXPECT_GT(rolledBack, points / 3);
}

TEST_F(InstallRunTest, AShortcutTheShellCannotMakeIsSkipped) {
  S.DirectoryList = {"<INSTALLDIR>~"};
  S.DesktopList = {"App~<INSTALLDIR>app.exe~~~app.ico"};
  Os.ShellLinkFails = true;
  ASSERT_EQ(Install(), "");
  EXPECT_TRUE(Os.Links.empty());
  EXPECT_EQ(LogKeys("UNINS").back(), "C:\\WINDOWS\\Start Menu\\Programs\\Sample\\App.*");
  EXPECT_TRUE(View.Closed);
}

// The Install button with the run connected: the wizard's controls are the run's input, its
// install page shows the progress, and it closes at the end, or stays open after a failure.
TEST_F(InstallRunTest, InstallButtonRunsTheInstallationOnTheWizardsControls) {
  S.DirectoryList = {"<INSTALLDIR>~", "<SUBB>~bin"};
  S.FileList = {"app.exe~<SUBB>~", "net.exe~<SUBB>~"};
  S.WorkStationList = {"net.exe~<SUBB>"};
  S.DesktopList = {"App~<SUBB>net.exe~X~X~net.exe"};
  S.LaunchProgram = "<SUBB>net.exe";
  Payload("app.exe", "a");
  Payload("net.exe", "n");
  TZUT zut;
  zut.Settings = &S;
  zut.FormCreate();
  zut.Label1 = "D:\\Apps\\Net";
  Os.AddDrive('D', 1 << 20);
  zut.CreateFolder = "Net Tools";
  zut.CheckBox2 = true;  // the program folder on the desktop
  zut.SetPageIndex(wpFolders);
  ASSERT_EQ(zut.DK.Items.size(), 1u);
  zut.DK.Items[0].Checked = false;
  zut.min = true;
  zut.full = false;
  zut.Choices.Check(zut.Choices.RadioButton1);
  bool moved = false;
  zut.OnInstall = [&] {
    InstallFromWizard(zut, S, "Net App", "ZUT - Setup", [&] { moved = true; });
  };
  zut.installClick();

  EXPECT_TRUE(moved);
  EXPECT_FALSE(zut.Panel1.Visible);
  EXPECT_EQ(zut.PageIndex(), wpInstall);
  EXPECT_EQ(zut.ProgressBar1.Max, 4);
  EXPECT_EQ(zut.source, "Creating Icons and Folders");
  EXPECT_EQ(zut.Dest, "Net Tools");
  EXPECT_TRUE(zut.IsReleased());
  EXPECT_EQ(Text("D:\\Apps\\Net\\bin\\net.exe"), "n");
  EXPECT_FALSE(Exists("D:\\Apps\\Net\\bin\\app.exe"));
  EXPECT_TRUE(Os.Links.count("C:\\WINDOWS\\Desktop\\Net Tools\\App.lnk"));
  EXPECT_FALSE(Os.Links.count("C:\\WINDOWS\\Desktop\\App.lnk"));
  EXPECT_TRUE(Os.Links.count("C:\\WINDOWS\\Start Menu\\App.lnk"));
  ASSERT_EQ(Os.Launches.size(), 1u);
  EXPECT_EQ(Os.Launches[0].File, "D:\\Apps\\Net\\bin\\net.exe");
  std::string v;
  EXPECT_TRUE(
      Os.RegGetString(TRegRoot::rrLocalMachine, UninstallKeyPath("Net App"), "UninstallString", v));
  EXPECT_EQ(v, "\"D:\\Apps\\Net\\uninstaller.exe\" Net App");

  // A failure: undone, one message, and the wizard closes.
  TZUT again;
  again.Settings = &S;
  again.FormCreate();
  again.Label1 = "";
  TInstallOutcome outcome;
  again.OnInstall = [&] { outcome = InstallFromWizard(again, S, "Net App", "ZUT - Setup"); };
  Os.ExpectMessage(
      "Unable to create directory\r\n\r\nThe installation was stopped and undone: nothing was "
      "changed.",
      "ZUT - Setup", mbOK | mbIconError, idOK);
  again.installClick();
  EXPECT_EQ(Os.PendingQuestions(), 0u);
  EXPECT_TRUE(outcome.RolledBack);
  EXPECT_TRUE(again.IsReleased());
}

// The plan of the file phase: steps folder by folder, each payload file's last step known
// before the run, keys compared in capitals, a key of two folders counting for both.
TEST(InstallPlanTest, StepsInRunOrderWithEachFilesLastUse) {
  TMemoryPlatform os;
  TPlatformScope scope(os);
  for (const char* f : {"a.dll", "b.dll", "sub\\a.dll"}) os.AddFile(std::string("C:\\w\\") + f, f);
  const TWorkingFiles working("C:\\w");
  const std::vector<std::string> keys = {"<INSTALLDIR>", "<SUBA>", "<suba>", "<SUBB>"};
  const TStrings files = {"a.dll~<SUBB>~", "b.dll~<INSTALLDIR>~", "a.dll~<SubA>~",
                          "sub\\a.dll~<INSTALLDIR>~", "b.dll~<NONE>~", "data.dll~<SUBB>~"};
  struct Want {
    size_t Folder, Entry;
    const char* Source;
    bool LastUse;
  } want[] = {{0, 1, "C:\\w\\b.dll", true},     {0, 3, "C:\\w\\sub\\a.dll", true},
              {1, 2, "C:\\w\\a.dll", false},    {2, 2, "C:\\w\\a.dll", false},
              {3, 0, "C:\\w\\a.dll", true},     {3, 5, "C:\\w\\data.dll", true}};
  const std::vector<TFileStep> steps = PlanFileSteps(keys, files, working);
  ASSERT_EQ(steps.size(), std::size(want));
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(steps[k].Folder, want[k].Folder);
    EXPECT_EQ(steps[k].Entry, want[k].Entry);
    EXPECT_EQ(steps[k].Source.Path, want[k].Source);
    EXPECT_EQ(steps[k].LastUse, want[k].LastUse);
  }
  EXPECT_EQ(steps[0].Source.Size, 5);
  EXPECT_EQ(steps.back().Source.Size, -1);  // not in the working folder
}

}  // namespace
}  // namespace zut
