// Segment sets on host files: builder throughput (LH5 archives + segment writer), extraction
// through the segment reader against bare LH5 expansion of the same archives, the cost of the
// segment check record (install.cfg beside segment 1) on the reader and on `zutset test`, and the
// peak resident memory after each phase. Prints figures only.
//   bench_segment [payload MiB (64)] [files (64)]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder/archive_writer.h"
#include "builder/segment_writer.h"
#include "common/text.h"
#include "compress/compress.h"
#include "platform/posix/posix_platform.h"
#include "segment/segment.h"

namespace {

using namespace zut;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Mixed content that compresses like real files: text-like lines, a table of numbers, some noise.
std::vector<uint8_t> MakeFile(size_t size, uint32_t seed) {
  std::vector<uint8_t> d;
  d.reserve(size);
  uint32_t x = seed * 2654435761u + 1;
  const char* words[] = {"setup ", "disk ",    "segment ", "archive ", "file ",    "the ",
                         "of ",    "install ", "folder ",  "windows ", "program ", "data "};
  while (d.size() < size) {
    x = x * 1103515245u + 12345u;
    const uint32_t kind = (x >> 16) % 8;
    if (kind < 5) {
      for (int i = 0; i < 12; ++i) {
        x = x * 1103515245u + 12345u;
        for (const char* w = words[(x >> 16) % 12]; *w; ++w) d.push_back(static_cast<uint8_t>(*w));
      }
      d.push_back('\r');
      d.push_back('\n');
    } else if (kind < 7) {
      const std::string n =
          std::to_string((x >> 8) % 100000) + ";" + std::to_string((x >> 3) % 977) + "\r\n";
      d.insert(d.end(), n.begin(), n.end());
    } else {
      for (int i = 0; i < 64; ++i) {
        x = x * 1103515245u + 12345u;
        d.push_back(static_cast<uint8_t>(x >> 24));
      }
    }
  }
  d.resize(size);
  return d;
}

// The platform's spelling of a host path.
std::string P(const fs::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

}  // namespace

struct TPhase {
  double Wall = 0, Cpu = 0;  // seconds; processor time is user + system
  long PeakKiB = 0;
};

// Runs a phase in a child process, so that its peak resident memory is its own.
template <typename F>
TPhase InChild(F phase) {
  std::fflush(stdout);
  int fds[2];
  if (pipe(fds) != 0) std::exit(1);
  const auto t = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    phase();
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    TPhase r;
    r.Cpu = u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    r.PeakKiB = u.ru_maxrss;
    if (write(fds[1], &r, sizeof r) != sizeof r) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  TPhase r;
  if (read(fds[0], &r, sizeof r) != sizeof r) r.PeakKiB = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "phase failed\n");
    std::exit(1);
  }
  r.Wall = Seconds(t);
  return r;
}

#ifdef ZUTSET_EXE
// Runs `zutset test SET` with its output dropped; its processor time and peak memory.
TPhase ZutsetTest(const fs::path& set) {
  const auto t = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
      _exit(127);
    execl(ZUTSET_EXE, ZUTSET_EXE, "test", set.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "zutset test failed on %s\n", set.c_str());
    std::exit(1);
  }
  TPhase r;
  r.Wall = Seconds(t);
  r.Cpu = u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  r.PeakKiB = u.ru_maxrss;
  return r;
}
#endif

// The better of two runs of a phase, field by field.
TPhase Best(const TPhase& a, const TPhase& b) {
  return {std::min(a.Wall, b.Wall), std::min(a.Cpu, b.Cpu), std::max(a.PeakKiB, b.PeakKiB)};
}

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  const size_t files = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64;
  const size_t total = mib << 20;
  TPosixPlatform host;
  TPlatformScope scope(host);
  char tmpl[] = "/tmp/zut-segbench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  fs::create_directories(dir / "arc");
  fs::create_directories(dir / "set");
  fs::create_directories(dir / "out");

  // One archive per group of 16 files.
  std::vector<TSegSetArchive> arcs;
  const size_t per = 16;
  for (size_t g = 0; g * per < files; ++g) {
    TSegSetArchive a;
    a.Template = "C:\\BENCH\\G" + std::to_string(g) + "\\*.*";
    a.ArchivePath = P(dir / "arc" / ("a" + std::to_string(g)));
    for (size_t f = g * per; f < std::min(files, (g + 1) * per); ++f)
      a.ScanNames.push_back("f" + std::to_string(f) + ".dat");
    arcs.push_back(a);
  }

  const TPhase archives = InChild([&] {
    for (size_t g = 0; g < arcs.size(); ++g) {
      auto out = host.OpenFile(arcs[g].ArchivePath, TFileAccess::faReadWrite,
                               TFileShare::fsExclusive, TFileDisposition::fdCreateAlways);
      TArchiveWriter w(*out, "LH5", 0);
      for (size_t f = g * per; f < std::min(files, (g + 1) * per); ++f)
        w.AddEntry("f" + std::to_string(f) + ".dat",
                   MakeFile(total / files, static_cast<uint32_t>(f)), TCompressionMethod::coLZH5,
                   0x21A56000, faArchive);
      w.Finish();
    }
  });
  size_t segCount = 0;
  const TPhase segments = InChild([&] {
    TSegSetOptions o;
    o.OutDir = P(dir / "set");
    std::vector<TSegmentCheck> checks;
    const auto files = WriteSegmentSet(o, arcs, &checks);
    // The record the builder writes beside segment 1.
    std::ofstream(dir / "set" / "install.cfg") << "[Setup - Main]\r\n";
    WriteSegmentChecks(P(dir / "set" / "install.cfg"), files, checks);
  });
  for (const auto& e : fs::directory_iterator(dir / "set"))
    segCount += e.path().extension() != ".cfg";
  int64_t packed = 0;
  for (const auto& a : arcs) packed += host.GetFileSize(a.ArchivePath);

  // Bare LH5 expansion of the same archive files, then the segment reader on the set; both
  // write every file into one folder, as the installer does.
  const auto flatten = [&](std::string& path, TCProcessMode) {
    path = P(dir / "out") + "\\" + ExtractFileName(path);
  };
  const auto bare = [&] {
    for (const auto& a : arcs) {
      TCompress c;
      c.OnCheckFile = flatten;
      c.ExpandArchive(a.ArchivePath, nullptr);
    }
  };
  bool checked = true;
  const auto reader = [&] {
    TSegCompEZ r;
    if (!checked) r.SegCheckFile.clear();
    r.SetSegBaseName("zutsetup");
    r.SetSegDir(P(dir / "set"));
    r.SegPopUp = false;
    r.SetSegTmpDir(P(dir / "tmp"));
    r.OnCheckFile = flatten;
    r.SegExpand();
  };
  // Alternating runs, best of each, to keep the noise of a shared machine out of the ratio.
  TPhase tBare{1e9, 1e9, 0}, tReader{1e9, 1e9, 0}, tUnchecked{1e9, 1e9, 0};
  for (int i = 0; i < 3; ++i) {
    tBare = Best(tBare, InChild(bare));
    checked = true;
    tReader = Best(tReader, InChild(reader));
    checked = false;
    tUnchecked = Best(tUnchecked, InChild(reader));
  }
