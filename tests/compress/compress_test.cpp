// TCompress: expansion of whole archives on the virtual machine (selection, file checks, keys,
// checksums, progress, bounds, free space, folders, dates and attributes).
#include "compress/compress.h"

#include <gtest/gtest.h>

#include "compress/engine_fixtures.h"
#include "platform/memory/memory_platform.h"

namespace zut::test {
namespace {

constexpr int32_t kDate = 0x5A2B6C3D;
constexpr int32_t kStampNow = 0x4E210000;

class Expand : public ::testing::Test {
 protected:
  Expand() {
    Machine.SetNow(kStampNow);
    Machine.AddDir("C:\\out");
    Engine.SetTargetPath("C:\\out");
  }
  // Writes the archive and expands it; returns the list after the call.
  std::vector<std::string> Run(const std::vector<TFixtureEntry>& entries, bool withList = false,
                               std::vector<std::string> select = {}, int64_t totalSize = -1) {
    Machine.AddFile("C:\\a.arc", ArchiveBytes(entries, "LH5", totalSize));
    // As the segment reader does it: the list of the archive's own names selects them all.
    TStringList list;
    for (auto& s : select) list.Add(s);
    if (withList && select.empty()) Engine.ListArchive("C:\\a.arc", list);
    Engine.ExpandArchive("C:\\a.arc", withList || !select.empty() ? &list : nullptr);
    EXPECT_EQ(Machine.OpenHandleCount("C:\\a.arc"), 0);
    return list.Texts();
  }
  int32_t DateOf(const std::string& path) {
    auto f = Machine.OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyNone,
                              TFileDisposition::fdOpenExisting);
    int32_t d = 0;
    EXPECT_TRUE(f && f->GetDosDateTime(d));
    return d;
  }
  TMemoryPlatform Machine;
  TPlatformScope Scope{Machine};
  TCompress Engine;
};

TEST(TCompressProps, TargetPathGetsOneTrailingBackslash) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\out", "C:\\out\\"}, {"C:\\out\\", "C:\\out\\"}, {"", ""}, {"C:", "C:\\"}};
  TCompress c;
  EXPECT_EQ(c.TargetPath(), "");
  EXPECT_FALSE(c.MakeDirectories || c.ExceptionOnFileError || c.CheckSpaceBeforeExpand);
  EXPECT_EQ(c.Key, 0);
  for (const auto& [in, out] : cases) {
    c.SetTargetPath(in);
    EXPECT_EQ(c.TargetPath(), out) << in;
  }
}

TEST(TCompressProps, NameInListIgnoresAsciiCaseOnly) {
  TStringList l;
  l.Add("Dir\\File.TXT");
  l.Add("\xC4pfel");
  EXPECT_TRUE(TCompress::NameInList(l, "dir\\file.txt"));
  EXPECT_TRUE(TCompress::NameInList(l, "\xC4PFEL"));
  EXPECT_FALSE(TCompress::NameInList(l, "\xE4pfel"));
  EXPECT_FALSE(TCompress::NameInList(l, "file.txt"));
}

TEST_F(Expand, WritesEveryEntryWithDateAndAttributes) {
  Bytes one = TextBytes("stored text"), two = NoiseBytes(20000, 3);
  auto a = MakeEntry("one.txt", one, TCompressionMethod::coNone, kDate, faReadOnly | faArchive);
  auto b = MakeEntry("two.bin", two, TCompressionMethod::coLZH5, kDate + 1, faHidden);
  EXPECT_EQ(Run({a, b}, true), (std::vector<std::string>{"C:\\out\\one.txt", "C:\\out\\two.bin"}));
  EXPECT_EQ(Machine.FileBytes("C:\\out\\one.txt"), one);
  EXPECT_EQ(Machine.FileBytes("C:\\out\\two.bin"), two);
  EXPECT_EQ(Machine.GetFileAttributes("C:\\out\\one.txt"), faReadOnly | faArchive);
  EXPECT_EQ(Machine.GetFileAttributes("C:\\out\\two.bin"), faHidden);
  EXPECT_EQ(DateOf("C:\\out\\one.txt"), kDate);
  EXPECT_EQ(DateOf("C:\\out\\two.bin"), kDate + 1);
}

