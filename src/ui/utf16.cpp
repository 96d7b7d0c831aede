#include "ui/utf16.h"

#include <windows.h>

namespace zut::ui {

// Windows' own conversions (common/utf8.h's, on char16_t strings, would bring a string type of
// their own into the programs).
std::wstring Utf16(std::string_view utf8) {
  const int size = static_cast<int>(utf8.size());
  std::wstring w(static_cast<size_t>(size), L'\0');  // never more units than bytes
  w.resize(static_cast<size_t>(
      size ? ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, w.data(), size) : 0));
  return w;
}

std::string Utf8(std::wstring_view utf16) {
  const int size = static_cast<int>(utf16.size());
  std::string s(static_cast<size_t>(size) * 3, '\0');  // at most three bytes per unit
  s.resize(static_cast<size_t>(size ? ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size,
                                                            s.data(), size * 3, nullptr, nullptr)
                                    : 0));
  return s;
}

}  // namespace zut::ui
