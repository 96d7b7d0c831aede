// Where the installation journal lives while a run lasts: one key of ours below
// HKEY_LOCAL_MACHINE, which only administrators may write. Nothing a standard user can write
// (a file in a temporary folder, a backup beside its file) can make a later start act on records
// of theirs: the records are values of that key, and a start acts on nothing else.
//   Lock       the file the run holds open while it lasts (a start leaves the journal of a run
//              that still holds it alone)
//   1, 2, ...  the records in order, one JournalLine each, each written before its change
//   Committed  1 once the run has finished: only its backups are left to delete
// One run at a time keeps a journal there; a second installer started meanwhile cannot begin one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "wizard/journal_record.h"

namespace zut {

extern const char kJournalKey[];  // below HKEY_LOCAL_MACHINE

// The journal of the running run, written through the real platform.
class TJournalStore {
 public:
  TJournalStore(TPlatform& os, std::string lockFile) : Os(os), LockFile(std::move(lockFile)) {}

  bool Begun() const { return Lock != nullptr; }
  // Takes the key for this run: false when another run still holds it, or when the lock file or
  // the key cannot be made. A journal left by a run that ended (and that the start could not
  // finish) is dropped.
  bool Begin();
  bool Append(const TJournalRecord& record);
  bool MarkCommitted();
  // The key deleted, the lock file closed and deleted; false when the key stays.
  bool Remove();

 private:
  TPlatform& Os;
  const std::string LockFile;
  std::unique_ptr<TFileStream> Lock;
  int64_t Count = 0;
};

// What the key holds, as a later start reads it.
struct TStoredJournal {
  bool Found = false;   // the key exists
  bool Intact = false;  // it names its lock file and every record reads as one
  bool Committed = false;
  std::string LockFile;
  std::vector<TJournalRecord> Records;
};
TStoredJournal ReadStoredJournal(TPlatform& os);
// Whether a run still holds the lock file (a free one is deleted on the way).
bool LockIsHeld(TPlatform& os, const std::string& lockFile);
// The key deleted (and the key of ours above it when nothing else is left there).
bool RemoveStoredJournal(TPlatform& os);

}  // namespace zut
