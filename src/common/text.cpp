/*
 * Byte-wise helpers without shared state: ASCII case mapping, splitting and joining of backslash
 * paths, and the formatting of numbers and messages. The case functions leave bytes from 0x80 up
 * alone, so UTF-8 sequences survive them. Both path extractors cut at NameStart, so folder part
 * plus name part gives the path back.
 */
#include "common/text.h"

#include "common/utf8.h"

namespace zut {

char UpCaseChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

static char LowCaseChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpCaseChar(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowCaseChar(c);
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpCaseChar(a[i]) != UpCaseChar(b[i])) return false;
  return true;
}

// The index after the last separator: 5 for "C:\a\b.txt", 2 for "C:x", 0 without one.
static size_t NameStart(std::string_view path) {
  size_t p = path.find_last_of("\\:");
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string ExtractFileName(std::string_view path) {
  return std::string(path.substr(NameStart(path)));
}

std::string ExtractFilePath(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

std::string ExcludeTrailingBackslash(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  // An empty folder still gets the separator: "" and "x" give "\x".
  std::string r = ExcludeTrailingBackslash(folder);
  r += '\\';
  r += name;
  return r;
}

std::string FormatMessage1(std::string_view pattern, std::string_view arg) {
  std::string r(pattern);
  size_t p = r.find("%s");
  // A pattern without "%s" comes back unchanged and the argument is dropped.
  if (p != std::string::npos) r.replace(p, 2, arg);
  return r;
}

std::string HexText(uint32_t value) {
  std::string text(8, '0');
  // Fills from the right, lowest four bits first, so leading zeros stay: 0x1F gives "0000001F".
  for (int i = 7; i >= 0; --i, value >>= 4) text[i] = "0123456789ABCDEF"[value & 0xF];
  return text;
}

std::string PrintableText(std::string_view text) {
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // When n is not 0, a lead byte of C2 means a two-byte sequence, so the look at text[i + 1]
    // below stays inside the text.
    const size_t n = Utf8SequenceLength(text, i);
    // C0 and C1 controls (U+0080..U+009F are C2 80..C2 9F), and bytes that are not UTF-8.
    const bool control = n == 0 || b < 0x20 || b == 0x7F ||
                         (b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (!control) {
      shown.append(text, i, n);
    } else {
      // Each byte is escaped by itself, keeping the last two of HexText's eight digits: C2 85
      // shows as \xC2\x85.
      for (size_t k = 0; k < (n ? n : 1); ++k)
        shown += "\\x" + HexText(static_cast<unsigned char>(text[i + k])).substr(6);
    }
    // A malformed byte has n = 0 and must still advance by one, or the loop would not end.
    i += n ? n : 1;
  }
  return shown;
}

std::string DecimalText(int64_t value) { return std::to_string(static_cast<long long>(value)); }

}  // namespace zut
