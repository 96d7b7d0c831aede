// install.exe: reads no command line; the main screen's life is the program's.
// The platform header comes before <windows.h>, whose macros share names with its methods.
#include "platform/win32/win32_platform.h"
// (separate block: keep this order)
#include <windows.h>

#include <exception>
#include <memory>

#include "app/main_setup_win32.h"
#include "app/setup_application.h"
#include "prepare/unzip_win32.h"
#include "ui/application.h"
#include "wizard/directory_dialog_win32.h"
#include "wizard/install_page.h"
#include "wizard/setup_wizard_win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  zut::TWin32Platform platform;
  zut::TPlatformScope scope(platform);
  try {
    zut::ui::Application().Initialize(zut::kApplicationTitle);
    zut::TSetupApplication app;
    app.Initialize();
    app.CreateForms();

    // Windows are destroyed before the logic they show.
    zut::TMainSetupWindow mainWindow(app.MainForm());
    mainWindow.CreateForm();
    // Message boxes and the input box belong to the main screen.
    platform.SetOwnerWindow(mainWindow.Handle());
    zut::TUnzipWindow unzipWindow(*app.Unzip, mainWindow);
    app.Unzip->Links.Terminate = [] { zut::ui::Application().Terminate(); };
    // The wizard's window, with all its controls, is the largest object of the program: on the
    // heap, so that this frame stays far below the stack's guard page (64-bit too).
    const auto wizardWindow = std::make_unique<zut::TZUTWindow>(*app.ZUT, mainWindow);
    zut::TForm3Window directoryWindow(*app.Form3, mainWindow);
    app.MainForm().View = &mainWindow;
    app.Unzip->Window = &unzipWindow;
    app.ZUT->Window = wizardWindow.get();
    app.ZUT->View = wizardWindow.get();
    app.Form3->Window = &directoryWindow;
    // Questions asked while the wizard is up belong to it; nothing asks any after it.
    app.ZUT->OnShow = [&] { platform.SetOwnerWindow(wizardWindow->Handle()); };
    // The installation run shows its progress in a strip near the bottom of the main screen.
    app.OnProgressLayout = [&] {
      RECT screen{}, wizard{};
      GetWindowRect(mainWindow.Handle(), &screen);
      GetWindowRect(wizardWindow->Handle(), &wizard);
      SetWindowPos(wizardWindow->Handle(), nullptr, wizard.left,
                   zut::ProgressStripTop(screen.bottom - screen.top), wizard.right - wizard.left,
                   zut::kProgressStripHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    };

    mainWindow.ShowForm();
    int code = zut::ui::Application().Run();
    app.Unzip->Window = nullptr;
    app.ZUT->Window = nullptr;
    app.ZUT->View = nullptr;
    app.Form3->Window = nullptr;
    return code;
  } catch (const std::exception& e) {
    zut::ui::Application().ShowException(e.what());
    return 1;
  }
}
