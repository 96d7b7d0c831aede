// EncodeLH5 and EncodeLH7: every kind of input decodes back to itself through the engine's
// decoder of the same method.
#include <gtest/gtest.h>

#include "builder/builder_fixtures.h"
#include "builder/encoders.h"

namespace zut::test {
namespace {

struct TMethod {
  const char* Name;
  std::vector<uint8_t> (*Encode)(const uint8_t* data, size_t size);
  void (*Expand)(TCodecContext& ctx, int32_t ExpandedSize);
  size_t Window;
};
const TMethod kMethods[] = {
    {"LH5", [](const uint8_t* d, size_t n) { return EncodeLH5(d, n); }, ExpandLH5, 8192},
    {"LH7", [](const uint8_t* d, size_t n) { return EncodeLH7(d, n); }, ExpandLH7, 65536}};

struct TCase {
  std::string Name;
  Bytes Data;
};

std::vector<TCase> Cases(size_t window) {
  Bytes periodWindow = RandomBytes(window, 7);
  Bytes periodBeyond = RandomBytes(window + 1, 8);
  return {
      {"one byte", Bytes{0x41}},
      {"two bytes", Bytes{0x00, 0xFF}},
      {"three equal bytes", Bytes(3, 'z')},
      {"run of 300", Bytes(300, 0)},
      {"long run", Bytes(1 << 20, 0xAB)},
      {"all byte values",
       [] {
         Bytes b(256);
         for (int i = 0; i < 256; ++i) b[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
         return b;
       }()},
      {"text", WordText(300000, 1)},
      {"random", RandomBytes(200000, 2)},  // over 64 Ki literals: several blocks
      {"small alphabet", RandomBytes(150000, 3, 3)},
      // Matches at the largest distance, and just out of reach.
      {"period of the window", Concat({periodWindow, periodWindow, periodWindow})},
      {"period one beyond the window", Concat({periodBeyond, periodBeyond})},
      {"mixed",
       Concat({WordText(70000, 4), RandomBytes(30000, 5), Bytes(70000, ' '), WordText(5000, 6)})},
      // More than a chunk of input, with matches across the chunk boundary.
      {"over a chunk", Concat({WordText((1 << 20) - 100, 9), WordText(5000, 9)})},
  };
}

TEST(EncodeLH5, RoundTripsThroughTheDecoder) {
  for (const TMethod& m : kMethods)
    for (const TCase& c : Cases(m.Window)) {
      SCOPED_TRACE(std::string(m.Name) + ": " + c.Name);
      Bytes packed = m.Encode(c.Data.data(), c.Data.size());
      int32_t sum = 0;
      Bytes back = DecodeLH5(packed, c.Data.size(), &sum, m.Expand);
      ASSERT_EQ(back.size(), c.Data.size());
      EXPECT_TRUE(back == c.Data);
      uint32_t want = 0;
      for (uint8_t b : c.Data) want += b;
      EXPECT_EQ(static_cast<uint32_t>(sum), want);
    }
}

TEST(EncodeLH5, CompressesWhatRepeats) {
  const std::pair<Bytes, double> cases[] = {{Bytes(1 << 20, 0xAB), 0.002},
                                            {WordText(300000, 1), 0.4},
                                            {RandomBytes(100000, 3, 4), 0.285}};
  for (const TMethod& m : kMethods) {
    SCOPED_TRACE(m.Name);
    for (const auto& [data, ratio] : cases) {
      Bytes packed = m.Encode(data.data(), data.size());
      EXPECT_LT(static_cast<double>(packed.size()), ratio * static_cast<double>(data.size()));
    }
    // Random bytes cost at most a little more than stored.
    Bytes noise = RandomBytes(100000, 11);
    EXPECT_LT(m.Encode(noise.data(), noise.size()).size(), noise.size() + noise.size() / 50);
    EXPECT_TRUE(m.Encode(nullptr, 0).empty());
  }
}

TEST(EncodeLH7, FindsMatchesBeyondTheLH5Window) {
  // A 40000-byte random stretch three times: only a window larger than it finds the repeats.
  Bytes unit = RandomBytes(40000, 12);
  Bytes data = Concat({unit, unit, unit});
  size_t lh5 = EncodeLH5(data.data(), data.size()).size();
  size_t lh7 = EncodeLH7(data.data(), data.size()).size();
  EXPECT_GT(lh5, data.size() * 95 / 100);
  EXPECT_LT(lh7, data.size() * 36 / 100);
}

}  // namespace
}  // namespace zut::test
