/*
 * Reads, edits and rebuilds INI text as a list of raw lines, parsing a line again each time it is
 * looked at, so comments and odd spacing survive edits elsewhere. On top of that, the file class
 * loads, edits and saves a whole file within one call, while TConfigFile loads once and keeps its
 * text in memory until Save. SetString leaves behind a record of line indexes for the section it
 * wrote last, and the calls that remove lines must drop that record first. The file name matcher
 * near the end stands apart from the rest.
 */
#include "platform/profile_text.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "common/text.h"
#include "common/utf8.h"

namespace zut {

namespace {

// Control-Z, the DOS end-of-file mark, counts as a blank, so a file that ends in one gains no
// stray entry from it.
bool IsProfileBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

enum class TLineKind { lkOther, lkSection, lkEntry };

struct TParsedLine {
  TLineKind Kind = TLineKind::lkOther;
  std::string_view Name;   // section or key name
  std::string_view Value;  // entries only
  bool HasValue = false;
};

// The names and values returned are views into raw, so they hold only while that line is neither
// changed nor moved. For " Key = a=b ; x " the name is "Key" and the value "a=b ; x": the first
// "=" splits, and a semicolon starts a comment only at the front of a line.
TParsedLine ParseLine(std::string_view raw) {
  TParsedLine r;
  std::string_view s = TrimProfileBlanks(raw);
  if (s.empty() || s.front() == ';') return r;
  if (s.front() == '[') {
    // The last bracket closes the name, so "[a]b] tail" names the section "a]b" and the tail is
    // ignored. Without a closing bracket the rest of the line is the name.
    size_t close = s.rfind(']');
    std::string_view inner = close == std::string_view::npos ? s.substr(1) : s.substr(1, close - 1);
    r.Kind = TLineKind::lkSection;
    r.Name = TrimProfileBlanks(inner);
    return r;
  }
  r.Kind = TLineKind::lkEntry;
  size_t eq = s.find('=');
  if (eq == std::string_view::npos) {
    // A line without "=" is still an entry, with the whole line as its name. HasValue stays false,
    // which tells it from "Key=", whose value is present but empty.
    r.Name = s;
  } else {
    r.Name = TrimProfileBlanks(s.substr(0, eq));
    r.Value = TrimProfileBlanks(s.substr(eq + 1));
    r.HasValue = true;
  }
  return r;
}

}  // namespace

std::string_view TrimProfileBlanks(std::string_view s) {
  while (!s.empty() && IsProfileBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsProfileBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string ProfileValueOut(std::string_view value, size_t maxChars) {
  // One matching pair comes off, so ""a"" in doubled quotes keeps its inner pair. The length test
  // stops a lone quote from being taken as both ends of a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  // The cut comes after the quotes are gone: "abc" in quotes with maxChars 2 gives ab.
  return std::string(value.substr(0, maxChars));
}

// Lines are kept without their line ends. A final line feed adds no empty line, so "a\r\nb" and
// "a\r\nb\r\n" both give two lines.
TProfileText::TProfileText(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Lines.emplace_back(line);
    // Without another line feed, start jumps to the end of the text, which ends the loop after the
    // last line.
    start = nl == std::string_view::npos ? text.size() : nl + 1;
  }
}

int TProfileText::FindSection(std::string_view section) const {
  // Names in the file come out of ParseLine trimmed, so the name asked for is trimmed too before
  // the two are compared.
  section = TrimProfileBlanks(section);
  for (size_t i = 0; i < Lines.size(); ++i) {
    TParsedLine p = ParseLine(Lines[i]);
    if (p.Kind == TLineKind::lkSection && SameText(p.Name, section)) return static_cast<int>(i);
  }
  return -1;
}

// The next header of whatever name ends the section, else the end of the text does. The result is
// one past the last line, so with headers at 0 and 4 the first section ends at 4.
int TProfileText::SectionEnd(int header) const {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < Lines.size() && ParseLine(Lines[i]).Kind != TLineKind::lkSection) ++i;
  return static_cast<int>(i);
}

int TProfileText::FindKey(int header, std::string_view key) const {
  key = TrimProfileBlanks(key);
  // The search stays between this header and the next one; a second section of the same name is
  // not looked at.
  int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i) {
    TParsedLine p = ParseLine(Lines[static_cast<size_t>(i)]);
    if (p.Kind == TLineKind::lkEntry && SameText(p.Name, key)) return i;
  }
  return -1;
}

