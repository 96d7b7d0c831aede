// The Windows edge of the texts: UTF-8 inside the programs, UTF-16 in every call to Windows (the
// wide functions). The Win32 backend and the widget layer convert through these two only.
#pragma once

#include <string>
#include <string_view>

namespace zut::ui {

// UTF-8 to UTF-16; a byte that is not UTF-8 becomes U+FFFD.
std::wstring Utf16(std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view utf16);

}  // namespace zut::ui
