// EncodeLH5: every kind of input decodes back to itself through the engine's decoder.
#include <gtest/gtest.h>

#include "builder/builder_fixtures.h"
#include "builder/encoders.h"

namespace zut::test {
namespace {

struct TCase {
  const char* Name;
  Bytes Data;
};

std::vector<TCase> Cases() {
  Bytes period8192 = RandomBytes(8192, 7);
  Bytes period8193 = RandomBytes(8193, 8);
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
      {"period 8192", Concat({period8192, period8192, period8192})},
      {"period 8193", Concat({period8193, period8193})},
      {"mixed",
       Concat({WordText(70000, 4), RandomBytes(30000, 5), Bytes(70000, ' '), WordText(5000, 6)})},
      // More than a chunk of input, with matches across the chunk boundary.
      {"over a chunk", Concat({WordText((1 << 20) - 100, 9), WordText(5000, 9)})},
  };
}

TEST(EncodeLH5, RoundTripsThroughTheDecoder) {
  for (const TCase& c : Cases()) {
    Bytes packed = EncodeLH5(c.Data.data(), c.Data.size());
    int32_t sum = 0;
    Bytes back = DecodeLH5(packed, c.Data.size(), &sum);
    ASSERT_EQ(back.size(), c.Data.size()) << c.Name;
    EXPECT_TRUE(back == c.Data) << c.Name;
    uint32_t want = 0;
    for (uint8_t b : c.Data) want += b;
    EXPECT_EQ(static_cast<uint32_t>(sum), want) << c.Name;
  }
}

TEST(EncodeLH5, CompressesWhatRepeats) {
  const std::pair<Bytes, double> cases[] = {{Bytes(1 << 20, 0xAB), 0.002},
                                            {WordText(300000, 1), 0.4},
                                            {RandomBytes(100000, 3, 4), 0.285}};
  for (const auto& [data, ratio] : cases) {
    Bytes packed = EncodeLH5(data.data(), data.size());
    EXPECT_LT(static_cast<double>(packed.size()), ratio * static_cast<double>(data.size()));
  }
  // Random bytes cost at most a little more than stored.
  Bytes noise = RandomBytes(100000, 11);
  EXPECT_LT(EncodeLH5(noise.data(), noise.size()).size(), noise.size() + noise.size() / 50);
}

TEST(EncodeLH5, EmptyInputGivesEmptyStream) { EXPECT_TRUE(EncodeLH5(nullptr, 0).empty()); }

}  // namespace
}  // namespace zut::test