TEST_F(Expand, EmptyTargetPathUsesNamesAsTheyStand) {
  Engine.SetTargetPath("");
  Machine.SetCurrentDir("C:\\out");
  Run({MakeEntry("rel.txt", TextBytes("r"))});
  EXPECT_EQ(Machine.FileText("C:\\out\\rel.txt"), "r");
}

TEST_F(Expand, EntryListSelectsByNameInAnyCase) {
  auto a = MakeEntry("A.txt", TextBytes("a")), b = MakeEntry("Sub\\B.txt", TextBytes("bb")),
       c = MakeEntry("C.txt", TextBytes("c"));
  Machine.AddDir("C:\\out\\Sub");
  EXPECT_EQ(Run({a, b, c}, true, {"sUB\\b.TXT"}), std::vector<std::string>{"C:\\out\\Sub\\B.txt"});
  EXPECT_EQ(Machine.ListTree("C:\\out"), std::vector<std::string>{"C:\\out\\Sub\\B.txt"});
}

TEST_F(Expand, CheckFileCanRenameSkipOrStop) {
  auto a = MakeEntry("a.txt", NoiseBytes(9000, 1)), b = MakeEntry("b.txt", NoiseBytes(9000, 2)),
       c = MakeEntry("c.txt", NoiseBytes(100, 3));
  std::vector<std::string> seen;
  Engine.OnCheckFile = [&](std::string& path, TCProcessMode mode) {
    EXPECT_EQ(mode, TCProcessMode::cpmExpand);
    seen.push_back(path);
    if (path == "C:\\out\\a.txt") path = "";               // skipped: its data is passed over
    if (path == "C:\\out\\c.txt") path = "C:\\other.txt";  // renamed
  };
  EXPECT_EQ(Run({a, b, c}, true), (std::vector<std::string>{"C:\\out\\b.txt", "C:\\other.txt"}));
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(Machine.FileBytes("C:\\out\\b.txt"), NoiseBytes(9000, 2));
  EXPECT_EQ(Machine.FileBytes("C:\\other.txt"), NoiseBytes(100, 3));
  EXPECT_FALSE(Machine.FileExists("C:\\out\\a.txt"));

  Engine.OnCheckFile = [](std::string& path, TCProcessMode) {
    if (path == "C:\\out\\b.txt") path = "*";
  };
  EXPECT_EQ(Run({a, b, c}, true), std::vector<std::string>{"C:\\out\\a.txt"});
}

TEST_F(Expand, SkippedEntriesDoNotCountTowardsTheTotal) {
  // TotalSize covers two entries; the first is skipped by the handler, so the third still runs.
  auto a = MakeEntry("a", TextBytes("aaaa")), b = MakeEntry("b", TextBytes("bbbb")),
       c = MakeEntry("c", TextBytes("cccc"));
  Engine.OnCheckFile = [](std::string& path, TCProcessMode) {
    if (path == "C:\\out\\a") path = "";
  };
  EXPECT_EQ(Run({a, b, c}, true, {}, 8), (std::vector<std::string>{"C:\\out\\b", "C:\\out\\c"}));
}

TEST_F(Expand, TotalSizeBoundsTheExpansion) {
  auto a = MakeEntry("a", TextBytes("12345")), b = MakeEntry("b", TextBytes("678")),
       empty = MakeEntry("e", {});
  struct {
    int64_t Total;
    std::vector<std::string> Written;
  } cases[] = {
      {8, {"C:\\out\\a", "C:\\out\\e", "C:\\out\\b"}},
      {6, {"C:\\out\\a", "C:\\out\\e", "C:\\out\\b"}},
      {5, {"C:\\out\\a"}},  // the empty file after the bound is not created
      {0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Total);
    for (auto& f : Machine.ListTree("C:\\out")) Machine.DeleteFile(f);
    EXPECT_EQ(Run({a, empty, b, empty}, true, {}, c.Total), c.Written);
    EXPECT_EQ(Machine.ListTree("C:\\out").size(), c.Written.size());
  }
  // Selection adds the sizes of the entries passed over.
  EXPECT_EQ(Run({a, b, empty}, true, {"e"}, 8), std::vector<std::string>{});
  EXPECT_EQ(Run({a, b, empty}, true, {"e"}, 9), std::vector<std::string>{"C:\\out\\e"});
  // An empty list selects nothing.
  EXPECT_EQ(Run({a, b}, false, {}), std::vector<std::string>{});
  TStringList none;
  Engine.ExpandArchive("C:\\a.arc", &none);
  EXPECT_EQ(none.Count(), 0);
}

