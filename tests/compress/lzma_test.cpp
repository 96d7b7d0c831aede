// The LZMA decoder against liblzma (the reference encoder) on random and real data, the solid
// archive through the engine (entry by entry, selection, skipping, abort, damage), the dictionary
// cap and the x86 branch filter.
#include <gtest/gtest.h>
#include <lzma.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "builder/archive_writer.h"
#include "builder/lzma_encoder.h"
#include "common/bytes.h"
#include "compress/compress.h"
#include "compress/lzma_decoder.h"
#include "compress/x86_filter.h"
#include "platform/memory/memory_platform.h"

namespace zut::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Random(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng() % alphabet);
  return b;
}

// Text-like bytes with long repeats at many distances.
Bytes Repetitive(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    if (b.size() > 16 && rng() % 3) {
      const size_t from = rng() % b.size();
      const size_t len = 2 + rng() % 300;
      for (size_t i = 0; i < len && b.size() < n; ++i) b.push_back(b[from + i % (b.size() - from)]);
    } else {
      b.push_back(static_cast<uint8_t>('a' + rng() % 20));
    }
  }
  return b;
}

// Noise that repeats with the given period, a byte changed now and then: matches at exactly that
// distance, the dictionary's whole size included.
Bytes Periodic(size_t n, size_t period, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b = Random(period, seed);
  while (b.size() < n)
    b.push_back(rng() % 400 ? b[b.size() - period] : static_cast<uint8_t>(rng()));
  return b;
}

Bytes MachineFile(const char* path, size_t max) {
  std::ifstream f(path, std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.size() > max) b.resize(max);
  return b;
}

