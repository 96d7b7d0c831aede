// TArchiveWriter: archives expand back through TCompress on the virtual machine, for every
// method, with names, dates, attributes, fallback to stored, checksums and keys.
#include "builder/archive_writer.h"

#include <gtest/gtest.h>

#include "builder/builder_fixtures.h"
#include "common/bytes.h"
#include "compress/compress.h"
#include "platform/memory/memory_platform.h"

namespace zut::test {
namespace {

using M = TCompressionMethod;
constexpr int32_t kDate = 0x5A2B6C3D;

struct TFile {
  std::string Name;
  Bytes Data;
  M Method;
  int32_t LockFlag = 0;
};

// Round trip on a virtual machine: Write builds an archive in memory, Expand stores it as a file
// there and unpacks it below C:\out, and the tests then read the results back from Machine.
class WriterRoundTrip : public ::testing::Test {
 protected:
  WriterRoundTrip() {
    Machine.AddDir("C:\\out");
    Engine.SetTargetPath("C:\\out");
    Engine.MakeDirectories = true;
  }
  // Gives every entry the same date and the attributes 0x22, which the tests compare later. The
  // position check demands that Finish leaves the stream at the end of the archive. Pass info to
  // learn which method and sizes the writer really used, as these can differ from the request.
  Bytes Write(const std::vector<TFile>& files, int32_t key,
              std::vector<TWrittenEntry>* info = nullptr) {
    TMemoryStream out;
    TArchiveWriter w(out, "LH5", key);
    for (const TFile& f : files) w.AddEntry(f.Name, f.Data, f.Method, kDate, 0x22, f.LockFlag);
    w.Finish();
    EXPECT_EQ(out.Pos, static_cast<int64_t>(out.Data.size()));
    if (info) *info = w.Entries();
    return out.Data;
  }
  // The key must be set before ExpandArchive runs. Engine is kept between calls, so each call sets
  // the key again, even to 0.
  void Expand(const Bytes& archive, int32_t key) {
    Machine.AddFile("C:\\a.arc", archive);
    Engine.Key = key;
    Engine.ExpandArchive("C:\\a.arc", nullptr);
  }
  TMemoryPlatform Machine;
  // Declaration order matters: Scope needs a constructed Machine, and members are destroyed in
  // reverse, so Engine goes first and Machine last.
  TPlatformScope Scope{Machine};
  TCompress Engine;
};

TEST_F(WriterRoundTrip, EveryMethodAndSize) {
  std::vector<TFile> files;
  // Empty, one byte, text, a long run, random bytes and a mix. The order is relied on by the index
  // arithmetic at the end of this test.
  const Bytes contents[] = {Bytes{},
                            Bytes{'x'},
                            WordText(20000, 1),
                            Bytes(100000, 7),
                            RandomBytes(5000, 2),
                            Concat({WordText(3000, 3), RandomBytes(300, 4), Bytes(900, 0)})};
  const M methods[] = {M::coNone, M::coRLE, M::coLZH, M::coLZH5, M::coLZH7};
  int n = 0;
  // Five methods times six contents give 30 files, and the file at index i has method i / 6 and
  // content i % 6.
  for (M m : methods)
    for (const Bytes& c : contents)
      files.push_back({"dir\\f" + std::to_string(n++) + ".bin", c, m});
  std::vector<TWrittenEntry> info;
  Bytes archive = Write(files, 0, &info);

  int64_t total = 0;
  for (const TFile& f : files) total += static_cast<int64_t>(f.Data.size());
  // The archive header must carry the sum of the expanded sizes, and a key mark of 0 because no
  // key was given.
  TArchiveHeader h;
  h.Decode(archive.data());
  EXPECT_EQ(h.TotalSize, total);
  EXPECT_EQ(std::string(h.MethodID, 3), "LH5");
  EXPECT_EQ(h.ArchiveType, caMulti);
  EXPECT_EQ(h.KeyMark, 0);

  Expand(archive, 0);
  for (size_t i = 0; i < files.size(); ++i) {
    const TFile& f = files[i];
    EXPECT_TRUE(Machine.FileBytes("C:\\out\\" + f.Name) == f.Data) << f.Name;
    EXPECT_EQ(Machine.GetFileAttributes("C:\\out\\" + f.Name), 0x22u) << f.Name;
    // Stored when the method does not shrink the file (or has no encoder yet).
    EXPECT_LE(info[i].CompressedSize, std::max<int32_t>(info[i].ExpandedSize, 0)) << f.Name;
    if (info[i].Method != M::coNone) {
      EXPECT_LT(info[i].CompressedSize, info[i].ExpandedSize);
    }
    // Empty and one-byte files cannot get smaller, so they must end up stored whatever method was
    // asked for.
    if (f.Data.size() <= 1 || f.Method == M::coNone) {
      EXPECT_EQ(info[i].Method, M::coNone);
    }
  }
  // LH5 and LH7 shrink the text and the run; random bytes are stored.
  for (size_t first : {18, 24}) {
    EXPECT_EQ(info[first + 2].Method, files[first].Method);
    EXPECT_EQ(info[first + 3].Method, files[first].Method);
    EXPECT_EQ(info[first + 4].Method, M::coNone);
  }
}

TEST_F(WriterRoundTrip, EntryHeadersCarryWhatWasGiven) {
  Bytes text = WordText(3000, 5);
  TMemoryStream out;
  TArchiveWriter w(out, "LH5", 0);
  // A leading backslash and, in the next entry, an empty name must both come back unchanged from
  // the listing.
  w.AddEntry("\\abs\\name.txt", text, M::coLZH5, kDate, 0x01, 0);
  w.AddEntry("", Bytes{1, 2, 3}, M::coNone, 0x12345678, 0x8000, 0);
  w.Finish();
  TCompress c;
  TStringList list;
  Machine.AddFile("C:\\l.arc", out.Data);
  c.ListArchive("C:\\l.arc", list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Texts()[0], "\\abs\\name.txt");
  auto* e0 = static_cast<TCompressedFileInfo*>(list.Objects(0));
  EXPECT_EQ(e0->FileDate, kDate);
  EXPECT_EQ(e0->Attributes, 0x01);
  EXPECT_EQ(e0->ExpandedSize, 3000);
  EXPECT_EQ(e0->Method, M::coLZH5);
  // The first entry starts right after the 21 bytes of the archive header.
  EXPECT_EQ(e0->HeaderPosition, 21);
  EXPECT_EQ(e0->Checksum, AdditiveChecksum(text.data(), text.size()));
  EXPECT_FALSE(e0->Locked);
  auto* e1 = static_cast<TCompressedFileInfo*>(list.Objects(1));
  EXPECT_EQ(list.Texts()[1], "");
  EXPECT_EQ(e1->FileDate, 0x12345678);
  // The cast compares just the low 16 bits, so the top bit of 0x8000 does not turn into a sign
  // extension.
  EXPECT_EQ(static_cast<uint16_t>(e1->Attributes), 0x8000);
  // The second entry follows the archive header (21), the first entry's fixed part (25), its
  // 13-character name and its packed data.
  EXPECT_EQ(e1->HeaderPosition, 21 + 25 + 13 + e0->CompressedSize);
}

TEST_F(WriterRoundTrip, LockedEntriesNeedTheirKey) {
  const int32_t key = 0x1234ABCD;
  Bytes text = WordText(50000, 3);
  struct {
    M Method;
    int32_t LockFlag;
  } cases[] = {{M::coLZH5, 2}, {M::coLZH5, 1}, {M::coLZH7, 2}, {M::coRLE, 2},
               {M::coLZH, 2},  {M::coNone, 2}};
  for (const auto& c : cases) {
    // Puts method and lock flag in one number for the failure message, with the flag as the last
    // digit.
    SCOPED_TRACE(static_cast<int>(c.Method) * 10 + c.LockFlag);
    std::vector<TWrittenEntry> info;
    Bytes archive = Write({{"locked.txt", text, c.Method, c.LockFlag}}, key, &info);
    TArchiveHeader h;
    h.Decode(archive.data());
    EXPECT_EQ(h.KeyMark, 2);
    // Unsigned arithmetic lets the sum of checksum and key wrap modulo 2^32, where signed addition
    // could overflow. The stored checksum of a locked entry includes the key.
    uint32_t sum = static_cast<uint32_t>(AdditiveChecksum(text.data(), text.size()));
    EXPECT_EQ(static_cast<uint32_t>(info[0].Checksum), sum + static_cast<uint32_t>(key));
    if (info[0].Method == M::coLZH5 && c.LockFlag == 2) {
      // The data is scrambled with the key's bytes in turn.
      Bytes plain = EncodeEntryData(M::coLZH5, text.data(), text.size());
      // Archive header, fixed entry part and the 10 characters of locked.txt put the packed data
      // at offset 56.
      size_t data = 21 + 25 + 10;
      ASSERT_EQ(archive.size(), data + plain.size());
      uint8_t k[4];
      PutI32(k, key);
      // The four key bytes repeat over the data from its first byte, so byte 5 is combined with
      // k[1].
      for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(archive[data + i], plain[i] ^ k[i % 4]) << i;
    }
    Expand(archive, key);
    EXPECT_TRUE(Machine.FileBytes("C:\\out\\locked.txt") == text);
    if (info[0].Method == M::coNone) continue;  // stored entries are not tested for a key
    // Tries no key at all and a key off by one; both must be refused with EInvalidKey.
    for (int32_t wrong : {0, key + 1}) {
      Machine.AddFile("C:\\a.arc", archive);
      Engine.Key = wrong;
      EXPECT_THROW(Engine.ExpandArchive("C:\\a.arc", nullptr), EInvalidKey) << wrong;
    }
  }
}

TEST(ArchiveWriter, RefusesWhatTheFormatCannotHold) {
  TMemoryStream out;
  TArchiveWriter w(out, "LH5", 0);
  EXPECT_THROW(w.AddEntry(std::string(40000, 'n'), Bytes{1}, M::coNone, 0, 0), EArchiveWriteError);
  w.Finish();
  EXPECT_THROW(w.AddEntry("late", Bytes{1}, M::coNone, 0, 0), EArchiveWriteError);
  // Still just the archive header: neither refused entry left any bytes behind, whether it came
  // before or after Finish.
  EXPECT_EQ(out.Data.size(), 21u);
  // No encoder exists for coCustom, so it throws even for empty input.
  EXPECT_THROW(EncodeEntryData(M::coCustom, nullptr, 0), EArchiveWriteError);
}

}  // namespace
}  // namespace zut::test
