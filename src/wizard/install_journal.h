// The installation run's journal: a platform that passes every call on to the real one and
// records, before it makes it, every change the run makes to the machine, so that a run that
// fails can be undone in reverse order and a finished one can drop what it kept for that.
// Replaced and deleted files are kept as backups by a rename in their own folder (no copying, no
// room needed); profile files are kept by a copy before their first write; registry values with
// the value they replaced. The records are also written to a journal file, one line each, before
// each change, so that a run killed half way can be undone by the next start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace zut {

enum class TJournalKind : char {
  jkFolder = 'D',      // Path: a folder created
  jkFile = 'F',        // Path: a file created where there was none
  jkReplaced = 'R',    // Path: kept as the backup Other, then written anew
  jkMoved = 'M',       // Path moved to Other; Number and Date: its attributes and date before
  jkDeleted = 'X',     // Path deleted: renamed to the backup Other
  jkAttributes = 'A',  // Path's attributes changed from Number
  jkProfile = 'P',     // profile file Path written; Other: its copy from before (empty: none)
  jkKey = 'K',         // registry key Path created below the root Number
  jkValue = 'V',       // value Other of the key Path written; Value was its data when Date is 1
  jkNumber = 'W',      // number value Other of the key Path written; Value (decimal) was its
                       // number when Date is 1
};

struct TJournalRecord {
  TJournalKind Kind = TJournalKind::jkFile;
  std::string Path;
  std::string Other;
  std::string Value;
  uint32_t Number = 0;
  int32_t Date = 0;
};

// One line of the journal file: the kind, then the fields separated by tabs; control characters
// and "%" in a field as "%" and two hexadecimal digits.
std::string JournalLine(const TJournalRecord& record);
// False for a line that is not a record (such as the last one of a file cut short).
bool ParseJournalLine(const std::string& line, TJournalRecord& record);

// What a finished run does with one change: deletes its backup (or puts it back in place of a file
// that is gone because writing it failed). False when it could not.
bool CommitJournalRecord(TPlatform& os, const TJournalRecord& record);

// Puts one change back on the platform. Only what the change left is touched: a backup that
// never came into being, a file that was never created, are skipped. False when it could not.
bool UndoJournalRecord(TPlatform& os, const TJournalRecord& record);
// What a change is about, as a message names it when it could not be undone: the path (and where
// a kept or moved file is now), or the registry key (and value).
std::string JournalSubject(const TJournalRecord& record);

class TInstallJournal : public TPlatform {
 public:
  // journalFile: where the records are written while the run lasts.
  TInstallJournal(TPlatform& inner, std::string journalFile);
  ~TInstallJournal() override;

  const std::vector<TJournalRecord>& Records() const { return Done; }
  // Undoes every change in reverse order; what could not be undone (empty: all of it).
  std::vector<std::string> Undo();
  // Ends the journal after a finished run: deletes the backups (a backup whose file is gone,
  // because writing it failed, goes back in its place) and the journal file. The files it could
  // not delete.
  std::vector<std::string> Commit();

