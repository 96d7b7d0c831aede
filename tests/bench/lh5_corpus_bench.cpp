// Prints LH5 and LH7 figures on a mixed corpus made from this machine's files at run time (text,
// ELF binaries, compressed files, repetitive data; 64 MiB by default), one table per method:
//   - our encoder: compressed size relative to the original and MB/s (elapsed, and per CPU second
//     of all its threads), beside the Java archiver (jlha a0o5q, a0o7q) on the same files;
//   - decoding our streams, in expanded MB/s: our decoder (in process, memory to memory) beside
//     lhasa and 7-Zip (whole process, extracting to /dev/null);
//   - for LH7 also: its size against our LH5 and against gzip -6 and xz -6, its encoding CPU time
//     against our LH5 encoder's, and our decoding speed against 7-Zip's on the same streams;
//   - the disks `zutset build` needs for the corpus as a payload, with LH5 and with LH7;
//   - peak memory (max RSS) of `zutset test` on an archive with a small and with a huge entry.
// Usage: zut_lh5_bench [--mib N] [--kinds text,binary,...] [--no-java] [--no-build]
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

// A method as the LHA tools and our archives name it, with our encoder and decoder of it.
struct TMethod {
  const char* Name;    // "LH5"
  const char* LhaId;   // "-lh5-"
  const char* JlhaOp;  // the Java archiver's command letters
  TCompressionMethod Method;
  std::vector<uint8_t> (*Encode)(const uint8_t* data, size_t size);
  void (*Expand)(TCodecContext& ctx, int32_t ExpandedSize);
};
const TMethod kLH5{"LH5",
                   "-lh5-",
                   "a0o5q",
                   TCompressionMethod::coLZH5,
                   [](const uint8_t* d, size_t n) { return EncodeLH5(d, n); },
                   ExpandLH5};
const TMethod kLH7{"LH7",
                   "-lh7-",
                   "a0o7q",
                   TCompressionMethod::coLZH7,
                   [](const uint8_t* d, size_t n) { return EncodeLH7(d, n); },
                   ExpandLH7};

