// The LH5 decoder on hand-made bit streams: table forms, long codes, block boundaries, the
// preset window, and every damaged block header it must refuse. The LH7 decoder, the same core
// with a larger window and more distance slots, runs the cases where the two differ.
#include <gtest/gtest.h>

#include "compress/codec_context.h"
#include "compress/engine_fixtures.h"
#include "platform/memory/memory_platform.h"

namespace zut::test {
namespace {

// Puts a memory platform in place for the length of a test. The tests either compare what Decode
// returns or pass a damaged stream to ExpectBadTable.
class LH5 : public ::testing::Test {
 protected:
  // Decodes a raw stream through a codec context on memory streams.
  Bytes Decode(const Bytes& stream, int32_t expandedSize, int32_t* inputLeft = nullptr,
               const TBlockFormat& format = kLH5Format) {
    TMemoryStream src(stream), dst;
    {
      TCodecContext ctx(src, dst, static_cast<int32_t>(stream.size()), false, 0, {});
      format.Expand(ctx, expandedSize);
      ctx.FinishOutput();
    }
    // Read after the inner block has ended, so the context is already destroyed when the source
    // position is taken.
    if (inputLeft) *inputLeft = static_cast<int32_t>(src.Size() - src.Pos);
    return dst.Data;
  }
  Bytes Decode(const TBlockFormat& format, const Bytes& stream, int32_t expandedSize) {
    return Decode(stream, expandedSize, nullptr, format);
  }
  // Passes only for this exception type with exactly this message. Any other exception leaves the
  // function and fails the test.
  void ExpectBadTable(const TBlockFormat& format, const Bytes& stream, int32_t expandedSize) {
    try {
      Decode(format, stream, expandedSize);
      FAIL() << "no exception";
    } catch (const ELZHBadDecodeTable& e) {
      EXPECT_STREQ(e.what(), "Bad decode table in archive!");
    }
  }
  // Scope is built from Machine, so Machine has to be declared first; it is then also destroyed
  // last.
  TMemoryPlatform Machine;
  TPlatformScope Scope{Machine};
};

// Header with single-value tables: every symbol of the block is `symbol` and takes no bits.
void PutSingleValueHeader(TBitWriter& w, uint32_t blockSize, uint32_t symbol, uint32_t distance,
                          const TBlockFormat& format = kLH5Format) {
  w.Put(blockSize, 16);
  // A count of 0 means that one value follows in a field of the same width. With three such tables
  // the LH5 header is 16 + 10 + 18 + 8 = 52 bits.
  w.Put(0, 5);
  w.Put(0, 5);  // pre-code: single value 0
  w.Put(0, 9);
  w.Put(symbol, 9);
  w.Put(0, format.SlotCountBits());
  w.Put(distance, format.SlotCountBits());
}

TEST_F(LH5, LiteralsRoundTripThroughFlatCodes) {
  Bytes text = TextBytes("The quick brown fox jumps over the lazy dog");
  EXPECT_EQ(Decode(EncodeLiteralsLH5(text), static_cast<int32_t>(text.size())), text);
}

// If a header were read, the 0xFF bytes would give a pre-code count of 31, far over its 19
// symbols, and Decode would throw.
TEST_F(LH5, ExpandedSizeZeroReadsNothing) {
  int32_t left = 0;
  EXPECT_TRUE(Decode(Bytes{0xFF, 0xFF, 0xFF}, 0, &left).empty());
  EXPECT_EQ(left, 3);
}

TEST_F(LH5, SingleValueLiteralTableTakesNoBits) {
  TBitWriter w;
  PutSingleValueHeader(w, 5, 'x', 0);
  // The next block starts right after the header: no symbol consumed a bit.
  PutSingleValueHeader(w, 2, 'y', 0);
  // The size 7 spans both blocks, 5 + 2. Had a symbol taken even one bit, the second header would
  // be read out of step.
  EXPECT_EQ(Decode(w.Finish(), 7), TextBytes("xxxxxyy"));
}

TEST_F(LH5, DistanceZeroAtStartRepeatsThePresetSpace) {
  TBitWriter w;
  // Symbols from 256 up are matches of length symbol - 253, so 263 gives 10. Distance 0 means the
  // byte just before the output position.
  PutSingleValueHeader(w, 1, 256 + 7, 0);  // one match of length 10 at distance 0
  EXPECT_EQ(Decode(w.Finish(), 10), Bytes(10, 0x20));
}

TEST_F(LH5, MatchesReachBeforeTheStartIntoSpaces) {
  TBitWriter w;
  TCode sym(FlatSymbolCode()), dist(FlatDistanceCode());
  PutBlockHeader(w, 3, FlatSymbolCode(), FlatDistanceCode());
  sym.Put(w, 'a');
  sym.Put(w, 'b');
  // Distance 3 is four bytes back from position 2, that is position -2. The fifth byte copied is
  // the first space this same match has written.
  PutMatch(w, sym, dist, 5, 3);  // starts two bytes before the entry: "  ab "
  EXPECT_EQ(Decode(w.Finish(), 7), TextBytes("ab  ab "));
}

TEST_F(LH5, OverlappingMatchesRepeatAPattern) {
  TBitWriter w;
  TCode sym(FlatSymbolCode()), dist(FlatDistanceCode());
  PutBlockHeader(w, 4, FlatSymbolCode(), FlatDistanceCode());
  sym.Put(w, 'a');
  sym.Put(w, 'b');
  sym.Put(w, 'c');
  // Distance 2 is three bytes back, so all but the first three of the 256 bytes come from the
  // match's own output. This needs a copy byte by byte, not a block move.
  PutMatch(w, sym, dist, 256, 2);
  Bytes want;
  for (int i = 0; i < 259; ++i) want.push_back(static_cast<uint8_t>("abc"[i % 3]));
  EXPECT_EQ(Decode(w.Finish(), 259), want);
}

TEST_F(LH5, MatchesWrapAroundTheWindowAndReachTheFarthestDistance) {
  for (const TBlockFormat& f : kBlockFormats) {
    SCOPED_TRACE(f.Name);
    const uint32_t window = f.WindowSize();
    // Eight bytes more than the window, so the literals alone run past its end: 8200 bytes for
    // LH5, 65544 for LH7.
    Bytes data = NoiseBytes(window + 8, 7);
    TBitWriter w;
    TCode sym(FlatSymbolCode()), dist(FlatDistanceCode(f.Slots()));
    // Two blocks: a block holds at most 65535 symbols.
    const size_t half = data.size() / 2;
    // The block size counts symbols, not bytes: the match of 5 bytes adds one to the literals. The
    // second block adds two for its two matches.
    PutBlockHeader(w, static_cast<uint32_t>(half) + 1, FlatSymbolCode(),
                   FlatDistanceCode(f.Slots()));
    PutMatch(w, sym, dist, 5, window - 1);  // the farthest reach from the start: preset spaces
    for (size_t i = 0; i < half; ++i) sym.Put(w, data[i]);
    PutBlockHeader(w, static_cast<uint32_t>(data.size() - half) + 2, FlatSymbolCode(),
                   FlatDistanceCode(f.Slots()));
    for (size_t i = half; i < data.size(); ++i) sym.Put(w, data[i]);
    PutMatch(w, sym, dist, 256, window - 1);  // crosses the window's end
    PutMatch(w, sym, dist, 20, 0);
    Bytes want(5 + data.size(), 0x20);
    std::copy(data.begin(), data.end(), want.begin() + 5);
    // A coded distance of window - 1 is window bytes back from the end. Indexing from the growing
    // size makes the source move along with each byte.
    for (int i = 0; i < 256; ++i) want.push_back(want[want.size() - window]);
    for (int i = 0; i < 20; ++i) want.push_back(want.back());
    EXPECT_EQ(Decode(f, w.Finish(), static_cast<int32_t>(want.size())), want);
  }
}

TEST_F(LH5, AnLH5StreamIsNotAnLH7Stream) {
  // The distance lengths' count has one bit more in LH7, so the same bits read differently.
  TBitWriter w;
  TCode sym(FlatSymbolCode()), dist(FlatDistanceCode());
  PutBlockHeader(w, 3, FlatSymbolCode(), FlatDistanceCode());
  sym.Put(w, 'a');
  PutMatch(w, sym, dist, 4, 0);
  sym.Put(w, 'b');
  Bytes stream = w.Finish();
  EXPECT_EQ(Decode(stream, 6), TextBytes("aaaaab"));
  // LH5 writes the count 14 as 1110 and then the first length 3 as 011. LH7 takes five bits,
  // 11100, and gets 28, more than its 17 slots.
  EXPECT_THROW(Decode(kLH7Format, stream, 6), ELZHBadDecodeTable);
}

TEST_F(LH5, CodesLongerThanTheLookupWidthGoThroughTheTree) {
  // Symbols 'A'.. 'Q' with lengths 1, 2, ..., 16, 16: a complete code.
  std::vector<int> lengths(510, 0);
  // The shares 1/2 + 1/4 + ... + 1/65536, with a second 1/65536 for 'Q', add up to exactly 1,
  // which the decoder demands of a table.
  for (int i = 0; i < 16; ++i) lengths[static_cast<size_t>('A' + i)] = i + 1;
  lengths['Q'] = 16;
  TCode sym(lengths);
  Bytes want = TextBytes("QPONMLKJIHGFEDCBA");
  TBitWriter w;
  PutBlockHeader(w, static_cast<uint32_t>(want.size()), lengths, FlatDistanceCode());
  for (uint8_t b : want) sym.Put(w, b);
  EXPECT_EQ(Decode(w.Finish(), static_cast<int32_t>(want.size())), want);
}

TEST_F(LH5, LongDistanceAndPreCodesGoThroughTheirTrees) {
  // Distance codes of up to 13 bits (LH5) or 16 bits (LH7), and pre-codes of 11 and 12 bits
  // (over the 8-bit lookup).
  for (const TBlockFormat& f : kBlockFormats) {
    SCOPED_TRACE(f.Name);
    const int slots = f.Slots();
    std::vector<int> dlen(static_cast<size_t>(slots));
    for (int j = 0; j < slots - 1; ++j) dlen[static_cast<size_t>(j)] = j + 1;
    // Repeating the last length completes the code: LH5 gets 1 to 13 and a second 13, LH7 gets 1
    // to 16 and a second 16.
    dlen.back() = slots - 1;
    TCode dist(dlen);
    std::vector<int> pre(19, 0);
    // Symbol lengths 8 and 9 are sent as pre-code symbols 10 and 11, whose codes have 11 and 12
    // bits here.
    for (int i = 0; i < 16; ++i) pre[static_cast<size_t>(i)] = i + 1;  // 0, 1, 2 ... 15
    pre[18] = 16;  // lengths 1..15, then two of 16: complete
    TCode preCode(pre);
    std::vector<int> slen = FlatSymbolCode();
    TBitWriter w;
    w.Put(3, 16);
    PutLengthTable(w, pre, 5, true);
    PutSymbolLengths(w, preCode, slen);
    PutLengthTable(w, dlen, f.SlotCountBits(), false);
    TCode sym(slen);
    sym.Put(w, 'z');
    // For LH5 this is 4096 + 5, which falls in slot 13, the last one, with 5 in 12 extra bits. For
    // LH7 it is 32768 + 5 in slot 16 with 15 extra bits. Both reach back into the preset spaces.
    PutMatch(w, sym, dist, 3, (1u << (slots - 2)) + 5);  // the longest distance code
    PutMatch(w, sym, dist, 4, 0);
    Bytes want = TextBytes("z");
    want.insert(want.end(), 3, 0x20);
    want.insert(want.end(), 4, 0x20);
    EXPECT_EQ(Decode(f, w.Finish(), 8), want);
  }
}

TEST_F(LH5, BlocksFollowEachOtherWithoutAlignment) {
  TBitWriter w;
  TCode flat(FlatSymbolCode());
  PutBlockHeader(w, 3, FlatSymbolCode(), FlatDistanceCode());
  flat.Put(w, 0);    // 8 bits
  flat.Put(w, 'k');  // 9 bits
  flat.Put(w, 'm');
  // The first header is 2175 bits and the three literals 26, so the next header starts one bit
  // into a byte. The check guards the test's point if the fixture codes change.
  ASSERT_NE(w.BitCount % 8, 0u);
  std::vector<int> other(510, 0);
  // Two codes of one bit, 0 for 'u' and 1 for 'v'. They decode properly only if the second block's
  // table has replaced the first.
  other['u'] = 1;
  other['v'] = 1;
  TCode two(other);
  PutBlockHeader(w, 3, other, FlatDistanceCode());
  two.Put(w, 'v');
  two.Put(w, 'u');
  two.Put(w, 'v');
  Bytes want{0, 'k', 'm', 'v', 'u', 'v'};
  EXPECT_EQ(Decode(w.Finish(), 6), want);
}

TEST_F(LH5, BlockSizeZeroStandsFor65536Symbols) {
  TBitWriter w;
  PutSingleValueHeader(w, 0, 'q', 0);
  // The 'r' block shows that the count ends at exactly 65536: one symbol more or less would shift
  // where 'r' appears or misread its header.
  PutSingleValueHeader(w, 1, 'r', 0);
  Bytes want(65536, 'q');
  want.push_back('r');
  EXPECT_EQ(Decode(w.Finish(), 65537), want);
}

TEST_F(LH5, InputEndingEarlyReadsZeroBits) {
  // After the header every symbol reads as the all-zero code, that is symbol 0.
  TBitWriter w;
  PutBlockHeader(w, 100, FlatSymbolCode(), FlatDistanceCode());
  Bytes stream = w.Finish();
  // Symbol 0 has the first of the shortest codes, eight zero bits. The expanded size of 50 ends
  // decoding although the block announces 100 symbols.
  EXPECT_EQ(Decode(stream, 50), Bytes(50, 0));
}

TEST_F(LH5, LastMatchIsCopiedInFull) {
  TBitWriter w;
  PutSingleValueHeader(w, 1, 256 + 7, 0);
  // The expanded size is checked between symbols and does not cut a match short, so output can
  // pass the requested size, here 10 bytes for 4.
  EXPECT_EQ(Decode(w.Finish(), 4).size(), 10u);
}

// Write emits a stream up to its damaged field and stops there; the test adds the bytes that
// follow. The format is passed because the distance fields differ in width.
struct TDamage {
  const char* Name;
  void (*Write)(TBitWriter& w, const TBlockFormat& f);
};

const TDamage kDamagedHeaders[] = {
    {"pre-code lengths not complete",
     [](TBitWriter& w, const TBlockFormat&) {
       w.Put(1, 16);
       // Four lengths of 1 add up to 2, where a complete code adds up to 1.
       PutLengthTable(w, {1, 1, 1, 1}, 5, true);
     }},
    {"literal lengths not complete",
     [](TBitWriter& w, const TBlockFormat&) {
       w.Put(1, 16);
       auto pre = FixturePreCode();
       PutLengthTable(w, pre, 5, true);
       std::vector<int> four(4, 1);
       PutSymbolLengths(w, TCode(pre), four);
     }},
    {"literal lengths over-full",
     [](TBitWriter& w, const TBlockFormat&) {
       w.Put(1, 16);
       auto pre = FixturePreCode();
       PutLengthTable(w, pre, 5, true);
       std::vector<int> len = FlatSymbolCode();
       // The flat code is exactly full, 2/256 + 508/512 = 1. Shortening one code from 9 to 8 bits
       // makes it 513/512.
       len[2] = 8;
       PutSymbolLengths(w, TCode(pre), len);
     }},
    {"distance lengths not complete",
     [](TBitWriter& w, const TBlockFormat& f) {
       w.Put(1, 16);
       auto pre = FixturePreCode();
       PutLengthTable(w, pre, 5, true);
       PutSymbolLengths(w, TCode(pre), FlatSymbolCode());
       // 1/2 + 1/4 + 1/8 leaves an eighth of the codes without a slot.
       PutLengthTable(w, {1, 2, 3}, f.SlotCountBits(), false);
     }},
    {"a single literal of length 1",
     [](TBitWriter& w, const TBlockFormat&) {
       w.Put(1, 16);
       auto pre = FixturePreCode();
       PutLengthTable(w, pre, 5, true);
       // One code of length 1 fills only half the code space. A lone symbol has to use the count 0
       // form instead.
       PutSymbolLengths(w, TCode(pre), {1});
     }},
    {"pre-code length above 16",
     [](TBitWriter& w, const TBlockFormat&) {
       w.Put(1, 16);
       w.Put(19, 5);
       PutSmallLength(w, 17);
     }},
    {"pre-code length with thirteen 1-bits",
     [](TBitWriter& w, const TBlockFormat&) {
       w.Put(1, 16);
       w.Put(19, 5);
       // The first three bits are the 7, and the other thirteen raise the length to 20 with no
       // closing 0 yet.
       w.Put(0xFFFF, 16);
     }},
    {"distance length above 16",
     [](TBitWriter& w, const TBlockFormat& f) {
       w.Put(1, 16);
       auto pre = FixturePreCode();
       PutLengthTable(w, pre, 5, true);
       PutSymbolLengths(w, TCode(pre), FlatSymbolCode());
       w.Put(static_cast<uint32_t>(f.Slots()), f.SlotCountBits());
       PutSmallLength(w, 18);
     }},
    {"pre-code single value 19",
     [](TBitWriter& w, const TBlockFormat&) {
       w.Put(1, 16);
       w.Put(0, 5);
       // Pre-code symbols run from 0 to 18, so 19 is the first value out of range.
       w.Put(19, 5);
     }},
    {"pre-code count 20",
     [](TBitWriter& w, const TBlockFormat&) {
       w.Put(1, 16);
       w.Put(20, 5);
     }},
    {"literal single value 510",
     [](TBitWriter& w, const TBlockFormat&) {
       w.Put(1, 16);
       w.Put(0, 5);
       w.Put(0, 5);
       w.Put(0, 9);
       w.Put(510, 9);
     }},
    {"literal count 511",
     [](TBitWriter& w, const TBlockFormat&) {
       w.Put(1, 16);
       w.Put(0, 5);
       w.Put(0, 5);  // pre-code: always symbol 0 (a zero length)
       w.Put(511, 9);
     }},
    {"distance single value: the number of slots",
     [](TBitWriter& w, const TBlockFormat& f) {
       w.Put(1, 16);
       w.Put(0, 5);
       w.Put(0, 5);
       w.Put(0, 9);
       w.Put('a', 9);
       w.Put(0, f.SlotCountBits());
       // Slots are numbered from 0, so this is the first invalid one: 14 in four bits or 17 in
       // five.
       w.Put(static_cast<uint32_t>(f.Slots()), f.SlotCountBits());
     }},
    {"distance count: one more than the slots",
     [](TBitWriter& w, const TBlockFormat& f) {
       w.Put(1, 16);
       w.Put(0, 5);
       w.Put(0, 5);
       w.Put(0, 9);
       w.Put('a', 9);
       w.Put(static_cast<uint32_t>(f.Slots()) + 1, f.SlotCountBits());
     }},
    {"zero run past entry 510",
     [](TBitWriter& w, const TBlockFormat&) {
       w.Put(1, 16);
       auto pre = FixturePreCode();
       PutLengthTable(w, pre, 5, true);
       TCode code(pre);
       w.Put(510, 9);
       code.Put(w, 2);
       w.Put(500, 9);  // 520 zero lengths
     }},
    {"second block damaged",
     [](TBitWriter& w, const TBlockFormat& f) {
       // A good block comes first, so the damage is met only after output has begun.
       PutSingleValueHeader(w, 1, 'a', 0, f);
       w.Put(1, 16);
       w.Put(20, 5);
     }},
};

TEST_F(LH5, DamagedBlockHeadersAreRefused) {
  for (const TBlockFormat& f : kBlockFormats)
    for (const auto& d : kDamagedHeaders) {
      SCOPED_TRACE(std::string(f.Name) + ": " + d.Name);
      TBitWriter w;
      d.Write(w, f);
      // Further bits keep the fields after the damage from being just the zeros that an ended
      // input supplies. The size 1000 below makes the decoder go on to the damaged header.
      for (int i = 0; i < 8; ++i) w.Put(0xAA, 8);
      ExpectBadTable(f, w.Finish(), 1000);
    }
}

TEST_F(LH5, BytesProducedBeforeADamagedBlockStayWrittenByTheBuffer) {
  // 9000 literals, then a damaged block: the first full output buffer (8192 bytes) reached the
  // destination, the rest was still held.
  TBitWriter w;
  PutSingleValueHeader(w, 9000, 'a', 0);
  w.Put(1, 16);
  w.Put(20, 5);
  Bytes stream = w.Finish();
  TMemoryStream src(stream), dst;
  TCodecContext ctx(src, dst, static_cast<int32_t>(stream.size()), false, 0, {});
  EXPECT_THROW(ExpandLH5(ctx, 10000), ELZHBadDecodeTable);
  EXPECT_EQ(dst.Data, Bytes(8192, 'a'));
  // The sum covers all 9000 bytes, including the 808 still in the buffer, since FinishOutput was
  // not called.
  EXPECT_EQ(ctx.OutputSum(), 9000 * 'a');
}

}  // namespace
}  // namespace zut::test