  // --- TPlatform: changes are journalled, everything else passes through ---
  std::string GetCurrentDir() override { return Inner.GetCurrentDir(); }
  bool SetCurrentDir(const std::string& path) override { return Inner.SetCurrentDir(path); }
  std::string GetWindowsDir() override { return Inner.GetWindowsDir(); }
  std::string ExpandFileName(const std::string& path) override {
    return Inner.ExpandFileName(path);
  }
  uint32_t GetFileAttributes(const std::string& path) override {
    return Inner.GetFileAttributes(path);
  }
  bool SetFileAttributes(const std::string& path, uint32_t attributes) override;
  int64_t GetFileSize(const std::string& path) override { return Inner.GetFileSize(path); }
  bool CreateDir(const std::string& path) override;
  // The run removes no folders; one removed here is not journalled.
  bool RemoveDir(const std::string& path) override { return Inner.RemoveDir(path); }
  bool DeleteFile(const std::string& path) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  std::vector<TFindData> FindFiles(const std::string& pattern) override {
    return Inner.FindFiles(pattern);
  }
  std::unique_ptr<TFileStream> OpenFile(const std::string& path, TFileAccess access,
                                        TFileShare share, TFileDisposition disposition) override;
  std::string GetDriveLetters() override { return Inner.GetDriveLetters(); }
  int64_t DiskFree(int drive) override { return Inner.DiskFree(drive); }
  int64_t FolderFree(const std::string& folder) override { return Inner.FolderFree(folder); }
  std::string GetProfileString(const std::string& file, const std::string& section,
                               const std::string& key, const std::string& defaultValue,
                               size_t maxChars = 1023) override {
    return Inner.GetProfileString(file, section, key, defaultValue, maxChars);
  }
  std::vector<std::string> GetProfileKeys(const std::string& file,
                                          const std::string& section) override {
    return Inner.GetProfileKeys(file, section);
  }
  std::vector<std::string> GetProfileSections(const std::string& file) override {
    return Inner.GetProfileSections(file);
  }
  bool WriteProfileString(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value) override;
  bool DeleteProfileKey(const std::string& file, const std::string& section,
                        const std::string& key) override;
  bool EraseProfileSection(const std::string& file, const std::string& section) override;
  bool RegCreateKey(TRegRoot root, const std::string& subKey) override;
  bool RegKeyExists(TRegRoot root, const std::string& subKey) override {
    return Inner.RegKeyExists(root, subKey);
  }
  bool RegSetString(TRegRoot root, const std::string& subKey, const std::string& name,
                    const std::string& value) override;
  bool RegGetString(TRegRoot root, const std::string& subKey, const std::string& name,
                    std::string& value) override {
    return Inner.RegGetString(root, subKey, name, value);
  }
  bool RegSetDword(TRegRoot root, const std::string& subKey, const std::string& name,
                   uint32_t value) override;
  bool RegGetDword(TRegRoot root, const std::string& subKey, const std::string& name,
                   uint32_t& value) override {
    return Inner.RegGetDword(root, subKey, name, value);
  }
  // The run deletes no registry keys or values; one deleted here is not journalled.
  bool RegDeleteKey(TRegRoot root, const std::string& subKey) override {
    return Inner.RegDeleteKey(root, subKey);
  }
  bool RegDeleteValue(TRegRoot root, const std::string& subKey, const std::string& name) override {
    return Inner.RegDeleteValue(root, subKey, name);
  }
  intptr_t ShellOpen(const std::string& file, const std::string& params,
                     const std::string& directory, int showCmd) override {
    return Inner.ShellOpen(file, params, directory, showCmd);
  }
  std::unique_ptr<TShellLinkWriter> NewShellLink(const TShellLink& link) override;
  bool SetTokenPrivilege(const std::string& privilegeName, bool enable) override {
    return Inner.SetTokenPrivilege(privilegeName, enable);
  }
  bool ExitWindows(uint32_t mode) override { return Inner.ExitWindows(mode); }
  int MessageBox(const std::string& text, const std::string& caption, uint32_t flags) override {
    return Inner.MessageBox(text, caption, flags);
  }
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override {
    return Inner.InputQuery(caption, prompt, value);
  }
  int SetScreenCursor(int cursor) override { return Inner.SetScreenCursor(cursor); }
  void ProcessMessages() override { Inner.ProcessMessages(); }
  void YieldTimeSlice() override { Inner.YieldTimeSlice(); }

  // A file about to be written anew where one may stand (a shell link's save): journalled as
  // created or as replaced; false when it cannot be (a read-only file, one in use).
  bool PrepareOverwrite(const std::string& path);
  // After a write prepared above failed: the file as it was.
  void OverwriteFailed(const std::string& path);

 private:
  // Writes the record to the journal file, then keeps it; false when the file cannot take it
  // (the change is then not made).
  bool Note(const TJournalRecord& record);
  void Forget() { Done.pop_back(); }
  std::string Full(const std::string& path) { return Inner.ExpandFileName(path); }
  bool Owned(const std::string& full) const;
  void Own(const std::string& full);
  std::string BackupName(const std::string& full);
  bool JournalProfile(const std::string& file);
  bool JournalKeys(TRegRoot root, const std::string& subKey);
  bool CloseFile();

  TPlatform& Inner;
  const std::string JournalFile;
  std::unique_ptr<TFileStream> File;
  std::vector<TJournalRecord> Done;
  std::vector<std::string> Mine;  // upper-cased files this run wrote, moved in or kept a copy of
};

// Finishes what a run that was cut off left in its journal file: the undo of a run that had not
// finished, or the deletion of the backups of one that had (its journal ends in a line "C").
// Then deletes the file. What could not be done; nothing when there is no journal file.
std::vector<std::string> UndoInterruptedRun(TPlatform& os, const std::string& journalFile);

}  // namespace zut
