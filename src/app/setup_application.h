// Program start: the application's title and the four forms, created in their fixed order.
#pragma once

#include "common/event.h"
#include <memory>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/exit_codes.h"
#include "forms/forms.h"
#include "app/main_setup.h"
#include "prepare/unzip.h"
#include "wizard/directory_dialog.h"
#include "wizard/setup_wizard.h"

namespace zut {

// The switches install.exe accepts, and the help that /? shows (the switches and exit codes).
constexpr uint32_t kInstallerSwitches = swSilent | swLog | swNoRestart | swHelp | swInstallFolder;
extern const char* const kInstallerHelp;

class TSetupApplication {
 public:
  // Title of the task-bar button and the caption of plain message boxes.
  std::string Title;
  // The one place the program's exit code is decided; WinMain returns it.
  TExitCode ExitCode = ecSuccess;

  std::unique_ptr<TMainSetup> MainSetup;
  std::unique_ptr<TForm3> Form3;
  std::unique_ptr<TZUT> ZUT;
  std::unique_ptr<TUnzip> Unzip;
  // The wizard window's move to the progress strip when the installation starts.
  TEvent<void()> OnProgressLayout;

  void Initialize();
  // Creates the forms (each runs its creation handler); the first one is the main form.
  void CreateForms();
  // Every form in creation order.
  const std::vector<TForm*>& Forms() const { return Created; }
  TMainSetup& MainForm() { return *MainSetup; }

  // The command line's choices, taken after CreateForms: the install folder (shown by the wizard,
  // used by a silent run) and the restart rule.
  void ApplyCommandLine(const TCommandLine& line);
  // A silent run: the main screen's steps without any window, every choice the configuration's
  // default (full install, every offered shortcut, no launch, no restart). Questions must already
  // be answered by the platform (Unattended).
  void RunUnattended();

 private:
  std::vector<TForm*> Created;
  std::string InstallFolder;  // from /D=, empty for the configured one
};

}  // namespace zut
