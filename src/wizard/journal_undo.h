// Putting one journalled change back, or finishing it after the run, and what a later start does
// with the journal of a run that was cut off.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "wizard/journal_record.h"

namespace zut {

enum class TRecordOutcome {
  roDone,
  roFailed,
  // The backup the record names is not the one the run kept (another size or date: edited,
  // replaced or cut short since): neither it nor the file it stood for is touched.
  roBackupChanged,
};

// Who undoes: the run itself after a failure, or a later start after the run was cut off. The
// later start does not move a working copy back into the old run's working folder (a new one is
// made for each start): it deletes what the run moved in.
enum class TUndoBy { ubTheRun, ubLaterStart };

// Puts one change back on the platform. Only what the change left is touched: a backup that never
// came into being, a file that was never created, are skipped.
TRecordOutcome UndoJournalRecord(TPlatform& os, const TJournalRecord& record, TUndoBy by);
// What a finished run does with one change: deletes its backup (or puts it back in place of a file
// that is gone because writing it failed).
TRecordOutcome CommitJournalRecord(TPlatform& os, const TJournalRecord& record);
// What a list of what was not done names for a record: the change (JournalSubject) after an undo,
// the backup after a commit; and why when the backup had changed.
std::string NotDoneLine(const TJournalRecord& record, TRecordOutcome outcome, bool committing);

enum class TInterruptedRunState {
  irNone,         // no journal: nothing to do
  irRunning,      // the journal's run still holds its lock: left alone
  irDamaged,      // the key is not a journal this program wrote: left alone
  irUnprotected,  // others than the administrators may change the key: left alone
  irUndone,       // a run cut off before it finished: its changes undone
  irCommitted,    // a run cut off after it finished: its backups deleted
};

struct TInterruptedRun {
  TInterruptedRunState State = TInterruptedRunState::irNone;
  // What could not be undone or deleted (empty: all of it); the journal then stays for the next
  // start.
  std::vector<std::string> NotDone;
};

// Finishes what a run that was cut off left in its journal (journal_store.h): the undo of a run
// that had not finished, or the deletion of the backups of one that had. Nothing else is read:
// files a standard user may write decide nothing here.
TInterruptedRun UndoInterruptedRun(TPlatform& os);

}  // namespace zut
