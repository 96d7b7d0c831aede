// The text of a private profile (INI) file, read and edited with the rules of the Windows profile
// functions. Shared by the backends that have no profile API of their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zut {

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
};

// Blanks as the profile functions skip them.
std::string_view TrimProfileBlanks(std::string_view s);
// A value as the profile functions return it: matching quotes removed, cut to maxChars.
std::string ProfileValueOut(std::string_view value, size_t maxChars);

}  // namespace zut
