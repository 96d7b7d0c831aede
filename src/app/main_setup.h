// The main screen: program start, the one-shot timer that runs the preparation dialog and the
// wizard, and the close sequence that cleans the working folder and may restart Windows.
#pragma once

#include <cstdint>
#include <string>

#include "common/exit_codes.h"
#include "forms/forms.h"
#include "routines/win_reboot.h"
#include "config/setup_config.h"
#include "prepare/unzip.h"
#include "segment/segment_format.h"
#include "wizard/setup_wizard.h"

namespace zut {

// What the main screen's logic asks of its window.
class TMainSetupView {
 public:
  virtual ~TMainSetupView() = default;
  // Timer1 changed: start it with the interval, or stop it.
  virtual void Timer1Changed(bool enabled, uint32_t interval) = 0;
  // The look (colours, texts, fonts) changed: relayout and repaint.
  virtual void LookChanged() = 0;
  // The close sequence has run: the window goes away and the application ends.
  virtual void MainFormClosed() = 0;
  // Loads the picture into the bitmap screen and shows it at its place; throws when the picture
  // cannot be loaded (the screen then stays hidden).
  virtual void ShowBackgroundBitmap(const std::string& picturePath) = 0;
};

enum class TMainSetupState {
  msNew,
  msCreated,
  msConfigured,
  msWaiting,
  msPreparing,
  msWizard,
  msClosing,
  msClosed
};

// Shadow offsets of the two headers (down and right).
constexpr int32_t kSetupHeaderShadow = 2;
constexpr int32_t kSetupHeader2Shadow = 1;
constexpr int32_t kMainScreenSteps = 255;
extern const char* const kMainScreenCaption;  // the window's caption
// The working folder's name: this, then 16 random hexadecimal digits.
extern const char* const kWorkingFolderPrefix;

class TMainSetup : public TForm {
 public:
  TMainSetup() : TForm("MainSetup", kMainScreenCaption) {}

  // The forms created after this one; the application sets them before the first show.
  TZUT* ZUT = nullptr;
  TUnzip* Unzip = nullptr;
  TMainSetupView* View = nullptr;
  // Where the run's exit code is kept (the application's); the steps here set it as they end.
  TExitCode* ExitCode = nullptr;
  // Never restart Windows: a chosen restart becomes the exit code that asks for one.
  bool NoRestart = false;
  // The SHA-256 of the set's install.cfg that this program carries (32 bytes; empty when it
  // carries none): the signature on the program then covers the configuration too, and a
  // configuration that does not match is not used.
  std::string ConfigDigest;

  TSetupSettings SetupSettings;
  TMainScreenLook Look = DesignMainScreenLook();
  TTimer Timer1;
  TWinReboot WinReboot1;

  // The program carries its set inside its own file (one setup program to download): unpacks it
  // into a private folder, which becomes the source folder. False (and the show refuses the set)
  // when it cannot.
  bool UseEmbeddedSet(const std::string& programFile, const TEmbeddedSet& where);
  void FormCreate();
  void FormShow();
  void Timer1Timer();
  void FormClose();
  void Image1DblClick();
  // Removes the working folder with everything in it (what is still open stays until the next
  // call); once it is gone, never again. Never fails.
  void ClearWorkingFolder();
  void FinishInterruptedRun();
  // Shows the picture file in the bitmap screen (the preparation dialog calls it once the
  // configured picture has arrived in the working folder).
  void ShowBackgroundBitmap(const std::string& PicturePath);
  // Closes the main screen: the close sequence runs once, then the application ends.
  void CloseMain();

  TMainSetupState State() const { return CurrentState; }
  bool ListsAlive() const { return ListsCreated; }
  int ListsFreedCount() const { return ListsFreed; }

 private:
  void SetTimer1(bool enabled);
  bool ConfigIsAuthentic() const;
  std::string EmbeddedSetFolder;   // the unpacked set's folder, removed at the close
  std::string EmbeddedSetProblem;  // why the set inside could not be unpacked
  void SetExitCode(TExitCode code) {
    if (ExitCode) *ExitCode = code;
  }
  TMainSetupState CurrentState = TMainSetupState::msNew;
  bool ListsCreated = false;
  int ListsFreed = 0;
  bool WorkingFolderRemoved = false;
};

}  // namespace zut
