#include "wizard/install_journal.h"

#include <algorithm>
#include <utility>

#include "common/text.h"

namespace zut {

namespace {

const char kSeparator = '\t';
const char kCommitted = 'C';

std::string Escape(const std::string& field) {
  std::string r;
  for (char c : field) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || c == '%') {
      static const char kHex[] = "0123456789ABCDEF";
      r += '%';
      r += kHex[u >> 4];
      r += kHex[u & 15];
    } else {
      r += c;
    }
  }
  return r;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = UpCaseChar(c);
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A decimal number of up to nine digits, with an optional minus sign.
bool ParseNumber(const std::string& text, int64_t& value) {
  const bool negative = !text.empty() && text[0] == '-';
  const size_t start = negative ? 1 : 0;
  if (text.size() <= start || text.size() - start > 10) return false;
  value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  return true;
}

bool Unescape(const std::string& field, std::string& out) {
  out.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    if (i + 2 >= field.size()) return false;
    const int hi = HexDigit(field[i + 1]), lo = HexDigit(field[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool Exists(TPlatform& os, const std::string& path) {
  return os.GetFileAttributes(path) != faInvalid;
}

// A file deleted even when it is read-only: the run's own files and the backups.
bool RemoveFile(TPlatform& os, const std::string& path) {
  if (!Exists(os, path)) return true;
  os.SetFileAttributes(path, faNormal);
  return os.DeleteFile(path);
}

bool SetDate(TPlatform& os, const std::string& path, int32_t date) {
  auto s = os.OpenFile(path, TFileAccess::faWrite, TFileShare::fsExclusive,
                       TFileDisposition::fdOpenExisting);
  return s && s->SetDosDateTime(date);
}

bool GetDate(TPlatform& os, const std::string& path, int32_t& date) {
  auto s = os.OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyNone,
                       TFileDisposition::fdOpenExisting);
  return s && s->GetDosDateTime(date);
}

// A copy that looks as the original does: bytes, date and attributes.
bool CopyAsItIs(TPlatform& os, const std::string& from, const std::string& to) {
  const uint32_t attributes = os.GetFileAttributes(from);
  int32_t date = 0;
  {
    auto in = os.OpenFile(from, TFileAccess::faRead, TFileShare::fsDenyNone,
                          TFileDisposition::fdOpenExisting);
    if (!in || !in->GetDosDateTime(date)) return false;
    auto out = os.OpenFile(to, TFileAccess::faWrite, TFileShare::fsExclusive,
                           TFileDisposition::fdCreateAlways);
    if (!out) return false;
    std::vector<uint8_t> buffer(8192);
    bool ok = true;
    for (;;) {
      const int32_t got = in->Read(buffer.data(), static_cast<int32_t>(buffer.size()));
      if (got < 0 || (got > 0 && out->Write(buffer.data(), got) != got)) {
        ok = false;
        break;
      }
      if (got == 0) break;
    }
    if (!ok || !out->SetDosDateTime(date)) {
      out.reset();
      os.DeleteFile(to);
      return false;
    }
  }
  if (attributes == faNormal || os.SetFileAttributes(to, attributes)) return true;
  RemoveFile(os, to);
  return false;
}

// The backup back in place of what the run left at path.
bool Restore(TPlatform& os, const std::string& path, const std::string& backup) {
  if (!Exists(os, backup)) return true;
  return RemoveFile(os, path) && os.RenameFile(backup, path);
}

TRegRoot RootOf(const TJournalRecord& r) { return static_cast<TRegRoot>(r.Number); }

std::string RootName(const TJournalRecord& r) {
  return RootOf(r) == TRegRoot::rrLocalMachine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\";
}

}  // namespace

std::string JournalLine(const TJournalRecord& r) {
  std::string line(1, static_cast<char>(r.Kind));
  for (const std::string* f : {&r.Path, &r.Other, &r.Value}) line += kSeparator + Escape(*f);
  line += kSeparator + DecimalText(r.Number) + kSeparator + DecimalText(r.Date);
  return line;
}

bool ParseJournalLine(const std::string& line, TJournalRecord& r) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find(kSeparator, start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 6 || fields[0].size() != 1 ||
      std::string("DFRMXAPKVW").find(fields[0][0]) == std::string::npos)
    return false;
  r.Kind = static_cast<TJournalKind>(fields[0][0]);
  int64_t number = 0, date = 0;
  if (!Unescape(fields[1], r.Path) || !Unescape(fields[2], r.Other) ||
      !Unescape(fields[3], r.Value) || !ParseNumber(fields[4], number) ||
      !ParseNumber(fields[5], date))
    return false;
  r.Number = static_cast<uint32_t>(number);
  r.Date = static_cast<int32_t>(date);
  return true;
}

bool UndoJournalRecord(TPlatform& os, const TJournalRecord& r) {
  switch (r.Kind) {
    case TJournalKind::jkFolder:
      return !os.DirectoryExists(r.Path) || os.RemoveDir(r.Path);
    case TJournalKind::jkFile:
      return RemoveFile(os, r.Path);
    case TJournalKind::jkReplaced:
    case TJournalKind::jkProfile:
      return r.Other.empty() ? RemoveFile(os, r.Path) : Restore(os, r.Path, r.Other);
    case TJournalKind::jkDeleted:
      return !Exists(os, r.Other) || Exists(os, r.Path) || os.RenameFile(r.Other, r.Path);
    case TJournalKind::jkMoved: {
      // Other is where the file went; back to where it was, with its date and attributes.
      if (!Exists(os, r.Other) || Exists(os, r.Path)) return true;
      if (!os.RenameFile(r.Other, r.Path)) return false;
      os.SetFileAttributes(r.Path, faNormal);
      const bool dated = SetDate(os, r.Path, r.Date);
      return os.SetFileAttributes(r.Path, r.Number & ~faDirectory) && dated;
    }
    case TJournalKind::jkAttributes:
      return !Exists(os, r.Path) || os.SetFileAttributes(r.Path, r.Number & ~faDirectory);
    case TJournalKind::jkKey:
      return !os.RegKeyExists(RootOf(r), r.Path) || os.RegDeleteKey(RootOf(r), r.Path);
    case TJournalKind::jkValue: {
      std::string now;
      const bool present = os.RegGetString(RootOf(r), r.Path, r.Other, now);
      return r.Date ? (present && now == r.Value) ||
                          os.RegSetString(RootOf(r), r.Path, r.Other, r.Value)
                    : !present || os.RegDeleteValue(RootOf(r), r.Path, r.Other);
    }
    case TJournalKind::jkNumber: {
      uint32_t now = 0;
      int64_t before = 0;
      const bool present = os.RegGetDword(RootOf(r), r.Path, r.Other, now);
      if (r.Date && !ParseNumber(r.Value, before)) return false;
      return r.Date ? (present && now == static_cast<uint32_t>(before)) ||
                          os.RegSetDword(RootOf(r), r.Path, r.Other, static_cast<uint32_t>(before))
                    : !present || os.RegDeleteValue(RootOf(r), r.Path, r.Other);
    }
  }
  return true;
}

std::string JournalSubject(const TJournalRecord& r) {
  if (r.Kind == TJournalKind::jkKey || r.Kind == TJournalKind::jkValue ||
      r.Kind == TJournalKind::jkNumber)
    return RootName(r) + r.Path + (r.Kind == TJournalKind::jkKey ? "" : " value " + r.Other);
  // A file kept or moved under another name: where it is now.
  if (!r.Other.empty()) return r.Path + " (now " + r.Other + ")";
  return r.Path;
}

TInstallJournal::TInstallJournal(TPlatform& inner, std::string journalFile)
    : Inner(inner), JournalFile(std::move(journalFile)) {}

TInstallJournal::~TInstallJournal() = default;

bool TInstallJournal::Note(const TJournalRecord& record) {
  if (!File) {
    File = Inner.OpenFile(JournalFile, TFileAccess::faWrite, TFileShare::fsDenyWrite,
                          TFileDisposition::fdCreateAlways);
    if (!File) return false;
  }
  const std::string line = JournalLine(record) + "\r\n";
  if (File->Write(line.data(), static_cast<int32_t>(line.size())) !=
      static_cast<int32_t>(line.size()))
    return false;
  Done.push_back(record);
  return true;
}

bool TInstallJournal::Owned(const std::string& full) const {
  return std::find(Mine.begin(), Mine.end(), UpperCase(full)) != Mine.end();
}

void TInstallJournal::Own(const std::string& full) {
  if (!Owned(full)) Mine.push_back(UpperCase(full));
}

std::string TInstallJournal::BackupName(const std::string& full) {
  std::string name = full + ".zbk";
  for (int n = 2; Exists(Inner, name); ++n) name = full + ".zbk" + DecimalText(n);
  return name;
}

bool TInstallJournal::CloseFile() {
  File.reset();
  return !Exists(Inner, JournalFile) || Inner.DeleteFile(JournalFile);
}

std::vector<std::string> TInstallJournal::Undo() {
  std::vector<std::string> left;
  for (auto r = Done.rbegin(); r != Done.rend(); ++r)
    if (!UndoJournalRecord(Inner, *r)) left.push_back(JournalSubject(*r));
  Done.clear();
  Mine.clear();
  // What could not be undone is named in the journal file too, for a later look.
  if (left.empty() && !CloseFile()) left.push_back(JournalFile);
  return left;
}

bool CommitJournalRecord(TPlatform& os, const TJournalRecord& r) {
  switch (r.Kind) {
    case TJournalKind::jkReplaced:
      return r.Other.empty() || !Exists(os, r.Other) ||
             (Exists(os, r.Path) ? RemoveFile(os, r.Other) : os.RenameFile(r.Other, r.Path));
    case TJournalKind::jkDeleted:
    case TJournalKind::jkProfile:
      return r.Other.empty() || RemoveFile(os, r.Other);
    default:
      return true;
  }
}

std::vector<std::string> TInstallJournal::Commit() {
  std::vector<std::string> left;
  // From this line on the journal is not to be undone, only finished: a next start that finds
  // it deletes the backups. Without the line the journal must not outlive the commit.
  const std::string line = std::string(1, kCommitted) + "\r\n";
  if (File && File->Write(line.data(), static_cast<int32_t>(line.size())) !=
                  static_cast<int32_t>(line.size()) &&
      !CloseFile())
    return {JournalFile};
  for (const auto& r : Done)
    if (!CommitJournalRecord(Inner, r)) left.push_back(r.Other);
  Done.clear();
  Mine.clear();
  if (!CloseFile()) left.push_back(JournalFile);
  return left;
}

bool TInstallJournal::SetFileAttributes(const std::string& path, uint32_t attributes) {
  const std::string full = Full(path);
  const uint32_t before = Inner.GetFileAttributes(full);
  if (Owned(full) || before == faInvalid) return Inner.SetFileAttributes(path, attributes);
  if (!Note({TJournalKind::jkAttributes, full, "", "", before, 0})) return false;
  if (Inner.SetFileAttributes(path, attributes)) return true;
  Forget();
  return false;
}

bool TInstallJournal::CreateDir(const std::string& path) {
  const std::string full = Full(path);
  if (Exists(Inner, full)) return Inner.CreateDir(path);
  if (!Note({TJournalKind::jkFolder, full, "", "", 0, 0})) return false;
  if (Inner.CreateDir(path)) return true;
  Forget();
  return false;
}

bool TInstallJournal::DeleteFile(const std::string& path) {
  const std::string full = Full(path);
  const uint32_t attributes = Inner.GetFileAttributes(full);
  if (Owned(full) || attributes == faInvalid || (attributes & faDirectory))
    return Inner.DeleteFile(path);
  // Deleting a read-only file fails; kept as a backup it would not.
  if (attributes & faReadOnly) return false;
  const std::string backup = BackupName(full);
  if (!Note({TJournalKind::jkDeleted, full, backup, "", 0, 0})) return false;
  if (Inner.RenameFile(full, backup)) return true;
  Forget();
  return false;
}

bool TInstallJournal::RenameFile(const std::string& from, const std::string& to) {
  const std::string fromFull = Full(from), toFull = Full(to);
  const uint32_t attributes = Inner.GetFileAttributes(fromFull);
  // Nothing to journal when the rename cannot happen anyway.
  if (attributes == faInvalid || Exists(Inner, toFull)) return Inner.RenameFile(from, to);
  // The run moves files only: a folder, or a file whose date cannot be read, is refused.
  int32_t date = 0;
  if ((attributes & faDirectory) || !GetDate(Inner, fromFull, date)) return false;
  if (!Note({TJournalKind::jkMoved, fromFull, toFull, "", attributes, date})) return false;
  if (Inner.RenameFile(fromFull, toFull)) {
    Own(toFull);
    return true;
  }
  Forget();
  return false;
}

std::unique_ptr<TFileStream> TInstallJournal::OpenFile(const std::string& path,
                                                       TFileAccess access, TFileShare share,
                                                       TFileDisposition disposition) {
  const std::string full = Full(path);
  if (access == TFileAccess::faRead || Owned(full))
    return Inner.OpenFile(path, access, share, disposition);
  const uint32_t attributes = Inner.GetFileAttributes(full);
  if (attributes != faInvalid && (attributes & faDirectory))
    return Inner.OpenFile(path, access, share, disposition);
  const bool exists = attributes != faInvalid;
  const bool create = disposition == TFileDisposition::fdCreateAlways;
  if (!exists && !create) return nullptr;
  if (exists && (attributes & faReadOnly)) return nullptr;
  if (!exists) {
    if (!Note({TJournalKind::jkFile, full, "", "", 0, 0})) return nullptr;
  } else {
    // A file written anew is kept by a rename; one changed in place by a copy.
    const std::string backup = BackupName(full);
    if (!Note({TJournalKind::jkReplaced, full, backup, "", 0, 0})) return nullptr;
    if (create ? !Inner.RenameFile(full, backup) : !CopyAsItIs(Inner, full, backup)) {
      Forget();
      return nullptr;
    }
  }
  auto stream = Inner.OpenFile(path, access, share, disposition);
  if (stream) {
    Own(full);
    return stream;
  }
  UndoJournalRecord(Inner, Done.back());
  Forget();
  return nullptr;
}

bool TInstallJournal::PrepareOverwrite(const std::string& path) {
  const std::string full = Full(path);
  if (Owned(full)) return true;
  const uint32_t attributes = Inner.GetFileAttributes(full);
  if (attributes == faInvalid) {
    if (!Note({TJournalKind::jkFile, full, "", "", 0, 0})) return false;
  } else {
    if (attributes & (faReadOnly | faDirectory)) return false;
    const std::string backup = BackupName(full);
    if (!Note({TJournalKind::jkReplaced, full, backup, "", 0, 0})) return false;
    if (!Inner.RenameFile(full, backup)) {
      Forget();
      return false;
    }
  }
  Own(full);
  return true;
}

void TInstallJournal::OverwriteFailed(const std::string& path) {
  const std::string full = Full(path);
  if (Done.empty() || !SameText(Done.back().Path, full)) return;
  if (UndoJournalRecord(Inner, Done.back())) {
    Forget();
    Mine.erase(std::remove(Mine.begin(), Mine.end(), UpperCase(full)), Mine.end());
  }
}

bool TInstallJournal::JournalProfile(const std::string& file) {
  // Where the profile functions put a bare name: the Windows folder.
  const std::string full =
      Full(file.find_first_of("\\/:") == std::string::npos
               ? ExcludeTrailingBackslash(Inner.GetWindowsDir()) + "\\" + file
               : file);
  if (Owned(full)) return true;
  if (!Exists(Inner, full)) {
    if (!Note({TJournalKind::jkProfile, full, "", "", 0, 0})) return false;
  } else {
    const std::string backup = BackupName(full);
    if (!Note({TJournalKind::jkProfile, full, backup, "", 0, 0})) return false;
    if (!CopyAsItIs(Inner, full, backup)) {
      Forget();
      return false;
    }
  }
  Own(full);
  return true;
}

bool TInstallJournal::WriteProfileString(const std::string& file, const std::string& section,
                                         const std::string& key, const std::string& value) {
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
    end = subKey.find('\\', end + 1);
    const std::string key = subKey.substr(0, end);
    if (key.empty() || Inner.RegKeyExists(root, key)) continue;
    if (!Note({TJournalKind::jkKey, key, "", "", static_cast<uint32_t>(root), 0})) return false;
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
  if (!Note({TJournalKind::jkValue, subKey, name, old, static_cast<uint32_t>(root), had ? 1 : 0}))
    return false;
  return Inner.RegSetString(root, subKey, name, value);
}

bool TInstallJournal::RegSetDword(TRegRoot root, const std::string& subKey,
                                  const std::string& name, uint32_t value) {
  if (!JournalKeys(root, subKey)) return false;
  uint32_t old = 0;
  const bool had = Inner.RegGetDword(root, subKey, name, old);
  if (!Note({TJournalKind::jkNumber, subKey, name, had ? DecimalText(old) : "",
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

std::vector<std::string> UndoInterruptedRun(TPlatform& os, const std::string& journalFile) {
  std::string text;
  {
    auto s = os.OpenFile(journalFile, TFileAccess::faRead, TFileShare::fsDenyWrite,
                         TFileDisposition::fdOpenExisting);
    if (!s) return {};
    const int64_t size = s->Size();
    if (size < 0 || size > (int64_t{64} << 20)) return {journalFile};
    text.resize(static_cast<size_t>(size));
    if (!text.empty() &&
        s->Read(text.data(), static_cast<int32_t>(text.size())) != static_cast<int32_t>(size))
      return {journalFile};
  }
  std::vector<TJournalRecord> records;
  bool committed = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    // A last line without its end was cut off while it was written: its change never began.
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end - start);
    TJournalRecord r;
    if (line == std::string(1, kCommitted))
      committed = true;
    else if (ParseJournalLine(line, r))
      records.push_back(r);
    start = end + 2;
  }
  std::vector<std::string> left;
  if (committed) {
    // The run had finished: only its backups are left to delete.
    for (const auto& r : records)
      if (!CommitJournalRecord(os, r)) left.push_back(r.Other);
  } else {
    for (auto r = records.rbegin(); r != records.rend(); ++r)
      if (!UndoJournalRecord(os, *r)) left.push_back(JournalSubject(*r));
  }
  if (left.empty()) os.DeleteFile(journalFile);
  return left;
}

}  // namespace zut