bool TProfileText::GetString(std::string_view section, std::string_view key,
                             std::string& value) const {
  // The value is handed out with its quotes still on; callers that follow the profile rules pass
  // it through ProfileValueOut afterwards. On false, value is left as it was.
  int h = FindSection(section);
  if (h < 0) return false;
  int k = FindKey(h, key);
  if (k < 0) return false;
  TParsedLine p = ParseLine(Lines[static_cast<size_t>(k)]);
  // The first line of a name decides: with "a" followed by "a=1" there is no value, although a
  // later line has one.
  if (!p.HasValue) return false;
  value.assign(p.Value);
  return true;
}

// Line numbers start at 1 while indexes start at 0, which leaves 0 free to mean not found.
int TProfileText::LineOf(std::string_view section, std::string_view key) const {
  int h = FindSection(section);
  if (h < 0) return 0;
  if (key.empty()) return h + 1;
  int k = FindKey(h, key);
  return k < 0 ? 0 : k + 1;
}

std::vector<std::string> TProfileText::Keys(std::string_view section) const {
  std::vector<std::string> r;
  // The values are thrown away, so a length of 0 spares copying them.
  for (auto& e : Entries(section, 0)) r.push_back(std::move(e.Key));
  return r;
}

std::vector<TProfileEntry> TProfileText::Entries(std::string_view section,
                                                 size_t maxChars) const {
  std::vector<TProfileEntry> r;
  int h = FindSection(section);
  if (h < 0) return r;
  int end = SectionEnd(h);
  // Per upper-cased name, the first line of that name: GetString reads that line (and finds no
  // value when it has no "="), while the listing names the first line that has one.
  struct TFirst {
    int Line;
    bool HasValue;
    bool Listed;
  };
  std::unordered_map<std::string, TFirst> first;
  for (int i = h + 1; i < end; ++i) {
    TParsedLine p = ParseLine(Lines[static_cast<size_t>(i)]);
    if (p.Kind != TLineKind::lkEntry || p.Name.empty()) continue;
    auto [it, fresh] = first.try_emplace(UpperCase(p.Name), TFirst{i + 1, p.HasValue, false});
    // A line without "=" is no entry for the listing, as with the system call.
    if (!p.HasValue || it->second.Listed) continue;
    it->second.Listed = true;
    // When the first line of the name has a value it is listed at once, so p is then that very
    // line and its value is the one GetString finds.
    r.push_back({std::string(p.Name),
                 it->second.HasValue ? ProfileValueOut(p.Value, maxChars) : std::string(),
                 it->second.Line});
    (void)fresh;
  }
  return r;
}

std::vector<std::string> TProfileText::Sections() const {
  std::vector<std::string> r;
  for (const auto& line : Lines) {
    TParsedLine p = ParseLine(line);
    if (p.Kind != TLineKind::lkSection) continue;
    bool seen = false;
    // Repeated sections are merged regardless of case, and the spelling met first is kept.
    for (const auto& s : r) seen = seen || SameText(s, p.Name);
    if (!seen) r.emplace_back(p.Name);
  }
  return r;
}

// header must be the index of a header line in Lines. The record stays true as long as lines are
// added only by SetString, which updates it.
void TProfileText::RememberSection(std::string upperSection, int header) {
  Written.Section = std::move(upperSection);
  Written.Header = header;
  Written.End = SectionEnd(header);
  Written.KeyLines.clear();
  for (int i = header + 1; i < Written.End; ++i) {
    TParsedLine p = ParseLine(Lines[static_cast<size_t>(i)]);
    // For duplicate keys the first line stays in the map, so SetString changes the line that
    // GetString reads.
    if (p.Kind == TLineKind::lkEntry) Written.KeyLines.try_emplace(UpperCase(p.Name), i);
  }
}

