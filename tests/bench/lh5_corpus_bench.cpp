// Prints LH5 figures on a mixed corpus made from this machine's files at run time (text, ELF
// binaries, compressed files, repetitive data; 64 MiB by default):
//   - our encoder: compressed size relative to the original and MB/s (elapsed, and per CPU second
//     of all its threads), beside the Java archiver (jlha a0o5q) on the same files;
//   - decoding our streams, in expanded MB/s: our decoder (in process, memory to memory) beside
//     lhasa and 7-Zip (whole process, extracting to /dev/null);
//   - peak memory (max RSS) of `zutset test` on an archive with a small and with a huge entry.
// Usage: zut_lh5_bench [--mib N] [--kinds text,binary,...] [--no-java]
// Nothing is asserted. Decoding figures are CPU times, which a busy machine disturbs less than
// elapsed times; both encoders use more than one thread, so they are shown both ways.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "builder/archive_writer.h"
#include "builder/encoders.h"
#include "compress/codec_context.h"
#include "interop/interop_tools.h"
#include "interop/lha_container.h"
#include "platform/memory/memory_platform.h"

using namespace zut;
using namespace zut::interop;

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuNow() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs a shell command; returns its CPU seconds (user + system of the whole process tree; negative
// on failure), its wall seconds and its max RSS (KiB).
double TimeCommand(const std::string& cmd, long* maxRssKib = nullptr, double* wall = nullptr) {
  double t0 = Now();
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (pid < 0 || wait4(pid, &status, 0, &ru) < 0) return -1;
  if (wall) *wall = Now() - t0;
  double t = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
             static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  if (maxRssKib) *maxRssKib = ru.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

Bytes Build(const std::string& kind, size_t size) {
  std::vector<Bytes> files;
  if (kind == "text") {
    files = PickFiles("/usr/include", ".h", "", size, 1 << 20, true);
  } else if (kind == "binary") {
    files = PickFiles("/usr/bin", "",
                      "\x7f"
                      "ELF",
                      size, 4 << 20, false);
  } else if (kind == "compressed") {
    files = PickFiles("/usr/share/doc", ".gz", "\x1f\x8b", size, 1 << 20, true);
    if (files.empty()) files = PickFiles("/usr/share", ".gz", "\x1f\x8b", size, 1 << 20, true);
  } else {
    // Machine text with long runs and repeated stretches (padding, tables, duplicated files).
    Bytes text;
    for (const Bytes& b : PickFiles("/usr/include", ".h", "", size / 16, 1 << 16, true))
      text.insert(text.end(), b.begin(), b.end());
    Bytes r = RepetitiveData(size / 2, 7);
    for (size_t at = 0; r.size() < size && !text.empty(); at = (at + 7919) % text.size()) {
      size_t n = std::min<size_t>(4096, text.size() - at);
      for (int k = 0; k < 3; ++k) r.insert(r.end(), text.begin() + at, text.begin() + at + n);
    }
    r.resize(std::min(r.size(), size));
    return r;
  }
  Bytes all;
  for (const Bytes& b : files) all.insert(all.end(), b.begin(), b.end());
  if (all.size() > size) all.resize(size);
  return all;
}

// Our decoder, memory to memory; best CPU seconds of a few runs.
double DecodeSeconds(const Bytes& packed, const Bytes& original, bool& same) {
  TMemoryPlatform machine;
  TPlatformScope scope(machine);
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    TMemoryStream src(packed), dst;
    dst.Data.reserve(original.size());
    double t0 = CpuNow();
    TCodecContext ctx(src, dst, static_cast<int32_t>(packed.size()), false, 0, nullptr);
    ExpandLH5(ctx, static_cast<int32_t>(original.size()));
    ctx.FinishOutput();
    best = std::min(best, CpuNow() - t0);
    same = dst.Data == original;
  }
  return best;
}

// The peak memory (KiB) of a command, or -1 when it fails. A child forked from this process would
// count this process's own pages, so a fresh copy of this program, small, runs it and reports.
long MaxRssOf(const std::string& cmd) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return -1;
  FILE* p = popen((Quote(self.string()) + " --max-rss " + Quote(cmd)).c_str(), "r");
  if (!p) return -1;
  long rss = -1;
  if (std::fscanf(p, "%ld", &rss) != 1) rss = -1;
  return pclose(p) == 0 ? rss : -1;
}

