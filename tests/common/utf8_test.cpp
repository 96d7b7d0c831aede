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

TEST(Utf8Test, SequencesAndTheMark) {
  EXPECT_EQ(Utf8SequenceLength("a\xE6\x97\xA5", 0), 1u);
  EXPECT_EQ(Utf8SequenceLength("a\xE6\x97\xA5", 1), 3u);
  EXPECT_EQ(Utf8SequenceLength("a\xE6\x97", 1), 0u);
  EXPECT_EQ(Utf8SequenceLength("a", 1), 0u);
  EXPECT_TRUE(HasUtf8Bom("\xEF\xBB\xBF[Setup - Main]"));
  EXPECT_FALSE(HasUtf8Bom("\xEF\xBB"));
  std::string out;
  for (char32_t cp : {U'A', U'\u00E9', U'\u65E5', U'\U0001F4C0'}) AppendUtf8(out, cp);
  EXPECT_EQ(out, "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x93\x80");
}

// The hosts' ANSI code page, both ways.
TEST(Utf8Test, Windows1252BothWays) {
  EXPECT_EQ(Windows1252ToUtf8("Caf\xE9 \x80 \x9F\xFF"), "Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8\xC3\xBF");
  // The five unassigned bytes stay the C1 controls of the same value.
  EXPECT_EQ(Windows1252ToUtf8("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  std::string ansi;
  ASSERT_TRUE(Utf8ToWindows1252("Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8\xC3\xBF\xC2\x81", ansi));
  EXPECT_EQ(ansi, "Caf\xE9 \x80 \x9F\xFF\x81");
  for (const char* s : {"\xCE\x95", "\xD0\x9A", "\xE6\x97\xA5", "\xF0\x9F\x93\x80", "\xE9"})
    EXPECT_FALSE(Utf8ToWindows1252(s, ansi)) << s;
}

}  // namespace
}  // namespace zut
