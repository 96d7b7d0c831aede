// The installation run's journal: a platform that passes every call on to the real one and
// records, before it makes it, every change the run makes to the machine, so that a run that
// fails can be undone in reverse order and a finished one can drop what it kept for that.
// Replaced and deleted files are kept as backups by a rename in their own folder (no copying, no
// room needed); profile files are kept by a copy before their first write; registry values with
// the value they replaced. The records are kept in HKEY_LOCAL_MACHINE as they are made
// (journal_store.h), so that a run killed half way can be undone by the next start
// (UndoInterruptedRun, journal_undo.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/forwarding_platform.h"
#include "wizard/journal_record.h"
#include "wizard/journal_store.h"

namespace zut {

class TInstallJournal : public TForwardingPlatform {
 public:
  // lockFile: the file the run holds open while it lasts, so that another start can tell that
  // the journal belongs to a run going on.
  TInstallJournal(TPlatform& inner, std::string lockFile);
  ~TInstallJournal() override;

  const std::vector<TJournalRecord>& Records() const { return Changes; }
  // Undoes every change in reverse order; what could not be undone (empty: all of it).
  std::vector<std::string> Undo();
  // Ends the journal after a finished run: deletes the backups (a backup whose file is gone,
  // because writing it failed, goes back in its place) and the journal. The backups it could not
  // delete.
  std::vector<std::string> Commit();

  // --- TPlatform: what changes the machine is journalled, everything else passes through ---
  // (RemoveDir, RegDeleteKey and RegDeleteValue too: the run removes no folders, keys or values.)
  bool SetFileAttributes(const std::string& path, uint32_t attributes) override;
  bool CreateDir(const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  std::unique_ptr<TFileStream> OpenFile(const std::string& path, TFileAccess access,
                                        TFileShare share, TFileDisposition disposition) override;
  bool CreateProtectedDir(const std::string& path, TProtection protection) override;
  // (SetProtection passes through: the run sets lists only on what it made or moved in, which an
  // undo removes or moves back.)
  bool WriteProfileString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value) override;
  bool DeleteProfileKey(const std::string& file, const std::string& section,
                        const std::string& key) override;
  bool EraseProfileSection(const std::string& file, const std::string& section) override;
  bool RegCreateKey(TRegRoot root, const std::string& subKey) override;
  bool RegSetString(TRegRoot root, const std::string& subKey, const std::string& name,
                    const std::string& value) override;
  bool RegSetDword(TRegRoot root, const std::string& subKey, const std::string& name,
                   uint32_t value) override;
  std::unique_ptr<TShellLinkWriter> NewShellLink(const TShellLink& link) override;

  // A file about to be written anew where one may stand (a shell link's save): journalled as
  // created or as replaced; false when it cannot be (a read-only file, one in use).
  bool PrepareOverwrite(const std::string& path);
  // After a write prepared above failed: the file as it was.
  void OverwriteFailed(const std::string& path);

 private:
  // Keeps the record in the journal, then in Changes; false when the journal cannot take it
  // (the change is then not made).
  bool RecordBeforeChange(const TJournalRecord& record);
  // The last record's change did not happen after all.
  void DropLastRecord() { Changes.pop_back(); }
  std::string Full(const std::string& path) { return Inner.ExpandFileName(path); }
  bool WrittenByRun(const std::string& full) const;
  void MarkWrittenByRun(const std::string& full);
  std::string BackupName(const std::string& full);
  // A record that keeps the existing file full as the backup Other (its size and date too).
  bool BackupRecord(TJournalKind kind, const std::string& full, TJournalRecord& record);
  bool JournalProfile(const std::string& file);
  bool JournalKeys(TRegRoot root, const std::string& subKey);

  TJournalStore Store;
  std::vector<TJournalRecord> Changes;
  // Upper-cased files this run wrote, moved in or kept a copy of: changed again unjournalled.
  std::vector<std::string> FilesOfRun;
};

}  // namespace zut
