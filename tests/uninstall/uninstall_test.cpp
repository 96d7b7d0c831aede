// The removal rules on the virtual Windows. Each test starts from a machine as an installation of
// a small product leaves it: the installed files and their copies of the installer, shortcuts,
// INI entries, the uninstall log and the registration, all written here by hand from the rules
// the installation follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/sha256.h"
#include "platform/memory/memory_platform.h"
#include "uninstall/uninstall_plan.h"
#include "uninstall/uninstall_run.h"

using namespace zut;

namespace {

// The tests build their paths from these constants, so the log lines, the files on the virtual
// disk, the INI values and the expected lists agree letter for letter.
const std::string kWin = "C:\\WINDOWS";
const std::string kInstall = "C:\\Program Files\\ZUT Sample";
const std::string kHeader = "ZUT Sample Application";
// The prefix ends with the key separator, so the header can follow it directly. The first test
// cuts that last character off again to reach the parent key.
const std::string kKey = std::string(kUninstallKeyPrefix) + kHeader;
const std::string kIni = kWin + "\\zutsample.ini";
const std::string kPrograms = kWin + "\\Start Menu\\Programs\\ZUT Sample";

// The entries match LogLines() and the files TInstalledOn creates. File1 carries a folder part
// that falls away: payload\readme.txt is installed as readme.txt. File6 goes to the Windows
// folder, has no log line and has to survive a removal. In the links, the two X fields match the
// places in the log: Sample Read Me is on the desktop and in the Start Menu, Sample Manual in the
// Start Menu only. Ini3 uses a placeholder that no entry of [Directories] defines, and the
// installed INI file has no such key.
const std::string kConfig =
    "[Setup - Main]\r\n"
    "Install Dir=C:\\Program Files\\ZUT Sample\r\n"
    "INI File=zutsample.ini\r\n"
    "Folder=ZUT Sample\r\n"
    "Header=ZUT Sample Application\r\n"
    "[Directories]\r\n"
    "Dir1=<INSTALLDIR>~\r\n"
    "Dir2=<SUBDOCS>~docs\r\n"
    "Dir3=<WINDOWS>~\r\n"
    "[Files]\r\n"
    "File1=payload\\readme.txt~<INSTALLDIR>\r\n"
    "File2=settings.ini~<INSTALLDIR>\r\n"
    "File3=manual.txt~<SUBDOCS>\r\n"
    "File4=changes.txt~<SUBDOCS>\r\n"
    "File5=uninstaller.exe~<INSTALLDIR>\r\n"
    "File6=sample.dll~<WINDOWS>\r\n"
    "[Desktop]\r\n"
    "Link1=Sample Read Me~<INSTALLDIR>readme.txt~X~X~<INSTALLDIR>readme.txt\r\n"
    "Link2=Sample Manual~<SUBDOCS>manual.txt~~X~<SUBDOCS>manual.txt\r\n"
    "[INI - Setup]\r\n"
    "Ini1=Sample~InstallFolder~<INSTALLDIR>readme.txt\r\n"
    "Ini2=Sample~Manual~<SUBDOCS>manual.txt\r\n"
    "Ini3=Sample~Never~<NOSUCHKEY>x.txt\r\n";

// The log lines, in the order the installation writes them.
std::vector<std::string> LogLines() {
  // The first line stands for the install folder itself, so files directly in it get no line of
  // their own, while those in docs do. Several tests replace lines by position: 5 and 7 are the
  // shortcuts in the program folder and the last one is the INI file. A new line in between would
  // make them change the wrong entry.
  return {kInstall + "\\*.*",
          kInstall + "\\docs\\manual.txt",
          kInstall + "\\docs\\changes.txt",
          kWin + "\\Desktop\\Sample Read Me.*",
          kWin + "\\Start Menu\\Sample Read Me.*",
          kPrograms + "\\Sample Read Me.*",
          kWin + "\\Start Menu\\Sample Manual.*",
          kPrograms + "\\Sample Manual.*",
          kWin + "\\zutsample.ini"};
}

// Builds uninstall.cfg as an INI file in which each path is a key with an empty value, as in
// "C:\WINDOWS\zutsample.ini=". The paths are therefore read back as the key names of their
// section.
std::string LogText(const std::vector<std::string>& unins,
                    const std::vector<std::string>& folders) {
  std::string t = "[UNINS]\r\n";
  for (const auto& l : unins) t += l + "=\r\n";
  t += "[Folders]\r\n";
  for (const auto& l : folders) t += l + "=\r\n";
  return t;
}

// The installed machine.
template <class TOs>
struct TInstalledOn {
  // The platform has to be declared before the scope that refers to it: members are built in this
  // order and destroyed in reverse, so the scope ends while the platform still exists.
  TOs Os;
  TPlatformScope Scope{Os};

