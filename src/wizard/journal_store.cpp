/*
 * Stores the run's journal as numbered registry values and reads it back for a later start. The
 * first Append takes the key through Begin, whose exclusively opened lock file tells a live run
 * from one that was cut off. MarkCommitted turns the later start's work from undo to cleanup, and
 * Remove drops key and lock together.
 */
#include "wizard/journal_store.h"

#include "common/text.h"
#include "wizard/journal_files.h"

namespace zut {

namespace {

const char kParentKey[] = "Software\\ZUT Setup";
const char kLockName[] = "Lock";
const char kCommittedName[] = "Committed";
constexpr TRegRoot kRoot = TRegRoot::rrLocalMachine;

}  // namespace

const char kJournalKey[] = "Software\\ZUT Setup\\Journal";

// The delete is the test: it fails while a run has the file open exclusively. A file that is
// already gone counts as free.
bool LockIsHeld(TPlatform& os, const std::string& lockFile) {
  return PathExists(os, lockFile) && !os.DeleteFile(lockFile);
}

bool RemoveStoredJournal(TPlatform& os) {
  if (os.RegKeyExists(kRoot, kJournalKey) && !os.RegDeleteKey(kRoot, kJournalKey)) return false;
  // Fails, as it should, while the key holds others.
  if (os.RegKeyExists(kRoot, kParentKey)) os.RegDeleteKey(kRoot, kParentKey);
  return true;
}

bool TJournalStore::Begin() {
  if (Os.RegKeyExists(kRoot, kJournalKey)) {
    std::string lock;
    if (Os.RegGetString(kRoot, kJournalKey, kLockName, lock) && LockIsHeld(Os, lock)) return false;
    if (!RemoveStoredJournal(Os)) return false;
  }
  Lock = Os.OpenFile(LockFile, TFileAccess::faWrite, TFileShare::fsExclusive,
                     TFileDisposition::fdCreateAlways);
  if (!Lock) return false;
  Count = 0;
  if (Os.RegSetString(kRoot, kJournalKey, kLockName, LockFile)) return true;
  Remove();
  return false;
}

bool TJournalStore::Append(const TJournalRecord& record) {
  if (!Begun() && !Begin()) return false;
  if (!Os.RegSetString(kRoot, kJournalKey, DecimalText(Count + 1), JournalLine(record)))
    return false;
  // Counted only after the write succeeded, so a failed record's number is used again and no gap
  // arises; ReadStoredJournal stops at the first missing number.
  ++Count;
  return true;
}

bool TJournalStore::MarkCommitted() {
  return Begun() && Os.RegSetDword(kRoot, kJournalKey, kCommittedName, 1);
}

bool TJournalStore::Remove() {
  if (!Begun()) return true;
  const bool removed = RemoveStoredJournal(Os);
  // Closed first, since the exclusive handle would block the delete below.
  Lock.reset();
  Os.DeleteFile(LockFile);
  return removed;
}

TStoredJournal ReadStoredJournal(TPlatform& os) {
  TStoredJournal j;
  if (!os.RegKeyExists(kRoot, kJournalKey)) return j;
  j.Found = true;
  if (!os.RegGetString(kRoot, kJournalKey, kLockName, j.LockFile) || j.LockFile.empty()) return j;
  uint32_t committed = 0;
  if (os.RegGetDword(kRoot, kJournalKey, kCommittedName, committed)) {
    if (committed != 1) return j;
    j.Committed = true;
  }
  for (int64_t n = 1;; ++n) {
    std::string line;
    if (!os.RegGetString(kRoot, kJournalKey, DecimalText(n), line)) break;
    TJournalRecord r;
    if (!ParseJournalLine(line, r)) return j;
    j.Records.push_back(r);
  }
  j.Intact = true;
  return j;
}

}  // namespace zut