void TProfileText::SetString(std::string_view section, std::string_view key,
                             std::string_view value) {
  key = TrimProfileBlanks(key);
  // Leading blanks of a written value are dropped, as the profile API does.
  while (!value.empty() && IsProfileBlank(value.front())) value.remove_prefix(1);
  std::string entry = std::string(key) + "=" + std::string(value);
  std::string upperSection = UpperCase(TrimProfileBlanks(section));
  // The record is used only when it belongs to this section; otherwise the section is looked up in
  // the lines and becomes the new record.
  if (Written.Header < 0 || Written.Section != upperSection) {
    int h = FindSection(section);
    if (h < 0) {
      // A new section is set off by one blank line, unless the text is empty or already ends in a
      // blank line.
      if (!Lines.empty() && !TrimProfileBlanks(Lines.back()).empty()) Lines.emplace_back();
      std::string header = "[";
      header += TrimProfileBlanks(section);
      header += ']';
      Lines.push_back(std::move(header));
      Lines.push_back(entry);
      // The header and its first entry were just added, so the header lies two from the end: with
      // 7 lines now, its index is 5.
      RememberSection(std::move(upperSection), static_cast<int>(Lines.size()) - 2);
      return;
    }
    RememberSection(std::move(upperSection), h);
  }
  const int h = Written.Header;
  const auto found = Written.KeyLines.find(UpperCase(key));
  if (found != Written.KeyLines.end()) {
    // Keep the spelling of the name already in the file.
    const int k = found->second;
    TParsedLine p = ParseLine(Lines[static_cast<size_t>(k)]);
    // p.Name points into the line being replaced. The new text is built in full before the
    // assignment, so the name is still readable when it is copied.
    Lines[static_cast<size_t>(k)] = std::string(p.Name) + "=" + std::string(value);
    return;
  }
  // After the last non-blank line of the section, so the blank line before the next one stays
  // (only blank lines lie behind it in the section, so no key's line moves).
  int at = Written.End;
  while (at > h + 1 && TrimProfileBlanks(Lines[static_cast<size_t>(at - 1)]).empty()) --at;
  // With the header at 0, keys at 1 and 2, a blank line at 3 and the end at 4, the entry goes in
  // at 3, the blank line moves to 4 and the end becomes 5.
  Lines.insert(Lines.begin() + at, entry);
  Written.KeyLines.emplace(UpperCase(key), at);
  ++Written.End;
}

bool TProfileText::DeleteKey(std::string_view section, std::string_view key) {
  // Removing a line shifts those behind it, so the remembered indexes would point at wrong lines;
  // the next SetString looks its section up afresh.
  Written = TWritten{};
  int h = FindSection(section);
  if (h < 0) return false;
  int k = FindKey(h, key);
  if (k < 0) return false;
  // Only the first line of that name goes; a duplicate further down would be found from then on.
  Lines.erase(Lines.begin() + k);
  return true;
}

bool TProfileText::EraseSection(std::string_view section) {
  Written = TWritten{};
  int h = FindSection(section);
  if (h < 0) return false;
  // Comments and blank lines up to the next header go with the section.
  Lines.erase(Lines.begin() + h, Lines.begin() + SectionEnd(h));
  return true;
}

// --- Profile files on a platform ---

std::string TProfileFiles::FullName(const std::string& file) {
  // "setup.ini" is looked for in the Windows directory, while ".\setup.ini" is used as it stands.
  if (file.find_first_of("\\/:") == std::string::npos) return JoinPath(Files.GetWindowsDir(), file);
  return file;
}