struct TMethodCase {
  const char* Name;
  uint8_t Method;
  int32_t Checksum;
  int Handler;        // 0: none; 1: copies the data; 2: writes 3 of its bytes, the sum of all 7
  const char* Error;  // nullptr: success
  int64_t Size;       // of the file left behind; -1: no file is created
  int32_t ExpandedSize = 7;
};

// An entry no decoder here can expand is refused before its file is created; the checksum never
// passes for bytes that are missing.
TEST_F(Expand, ChecksumAndSizeRulesPerMethod) {
  Bytes data = TextBytes("payload");
  const int32_t sum = ByteSum(data);
  const char* const kSum = "Bad checksum during expansion -- data may be invalid";
  const char* const kCustom = "Custom compression method without a decoder in entry \"f.dat\"";
  const TMethodCase cases[] = {
      {"stored, wrong checksum", 0, 12345, 0, nullptr, 7},
      {"stored, two sizes", 0, sum, 0,
       "Entry expanded to 7 bytes, its header says 9 -- data may be invalid", 0, 9},
      {"custom, no handler, checksum 0", 3, 0, 0, kCustom, -1},
      {"custom, no handler", 3, sum, 0, kCustom, -1},
      {"custom handler", 3, sum, 1, nullptr, 7},
      {"custom handler, wrong checksum", 3, sum + 1, 1, kSum, 7},
      {"custom handler, short output", 3, sum, 2,
       "Entry expanded to 3 bytes, its header says 7 -- data may be invalid", 3},
      {"method 8", 8, 1, 0, "Unknown compression method 8 in entry \"f.dat\"", -1},
      {"method 200, checksum 0", 200, 0, 1, "Unknown compression method 200 in entry \"f.dat\"",
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto e = MakeEntry("f.dat", data, TCompressionMethod::coNone, kDate, faArchive | faReadOnly);
    e.Header.Method = c.Method;
    e.Header.Checksum = c.Checksum;
    e.Header.ExpandedSize = c.ExpandedSize;
    Engine.OnExpand = nullptr;
    if (c.Handler)
      Engine.OnExpand = [&](TStream& dest, TStream& source, int32_t srcSize, int32_t dstSize,
                            const std::string& id, int32_t& checksum) {
        EXPECT_EQ(srcSize, 7);
        EXPECT_EQ(dstSize, 7);
        EXPECT_EQ(id, "LH5");
        if (c.Handler == 1) {
          dest.CopyFrom(source, srcSize);
        } else {
          dest.CopyFrom(source, 3);
          source.Seek(4, TSeekOrigin::soCurrent);
        }
        checksum = sum;
      };
    Machine.SetFileAttributes("C:\\out\\f.dat", 0);
    Machine.DeleteFile("C:\\out\\f.dat");
    try {
      Run({e});
      EXPECT_EQ(c.Error, nullptr);
      EXPECT_EQ(DateOf("C:\\out\\f.dat"), kDate);
    } catch (const Exception& x) {
      ASSERT_NE(c.Error, nullptr) << x.what();
      EXPECT_STREQ(x.what(), c.Error);
      if (c.Size >= 0) EXPECT_EQ(DateOf("C:\\out\\f.dat"), kStampNow);  // the date is not restored
    }
    if (c.Size < 0) {
      EXPECT_FALSE(Machine.FileExists("C:\\out\\f.dat"));
      continue;
    }
    EXPECT_EQ(static_cast<int64_t>(Machine.FileBytes("C:\\out\\f.dat").size()), c.Size);
    EXPECT_EQ(Machine.GetFileAttributes("C:\\out\\f.dat"), faArchive | faReadOnly);
  }
}

// An archive with a name that could be written outside its target writes nothing at all, with
// the entry list given or not; names with folders stay below the target.
TEST_F(Expand, UnsafeNamesRefuseTheWholeArchive) {
  for (const char* name :
       {"..\\..\\x", "\\abs\\three.txt", "C:x.txt", "a/../b", "sub\\con.txt", "dot.", "a\\\\b"}) {
    SCOPED_TRACE(name);
    for (const bool withList : {false, true}) {
      try {
        Run({MakeEntry("first.txt", TextBytes("1")), MakeEntry(name, TextBytes("x"))}, withList);
        ADD_FAILURE() << "expanded";
      } catch (const EUnsafeEntryName& x) {
        EXPECT_EQ(std::string(x.what()).rfind(std::string("Unsafe file name \"") + name + "\"", 0),
                  0u);
      }
      EXPECT_EQ(Machine.ListTree("C:\\"), std::vector<std::string>{"C:\\a.arc"});
    }
  }
  Machine.AddDir("C:\\out\\sub");
  Run({MakeEntry("sub\\three.txt", TextBytes("abs"))});
  EXPECT_EQ(Machine.FileText("C:\\out\\sub\\three.txt"), "abs");
}

struct TKeyCase {
  const char* Name;
  TCompressionMethod Method;
  int32_t LockFlag;
  int32_t Key;
  int32_t ScrambleKey;  // 0: not scrambled
  int ChecksumPlusKey;  // the stored checksum is the sum plus this
  const char* Error;
};

TEST_F(Expand, LockedEntriesNeedTheKey) {
  const char* kKey = "File locked -- valid key required";
  const char* kSum = "Bad checksum during expansion -- data may be invalid";
  const TKeyCase cases[] = {
      {"stored, locked, no key", TCompressionMethod::coNone, 2, 0, 0, 0, nullptr},
      {"lh5, lock 2, no key", TCompressionMethod::coLZH5, 2, 0, 0x1234567, 0, kKey},
      {"lh5, lock 2, right key", TCompressionMethod::coLZH5, 2, 0x1234567, 0x1234567, 0, nullptr},
      {"lh5, lock 2, checksum sum+key", TCompressionMethod::coLZH5, 2, 0x1234567, 0x1234567,
       0x1234567, nullptr},
      {"lh5, lock 2, wrong key", TCompressionMethod::coLZH5, 2, 0x7654321, 0x1234567, 0, kKey},
      {"lh5, lock 1, not scrambled, key", TCompressionMethod::coLZH5, 1, 99, 0, 0, nullptr},
      {"lh5, lock 1, sum+key", TCompressionMethod::coLZH5, 1, 99, 0, 99, nullptr},
      {"lh5, lock 1, no key", TCompressionMethod::coLZH5, 1, 0, 0, 0, kKey},
      {"lh5, lock 1, checksum off", TCompressionMethod::coLZH5, 1, 99, 0, 98, kKey},
      {"lh5, unlocked, sum+key", TCompressionMethod::coLZH5, 0, 99, 0, 99, kSum},
      {"lh5, negative lock flag", TCompressionMethod::coLZH5, -3, 0, 0, 0, nullptr},
      {"lh5, unlocked, key set", TCompressionMethod::coLZH5, 0, 99, 0, 0, nullptr},
      {"lh7, unlocked", TCompressionMethod::coLZH7, 0, 0, 0, 0, nullptr},
      {"lh7, lock 2, right key", TCompressionMethod::coLZH7, 2, 0x1234567, 0x1234567, 0, nullptr},
      {"lh7, lock 2, wrong key", TCompressionMethod::coLZH7, 2, 0x7654321, 0x1234567, 0, kKey},
      {"lh7, unlocked, sum+key", TCompressionMethod::coLZH7, 0, 99, 0, 99, kSum},
  };
  Bytes data = NoiseBytes(5000, 11);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto e = MakeEntry("k.bin", data, c.Method);
    e.Header.LockFlag = c.LockFlag;
    e.Header.Checksum += c.ChecksumPlusKey;
    if (c.ScrambleKey) Scramble(e.Data, c.ScrambleKey);
    Engine.Key = c.Key;
    Machine.DeleteFile("C:\\out\\k.bin");
    try {
      Run({e});
      EXPECT_EQ(c.Error, nullptr);
      EXPECT_EQ(Machine.FileBytes("C:\\out\\k.bin"), data);
    } catch (const Exception& x) {
      ASSERT_NE(c.Error, nullptr) << x.what();
      EXPECT_STREQ(x.what(), c.Error);
      // A key failure leaves no file behind; a checksum failure leaves it.
      EXPECT_EQ(Machine.FileExists("C:\\out\\k.bin"), c.Error == kSum);
    }
  }
}