  // The arguments change only the text of uninstall.cfg. The files and shortcuts put on the disk
  // are the same for every test, so a test that logs other paths has to add the files for them
  // itself.
  explicit TInstalledOn(const std::vector<std::string>& unins = LogLines(),
                      const std::vector<std::string>& folders = {kPrograms}) {
    for (const char* f : {"readme.txt", "settings.ini", "uninstaller.exe", "install.exe"})
      Os.AddFile(kInstall + "\\" + f, std::string("data of ") + f);
    Os.AddFile(kInstall + "\\install.cfg", kConfig);
    Os.AddFile(kInstall + "\\uninstall.cfg", LogText(unins, folders));
    Os.AddFile(kInstall + "\\docs\\manual.txt", "manual");
    Os.AddFile(kInstall + "\\docs\\changes.txt", "changes");
    // Named in install.cfg but not in the log. The tests that compare the whole disk expect it to
    // be there after the removal.
    Os.AddFile(kWin + "\\sample.dll", "shared library");
    for (const std::string& l :
         {kWin + "\\Desktop\\Sample Read Me.lnk", kWin + "\\Start Menu\\Sample Read Me.lnk",
          kWin + "\\Start Menu\\Sample Manual.lnk", kPrograms + "\\Sample Read Me.lnk",
          kPrograms + "\\Sample Manual.lnk"})
      Os.AddFile(l, "link");
    // The values are the entries of install.cfg with the placeholders filled in:
    // <SUBDOCS>manual.txt becomes the install folder followed by \docs\manual.txt. An entry whose
    // value differs is not taken for ours, so these have to match exactly.
    Os.AddFile(kIni, "[Sample]\r\nInstallFolder=" + kInstall +
                         "\\readme.txt\r\nManual=" + kInstall + "\\docs\\manual.txt\r\n");
    Os.RegCreateKey(TRegRoot::rrLocalMachine, kKey);
    Os.RegSetString(TRegRoot::rrLocalMachine, kKey, "DisplayName", kHeader);
    // The path is unquoted although it holds blanks, and the header follows it. The folder in this
    // command decides whether the registration belongs to this installation.
    Os.RegSetString(TRegRoot::rrLocalMachine, kKey, "UninstallString",
                    kInstall + "\\uninstaller.exe " + kHeader);
    // Has to come last: the digests are taken from the text of both files, and they are stored
    // under the key created above.
    Record();
  }

