/*
 * Reverses journalled changes one record at a time, or finishes them by deleting their backups.
 * UndoInterruptedRun reads the stored journal, turns away one that is unprotected, damaged or
 * still in use, and then goes through the records: backwards to undo, forwards when the run had
 * committed. Both ways ask BackupState before touching a backup. The journal is deleted only when
 * nothing is left over, so a later start can try again.
 */
#include "wizard/journal_undo.h"

#include "wizard/journal_files.h"
#include "wizard/journal_store.h"

namespace zut {

namespace {

enum class TBackup { bMissing, bAsKept, bChanged };

// Compares size and date with those in the record. A date that cannot be read counts as changed,
// so a doubtful backup is neither moved nor deleted.
TBackup BackupState(TPlatform& os, const TJournalRecord& r) {
  if (!PathExists(os, r.Other)) return TBackup::bMissing;
  int32_t date = 0;
  if (os.GetFileSize(r.Other) != r.Size || !ReadFileDate(os, r.Other, date) || date != r.Date)
    return TBackup::bChanged;
  return TBackup::bAsKept;
}

TRecordOutcome Result(bool ok) { return ok ? TRecordOutcome::roDone : TRecordOutcome::roFailed; }

// The backup back in place of what the run left at path.
TRecordOutcome Restore(TPlatform& os, const TJournalRecord& r) {
  // A missing backup is no failure: the record is written before its change, so the run may have
  // stopped before the rename, with the original still at Path.
  switch (BackupState(os, r)) {
    case TBackup::bMissing:
      return TRecordOutcome::roDone;
    case TBackup::bChanged:
      return TRecordOutcome::roBackupChanged;
    case TBackup::bAsKept:
      break;
  }
  // The run's file goes first to free the name. If that delete fails, the rename is not tried and
  // the backup stays at Other.
  return Result(DeleteEvenReadOnly(os, r.Path) && os.RenameFile(r.Other, r.Path));
}

TRegRoot RootOf(const TJournalRecord& r) { return static_cast<TRegRoot>(r.Number); }

// Looks at the present state before writing, so a change that was never made, or is already
// undone, counts as done.
bool UndoRegistry(TPlatform& os, const TJournalRecord& r) {
  switch (r.Kind) {
    case TJournalKind::jkKey:
      return !os.RegKeyExists(RootOf(r), r.Path) || os.RegDeleteKey(RootOf(r), r.Path);
    case TJournalKind::jkValue: {
      std::string now;
      const bool present = os.RegGetString(RootOf(r), r.Path, r.Other, now);
      // Date is a flag here: nonzero means the value existed before and its old data is put back,
      // zero means the run added it and it is deleted.
      return r.Date ? (present && now == r.Value) ||
                          os.RegSetString(RootOf(r), r.Path, r.Other, r.Value)
                    : !present || os.RegDeleteValue(RootOf(r), r.Path, r.Other);
    }
    default: {
      uint32_t now = 0;
      int64_t before = 0;
      const bool present = os.RegGetDword(RootOf(r), r.Path, r.Other, now);
      // Value must parse before it is compared or written; otherwise the record fails and the
      // registry stays as it is. With Date 1, Value "5" and 7 in the registry, 5 is written; with
      // 5 already there, nothing is.
      if (r.Date && !ParseJournalNumber(r.Value, before)) return false;
      return r.Date ? (present && now == static_cast<uint32_t>(before)) ||
                          os.RegSetDword(RootOf(r), r.Path, r.Other, static_cast<uint32_t>(before))
                    : !present || os.RegDeleteValue(RootOf(r), r.Path, r.Other);
    }
  }
}

}  // namespace

TRecordOutcome UndoJournalRecord(TPlatform& os, const TJournalRecord& r, TUndoBy by) {
  switch (r.Kind) {
    case TJournalKind::jkFolder:
      return Result(!os.DirectoryExists(r.Path) || os.RemoveDir(r.Path));
    case TJournalKind::jkFile:
      return Result(DeleteEvenReadOnly(os, r.Path));
    case TJournalKind::jkReplaced:
    case TJournalKind::jkProfile:
      // An empty Other on a profile means there was no file before, so undoing it deletes the file
      // as for jkFile.
      return r.Other.empty() ? Result(DeleteEvenReadOnly(os, r.Path)) : Restore(os, r);
    case TJournalKind::jkDeleted:
      switch (BackupState(os, r)) {
        case TBackup::bMissing:
          return TRecordOutcome::roDone;
        case TBackup::bChanged:
          return TRecordOutcome::roBackupChanged;
        case TBackup::bAsKept:
          // A file that stands at Path again is kept; the backup is renamed only into a free name.
          return Result(PathExists(os, r.Path) || os.RenameFile(r.Other, r.Path));
      }
      return TRecordOutcome::roFailed;
    case TJournalKind::jkMoved: {
      // Other is where the file went.
      if (by == TUndoBy::ubLaterStart) return Result(DeleteEvenReadOnly(os, r.Other));
      // Back to where it was, with its date and attributes.
      if (!PathExists(os, r.Other) || PathExists(os, r.Path)) return TRecordOutcome::roDone;
      if (!os.RenameFile(r.Other, r.Path)) return TRecordOutcome::roFailed;
      // Attributes are cleared first because a read-only file refuses to be opened for writing,
      // which setting the date needs. The recorded attributes go on last, and also when the date
      // could not be set.
      os.SetFileAttributes(r.Path, faNormal);
      const bool dated = WriteFileDate(os, r.Path, r.Date);
      return Result(os.SetFileAttributes(r.Path, r.Number & ~faDirectory) && dated);
    }
    case TJournalKind::jkAttributes:
      return Result(!PathExists(os, r.Path) ||
                    os.SetFileAttributes(r.Path, r.Number & ~faDirectory));
    case TJournalKind::jkKey:
    case TJournalKind::jkValue:
    case TJournalKind::jkNumber:
      return Result(UndoRegistry(os, r));
  }
  // Reached only by a Kind outside the enumerators, since the cases above all return.
  return TRecordOutcome::roFailed;
}

TRecordOutcome CommitJournalRecord(TPlatform& os, const TJournalRecord& r) {
  if (!HasBackup(r)) return TRecordOutcome::roDone;
  switch (BackupState(os, r)) {
    case TBackup::bMissing:
      return TRecordOutcome::roDone;
    case TBackup::bChanged:
      return TRecordOutcome::roBackupChanged;
    case TBackup::bAsKept:
      break;
  }
  // A replaced file that is gone (writing it failed) gets its old version back.
  if (r.Kind == TJournalKind::jkReplaced && !PathExists(os, r.Path))
    return Result(os.RenameFile(r.Other, r.Path));
  return Result(DeleteEvenReadOnly(os, r.Other));
}

std::string NotDoneLine(const TJournalRecord& r, TRecordOutcome outcome, bool committing) {
  // What a commit leaves is a backup; what an undo leaves, the change.
  const std::string subject = committing ? r.Other : JournalSubject(r);
  if (outcome == TRecordOutcome::roBackupChanged)
    return subject + ": the backup changed since the run kept it, left alone";
  return subject;
}

TInterruptedRun UndoInterruptedRun(TPlatform& os) {
  TInterruptedRun result;
  const TStoredJournal journal = ReadStoredJournal(os);
  if (!journal.Found) return result;
  if (!os.RegKeyAdminOnly(TRegRoot::rrLocalMachine, kJournalKey)) {
    result.State = TInterruptedRunState::irUnprotected;
    return result;
  }
  if (!journal.Intact) {
    result.State = TInterruptedRunState::irDamaged;
    return result;
  }
  // Asked only after the key proved protected and intact, because the call deletes the named file
  // when it is free. On a repeated start that file is gone, which counts as free too.
  if (LockIsHeld(os, journal.LockFile)) {
    result.State = TInterruptedRunState::irRunning;
    return result;
  }
  if (journal.Committed) {
    result.State = TInterruptedRunState::irCommitted;
    for (const auto& r : journal.Records) {
      const TRecordOutcome o = CommitJournalRecord(os, r);
      if (o != TRecordOutcome::roDone) result.NotDone.push_back(NotDoneLine(r, o, true));
    }
  } else {
    result.State = TInterruptedRunState::irUndone;
    // Newest first, so that later changes are out of the way of earlier ones: with a folder
    // recorded as 1 and a file in it as 2, the file is deleted before RemoveDir needs the folder
    // empty.
    for (auto r = journal.Records.rbegin(); r != journal.Records.rend(); ++r) {
      const TRecordOutcome o = UndoJournalRecord(os, *r, TUndoBy::ubLaterStart);
      if (o != TRecordOutcome::roDone) result.NotDone.push_back(NotDoneLine(*r, o, false));
    }
  }
  if (result.NotDone.empty() && !RemoveStoredJournal(os))
    result.NotDone.push_back(std::string("HKEY_LOCAL_MACHINE\\") + kJournalKey);
  return result;
}

}  // namespace zut