// Our decoder, memory to memory; best CPU seconds of a few runs.
double DecodeSeconds(const TMethod& m, const Bytes& packed, const Bytes& original, bool& same) {
  TMemoryPlatform machine;
  TPlatformScope scope(machine);
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    TMemoryStream src(packed), dst;
    dst.Data.reserve(original.size());
    double t0 = CpuNow();
    TCodecContext ctx(src, dst, static_cast<int32_t>(packed.size()), false, 0, nullptr);
    m.Expand(ctx, static_cast<int32_t>(original.size()));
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

// The first number a command prints, or -1.
long long NumberFrom(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  long long v = -1;
  if (std::fscanf(p, "%lld", &v) != 1) v = -1;
  return pclose(p) == 0 ? v : -1;
}

double MBps(size_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0.0;
}

// The figures of one method on one kind (times in seconds, negative when not measured).
struct TFigures {
  size_t In = 0, Ours = 0, Java = 0;
  double Enc = 0, EncWall = 0, JavaCpu = -1, JavaWall = -1;
  double Dec = 0, Lhasa = -1, SevenZip = -1;
  bool Same = false;

  void Add(const TFigures& f) {
    In += f.In;
    Ours += f.Ours;
    Java += f.Java;
    Enc += f.Enc;
    EncWall += f.EncWall;
    Dec += f.Dec;
    auto sum = [](double& a, double b) { a = b < 0 ? a : (a < 0 ? 0 : a) + b; };
    sum(JavaCpu, f.JavaCpu);
    sum(JavaWall, f.JavaWall);
    sum(Lhasa, f.Lhasa);
    sum(SevenZip, f.SevenZip);
    Same = f.Same;
  }
  double Ratio() const { return In ? static_cast<double>(Ours) / static_cast<double>(In) : 0; }
  double JavaRatio() const {
    return In && Java ? static_cast<double>(Java) / static_cast<double>(In) : 0;
  }
};

const std::string kJlha = ZUT_JLHA_PATH, kLhasa = ZUT_LHASA_PATH, kSevenZip = ZUT_7ZZ_PATH;

TFigures Measure(const TMethod& m, const std::string& kind, const Bytes& data,
                 const fs::path& scratch, bool java) {
  TFigures f;
  f.In = data.size();
  double c0 = CpuNow(), w0 = Now();
  Bytes packed = m.Encode(data.data(), data.size());
  f.Enc = CpuNow() - c0;
  f.EncWall = Now() - w0;
  f.Ours = packed.size();
  f.Dec = DecodeSeconds(m, packed, data, f.Same);

  fs::path lzh = scratch / (kind + ".lzh");
  WriteFile(lzh, MakeLhaArchive(m.LhaId, kind, packed, data));
  if (!kLhasa.empty())
    f.Lhasa = TimeCommand(Quote(kLhasa) + " pq " + Quote(lzh.string()) + " >/dev/null");
  if (!kSevenZip.empty())
    f.SevenZip =
        TimeCommand(Quote(kSevenZip) + " e -so -bd " + Quote(lzh.string()) + " >/dev/null 2>&1");
  fs::remove(lzh);
  // The Java archiver on the same bytes; its member's packed size (stored when it gave up).
  if (java && !kJlha.empty()) {
    fs::path in = scratch / kind;
    WriteFile(in, data);
    fs::path ja = scratch / (kind + "-java.lzh");
    double wall = 0;
    f.JavaCpu =
        TimeCommand("cd " + Quote(scratch.string()) + " && " + Quote(kJlha) + " " + m.JlhaOp + " " +
                        Quote(ja.string()) + " " + Quote(kind) + " >/dev/null 2>&1",
                    nullptr, &wall);
    f.JavaWall = f.JavaCpu > 0 ? wall : -1;
    std::vector<TLhaMember> members;
    if (f.JavaCpu > 0 && ReadLhaArchive(ReadFile(ja), members) && members.size() == 1)
      f.Java = members[0].Packed.size();
    fs::remove(in);
    fs::remove(ja);
  }
  return f;
}

void PrintHeader(const TMethod& m) {
  std::printf("\n%s; MB/s of expanded bytes; ratio = packed/original\n", m.Name);
  std::printf("%-11s %8s | %7s %7s %7s | %8s %8s | %8s %8s | %8s %8s %8s | %s\n", "kind", "MiB",
              "ratio", "java", "gain", "enc ours", "java", "cpu ours", "java", "dec ours", "lhasa",
              "7zz", "check");
}

void PrintRow(const std::string& kind, const TFigures& f) {
  double jr = f.JavaRatio();
  std::printf(
      "%-11s %8.1f | %7.4f %7.4f %6.2f%% | %8.2f %8.2f | %8.2f %8.2f | %8.1f %8.1f %8.1f | %s\n",
      kind.c_str(), static_cast<double>(f.In) / (1 << 20), f.Ratio(), jr,
      jr > 0 ? 100.0 * (1.0 - f.Ratio() / jr) : 0.0, MBps(f.In, f.EncWall), MBps(f.In, f.JavaWall),
      MBps(f.In, f.Enc), MBps(f.In, f.JavaCpu), MBps(f.In, f.Dec), MBps(f.In, f.Lhasa),
      MBps(f.In, f.SevenZip), f.Same ? "ok" : "MISMATCH");
}

// The number of segment files `zutset build` makes of the payload files at 1.44 MB disks, or -1.
// Its install.cfg installs every file into one folder.
long long DisksFor(const std::string& zutset, const fs::path& scratch, const fs::path& payload,
                   const std::vector<std::string>& files, const char* method) {
  fs::path cfg = scratch / "install.cfg", out = scratch / (std::string("set-") + method);
  {
    std::ofstream c(cfg);
    c << "[Setup - Main]\nInstall Dir=C:\\Bench\n\n[Directories]\nDir1=<INSTALLDIR>~\n\n[Files]\n";
    for (size_t i = 0; i < files.size(); ++i)
      c << "File" << i + 1 << "=" << files[i] << "~<INSTALLDIR>\n";
  }
  long long n = NumberFrom(
      Quote(zutset) + " build --config " + Quote(cfg.string()) + " --payload " +
      Quote(payload.string()) + " --out " + Quote(out.string()) + " --method " + method +
      " --payload-only --disk-size 1440000 2>/dev/null | sed -n 's/^\\([0-9]*\\) segment.*/\\1/p'");
  std::error_code ec;
  fs::remove_all(out, ec);
  return n;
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
  bool java = true, build = true;
  std::vector<std::string> kinds = {"text", "binary", "compressed", "repetitive"};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--mib" && i + 1 < argc) {
      mib = std::stoul(argv[++i]);
    } else if (a == "--no-java") {
      java = false;
    } else if (a == "--no-build") {
      build = false;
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
      std::fprintf(stderr, "usage: %s [--mib N] [--kinds a,b] [--no-java] [--no-build]\n", argv[0]);
      return 2;
    }
  }
  TScratchDir scratch;
  if (scratch.Path.empty()) return 1;
  size_t perKind = (mib << 20) / kinds.size();
  const fs::path payload = scratch.Path / "payload";
  fs::create_directory(payload);

  std::printf("LH5 and LH7 on %zu MiB (%zu MiB per kind)\n", mib, perKind >> 20);
  std::vector<std::string> done;
  std::vector<TFigures> lh5, lh7;
  std::vector<long long> gzip, xz;
  std::vector<std::string> payloadFiles;
  Bytes hugeEntry;
  for (const std::string& kind : kinds) {
    Bytes data = Build(kind, perKind);
    if (data.empty()) {
      std::printf("%-11s no input found\n", kind.c_str());
      continue;
    }
    std::fprintf(stderr, "%s: %zu bytes...\n", kind.c_str(), data.size());
    done.push_back(kind);
    lh5.push_back(Measure(kLH5, kind, data, scratch.Path, java));
    lh7.push_back(Measure(kLH7, kind, data, scratch.Path, java));
    fs::path file = payload / (kind + ".bin");
    payloadFiles.push_back(kind + ".bin");
    WriteFile(file, data);
    gzip.push_back(NumberFrom("gzip -6 -c " + Quote(file.string()) + " | wc -c"));
    xz.push_back(NumberFrom("xz -6 -T1 -c " + Quote(file.string()) + " | wc -c"));
    if (kind == "text" || hugeEntry.empty()) hugeEntry = std::move(data);
  }
  if (done.empty()) return 1;

  for (const TMethod* m : {&kLH5, &kLH7}) {
    const std::vector<TFigures>& rows = m == &kLH5 ? lh5 : lh7;
    PrintHeader(*m);
    TFigures all;
    for (size_t k = 0; k < done.size(); ++k) {
      PrintRow(done[k], rows[k]);
      all.Add(rows[k]);
    }
    all.Same = true;
    for (const TFigures& f : rows) all.Same = all.Same && f.Same;
    PrintRow("all", all);
  }
  std::printf(
      "(enc: elapsed MB/s; cpu: MB per CPU second of all threads. Ours in process on %u\n"
      " threads, java the whole jlha process with its start-up. dec: CPU seconds; ours in\n"
      " process, best of 3; lhasa and 7zz the whole process)\n",
      std::max(1u, std::thread::hardware_concurrency()));

  // LH7 against LH5 and the general-purpose compressors, and the speed goals as factors.
  std::printf(
      "\nLH7 against LH5, gzip -6 and xz -6 (packed bytes; gain = how much smaller LH7 is)\n");
  std::printf("%-11s | %10s %10s %7s | %10s %7s | %10s %7s | %10s | %8s %8s\n", "kind", "lh5",
              "lh7", "gain", "java lh7", "gain", "gzip -6", "gain", "xz -6", "enc cpu", "elapsed");
  std::printf("%-11s | %10s %10s %7s | %10s %7s | %10s %7s | %10s | %8s %8s\n", "", "", "", "", "",
              "", "", "", "", "lh7/lh5", "lh7/lh5");
  auto gain = [](double ours, double other) {
    return other > 0 ? 100.0 * (1.0 - ours / other) : 0.0;
  };
  TFigures a5, a7;
  long long gz = 0, x = 0;
  for (size_t k = 0; k <= done.size(); ++k) {
    bool total = k == done.size();
    const TFigures& f5 = total ? a5 : lh5[k];
    const TFigures& f7 = total ? a7 : lh7[k];
    long long g = total ? gz : gzip[k], xv = total ? x : xz[k];
    std::printf(
        "%-11s | %10zu %10zu %6.2f%% | %10zu %6.2f%% | %10lld %6.2f%% | %10lld | %8.2f %8.2f\n",
        total ? "all" : done[k].c_str(), f5.Ours, f7.Ours,
        gain(static_cast<double>(f7.Ours), static_cast<double>(f5.Ours)), f7.Java,
        gain(static_cast<double>(f7.Ours), static_cast<double>(f7.Java)), g,
        gain(static_cast<double>(f7.Ours), static_cast<double>(g)), xv,
        f5.Enc > 0 ? f7.Enc / f5.Enc : 0.0, f5.EncWall > 0 ? f7.EncWall / f5.EncWall : 0.0);
    if (!total) {
      a5.Add(f5);
      a7.Add(f7);
      gz += g < 0 ? 0 : g;
      x += xv < 0 ? 0 : xv;
    }
  }
  std::printf(
      "\nLH7 decoding speed against 7-Zip on the same -lh7- streams (CPU time; > 1: ours "
      "faster)\n");
  for (size_t k = 0; k < done.size(); ++k)
    std::printf("  %-11s %5.2fx\n", done[k].c_str(),
                lh7[k].Dec > 0 && lh7[k].SevenZip > 0 ? lh7[k].SevenZip / lh7[k].Dec : 0.0);

  const std::string zutset = ZUT_ZUTSET_PATH;
  if (build && !zutset.empty()) {
    std::printf("\n`zutset build` of the corpus as a payload (%zu files), 1,440,000-byte disks:\n",
                done.size());
    for (const char* method : {"lh5", "lh7"})
      std::printf("  %s: %lld disks\n", method,
                  DisksFor(zutset, scratch.Path, payload, payloadFiles, method));
  }

  // Peak memory of expanding one entry: a 4 KiB entry against the largest one.
  if (!zutset.empty() && !hugeEntry.empty()) {
    std::printf("\npeak memory of `zutset test` (max RSS):\n");
    Bytes small(hugeEntry.begin(), hugeEntry.begin() + static_cast<ptrdiff_t>(std::min<size_t>(
                                                           4096, hugeEntry.size())));
    for (const TMethod* m : {&kLH5, &kLH7})
      for (const Bytes* entry : {&small, &hugeEntry}) {
        TMemoryStream out;
        TArchiveWriter w(out, m->Name, 0);
        w.AddEntry("entry.bin", *entry, m->Method, 0x21210000, 0x20, 0);
        w.Finish();
        fs::path a = scratch.Path / "entry.arc";
        WriteFile(a, out.Data);
        long rss = MaxRssOf(Quote(zutset) + " test " + Quote(a.string()) + " >/dev/null 2>&1");
        std::printf("  %s entry of %10zu bytes (%9zu packed): %6ld KiB%s\n", m->Name, entry->size(),
                    out.Data.size(), rss, rss < 0 ? "  (zutset test failed)" : "");
      }
  }
  return 0;
}
