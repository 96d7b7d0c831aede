// The text of a private profile (INI) file, read and edited with the rules of the Windows profile
// functions. Shared by the backends that have no profile API of their own.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace zut {

// One entry of a section as the profile functions read it.
struct TProfileEntry {
  std::string Key;
  std::string Value;  // quotes removed, cut to the length asked for; "" when the key has none
  int Line = 0;       // 1-based, as LineOf gives it
};

class TProfileText {
 public:
  TProfileText() = default;
  explicit TProfileText(std::string_view text);

  // The value of the first entry of that name in the first section of that name; false when the
  // section or key is missing or the line has no "=". Quotes around the value are removed.
  bool GetString(std::string_view section, std::string_view key, std::string& value) const;
  // Key names of the first section of that name, in file order, the first of duplicates only.
  std::vector<std::string> Keys(std::string_view section) const;
  std::vector<std::string> Sections() const;
  // The keys of Keys, each with the value GetString reads (through ProfileValueOut), in one pass
  // over the section: a list section of thousands of entries costs no more than reading it.
  std::vector<TProfileEntry> Entries(std::string_view section, size_t maxChars = 1023) const;
  // 1-based line number of the entry that GetString reads (or, with an empty key, of the section
  // header); 0 when there is none. For messages that point a setup author at the line.
  int LineOf(std::string_view section, std::string_view key = {}) const;

  // Replaces the value of the first such entry or appends an entry to the section, creating the
  // section at the end when it is missing.
  void SetString(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  bool EraseSection(std::string_view section);

  std::string Text() const;

 private:
  // Index of the header line of the first section named so, or -1.
  int FindSection(std::string_view section) const;
  // Index of the entry line in the section starting at header index, or -1.
  int FindKey(int header, std::string_view key) const;
  // One past the last line that belongs to the section of that header.
  int SectionEnd(int header) const;

  std::vector<std::string> Lines;
  // The section SetString wrote last, so that a list written entry by entry (an uninstall log of
  // thousands of files) costs one look-up per entry, not a pass over the file: its upper-cased
  // name, its header line, the line behind it, and the first line of each of its keys.
  struct TWritten {
    std::string Section;
    int Header = -1;
    int End = -1;
    std::unordered_map<std::string, int> KeyLines;
  } Written;
  void RememberSection(std::string upperSection, int header);
};

// Profile files through a platform's own file primitives, for backends without a profile API.
// A file named without a folder lives in the Windows directory. As with the Windows profile
// functions, a file that starts with the UTF-16 little-endian mark is UTF-16, any other is in the
// ANSI code page (Windows-1252 here); a text that an ANSI file cannot hold turns it into UTF-16
// (a new file too), so that what is written reads back exactly.
class TProfileFiles {
 public:
  explicit TProfileFiles(TPlatform& platform) : Files(platform) {}
  std::string GetString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& defaultValue, size_t maxChars);
  std::vector<std::string> Keys(const std::string& file, const std::string& section);
  std::vector<std::string> Sections(const std::string& file);
  bool WriteString(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value);
  bool DeleteKey(const std::string& file, const std::string& section, const std::string& key);
  bool EraseSection(const std::string& file, const std::string& section);
  // The file's bytes, whole.
  bool Load(const std::string& file, std::string& bytes);
  bool Save(const std::string& file, const std::string& bytes);

 private:
  std::string FullName(const std::string& file);
  // The file's text as UTF-8, and whether the file is UTF-16.
  bool LoadText(const std::string& file, std::string& text, bool& utf16);
  bool SaveText(const std::string& file, const std::string& text, bool utf16);
  TPlatform& Files;
};

// The text of one of the programs' own profile files (install.cfg, uninstall.cfg) as UTF-8: a
// file that starts with the UTF-8 byte-order mark (dropped here) or is UTF-8 throughout is
// UTF-8; any other is in the ANSI code page (older sets), converted by the platform.
std::string ConfigFileText(std::string_view bytes, TPlatform& platform);

// One of the programs' own profile files, read and written by the profile rules above on every
// backend (Windows' profile functions cannot read UTF-8), held in memory between calls: loaded
// once, saved as UTF-8 with the byte-order mark.
class TConfigFile {
 public:
  // A missing file reads as empty; Loaded() tells whether it was there and could be read.
  explicit TConfigFile(std::string path, TPlatform& platform = Platform());
  bool Loaded() const { return WasLoaded; }
  const std::string& Path() const { return FilePath; }
  const TProfileText& Text() const { return Profile; }

  // As the profile functions return a value: quotes removed, cut to maxChars; the default
  // without its trailing blanks.
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue = {}, size_t maxChars = 1023) const;
  std::vector<std::string> Keys(std::string_view section) const { return Profile.Keys(section); }
  std::vector<std::string> Sections() const { return Profile.Sections(); }
  void SetString(std::string_view section, std::string_view key, std::string_view value) {
    Profile.SetString(section, key, value);
  }
  void EraseSection(std::string_view section) { Profile.EraseSection(section); }
  // Writes the whole file, with more text after it (whole lines); false when it cannot be
  // written.
  bool Save(std::string_view more = {});

 private:
  std::string FilePath;
  TPlatform& Files;
  TProfileText Profile;
  bool WasLoaded = false;
};

// Case-insensitive file name mask as the find functions use it: "*" any run, "?" one character;
// "x.*" also matches names without a dot and "x." names without an extension.
bool MatchesFileMask(const std::string& mask, const std::string& name);

// Blanks as the profile functions skip them.
std::string_view TrimProfileBlanks(std::string_view s);
// A value as the profile functions return it: matching quotes removed, cut to maxChars.
std::string ProfileValueOut(std::string_view value, size_t maxChars);

}  // namespace zut
