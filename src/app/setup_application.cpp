#include "app/setup_application.h"

#include <exception>

#include "platform/platform.h"
#include "routines/run_log.h"
#include "wizard/install_page.h"

namespace zut {

const char* const kInstallerHelp =
    "install.exe [/S] [/LOG=file] [/NORESTART] [/D=folder]\n\n"
    "/S\tsilent: no window, the configuration's choices\n"
    "/LOG=file\ta log of the run\n"
    "/NORESTART\tnever restart Windows\n"
    "/D=folder\tthe install folder; last, without quotes\n\n"
    "Exit codes: 0 installed, 1 cancelled, 2 set unreadable, 3 some files not written, "
    "4 failed and undone, 5 bad command line, 6 not enough disk space, "
    "3010 restart needed";

void TSetupApplication::Initialize() { Title = kApplicationTitle; }

void TSetupApplication::CreateForms() {
  MainSetup = std::make_unique<TMainSetup>();
  Created.push_back(MainSetup.get());
  MainSetup->FormCreate();

  Form3 = std::make_unique<TForm3>();
  Created.push_back(Form3.get());

  ZUT = std::make_unique<TZUT>();
  Created.push_back(ZUT.get());
  ZUT->Settings = &MainSetup->SetupSettings;
  ZUT->Form3 = Form3.get();
  ZUT->FormCreate();
  // A folder given on the command line replaces the configured one once the wizard has set it.
  ZUT->OnShow = [this] {
    if (InstallFolder.empty()) return;
    ZUT->Label1 = InstallFolder;
    ZUT->Repaint();
  };
  // Install runs the installation on the main screen's settings; its failures reach the
  // standard error box with the wizard left open on its progress page.
  ZUT->OnInstall = [this] {
    try {
      const TInstallOutcome outcome =
          InstallFromWizard(*ZUT, MainSetup->SetupSettings, MainSetup->Look.Setup_Header.Caption,
                            Title, OnProgressLayout);
      ExitCode = outcome.NoDiskSpace             ? ecNoDiskSpace
                 : outcome.RolledBack            ? ecRolledBack
                 : !outcome.FailedFiles.empty()  ? ecPartial
                                                 : ecSuccess;
    } catch (...) {
      ExitCode = ecRolledBack;
      throw;
    }
  };

  Unzip = std::make_unique<TUnzip>();
  Created.push_back(Unzip.get());

  // The main screen reaches the later forms only from its show handler on.
  MainSetup->ZUT = ZUT.get();
  MainSetup->ExitCode = &ExitCode;
  MainSetup->Unzip = Unzip.get();
  TMainSetup* main = MainSetup.get();
  Unzip->Links.Settings = &main->SetupSettings;
  Unzip->Links.reboot = &ZUT->Choices.reboot;
  Unzip->Links.ClearWorkingFolder = [main] { main->ClearWorkingFolder(); };
  Unzip->Links.ShowBackgroundBitmap = [main](const std::string& path) {
    main->ShowBackgroundBitmap(path);
  };
}

void TSetupApplication::ApplyCommandLine(const TCommandLine& line) {
  if (!line.InstallFolder.empty()) InstallFolder = Platform().ExpandFileName(line.InstallFolder);
  MainSetup->NoRestart = line.NoRestart;
}

void TSetupApplication::RunUnattended() {
  TMainSetup& main = *MainSetup;
  main.FormShow();
  if (main.State() != TMainSetupState::msWaiting) return;  // it refused the set
  Unzip->RunExpansion();
  if (Unzip->PrepareFailed) {
    // A missing or damaged disk (the preparation logged which): nobody can insert another one.
    ExitCode = Unzip->NoDiskSpace ? ecNoDiskSpace : ecSetUnreadable;
  } else {
    ZUT->FormShow();
    ZUT->SetPageIndex(wpFolders);  // every offered shortcut checked
    ZUT->full = true;
    ZUT->min = false;
    ZUT->Choices.Check(ZUT->Choices.RadioButton2);  // neither launch nor restart
    try {
      ZUT->installClick();
    } catch (const std::exception& e) {
      RunLog().Line({"ERROR: ", e.what()});
    }
  }
  main.CloseMain();
}

}  // namespace zut
