// install.exe: reads no command line; the main screen's life is the program's.
// The platform header comes before <windows.h>, whose macros share names with its methods.
#include "platform/win32/win32_platform.h"
// (separate block: keep this order)
#include <windows.h>

#include <exception>

#include "app/main_setup_win32.h"
#include "app/setup_application.h"
#include "prepare/unzip_win32.h"
#include "ui/application.h"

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
    zut::TPlaceholderDialog wizardWindow(*app.ZUT, mainWindow);
    app.MainForm().View = &mainWindow;
    app.Unzip->Window = &unzipWindow;
    app.ZUT->Window = &wizardWindow;
    // Until the wizard has its window, a placeholder waits for its Cancel button.

    mainWindow.ShowForm();
    int code = zut::ui::Application().Run();
    app.Unzip->Window = nullptr;
    app.ZUT->Window = nullptr;
    return code;
  } catch (const std::exception& e) {
    zut::ui::Application().ShowException(e.what());
    return 1;
  }
}
