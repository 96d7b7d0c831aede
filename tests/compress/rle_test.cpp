// The run-length method: the decoder's element rules and the writer's choices.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "compress/codec_context.h"
#include "platform/memory/memory_platform.h"
#include "platform/stream.h"
#include "support/memory_platform_environment.h"
#ifdef ZUT_HAVE_BUILDER
#include "builder/encoders.h"
#endif

namespace zut {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Repeat(uint8_t b, size_t n) { return Bytes(n, b); }
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes r;
  for (const Bytes& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

struct TExpanded {
  Bytes Data;
  int32_t Sum = 0;
};

// The stream's whole length is given as the compressed size. The output is finished before
// dst.Data is read.
TExpanded Expand(const Bytes& in, TShowProgressEvent progress = {}) {
  TMemoryStream src(in), dst;
  TCodecContext ctx(src, dst, static_cast<int32_t>(in.size()), false, 0, std::move(progress));
  ExpandRLE(ctx);
  ctx.FinishOutput();
  return {dst.Data, ctx.OutputSum()};
}

// Adds up unsigned, so a large total wraps instead of overflowing, and converts to the signed type
// of OutputSum at the end.
int32_t SumOf(const Bytes& b) {
  uint32_t s = 0;
  for (uint8_t x : b) s += x;
  return static_cast<int32_t>(s);
}

struct TRleCase {
  const char* Name;
  Bytes Stream;
  Bytes Expected;
};

TEST(RleDecoder, Elements) {
  // 0x94 is the escape. A count of 0 after it stands for a literal 0x94; a count n brings the byte
  // before it to n copies, so n - 1 are added. In the long run 0xFF gives 255 and 0x2D gives 45
  // more, 300 together. The byte to repeat is 0 at the start and 0x94 after a run.
  const TRleCase cases[] = {
      {"empty", {}, {}},
      {"literals", {1, 2, 3}, {1, 2, 3}},
      {"run of four", {0x41, 0x94, 0x04}, Repeat(0x41, 4)},
      {"two escaped literals", {0x94, 0x00, 0x94, 0x00}, Repeat(0x94, 2)},
      {"run of 255 and more", {0x41, 0x94, 0xFF, 0x41, 0x94, 0x2D}, Repeat(0x41, 300)},
      {"run at the start repeats 0", {0x94, 0x03, 0x07}, {0, 0, 0x07}},
      {"count 1 adds nothing", {0x41, 0x94, 0x01}, {0x41}},
      {"run after an escaped literal repeats it", {0x94, 0x00, 0x94, 0x03}, Repeat(0x94, 3)},
      {"run after a run repeats the escape",
       {0x41, 0x94, 0x03, 0x94, 0x03},
       {0x41, 0x41, 0x41, 0x94, 0x94}},
      {"escape at the end reads count 0", {0x41, 0x94}, {0x41, 0x94}},
  };
  for (const TRleCase& c : cases) {
    TExpanded e = Expand(c.Stream);
    EXPECT_EQ(e.Data, c.Expected) << c.Name;
    EXPECT_EQ(e.Sum, SumOf(c.Expected)) << c.Name;
  }
}

// Escapes and counts split across the 8192-byte input chunks decode as in one piece.
TEST(RleDecoder, ElementsAcrossChunks) {
  // With 8191 the escape ends the first chunk and its count opens the second. With 8190 the first
  // pair just fits and the second escape opens the new chunk; with 8192 the byte to repeat is left
  // behind in the old one. The last two sizes do the same at 16384.
  for (size_t lead : {8190u, 8191u, 8192u, 16382u, 16383u}) {
    Bytes in = Repeat(0x20, lead);
    in[lead - 1] = 0x41;
    Bytes tail = {0x94, 0x05, 0x94, 0x00, 0x42};
    in.insert(in.end(), tail.begin(), tail.end());
    Bytes expected = Cat({Repeat(0x20, lead - 1), Repeat(0x41, 5), {0x94, 0x42}});
    EXPECT_EQ(Expand(in).Data, expected) << lead;
  }
}

TEST(RleDecoder, AbortEndsAtOnce) {
  Bytes in(20000);
  // Without escapes each input byte gives one output byte, so the output length tells how much
  // input was expanded.
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i % 131);  // no 0x94
  int calls = 0;
  TExpanded first = Expand(in, [&](int32_t& p) {
    ++calls;
    p = -1;
  });
  EXPECT_TRUE(first.Data.empty());
  EXPECT_EQ(calls, 1);

  calls = 0;
  std::vector<int32_t> seen;
  TExpanded second = Expand(in, [&](int32_t& p) {
    seen.push_back(p);
    if (++calls == 2) p = -1;
  });
  // The abort comes with the second chunk already fetched but not expanded, so just the first 8192
  // bytes remain.
  EXPECT_EQ(second.Data, Bytes(in.begin(), in.begin() + 8192));
  // Percentages are cut, not rounded, and include the chunk just fetched: 8192 of 20000 is 40.96
  // and 16384 is 81.92.
  EXPECT_EQ(seen, (std::vector<int32_t>{40, 81}));
}

#ifdef ZUT_HAVE_BUILDER
TEST(RleEncoder, Writes) {
  const TRleCase cases[] = {
      {"empty", {}, {}},
      {"single", {0x41}, {0x41}},
      {"pair stays literal", {0x41, 0x41}, {0x41, 0x41}},
      {"three become a run", {0x41, 0x41, 0x41}, {0x41, 0x94, 0x03}},
      {"escape byte always escaped", {0x94, 0x94, 0x94}, {0x94, 0, 0x94, 0, 0x94, 0}},
      {"300 bytes", Repeat(0x41, 300), {0x41, 0x94, 0xFF, 0x41, 0x94, 0x2D}},
      {"255 then one", Repeat(0x41, 256), {0x41, 0x94, 0xFF, 0x41}},
      {"255 then two", Repeat(0x41, 257), {0x41, 0x94, 0xFF, 0x41, 0x41}},
      {"zeros", {0, 0, 0, 0, 1}, {0, 0x94, 0x04, 1}},
  };
  // Here Stream is the plain data and Expected the packed form, the reverse of the decoder's
  // table, so the second check runs the table backwards.
  for (const TRleCase& c : cases) {
    EXPECT_EQ(EncodeRLE(c.Stream.data(), c.Stream.size()), c.Expected) << c.Name;
    EXPECT_EQ(Expand(c.Expected).Data, c.Stream) << c.Name;
  }
}

TEST(RleEncoder, RoundTrips) {
  Bytes data;
  uint32_t x = 12345;
  for (int block = 0; block < 400; ++block) {
    x = x * 1103515245 + 12345;
    uint8_t b = static_cast<uint8_t>(x >> 24);
    // Every seventh block is made of the escape byte, which can only be written as pairs and never
    // as a run.
    if (block % 7 == 0) b = 0x94;
    // Lengths from 0 to 699 include empty blocks and runs that need more than one count byte.
    size_t n = (x >> 8) % 700;
    data.insert(data.end(), n, b);
    for (int k = 0; k < 50; ++k) {
      x = x * 1103515245 + 12345;
      data.push_back(static_cast<uint8_t>(x >> 16));
    }
  }
  Bytes packed = EncodeRLE(data.data(), data.size());
  TExpanded e = Expand(packed);
  EXPECT_EQ(e.Data, data);
  EXPECT_EQ(e.Sum, SumOf(data));
}
#endif

}  // namespace
}  // namespace zut
