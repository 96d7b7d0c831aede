// The installation run: what the wizard's Install button starts once the payload lies expanded
// in the working folder. It resolves the configured folders, creates them, copies the files
// (asking before replacing where configured), copies the installer into the install folder,
// makes the shortcuts, writes the INI entries and the uninstall log, registers the uninstaller
// with Windows, may launch the installed program, and closes the wizard.
#pragma once

#include <string>
#include <vector>

#include "config/setup_config.h"
#include "wizard/shortcuts.h"

namespace zut {

// An item of the wizard's shortcut check lists (DK: desktop, SM: Start Menu).
struct TCheckItem {
  std::string Text;
  bool Checked = false;
};

// What the run reads from the wizard's controls and the main screen.
struct TInstallInput {
  std::string HeaderText;     // the main screen's first header: the uninstall registration's name
  std::string Destination;    // the destination folder (caption of Label1)
  std::string ProgramFolder;  // the program folder (text of CreateFolder)
  std::vector<TCheckItem> DK;
  std::vector<TCheckItem> SM;
  bool NetworkInstall = false;        // min is checked: WorkStationList instead of FileList
  bool LaunchChosen = false;          // RadioButton1 is checked
  std::string Title = "ZUT - Setup";  // caption of the plain message boxes
};

// The wizard's side of the run: the progress page and the closing.
class TInstallView {
 public:
  virtual ~TInstallView() = default;
  // Hides the button bar and shows the progress page as a strip near the bottom of the screen.
  virtual void ShowProgressLayout() = 0;
  virtual void SetProgressRange(int maximum) = 0;
  virtual void SetProgressPosition(int position) = 0;
  // The labels source and Dest.
  virtual void ShowStep(const std::string& source, const std::string& dest) = 0;
  virtual void CloseWizard() = 0;
};

// How a run ended.
struct TInstallOutcome {
  // The files shown with "ERROR on": the run went on without them.
  std::vector<std::string> FailedFiles;
  // A destination drive is too small for what the run would write there: nothing was written.
  bool NoDiskSpace = false;
  // A failure stopped the run and everything it had changed was undone.
  bool RolledBack = false;
  std::string Failure;                  // the failure's message (or the space check's)
  std::vector<std::string> NotUndone;   // what the undo could not put back (empty: all of it)
  std::vector<std::string> Leftovers;   // backups a finished run could not delete
};

// The run. First every drive it writes to must hold what it would write there
// (SpaceNeeded); when one does not, the run writes nothing and the outcome says which
// (NoDiskSpace, Failure); a drive whose free space cannot be read does not stop it.
// settings.LaunchProgram is rewritten in place (a leading directory key becomes its
// folder). shortcuts is the wizard's Shortcuts1 with Folder, FolderDesktop and FolderStartMenu
// already set. A file that cannot be copied is reported ("ERROR on " + name) and the run goes on.
// Any other failure (a disk that fills up during a copy among them) stops the run: every change
// it made is undone, in reverse order, nothing is launched, the wizard is left open, and the
// outcome says what failed and what could not be undone (RollbackMessage words it). Every change
// is journalled while the run lasts (see install_journal.h).
TInstallOutcome RunInstallation(TSetupSettings& settings, const TInstallInput& input,
                                TInstallView& view, TShortcuts& shortcuts);

// The file the run holds open while it lasts (its journal names it): in the working folder.
std::string InstallLockFile(const TSetupSettings& settings);

// The one message after a run that was undone: what failed, and that nothing was changed (or
// what is left).
std::string RollbackMessage(const TInstallOutcome& outcome);

// The uninstall registration's key below HKEY_LOCAL_MACHINE.
std::string UninstallKeyPath(const std::string& headerText);

}  // namespace zut
