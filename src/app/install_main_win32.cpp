// install.exe: the command line decides between the windows (the main screen's life is the
// program's) and a silent run; either way the application's exit code is the program's.
// The platform header comes before <windows.h>, whose macros share names with its methods.
#include "common/text.h"
#include "platform/win32/win32_platform.h"
// (separate block: keep this order)
#include <windows.h>
#undef MessageBox  // the platform's question, not the API macro

#include <exception>
#include <memory>
#include <string>

#include "app/main_setup_win32.h"
#include "app/setup_application.h"
#include "prepare/unzip_win32.h"
#include "routines/run_log.h"
#include "ui/application.h"
#include "ui/system_dlls.h"
#include "ui/utf16.h"
#include "wizard/directory_dialog_win32.h"
#include "wizard/install_page.h"
#include "wizard/setup_wizard_win32.h"

namespace {

// The run's end in the log: the exit code is always the last line.
int Finish(zut::TExitCode code) {
  zut::RunLog().Line({"Exit code: ", zut::DecimalText(static_cast<int>(code))});
  zut::RunLog().Close();
  return code;
}

// The SHA-256 of the set's install.cfg that the builder put into this program's resources (see
// src/builder/product_face.h); empty when the program carries none.
std::string ConfigDigestResource() {
  HRSRC found = FindResourceW(nullptr, L"ZUTSETCFG", MAKEINTRESOURCEW(10));
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data || SizeofResource(nullptr, found) != 32) return {};
  return std::string(static_cast<const char*>(data), 32);
}

// Where this program carries its set inside its own file (zutset build --single-file), with the
// program's path (as the module file functions answer, the same spelling the segment reader's
// file calls take); false for a program without one, and for the copy in the install folder,
// which holds the program alone.
bool EmbeddedSetResource(zut::TWin32Platform& platform, std::string& programFile,
                         zut::TEmbeddedSet& where) {
  HRSRC found = FindResourceW(nullptr, L"ZUTSETLOC", MAKEINTRESOURCEW(10));
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data || !where.Parse(static_cast<const uint8_t*>(data), SizeofResource(nullptr, found)))
    return false;
  programFile = platform.ModulePath();
  return !programFile.empty() && where.FitsIn(platform.GetFileSize(programFile));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR arguments, int) {
  zut::ui::LoadDllsFromSystemOnly();
  zut::TWin32Platform platform;
  zut::TPlatformScope scope(platform);
  const std::string commandLine = zut::ui::Utf8(arguments ? arguments : L"");
  const zut::TCommandLine line = zut::ParseCommandLine(commandLine, zut::kInstallerSwitches);
  platform.Unattended = line.Silent;
  if (!line.LogFile.empty()) zut::RunLog().Open(platform.ExpandFileName(line.LogFile));
  zut::RunLog().Line({"install.exe ", commandLine});
  platform.OnQuestion = [](const std::string& question, int answer) {
    zut::RunLog().Line({"Question: ", question, " Answer: ", zut::AnswerName(answer)});
  };
  try {
    zut::ui::Application().Initialize(zut::kApplicationTitle);
    if (!line.Error.empty() || line.Help) {
      if (!line.Error.empty()) zut::RunLog().Line({"ERROR: ", line.Error});
      // Shown only with someone at the screen; an unattended /? is a bad command line too.
      if (!line.Silent)
        platform.MessageBox(line.Error.empty() ? zut::kInstallerHelp
                                               : line.Error + "\n\n" + zut::kInstallerHelp,
                            zut::kApplicationTitle,
                            line.Error.empty() ? zut::mbOK : zut::mbOK | zut::mbIconError);
      return Finish(zut::ecBadCommandLine);
    }
    zut::TSetupApplication app;
    app.Initialize();
    app.CreateForms();
    app.ApplyCommandLine(line);
    app.MainForm().ConfigDigest = ConfigDigestResource();
    std::string programFile;
    zut::TEmbeddedSet embedded;
    if (EmbeddedSetResource(platform, programFile, embedded))
      app.MainForm().UseEmbeddedSet(programFile, embedded);
    if (line.Silent) {
      app.RunUnattended();
      return Finish(app.ExitCode);
    }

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
    const zut::TEvent<void()> applyFolder = app.ZUT->OnShow;
    app.ZUT->OnShow = [&platform, &wizardWindow, &applyFolder] {
      platform.SetOwnerWindow(wizardWindow->Handle());
      if (applyFolder) applyFolder();
    };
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
    zut::ui::Application().Run();
    app.Unzip->Window = nullptr;
    app.ZUT->Window = nullptr;
    app.ZUT->View = nullptr;
    app.Form3->Window = nullptr;
    return Finish(app.ExitCode);
  } catch (const std::exception& e) {
    zut::RunLog().Line({"ERROR: ", e.what()});
    if (!line.Silent) zut::ui::Application().ShowException(e.what());
    return Finish(zut::ecRolledBack);
  }
}
