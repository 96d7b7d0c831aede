/*
 * Wraps the real platform so that changes made through the overridden calls are written to Store
 * and to Changes before they reach Inner. A change whose record cannot be stored is refused, and
 * in most file methods one that fails afterwards takes its record out of Changes again. FilesOfRun
 * holds the files already covered, which later calls change without a second record, so the first
 * backup stays the state from before the run. A run ends with either Undo, which walks Changes
 * backwards, or Commit, which drops the backups; both empty the lists.
 */
#include "wizard/install_journal.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "wizard/journal_files.h"
#include "wizard/journal_undo.h"

namespace zut {

// Store gets the real platform, not this object: the journal's own registry writes must not be
// journalled themselves.
TInstallJournal::TInstallJournal(TPlatform& inner, std::string lockFile)
    : TForwardingPlatform(inner), Store(inner, std::move(lockFile)) {}

TInstallJournal::~TInstallJournal() = default;

bool TInstallJournal::RecordBeforeChange(const TJournalRecord& record) {
  // Stored first, so a run killed between the record and the change still leaves a trace of it. If
  // the store refuses, Changes stays as it was and the caller must not make the change.
  if (!Store.Append(record)) return false;
  Changes.push_back(record);
  return true;
}

bool TInstallJournal::WrittenByRun(const std::string& full) const {
  // Names are compared in capitals, and callers pass the expanded path, so two spellings of one
  // file count as the same.
  return std::find(FilesOfRun.begin(), FilesOfRun.end(), UpperCase(full)) != FilesOfRun.end();
}

void TInstallJournal::MarkWrittenByRun(const std::string& full) {
  if (!WrittenByRun(full)) FilesOfRun.push_back(UpperCase(full));
}

std::string TInstallJournal::BackupName(const std::string& full) {
  std::string name = full + ".zbk";
  // Takes the first free name: for a.dll it tries a.dll.zbk, then a.dll.zbk2, a.dll.zbk3 and so
  // on, so an existing file is not hit by the backup.
  for (int n = 2; PathExists(Inner, name); ++n) name = full + ".zbk" + DecimalText(n);
  return name;
}

bool TInstallJournal::BackupRecord(TJournalKind kind, const std::string& full,
                                   TJournalRecord& record) {
  // Only fills in the record; the caller still has to store it and then make the backup under
  // record.Other. A file whose size or date cannot be read gives false, and the caller then leaves
  // it alone.
  record = {kind, full, BackupName(full), "", 0, 0, Inner.GetFileSize(full)};
  return record.Size >= 0 && ReadFileDate(Inner, full, record.Date);
}

std::vector<std::string> TInstallJournal::Undo() {
  std::vector<std::string> left;
  // Newest first, because later changes rest on earlier ones: a file made in a new folder has to
  // go before the folder can. A record that fails is reported and the walk goes on.
  for (auto r = Changes.rbegin(); r != Changes.rend(); ++r) {
    const TRecordOutcome outcome = UndoJournalRecord(Inner, *r, TUndoBy::ubTheRun);
    if (outcome != TRecordOutcome::roDone) left.push_back(NotDoneLine(*r, outcome, false));
  }
  Changes.clear();
  FilesOfRun.clear();
  // What could not be undone stays in the journal, for the next start to try again.
  if (left.empty() && !Store.Remove())
    left.push_back(std::string("HKEY_LOCAL_MACHINE\\") + kJournalKey);
  return left;
}

std::vector<std::string> TInstallJournal::Commit() {
  std::vector<std::string> left;
  // From the mark on the journal is not to be undone, only finished: a next start that finds it
  // deletes the backups. Without the mark the journal must not outlive the commit.
  if (!Store.MarkCommitted() && !Store.Remove())
    return {std::string("HKEY_LOCAL_MACHINE\\") + kJournalKey};
  for (const auto& r : Changes) {
    const TRecordOutcome outcome = CommitJournalRecord(Inner, r);
    if (outcome != TRecordOutcome::roDone) left.push_back(NotDoneLine(r, outcome, true));
  }
  Changes.clear();
  FilesOfRun.clear();
  // A journal that stays is marked committed: the next start deletes it.
  Store.Remove();
  return left;
}

bool TInstallJournal::SetFileAttributes(const std::string& path, uint32_t attributes) {
  const std::string full = Full(path);
  const uint32_t before = Inner.GetFileAttributes(full);
  // A file of the run needs no record, as its own record already covers it, and a missing file has
  // no attributes to keep.
  if (WrittenByRun(full) || before == faInvalid) return Inner.SetFileAttributes(path, attributes);
  // The attributes are read before the change and stored in the record. Repeated calls on one file
  // add a record each, so the reverse walk ends with the oldest.
  if (!RecordBeforeChange({TJournalKind::jkAttributes, full, "", "", before, 0})) return false;
  if (Inner.SetFileAttributes(path, attributes)) return true;
  DropLastRecord();
  return false;
}

bool TInstallJournal::CreateDir(const std::string& path) {
  const std::string full = Full(path);
  // An existing folder gets no record, or an undo would take the run to be its maker.
  if (PathExists(Inner, full)) return Inner.CreateDir(path);
  if (!RecordBeforeChange({TJournalKind::jkFolder, full, "", "", 0, 0})) return false;
  if (Inner.CreateDir(path)) return true;
  DropLastRecord();
  return false;
}

bool TInstallJournal::CreateProtectedDir(const std::string& path, TProtection protection) {
  const std::string full = Full(path);
  // Unlike CreateDir, this refuses an existing folder without asking Inner.
  if (PathExists(Inner, full)) return false;
  if (!RecordBeforeChange({TJournalKind::jkFolder, full, "", "", 0, 0})) return false;
  if (Inner.CreateProtectedDir(path, protection)) return true;
  DropLastRecord();
  return false;
}

bool TInstallJournal::DeleteFile(const std::string& path) {
  const std::string full = Full(path);
  const uint32_t attributes = Inner.GetFileAttributes(full);
  // These need no backup: the run's own file, a path that is not there, and a folder, whose result
  // is left to Inner.
  if (WrittenByRun(full) || attributes == faInvalid || (attributes & faDirectory))
    return Inner.DeleteFile(path);
  // Deleting a read-only file fails; kept as a backup it would not.
  if (attributes & faReadOnly) return false;
  TJournalRecord record;
  if (!BackupRecord(TJournalKind::jkDeleted, full, record) || !RecordBeforeChange(record))
    return false;
  // The file is only renamed to its backup name. It disappears from path at once, but its disk
  // space is not freed before Commit.
  if (Inner.RenameFile(full, record.Other)) return true;
  DropLastRecord();
  return false;
}

bool TInstallJournal::RenameFile(const std::string& from, const std::string& to) {
  const std::string fromFull = Full(from), toFull = Full(to);
  const uint32_t attributes = Inner.GetFileAttributes(fromFull);
  // Nothing to journal when the rename cannot happen anyway.
  if (attributes == faInvalid || PathExists(Inner, toFull)) return Inner.RenameFile(from, to);
  // The run moves files only: a folder, or a file whose date cannot be read, is refused.
  int32_t date = 0;
  if ((attributes & faDirectory) || !ReadFileDate(Inner, fromFull, date)) return false;
  if (!RecordBeforeChange({TJournalKind::jkMoved, fromFull, toFull, "", attributes, date}))
    return false;
  if (Inner.RenameFile(fromFull, toFull)) {
    // The target now counts as the run's own, so later writes to it pass straight through; the
    // move's record holds the original place, attributes and date.
    MarkWrittenByRun(toFull);
    return true;
  }
  DropLastRecord();
  return false;
}

std::unique_ptr<TFileStream> TInstallJournal::OpenFile(const std::string& path, TFileAccess access,
                                                       TFileShare share,
                                                       TFileDisposition disposition) {
  const std::string full = Full(path);
  // Reading changes nothing, and a file of the run was recorded at its first write, so neither
  // needs a backup.
  if (access == TFileAccess::faRead || WrittenByRun(full))
    return Inner.OpenFile(path, access, share, disposition);
  const uint32_t attributes = Inner.GetFileAttributes(full);
  if (attributes != faInvalid && (attributes & faDirectory))
    return Inner.OpenFile(path, access, share, disposition);
  const bool exists = attributes != faInvalid;
  const bool create = disposition == TFileDisposition::fdCreateAlways;
  // A disposition that does not create cannot open a missing file, so nothing is recorded. A
  // read-only file is refused on the next line because the rename below would get round its
  // protection.
  if (!exists && !create) return nullptr;
  if (exists && (attributes & faReadOnly)) return nullptr;
  if (!exists) {
    if (!RecordBeforeChange({TJournalKind::jkFile, full, "", "", 0, 0})) return nullptr;
  } else {
    // A file written anew is kept by a rename; one changed in place by a copy.
    TJournalRecord record;
    if (!BackupRecord(TJournalKind::jkReplaced, full, record) || !RecordBeforeChange(record))
      return nullptr;
    // With fdCreateAlways the old file is renamed away and the open below makes a new one at path.
    // With other dispositions the content must stay in place for the caller, so the backup is a
    // copy.
    if (create ? !Inner.RenameFile(full, record.Other) : !CopyAsItIs(Inner, full, record.Other)) {
      DropLastRecord();
      return nullptr;
    }
  }
  auto stream = Inner.OpenFile(path, access, share, disposition);
  if (stream) {
    MarkWrittenByRun(full);
    return stream;
  }
  // The file as it was: a backup by rename goes back, a copy is only deleted (the file itself
  // was not touched, and may be open elsewhere).
  if (exists && !create)
    DeleteEvenReadOnly(Inner, Changes.back().Other);
  else
    UndoJournalRecord(Inner, Changes.back(), TUndoBy::ubTheRun);
  DropLastRecord();
  return nullptr;
}

bool TInstallJournal::PrepareOverwrite(const std::string& path) {
  const std::string full = Full(path);
  if (WrittenByRun(full)) return true;
  const uint32_t attributes = Inner.GetFileAttributes(full);
  if (attributes == faInvalid) {
    if (!RecordBeforeChange({TJournalKind::jkFile, full, "", "", 0, 0})) return false;
  } else {
    // A folder or a read-only file is refused, since the rename would otherwise move it aside and
    // let the write through.
    if (attributes & (faReadOnly | faDirectory)) return false;
    TJournalRecord record;
    if (!BackupRecord(TJournalKind::jkReplaced, full, record) || !RecordBeforeChange(record))
      return false;
    if (!Inner.RenameFile(full, record.Other)) {
      DropLastRecord();
      return false;
    }
  }
  // Marked before the caller has written anything, so a failed write must be followed by
  // OverwriteFailed, which takes the mark off again.
  MarkWrittenByRun(full);
  return true;
}

void TInstallJournal::OverwriteFailed(const std::string& path) {
  const std::string full = Full(path);
  // Acts only if the newest record is for this file, because DropLastRecord can remove no other.
  // So the call belongs directly after the failed write, with no journalled change between.
  if (Changes.empty() || !SameText(Changes.back().Path, full)) return;
  // If the undo does not succeed, the record and the mark both stay, and the final Undo or Commit
  // meets the record again.
  if (UndoJournalRecord(Inner, Changes.back(), TUndoBy::ubTheRun) == TRecordOutcome::roDone) {
    DropLastRecord();
    FilesOfRun.erase(std::remove(FilesOfRun.begin(), FilesOfRun.end(), UpperCase(full)),
                     FilesOfRun.end());
  }
}

bool TInstallJournal::JournalProfile(const std::string& file) {
  // Where the profile functions put a bare name: the Windows folder.
  const std::string full = Full(file.find_first_of("\\/:") == std::string::npos
                                    ? ExcludeTrailingBackslash(Inner.GetWindowsDir()) + "\\" + file
                                    : file);
  if (WrittenByRun(full)) return true;
  if (!PathExists(Inner, full)) {
    if (!RecordBeforeChange({TJournalKind::jkProfile, full, "", "", 0, 0})) return false;
  } else {
    TJournalRecord record;
    if (!BackupRecord(TJournalKind::jkProfile, full, record) || !RecordBeforeChange(record))
      return false;
    // Copied, not renamed, since the profile functions edit single entries and need the rest of
    // the file in place. The mark below makes this one copy per file, however many entries follow.
    if (!CopyAsItIs(Inner, full, record.Other)) {
      DropLastRecord();
      return false;
    }
  }
  MarkWrittenByRun(full);
  return true;
}

bool TInstallJournal::WriteProfileString(const std::string& file, const std::string& section,
                                         const std::string& key, const std::string& value) {
  // The write happens only if the file is journalled. Inner gets the name as the caller gave it
  // and looks it up by its own rules.
  return JournalProfile(file) && Inner.WriteProfileString(file, section, key, value);
}

bool TInstallJournal::DeleteProfileKey(const std::string& file, const std::string& section,
                                       const std::string& key) {
  return JournalProfile(file) && Inner.DeleteProfileKey(file, section, key);
}

bool TInstallJournal::EraseProfileSection(const std::string& file, const std::string& section) {
  return JournalProfile(file) && Inner.EraseProfileSection(file, section);
}

bool TInstallJournal::JournalKeys(TRegRoot root, const std::string& subKey) {
  // Every key of the path that is not there yet, from the top: undone from the bottom.
  for (size_t end = 0; end != std::string::npos;) {
    // For "Software\Zut\App" the rounds test "Software", "Software\Zut" and then the whole path,
    // where find returns npos and ends the loop. Only the missing ones are recorded.
    end = subKey.find('\\', end + 1);
    const std::string key = subKey.substr(0, end);
    if (key.empty() || Inner.RegKeyExists(root, key)) continue;
    if (!RecordBeforeChange({TJournalKind::jkKey, key, "", "", static_cast<uint32_t>(root), 0}))
      return false;
  }
  return true;
}

bool TInstallJournal::RegCreateKey(TRegRoot root, const std::string& subKey) {
  return JournalKeys(root, subKey) && Inner.RegCreateKey(root, subKey);
}

bool TInstallJournal::RegSetString(TRegRoot root, const std::string& subKey,
                                   const std::string& name, const std::string& value) {
  if (!JournalKeys(root, subKey)) return false;
  std::string old;
  const bool had = Inner.RegGetString(root, subKey, name, old);
  // The 1 or 0 tells a value that existed from one that did not, which an empty old text alone
  // could not. If the set below fails, the record stays in Changes.
  if (!RecordBeforeChange(
          {TJournalKind::jkValue, subKey, name, old, static_cast<uint32_t>(root), had ? 1 : 0}))
    return false;
  return Inner.RegSetString(root, subKey, name, value);
}

bool TInstallJournal::RegSetDword(TRegRoot root, const std::string& subKey, const std::string& name,
                                  uint32_t value) {
  if (!JournalKeys(root, subKey)) return false;
  uint32_t old = 0;
  const bool had = Inner.RegGetDword(root, subKey, name, old);
  // The old number is kept as decimal text: 0 becomes "0" with a 1 after it, a missing value ""
  // with a 0.
  if (!RecordBeforeChange({TJournalKind::jkNumber, subKey, name, had ? DecimalText(old) : "",
                           static_cast<uint32_t>(root), had ? 1 : 0}))
    return false;
  return Inner.RegSetDword(root, subKey, name, value);
}

namespace {

// A shell link whose saves are journalled as file writes.
class TJournalledLink : public TShellLinkWriter {
 public:
  TJournalledLink(TInstallJournal& journal, std::unique_ptr<TShellLinkWriter> link)
      : Journal(journal), Link(std::move(link)) {}
  bool Save(const std::string& linkFile) override {
    // Link writes the file without going through the journal's OpenFile, so the save is enclosed
    // by hand: the old file is set aside first and brought back if the save fails. Journal is a
    // reference and must outlive this object.
    if (!Journal.PrepareOverwrite(linkFile)) return false;
    if (Link->Save(linkFile)) return true;
    Journal.OverwriteFailed(linkFile);
    return false;
  }

 private:
  TInstallJournal& Journal;
  std::unique_ptr<TShellLinkWriter> Link;
};

}  // namespace

std::unique_ptr<TShellLinkWriter> TInstallJournal::NewShellLink(const TShellLink& link) {
  auto inner = Inner.NewShellLink(link);
  if (!inner) return nullptr;
  return std::make_unique<TJournalledLink>(*this, std::move(inner));
}

}  // namespace zut