bool TProfileFiles::Load(const std::string& file, std::string& text) {
  auto s = Files.OpenFile(FullName(file), TFileAccess::faRead, TFileShare::fsDenyNone,
                          TFileDisposition::fdOpenExisting);
  if (!s) return false;
  int64_t size = s->Size();
  // The limit of 1 GiB keeps the size within the 32-bit count that Read takes.
  if (size < 0 || size > (int64_t{1} << 30)) return false;
  text.resize(static_cast<size_t>(size));
  // An empty file counts as loaded without a read, and a short read counts as failure. The text
  // has already been resized by then, so it means nothing after false.
  return text.empty() ||
         s->Read(text.data(), static_cast<int32_t>(text.size())) == static_cast<int32_t>(size);
}

bool TProfileFiles::Save(const std::string& file, const std::string& text) {
  // Others may read the file while it is written, but not write to it.
  auto s = Files.OpenFile(FullName(file), TFileAccess::faWrite, TFileShare::fsDenyWrite,
                          TFileDisposition::fdCreateAlways);
  return s && s->Write(text.data(), static_cast<int32_t>(text.size())) ==
                  static_cast<int32_t>(text.size());
}

// --- The programs' own files ---

std::string ConfigFileText(std::string_view bytes, TPlatform& platform) {
  // The order matters: the mark settles the question, then valid UTF-8 is accepted, which includes
  // plain ASCII, and only what fails both is converted by the platform. The mark is three bytes
  // long.
  if (HasUtf8Bom(bytes)) return std::string(bytes.substr(3));
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return platform.AnsiToUtf8(std::string(bytes));
}

TConfigFile::TConfigFile(std::string path, TPlatform& platform)
    : FilePath(std::move(path)), Files(platform) {
  TProfileFiles reader(platform);
  std::string bytes;
  // The path argument has been moved into FilePath by now, so the member is read here. If loading
  // fails, the profile stays empty.
  WasLoaded = reader.Load(FilePath, bytes);
  if (WasLoaded) Profile = TProfileText(ConfigFileText(bytes, platform));
}

std::string TConfigFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue, size_t maxChars) const {
  std::string value;
  // A found value loses its quotes, while a default keeps them and loses only trailing spaces;
  // both are cut to maxChars.
  if (Profile.GetString(section, key, value)) return ProfileValueOut(value, maxChars);
  while (!defaultValue.empty() && defaultValue.back() == ' ') defaultValue.remove_suffix(1);
  return std::string(defaultValue.substr(0, maxChars));
}

bool TConfigFile::Save(std::string_view more) {
  std::string text = kUtf8Bom + Profile.Text();
  // The added text goes to the file alone and is not kept in Profile, so a later Save must be
  // given it again.
  text += more;
  return TProfileFiles(Files).Save(FilePath, text);
}

bool TProfileFiles::LoadText(const std::string& file, std::string& text, bool& utf16) {
  std::string bytes;
  if (!Load(file, bytes)) return false;
  // For a file shorter than two bytes the comparison fails, so an empty file is taken as ANSI.
  utf16 = bytes.compare(0, 2, "\xFF\xFE") == 0;
  if (!utf16) {
    text = Windows1252ToUtf8(bytes);
    return true;
  }
  // Little-endian units after the mark; an odd last byte is no unit.
  std::u16string units;
  // The low byte comes first: after the mark, bytes 41 00 give the unit 0x0041, the letter A.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    units += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                   (static_cast<uint8_t>(bytes[i + 1]) << 8));
  text = Utf16ToUtf8(units);
  return true;
}

