// UTF-8 as the texts inside are held, and UTF-16 as Windows' records and wide calls hold them.
#pragma once

#include <string>
#include <string_view>

namespace zut {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view s);
// UTF-16 of a UTF-8 text; a malformed byte becomes U+FFFD, so every input has an answer.
std::u16string Utf8ToUtf16(std::string_view s);
// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);

}  // namespace zut
