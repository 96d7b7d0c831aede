// Archive and entry headers: byte layout, the order of the header checks, method codes, and
// walks that end on short or damaged entries.
#include <gtest/gtest.h>

#include "compress/compress.h"
#include "compress/engine_fixtures.h"
#include "platform/memory/memory_platform.h"

namespace zut::test {
namespace {

TEST(ArchiveFormat, HeadersHaveTheirByteLayout) {
  TArchiveHeader a;
  BuildArchiveHeader(a, "LH5", 0x01020304, caMulti, 7);
  uint8_t raw[kArchiveHeaderSize];
  a.Encode(raw);
  const uint8_t want[kArchiveHeaderSize] = {'K', 'O', 'V', 'A', 0x1A, 'L', 'H', '5', 4, 3, 2,
                                            1,   1,   0,   0,   0,    0,   2,   0,   0, 0};
  EXPECT_EQ(0, std::memcmp(raw, want, sizeof want));
  BuildArchiveHeader(a, "NON", 0, caMulti, -5);
  EXPECT_EQ(a.KeyMark, 0);

  TEntryHeader e;
  e.NameLength = 3;
  e.FileDate = 0x11223344;
  e.Attributes = 0x21;
  e.ExpandedSize = 1000;
  e.CompressedSize = 500;
  e.Method = 4;
  e.Checksum = -2;
  e.LockFlag = 2;
  uint8_t er[kEntryHeaderSize];
  e.Encode(er);
  const uint8_t ewant[kEntryHeaderSize] = {3,    0,    0x44, 0x33, 0x22, 0x11, 0x21, 0, 0xE8,
                                           3,    0,    0,    0xF4, 1,    0,    0,    4, 0xFE,
                                           0xFF, 0xFF, 0xFF, 2,    0,    0,    0};
  EXPECT_EQ(0, std::memcmp(er, ewant, sizeof ewant));
  TEntryHeader back;
  back.Decode(er);
  EXPECT_EQ(back.Checksum, -2);
  EXPECT_EQ(back.ExpandedSize, 1000);
}

TEST(ArchiveFormat, LookupMethodMapsCodesExactly) {
  const std::pair<const char*, TCompressionMethod> known[] = {
      {"NON", TCompressionMethod::coNone}, {"RLE", TCompressionMethod::coRLE},
      {"LZH", TCompressionMethod::coLZH},  {"CUS", TCompressionMethod::coCustom},
      {"LH5", TCompressionMethod::coLZH5}, {"LH7", TCompressionMethod::coLZH7}};
  for (const auto& [code, m] : known) EXPECT_EQ(LookupMethod(code, {}), m) << code;
  try {
    LookupMethod("lh5", {});
    FAIL();
  } catch (const EUnrecognizedCompressionMethod& e) {
    EXPECT_STREQ(e.what(), "Unrecognized compression method: \"lh5\" in header");
  }
  std::string asked;
  auto accept = [&](const std::string& id, bool& ok) {
    asked = id;
    ok = true;
  };
  EXPECT_EQ(LookupMethod("lh5", accept), TCompressionMethod::coCustom);
  EXPECT_EQ(asked, "lh5");
  EXPECT_THROW(LookupMethod("XYZ", [](const std::string&, bool&) {}),
               EUnrecognizedCompressionMethod);
}

struct THeaderCase {
  const char* Name;
  Bytes Data;
  const char* Message;  // nullptr: an empty archive, no error
};

Bytes Header(const char* sig, const char* code, uint8_t type) {
  Bytes b(kArchiveHeaderSize, 0);
  std::memcpy(b.data(), sig, 5);
  std::memcpy(b.data() + 5, code, 3);
  b[12] = type;
  return b;
}

TEST(ArchiveFormat, ReadArchiveHeaderChecksInOrder) {
  const THeaderCase cases[] = {
      {"20 bytes: empty archive", Bytes(20, 0xEE), nullptr},
      {"21 bytes of garbage", Bytes(21, 0xEE), "Can't recognize compressed file header"},
      {"bad signature, bad type, bad code", Header("KOVA\x1B", "XYZ", 0),
       "Can't recognize compressed file header"},
      {"type 0 and unknown code", Header("KOVA\x1A", "XYZ", 0), "Archive type must be caMulti"},
      {"type 2", Header("KOVA\x1A", "LH5", 2), "Archive type must be caMulti"},
      {"lower-case code", Header("KOVA\x1A", "lh5", 1),
       "Unrecognized compression method: \"lh5\" in header"},
      {"good", Header("KOVA\x1A", "RLE", 1), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream s(c.Data);
    TArchiveHeader h;
    try {
      ReadArchiveHeader(s, h, {}, 0);
      EXPECT_EQ(c.Message, nullptr);
      if (c.Data.size() < 21) {
        EXPECT_EQ(s.Pos, 0);
        EXPECT_EQ(h.TotalSize, 0);
      } else {
        EXPECT_EQ(s.Pos, 21);
      }
    } catch (const Exception& e) {
      ASSERT_NE(c.Message, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

TEST(ArchiveFormat, ReadEntryHeaderEndsOnShortOrDamagedEntries) {
  auto entry = MakeEntry("dir\\a.txt", TextBytes("abc"), TCompressionMethod::coNone);
  Bytes whole = ArchiveBytes({entry});
  whole.erase(whole.begin(), whole.begin() + kArchiveHeaderSize);
  struct {
    const char* Name;
    size_t Keep;
    int16_t NameLength;
    int32_t CompressedSize;
    bool Ok;
  } cases[] = {
      {"complete", whole.size(), 9, 3, true},
      {"header cut", 24, 9, 3, false},
      {"name cut", 25 + 8, 9, 3, false},
      {"negative name length", whole.size(), -1, 3, false},
      {"negative compressed size", whole.size(), 9, -28, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes b(whole.begin(), whole.begin() + static_cast<long>(c.Keep));
    if (b.size() >= 25) {
      PutI16(b.data(), c.NameLength);
      PutI32(b.data() + 12, c.CompressedSize);
    }
    TMemoryStream s(b);
    TEntryHeader h;
    std::string name;
    EXPECT_EQ(ReadEntryHeader(s, h, name), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(name, "dir\\a.txt");
      EXPECT_EQ(s.Pos, 25 + 9);
    }
  }
  Bytes empty(25, 0);
  TMemoryStream s(empty);
  TEntryHeader h;
  std::string name = "x";
  EXPECT_TRUE(ReadEntryHeader(s, h, name));
  EXPECT_EQ(name, "");
}

class ListArchive : public ::testing::Test {
 protected:
  std::vector<std::string> List(const Bytes& archive, TStringList* out = nullptr) {
    Machine.AddFile("C:\\a.arc", archive);
    TStringList l;
    TStringList& list = out ? *out : l;
    Engine.ListArchive("C:\\a.arc", list);
    return list.Texts();
  }
  TMemoryPlatform Machine;
  TPlatformScope Scope{Machine};
  TCompress Engine;
};

TEST_F(ListArchive, ListsEveryEntryWithItsDescription) {
  auto a = MakeEntry("one.txt", TextBytes("first file"), TCompressionMethod::coNone, 0x1234, 0x21);
  auto b = MakeEntry("sub\\two.bin", NoiseBytes(3000));
  b.Header.LockFlag = 1;
  // TotalSize does not bound the listing.
  TStringList list;
  EXPECT_EQ(List(ArchiveBytes({a, b}, "LH5", 1), &list),
            (std::vector<std::string>{"one.txt", "sub\\two.bin"}));
  auto* first = dynamic_cast<TCompressedFileInfo*>(list.Objects(0));
  auto* second = dynamic_cast<TCompressedFileInfo*>(list.Objects(1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->HeaderPosition, 21);
  EXPECT_EQ(first->FileDate, 0x1234);
  EXPECT_EQ(first->Attributes, 0x21);
  EXPECT_EQ(first->ExpandedSize, 10);
  EXPECT_EQ(first->Method, TCompressionMethod::coNone);
  EXPECT_FALSE(first->Locked);
  EXPECT_EQ(second->HeaderPosition, 21 + 25 + 7 + 10);
  EXPECT_EQ(second->Method, TCompressionMethod::coLZH5);
  EXPECT_EQ(second->CompressedSize, static_cast<int32_t>(b.Data.size()));
  EXPECT_EQ(second->Checksum, ByteSum(NoiseBytes(3000)));
  EXPECT_TRUE(second->Locked);
}

TEST_F(ListArchive, ShortArchivesListNothing) {
  // Under 46 bytes nothing is read, not even a bad header.
  EXPECT_TRUE(List(Bytes(45, 0xEE)).empty());
  EXPECT_THROW(List(Bytes(46, 0xEE)), EInvalidHeader);
}

TEST_F(ListArchive, CutOffAndDamagedEntriesEndTheWalk) {
  auto a = MakeEntry("a", TextBytes("aaaa"), TCompressionMethod::coNone);
  auto b = MakeEntry("bbbbbbbb", TextBytes("bb"), TCompressionMethod::coNone);
  Bytes cut = ArchiveBytes({a, b});
  cut.erase(cut.end() - 4, cut.end());  // b's name is cut off
  EXPECT_EQ(List(cut), std::vector<std::string>{"a"});

  auto loop = MakeEntry("c", TextBytes("c"), TCompressionMethod::coNone);
  loop.Header.CompressedSize = -(25 + 1);  // would seek back onto its own header
  EXPECT_EQ(List(ArchiveBytes({a, loop, b})), std::vector<std::string>{"a"});
}

TEST_F(ListArchive, MissingArchiveRaisesTheOpenError) {
  TStringList l;
  try {
    Engine.ListArchive("C:\\none.arc", l);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_STREQ(e.what(), "Cannot open file C:\\none.arc");
  }
}

}  // namespace
}  // namespace zut::test
