/*
 * Turns a journal record into one line of text and back, and words a record for messages. A line
 * holds seven tab-separated fields: the kind's letter, three escaped strings and three decimal
 * numbers. Parsing checks the field count, kind, escapes and number ranges, and refuses the line
 * if one is wrong.
 */
#include "wizard/journal_record.h"

#include <vector>

#include "common/text.h"

namespace zut {

namespace {

const char kSeparator = '\t';
// The letters are the TJournalKind values themselves, cast both ways, so a new kind needs its
// letter here or its lines are refused.
const char kKinds[] = "DFRMXAPKVW";

std::string Escape(const std::string& field) {
  std::string r;
  for (char c : field) {
    // Unsigned, so bytes above 127 are not taken for control characters. A tab becomes %09 and a
    // percent sign %25, which keeps separators and line breaks out of a field.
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

bool Unescape(const std::string& field, std::string& out) {
  out.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    // Both hex digits must be there: "a%0" fails, as 1 + 2 reaches its size of 3.
    if (i + 2 >= field.size()) return false;
    const int hi = HexDigit(field[i + 1]), lo = HexDigit(field[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

}  // namespace

// Other alone does not prove a backup, since registry records keep the value's name in it.
bool HasBackup(const TJournalRecord& r) {
  return (r.Kind == TJournalKind::jkReplaced || r.Kind == TJournalKind::jkDeleted ||
          r.Kind == TJournalKind::jkProfile) &&
         !r.Other.empty();
}

bool ParseJournalNumber(const std::string& text, int64_t& value) {
  const bool negative = !text.empty() && text[0] == '-';
  const size_t start = negative ? 1 : 0;
  // Refuses an empty text and a lone minus. Eighteen digits always fit an int64_t, so the loop
  // below cannot overflow.
  if (text.size() <= start || text.size() - start > 18) return false;
  value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  return true;
}

std::string JournalLine(const TJournalRecord& r) {
  std::string line(1, static_cast<char>(r.Kind));
  for (const std::string* f : {&r.Path, &r.Other, &r.Value}) line += kSeparator + Escape(*f);
  for (int64_t n : {int64_t{r.Number}, int64_t{r.Date}, r.Size})
    line += kSeparator + DecimalText(n);
  return line;
}

// Use r only when this returns true: a line refused late has already overwritten some of its
// members.
bool ParseJournalLine(const std::string& line, TJournalRecord& r) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find(kSeparator, start);
    fields.push_back(
        line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 7 || fields[0].size() != 1 ||
      std::string(kKinds).find(fields[0][0]) == std::string::npos)
    return false;
  r.Kind = static_cast<TJournalKind>(fields[0][0]);
  int64_t number = 0, date = 0;
  if (!Unescape(fields[1], r.Path) || !Unescape(fields[2], r.Other) ||
      !Unescape(fields[3], r.Value) || !ParseJournalNumber(fields[4], number) ||
      !ParseJournalNumber(fields[5], date) || !ParseJournalNumber(fields[6], r.Size) ||
      number < 0 || number > 0xFFFFFFFF || date < INT32_MIN || date > INT32_MAX)
    return false;
  // A registry record's number is its root: 0 HKEY_LOCAL_MACHINE, 1 HKEY_CURRENT_USER.
  if ((r.Kind == TJournalKind::jkKey || r.Kind == TJournalKind::jkValue ||
       r.Kind == TJournalKind::jkNumber) &&
      number > 1)
    return false;
  // The range checks above make both narrowing casts lossless.
  r.Number = static_cast<uint32_t>(number);
  r.Date = static_cast<int32_t>(date);
  return true;
}

// A registry value reads like "HKEY_CURRENT_USER\Path value Name", a key without the last part.
std::string JournalSubject(const TJournalRecord& r) {
  if (r.Kind == TJournalKind::jkKey || r.Kind == TJournalKind::jkValue ||
      r.Kind == TJournalKind::jkNumber) {
    const bool machine = r.Number == 0;
    return std::string(machine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") + r.Path +
           (r.Kind == TJournalKind::jkKey ? "" : " value " + r.Other);
  }
  // A file kept or moved under another name: where it is now.
  if (!r.Other.empty()) return r.Path + " (now " + r.Other + ")";
  return r.Path;
}

}  // namespace zut
