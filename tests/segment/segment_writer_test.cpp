/*
 * Checks the segment writer on an in-memory platform. The first test feeds one byte stream through
 * in uneven pieces, reads the segment files back, checks the 8-byte id record that opens each, and
 * joins the rest to rebuild the stream. The second gives inputs that must be refused, with
 * accepted ones beside some of them.
 */
#include "builder/segment_writer.h"

#include <gtest/gtest.h>

#include "segment/segment_fixture.h"

namespace zut::testing {
namespace {

TEST(SegmentWriter, CutsAtAnyByteWithIdRecordsAndASmallerFirstSegment) {
  TMemoryPlatform p;
  TPlatformScope scope(p);
  std::vector<uint8_t> stream(100000);
  // i * 7 alone repeats every 256 bytes; the i / 251 term shifts the pattern, so swapped or
  // repeated pieces would show.
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<uint8_t>(i * 7 + i / 251);
  p.AddDir("C:\\OUT");
  TSegmentFileWriter w("C:\\OUT\\", "zutsetup", "", 16384, 1000);
  w.Write(stream.data(), 3);  // pieces of any size
  w.Write(stream.data() + 3, stream.size() - 3);
  w.Finish();
  const auto& files = w.SegmentFiles();
  // 992 + 98256 = 99248 bytes fill seven files; the last 752 go into the eighth, 760 bytes long
  // with its id record.
  ASSERT_EQ(files.size(), 8u);  // 992 + 6 * 16376 + the rest
  std::vector<uint8_t> joined;
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i], "C:\\OUT\\zutsetup.00" + std::to_string(i + 1));
    const auto b = p.FileBytes(files[i]);
    EXPECT_EQ(b.size(), i == 0                 ? 1000u
                        : i + 1 < files.size() ? 16384u
                                               : 100000u - 992 - 6 * 16376 + 8);
    TSegIDHeader id;
    id.Parse(b.data());
    EXPECT_TRUE(id.Valid());
    EXPECT_EQ(id.SegNumber, i + 1);
    joined.insert(joined.end(), b.begin() + 8, b.end());
  }
  EXPECT_EQ(joined, stream);
}

TEST(SegmentWriter, RejectsWhatTheFormatCannotCarry) {
  int32_t width = 0;
  // Each name takes the width of the longest: 2 names of 17 bytes make 34.
  EXPECT_EQ(BuildScanList({"a.txt", "sub\\long name.txt"}, width).size(), 34u);
  EXPECT_EQ(width, 17);
  EXPECT_EQ(BuildScanList({}, width).size(), 0u);
  EXPECT_EQ(width, 1);
  EXPECT_THROW(BuildScanList({"trailing "}, width), ESegWriteError);
  EXPECT_THROW(BuildScanList({std::string("a\0b", 3)}, width), ESegWriteError);
  EXPECT_THROW(BuildScanList({std::string(8192, 'n')}, width), ESegWriteError);
  EXPECT_NO_THROW(BuildScanList({std::string(8191, 'n')}, width));
  // A segment of 8 bytes would hold its id record and no data.
  EXPECT_THROW(TSegmentFileWriter("C:\\", "x", "", 8), ESegWriteError);
  EXPECT_THROW(TSegmentFileWriter("C:\\", "x", "", 16384, 8), ESegWriteError);

  TMemoryPlatform p;
  TPlatformScope scope(p);
  TSegSetOptions o;
  o.OutDir = "C:\\OUT";
  p.AddDir(o.OutDir);
  TSegSetArchive a;
  a.Template = "C:\\APP\\*.*";
  a.ArchivePath = "C:\\missing.arc";
  EXPECT_THROW(WriteSegmentSet(o, {a}), ESegWriteError);
  a.ArchivePath = "C:\\a.arc";
  p.AddFile(a.ArchivePath, std::string("x"));
  a.Template = std::string(8192, 't');
  EXPECT_THROW(WriteSegmentSet(o, {a}), ESegWriteError);
}

}  // namespace
}  // namespace zut::testing
