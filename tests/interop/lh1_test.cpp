// The LZH method against the independent LHA tools: the Java library's -lh1- streams decode
// byte-identically with ExpandLZH, and our EncodeLZH output, wrapped as an -lh1- member, extracts
// byte-identically with lhasa. Prints the compressed sizes per method.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "builder/encoders.h"
#include "compress/codec_context.h"
#include "interop/lh1_corpus.h"
#include "interop/lha_container.h"
#include "platform/memory/memory_platform.h"
#include "platform/stream.h"
#include "support/memory_platform_environment.h"

namespace zut::interop {
namespace {

using Bytes = std::vector<uint8_t>;

class TTempDir {
 public:
  TTempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "zut-lh1-XXXXXX").string();
    Path = mkdtemp(t.data()) ? t : std::string();
  }
  ~TTempDir() {
    std::error_code ec;
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
  }
  std::string Path;
};

void WriteFile(const std::string& p, const Bytes& d) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

bool Sh(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

Bytes ExpandWithOurs(const Bytes& packed, size_t size) {
  TMemoryStream src(packed), dst;
  TCodecContext ctx(src, dst, static_cast<int32_t>(packed.size()), false, 0, {});
  ExpandLZH(ctx, static_cast<int32_t>(size));
  ctx.FinishOutput();
  return dst.Data;
}

TEST(Lh1Interop, BothWaysOnACorpus) {
  TTempDir dir;
  ASSERT_FALSE(dir.Path.empty());
  const std::string java = std::string(ZUT_JAVA) + " -cp " +
                           Quote(std::string(ZUT_JLHA_JAR) + ":" + ZUT_LH1_CLASSES) + " LhaRaw";
  std::printf("%-9s %10s %10s %10s %10s\n", "kind", "original", "java-lh1", "ours-lzh", "ours-rle");
  for (const TCorpusItem& item : MakeCorpus(1 << 20)) {
    SCOPED_TRACE(item.Kind);
    const std::string in = dir.Path + "/in", javaOut = dir.Path + "/java.lh1",
                      lzh = dir.Path + "/ours.lzh", back = dir.Path + "/back";
    WriteFile(in, item.Data);

    // Java -> ExpandLZH
    ASSERT_TRUE(Sh(java + " encode -lh1- " + Quote(in) + " " + Quote(javaOut)));
    Bytes javaPacked = ReadWholeFile(javaOut);
    EXPECT_EQ(ExpandWithOurs(javaPacked, item.Data.size()), item.Data);

    // EncodeLZH -> lhasa
    Bytes ours = EncodeLZH(item.Data.data(), item.Data.size());
    WriteFile(lzh, MakeLhaArchive("-lh1-", "member", ours, item.Data));
    ASSERT_TRUE(Sh(std::string(ZUT_LHASA) + " pq " + Quote(lzh) + " > " + Quote(back)));
    EXPECT_EQ(ReadWholeFile(back), item.Data);
    // (The Java decoder is no judge of our streams: it presets its window with zeros, and ours
    // refer to the preset spaces.)

    EXPECT_LE(ours.size(), javaPacked.size());
    Bytes rle = EncodeRLE(item.Data.data(), item.Data.size());
    std::printf("%-9s %10zu %10zu %10zu %10zu\n", item.Kind.c_str(), item.Data.size(),
                javaPacked.size(), ours.size(), rle.size());
  }
}

}  // namespace
}  // namespace zut::interop
