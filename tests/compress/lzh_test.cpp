// The LZH method: round trips through several tree rebuilds, crafted streams that reach into the
// preset window, and the byte-exact behaviour of the input side (refills, progress, aborts) checked
// against a plain model that fetches one byte per bit-reader operation with a 16-bit buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compress/codec_context.h"
#include "platform/memory/memory_platform.h"
#include "platform/stream.h"
#include "support/memory_platform_environment.h"
#ifdef ZUT_HAVE_BUILDER
#include "builder/archive_writer.h"
#include "builder/encoders.h"
#include "compress/compress.h"
#endif

namespace zut {
namespace {

using Bytes = std::vector<uint8_t>;

// ---- a plain model of the method, written for clarity rather than speed ----
struct TModel {
  // NC covers 256 literals plus 58 match symbols for the lengths 3 to 60. A binary tree with 314
  // leaves has 2 * 314 - 1 = 627 nodes, and the last one, R, is the root.
  static constexpr int T = 627, NC = 314, R = 626;
  // Nodes stay ordered by rising Count. A Child of T or more marks a leaf for symbol Child - T; a
  // smaller one is the even index of a pair of sibling nodes. Parent has NC extra slots, so
  // Parent[T + s] finds the leaf of symbol s.
  uint16_t Count[T + 1], Child[T], Parent[T + NC];
  TCodecContext& Ctx;
  uint16_t Buf = 0;
  int Len = 0;
  uint8_t Win[4096];

