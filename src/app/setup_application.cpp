#include "app/setup_application.h"

#include "wizard/install_page.h"

namespace zut {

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
  // Install runs the installation on the main screen's settings; its failures reach the
  // standard error box with the wizard left open on its progress page.
  ZUT->OnInstall = [this] {
    InstallFromWizard(*ZUT, MainSetup->SetupSettings, MainSetup->Look.Setup_Header.Caption, Title,
                      OnProgressLayout);
  };

  Unzip = std::make_unique<TUnzip>();
  Created.push_back(Unzip.get());

  // The main screen reaches the later forms only from its show handler on.
  MainSetup->ZUT = ZUT.get();
  MainSetup->Unzip = Unzip.get();
  TMainSetup* main = MainSetup.get();
  Unzip->Links.Settings = &main->SetupSettings;
  Unzip->Links.reboot = &ZUT->Choices.reboot;
  Unzip->Links.ClearWorkingFolder = [main] { main->ClearWorkingFolder(); };
  Unzip->Links.ShowBackgroundBitmap = [main](const std::string& path) {
    main->ShowBackgroundBitmap(path);
  };
}

}  // namespace zut
