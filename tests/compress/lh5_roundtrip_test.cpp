// The builder's LH5 and LH7 encoders through our decoders: every kind of data comes back byte for
// byte, and the checksum of the codec context is the sum of the bytes.
#include <gtest/gtest.h>

#include "builder/encoders.h"
#include "compress/codec_context.h"
#include "compress/engine_fixtures.h"
#include "platform/memory/memory_platform.h"

namespace zut::test {
namespace {

// Appends whole copies of unit until r holds at least n bytes, then cuts the last copy off at n.
// The unit must not be empty when n is above 0, or the loop would not end.
Bytes Repeat(const std::string& unit, size_t n) {
  Bytes r;
  while (r.size() < n) r.insert(r.end(), unit.begin(), unit.end());
  r.resize(n);
  return r;
}

TEST(LH5RoundTrip, EncoderOutputDecodesToTheInput) {
  TMemoryPlatform machine;
  TPlatformScope scope(machine);
  Bytes mixed = NoiseBytes(30000, 4);
  Bytes text = Repeat("int main(void) { return printf(\"%d\\n\", 42); }\n", 100000);
  // A letter every 97 bytes interrupts the repeated line (index 97 gets 't', since 97 % 26 is 19),
  // so one long match cannot cover the whole text.
  for (size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<uint8_t>('a' + i % 26);
  mixed.insert(mixed.end(), text.begin(), text.begin() + 40000);
  const std::pair<const char*, Bytes> cases[] = {
      {"one byte", {0x42}},
      {"spaces only (matches into the preset window)", Bytes(5000, 0x20)},
      {"one byte value, long", Bytes(300000, 0)},
      {"noise", NoiseBytes(70000, 9)},
      {"text, more than one block", text},
      {"noise then text", mixed},
      {"window-sized period",
       Repeat(std::string(reinterpret_cast<const char*>(NoiseBytes(8191).data()), 8191), 50000)},
  };
  for (const TBlockFormat& f : kBlockFormats)
    for (const auto& [name, data] : cases) {
      SCOPED_TRACE(std::string(f.Name) + ": " + name);
      // The encoder must pair with f.Expand below: 13 window bits select LH5, the other table
      // entry LH7.
      Bytes packed = f.WindowBits == 13 ? EncodeLH5(data.data(), data.size())
                                        : EncodeLH7(data.data(), data.size());
      TMemoryStream src(packed), dst;
      TCodecContext ctx(src, dst, static_cast<int32_t>(packed.size()), false, 0, {});
      f.Expand(ctx, static_cast<int32_t>(data.size()));
      // Needed before dst.Data is compared, because the context holds output in a buffer and the
      // last part would still be missing.
      ctx.FinishOutput();
      EXPECT_TRUE(dst.Data == data);
      EXPECT_EQ(ctx.OutputSum(), ByteSum(data));
    }
}

}  // namespace
}  // namespace zut::test
