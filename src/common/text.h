// Text helpers. Texts are UTF-8; case folding maps only the letters a to z (the rule of
// configuration keys and sections).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zut {

// The one upper-casing rule of the system: a..z become A..Z, every other byte stays.
char UpCaseChar(char c);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Equal under the ASCII case-insensitive comparison.
bool SameText(std::string_view a, std::string_view b);

// The name part of a path: the text after its last "\" or ":".
std::string ExtractFileName(std::string_view path);
// Eight upper-case hexadecimal digits (no printf: the installer carries no formatter).
std::string HexText(uint32_t value);
// A number in decimal: the one formatter of every integer type (std::to_string is a function per
// type).
std::string DecimalText(int64_t value);
// The folder part of a path: up to and including its last "\" or ":" (empty when neither occurs).
std::string ExtractFilePath(std::string_view path);
// The text with one trailing backslash removed, if it has one.
std::string ExcludeTrailingBackslash(std::string_view path);
// folder + "\" + name, with no second backslash when folder ends in one ("C:\" + "x": "C:\x").
std::string JoinPath(std::string_view folder, std::string_view name);

// The text as a message may show it: UTF-8 as it is, control characters (C0 and C1) and bytes
// that are not UTF-8 as \xNN.
std::string PrintableText(std::string_view text);

// Replaces the first "%s" of a message pattern by the argument.
std::string FormatMessage1(std::string_view pattern, std::string_view arg);

}  // namespace zut
