#include <gtest/gtest.h>

#include <vector>

#include "common/bytes.h"
#include "common/crc32.h"
#include "common/string_list.h"
#include "common/text.h"

using namespace zut;

TEST(Text, UpperCaseMapsOnlyAsciiLetters) {
  EXPECT_EQ(UpperCase("abc xyz-\xE9\xFF"), "ABC XYZ-\xE9\xFF");
  EXPECT_EQ(LowerCase("ABC\xC9"), "abc\xC9");
  EXPECT_TRUE(SameText("ReadMe.TXT", "readme.txt"));
  EXPECT_FALSE(SameText("\xE9", "\xC9"));
  EXPECT_FALSE(SameText("a", "ab"));
}

TEST(Text, PathParts) {
  struct Case {
    const char* path;
    const char* name;
    const char* folder;
  };
  const Case cases[] = {
      {"C:\\app\\*.*", "*.*", "C:\\app\\"},
      {"C:file.txt", "file.txt", "C:"},
      {"file.txt", "file.txt", ""},
      {"C:\\", "", "C:\\"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
  }
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\a\\"), "C:\\a");
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\a"), "C:\\a");
  EXPECT_EQ(JoinPath("C:\\a", "b.txt"), "C:\\a\\b.txt");
  EXPECT_EQ(JoinPath("C:\\", "b.txt"), "C:\\b.txt");
  EXPECT_EQ(FormatMessage1("Cannot open file %s", "x.dat"), "Cannot open file x.dat");
  // UTF-8 as it is; C0 and C1 controls and bytes that are not UTF-8 as \xNN.
  EXPECT_EQ(PrintableText(std::string("a\tb\x7F\x1F\0\xE9", 7)), "a\\x09b\\x7F\\x1F\\x00\\xE9");
  EXPECT_EQ(PrintableText("Caf\xC3\xA9 \xE6\x97\xA5\xC2\x85"), "Caf\xC3\xA9 \xE6\x97\xA5\\xC2\\x85");
}

TEST(Bytes, LittleEndianUnaligned) {
  uint8_t b[7] = {0};
  PutU16(b + 1, 0xBEEF);
  PutI32(b + 3, -2);
  EXPECT_EQ(b[1], 0xEF);
  EXPECT_EQ(b[2], 0xBE);
  EXPECT_EQ(GetU16(b + 1), 0xBEEF);
  EXPECT_EQ(GetI32(b + 3), -2);
  EXPECT_EQ(GetU32(b + 3), 0xFFFFFFFEu);
  EXPECT_EQ(GetI16(b + 1), static_cast<int16_t>(0xBEEF));
}

TEST(StringList, IndexErrorsAreExceptions) {
  TStringList l;
  l.Add("a");
  EXPECT_EQ(l[0], "a");
  EXPECT_THROW(l[1], EStringListError);
  EXPECT_THROW(l.Objects(-1), EStringListError);
}

TEST(Crc32c, KnownValuesAndAnySplit) {
  const std::string check = "123456789";
  const auto* p = reinterpret_cast<const uint8_t*>(check.data());
  EXPECT_EQ(Crc32cUpdate(0, p, check.size()), 0xE3069283u);
  EXPECT_EQ(TableCrc32cUpdate(0, p, check.size()), 0xE3069283u);
  EXPECT_EQ(Crc32cUpdate(0, reinterpret_cast<const uint8_t*>("a"), 1), 0xC1D04330u);
  EXPECT_EQ(Crc32cUpdate(0, p, 0), 0u);
  // The hardware path and the tables agree with a plain bitwise CRC, whatever the chunks.
  std::vector<uint8_t> data(1000);
  uint32_t x = 7;
  for (auto& b : data) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  uint32_t bitwise = 0xFFFFFFFFu;
  for (uint8_t b : data) {
    bitwise ^= b;
    for (int k = 0; k < 8; ++k)
      bitwise = (bitwise & 1) ? (bitwise >> 1) ^ 0x82F63B78u : bitwise >> 1;
  }
  bitwise = ~bitwise;
  for (size_t split : {0u, 1u, 3u, 7u, 8u, 13u, 999u, 1000u}) {
    const size_t rest = data.size() - split;
    EXPECT_EQ(Crc32cUpdate(Crc32cUpdate(0, data.data(), split), data.data() + split, rest), bitwise)
        << split;
    EXPECT_EQ(
        TableCrc32cUpdate(TableCrc32cUpdate(0, data.data(), split), data.data() + split, rest),
        bitwise)
        << split;
  }
}
