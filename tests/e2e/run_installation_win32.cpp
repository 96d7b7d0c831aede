// The installation run on the real Windows API, without the installer's screens: what the
// uninstaller's end-to-end run installs before it removes it again.
//   run_installation <working folder> <destination>
// The working folder holds the payload files and install.cfg, as the preparation leaves it; every
// offered shortcut is taken, the program folder is install.cfg's. Exit code 0 when the run ended.
#include "platform/win32/win32_platform.h"
// (separate block: the platform header comes before <windows.h>)
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "config/setup_config.h"
#include "wizard/install_entries.h"
#include "wizard/install_run.h"

namespace {

class TQuietView : public zut::TInstallView {
 public:
  void ShowProgressLayout() override {}
  void SetProgressRange(int) override {}
  void SetProgressPosition(int) override {}
  void ShowStep(const std::string&, const std::string&) override {}
  void CloseWizard() override { std::printf("installation run ended\n"); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: run_installation <working folder> <destination>\n");
    return 64;
  }
  zut::TWin32Platform platform;
  zut::TPlatformScope scope(platform);
  try {
    zut::TSetupSettings settings;
    zut::TMainScreenLook look = zut::DesignMainScreenLook();
    zut::TEndChoices choices;
    settings.SourceFolder = std::string(argv[1]) + "\\";
    zut::ReadSetupConfig(settings, look, choices, [] {});
    settings.WorkingFolder = argv[1];
    settings.SystemDrive = platform.GetWindowsDir().substr(0, 3);
    zut::TInstallInput input;
    input.HeaderText = look.Setup_Header.Caption;
    input.Destination = argv[2];
    input.ProgramFolder = settings.ProgramFolder;
    for (const std::string& entry : settings.DesktopList) {
      const std::string name = zut::ParseShortcutEntry(entry).Name;
      input.DK.push_back({name, true});
      input.SM.push_back({name, true});
    }
    zut::TShortcuts links;
    links.Folder = input.ProgramFolder;
    TQuietView view;
    zut::RunInstallation(settings, input, view, links);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "installation run failed: %s\n", e.what());
    return 1;
  }
}