#ifdef ZUTSET_EXE
  // zutset test on the set with its record and on a copy without it (the segment files are the
  // same; only install.cfg differs), alternating, best of 5.
  fs::create_directories(dir / "bare-set");
  for (const auto& e : fs::directory_iterator(dir / "set"))
    if (e.path().extension() != ".cfg")
      fs::create_hard_link(e.path(), dir / "bare-set" / e.path().filename());
  TPhase tTest{1e9, 1e9, 0}, tTestBare{1e9, 1e9, 0};
  for (int i = 0; i < 5; ++i) {
    tTest = Best(tTest, ZutsetTest(dir / "set"));
    tTestBare = Best(tTestBare, ZutsetTest(dir / "bare-set"));
  }
#endif

  const double m = static_cast<double>(total) / (1 << 20);
  const double pm = packed / 1048576.0;
  std::printf("payload %zu MiB in %zu files, %zu archives, packed %.1f MiB, %zu segments\n", mib,
              files, arcs.size(), pm, segCount);
  std::printf(
      "build: LH5 archives %.2f s cpu (%.2f s wall) = %.2f MiB/s; segment writer %.3f s "
      "cpu (%.3f s wall) = %.0f MiB/s of packed data\n",
      archives.Cpu, archives.Wall, m / archives.Cpu, segments.Cpu, segments.Wall,
      pm / segments.Cpu);
  std::printf(
      "expand, best of 3: bare LH5 %.3f s cpu (%.3f s wall) = %.1f MiB/s; segment reader "
      "%.3f s cpu (%.3f s wall) = %.1f MiB/s\n",
      tBare.Cpu, tBare.Wall, m / tBare.Cpu, tReader.Cpu, tReader.Wall, m / tReader.Cpu);
  std::printf("segment reader overhead: %+.1f%% cpu, %+.1f%% wall\n",
              (tReader.Cpu / tBare.Cpu - 1) * 100, (tReader.Wall / tBare.Wall - 1) * 100);
  std::printf(
      "segment check record, reader: checked %.3f s cpu (%.3f s wall), unchecked %.3f s cpu "
      "(%.3f s wall): %+.1f%% cpu, %+.1f%% wall\n",
      tReader.Cpu, tReader.Wall, tUnchecked.Cpu, tUnchecked.Wall,
      (tReader.Cpu / tUnchecked.Cpu - 1) * 100, (tReader.Wall / tUnchecked.Wall - 1) * 100);
#ifdef ZUTSET_EXE
  std::printf(
      "segment check record, zutset test (best of 5): with %.3f s cpu (%.3f s wall), without "
      "%.3f s cpu (%.3f s wall): %+.1f%% cpu, %+.1f%% wall; peak RSS KiB %ld / %ld\n",
      tTest.Cpu, tTest.Wall, tTestBare.Cpu, tTestBare.Wall, (tTest.Cpu / tTestBare.Cpu - 1) * 100,
      (tTest.Wall / tTestBare.Wall - 1) * 100, tTest.PeakKiB, tTestBare.PeakKiB);
#endif
  std::printf("peak RSS KiB: archives %ld, segment writer %ld, bare LH5 %ld, segment reader %ld\n",
              archives.PeakKiB, segments.PeakKiB, tBare.PeakKiB, tReader.PeakKiB);
  fs::remove_all(dir);
  return 0;
}
