// The installation run and the uninstaller on one virtual Windows: what the run writes (files,
// installer copies, shortcuts, INI entries, uninstall.cfg, the registration) is exactly what the
// uninstaller takes away again, whatever the shortcut choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/setup_config.h"
#include "platform/memory/memory_platform.h"
#include "uninstall/uninstall_plan.h"
#include "uninstall/uninstall_run.h"
#include "wizard/install_entries.h"
#include "wizard/install_run.h"

using namespace zut;

namespace {

const std::string kWork = "C:\\WINDOWS\\Temp\\q";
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

class TQuietView : public TInstallView {
 public:
  void ShowProgressLayout() override {}
  void SetProgressRange(int) override {}
  void SetProgressPosition(int) override {}
  void ShowStep(const std::string&, const std::string&) override {}
  void CloseWizard() override {}
};

// Everything on the machine outside the installer's working folder.
std::vector<std::string> Machine(TMemoryPlatform& os) {
  std::vector<std::string> all;
  for (const std::string& f : os.ListTree("C:\\"))
    if (PathKey(f).rfind(PathKey(kWork) + "\\", 0) != 0) all.push_back(f);
  std::sort(all.begin(), all.end());
  return all;
}

TEST(InstallThenUninstall, LeavesTheMachineAsItWasButForTheUsersFile) {
  for (int shortcuts = 0; shortcuts < 4; ++shortcuts) {
    SCOPED_TRACE("folder on the desktop " + std::to_string(shortcuts & 1) +
                 ", folder in the Start Menu " + std::to_string(shortcuts >> 1));
    TMemoryPlatform os;
    TPlatformScope scope(os);
    os.AddDir("C:\\WINDOWS\\Desktop");
    os.AddDir("C:\\WINDOWS\\Start Menu\\Programs");
    os.AddFile("C:\\WINDOWS\\Start Menu\\Programs\\Other Program.lnk", "someone else's");
    os.AddFile(kIni, "[Other Program]\r\nKeep=yes\r\n");
    for (const char* f : {"readme.txt", "settings.ini", "manual.txt", "changes.txt",
                          "uninstaller.exe", "install.exe"})
      os.AddFile(kWork + "\\" + f, std::string("payload ") + f);
    os.AddFile(kWork + "\\install.cfg", kConfig);
    const std::vector<std::string> before = Machine(os);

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
    links.FolderDesktop = (shortcuts & 1) != 0;
    links.FolderStartMenu = (shortcuts & 2) != 0;
    TQuietView view;
    RunInstallation(settings, input, view, links);
    ASSERT_TRUE(os.FileExists(kDest + "\\uninstall.cfg"));
    ASSERT_TRUE(os.FileExists(kDest + "\\uninstaller.exe"));
    ASSERT_GT(os.Links.size(), 2u);

    os.AddFile(kDest + "\\my notes.txt", "mine");
    const TUninstallResult r =
        RunUninstall(PlanUninstall(kDest, "ZUT Sample Application"), nullptr);

    std::vector<std::string> expected = before;
    expected.push_back(kDest + "\\my notes.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Machine(os), expected);
    EXPECT_TRUE(r.NotRemoved.empty());
    EXPECT_EQ(r.Kept, std::vector<std::string>{kDest + "\\my notes.txt"});
    EXPECT_EQ(os.GetProfileSections("zutsample.ini"), std::vector<std::string>{"Other Program"});
    EXPECT_FALSE(os.RegKeyExists(TRegRoot::rrLocalMachine, UninstallKeyPath(input.HeaderText)));
    EXPECT_FALSE(os.DirectoryExists(kDest + "\\docs"));
    EXPECT_FALSE(os.DirectoryExists("C:\\WINDOWS\\Start Menu\\Programs\\ZUT Sample"));
    EXPECT_FALSE(os.DirectoryExists("C:\\WINDOWS\\Start Menu\\ZUT Sample"));
    EXPECT_FALSE(os.DirectoryExists("C:\\WINDOWS\\Desktop\\ZUT Sample"));
  }
}

}  // namespace