TEST_F(Expand, DamagedTablesOfLockedEntriesReportTheKey) {
  auto e = MakeEntry("t.bin", TextBytes("xyz"));
  e.Data = Bytes(16, 0xFF);  // pre-code count 31: refused
  EXPECT_THROW(Run({e}), ELZHBadDecodeTable);
  EXPECT_TRUE(Machine.FileExists("C:\\out\\t.bin"));
  e.Header.LockFlag = 1;
  Engine.Key = 5;
  EXPECT_THROW(Run({e}), EInvalidKey);
  EXPECT_FALSE(Machine.FileExists("C:\\out\\t.bin"));
}

TEST_F(Expand, ProgressFiresOncePerInputChunk) {
  struct {
    size_t Compressed;
    std::vector<int32_t> Calls;
  } cases[] = {{8192, {100}}, {300, {100}}, {20000, {40, 81, 100}}, {8193, {99, 100}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Compressed);
    // Literals whose stream ends in the last byte (or the one before, then padded) of the data.
    size_t n = c.Compressed > 400 ? (c.Compressed - 400) * 8 / 9 : 0;
    auto e = MakeEntry("p.bin", NoiseBytes(n, 5));
    while (e.Data.size() + 1 < c.Compressed) e = MakeEntry("p.bin", NoiseBytes(++n, 5));
    ASSERT_LE(e.Data.size(), c.Compressed);
    e.Data.resize(c.Compressed);
    e.Header.CompressedSize = static_cast<int32_t>(c.Compressed);
    std::vector<int32_t> calls;
    Engine.OnShowProgress = [&](int32_t& p) { calls.push_back(p); };
    Run({e});
    EXPECT_EQ(calls, c.Calls);
  }
}

