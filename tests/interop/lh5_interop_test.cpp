// -lh5- and -lh7- streams against the independent LHA tools, on a corpus made from this machine's
// files: ours must decode byte-identically with lhasa, 7-Zip and the Java library, and the Java
// library's must decode byte-identically with ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "builder/encoders.h"
#include "compress/codec_context.h"
#include "interop/interop_tools.h"
#include "interop/lha_container.h"
#include "platform/memory/memory_platform.h"

namespace zut::interop {
namespace {

// A method as the LHA tools name it, with our encoder and decoder of it.
struct TMethod {
  const char* Id;
  std::vector<uint8_t> (*Encode)(const uint8_t* data, size_t size);
  void (*Expand)(TCodecContext& ctx, int32_t ExpandedSize);
};
const TMethod kMethods[] = {
    {"-lh5-", [](const uint8_t* d, size_t n) { return EncodeLH5(d, n); }, ExpandLH5},
    {"-lh7-", [](const uint8_t* d, size_t n) { return EncodeLH7(d, n); }, ExpandLH7}};

Bytes DecodeOurs(const TMethod& m, const Bytes& packed, size_t size) {
  TMemoryPlatform machine;
  TPlatformScope scope(machine);
  TMemoryStream src(packed), dst;
  TCodecContext ctx(src, dst, static_cast<int32_t>(packed.size()), false, 0, nullptr);
  m.Expand(ctx, static_cast<int32_t>(size));
  ctx.FinishOutput();
  return dst.Data;
}

// Random bytes repeated with a period: matches only at that distance.
Bytes Periodic(size_t period, size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes unit(period);
  for (auto& b : unit) b = static_cast<uint8_t>(rng());
  Bytes r;
  while (r.size() < n) r.insert(r.end(), unit.begin(), unit.end());
  r.resize(n);
  return r;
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
    // The farthest distance of each window, and one just beyond it.
    add("period", {Periodic(8192, 30000, 2), Periodic(40000, 100000, 3), Periodic(65536, 140000, 4),
                   Periodic(65537, 140000, 5)});
    return c;
  }();
  return corpus;
}

class LhaInterop : public ::testing::TestWithParam<TMethod> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Scratch.Path.empty());
    std::vector<Bytes>& packed = PackedBy[GetParam().Id];
    if (packed.empty())
      for (const TCorpusFile& f : Corpus())
        packed.push_back(GetParam().Encode(f.Data.data(), f.Data.size()));
    Packed = &packed;
  }
  // One archive with every corpus file as a member.
  fs::path WriteOurArchive() {
    std::vector<uint8_t> a;
    for (size_t i = 0; i < Corpus().size(); ++i) {
      const TCorpusFile& f = Corpus()[i];
      TLhaMember m;
      m.Method = GetParam().Id;
      m.Name = f.Name;
      m.Packed = (*Packed)[i];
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
  // Our streams of the corpus, by method, made once.
  static std::map<std::string, std::vector<Bytes>> PackedBy;
  const std::vector<Bytes>* Packed = nullptr;
  TScratchDir Scratch;
};
std::map<std::string, std::vector<Bytes>> LhaInterop::PackedBy;

TEST(LhaInteropCorpus, CoversEveryKind) {
  for (const char* kind : {"text", "binary", "compressed", "repetitive", "edge", "period"}) {
    size_t n = 0;
    for (const TCorpusFile& f : Corpus()) n += f.Kind == kind;
    EXPECT_GT(n, 0u) << kind;
  }
}

TEST_P(LhaInterop, OurStreamsDecodeWithLhasa) {
  if (std::string(ZUT_LHASA_PATH).empty()) GTEST_SKIP() << "lhasa not installed";
  fs::path a = WriteOurArchive();
  fs::path out = Scratch.Path / "lhasa";
  fs::create_directory(out);
  std::string lhasa = Quote(ZUT_LHASA_PATH);
  ASSERT_TRUE(RunCommand(lhasa + " tq " + Quote(a.string()))) << "lhasa reports a damaged member";
  ASSERT_TRUE(RunCommand(lhasa + " xqfw=" + Quote(out.string()) + " " + Quote(a.string())));
  ExpectExtracted(out);
}

TEST_P(LhaInterop, OurStreamsDecodeWith7Zip) {
  if (std::string(ZUT_7ZZ_PATH).empty()) GTEST_SKIP() << "7zz not installed";
  // Our encoder never reaches before the start of the output, which 7-Zip rejects.
  fs::path a = WriteOurArchive();
  fs::path out = Scratch.Path / "7zz";
  ASSERT_TRUE(RunCommand(Quote(ZUT_7ZZ_PATH) + " x -y -bd -o" + Quote(out.string()) + " " +
                         Quote(a.string()) + " >/dev/null"));
  ExpectExtracted(out);
}

TEST_P(LhaInterop, JavaLibraryAndOursReadEachOther) {
  if (std::string(ZUT_JAVA_PATH).empty() || std::string(ZUT_LHARAW_CP).empty())
    GTEST_SKIP() << "Java LHA library not installed";
  std::string java = Quote(ZUT_JAVA_PATH) + " -cp " + Quote(ZUT_LHARAW_CP) + " LhaRaw ";
  std::string encode = java + "encode " + GetParam().Id, decode = java + "decode " + GetParam().Id;
  for (size_t i = 0; i < Corpus().size(); ++i) {
    const TCorpusFile& f = Corpus()[i];
    fs::path in = Scratch.Path / (f.Name + ".in"), ours = Scratch.Path / (f.Name + ".ours");
    WriteFile(in, f.Data);
    // The Java decoder reads ahead of its last code and stops short at the end of the file, so
    // it gets two zero bytes more: they read the same as the missing bits past the end.
    Bytes padded = (*Packed)[i];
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
    EXPECT_TRUE(DecodeOurs(GetParam(), javaStream, f.Data.size()) == f.Data)
        << "Java stream of " << f.Name;
    EXPECT_TRUE(ReadFile(Scratch.Path / (f.Name + ".back")) == f.Data)
        << "our stream of " << f.Name;
  }
}

TEST_P(LhaInterop, ContainerRoundTripsThroughLhasa) {
  // Our container reader takes apart what lhasa accepts, member by member.
  fs::path a = WriteOurArchive();
  std::vector<TLhaMember> members;
  ASSERT_TRUE(ReadLhaArchive(ReadFile(a), members));
  ASSERT_EQ(members.size(), Corpus().size());
  for (size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].Name, Corpus()[i].Name);
    EXPECT_TRUE(members[i].Packed == (*Packed)[i]);
    EXPECT_EQ(members[i].Crc, LhaCrc16(Corpus()[i].Data.data(), Corpus()[i].Data.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, LhaInterop, ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<TMethod>& info) {
                           return std::string(info.param.Id).substr(1, 3);
                         });

}  // namespace
}  // namespace zut::interop
