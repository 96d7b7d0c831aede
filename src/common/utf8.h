// UTF-8 as the texts inside are held, and UTF-16 as Windows' records and wide calls hold them;
// the byte-order mark, and the ANSI texts of older files and sets as the hosts read them
// (Windows-1252).
#pragma once

#include <string>
#include <string_view>

namespace zut {

// The UTF-8 byte-order mark.
inline constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view s);
// The length of the well-formed UTF-8 sequence of one code point at that byte; 0 when none
// starts there.
size_t Utf8SequenceLength(std::string_view s, size_t at);
// True when the text starts with the UTF-8 byte-order mark.
bool HasUtf8Bom(std::string_view s);
// The code point as UTF-8 appended to out.
void AppendUtf8(std::string& out, char32_t codePoint);
// UTF-16 of a UTF-8 text; a malformed byte becomes U+FFFD, so every input has an answer.
std::u16string Utf8ToUtf16(std::string_view s);
// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);
// A text in Windows-1252 as UTF-8 (the five bytes that code page leaves unassigned map to the
// C1 controls of the same value, as Windows' own conversion does).
std::string Windows1252ToUtf8(std::string_view s);
// UTF-8 in Windows-1252; false (and out incomplete) when a character has no place in it.
bool Utf8ToWindows1252(std::string_view s, std::string& out);

}  // namespace zut
