#include "app/main_setup.h"

#include <algorithm>

#include "common/sha256.h"
#include "common/text.h"
#include "platform/platform.h"
#include "routines/file_routines.h"
#include "routines/private_folder.h"
#include "routines/run_log.h"
#include "wizard/install_run.h"
#include "wizard/journal_store.h"
#include "wizard/journal_undo.h"

namespace zut {

const char* const kMainScreenCaption = "ZUT 32Bit Installer";
const char* const kMsgSetChanged =
    "This installation set was changed after it was built: its install.cfg is not the one this "
    "install.exe was made with. Get the set again from its publisher.";
const char* const kWorkingFolderPrefix = "zutsetup-";
const char* const kEmbeddedSetPrefix = "zutsetup-set-";
const char* const kMsgSetNotUnpacked =
    "This setup program could not unpack the installation set it carries: ";

void TMainSetup::FormCreate() {
  std::string current = Platform().GetCurrentDir();
  if (current.size() > 3) current += '\\';
  SetupSettings.SourceFolder = current;
  const std::string windows = GetWindowsFolder();
  SetupSettings.SystemDrive = windows.substr(0, 3);
  // A fresh folder of this run's own, not a fixed one: one that another user made beforehand, or
  // a link put there, would decide what the run expands where.
  SetupSettings.WorkingFolder = CreatePrivateFolder(kWorkingFolderPrefix);
  if (SetupSettings.WorkingFolder.empty())
    RunLog().Line(
        {"ERROR: no private working folder could be made in ", Platform().GetPrivateTempDir()});
  else
    RunLog().Line({"Working folder: ", SetupSettings.WorkingFolder});
  WorkingFolderRemoved = false;
  Timer1 = TTimer{};
  CurrentState = TMainSetupState::msCreated;
}

bool TMainSetup::UseEmbeddedSet(const std::string& programFile, const TEmbeddedSet& where) {
  // The parts go into a private folder of this run's own (install.exe alone, for the copy in the
  // install folder; install.cfg; the one segment), which then is the set's source folder: the
  // preparation reads them from there as from any folder holding a whole set.
  const std::string folder = CreatePrivateFolder(kEmbeddedSetPrefix);
  std::string problem = folder.empty() ? "no private folder could be made" : "";
  auto in = Platform().OpenFile(programFile, TFileAccess::faRead, TFileShare::fsDenyWrite,
                                TFileDisposition::fdOpenExisting);
  if (problem.empty() && !in) problem = "cannot read " + programFile;
  const struct {
    const char* Name;
    uint32_t Offset, Size;
  } parts[] = {{"install.exe", 0, where.ProgramSize},
               {"install.cfg", where.ConfigOffset, where.ConfigSize},
               {"zutsetup.001", where.SegmentOffset, where.SegmentSize}};
  std::vector<uint8_t> buffer(1 << 16);
  for (const auto& part : parts) {
    if (!problem.empty()) break;
    auto out = Platform().OpenFile(folder + "\\" + part.Name, TFileAccess::faWrite,
                                   TFileShare::fsExclusive, TFileDisposition::fdCreateAlways);
    if (!out || in->Seek(part.Offset, TSeekOrigin::soBeginning) != part.Offset) {
      problem = std::string("cannot write ") + part.Name;
      break;
    }
    for (uint32_t left = part.Size; left > 0 && problem.empty();) {
      const int32_t n = static_cast<int32_t>(std::min<uint32_t>(left, buffer.size()));
      if (in->Read(buffer.data(), n) != n) problem = "the program file is cut short";
      else if (out->Write(buffer.data(), n) != n) problem = std::string("cannot write ") + part.Name;
      left -= static_cast<uint32_t>(n);
    }
    Platform().ProcessMessages();
  }
  if (!folder.empty()) EmbeddedSetFolder = folder;
  if (!problem.empty()) {
    EmbeddedSetProblem = kMsgSetNotUnpacked + problem + ".";
    RunLog().Line({"ERROR: ", EmbeddedSetProblem});
    return false;
  }
  RunLog().Line({"The set inside ", programFile, " unpacked into ", folder});
  SetupSettings.SourceFolder = folder + "\\";
  return true;
}

void TMainSetup::FormShow() {
  if (CurrentState != TMainSetupState::msCreated) return;
  Platform().ProcessMessages();
  if (!EmbeddedSetProblem.empty()) {
    Platform().MessageBox(EmbeddedSetProblem, kApplicationTitle, mbOK | mbIconError);
    SetExitCode(ecSetUnreadable);
    CloseMain();
    return;
  }
  if (!ConfigIsAuthentic()) {
    RunLog().Line({"ERROR: ", kMsgSetChanged});
    Platform().MessageBox(kMsgSetChanged, kApplicationTitle, mbOK | mbIconError);
    SetExitCode(ecSetUnreadable);
    CloseMain();
    return;
  }
  // Here and not at creation: this sets controls of the wizard, which is created later.
  ReadSetupConfig(SetupSettings, Look, ZUT->Choices, [this] { ZUT->nextClick(); });
  ListsCreated = true;
  if (View) View->LookChanged();
  FinishInterruptedRun();
  CurrentState = TMainSetupState::msConfigured;
  SetTimer1(true);
  CurrentState = TMainSetupState::msWaiting;
}

void TMainSetup::Timer1Timer() {
  SetTimer1(false);
  if (CurrentState != TMainSetupState::msWaiting) return;
  CurrentState = TMainSetupState::msPreparing;
  Unzip->ShowModal();
  const bool failed = Unzip->PrepareFailed;
  // The user's Abort, or Cancel at a disk question, is a cancel; a full drive says so; anything
  // else is an unreadable set.
  if (failed)
    SetExitCode(Unzip->NoDiskSpace                                       ? ecNoDiskSpace
                : Unzip->AbortConfirmed() || Unzip->SegCompEZ1.Aborted() ? ecCancelled
                                                                         : ecSetUnreadable);
  Unzip->Release();
  // The preparation may have ended the run already (the main screen closed while it was open).
  if (!failed && CurrentState == TMainSetupState::msPreparing) {
    CurrentState = TMainSetupState::msWizard;
    // Until the installation run ends, closing the wizard is a cancel.
    SetExitCode(ecCancelled);
    ZUT->ShowModal();
  }
  CloseMain();
}

void TMainSetup::Image1DblClick() {
  // Closing the main screen before the installation is a cancel.
  if (CurrentState != TMainSetupState::msClosing && CurrentState != TMainSetupState::msClosed)
    SetExitCode(ecCancelled);
  CloseMain();
}

void TMainSetup::CloseMain() {
  if (CurrentState == TMainSetupState::msClosing || CurrentState == TMainSetupState::msClosed)
    return;
  CurrentState = TMainSetupState::msClosing;
  FormClose();
  CurrentState = TMainSetupState::msClosed;
  if (View) View->MainFormClosed();
}

void TMainSetup::FormClose() {
  SetTimer1(false);
  if (ListsCreated) {
    // The settings own their lists; give the memory back now, once.
    for (TStrings* list :
         {&SetupSettings.DirectoryList, &SetupSettings.FileList, &SetupSettings.DesktopList,
          &SetupSettings.IniSetupList, &SetupSettings.WorkStationList})
      TStrings().swap(*list);
    ListsCreated = false;
    ++ListsFreed;
  }
  ClearWorkingFolder();
  if (!EmbeddedSetFolder.empty() && RemoveFolderTree(EmbeddedSetFolder)) EmbeddedSetFolder.clear();
  if (!ZUT || !ZUT->Choices.reboot.Checked) return;
  if (NoRestart) {
    RunLog().Line({"Restart chosen, not done (/NORESTART)"});
    if (ExitCode && *ExitCode == ecSuccess) SetExitCode(ecRestartNeeded);
    return;
  }
  RunLog().Line({"Restarting Windows"});
  WinReboot1.RestartWindows(ewxReboot);
}

bool TMainSetup::ConfigIsAuthentic() const {
  if (ConfigDigest.empty()) return true;
  auto f = Platform().OpenFile(SetupSettings.SourceFolder + "install.cfg", TFileAccess::faRead,
                               TFileShare::fsDenyWrite, TFileDisposition::fdOpenExisting);
  const int64_t size = f ? f->Size() : -1;
  if (size < 0 || size > 0x7FFFFFFF) return false;
  std::string text(static_cast<size_t>(size), '\0');
  if (size > 0 && f->Read(text.data(), static_cast<int32_t>(size)) != static_cast<int32_t>(size))
    return false;
  const TSha256Digest digest = Sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return ConfigDigest.size() == digest.size() &&
         std::equal(digest.begin(), digest.end(), ConfigDigest.begin(),
                    [](uint8_t d, char c) { return d == static_cast<uint8_t>(c); });
}

void TMainSetup::FinishInterruptedRun() {
  // A run that was killed half way left its journal in HKEY_LOCAL_MACHINE: put the machine back
  // as it was before that run (or, when it had finished, delete its backups) before anything else
  // is written. The journal of a run still going on in another process is left alone, and so is
  // a key this program did not write.
  const TInterruptedRun run = UndoInterruptedRun(Platform());
  switch (run.State) {
    case TInterruptedRunState::irNone:
      return;
    case TInterruptedRunState::irRunning:
      RunLog().Line({"Left alone: the journal of an installation still running"});
      return;
    case TInterruptedRunState::irUnprotected:
      RunLog().Line({"Left alone: others than the administrators may change HKLM\\", kJournalKey});
      return;
    case TInterruptedRunState::irDamaged:
      RunLog().Line({"Left alone: HKLM\\", kJournalKey, " is not a journal this program wrote"});
      return;
    case TInterruptedRunState::irUndone:
      RunLog().Line({"Undoing an interrupted installation"});
      break;
    case TInterruptedRunState::irCommitted:
      RunLog().Line({"Deleting the backups of a finished installation"});
      break;
  }
  const bool undone = run.State == TInterruptedRunState::irUndone;
  for (const std::string& what : run.NotDone)
    RunLog().Line({undone ? "ERROR: not undone: " : "ERROR: not deleted: ", what});
}

void TMainSetup::ClearWorkingFolder() {
  const std::string& folder = SetupSettings.WorkingFolder;
  // Once gone, its name is not ours any more: never touched again.
  if (folder.empty() || WorkingFolderRemoved) return;
  WorkingFolderRemoved = RemoveFolderTree(folder);
}

void TMainSetup::ShowBackgroundBitmap(const std::string& PicturePath) {
  if (View) View->ShowBackgroundBitmap(PicturePath);
}

void TMainSetup::SetTimer1(bool enabled) {
  if (Timer1.Enabled == enabled) return;
  Timer1.Enabled = enabled;
  if (View) View->Timer1Changed(enabled, Timer1.Interval);
}

}  // namespace zut