  // The digests the installation records of its two files, as they are now.
  void Record() {
    // Each digest goes under its own value name, because each file is checked against its own
    // record. A test that rewrites either file after construction and still wants a verified plan
    // has to call this again.
    for (const auto& [value, file] : {std::pair{kUninstallLogDigestValue, "uninstall.cfg"},
                                      std::pair{kInstallCfgDigestValue, "install.cfg"}}) {
      const std::string text = Os.FileText(kInstall + "\\" + file);
      // The digest is taken over the raw bytes of the file, line ends included, and is stored in
      // the registry as text.
      Os.RegSetString(
          TRegRoot::rrLocalMachine, kKey, value,
          Sha256Text(Sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
    }
  }

  // Plans and runs in one go, with no progress callback. When the plan is refused,
  // EUninstallLogError leaves here before RunUninstall is reached, so nothing has been removed.
  TUninstallResult Uninstall(const std::string& header = kHeader) {
    return RunUninstall(PlanUninstall(kInstall, header), nullptr);
  }
  // Asks for the attributes instead of opening a file, so the answer is true for folders as well
  // as files.
  bool Exists(const std::string& p) { return Os.GetFileAttributes(p) != faInvalid; }
  // Sorted so that a whole disk can be compared with a list in one step. The result holds files
  // but no folders, which is why tests check folders separately with Exists.
  std::vector<std::string> Everything() {
    std::vector<std::string> all = Os.ListTree("C:\\");
    std::sort(all.begin(), all.end());
    return all;
  }
};
using TInstalled = TInstalledOn<TMemoryPlatform>;

TEST(Uninstall, RemovesWhatTheInstallationMadeAndKeepsTheUsersFile) {
  TInstalled m;
  m.Os.AddFile(kInstall + "\\my notes.txt", "mine");
  // Has the base name of a logged shortcut but not its extension. The log line ends in ".*", yet
  // only the link may go, not every file the pattern would match.
  m.Os.AddFile(kWin + "\\Desktop\\Sample Read Me.txt", "a document of the user's");
  std::vector<std::string> progress;
  const TUninstallPlan plan = PlanUninstall(kInstall, kHeader);
  // The total has to stay the same from the first call to the last and equal the plan's step
  // count, or a progress bar would jump.
  const TUninstallResult r = RunUninstall(plan, [&](int done, int total, const std::string& item) {
    EXPECT_LE(done, total);
    EXPECT_EQ(total, plan.StepCount());
    progress.push_back(item);
  });

  EXPECT_EQ(m.Everything(), (std::vector<std::string>{kInstall + "\\my notes.txt",
                                                      kWin + "\\Desktop\\Sample Read Me.txt",
                                                      kWin + "\\sample.dll"}));
  EXPECT_TRUE(r.NotRemoved.empty());
  EXPECT_EQ(r.Kept, std::vector<std::string>{kInstall + "\\my notes.txt"});
  EXPECT_FALSE(m.Exists(kInstall + "\\docs"));
  EXPECT_FALSE(m.Exists(kPrograms));
  // Empty by now, since the product's folder was the only thing in it, but it belongs to Windows
  // and has to stay.
  EXPECT_TRUE(m.Exists(kWin + "\\Start Menu\\Programs"));
  EXPECT_TRUE(m.Exists(kInstall)) << "holds the user's file";
  EXPECT_FALSE(m.Os.RegKeyExists(TRegRoot::rrLocalMachine, kKey));
  // The prefix without its last character is the key that holds the registrations of all programs.
  // Only the product's own subkey may go.
  EXPECT_TRUE(m.Os.RegKeyExists(
      TRegRoot::rrLocalMachine,
      std::string(kUninstallKeyPrefix).substr(0, strlen(kUninstallKeyPrefix) - 1)));
  // One call for each step and a final one with an empty item, which tells the caller that the run
  // is complete.
  ASSERT_EQ(progress.size(), static_cast<size_t>(plan.StepCount()) + 1);
  EXPECT_EQ(progress.back(), "");
  // The log goes after every other file, so a run that stops half way can be repeated.
  EXPECT_EQ(plan.Files.back(), kInstall + "\\uninstall.cfg");
}

// The uninstaller runs from the install folder: its own file is not tried (it cannot go while it
// runs) but left for the next start of Windows, with the folder when nothing else stays in it.
TEST(Uninstall, TheRunningUninstallerIsLeftForTheNextStart) {
  // Given to RunUninstall as the program that is running. Without this argument, as in the other
  // tests, uninstaller.exe is deleted like any other file.
  const std::string self = kInstall + "\\uninstaller.exe";
  for (const bool usersFile : {false, true}) {
    TInstalled m;
    if (usersFile) m.Os.AddFile(kInstall + "\\my notes.txt", "mine");
    std::vector<std::string> progress;
    const TUninstallResult r = RunUninstall(
        PlanUninstall(kInstall, kHeader),
        [&](int, int, const std::string& item) { progress.push_back(item); }, self);
    EXPECT_TRUE(m.Os.FileExists(self));
    // The file is not even announced as a step, so the user never sees it among the items being
    // removed.
    EXPECT_EQ(std::count(progress.begin(), progress.end(), self), 0);
    EXPECT_TRUE(r.NotRemoved.empty());
    if (usersFile) {
      // The user's file keeps the folder alive, so only the program itself is put off; the folder
      // is not listed.
      EXPECT_EQ(r.AtNextStart, std::vector<std::string>{self});
      EXPECT_EQ(r.Kept, std::vector<std::string>{kInstall + "\\my notes.txt"});
    } else {
      // The order counts: the folder can go only once it is empty, so the file has to come before
      // it.
      EXPECT_EQ(r.AtNextStart, (std::vector<std::string>{self, kInstall}));
      EXPECT_TRUE(r.Kept.empty());
    }
  }
}

TEST(Uninstall, EmptyInstallFolderGoesToo) {
  TInstalled m;
  const TUninstallResult r = m.Uninstall();
  EXPECT_TRUE(r.Kept.empty());
  EXPECT_FALSE(m.Exists(kInstall));
  // The folder above the install folder stays even though it is empty now: the removal does not
  // climb past the install folder.
  EXPECT_TRUE(m.Exists("C:\\Program Files"));
}

TEST(Uninstall, SharedIniFileKeepsItsOtherEntries) {
  TInstalled m;
  // Another program's entries, one of ours that someone has since changed, and a comment.
  m.Os.AddFile(kIni, "; settings of two programs\r\n[Sample]\r\nInstallFolder=" + kInstall +
                         "\\readme.txt\r\nManual=D:\\elsewhere\\manual.txt\r\n"
                         "[Other]\r\nPath=C:\\Other\r\n");
  m.Uninstall();
  TPlatform& os = m.Os;
  // InstallFolder still has the value that install.cfg gives it and goes. Manual now points to
  // D:\elsewhere, so it is someone's own setting and stays, and its section with it.
  EXPECT_EQ(os.GetProfileKeys("zutsample.ini", "Sample"), std::vector<std::string>{"Manual"});
  EXPECT_EQ(os.GetProfileString("zutsample.ini", "Other", "Path", ""), "C:\\Other");

  // Only our entries in it, and a comment: the comment is someone's, the file stays.
  TInstalled c;
  c.Os.AddFile(kIni, "; mine\r\n[Sample]\r\nInstallFolder=" + kInstall + "\\readme.txt\r\n");
  c.Uninstall();
  EXPECT_TRUE(c.Os.FileExists(kIni));
  // A section goes with its last key, so none is left here, while the comment alone is enough to
  // keep the file.
  EXPECT_TRUE(c.Os.GetProfileSections("zutsample.ini").empty());
}

TEST(Uninstall, SystemIniFileIsNeverDeleted) {
  std::vector<std::string> lines = LogLines();
  // The last log line is the INI file. It now names a file of Windows itself, which the plan has
  // to accept for its entries without ever deleting it.
  lines.back() = kWin + "\\win.ini";
  TInstalled m(lines);
  std::string cfg = kConfig;
  // 13 is the length of "zutsample.ini", whose first occurrence is the INI File entry. The
  // capitals differ from the log's win.ini on purpose: both have to be taken for the same file.
  cfg.replace(cfg.find("zutsample.ini"), 13, "WIN.INI");
  m.Os.AddFile(kInstall + "\\install.cfg", cfg);
  // install.cfg was rewritten after the constructor took its digest. Without a new record the plan
  // would be refused as changed.
  m.Record();
  // Holds nothing but our entry. An ordinary INI file left empty like this would be deleted, so
  // its survival below is due to its name.
  m.Os.AddFile(kWin + "\\win.ini", "[Sample]\r\nInstallFolder=" + kInstall + "\\readme.txt\r\n");
  m.Uninstall();
  EXPECT_TRUE(m.Os.FileExists(kWin + "\\win.ini"));
  EXPECT_TRUE(m.Os.GetProfileSections("win.ini").empty());
}

TEST(Uninstall, FolderWithAForeignFileIsKept) {
  TInstalled m;
  m.Os.AddFile(kPrograms + "\\Someone Else.lnk", "link");
  m.Os.AddFile(kInstall + "\\docs\\user.doc", "mine");
  const TUninstallResult r = m.Uninstall();
  // The product's own shortcuts are gone from the folder and the other one is untouched, which
  // also keeps the folder.
  EXPECT_EQ(m.Os.ListFolder(kPrograms), std::vector<std::string>{"Someone Else.lnk"});
  EXPECT_EQ(m.Os.ListFolder(kInstall + "\\docs"), std::vector<std::string>{"user.doc"});
  // Only what stays in the install folder is reported as kept. The foreign shortcut in the program
  // folder is left alone without a word.
  EXPECT_EQ(r.Kept, std::vector<std::string>{kInstall + "\\docs\\user.doc"});
}

TEST(Uninstall, SecondRunFindsNoLogAndChangesNothing) {
  TInstalled m;
  m.Os.AddFile(kInstall + "\\my notes.txt", "mine");
  m.Uninstall();
  const auto before = m.Everything();
  try {
    // The first run deleted the log, so this has to throw. The user's file keeps the install
    // folder in place, so it is the missing log and not a missing folder that stops it.
    PlanUninstall(kInstall, kHeader);
    FAIL() << "a second run found a log";
  } catch (const EUninstallLogError& e) {
    EXPECT_NE(std::string(e.what()).find("uninstall.cfg is missing"), std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("Nothing was removed."), std::string::npos);
  }
  EXPECT_EQ(m.Everything(), before);
}

TEST(Uninstall, LogOfAnInstallationWhoseCopiesFailed) {
  // The log names every file, but the copies never arrived and no shortcut was made.
  TInstalled m;
  // One file from each kind of place: the install folder, a subfolder, the program folder and the
  // INI file. A file that is already absent counts as done and not as a failure.
  for (const std::string& f : {kInstall + "\\readme.txt", kInstall + "\\docs\\manual.txt",
                               kPrograms + "\\Sample Manual.lnk", kIni})
    m.Os.DeleteFile(f);
  const TUninstallResult r = m.Uninstall();
  EXPECT_TRUE(r.NotRemoved.empty());
  EXPECT_TRUE(r.Kept.empty());
  EXPECT_FALSE(m.Exists(kInstall));
  EXPECT_FALSE(m.Exists(kPrograms));
}

TEST(Uninstall, FileInUseIsReportedAndTheRestGoesOn) {
  TInstalled m;
  m.Os.SetLocked(kInstall + "\\docs\\manual.txt");
  const TUninstallResult r = m.Uninstall();
  // A file that could not be deleted is listed here and not under Kept, which is for files the
  // setup did not install.
  EXPECT_EQ(r.NotRemoved, std::vector<std::string>{kInstall + "\\docs\\manual.txt"});
  EXPECT_TRUE(r.Kept.empty());
  // The locked file holds docs and the install folder in place, but everything else is gone, the
  // log included: one failure does not stop the later steps.
  EXPECT_EQ(m.Os.ListTree(kInstall), std::vector<std::string>{kInstall + "\\docs\\manual.txt"});
  EXPECT_FALSE(m.Exists(kPrograms));
  EXPECT_FALSE(m.Os.RegKeyExists(TRegRoot::rrLocalMachine, kKey));
}

TEST(Uninstall, ReadOnlyInstalledFileGoes) {
  TInstalled m;
  // Windows refuses to delete a read-only file, so the removal has to deal with the attribute
  // before the file can go.
  m.Os.SetFileAttributes(kInstall + "\\readme.txt", faReadOnly);
  EXPECT_TRUE(m.Uninstall().NotRemoved.empty());
  EXPECT_FALSE(m.Exists(kInstall));
}

TEST(Uninstall, EmptyProgramFolderLeavesTheProgramsFolder) {
  // An empty program folder gives the programs folder itself and a doubled backslash.
  const std::string programs = kWin + "\\Start Menu\\Programs\\";
  std::vector<std::string> lines = LogLines();
  // The folder already ends in a backslash and a second one is added, so the log line reads
  // Programs\\Sample Read Me.* with two separators. It has to match the file stored below with
  // only one.
  lines[5] = programs + "\\Sample Read Me.*";
  lines[7] = programs + "\\Sample Manual.*";
  TInstalled m(lines, {programs});
  m.Os.AddFile(programs + "Sample Read Me.lnk", "link");
  m.Os.AddFile(programs + "Sample Manual.lnk", "link");
  // The constructor put the shortcuts into the usual program folder. They have to go before
  // RemoveDir, which needs an empty folder, so that Programs holds only what this test put there.
  m.Os.DeleteFile(kPrograms + "\\Sample Read Me.lnk");
  m.Os.DeleteFile(kPrograms + "\\Sample Manual.lnk");
  m.Os.RemoveDir(kPrograms);
  m.Uninstall();
  // The log's [Folders] section names this folder and it ends up empty, yet it stays because it is
  // one of the shortcut folders of Windows.
  EXPECT_TRUE(m.Os.DirectoryExists(kWin + "\\Start Menu\\Programs"));
  EXPECT_TRUE(m.Os.ListFolder(kWin + "\\Start Menu\\Programs").empty());
}

TEST(Uninstall, NestedProgramFolderGoesLevelByLevel) {
  const std::string nested = kWin + "\\Start Menu\\Programs\\Vendor\\Sample";
  std::vector<std::string> lines = LogLines();
  lines[5] = nested + "\\Sample Read Me.*";
  lines[7] = nested + "\\Sample Manual.*";
  // The log names only the deepest folder. Vendor has no line of its own but goes as well once
  // Sample is gone and it is empty; the climb ends below Programs.
  TInstalled m(lines, {nested});
  m.Os.AddFile(nested + "\\Sample Read Me.lnk", "link");
  m.Uninstall();
  EXPECT_FALSE(m.Exists(kWin + "\\Start Menu\\Programs\\Vendor"));
  EXPECT_TRUE(m.Exists(kWin + "\\Start Menu\\Programs"));
}

TEST(Uninstall, RegistrationOfAnotherInstallationStays) {
  TInstalled m;
  m.Os.RegSetString(TRegRoot::rrLocalMachine, kKey, "UninstallString",
                    "D:\\Apps\\Sample\\uninstaller.exe " + kHeader);
  // The header is the same, but the command starts a program in another folder. An empty key in
  // the plan means that the run has no registration to remove.
  EXPECT_EQ(PlanUninstall(kInstall, kHeader).RegistryKey, "");
  m.Uninstall();
  EXPECT_TRUE(m.Os.RegKeyExists(TRegRoot::rrLocalMachine, kKey));

  // A quoted command of ours counts; the header defaults to install.cfg's.
  TInstalled q;
  q.Os.RegSetString(TRegRoot::rrLocalMachine, kKey, "UninstallString",
                    "\"" + kInstall + "\\uninstaller.exe\" " + kHeader);
  EXPECT_EQ(PlanUninstall(kInstall, "").RegistryKey, kKey);
}

// A damaged or missing log, or a missing install.cfg: a clear message, and nothing changes.
TEST(Uninstall, DamagedLogRemovesNothing) {
  // The extra lines look like good ones on purpose. From docs, "..\..\victim\manual.txt" leads to
  // C:\Program Files\victim\manual.txt although manual.txt is a known name. "C:docs" depends on
  // the current folder of the drive, and Windows drops the trailing dot of "manual.txt.", so such
  // a path would reach a file under another spelling. The expected text is the part of the line
  // that the message has to quote.
  struct TCase {
    const char* What;
    std::vector<std::string> Extra;  // UNINS lines added to a good log
    std::vector<std::string> Folders;
    const char* Expected;
  } cases[] = {
      {"a system file", {kWin + "\\system.ini"}, {kPrograms}, "system.ini"},
      {"another folder's files", {"C:\\*.*"}, {kPrograms}, "C:\\*.*"},
      {"a file not in install.cfg", {kInstall + "\\docs\\user.doc"}, {kPrograms}, "user.doc"},
      {"an unknown shortcut", {kWin + "\\Desktop\\Notepad.*"}, {kPrograms}, "Notepad.*"},
      {"a shortcut outside the shortcut folders",
       {kWin + "\\Sample Read Me.*"},
       {kPrograms},
       "Sample Read Me.*"},
      {"a folder outside the shortcut folders", {}, {"C:\\Program Files"}, "C:\\Program Files"},
      {"a folder that climbs out of them",
       {},
       {kWin + "\\Start Menu\\Programs\\..\\..\\System"},
       "..\\System"},
      {"a drive-relative line", {"C:docs\\manual.txt"}, {kPrograms}, "C:docs"},
      {"a line that climbs out of a sub-folder",
       {kInstall + "\\docs\\..\\..\\victim\\manual.txt"},
       {kPrograms},
       "victim"},
      {"a line with a trailing dot",
       {kInstall + "\\docs\\manual.txt."},
       {kPrograms},
       "manual.txt."},
      {"a shortcut that climbs out of the shortcut folders",
       {kWin + "\\Desktop\\..\\..\\Sample Read Me.*"},
       {kPrograms},
       "Sample Read Me.*"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> lines = LogLines();
    // The good lines stay in front: a single bad line has to make the whole log invalid, not just
    // be skipped.
    lines.insert(lines.end(), c.Extra.begin(), c.Extra.end());
    // The constructor records the digest of the damaged log, so the digests agree and the refusal
    // has to come from the check of the lines.
    TInstalled m(lines, c.Folders);
    try {
      PlanUninstall(kInstall, kHeader);
      // Reports the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const EUninstallLogError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Expected), std::string::npos) << e.what();
    }
  }

  const std::string install = kInstall + "\\*.*";
  // Here the whole log is replaced or taken away, where the table above only added lines to a good
  // one.
  struct TBroken {
    const char* What;
    std::string Log;  // empty: no log at all
    bool Config;
    const char* Expected;
  } broken[] = {
      {"no log", "", true, "uninstall.cfg is missing"},
      {"no install.cfg", LogText(LogLines(), {}), false, "install.cfg is missing"},
      {"no sections", "garbage\r\n\x01\x02", true, "does not name its own folder"},
      {"another install folder", LogText({"D:\\Sample\\*.*"}, {}), true,
       "does not name its own folder"},
  };
  for (const TBroken& b : broken) {
    SCOPED_TRACE(b.What);
    TInstalled m;
    // The digests are not recorded again after this, yet the expected messages are about the
    // missing file or the wrong folder, not about a changed log.
    m.Os.DeleteFile(kInstall + "\\uninstall.cfg");
    if (!b.Log.empty()) m.Os.AddFile(kInstall + "\\uninstall.cfg", b.Log);
    if (!b.Config) m.Os.DeleteFile(kInstall + "\\install.cfg");
    const auto before = m.Everything();
    try {
      PlanUninstall(kInstall, kHeader);
      ADD_FAILURE() << "accepted";
    } catch (const EUninstallLogError& e) {
      EXPECT_NE(std::string(e.what()).find(b.Expected), std::string::npos) << e.what();
    }
    EXPECT_EQ(m.Everything(), before);
  }
}

// Lies in a folder next to the install folder, so "../victim/precious.txt" seen from there leads
// to it. No test may lose it.
const std::string kVictim = "C:\\Program Files\\victim\\precious.txt";

// install.cfg with one more [Files] entry.
std::string ConfigWith(const std::string& entry) {
  // The entry goes right behind File6 so that it falls into [Files]; at the end of the text it
  // would belong to [INI - Setup]. The line searched for has to stand in kConfig word for word.
  std::string cfg = kConfig;
  const std::string after = "File6=sample.dll~<WINDOWS>\r\n";
  return cfg.insert(cfg.find(after) + after.size(), entry + "\r\n");
}

// Expects the plan to be refused with the given text in the message, and the disk and the
// registration to be as they were. The registration has to exist when this is called, so a test
// that deleted the key cannot use it.
void ExpectRefused(TInstalled& m, const char* expected) {
  const auto before = m.Everything();
  try {
    PlanUninstall(kInstall, kHeader);
    ADD_FAILURE() << "accepted";
  } catch (const EUninstallLogError& e) {
    EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Nothing was removed."), std::string::npos);
  }
  EXPECT_EQ(m.Everything(), before);
  EXPECT_TRUE(m.Os.RegKeyExists(TRegRoot::rrLocalMachine, kKey));
}

// The two files count only as the registration's digests say they were left: either one changed,
// or a record with one digest, and nothing is removed.
TEST(Uninstall, DigestCheck) {
  struct TCase {
    const char* What;
    // Called after the constructor has recorded the digests, so a file rewritten here no longer
    // agrees with its record.
    void (*Change)(TInstalled&);
    const char* Refused;  // part of the message; empty: accepted
  } cases[] = {
      {"both as installed", [](TInstalled&) {}, ""},
      {"uninstall.cfg changed",
       [](TInstalled& m) {
         // The new log would add the victim's folder to those to remove. Its digest differs from
         // the recorded one, and the message has to say so.
         m.Os.AddFile(kInstall + "\\uninstall.cfg",
                      LogText(LogLines(), {kPrograms, "C:\\Program Files\\victim"}));
       },
       "uninstall.cfg was changed after the installation"},
      {"install.cfg changed",
       [](TInstalled& m) {
         m.Os.AddFile(kInstall + "\\install.cfg",
                      ConfigWith("F90=../victim/precious.txt~<INSTALLDIR>"));
       },
       "install.cfg was changed after the installation"},
      {"install.cfg given the log's digest",
       [](TInstalled& m) {
         // Both values now hold a genuine digest of one of the two files, but each counts only for
         // its own file.
         std::string log;
         m.Os.RegGetString(TRegRoot::rrLocalMachine, kKey, kUninstallLogDigestValue, log);
         m.Os.RegSetString(TRegRoot::rrLocalMachine, kKey, kInstallCfgDigestValue, log);
       },
       "install.cfg was changed after the installation"},
      {"the log's digest missing",
       [](TInstalled& m) {
         // One digest without the other is refused outright. Only when both are absent does the
         // removal go on, limited to the install folder.
         m.Os.RegDeleteValue(TRegRoot::rrLocalMachine, kKey, kUninstallLogDigestValue);
       },
       "holds only one of its digests"},
      {"install.cfg's digest missing",
       [](TInstalled& m) {
         m.Os.RegDeleteValue(TRegRoot::rrLocalMachine, kKey, kInstallCfgDigestValue);
       },
       "holds only one of its digests"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TInstalled m;
    m.Os.AddFile(kVictim, "another program's");
    c.Change(m);
    if (*c.Refused) {
      ExpectRefused(m, c.Refused);
      continue;
    }
    // Making a plan changes nothing, so it can be made once here for its flag and again inside
    // Uninstall.
    EXPECT_TRUE(PlanUninstall(kInstall, kHeader).Verified);
    EXPECT_TRUE(m.Uninstall().Unverified.empty());
    EXPECT_EQ(m.Everything(), (std::vector<std::string>{kVictim, kWin + "\\sample.dll"}));
  }
}

// Another user who writes the two files while the uninstaller reads them: refused from their
// check until the plan is made, so what is read is what the digests vouch for.
struct TRacingPlatform : TMemoryPlatform {
  std::vector<std::string> GetProfileKeys(const std::string& file,
                                          const std::string& section) override {
    // Each read of a section's keys, which planning does, first tries to open both files for
    // writing. The attempt itself denies nothing to others and creates nothing, so it fails only
    // if someone else holds the file or it does not exist. A success is noted in Written.
    for (const std::string& f : {kInstall + "\\uninstall.cfg", kInstall + "\\install.cfg"})
      if (auto s = OpenFile(f, TFileAccess::faWrite, TFileShare::fsDenyNone,
                            TFileDisposition::fdOpenExisting))
        Written.push_back(f);
    return TMemoryPlatform::GetProfileKeys(file, section);
  }
  std::vector<std::string> Written;
};

TEST(Uninstall, NobodyWritesTheFilesWhileTheyArePlanned) {
  TInstalledOn<TRacingPlatform> m;
  EXPECT_TRUE(PlanUninstall(kInstall, kHeader).Verified);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(m.Os.Written.empty()) << m.Os.Written.front();
  // Once the plan is made they are free again.
  m.Os.GetProfileKeys(kIni, "Sample");
  // One read makes one attempt on each of the two files, and both succeed now that the plan has
  // let go of them.
  EXPECT_EQ(m.Os.Written.size(), 2u);

  // Held by another program, a file cannot be checked: nothing is removed.
  TInstalled locked;
  locked.Os.SetLocked(kInstall + "\\uninstall.cfg");
  ExpectRefused(locked, "uninstall.cfg cannot be read");
}

// A registration with no digests (an older setup's, or one another installation of the same
// header has since taken): the files are not the record's, so only what lies in the install
// folder goes; the shortcuts, the program folder and the INI entries stay and are listed.
TEST(Uninstall, WithoutDigestsOnlyTheInstallFolderGoes) {
  struct TCase {
    const char* What;
    void (*Change)(TInstalled&);
    // Whether the registration is this installation's own and has to go with it, even though it
    // holds no digests.
    bool OwnRegistration;
  } cases[] = {
      {"no digests",
       [](TInstalled& m) {
         m.Os.RegDeleteValue(TRegRoot::rrLocalMachine, kKey, kUninstallLogDigestValue);
         m.Os.RegDeleteValue(TRegRoot::rrLocalMachine, kKey, kInstallCfgDigestValue);
       },
       true},
      {"another installation's registration",
       [](TInstalled& m) {
         m.Os.RegSetString(TRegRoot::rrLocalMachine, kKey, "UninstallString",
                           "\"D:\\Sample\\uninstaller.exe\" " + kHeader);
       },
       false},
      {"no registration", [](TInstalled& m) { m.Os.RegDeleteKey(TRegRoot::rrLocalMachine, kKey); },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TInstalled m;
    c.Change(m);
    // Taken after the change, since one case deletes the key and the last check depends on whether
    // it was there.
    const bool registered = m.Os.RegKeyExists(TRegRoot::rrLocalMachine, kKey);
    const TUninstallPlan plan = PlanUninstall(kInstall, kHeader);
    EXPECT_FALSE(plan.Verified);
    const TUninstallResult r = RunUninstall(plan, nullptr);
    EXPECT_FALSE(m.Exists(kInstall));
    // The list follows the order of the log, with the folders last. Shortcuts appear without an
    // extension, because the log line ends in ".*" and names no particular file.
    EXPECT_EQ(r.Unverified,
              (std::vector<std::string>{
                  kWin + "\\Desktop\\Sample Read Me", kWin + "\\Start Menu\\Sample Read Me",
                  kPrograms + "\\Sample Read Me", kWin + "\\Start Menu\\Sample Manual",
                  kPrograms + "\\Sample Manual", kIni, kPrograms}));
    // All five shortcuts and the INI file are still there, besides the library that stays in any
    // case; the install folder has gone completely.
    EXPECT_EQ(m.Everything(),
              (std::vector<std::string>{
                  kWin + "\\Desktop\\Sample Read Me.lnk", kPrograms + "\\Sample Manual.lnk",
                  kPrograms + "\\Sample Read Me.lnk", kWin + "\\Start Menu\\Sample Manual.lnk",
                  kWin + "\\Start Menu\\Sample Read Me.lnk", kWin + "\\sample.dll", kIni}));
    EXPECT_EQ(m.Os.GetProfileKeys("zutsample.ini", "Sample"),
              (std::vector<std::string>{"InstallFolder", "Manual"}));
    // With no digests the key was there and is ours: true && !true gives false, so it has to be
    // gone. Another installation's gives true && !false, so it has to stay. With no key at all,
    // none may appear.
    EXPECT_EQ(m.Os.RegKeyExists(TRegRoot::rrLocalMachine, kKey), registered && !c.OwnRegistration);
  }
}

// Every path to delete is made canonical first and must lie in the install folder, or be a line
// of a verified log: install.cfg's file names cannot reach out of the install folder, whether
// the record vouches for install.cfg (a crafted set) or holds no digests at all.
TEST(Uninstall, PathsToDeleteStayInTheInstallFolder) {
  // Traced through: "docs/../../victim/precious.txt" keeps only what follows its last slash, so it
  // names precious.txt in the install folder and never the victim. ".." has no slash, stays as it
  // is and leads to C:\Program Files, which is refused. A trailing dot or blank is dropped by
  // Windows and nul is a device name, so those are not plain file names. Capitals make no
  // difference: Extra.TXT removes extra.txt.
  struct TCase {
    const char* Entry;
    const char* Refused;  // part of the message; empty: accepted, and the named file goes
    const char* Removed;
  } cases[] = {
      // A file part ends at its last "/" as at "\\": the file the installer put in the folder.
      {"F90=../victim/precious.txt~<INSTALLDIR>", "",
       "C:\\Program Files\\ZUT Sample\\precious.txt"},
      {"F90=docs/../../victim/precious.txt~<INSTALLDIR>", "",
       "C:\\Program Files\\ZUT Sample\\precious.txt"},
      {"F90=./../victim/./precious.txt~<INSTALLDIR>", "",
       "C:\\Program Files\\ZUT Sample\\precious.txt"},
      {"F90=..~<INSTALLDIR>", "lies outside the install folder", ""},
      {"F90=precious.txt.~<INSTALLDIR>", "not a plain full path", ""},
      {"F90=nul.txt~<INSTALLDIR>", "not a plain full path", ""},
      {"F90=precious.txt ~<INSTALLDIR>", "not a plain full path", ""},
      {"F90=DOCS/Extra.TXT~<INSTALLDIR>", "", "C:\\Program Files\\ZUT Sample\\extra.txt"},
      {"F90=docs/../Extra.txt~<INSTALLDIR>", "", "C:\\Program Files\\ZUT Sample\\extra.txt"},
  };
  // The outcome has to be the same with and without a record: a digest only proves that
  // install.cfg is unchanged, not that its paths are acceptable.
  for (const bool recorded : {true, false})
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Entry) + (recorded ? ", recorded" : ", no digests"));
      TInstalled m;
      m.Os.AddFile(kVictim, "another program's");
      if (*c.Removed) m.Os.AddFile(c.Removed, "ours");
      m.Os.AddFile(kInstall + "\\install.cfg", ConfigWith(c.Entry));
      // Either the new install.cfg is recorded, so that it passes the digest check, or the whole
      // registration goes, so that there is nothing to check it against.
      if (recorded)
        m.Record();
      else
        m.Os.RegDeleteKey(TRegRoot::rrLocalMachine, kKey);
      if (*c.Refused) {
        // ExpectRefused also checks that the registration is still there, so without one only the
        // exception can be tested.
        if (recorded)
          ExpectRefused(m, c.Refused);
        else
          EXPECT_THROW(PlanUninstall(kInstall, kHeader), EUninstallLogError);
        EXPECT_TRUE(m.Os.FileExists(kVictim));
        EXPECT_TRUE(m.Os.FileExists(kInstall + "\\readme.txt"));
        continue;
      }
      m.Uninstall();
      EXPECT_FALSE(m.Exists(c.Removed));
      // The named file was put into the install folder along with the others, so the folder can
      // only be gone if that file was removed too.
      EXPECT_FALSE(m.Exists(kInstall));
      EXPECT_TRUE(m.Os.FileExists(kVictim));
    }
}

TEST(Uninstall, NetworkInstallFilesCount) {
  TInstalled m;
  std::string cfg =
      kConfig + "[WorkStation]\r\nW1=client.exe~<INSTALLDIR>\r\nW2=net.txt~<SUBDOCS>\r\n";
  // The [WorkStation] section has to count as a source of installed files like [Files]. Otherwise
  // the log line for net.txt would be refused as unknown and client.exe would be kept as the
  // user's.
  m.Os.AddFile(kInstall + "\\install.cfg", cfg);
  m.Os.AddFile(kInstall + "\\client.exe", "client");
  m.Os.AddFile(kInstall + "\\docs\\net.txt", "net");
  std::vector<std::string> lines = LogLines();
  // Only net.txt needs a line, being in a subfolder; client.exe is covered by the *.* line of the
  // install folder.
  lines.push_back(kInstall + "\\docs\\net.txt");
  m.Os.AddFile(kInstall + "\\uninstall.cfg", LogText(lines, {kPrograms}));
  // Both files were rewritten, so both digests have to be taken again, and only after the second
  // rewrite.
  m.Record();
  m.Uninstall();
  EXPECT_FALSE(m.Exists(kInstall));
}

TEST(Uninstall, HeaderFromCommandLine) {
  const std::string exe = kInstall + "\\uninstaller.exe";
  struct {
    // The registered command has blanks in its unquoted path, so it cannot be cut at the first
    // blank; the program's own path is passed along to find where it ends. A short path does not
    // match that and is still recognised. Blanks around the header are dropped, those inside stay:
    // "  Two  Blanks " gives "Two  Blanks".
    std::string Line, Header;
  } cases[] = {
      {exe + " ZUT Sample Application", "ZUT Sample Application"},  // as registered
      {"\"" + exe + "\" ZUT Sample Application", "ZUT Sample Application"},
      {"C:\\PROGRA~1\\ZUTSAM~1\\UNINSTALLER.EXE  Two  Blanks ", "Two  Blanks"},
      {"uninstaller.exe Sample", "Sample"},
      {"uninstaller Sample Words", "Sample Words"},
      {exe, ""},
      {"\"" + exe + "\"", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HeaderFromCommandLine(c.Line, exe), c.Header) << c.Line;
}

// The dialogue: the question asked once, the result listing what stayed.
TEST(Uninstall, QuestionAndResultMessages) {
  TMemoryPlatform os;
  TPlatformScope scope(os);
  // The answers are queued in advance. This first one also fixes the title, the buttons and the
  // icon; the second checks the text alone.
  os.ExpectMessage("Remove ZUT Sample Application and all of its components?", kUninstallTitle,
                   mbYesNo | mbIconQuestion, idNo);
  EXPECT_FALSE(ConfirmRemoval(kHeader));
  os.ExpectMessage("Remove ZUT Sample Application and all of its components?", idYes);
  EXPECT_TRUE(ConfirmRemoval(kHeader));

  os.ExpectMessage("ZUT Sample Application was removed.", idOK);
  // An empty result gives the short message; any entry in its lists turns it into the warning
  // below.
  ShowUninstallResult(kHeader, {});
  // Each list that is not empty gets its own paragraph, with what could not be removed ahead of
  // what was kept. Empty lists leave no heading behind.
  TUninstallResult r;
  r.NotRemoved = {"C:\\a.dll"};
  r.Kept = {"C:\\P\\mine.txt"};
  os.ExpectMessage(
      "ZUT Sample Application was removed, except for what is listed here.\r\n\r\n"
      "These could not be removed (they may be in use):\r\nC:\\a.dll\r\n\r\n"
      "These files were not installed by the setup and were left in place:\r\nC:\\P\\mine.txt",
      kUninstallTitle, mbOK | mbIconWarning, idOK);
  ShowUninstallResult(kHeader, r);
  // Only the third list is filled, so its explanation has to follow the opening sentence directly.
  TUninstallResult unverified;
  unverified.Unverified = {"C:\\WINDOWS\\Desktop\\Sample Read Me"};
  os.ExpectMessage(
      "ZUT Sample Application was removed, except for what is listed here.\r\n\r\n"
      "No registration of this installation vouches for its uninstall.cfg and install.cfg (an "
      "older setup made it, or another installation of the same name replaced it), so nothing "
      "outside the install folder was removed:\r\nC:\\WINDOWS\\Desktop\\Sample Read Me",
      kUninstallTitle, mbOK | mbIconWarning, idOK);
  ShowUninstallResult(kHeader, unverified);
  // The two checks belong together: no message was shown that was not announced, and none of the
  // announced ones failed to appear.
  EXPECT_TRUE(os.Unexpected.empty());
  EXPECT_EQ(os.PendingQuestions(), 0u);
}

}  // namespace