bool TProfileFiles::SaveText(const std::string& file, const std::string& text, bool utf16) {
  std::string bytes;
  // A file that was UTF-16 stays so. Otherwise the text is tried in the ANSI code page first, and
  // UTF-16 is the way out when a character does not fit.
  if (!utf16 && Utf8ToWindows1252(text, bytes)) return Save(file, bytes);
  bytes = "\xFF\xFE";
  for (const char16_t unit : Utf8ToUtf16(text)) {
    // The low byte is written first, as LoadText expects: 0x20AC goes out as AC 20.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return Save(file, bytes);
}

std::string TProfileFiles::GetString(const std::string& file, const std::string& section,
                                     const std::string& key, const std::string& defaultValue,
                                     size_t maxChars) {
  std::string text, value;
  bool utf16 = false;
  // The file is read anew for each call, so changes made by other programs are seen. A file that
  // cannot be loaded gives the default, just like a missing key.
  if (LoadText(file, text, utf16) && TProfileText(text).GetString(section, key, value))
    return ProfileValueOut(value, maxChars);
  // The default loses trailing blanks, as with the system call.
  std::string def = defaultValue;
  while (!def.empty() && def.back() == ' ') def.pop_back();
  return def.substr(0, maxChars);
}

std::vector<std::string> TProfileFiles::Keys(const std::string& file, const std::string& section) {
  std::string text;
  bool utf16 = false;
  if (!LoadText(file, text, utf16)) return {};
  return TProfileText(text).Keys(section);
}

std::vector<std::string> TProfileFiles::Sections(const std::string& file) {
  std::string text;
  bool utf16 = false;
  if (!LoadText(file, text, utf16)) return {};
  return TProfileText(text).Sections();
}

bool TProfileFiles::WriteString(const std::string& file, const std::string& section,
                                const std::string& key, const std::string& value) {
  std::string text;
  bool utf16 = false;
  // A missing file starts as empty text and is created by the save. One that exists but cannot be
  // read stops the call, since saving would replace its content with this one entry.
  if (Files.FileExists(FullName(file)) && !LoadText(file, text, utf16)) return false;
  TProfileText t(text);
  t.SetString(section, key, value);
  return SaveText(file, t.Text(), utf16);
}

bool TProfileFiles::DeleteKey(const std::string& file, const std::string& section,
                              const std::string& key) {
  std::string text;
  bool utf16 = false;
  if (!LoadText(file, text, utf16)) return false;
  TProfileText t(text);
  // A key that was not there counts as success and the file is not rewritten; a file that cannot
  // be loaded gives false.
  return !t.DeleteKey(section, key) || SaveText(file, t.Text(), utf16);
}

bool TProfileFiles::EraseSection(const std::string& file, const std::string& section) {
  std::string text;
  bool utf16 = false;
  if (!LoadText(file, text, utf16)) return false;
  TProfileText t(text);
  // As with DeleteKey, nothing to erase means success without a write.
  return !t.EraseSection(section) || SaveText(file, t.Text(), utf16);
}

// --- File name masks ---

namespace {
bool WildMatch(const char* p, const char* n) {
  while (*p) {
    if (*p == '*') {
      while (*p == '*') ++p;
      // A star at the end of the mask takes whatever is left, even nothing.
      if (!*p) return true;
      // The rest of the mask is tried at each remaining position. It begins with a character other
      // than a star, so it needs at least one character of the name and the end need not be tried.
      for (const char* s = n; *s; ++s)
        if (WildMatch(p, s)) return true;
      return false;
    }
    if (!*n) return false;
    if (*p != '?' && UpCaseChar(*p) != UpCaseChar(*n)) return false;
    ++p;
    ++n;
  }
  return *n == 0;
}
}  // namespace

bool MatchesFileMask(const std::string& mask, const std::string& name) {
  if (WildMatch(mask.c_str(), name.c_str())) return true;
  // The special rules below are for names without a dot; others must match the mask as written.
  if (name.find('.') != std::string::npos) return false;
  // For "readme" and "*.*" the ending ".*" is dropped, and the remaining "*" matches.
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0)
    return WildMatch(mask.substr(0, mask.size() - 2).c_str(), name.c_str());
  if (!mask.empty() && mask.back() == '.')
    return WildMatch(mask.substr(0, mask.size() - 1).c_str(), name.c_str());
  return false;
}

std::string TProfileText::Text() const {
  std::string r;
  for (const auto& line : Lines) {
    r += line;
    // The last line gets a line end too, and line feeds that stood alone when read come out as CR
    // LF.
    r += "\r\n";
  }
  return r;
}

}  // namespace zut