  explicit TModel(TCodecContext& ctx) : Ctx(ctx) {
    for (int i = 0; i < NC; ++i) Count[i] = 1, Child[i] = T + i, Parent[T + i] = i;
    for (int i = NC, j = 0; i < T; ++i, j += 2)
      Count[i] = Count[j] + Count[j + 1], Child[i] = j, Parent[j] = Parent[j + 1] = i;
    // One slot past the root, this sentinel is larger than a count ever gets, so the search for a
    // swap partner in Update stops without a bounds check.
    Count[T] = 0xFFFF;
    // Node 0 is never a parent, so 0 can mark the end of the climb in Update. Rebuild leaves this
    // entry alone.
    Parent[R] = 0;
    std::memset(Win, ' ', sizeof Win);
  }
  // Halves the counts and builds the tree anew. The leaves move to the front in their old order,
  // which is still sorted, and rounding up keeps a count of 1 at 1, so no symbol loses its code.
  void Rebuild() {
    int j = 0;
    for (int i = 0; i < T; ++i)
      if (Child[i] >= T) Count[j] = (Count[i] + 1) / 2, Child[j] = Child[i], ++j;
    // Joins nodes pairwise and inserts each sum behind the nodes of equal count. The place found
    // always lies beyond i + 1, because the sum is no smaller than either part, so pairs already
    // joined do not move.
    for (int i = 0, n = NC; n < T; i += 2, ++n) {
      int f = Count[i] + Count[i + 1], k = n - 1;
      while (f < Count[k]) --k;
      ++k;
      for (int m = n; m > k; --m) Count[m] = Count[m - 1], Child[m] = Child[m - 1];
      Count[k] = f, Child[k] = i;
    }
    // The insertions shifted nodes about, so the parent links are derived again from Child, for
    // leaves and sibling pairs alike.
    for (int i = 0; i < T; ++i) {
      int v = Child[i];
      Parent[v] = i;
      if (v < T) Parent[v + 1] = i;
    }
  }
  // Counts one occurrence of s and restores the order on the way up to the root. The stream
  // carries no tree, so reader and writer must make the same swaps in the same sequence.
  void Update(int s) {
    if (Count[R] == 0x8000) Rebuild();
    int c = Parent[T + s];
    do {  // the leaf itself may be node 0
      int k = ++Count[c];
      if (k > Count[c + 1]) {
        // Takes the last node whose count is still below k. With counts 4, 4, 4, 5 and the first
        // raised to 5, it changes places with the third, and one swap restores the order.
        int l = c + 1;
        while (k > Count[l + 1]) ++l;
        Count[c] = Count[l], Count[l] = k;
        // Only the contents change places, not the node numbers, so the parent links of both
        // subtrees must follow. An inner node has two children to redirect, a leaf just its symbol
        // slot.
        int i = Child[c];
        Parent[i] = l;
        if (i < T) Parent[i + 1] = l;
        int j = Child[l];
        Child[l] = i;
        Parent[j] = c;
        if (j < T) Parent[j + 1] = c;
        Child[c] = j;
        c = l;
      }
      c = Parent[c];
    } while (c != 0);
  }
  // Fetches at most one byte, and only with 8 bits or fewer left, so at least 8 are there
  // afterwards. How early bytes are fetched shows in SourcePos and in the progress calls, hence no
  // reading ahead.
  void Refill() {
    if (Len > 8) return;
    uint8_t b = Ctx.ReadCodecByte();
    // Past the end the stream goes on as zero bits, so decoding still runs until the expanded size
    // is reached.
    if (Ctx.EndOfInput) b = 0;
    Buf |= b << (8 - Len);
    Len += 8;
  }
  // n must be 1 to 8, since Refill promises no more than 8 bits.
  int Take(int n) {
    Refill();
    int v = Buf >> (16 - n);
    Buf = static_cast<uint16_t>(Buf << n);
    Len -= n;
    return v;
  }
  static int PositionLength(int v) {  // code length by the next 8 bits
    if (v < 0x20) return 3;
    if (v < 0x50) return 4;
    if (v < 0x90) return 5;
    if (v < 0xC0) return 6;
    if (v < 0xF0) return 7;
    return 8;
  }
  // Maps the 8 bits to the upper six bits of a position. For 0x68 the length is 5 and the code
  // 0x68 >> 3 = 13, which gives 4 + 13 - 10 = 7.
  static int PositionUpper(int v) {
    int len = PositionLength(v), code = v >> (8 - len);
    // first code and first upper value per length, canonical
    static const int first[9] = {0, 0, 0, 0, 2, 10, 36, 96, 240};
    static const int base[9] = {0, 0, 0, 0, 1, 4, 12, 24, 48};
    return base[len] + code - first[len];
  }
  void Expand(int32_t size) {
    if (size == 0) return;
    // Output starts 60 bytes, the longest match, below the window's end.
    int r = 4036;
    // The size is tested between symbols only, so a match begun before the end is copied whole and
    // done can pass size by up to 59.
    for (int32_t done = 0; done < size;) {
      int c = Child[R];
      while (c < T) c = Child[c + Take(1)];
      c -= T;
      // The tree adapts before the position is read; position codes are fixed and do not depend on
      // it.
      Update(c);
      if (c < 256) {
        Ctx.WriteCodecByte(static_cast<uint8_t>(c));
        Win[r] = static_cast<uint8_t>(c), r = (r + 1) & 4095, ++done;
      } else {
        int v = Take(8), len = PositionLength(v), u = PositionUpper(v);
        // The 8 bits already hold 8 - len of the six low bits, so len - 2 are missing. For 01101
        // 000101 the first read gives 0x68, three more bits give 5, and 0x345 & 63 = 5.
        v = (v << (len - 2)) | Take(len - 2);
        int p = (u << 6) | (v & 63), s = (r - p - 1) & 4095;
        // Copies byte by byte because source and target may overlap: position 0 repeats the byte
        // just written.
        for (int k = 0; k < c - 253; ++k) {
          uint8_t b = Win[(s + k) & 4095];
          Ctx.WriteCodecByte(b);
          Win[r] = b, r = (r + 1) & 4095, ++done;
        }
      }
    }
  }
};

struct TRun {
  Bytes Data;
  int32_t Sum = 0;
  std::vector<int32_t> Progress;
  int64_t SourcePos = 0;
};

// Expands with the real decoder or the model; abortAt: the progress call (1-based) that answers -1.
TRun Decode(bool model, const Bytes& in, int32_t compressedSize, int32_t expandedSize,
            int abortAt = 0) {
  TRun run;
  TMemoryStream src(in), dst;
  TCodecContext ctx(src, dst, compressedSize, false, 0, [&](int32_t& p) {
    run.Progress.push_back(p);
    // Progress already has an entry here, so an abortAt of 0 never matches and the run goes to its
    // end.
    if (static_cast<int>(run.Progress.size()) == abortAt) p = -1;
  });
  if (model) {
    TModel m(ctx);
    m.Expand(expandedSize);
  } else {
    ExpandLZH(ctx, expandedSize);
  }
  run.Sum = ctx.OutputSum();
  ctx.FinishOutput();
  run.Data = dst.Data;
  run.SourcePos = src.Pos;
  return run;
}

void ExpectSameAsModel(const Bytes& in, int32_t compressedSize, int32_t expandedSize, int abortAt,
                       const std::string& what) {
  TRun a = Decode(false, in, compressedSize, expandedSize, abortAt);
  TRun b = Decode(true, in, compressedSize, expandedSize, abortAt);
  EXPECT_EQ(a.Data, b.Data) << what;
  EXPECT_EQ(a.Sum, b.Sum) << what;
  EXPECT_EQ(a.Progress, b.Progress) << what;
  EXPECT_EQ(a.SourcePos, b.SourcePos) << what;
}

Bytes Noise(size_t n, uint32_t seed) {
  Bytes b(n);
  for (auto& x : b) {
    seed = seed * 1664525 + 1013904223;
    x = static_cast<uint8_t>(seed >> 24);
  }
  return b;
}

// A bit string ("0101...") packed most significant bit first, zero padded.
Bytes Pack(const std::string& bits) {
  Bytes out((bits.size() + 7) / 8);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  return out;
}

// The code of a symbol in the freshly initialised tree.
std::string InitialCode(int symbol) {
  TMemoryStream none;
  TCodecContext ctx(none, none, 0, false, 0, {});
  TModel m(ctx);
  std::string code;
  // Sibling pairs start at even nodes, so an odd node is the 1 branch. The walk runs from leaf to
  // root and therefore puts each bit in front. Symbol 313 passes 313, 470, 549, 588, 608, 618, 623
  // and 625, which gives 11000101.
  for (int k = m.Parent[TModel::T + symbol]; k != TModel::R; k = m.Parent[k])
    code.insert(code.begin(), (k & 1) ? '1' : '0');
  return code;
}

std::string Bits(unsigned v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += ((v >> i) & 1) ? '1' : '0';
  return s;
}

// A first symbol that is a match copies the preset spaces: position 0 is the space just below
// the start, position 4035 the lowest preset one.
TEST(LzhDecoder, FirstMatchReadsPresetSpaces) {
  struct {
    int Length;
    std::string Position;  // upper-six-bit code + lower six bits
    std::string Tail;      // then this literal
  } cases[] = {
      {3, "000" + Bits(0, 6), "A"},
      {60, "11111111" + Bits(4035 & 63, 6), "B"},
      {17, "01101" + Bits(5, 6), "C"},  // upper bits 7: position 453
  };
  for (const auto& c : cases) {
    std::string bits = InitialCode(253 + c.Length) + c.Position;
    TMemoryStream none;
    TCodecContext probe(none, none, 0, false, 0, {});
    // The literal follows the match, so its code must come from a tree that has already counted
    // the match symbol.
    TModel after(probe);
    after.Update(253 + c.Length);
    std::string tail;
    for (int k = after.Parent[TModel::T + c.Tail[0]]; k != TModel::R; k = after.Parent[k])
      tail.insert(tail.begin(), (k & 1) ? '1' : '0');
    Bytes in = Pack(bits + tail);
    Bytes expected(c.Length, ' ');
    expected.push_back(static_cast<uint8_t>(c.Tail[0]));
    TRun r = Decode(false, in, static_cast<int32_t>(in.size()), c.Length + 1);
    EXPECT_EQ(r.Data, expected) << c.Length;
  }
}

TEST(LzhDecoder, ExpandedSizeZeroReadsNothing) {
  Bytes in = Noise(100, 1);
  TRun r = Decode(false, in, 100, 0);
  EXPECT_TRUE(r.Data.empty());
  EXPECT_TRUE(r.Progress.empty());
  EXPECT_EQ(r.SourcePos, 0);
}

// Damaged, cut-off and aborted input: the decoder produces what the model produces, calls
// progress as often, and leaves the source where the model leaves it.
TEST(LzhDecoder, InputSideMatchesModel) {
  Bytes noise = Noise(40000, 7);
  for (int abortAt : {0, 1, 2, 3})
    ExpectSameAsModel(noise, 40000, 150000, abortAt, "noise abort " + std::to_string(abortAt));
  // The source holds 40000 bytes but the context is told 9000, so the end comes from the stated
  // size, not from the stream.
  ExpectSameAsModel(noise, 9000, 100000, 0, "noise cut off");
  ExpectSameAsModel(noise, 3, 2000, 0, "three bytes");
  ExpectSameAsModel(noise, 0, 500, 0, "no input");
  ExpectSameAsModel(Bytes(30000, 0xFF), 30000, 70000, 2, "ones");
}

#ifdef ZUT_HAVE_BUILDER
Bytes Text(size_t n) {
  static const char* words[] = {"archive ", "entry ", "window ", "the ", "tree ", "\n",
                                "match ",   "of ",    "{ ",      "} ",   "int ",  "  "};
  Bytes b;
  uint32_t x = 99;
  while (b.size() < n) {
    x = x * 1664525 + 1013904223;
    const char* w = words[(x >> 20) % 12];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

struct TDataCase {
  std::string Name;
  Bytes Data;
};

std::vector<TDataCase> DataCases() {
  Bytes mixed = Text(70000);
  Bytes n = Noise(50000, 3);
  mixed.insert(mixed.end(), n.begin(), n.end());
  mixed.insert(mixed.end(), 30000, 'x');
  return {
      {"one byte", {0x42}},      {"spaces", Bytes(5000, ' ')},
      {"text", Text(200000)},    {"noise (several rebuilds)", Noise(150000, 5)},
      {"run", Bytes(100000, 0)}, {"mixed", mixed},
  };
}

TEST(LzhEncoder, RoundTripsThroughRebuilds) {
  for (const TDataCase& c : DataCases()) {
    Bytes packed = EncodeLZH(c.Data.data(), c.Data.size());
    int32_t size = static_cast<int32_t>(c.Data.size());
    TRun r = Decode(false, packed, static_cast<int32_t>(packed.size()), size);
    EXPECT_EQ(r.Data, c.Data) << c.Name;
    TRun m = Decode(true, packed, static_cast<int32_t>(packed.size()), size);
    EXPECT_EQ(m.Data, c.Data) << c.Name << " (model)";
    // The decoder must fetch exactly what the encoder wrote, with no byte left over.
    EXPECT_EQ(r.SourcePos, static_cast<int64_t>(packed.size())) << c.Name;
  }
}

TEST(LzhEncoder, SpacesUseThePresetWindow) {
  Bytes spaces(60, ' ');
  Bytes packed = EncodeLZH(spaces.data(), spaces.size());
  // In the fresh tree the symbol for length 60 takes 8 bits and a position at most 8 + 6, so 22
  // bits are enough.
  EXPECT_LE(packed.size(), 4u);  // one match symbol and a position
}

TEST(LzhEncoder, EmptyInputGivesNoData) { EXPECT_TRUE(EncodeLZH(nullptr, 0).empty()); }

// Through the archive writer and TCompress, plain and key-scrambled.
TEST(LzhEncoder, ArchiveRoundTrip) {
  for (int32_t key : {0, 0x12345678}) {
    TMemoryStream archive;
    TArchiveWriter writer(archive, "LZH", key);
    std::vector<TDataCase> cases = DataCases();
    for (const TDataCase& c : cases) {
      writer.AddEntry(c.Name, c.Data, TCompressionMethod::coLZH, 0, 0, key ? 2 : 0);
      writer.AddEntry(c.Name + " rle", c.Data, TCompressionMethod::coRLE, 0, 0, key ? 2 : 0);
    }
    writer.Finish();
    TCompress compress;
    compress.Key = key;
    archive.Pos = 0;
    TArchiveHeader header;
    std::string id = compress.ReadArchiveHeader(archive, header);
    size_t index = 0;
    TEntryHeader e;
    std::string name;
    while (compress.ReadEntryHeader(archive, e, name)) {
      const TWrittenEntry& w = writer.Entries()[index];
      // Each case was added twice, as LZH and as RLE, so entries 2n and 2n + 1 both hold case n.
      const Bytes& want = cases[index / 2].Data;
      ++index;
      TMemoryStream out;
      int64_t end = archive.Pos + e.CompressedSize;
      ASSERT_NO_THROW(compress.ExpandEntry(out, archive, e.CompressedSize, e.ExpandedSize,
                                           e.Checksum, static_cast<TCompressionMethod>(e.Method),
                                           id, e.LockFlag))
          << name;
      EXPECT_EQ(out.Data, want) << name;
      // The next header is read from here, so a wrong position would spoil the entries that
      // follow.
      EXPECT_EQ(archive.Pos, end) << name;
      // One byte cannot shrink, and an entry the writer stored as coNone is not expected to.
      if (want.size() > 1 && w.Method != TCompressionMethod::coNone) {
        EXPECT_LT(e.CompressedSize, e.ExpandedSize) << name;
      }
    }
    // Catches a header loop that ends early, which would otherwise pass with entries unchecked.
    EXPECT_EQ(index, writer.Entries().size());
  }
}
#endif

}  // namespace
}  // namespace zut