TEST_F(Expand, AbortFromProgressEndsTheInput) {
  Bytes data = NoiseBytes(30000, 9);
  auto e = MakeEntry("x.bin", data);
  ASSERT_GT(e.Data.size(), 8192u);
  int calls = 0;
  Engine.OnShowProgress = [&](int32_t& p) {
    ++calls;
    p = -1;
  };
  EXPECT_THROW(Run({e}), EBadChecksum);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Machine.FileBytes("C:\\out\\x.bin").size(), data.size());
  e.Header.LockFlag = 1;
  Engine.Key = 1;
  EXPECT_THROW(Run({e}), EInvalidKey);
}

TEST_F(Expand, FreeSpaceIsCheckedWhenAsked) {
  Machine.AddDrive('D', 1000);
  Machine.AddDir("D:\\t");
  Machine.SetDiskFree('C', 100);
  auto big = MakeEntry("big.bin", NoiseBytes(500, 1));
  // Not asked: no test at all, the write itself fails.
  EXPECT_THROW(Run({big}), EWriteError);

  Engine.CheckSpaceBeforeExpand = true;
  Machine.DeleteFile("C:\\out\\big.bin");
  try {
    Run({big});
    FAIL();
  } catch (const EInsufficientDiskSpace& x) {
    EXPECT_STREQ(x.what(), "Not enough disk space to expand C:\\out\\big.bin");
  }
  EXPECT_FALSE(Machine.FileExists("C:\\out\\big.bin"));
  // A file about to be replaced counts as free space.
  Machine.AddFile("C:\\out\\big.bin", NoiseBytes(450, 2));
  Run({big});
  EXPECT_EQ(Machine.FileBytes("C:\\out\\big.bin"), NoiseBytes(500, 1));

  Machine.SetDiskFree('C', 100);
  EXPECT_EQ(Engine.FreeSpaceFor("d:\\t\\x"), 1000);
  EXPECT_EQ(Engine.FreeSpaceFor("C:\\out\\big.bin"), 600);
  EXPECT_EQ(Engine.FreeSpaceFor("x"), 100);  // no drive letter: the current drive
  Machine.SetCurrentDir("D:\\t");
  EXPECT_EQ(Engine.FreeSpaceFor("x"), 1000);
  EXPECT_EQ(Engine.FreeSpaceFor("Q:\\x"), 2147483647);  // query fails
  Machine.SetDiskFree('D', 5'000'000'000);
  EXPECT_EQ(Engine.FreeSpaceFor("D:\\x"), 2147483647);
  Engine.CheckSpaceBeforeExpand = false;
  EXPECT_EQ(Engine.FreeSpaceFor("D:\\x"), 2147483647);
}

TEST_F(Expand, FoldersAreMadeOnlyWhenAsked) {
  auto e = MakeEntry("a\\b\\c.txt", TextBytes("deep"));
  // Without MakeDirectories the file cannot be created: skipped, or the creation error.
  EXPECT_EQ(Run({e}, true), std::vector<std::string>{});
  Engine.ExceptionOnFileError = true;
  try {
    Run({e});
    FAIL();
  } catch (const EFCreateError& x) {
    EXPECT_STREQ(x.what(), "Cannot create file C:\\out\\a\\b\\c.txt");
  }
  Engine.MakeDirectories = true;
  EXPECT_EQ(Run({e}, true), std::vector<std::string>{"C:\\out\\a\\b\\c.txt"});
  EXPECT_EQ(Machine.FileText("C:\\out\\a\\b\\c.txt"), "deep");
}

TEST_F(Expand, SkippedUncreatableFileDoesNotDisturbTheWalk) {
  Machine.AddFile("C:\\out\\locked.bin", TextBytes("old"));
  Machine.SetLocked("C:\\out\\locked.bin");
  auto a = MakeEntry("locked.bin", NoiseBytes(10000, 1)),
       b = MakeEntry("next.bin", NoiseBytes(10, 2));
  EXPECT_EQ(Run({a, b}, true), std::vector<std::string>{"C:\\out\\next.bin"});
  EXPECT_EQ(Machine.FileBytes("C:\\out\\next.bin"), NoiseBytes(10, 2));
}

TEST_F(Expand, MakeDirectoryPathCreatesUpperLevelsFirst) {
  TCompress::MakeDirectoryPath("C:\\x\\y\\z\\");
  EXPECT_TRUE(Machine.DirectoryExists("C:\\x\\y\\z"));
  TCompress::MakeDirectoryPath("");
  TCompress::MakeDirectoryPath("C:\\");  // a drive root is never created
  EXPECT_THROW(TCompress::MakeDirectoryPath("Q:\\nodrive\\x"), EInOutError);
  Machine.AddFile("C:\\file", TextBytes("f"));
  EXPECT_THROW(TCompress::MakeDirectoryPath("C:\\file\\sub"), EInOutError);
}

TEST_F(Expand, MissingArchiveRaisesTheOpenError) {
  EXPECT_THROW(Engine.ExpandArchive("C:\\none.arc", nullptr), EFOpenError);
}

TEST_F(Expand, ListStaysWhenExpansionFails) {
  auto a = MakeEntry("a", TextBytes("a")), bad = MakeEntry("b", TextBytes("b"));
  bad.Header.Checksum = 0;
  Machine.AddFile("C:\\a.arc", ArchiveBytes({a, bad}));
  TStringList list;
  list.Add("keep");
  list.Add("a");
  list.Add("b");
  EXPECT_THROW(Engine.ExpandArchive("C:\\a.arc", &list), EBadChecksum);
  EXPECT_EQ(list.Texts(), (std::vector<std::string>{"keep", "a", "b"}));
  EXPECT_EQ(Machine.OpenHandleCount("C:\\a.arc"), 0);
}

TEST_F(Expand, ShortArchiveExpandsNothing) {
  Machine.AddFile("C:\\a.arc", Bytes(20, 0xEE));
  TStringList list;
  list.Add("x");
  Engine.ExpandArchive("C:\\a.arc", &list);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace zut::test