double MBps(size_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--max-rss") {
    long rss = 0;
    double t = TimeCommand(argv[2], &rss);
    std::printf("%ld\n", t < 0 ? -1 : rss);
    return t < 0 ? 1 : 0;
  }
  size_t mib = 64;
  bool java = true;
  std::vector<std::string> kinds = {"text", "binary", "compressed", "repetitive"};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--mib" && i + 1 < argc) {
      mib = std::stoul(argv[++i]);
    } else if (a == "--no-java") {
      java = false;
    } else if (a == "--kinds" && i + 1 < argc) {
      kinds.clear();
      std::string s = argv[++i];
      for (size_t p = 0; p <= s.size();) {
        size_t q = s.find(',', p);
        if (q == std::string::npos) q = s.size();
        kinds.push_back(s.substr(p, q - p));
        p = q + 1;
      }
    } else {
      std::fprintf(stderr, "usage: %s [--mib N] [--kinds a,b] [--no-java]\n", argv[0]);
      return 2;
    }
  }
  TScratchDir scratch;
  if (scratch.Path.empty()) return 1;
  const std::string jlha = ZUT_JLHA_PATH, lhasa = ZUT_LHASA_PATH, sevenzip = ZUT_7ZZ_PATH;
  size_t perKind = (mib << 20) / kinds.size();

  std::printf(
      "LH5 on %zu MiB (%zu MiB per kind); MB/s of expanded bytes; ratio = packed/original\n", mib,
      perKind >> 20);
  std::printf("%-11s %8s | %7s %7s %7s | %8s %8s | %8s %8s | %8s %8s %8s | %s\n", "kind", "MiB",
              "ratio", "java", "gain", "enc ours", "java", "cpu ours", "java", "dec ours", "lhasa",
              "7zz", "check");
  size_t totalIn = 0, totalOurs = 0, totalJava = 0;
  double totalEnc = 0, totalEncWall = 0, totalJavaSec = 0, totalJavaWall = 0;
  double totalDec = 0, totalLhasa = 0, total7z = 0;
  Bytes hugeEntry;
  for (const std::string& kind : kinds) {
    Bytes data = Build(kind, perKind);
    if (data.empty()) {
      std::printf("%-11s no input found\n", kind.c_str());
      continue;
    }
    double c0 = CpuNow(), w0 = Now();
    Bytes packed = EncodeLH5(data.data(), data.size());
    double enc = CpuNow() - c0, encWall = Now() - w0;
    bool same = false;
    double dec = DecodeSeconds(packed, data, same);

    fs::path lzh = scratch.Path / (kind + ".lzh");
    WriteFile(lzh, MakeLhaArchive("-lh5-", kind, packed, data));
    double tl = lhasa.empty()
                    ? -1
                    : TimeCommand(Quote(lhasa) + " pq " + Quote(lzh.string()) + " >/dev/null");
    double t7 = sevenzip.empty() ? -1
                                 : TimeCommand(Quote(sevenzip) + " e -so -bd " +
                                               Quote(lzh.string()) + " >/dev/null 2>&1");
    // The Java archiver on the same bytes; its member's packed size (stored when it gave up).
    size_t javaSize = 0;
    double tj = -1, tjWall = 0;
    if (java && !jlha.empty()) {
      fs::path in = scratch.Path / kind;
      WriteFile(in, data);
      fs::path ja = scratch.Path / (kind + "-java.lzh");
      tj = TimeCommand("cd " + Quote(scratch.Path.string()) + " && " + Quote(jlha) + " a0o5q " +
                           Quote(ja.string()) + " " + Quote(kind) + " >/dev/null 2>&1",
                       nullptr, &tjWall);
      std::vector<TLhaMember> members;
      if (tj > 0 && ReadLhaArchive(ReadFile(ja), members) && members.size() == 1)
        javaSize = members[0].Packed.size();
      fs::remove(in);
    }
    double ratio = static_cast<double>(packed.size()) / static_cast<double>(data.size());
    double jratio = javaSize ? static_cast<double>(javaSize) / static_cast<double>(data.size()) : 0;
    std::printf(
        "%-11s %8.1f | %7.4f %7.4f %6.2f%% | %8.2f %8.2f | %8.2f %8.2f | %8.1f %8.1f %8.1f | %s\n",
        kind.c_str(), static_cast<double>(data.size()) / (1 << 20), ratio, jratio,
        javaSize ? 100.0 * (1.0 - ratio / jratio) : 0.0, MBps(data.size(), encWall),
        MBps(data.size(), tj > 0 ? tjWall : -1), MBps(data.size(), enc), MBps(data.size(), tj),
        MBps(data.size(), dec), MBps(data.size(), tl), MBps(data.size(), t7),
        same ? "ok" : "MISMATCH");
    std::fflush(stdout);
    totalIn += data.size();
    totalOurs += packed.size();
    totalJava += javaSize;
    totalEnc += enc;
    totalEncWall += encWall;
    totalJavaSec += tj > 0 ? tj : 0;
    totalJavaWall += tj > 0 ? tjWall : 0;
    totalDec += dec;
    totalLhasa += tl > 0 ? tl : 0;
    total7z += t7 > 0 ? t7 : 0;
    if (kind == "text" || hugeEntry.empty()) hugeEntry = std::move(data);
  }
  if (totalIn) {
    double r = static_cast<double>(totalOurs) / static_cast<double>(totalIn);
    double jr = static_cast<double>(totalJava) / static_cast<double>(totalIn);
    std::printf(
        "%-11s %8.1f | %7.4f %7.4f %6.2f%% | %8.2f %8.2f | %8.2f %8.2f | %8.1f %8.1f %8.1f |\n",
        "all", static_cast<double>(totalIn) / (1 << 20), r, jr,
        totalJava ? 100.0 * (1 - r / jr) : 0.0, MBps(totalIn, totalEncWall),
        MBps(totalIn, totalJavaWall), MBps(totalIn, totalEnc), MBps(totalIn, totalJavaSec),
        MBps(totalIn, totalDec), MBps(totalIn, totalLhasa), MBps(totalIn, total7z));
  }
  std::printf(
      "(enc: elapsed MB/s; cpu: MB per CPU second of all threads. Ours in process on %u\n"
      " threads, java the whole jlha a0o5q process with its start-up.\n"
      " Elapsed in all: java %.1f s, ours %.1f s.\n"
      " dec: CPU seconds; ours in process, best of 3; lhasa and 7zz the whole process)\n",
      std::max(1u, std::thread::hardware_concurrency()), totalJavaWall, totalEncWall);

  // Peak memory of expanding one entry: a 4 KiB entry against the largest one.
  const std::string zutset = ZUT_ZUTSET_PATH;
  if (!zutset.empty() && !hugeEntry.empty()) {
    std::printf("\npeak memory of `zutset test` (max RSS):\n");
    Bytes small(hugeEntry.begin(), hugeEntry.begin() + static_cast<ptrdiff_t>(std::min<size_t>(
                                                           4096, hugeEntry.size())));
    for (const Bytes* entry : {&small, &hugeEntry}) {
      TMemoryStream out;
      TArchiveWriter w(out, "LH5", 0);
      w.AddEntry("entry.bin", *entry, TCompressionMethod::coLZH5, 0x21210000, 0x20, 0);
      w.Finish();
      fs::path a = scratch.Path / "entry.arc";
      WriteFile(a, out.Data);
      long rss = MaxRssOf(Quote(zutset) + " test " + Quote(a.string()) + " >/dev/null 2>&1");
      double t = rss < 0 ? -1 : 0;
      std::printf("  entry of %10zu bytes (%9zu packed): %6ld KiB%s\n", entry->size(),
                  out.Data.size(), rss, t < 0 ? "  (zutset test failed)" : "");
    }
  }
  return 0;
}
