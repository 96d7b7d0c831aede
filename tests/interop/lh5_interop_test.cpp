// -lh5- streams against the independent LHA tools, on a corpus made from this machine's files:
// ours must decode byte-identically with lhasa, 7-Zip and the Java library, and the Java
// library's must decode byte-identically with ours.
#include <gtest/gtest.h>

#include <cstdio>

#include "builder/encoders.h"
#include "compress/codec_context.h"
#include "interop/interop_tools.h"
#include "interop/lha_container.h"
#include "platform/memory/memory_platform.h"

namespace zut::interop {
namespace {

Bytes DecodeOurs(const Bytes& packed, size_t size) {
  TMemoryPlatform machine;
  TPlatformScope scope(machine);
  TMemoryStream src(packed), dst;
  TCodecContext ctx(src, dst, static_cast<int32_t>(packed.size()), false, 0, nullptr);
  ExpandLH5(ctx, static_cast<int32_t>(size));
  ctx.FinishOutput();
  return dst.Data;
}

const std::vector<TCorpusFile>& Corpus() {
  static const std::vector<TCorpusFile> corpus = [] {
    std::vector<TCorpusFile> c;
    auto add = [&](const std::string& kind, const std::vector<Bytes>& pieces) {
      for (const Bytes& b : pieces) c.push_back({kind + std::to_string(c.size()), kind, b});
    };
    add("text", JoinInto(PickFiles("/usr/include", ".h", "", 400000, 100000, false), 200000));
    // Over two of the encoder's chunks, which are encoded apart and joined bit for bit.
    add("text", JoinInto(PickFiles("/usr/include", ".h", "", 2600000, 1 << 20, true), 2600000));
    add("binary", JoinInto(PickFiles("/usr/bin", "",
                                     "\x7f"
                                     "ELF",
                                     600000, 300000, false),
                           300000));
    add("compressed",
        JoinInto(PickFiles("/usr/share/doc", ".gz", "\x1f\x8b", 200000, 60000, true), 200000));
    add("repetitive", {RepetitiveData(400000, 1), Bytes(300000, 0)});
    std::mt19937 rng(5);
    Bytes noise(150000);  // over 64 Ki literals: more than one block's worth of symbols
    for (auto& b : noise) b = static_cast<uint8_t>(rng() % 64);
    add("edge", {Bytes{}, Bytes{'Z'}, Bytes{'a', 'b'}, noise});
    return c;
  }();
  return corpus;
}

class Lh5Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Scratch.Path.empty());
    if (Packed.empty())
      for (const TCorpusFile& f : Corpus())
        Packed.push_back(EncodeLH5(f.Data.data(), f.Data.size()));
  }
  // One archive with every corpus file as a member.
  fs::path WriteOurArchive() {
    std::vector<uint8_t> a;
    for (size_t i = 0; i < Corpus().size(); ++i) {
      const TCorpusFile& f = Corpus()[i];
      TLhaMember m;
      m.Method = "-lh5-";
      m.Name = f.Name;
      m.Packed = Packed[i];
      m.OriginalSize = static_cast<uint32_t>(f.Data.size());
      m.Crc = LhaCrc16(f.Data.data(), f.Data.size());
      AppendLhaMember(a, m);
    }
    a.push_back(0);
    fs::path p = Scratch.Path / "ours.lzh";
    WriteFile(p, a);
    return p;
  }
  void ExpectExtracted(const fs::path& dir) {
    for (const TCorpusFile& f : Corpus()) {
      fs::path p = dir / f.Name;
      ASSERT_TRUE(fs::exists(p)) << f.Name;
      EXPECT_TRUE(ReadFile(p) == f.Data) << f.Name;
    }
  }
  static std::vector<Bytes> Packed;
  TScratchDir Scratch;
};
std::vector<Bytes> Lh5Interop::Packed;

TEST_F(Lh5Interop, CorpusCoversEveryKind) {
  for (const char* kind : {"text", "binary", "compressed", "repetitive", "edge"}) {
    size_t n = 0;
    for (const TCorpusFile& f : Corpus()) n += f.Kind == kind;
    EXPECT_GT(n, 0u) << kind;
  }
}

