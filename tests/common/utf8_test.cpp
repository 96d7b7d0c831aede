#include "common/utf8.h"

#include <gtest/gtest.h>

namespace zut {
namespace {

TEST(Utf8Test, RoundTripsEveryScript) {
  for (const std::string s : {"", "plain", "Caf\xC3\xA9", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
                              "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xF0\x9F\x93\xA6 box"}) {
    ASSERT_TRUE(IsValidUtf8(s)) << s;
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
  }
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x93\xA6"), (std::u16string{0xD83D, 0xDCE6}));
  EXPECT_EQ(Utf8ToUtf16("\xE6\x97\xA5"), std::u16string{0x65E5});
}

TEST(Utf8Test, MalformedBytesAreRefusedAndReplaced) {
  struct Case {
    const char* bytes;
    const char* why;
  };
  for (const Case& c : {Case{"Caf\xE9", "a Windows-1252 byte"}, Case{"\xC0\xAF", "overlong slash"},
                        Case{"\xED\xA0\x80", "a surrogate"}, Case{"\xF4\x90\x80\x80", "above U+10FFFF"},
                        Case{"\xE6\x97", "cut short"}, Case{"\x80", "a lone continuation"}}) {
    EXPECT_FALSE(IsValidUtf8(c.bytes)) << c.why;
    EXPECT_NE(Utf8ToUtf16(c.bytes).find(u'\xFFFD'), std::u16string::npos) << c.why;
  }
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800}), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zut
