#include "prepare/unzip.h"

#include <algorithm>
#include <exception>

#include "config/install_entries.h"
#include "routines/file_routines.h"
#include "routines/run_log.h"
#include "common/text.h"
#include "platform/platform.h"

namespace zut {

const char* const kUnzipCaption = "Preparing ZUT Setup";
const char* const kCopyingInstallFiles = "Copying Install Files...";
const char* const kCurrentFileProgress = "Current File Progress....";
const char* const kDecompressionProgress = "Decompression Progress....";
const char* const kErrorExpandingFiles = "Error Expanding Files!!";
const char* const kAbortQuestion = "Abort Setup Process ?";
const char* const kNoWorkingFolder =
    "No private working folder could be made in this account's temporary folder, so the setup "
    "files were not expanded. Nothing was installed.";

namespace {

// The set's base name as the dialog looks for it, and as the reader is told to read it.
constexpr char kPromptBaseName[] = "ZUTSetup";
constexpr char kReaderBaseName[] = "zutsetup";
// Disk prompts shown per attempt to open a segment before the reader asks its own question.
constexpr int kMaxDiskPrompts = 2;

}  // namespace

std::string DamagedDiskLabel(const std::string& SegmentName) { return SegmentName + " is damaged"; }

std::string SetMissingMessage(const std::string& SourceFolder) {
  return "This setup program needs install.cfg and zutsetup.001 beside it, or a set inside it. "
         "It looked in " + SourceFolder + " and found neither: copy the whole set into one "
         "folder (or start the program from the first disk).";
}

std::string InsertDiskPrompt(uint16_t SegNumber) {
  return "Please Insert Disk #" + DecimalText(SegNumber) + " into Floppy Drive.";
}

TUnzip::TUnzip() : TForm("Unzip", kUnzipCaption) {
  // The component's settings stored with the form; the folders and base name are set per run.
  SegCompEZ1.MakeDirectories = false;
  SegCompEZ1.ExceptionOnFileError = false;
  SegCompEZ1.Key = 0;
  SegCompEZ1.CheckSpaceBeforeExpand = false;
  SegCompEZ1.SetSegBaseName("segdata");
  SegCompEZ1.SetSegDir("a:\\");
  SegCompEZ1.SegPopUp = false;
  SegCompEZ1.SetSegSize(1440000);
  SegCompEZ1.SegBuildMode = TBuildMode::bmRecursive;
  SegCompEZ1.SegCompType = TCompressionMethod::coLZH5;
  SegCompEZ1.SegMultiArc = true;
  SegCompEZ1.OnCheckFile = [this](std::string& path, TCProcessMode mode) {
    SegCompEZ1CheckFile(path, mode);
  };
  SegCompEZ1.OnShowProgress = [this](int32_t& percentage) { SegCompEZ1ShowProgress(percentage); };
  SegCompEZ1.OnSegBefore = [this](TSegMode mode, const std::string& name, uint16_t number) {
    SegCompEZ1SegBefore(mode, name, number);
  };
}

void TUnzip::FormShow() {
  PrepareFailed = false;
  Platform().ProcessMessages();
  BitmapShown = false;
  PicturePath.clear();
  AbortChosen = false;
  LastFailure.clear();
  SetTimer1(true);
  TForm::FormShow();
}

void TUnzip::Timer1Timer() {
  SetTimer1(false);
  // An abort confirmed during the wait leaves nothing to expand.
  if (AbortChosen) {
    Close();
    return;
  }
  PrepareFailed = false;
  RunExpansion();
}

std::string TUnzip::WorkingFolderSpaceProblem() const {
  const TSetupSettings& settings = Settings();
  TSetSize size;
  if (!ReadSetSize(settings.SourceFolder + kSegCheckFile, size)) return "";
  TPlatform& os = Platform();
  const std::string working = os.ExpandFileName(settings.WorkingFolder);
  const int64_t free = FreeBytesAt(working);
  if (free < 0) return "";
  // Cluster slack of every file and the rest of what the run writes there.
  constexpr int64_t kMargin = 1 << 20;
  int64_t needed = size.Expanded + size.LargestArchive + kMargin;
  for (const char* file : {"install.exe", "install.cfg"})
    needed += std::max<int64_t>(0, os.GetFileSize(settings.SourceFolder + file));
  if (needed <= free) return "";
  return NotEnoughSpaceMessage(UpCaseChar(working[0]), "expand the setup files", needed, free);
}

void TUnzip::RefuseBeforeReading(const std::string& message) {
  LastFailure = message;
  RunLog().Line({"ERROR: ", message});
  Platform().MessageBox(message, kApplicationTitle, mbOK | mbIconError);
  if (Links.reboot) Links.reboot->Checked = false;
  PrepareFailed = true;
  Close();
}

void TUnzip::RunExpansion() {
  const TSetupSettings& settings = Settings();
  NoDiskSpace = false;
  if (settings.WorkingFolder.empty()) {
    // The start found no place of the run's own to expand into: nothing is expanded anywhere.
    RefuseBeforeReading(kNoWorkingFolder);
    return;
  }
  const std::string spaceProblem = WorkingFolderSpaceProblem();
  if (!spaceProblem.empty()) {
    // Nothing is expanded, not even disk 1 read: the user frees space, or uses another machine.
    NoDiskSpace = true;
    RefuseBeforeReading(spaceProblem);
    return;
  }
  // The program alone (a download without the rest of its set): say what is missing instead of
  // asking for a first disk that was never there.
  if (!Platform().FileExists(settings.SourceFolder + kSegCheckFile) &&
      !Platform().FileExists(settings.SourceFolder + SegmentFileName(kPromptBaseName, "", 1))) {
    RefuseBeforeReading(SetMissingMessage(settings.SourceFolder));
    return;
  }
  // A set that does not say how much room it needs is checked file by file.
  TSetSize recorded;
  SegCompEZ1.CheckSpaceBeforeExpand = !ReadSetSize(settings.SourceFolder + kSegCheckFile, recorded);
  SegCompEZ1.SetSegBaseName(kReaderBaseName);
  SegCompEZ1.SetSegDir(settings.SourceFolder);
  // The archives' temporary copies stay inside the run's own folder too.
  SegCompEZ1.SetSegTmpDir(settings.WorkingFolder);
  SegCompEZ1.ArcList().Clear();
  SegCompEZ1.SegSourceList().Clear();
  try {
    SegCompEZ1.SegExpand();
  } catch (const EInsufficientDiskSpace&) {
    NoDiskSpace = true;
    const std::string working = Platform().ExpandFileName(settings.WorkingFolder);
    LastFailure = NotEnoughSpaceMessage(UpCaseChar(working[0]), "expand the setup files", -1,
                                        std::max<int64_t>(0, FreeBytesAt(working)));
  } catch (const ESegDamaged& e) {
    LastFailure = e.what();
    // The one message does not say which disk; the file label does, while the message is up.
    SetLabel2(DamagedDiskLabel(e.SegmentName));
  } catch (const std::exception& e) {
    LastFailure = e.what();
  } catch (...) {
    LastFailure = "Unexpected error";
  }
  if (!LastFailure.empty()) {
    RunLog().Line({"ERROR: the set could not be expanded: ", LastFailure});
    // After a confirmed abort the application is ending: the message would only get in the way.
    if (NoDiskSpace)
      Platform().MessageBox(LastFailure, kApplicationTitle, mbOK | mbIconError);
    else if (!AbortChosen)
      Platform().MessageBox(kErrorExpandingFiles, kApplicationTitle, mbOK);
    if (Links.reboot) Links.reboot->Checked = false;
    PrepareFailed = true;
  }
  Close();
}

void TUnzip::SegCompEZ1SegBefore(TSegMode, const std::string&, uint16_t SegNumber) {
  const TSetupSettings& settings = Settings();
  Platform().ProcessMessages();
  ExpectedSegmentPath = settings.SourceFolder + SegmentFileName(kPromptBaseName, "", SegNumber);
  for (int prompts = 0; prompts < kMaxDiskPrompts && !Platform().FileExists(ExpectedSegmentPath);
       ++prompts)
    Platform().MessageBox(InsertDiskPrompt(SegNumber), kApplicationTitle, mbOK);
  if (SegNumber == 1) {
    SetLabel2(kCopyingInstallFiles);
    ProgressBar2 = TProgressBarState{0, 2, 0};
    SetProgress(2, ProgressBar2);
    Platform().ProcessMessages();
    CopyFileInto(settings.SourceFolder + "install.exe", settings.WorkingFolder);
    ProgressBar2.Position = 1;
    SetProgress(2, ProgressBar2);
    Platform().ProcessMessages();
    CopyFileInto(settings.SourceFolder + "install.cfg", settings.WorkingFolder);
    ProgressBar2.Position = 2;
    SetProgress(2, ProgressBar2);
    Platform().ProcessMessages();
    ProgressBar2.Max = static_cast<int32_t>(settings.FileList.size()) + 1;
    ProgressBar2.Position = 0;
    SetProgress(2, ProgressBar2);
  }
  Platform().ProcessMessages();
}

void TUnzip::SegCompEZ1CheckFile(std::string& FilePath, TCProcessMode) {
  const TSetupSettings& settings = Settings();
  // A revision-2 set names each file by its path in the payload, and it lands at that path below
  // the working folder (the engine makes the folders). Older sets name bare files, which land
  // directly in the working folder, whatever folder their archive names.
  std::string relative = ExtractFileName(FilePath);
  if (SegCompEZ1.ArchiveRevision() == 2) {
    const std::string& target = SegCompEZ1.TargetPath();
    relative = FilePath.compare(0, target.size(), target) == 0 ? FilePath.substr(target.size())
                                                                : FilePath;
  }
  FilePath = settings.WorkingFolder + "\\" + relative;
  SetLabel2(ExtractFileName(relative));
  ++ProgressBar2.Position;
  SetProgress(2, ProgressBar2);
  Platform().ProcessMessages();
  if (settings.BitmapFile.empty() || BitmapShown) return;
  // The picture is shown once it has arrived, which the next file's check sees.
  if (!PicturePath.empty() && Platform().FileExists(PicturePath)) {
    BitmapShown = true;
    if (Links.ShowBackgroundBitmap) Links.ShowBackgroundBitmap(PicturePath);
  } else if (PicturePath.empty() &&
             (SameText(relative, PayloadPathText(settings.BitmapFile)) ||
              SameText(ExtractFileName(relative), settings.BitmapFile))) {
    PicturePath = FilePath;
  }
}

void TUnzip::SegCompEZ1ShowProgress(int32_t& PercentageDone) {
  ProgressBar1.Position = 0;
  SetProgress(1, ProgressBar1);
  Platform().ProcessMessages();
  ProgressBar1.Position = PercentageDone;
  SetProgress(1, ProgressBar1);
  Platform().ProcessMessages();
  if (PrepareFailed) PercentageDone = -1;
}

void TUnzip::FormClick() {
  if (Platform().MessageBox(kAbortQuestion, kApplicationTitle, mbNoAbort | mbIconWarning) !=
      idAbort)
    return;
  PrepareFailed = true;
  AbortChosen = true;
  // The reader stops at its next test too, not only the decoder at its next progress report.
  SegCompEZ1.Abort();
  if (Links.ClearWorkingFolder) Links.ClearWorkingFolder();
  if (Links.Terminate) Links.Terminate();
}

void TUnzip::SetLabel2(const std::string& text) {
  Label2 = text;
  if (View) View->Label2Changed(text);
}

void TUnzip::SetProgress(int bar, TProgressBarState& state) {
  if (View) View->ProgressChanged(bar, state);
}

void TUnzip::SetTimer1(bool enabled) {
  if (Timer1.Enabled == enabled) return;
  Timer1.Enabled = enabled;
  if (View) View->Timer1Changed(enabled, Timer1.Interval);
}

}  // namespace zut
