// Prints decode throughput of the three built-in methods side by side, lhasa on the same -lh1-
// streams in the same run, and compressed sizes against the Java library's -lh1-.
//   bench_methods [MiB per corpus kind, default 4] [repeats, default 5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "builder/encoders.h"
#include "compress/codec_context.h"
#include "interop/lh1_corpus.h"
#include "interop/lha_container.h"
#include "platform/memory/memory_platform.h"
#include "platform/stream.h"

namespace zut {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// Takes its own copy, so sorting leaves the caller's samples in their order. The vector must hold
// at least one value. With an even count the upper of the two middle values is returned: four
// samples give index 2, the third smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Seconds for one call of f, median of repeats.
double Time(int repeats, const std::function<void()>& f) {
  // The clock is read before push_back stores the sample, so growth of this vector is not timed.
  // Median needs a sample, so repeats must be at least 1.
  std::vector<double> t;
  for (int i = 0; i < repeats; ++i) {
    auto a = Clock::now();
    f();
    t.push_back(std::chrono::duration<double>(Clock::now() - a).count());
  }
  return Median(t);
}

// Counts decimal megabytes, unlike the MiB column of the table. A zero time gives 0 instead of a
// division by zero.
double MBps(size_t bytes, double s) { return s > 0 ? bytes / s / 1e6 : 0; }

// The method numbers 1, 2 and 4 pick RLE, LZH and LH5. ExpandRLE gets no expanded size, while the
// other two are told how many bytes to produce. Space is reserved first so that a growing buffer
// does not weigh on the timing, and FinishOutput has to run before the result is swapped into out.
void Decode(int method, const Bytes& packed, size_t size, Bytes& out) {
  TMemoryStream src(packed), dst;
  dst.Data.reserve(size + 64);
  TCodecContext ctx(src, dst, static_cast<int32_t>(packed.size()), false, 0, {});
  if (method == 1) ExpandRLE(ctx);
  if (method == 2) ExpandLZH(ctx, static_cast<int32_t>(size));
  if (method == 4) ExpandLH5(ctx, static_cast<int32_t>(size));
  ctx.FinishOutput();
  out.swap(dst.Data);
}

// The stream's destructor flushes and closes the file on return, so a command started afterwards
// reads the whole content.
void WriteFile(const std::string& p, const Bytes& d) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
}

int Main(int argc, char** argv) {
  size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
  int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  TMemoryPlatform os;
  TPlatformScope scope(os);
  // mkdtemp replaces the six X characters in place, which is why this string is not const.
  std::string tmp = (std::filesystem::temp_directory_path() / "zut-bench-XXXXXX").string();
  if (!mkdtemp(tmp.data())) return 1;
  const std::string java =
      std::string(ZUT_JAVA) + " -cp '" + ZUT_JLHA_JAR + ":" + ZUT_LH1_CLASSES + "' LhaRaw";

  std::printf("decode MB/s of expanded bytes (median of %d), sizes as a fraction of the original\n",
              repeats);
  std::printf("%-6s %9s | %8s %8s %8s %8s | %7s %7s %7s %8s\n", "kind", "MiB", "RLE", "LZH", "LH5",
              "lhasa-1", "rle", "lzh", "lh5", "java-lh1");
  size_t totalIn = 0, totalLzh = 0, totalJava = 0;
  double tLzh = 0, tLhasa = 0;
  for (interop::TCorpusItem& item : interop::MakeCorpus(mib << 20)) {
    if (item.Data.size() < 2) continue;
    const Bytes& d = item.Data;
    Bytes rle = EncodeRLE(d.data(), d.size());
    Bytes lzh = EncodeLZH(d.data(), d.size());
    Bytes lh5 = EncodeLH5(d.data(), d.size());
    // All three decoders share this buffer, so each comparison with d must come before the next
    // Decode replaces the content.
    Bytes out;
    double sr = Time(repeats, [&] { Decode(1, rle, d.size(), out); });
    bool okR = out == d;
    double sl = Time(repeats, [&] { Decode(2, lzh, d.size(), out); });
    bool okL = out == d;
    double s5 = Time(repeats, [&] { Decode(4, lh5, d.size(), out); });
    bool ok5 = out == d;

    const std::string arc = tmp + "/a.lzh", in = tmp + "/in", jout = tmp + "/j.lh1";
    WriteFile(arc, interop::MakeLhaArchive("-lh1-", "m", lzh, d));
    std::string cmd = std::string(ZUT_LHASA) + " pq '" + arc + "' > /dev/null";
    bool okLhasa = true;
    // This time covers starting a shell and the lhasa process and reading the archive, not just
    // decoding, so small corpus items make lhasa look slower than its decoder is.
    double sh = Time(repeats, [&] { okLhasa = okLhasa && std::system(cmd.c_str()) == 0; });

    WriteFile(in, d);
    // Stays 0 when the Java encoder fails, which then shows as a ratio of 0.000 and does not mark
    // the row as a mismatch.
    size_t javaSize = 0;
    if (std::system((java + " encode -lh1- '" + in + "' '" + jout + "'").c_str()) == 0)
      javaSize = std::filesystem::file_size(jout);

    double n = static_cast<double>(d.size());
    std::printf("%-6s %9.2f | %8.1f %8.1f %8.1f %8.1f | %7.3f %7.3f %7.3f %8.3f%s\n",
                item.Kind.c_str(), n / (1 << 20), MBps(d.size(), sr), MBps(d.size(), sl),
                MBps(d.size(), s5), MBps(d.size(), sh), rle.size() / n, lzh.size() / n,
                lh5.size() / n, javaSize / n, okR && okL && ok5 && okLhasa ? "" : "  MISMATCH");
    totalIn += d.size();
    totalLzh += lzh.size();
    totalJava += javaSize;
    // Sums of the per-item medians, so the overall speeds are weighted by item size and are not an
    // average of the rows.
    tLzh += sl;
    tLhasa += sh;
  }
  // The factor is lhasa's time over ours: 3 s against 2 s prints x1.50, and above 1 our LZH
  // decoder is the faster.
  std::printf("overall: LZH %.1f MB/s, lhasa -lh1- %.1f MB/s (x%.2f); LZH size %zu vs Java %zu\n",
              MBps(totalIn, tLzh), MBps(totalIn, tLhasa), tLhasa / tLzh, totalLzh, totalJava);
  // With an error code, remove_all reports a failed cleanup there instead of throwing after the
  // results are printed.
  std::error_code ec;
  std::filesystem::remove_all(tmp, ec);
  return 0;
}

}  // namespace
}  // namespace zut

int main(int argc, char** argv) { return zut::Main(argc, argv); }
