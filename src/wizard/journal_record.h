// One change of the installation run as its journal keeps it, and its text form: one line per
// record, stored in the journal's HKLM key (see journal_store.h).
#pragma once

#include <cstdint>
#include <string>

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
  // A backup (Other of R, X and P): its size and Date its date when the run made it, so that a
  // later start can tell the run's own backup from a file put there since (-1: no backup).
  int64_t Size = -1;
};

// Whether the record names a backup the run kept of a file (in Other).
bool HasBackup(const TJournalRecord& record);

// One line: the kind, then the fields separated by tabs; control characters and "%" in a field
// as "%" and two hexadecimal digits.
std::string JournalLine(const TJournalRecord& record);
// False for a line that is not a record.
bool ParseJournalLine(const std::string& line, TJournalRecord& record);
// A decimal number of up to eighteen digits, with an optional minus sign (the record's numbers).
bool ParseJournalNumber(const std::string& text, int64_t& value);

// What a change is about, as a message names it when it could not be undone: the path (and where
// a kept or moved file is now), or the registry key (and value).
std::string JournalSubject(const TJournalRecord& record);

}  // namespace zut
