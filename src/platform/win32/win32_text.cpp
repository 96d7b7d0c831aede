/*
 * Converts between UTF-8 and Windows wide strings, going through a char16_t string each way.
 */
#include "platform/win32/win32_text.h"

#include "common/utf8.h"

namespace zut::win32 {

// Both functions copy unit for unit, which relies on equal sizes.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16 units");

std::wstring Utf16(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

std::string Utf8(std::wstring_view utf16) {
  return Utf16ToUtf8(std::u16string(utf16.begin(), utf16.end()));
}

}  // namespace zut::win32
