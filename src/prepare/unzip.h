// The preparation dialog: expands the whole payload (the segment set in the source folder) into
// the working folder, asking for further disks, showing each file and two progress bars, showing
// the configured picture on the main screen once it has arrived, and letting the user abort.
#pragma once

#include <cstdint>
#include "common/event.h"
#include <string>

#include "forms/forms.h"
#include "config/setup_config.h"
#include "segment/segment.h"

namespace zut {

// The dialog's texts.
extern const char* const kUnzipCaption;           // "Preparing ZUT Setup"
extern const char* const kCopyingInstallFiles;    // "Copying Install Files..."
extern const char* const kCurrentFileProgress;    // "Current File Progress...."
extern const char* const kDecompressionProgress;  // "Decompression Progress...."
extern const char* const kErrorExpandingFiles;    // "Error Expanding Files!!"
extern const char* const kAbortQuestion;          // "Abort Setup Process ?"
// When the start could make no private working folder.
extern const char* const kNoWorkingFolder;
// "Please Insert Disk #" + n + " into Floppy Drive."
std::string InsertDiskPrompt(uint16_t SegNumber);
// Shown when the source folder holds neither install.cfg nor the first segment.
std::string SetMissingMessage(const std::string& SourceFolder);
// What the file label shows when a disk fails its integrity check ("zutsetup.002 is damaged").
std::string DamagedDiskLabel(const std::string& SegmentName);

// What the dialog's logic asks of its window.
class TUnzipView {
 public:
  virtual ~TUnzipView() = default;
  virtual void Label2Changed(const std::string& text) = 0;
  // bar is 1 (the current file) or 2 (the files expanded).
  virtual void ProgressChanged(int bar, const TProgressBarState& state) = 0;
  virtual void Timer1Changed(bool enabled, uint32_t interval) = 0;
};

// What the dialog uses of the main screen, the wizard and the application; set at start.
struct TUnzipLinks {
  const TSetupSettings* Settings = nullptr;
  // The wizard's restart choice, cleared when the expansion fails.
  TRadioButtonState* reboot = nullptr;
  TEvent<void()> ClearWorkingFolder;
  TEvent<void(const std::string& PicturePath)> ShowBackgroundBitmap;
  // Asks the application to end (its loops return).
  TEvent<void()> Terminate;
};

class TUnzip : public TForm {
 public:
  TUnzip();

  TUnzipLinks Links;
  TUnzipView* View = nullptr;

  bool PrepareFailed = false;
  // The working folder's drive could not hold the payload (the program ends: not enough space).
  bool NoDiskSpace = false;
  bool BitmapShown = false;
  // Where the configured picture is being expanded to, once its entry has come.
  std::string PicturePath;
  // The segment file the segment-before handler waits for.
  std::string ExpectedSegmentPath;

  std::string Label2;
  TProgressBarState ProgressBar1;
  TProgressBarState ProgressBar2;
  TTimer Timer1;
  TSegCompEZ SegCompEZ1;

  void FormShow() override;
  void Timer1Timer();
  void RunExpansion();
  // Before anything is expanded: the working folder's drive must hold the expanded set, the
  // installer's two files and one archive's temporary copy, plus a margin. The set's room record
  // says how much; a set without one is checked file by file as it is expanded. Empty when it
  // fits (or cannot be told), else the message.
  std::string WorkingFolderSpaceProblem() const;
  // Ends the preparation before any disk is read: the message shown and logged, the restart
  // choice cleared, the dialog closed as failed.
  void RefuseBeforeReading(const std::string& message);
  void SegCompEZ1SegBefore(TSegMode SegMode, const std::string& SegName, uint16_t SegNumber);
  void SegCompEZ1CheckFile(std::string& FilePath, TCProcessMode Mode);
  void SegCompEZ1ShowProgress(int32_t& PercentageDone);
  // A click on the dialog's background: asks whether to abort the setup.
  void FormClick();

  // The message of the failure that ended the last run (empty when it succeeded).
  const std::string& FailureMessage() const { return LastFailure; }
  bool AbortConfirmed() const { return AbortChosen; }

 private:
  void SetLabel2(const std::string& text);
  void SetProgress(int bar, TProgressBarState& state);
  void SetTimer1(bool enabled);
  const TSetupSettings& Settings() const { return *Links.Settings; }

  bool AbortChosen = false;
  std::string LastFailure;
};

}  // namespace zut