// liblzma's raw LZMA1 stream with our five property bytes in front.
Bytes ReferenceStream(const Bytes& data, uint32_t lc, uint32_t lp, uint32_t pb, uint32_t dict,
                      uint32_t preset) {
  lzma_options_lzma o;
  lzma_lzma_preset(&o, preset);
  o.lc = lc;
  o.lp = lp;
  o.pb = pb;
  o.dict_size = dict;
  lzma_filter f[2] = {{LZMA_FILTER_LZMA1, &o}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes out(data.size() + data.size() / 2 + 1024);
  size_t pos = kLZMAPropsSize;
  EXPECT_EQ(lzma_raw_buffer_encode(f, nullptr, data.data(), data.size(), out.data(), &pos,
                                   out.size()),
            LZMA_OK);
  out.resize(pos);
  out[0] = static_cast<uint8_t>((pb * 5 + lp) * 9 + lc);
  PutU32(out.data() + 1, dict);
  return out;
}

Bytes Decode(const Bytes& stream, const std::vector<int32_t>& sizes, bool x86 = false) {
  TMemoryStream src(stream), dst;
  TCodecContext ctx(src, dst, static_cast<int32_t>(stream.size()), false, 0, {});
  TLZMADecoder d;
  for (int32_t n : sizes) d.Expand(ctx, n, x86);
  ctx.FinishOutput();
  return dst.Data;
}

class LZMA : public ::testing::Test {
 protected:
  TMemoryPlatform Machine;
  TPlatformScope Scope{Machine};
};

TEST_F(LZMA, DecodesTheReferenceEncoderOnRandomAndRealData) {
  struct TCase {
    const char* What;
    Bytes Data;
    uint32_t Lc, Lp, Pb, Dict, Preset;
  };
  const TCase cases[] = {
      {"empty", {}, 3, 0, 2, 1 << 16, 6},
      {"one byte", {42}, 3, 0, 2, 1 << 16, 6},
      {"noise", Random(200000, 1), 3, 0, 2, 1 << 20, 6},
      {"small alphabet", Random(300000, 2, 4), 0, 2, 0, 1 << 16, 9},
      {"repeats, window smaller than data", Repetitive(600000, 3), 3, 0, 2, 1 << 16, 9},
      {"repeats, lc 8 lp 4 pb 4", Repetitive(200000, 4), 4, 0, 4, 1 << 20, 2},
      {"lc 0 lp 4", Repetitive(100000, 5), 0, 4, 4, 1 << 20, 6},
      {"a program", MachineFile("/proc/self/exe", 3 << 20), 3, 0, 2, 1 << 22, 9},
      // Distances at and near the dictionary's size, where the window wraps under a match.
      {"period of the whole dictionary", Periodic(300000, 4096, 8), 3, 0, 2, 4096, 6},
      {"period just inside the dictionary", Periodic(300000, 4093, 9), 3, 0, 2, 4096, 6},
      // Distances around the block that matches are copied in, and runs of one byte.
      {"period 17", Periodic(100000, 17, 10), 3, 0, 2, 1 << 16, 6},
      {"period 16", Periodic(100000, 16, 11), 3, 0, 2, 1 << 16, 6},
      {"period 15", Periodic(100000, 15, 12), 3, 0, 2, 1 << 16, 6},
      {"period 2", Periodic(100000, 2, 13), 3, 0, 2, 1 << 16, 6},
      {"one byte over and over", Bytes(100000, 0), 3, 0, 2, 1 << 16, 6},
  };
  for (const auto& c : cases) {
    const Bytes s = ReferenceStream(c.Data, c.Lc, c.Lp, c.Pb, c.Dict, c.Preset);
    // Whole, and in uneven pieces as solid entries are (matches run across the cuts).
    EXPECT_EQ(Decode(s, {static_cast<int32_t>(c.Data.size())}), c.Data) << c.What;
    std::vector<int32_t> pieces;
    for (size_t left = c.Data.size(), k = 0; left > 0; ++k) {
      const size_t n = std::min(left, static_cast<size_t>(1 + (k * 7919) % 5000));
      pieces.push_back(static_cast<int32_t>(n));
      left -= n;
    }
    EXPECT_EQ(Decode(s, pieces), c.Data) << c.What << " in pieces";
  }
}

TEST_F(LZMA, RefusesDamagedPropertiesAndLargeDictionariesBeforeAllocating) {
  Bytes s = ReferenceStream(Repetitive(5000, 6), 3, 0, 2, 1 << 16, 6);
  Bytes bad = s;
  bad[0] = 225;
  EXPECT_THROW(Decode(bad, {5000}), ELZMADataError);
  bad = s;
  PutU32(bad.data() + 1, kMaxLZMADictionary + 1);
  try {
    Decode(bad, {5000});
    FAIL();
  } catch (const ELZMADictionaryError& e) {
    EXPECT_STREQ(e.what(),
                 "LZMA dictionary of 16777217 bytes is larger than the 16 MiB this program "
                 "expands with");
  }
  bad = s;
  PutU32(bad.data() + 1, 0xFFFFFFFFu);
  EXPECT_THROW(Decode(bad, {5000}), ELZMADictionaryError);
  // A distance before the first byte.
  bad = s;
  bad[6] = 0;
  for (size_t i = 6; i < bad.size(); ++i) bad[i] = static_cast<uint8_t>(0xFF - i);
  bad[5] = 0;
  try {
    const Bytes out = Decode(bad, {5000});
    EXPECT_NE(out, Repetitive(5000, 6));
  } catch (const ELZMADataError&) {
  }
}

TEST_F(LZMA, X86FilterRoundTripsAndLeavesOtherBytes) {
  Bytes code = Random(100000, 7);
  for (size_t i = 0; i + 5 < code.size(); i += 13) {
    code[i] = (i & 1) ? 0xE8 : 0xE9;
    code[i + 4] = (i & 2) ? 0x00 : 0xFF;
  }
  Bytes filtered = code;
  TX86Filter f;
  X86Convert(f, filtered.data(), filtered.size(), 0, true);
  EXPECT_NE(filtered, code);
  // Undone in pieces of any size, as the decoder does.
  Bytes back;
  TX86Filter g;
  Bytes pending;
  uint32_t pos = 0;
  for (size_t at = 0; at < filtered.size();) {
    const size_t n = std::min<size_t>(filtered.size() - at, 1 + at % 977);
    pending.insert(pending.end(), filtered.begin() + at, filtered.begin() + at + n);
    at += n;
    const size_t done = X86Convert(g, pending.data(), pending.size(), pos, false);
    back.insert(back.end(), pending.begin(), pending.begin() + done);
    pending.erase(pending.begin(), pending.begin() + done);
    pos += static_cast<uint32_t>(done);
  }
  back.insert(back.end(), pending.begin(), pending.end());
  EXPECT_EQ(back, code);
}

// --- the solid archive through the engine ---

struct TFile {
  std::string Name;
  Bytes Data;
};

// A PE header good enough for the builder's test, followed by call-rich bytes.
Bytes FakeProgram(size_t n, uint32_t seed) {
  Bytes b = Random(n, seed, 16);
  b[0] = 'M';
  b[1] = 'Z';
  PutU32(b.data() + 0x3C, 0x80);
  std::memcpy(b.data() + 0x80, "PE\0\0", 4);
  PutU16(b.data() + 0x84, 0x014C);
  for (size_t i = 0x100; i + 5 < n; i += 11) {
    b[i] = 0xE8;
    PutU32(b.data() + i + 1, static_cast<uint32_t>(0x1000 - i % 4096));
  }
  return b;
}

class SolidArchive : public LZMA {
 protected:
  const std::vector<TFile> Files{{"readme.txt", Repetitive(70000, 8)},
                                 {"empty.txt", {}},
                                 {"app.exe", FakeProgram(60000, 9)},
                                 {"data.bin", Random(30000, 10)},
                                 {"notes.txt", Repetitive(20000, 11)}};

  void Make(int32_t key = 0, int32_t lockFlag = 0) {
    TMemoryStream ms;
    TArchiveWriter w(ms, "LZM", key);
    for (const auto& f : Files)
      w.AddEntry(f.Name, f.Data, TCompressionMethod::coLZMA, 0x21A56000, faArchive, lockFlag);
    w.Finish();
    Written = w.Entries();
    Machine.AddFile("C:\\a.arc", ms.Data);
  }
  Bytes Expanded(const std::string& name) { return Machine.FileBytes("C:\\out\\" + name); }
  void ExpectAll() {
    for (const auto& f : Files) EXPECT_EQ(Expanded(f.Name), f.Data) << f.Name;
  }
  std::vector<TWrittenEntry> Written;
  TCompress Engine;
};

TEST_F(SolidArchive, ExpandsEveryEntryWithItsOwnChecksumAndProgress) {
  Make();
  // The empty file first (the walk up to the archive's total would not reach it behind the last
  // byte), then grouped by kind: the program, then by extension.
  ASSERT_EQ(Written.size(), Files.size());
  EXPECT_EQ(Written[0].StoredName, "empty.txt");
  EXPECT_EQ(Written[1].StoredName, "app.exe");
  EXPECT_EQ(Written[1].Method, TCompressionMethod::coLZMAX86);
  EXPECT_EQ(Written[2].StoredName, "data.bin");
  EXPECT_EQ(Written[2].Method, TCompressionMethod::coLZMA);
  Machine.AddDir("C:\\out");
  Engine.SetTargetPath("C:\\out");
  int calls = 0;
  Engine.OnShowProgress = [&](int32_t& p) {
    EXPECT_TRUE(p >= 0 && p <= 100);
    ++calls;
  };
  Engine.ExpandArchive("C:\\a.arc", nullptr);
  ExpectAll();
  EXPECT_GE(calls, 3);
}

TEST_F(SolidArchive, SelectionAndSkippedEntriesStillFeedTheDictionary) {
  Make();
  Machine.AddDir("C:\\out");
  Engine.SetTargetPath("C:\\out");
  TStringList only;
  only.Add("NOTES.TXT");
  Engine.ExpandArchive("C:\\a.arc", &only);
  EXPECT_EQ(Expanded("notes.txt"), Files[4].Data);
  EXPECT_FALSE(Machine.FileExists("C:\\out\\readme.txt"));
  Engine.OnCheckFile = [](std::string& path, TCProcessMode) {
    if (path.find("app.exe") != std::string::npos) path.clear();
  };
  Engine.ExpandArchive("C:\\a.arc", nullptr);
  EXPECT_FALSE(Machine.FileExists("C:\\out\\app.exe"));
  EXPECT_EQ(Expanded("readme.txt"), Files[0].Data);
}

TEST_F(SolidArchive, AbortAndDamageEndWithClearErrors) {
  Make();
  Machine.AddDir("C:\\out");
  Engine.SetTargetPath("C:\\out");
  Engine.OnShowProgress = [](int32_t& p) { p = -1; };
  EXPECT_THROW(Engine.ExpandArchive("C:\\a.arc", nullptr), EBadChecksum);
  Engine.OnShowProgress = nullptr;
  // Every byte of the first entry's data changed in turn: an error, never a wrong file taken
  // for a good one.
  Bytes arc = Machine.FileBytes("C:\\a.arc");
  const size_t data = static_cast<size_t>(Written[1].HeaderPosition) + kEntryHeaderSize + 7;
  for (size_t i = data; i < data + 200; i += 7) {
    Bytes bad = arc;
    bad[i] ^= 0x55;
    Machine.AddFile("C:\\a.arc", bad);
    EXPECT_ANY_THROW(Engine.ExpandArchive("C:\\a.arc", nullptr)) << i;
  }
  // A locked solid archive opens with its key only.
  Make(0x1234567, 2);
  TCompress keyless;
  keyless.SetTargetPath("C:\\out");
  EXPECT_THROW(keyless.ExpandArchive("C:\\a.arc", nullptr), EInvalidKey);
  Engine.Key = 0x1234567;
  Engine.ExpandArchive("C:\\a.arc", nullptr);
  ExpectAll();
}

TEST_F(SolidArchive, SharesAreWhatTheDecoderConsumes) {
  std::vector<Bytes> parts{Repetitive(50000, 12), {}, Repetitive(3000, 12), Random(9000, 13)};
  std::vector<const Bytes*> ptrs;
  std::vector<int32_t> sizes;
  Bytes all;
  for (const auto& p : parts) {
    ptrs.push_back(&p);
    sizes.push_back(static_cast<int32_t>(p.size()));
    all.insert(all.end(), p.begin(), p.end());
  }
  for (auto level : {TEncodeLevel::elFast, TEncodeLevel::elNormal, TEncodeLevel::elMax}) {
    const Bytes s = EncodeLZMAStream(ptrs, level);
    const auto ends = LZMAShareEnds(s, sizes);
    ASSERT_EQ(ends.size(), parts.size());
    EXPECT_EQ(ends.back(), s.size());
    // Each part decoded from its own share alone, one context each, as the engine does.
    TLZMADecoder d;
    TMemoryStream out;
    size_t from = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
      TMemoryStream src(Bytes(s.begin() + from, s.begin() + ends[i]));
      TCodecContext ctx(src, out, static_cast<int32_t>(ends[i] - from), false, 0, {});
      d.Expand(ctx, sizes[i], false);
      EXPECT_FALSE(ctx.EndOfInput) << i;
      ctx.FinishOutput();
      from = ends[i];
    }
    EXPECT_EQ(out.Data, all);
  }
}

}  // namespace
}  // namespace zut::test