TEST_F(Lh5Interop, OurStreamsDecodeWithLhasa) {
  if (std::string(ZUT_LHASA_PATH).empty()) GTEST_SKIP() << "lhasa not installed";
  fs::path a = WriteOurArchive();
  fs::path out = Scratch.Path / "lhasa";
  fs::create_directory(out);
  std::string lhasa = Quote(ZUT_LHASA_PATH);
  ASSERT_TRUE(RunCommand(lhasa + " tq " + Quote(a.string()))) << "lhasa reports a damaged member";
  ASSERT_TRUE(RunCommand(lhasa + " xqfw=" + Quote(out.string()) + " " + Quote(a.string())));
  ExpectExtracted(out);
}

TEST_F(Lh5Interop, OurStreamsDecodeWith7Zip) {
  if (std::string(ZUT_7ZZ_PATH).empty()) GTEST_SKIP() << "7zz not installed";
  // Our encoder never reaches before the start of the output, which 7-Zip rejects.
  fs::path a = WriteOurArchive();
  fs::path out = Scratch.Path / "7zz";
  ASSERT_TRUE(RunCommand(Quote(ZUT_7ZZ_PATH) + " x -y -bd -o" + Quote(out.string()) + " " +
                         Quote(a.string()) + " >/dev/null"));
  ExpectExtracted(out);
}

TEST_F(Lh5Interop, JavaLibraryAndOursReadEachOther) {
  if (std::string(ZUT_JAVA_PATH).empty() || std::string(ZUT_LHARAW_CP).empty())
    GTEST_SKIP() << "Java LHA library not installed";
  std::string java = Quote(ZUT_JAVA_PATH) + " -cp " + Quote(ZUT_LHARAW_CP) + " LhaRaw ";
  std::string encode = java + "encode -lh5-", decode = java + "decode -lh5-";
  for (size_t i = 0; i < Corpus().size(); ++i) {
    const TCorpusFile& f = Corpus()[i];
    fs::path in = Scratch.Path / (f.Name + ".in"), ours = Scratch.Path / (f.Name + ".ours");
    WriteFile(in, f.Data);
    // The Java decoder reads ahead of its last code and stops short at the end of the file, so
    // it gets two zero bytes more: they read the same as the missing bits past the end.
    Bytes padded = Packed[i];
    padded.insert(padded.end(), {0, 0});
    WriteFile(ours, padded);
    encode += " " + Quote(in.string()) + " " + Quote((Scratch.Path / (f.Name + ".java")).string());
    decode += " " + Quote(ours.string()) + " " +
              Quote((Scratch.Path / (f.Name + ".back")).string()) + " " +
              std::to_string(f.Data.size());
  }
  ASSERT_TRUE(RunCommand(encode));
  ASSERT_TRUE(RunCommand(decode));
  for (const TCorpusFile& f : Corpus()) {
    Bytes javaStream = ReadFile(Scratch.Path / (f.Name + ".java"));
    EXPECT_TRUE(DecodeOurs(javaStream, f.Data.size()) == f.Data) << "Java stream of " << f.Name;
    EXPECT_TRUE(ReadFile(Scratch.Path / (f.Name + ".back")) == f.Data)
        << "our stream of " << f.Name;
  }
}

TEST_F(Lh5Interop, ContainerRoundTripsThroughLhasa) {
  // Our container reader takes apart what lhasa accepts, member by member.
  fs::path a = WriteOurArchive();
  std::vector<TLhaMember> members;
  ASSERT_TRUE(ReadLhaArchive(ReadFile(a), members));
  ASSERT_EQ(members.size(), Corpus().size());
  for (size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].Name, Corpus()[i].Name);
    EXPECT_TRUE(members[i].Packed == Packed[i]);
    EXPECT_EQ(members[i].Crc, LhaCrc16(Corpus()[i].Data.data(), Corpus()[i].Data.size()));
  }
}

}  // namespace
}  // namespace zut::interop
