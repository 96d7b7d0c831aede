// Our LZMA streams against xz, an independent decoder and encoder: the streams the builder makes
// (liblzma's coder, our x86 filter, our property bytes) decode byte for byte with
// `xz --format=raw` and the matching filter chain, and xz's raw streams decode with ours.
// Skips when xz is missing.
#include <gtest/gtest.h>

#include <string>

#include "builder/lzma_encoder.h"
#include "common/bytes.h"
#include "compress/codec_context.h"
#include "compress/lzma_decoder.h"
#include "compress/x86_filter.h"
#include "platform/memory/memory_platform.h"
#include "interop/interop_tools.h"

namespace zut::interop {
namespace {

const std::string kXz = ZUT_XZ_PATH;

// xz's raw option for the stream's property bytes.
std::string Lzma1Option(const Bytes& stream) {
  const int d = stream[0];
  return "--lzma1=lc=" + std::to_string(d % 9) + ",lp=" + std::to_string(d / 9 % 5) +
         ",pb=" + std::to_string(d / 45) + ",dict=" + std::to_string(GetU32(stream.data() + 1));
}

// Wine's PE libraries (x86-64 and i386) and this machine's text and ELF files.
std::vector<std::pair<std::string, Bytes>> Samples() {
  std::vector<std::pair<std::string, Bytes>> out;
  const char* wine = "/usr/lib/x86_64-linux-gnu/wine/";
  for (const auto& [dir, n] : {std::pair{"x86_64-windows", 3}, std::pair{"i386-windows", 2}}) {
    int k = 0;
    for (Bytes& b : PickFiles(fs::path(wine) / dir, ".dll", "MZ", 3 << 20, 1 << 20, false))
      if (k++ < n) out.emplace_back(std::string(dir) + " dll " + std::to_string(k), std::move(b));
  }
  int k = 0;
  for (Bytes& b : PickFiles("/usr/share/common-licenses", "", "", 200000, 100000, false))
    if (k++ < 2) out.emplace_back("text " + std::to_string(k), std::move(b));
  return out;
}

class LZMAInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kXz.empty()) GTEST_SKIP() << "xz is not installed";
  }
  TMemoryPlatform Machine;
  TPlatformScope Scope{Machine};
  TScratchDir Dir;
};

TEST_F(LZMAInterop, XzDecodesOurStreams) {
  for (const auto& [name, data] : Samples()) {
    const bool x86 = IsX86Executable(data.data(), data.size());
    Bytes coded = data;
    if (x86) X86Encode(coded);
    const Bytes stream = EncodeLZMAStream({&coded}, TEncodeLevel::elNormal);
    WriteFile(Dir.Path / "s.raw", Bytes(stream.begin() + kLZMAPropsSize, stream.end()));
    ASSERT_TRUE(RunCommand(kXz + " --format=raw --decompress --stdout " + (x86 ? "--x86 " : "") +
                           Lzma1Option(stream) + " " + Quote((Dir.Path / "s.raw").string()) +
                           " > " + Quote((Dir.Path / "s.out").string())))
        << name;
    EXPECT_EQ(ReadFile(Dir.Path / "s.out"), data) << name << (x86 ? " (x86)" : "");
  }
}

TEST_F(LZMAInterop, OurDecoderReadsXzStreams) {
  for (const auto& [name, data] : Samples()) {
    const bool x86 = IsX86Executable(data.data(), data.size());
    WriteFile(Dir.Path / "in", data);
    const std::string opt = "--lzma1=preset=9e,lc=3,lp=0,pb=2,dict=4MiB";
    ASSERT_TRUE(RunCommand(kXz + " --format=raw --compress --stdout " + (x86 ? "--x86 " : "") +
                           opt + " " + Quote((Dir.Path / "in").string()) + " > " +
                           Quote((Dir.Path / "x.raw").string())))
        << name;
    Bytes stream(kLZMAPropsSize);
    stream[0] = (2 * 5 + 0) * 9 + 3;
    PutU32(stream.data() + 1, 4u << 20);
    const Bytes raw = ReadFile(Dir.Path / "x.raw");
    stream.insert(stream.end(), raw.begin(), raw.end());
    TMemoryStream src(stream), dst;
    TCodecContext ctx(src, dst, static_cast<int32_t>(stream.size()), false, 0, {});
    TLZMADecoder d;
    d.Expand(ctx, static_cast<int32_t>(data.size()), x86);
    ctx.FinishOutput();
    EXPECT_EQ(dst.Data, data) << name << (x86 ? " (x86)" : "");
  }
}

}  // namespace
}  // namespace zut::interop
