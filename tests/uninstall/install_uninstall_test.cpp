// The installation run and the uninstaller on one virtual Windows: what the run writes (files,
// installer copies, shortcuts, INI entries, uninstall.cfg, the registration) is exactly what the
// uninstaller takes away again, whatever the shortcut choices, and also when the run's copies
// failed (files lost from the set, unreadable, or a disk that filled up).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/install_entries.h"
#include "config/setup_config.h"
#include "platform/memory/memory_platform.h"
#include "support/null_install_view.h"
#include "uninstall/uninstall_plan.h"
#include "uninstall/uninstall_run.h"
#include "wizard/install_run.h"

using namespace zut;

namespace {

// The working folder on another drive than the install folder: the run copies its files there,
// so a file that cannot be read or a disk that fills up makes a copy fail (a move on one drive
// would neither read the file nor need room).
const std::string kWork = "D:\\WINDOWS\\Temp\\q";
const std::string kDest = "C:\\Program Files\\ZUT Sample";
const std::string kIni = "C:\\WINDOWS\\zutsample.ini";

const std::string kConfig =
    "[Setup - Main]\r\n"
    "INI File=zutsample.ini\r\n"
    "Folder=ZUT Sample\r\n"
    "Header=ZUT Sample Application\r\n"
    "[Directories]\r\n"
    "Dir1=<INSTALLDIR>~\r\n"
    "Dir2=<SUBDOCS>~docs\r\n"
    "Dir3=<SUBDOCS2>~docs\\more\r\n"
    "[Files]\r\n"
    "File1=readme.txt~<INSTALLDIR>\r\n"
    "File2=settings.ini~<INSTALLDIR>\r\n"
    "File3=manual.txt~<SUBDOCS>\r\n"
    "File4=changes.txt~<SUBDOCS2>\r\n"
    "Uninstaller=uninstaller.exe~<INSTALLDIR>\r\n"
    "[Desktop]\r\n"
    "Link1=Sample Read Me~<INSTALLDIR>readme.txt~X~X~<INSTALLDIR>readme.txt\r\n"
    "Link2=Sample Manual~<SUBDOCS>manual.txt~~X~<SUBDOCS>manual.txt\r\n"
    "[INI - Setup]\r\n"
    "Ini1=Sample~InstallFolder~<INSTALLDIR>readme.txt\r\n"
    "Ini2=Sample~Manual~<SUBDOCS>manual.txt\r\n";

// Everything on the machine outside the installer's working folder.
std::vector<std::string> Machine(TMemoryPlatform& os) {
  std::vector<std::string> all;
  for (const std::string& f : os.ListTree("C:\\"))
    if (PathKey(f).rfind(PathKey(kWork) + "\\", 0) != 0) all.push_back(f);
  std::sort(all.begin(), all.end());
  return all;
}

// A machine with the product's set expanded into the working folder; the INI file, the programs
// folder and the Windows folder hold other programs' files.
void PrepareMachine(TMemoryPlatform& os) {
  os.AddDir("C:\\WINDOWS\\Desktop");
  os.AddDir("C:\\WINDOWS\\Start Menu\\Programs");
  os.AddFile("C:\\WINDOWS\\Start Menu\\Programs\\Other Program.lnk", "someone else's");
  os.AddFile("C:\\WINDOWS\\other.dll", "someone else's");
  os.AddFile(kIni, "[Other Program]\r\nKeep=yes\r\n");
  const std::pair<const char*, size_t> payload[] = {
      {"readme.txt", 100},   {"settings.ini", 100},     {"manual.txt", 2000},
      {"changes.txt", 2000}, {"uninstaller.exe", 2000}, {"install.exe", 2000}};
  for (const auto& [name, size] : payload)
    os.AddFile(kWork + "\\" + name, std::string(size, *name));
  os.AddFile(kWork + "\\install.cfg", kConfig);
}

// The installation run as the wizard starts it, with the program folder in the places chosen
// (bit 0: on the desktop, bit 1: in the Start Menu); every shortcut asked for.
TInstallInput Install(int folderPlaces, TInstallOutcome* result = nullptr) {
  TSetupSettings settings;
  TMainScreenLook look = DesignMainScreenLook();
  TEndChoices choices;
  settings.SourceFolder = kWork + "\\";
  ReadSetupConfig(settings, look, choices, [] {});
  settings.WorkingFolder = kWork;
  settings.SystemDrive = "C:\\";
  TInstallInput input;
  input.HeaderText = look.Setup_Header.Caption;
  input.Destination = kDest;
  input.ProgramFolder = settings.ProgramFolder;
  for (const std::string& entry : settings.DesktopList) {
    input.DK.push_back({ParseShortcutEntry(entry).Name, true});
    input.SM.push_back({ParseShortcutEntry(entry).Name, true});
  }
  TShortcuts links;
  links.Folder = input.ProgramFolder;
  links.FolderDesktop = (folderPlaces & 1) != 0;
  links.FolderStartMenu = (folderPlaces & 2) != 0;
  TNullInstallView view;
  const TInstallOutcome outcome = RunInstallation(settings, input, view, links);
  if (result) *result = outcome;
  return input;
}

// After the removal: the machine as it was before the installation but for the user's file, and
// a result that lists that file and nothing else.
void ExpectRemoved(TMemoryPlatform& os, const std::vector<std::string>& before,
                   const TInstallInput& input, const TUninstallResult& r) {
  std::vector<std::string> expected = before;
  expected.push_back(kDest + "\\my notes.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Machine(os), expected);
  EXPECT_TRUE(r.NotRemoved.empty());
  EXPECT_EQ(r.Kept, std::vector<std::string>{kDest + "\\my notes.txt"});
  EXPECT_EQ(os.GetProfileSections("zutsample.ini"), std::vector<std::string>{"Other Program"});
  EXPECT_EQ(os.GetProfileString("zutsample.ini", "Other Program", "Keep", ""), "yes");
  EXPECT_FALSE(os.RegKeyExists(TRegRoot::rrLocalMachine, UninstallKeyPath(input.HeaderText)));
  EXPECT_FALSE(os.DirectoryExists(kDest + "\\docs"));
  EXPECT_FALSE(os.DirectoryExists("C:\\WINDOWS\\Start Menu\\Programs\\ZUT Sample"));
  EXPECT_FALSE(os.DirectoryExists("C:\\WINDOWS\\Start Menu\\ZUT Sample"));
  EXPECT_FALSE(os.DirectoryExists("C:\\WINDOWS\\Desktop\\ZUT Sample"));
}

TEST(InstallThenUninstall, LeavesTheMachineAsItWasButForTheUsersFile) {
  for (int shortcuts = 0; shortcuts < 4; ++shortcuts) {
    SCOPED_TRACE("folder on the desktop " + std::to_string(shortcuts & 1) +
                 ", folder in the Start Menu " + std::to_string(shortcuts >> 1));
    TMemoryPlatform os;
    TPlatformScope scope(os);
    PrepareMachine(os);
    const std::vector<std::string> before = Machine(os);
    const TInstallInput input = Install(shortcuts);
    ASSERT_TRUE(os.FileExists(kDest + "\\uninstall.cfg"));
    ASSERT_TRUE(os.FileExists(kDest + "\\uninstaller.exe"));
    ASSERT_GT(os.Links.size(), 2u);

    os.AddFile(kDest + "\\my notes.txt", "mine");
    const TUninstallPlan plan = PlanUninstall(kDest, "ZUT Sample Application");
    EXPECT_TRUE(plan.Verified);
    ExpectRemoved(os, before, input, RunUninstall(plan, nullptr));
  }
}

// On a machine whose Windows folder has no Desktop and no Start Menu (Windows today), the
// installation makes them for its shortcuts and logs that it did: the removal takes them too.
TEST(InstallThenUninstall, TheShortcutFoldersTheInstallationMadeGoToo) {
  TMemoryPlatform os;
  TPlatformScope scope(os);
  PrepareMachine(os);
  os.DeleteFile("C:\\WINDOWS\\Start Menu\\Programs\\Other Program.lnk");
  for (const char* folder :
       {"C:\\WINDOWS\\Start Menu\\Programs", "C:\\WINDOWS\\Start Menu", "C:\\WINDOWS\\Desktop"})
    ASSERT_TRUE(os.RemoveDir(folder));
  const std::vector<std::string> before = Machine(os);
  const TInstallInput input = Install(3);
  ASSERT_TRUE(os.DirectoryExists("C:\\WINDOWS\\Start Menu\\Programs\\ZUT Sample"));
  os.AddFile(kDest + "\\my notes.txt", "mine");
  ExpectRemoved(os, before, input,
                RunUninstall(PlanUninstall(kDest, "ZUT Sample Application"), nullptr));
  for (const char* folder : {"C:\\WINDOWS\\Start Menu", "C:\\WINDOWS\\Desktop"})
    EXPECT_FALSE(os.DirectoryExists(folder)) << folder;
}

// Copies that failed leave a log and an install.cfg naming files that never arrived, and folders
// that stayed empty: the removal takes what is there, reports nothing it did not meet, keeps the
// user's file, and goes to the end.
TEST(InstallThenUninstall, AfterAnInstallationWhoseCopiesFailed) {
  struct TCase {
    const char* What;
    std::vector<std::string> Missing;     // payload files not in the working folder
    std::vector<std::string> Unreadable;  // payload files that fail to read
    int64_t Room;                     // room on C: beyond the installer's own copies; -1: plenty
    std::vector<std::string> Errors;  // the files the run reports with "ERROR on"
  } cases[] = {
      {"a disk's files lost", {"manual.txt", "changes.txt"}, {}, -1, {"manual.txt", "changes.txt"}},
      {"unreadable files", {}, {"readme.txt", "changes.txt"}, -1, {"readme.txt", "changes.txt"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TMemoryPlatform os;
    TPlatformScope scope(os);
    PrepareMachine(os);
    const std::vector<std::string> before = Machine(os);
    for (const std::string& f : c.Missing) os.DeleteFile(kWork + "\\" + f);
    for (const std::string& f : c.Unreadable) os.SetReadError(kWork + "\\" + f);
    if (c.Room >= 0)
      os.SetDiskFree('C', os.GetFileSize(kWork + "\\install.exe") +
                              os.GetFileSize(kWork + "\\install.cfg") + c.Room);
    for (const std::string& f : c.Errors) os.ExpectMessage("ERROR on " + f, idOK);
    const TInstallInput input = Install(3);
    ASSERT_EQ(os.PendingQuestions(), 0u);
    ASSERT_TRUE(os.Unexpected.empty()) << os.Unexpected.front();
    for (const std::string& f : c.Errors)
      ASSERT_FALSE(os.FileExists(kDest + "\\" + f) || os.FileExists(kDest + "\\docs\\" + f) ||
                   os.FileExists(kDest + "\\docs\\more\\" + f))
          << f << " arrived after all";
    ASSERT_TRUE(os.RegKeyExists(TRegRoot::rrLocalMachine, UninstallKeyPath(input.HeaderText)));
    if (c.Room >= 0) os.SetDiskFree('C', 1 << 30);

    os.AddFile(kDest + "\\my notes.txt", "mine");
    TUninstallResult r;
    ASSERT_NO_THROW(r = RunUninstall(PlanUninstall(kDest, "ZUT Sample Application"), nullptr));
    ExpectRemoved(os, before, input, r);
  }
}

// A disk too small is refused before the run writes anything; one that fills up half way stops
// the run and undoes it. Either way there is nothing to remove.
TEST(InstallThenUninstall, AnInstallationThatDoesNotFitLeavesNothing) {
  for (const bool during : {false, true}) {
    SCOPED_TRACE(during ? "the disk fills up during the run" : "too small from the start");
    TMemoryPlatform os;
    TPlatformScope scope(os);
    PrepareMachine(os);
    const std::vector<std::string> before = Machine(os);
    // Room for the installer's copies and 1700 bytes: the uninstaller is cut off half way.
    const int64_t room =
        os.GetFileSize(kWork + "\\install.exe") + os.GetFileSize(kWork + "\\install.cfg") + 1700;
    if (during)
      os.OnProcessMessages = [&] {
        if (os.DirectoryExists(kDest) && os.DiskFree(3) > room) os.SetDiskFree('C', room);
      };
    else
      os.SetDiskFree('C', room);
    TInstallOutcome outcome;
    Install(3, &outcome);
    EXPECT_EQ(outcome.RolledBack, during);
    EXPECT_EQ(outcome.NoDiskSpace, !during);
    EXPECT_TRUE(os.Unexpected.empty()) << os.Unexpected.front();
    EXPECT_EQ(Machine(os), before);
  }
}

}  // namespace
