// A corruption campaign against zutset: small sets made by `zutset build` with every method, then
// seeded damage, one change per case: a changed byte anywhere or at a record boundary, a cut or
// lengthened segment, a missing, swapped or foreign segment, a damaged line of the segment check
// record, a hostile name (an entry's or the scan list's own name overwritten in place by one of
// the same length that could reach outside, the record made to match again as a hostile writer
// would). Each case runs `zutset test` and `zutset extract`; it passes when both end in a clear
// error (exit 1 with a "zutset" message; for a hostile name, one that calls it unsafe) or both
// give the payload byte for byte. A silent wrong
// result, a disagreement between test and extract, a crash, a hang, a file written outside the
// output folder, a scratch folder left behind or a raw control character printed fails it.
//
//   zutset_campaign --zutset EXE --sample DIR [--cases N] [--seed S] [--no-record] [--work DIR]
//
// --no-record removes the segment check record from every set first: the sets of another writer.
// Then silent results are counted but not failed (the format cannot see every change).
// Prints one line per failing case and a summary; exits 1 when any case failed.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/hostile_names.h"
#include "support/set_patch.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;

using zut::testing_support::HostileName;
using zut::testing_support::PatchSetNames;
using zut::testing_support::ReadText;
using zut::testing_support::WriteText;

struct TRun {
  int Code = -1;  // exit code; -1 for a signal
  int Signal = 0;
  bool TimedOut = false;
  long PeakKiB = 0;
  std::string Err;
};

// Runs zutset with its own temporary folder, stdin from /dev/null and a time limit.
TRun Zutset(const std::string& exe, const std::vector<std::string>& args, const fs::path& tmp,
            const fs::path& logs) {
  const fs::path out = logs / "stdout", err = logs / "stderr";
  std::fflush(stdout);  // or the child would write our pending output again
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", tmp.c_str(), 1);
    std::FILE* in = std::freopen("/dev/null", "r", stdin);
    std::FILE* o = std::freopen(out.c_str(), "w", stdout);
    std::FILE* e = std::freopen(err.c_str(), "w", stderr);
    if (!in || !o || !e) _exit(127);
    alarm(30);  // kept across exec: a hang ends in SIGALRM
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  TRun r;
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  r.PeakKiB = u.ru_maxrss;
  if (WIFEXITED(status)) {
    r.Code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.Signal = WTERMSIG(status);
    r.TimedOut = r.Signal == SIGALRM;
  }
  r.Err = ReadText(err);
  return r;
}

// Every regular file below root with its bytes (relative paths).
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> m;
  if (!fs::exists(root)) return m;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) m[fs::relative(e.path(), root).string()] = ReadText(e.path());
  return m;
}

std::vector<fs::path> Segments(const fs::path& set) {
  std::vector<fs::path> s;
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "zutsetup.%03d", n);
    if (!fs::exists(set / name)) break;
    s.push_back(set / name);
  }
  return s;
}

void RemoveRecord(const fs::path& set) {
  std::string text = ReadText(set / "install.cfg");
  const size_t at = text.find("\r\n[Segment Check]");
  if (at != std::string::npos) WriteText(set / "install.cfg", text.erase(at) + "\r\n");
}

struct TCounts {
  int Cases = 0, Errors = 0, Exact = 0, Silent = 0, Disagree = 0, Crash = 0, Hang = 0, Outside = 0,
      Leftover = 0, Unclear = 0, Raw = 0, HostileCases = 0, Hostile = 0;
  long PeakKiB = 0;
};

// A message is clear when it says zutset and shows no raw control character.
bool HasRawControl(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return true;
  return false;
}

class TCampaign {
 public:
  std::string Exe;
  fs::path Sample, Work;
  bool NoRecord = false;
  std::map<std::string, std::string> Expected;  // the payload as extract must give it

  void Prepare() {
    fs::remove_all(Work);
    fs::create_directories(Work);
    // A copy of zutset of its own, so that release programs of a built win32 tree do not join
    // its sets.
    const fs::path copy = Work / "bin" / "zutset";
    fs::create_directories(copy.parent_path());
    std::error_code ec;
    fs::create_hard_link(Exe, copy, ec);
    if (ec) fs::copy_file(Exe, copy);
    Exe = copy.string();
    // The sample payload plus an empty file and a read-only one.
    const fs::path payload = Work / "payload";
    fs::copy(Sample / "payload", payload, fs::copy_options::recursive);
    WriteText(payload / "zz-empty.txt", "");  // last: the archive's total is reached before it
    fs::permissions(payload / "readme.txt",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    Expected = Tree(payload);
    // A second payload for foreign segments: the same names, other bytes.
    const fs::path other = Work / "other";
    fs::copy(payload, other, fs::copy_options::recursive);
    fs::permissions(other / "readme.txt", fs::perms::owner_write, fs::perm_options::add);
    WriteText(other / "readme.txt", ReadText(other / "readme.txt") + "changed\r\n");
    for (const std::string m : {"lzma", "lh5", "lzh", "rle", "none"}) {
      Build(payload, Work / ("set-" + m), m);
      Build(other, Work / ("foreign-" + m), m);
    }
  }

  void Build(const fs::path& payload, const fs::path& out, const std::string& method) {
    const TRun r = Zutset(
        Exe,
        {"build", "--config", (Sample / "install.cfg").string(), "--payload", payload.string(),
         "--out", out.string(), "--disk-size", "8192", "--method", method, "--payload-only"},
        Work, Work);
    if (r.Code != 0) {
      std::fprintf(stderr, "zutset build failed (%s):\n%s", method.c_str(), r.Err.c_str());
      std::exit(2);
    }
    if (NoRecord) RemoveRecord(out);
  }

  // Overwrites one stored name of the set (a payload entry's or the scan list's own) with a
  // hostile one of the same length, in every entry header that carries it, and makes the record
  // match again; returns a description, empty when the name lies across two segments.
  std::string HostileDamage(std::mt19937& rng, const fs::path& set) {
    std::vector<std::string> names{"zutsetup.$S$"};
    // Bare names (sets of one archive per folder) and paths (revision 2).
    for (const auto& [rel, bytes] : Expected) {
      std::string path = rel;
      std::replace(path.begin(), path.end(), '/', '\\');
      names.push_back(rng() % 2 ? path : fs::path(rel).filename().string());
    }
    const std::string from = names[rng() % names.size()];
    const std::string to = HostileName(from, static_cast<unsigned>(rng()));
    // Only where an entry header stands before it, giving its length.
    const int n = PatchSetNames(set, from, to, [&](const std::string& b, size_t at) {
      if (at < 25) return false;
      const auto lo = static_cast<unsigned char>(b[at - 25]),
                 hi = static_cast<unsigned char>(b[at - 24]);
      return static_cast<size_t>(lo | hi << 8) == from.size();
    });
    if (!n) return "";
    HostileCase = true;
    return "hostile name " + from + " -> " + Printable(to);
  }

  static std::string Printable(const std::string& s) {
    std::string p;
    for (unsigned char c : s) {
      char buf[8];
      std::snprintf(buf, sizeof buf, c < 0x20 ? "\\x%02X" : "%c", c);
      p += buf;
    }
    return p;
  }

  bool HostileCase = false;

  // Applies damage kind to the set in dir; returns a description.
  std::string Damage(std::mt19937& rng, const fs::path& set, const std::string& method) {
    const auto segs = Segments(set);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    HostileCase = false;
    // The hostile names come as often as each other kind; the record lines only with a record.
    const int kinds = NoRecord ? 8 : 9;
    const int kind = static_cast<int>(rng() % kinds);
    if (kind == kinds - 1) {
      const std::string what = HostileDamage(rng, set);
      if (!what.empty()) return what;
      return "hostile name (across segments: none)";
    }
    const fs::path seg = segs[pick(segs.size())];
    std::string bytes = ReadText(seg);
    char what[160];
    switch (kind) {
      case 0:
      case 1: {
        size_t at = pick(bytes.size());
        if (kind == 1) {
          // At a record boundary: near an id of the set, an archive, or an entry's name.
          std::vector<size_t> marks;
          for (const char* id : {"SSeg", "SHdr", "Scan", "SArc", "KOVA", ".txt", ".bmp", ".ini"})
            for (size_t p = bytes.find(id); p != std::string::npos; p = bytes.find(id, p + 1))
              marks.push_back(p);
          if (!marks.empty()) at = std::min(bytes.size() - 1, marks[pick(marks.size())] + pick(40));
        }
        const auto x = static_cast<char>(1 + pick(255));
        bytes[at] = static_cast<char>(bytes[at] ^ x);
        WriteText(seg, bytes);
        std::snprintf(what, sizeof what, "%s byte %zu of %s ^= 0x%02X", kind ? "boundary" : "any",
                      at, seg.filename().c_str(),
                      static_cast<unsigned>(static_cast<unsigned char>(x)));
        return what;
      }
      case 2: {
        const size_t size = pick(bytes.size());
        WriteText(seg, bytes.substr(0, size));
        return "cut " + seg.filename().string() + " to " + std::to_string(size);
      }
      case 3: {
        const size_t n = 1 + pick(64);
        for (size_t i = 0; i < n; ++i) bytes += static_cast<char>(rng());
        WriteText(seg, bytes);
        return "append " + std::to_string(n) + " to " + seg.filename().string();
      }
      case 4:
        fs::remove(seg);
        return "remove " + seg.filename().string();
      case 5: {
        const fs::path other = segs[pick(segs.size())];
        const std::string b = ReadText(other);
        WriteText(other, bytes);
        WriteText(seg, b);
        return "swap " + seg.filename().string() + " and " + other.filename().string();
      }
      case 6: {
        const fs::path foreign = Work / ("foreign-" + method) / seg.filename();
        if (!fs::exists(foreign)) return "foreign (none)";
        WriteText(seg, ReadText(foreign));
        return "foreign " + seg.filename().string();
      }
      default: {
        std::string cfg = ReadText(set / "install.cfg");
        const size_t from = cfg.find("[Segment Check]");
        const size_t at = from + 16 + pick(cfg.size() - from - 16);
        cfg[at] = static_cast<char>(cfg[at] ^ (1 + pick(255)));
        WriteText(set / "install.cfg", cfg);
        return "record byte " + std::to_string(at - from);
      }
    }
  }

  // One case: returns "" when it passes, else what went wrong.
  std::string RunCase(int index, uint32_t seed, TCounts& c, std::string& what) {
    static const char* const methods[] = {"lzma", "lh5", "lzh", "rle", "none"};
    const std::string method = methods[index % 5];
    std::mt19937 rng(seed * 1000003u + static_cast<uint32_t>(index));
    const fs::path dir = Work / "case";
    fs::remove_all(dir);
    fs::create_directories(dir / "tmp");
    fs::copy(Work / ("set-" + method), dir / "set");
    what = method + ": " + Damage(rng, dir / "set", method);
    c.HostileCases += HostileCase;
    const fs::path out = dir / "out";
    const TRun t = Zutset(Exe, {"test", (dir / "set").string()}, dir / "tmp", Work);
    const TRun x =
        Zutset(Exe, {"extract", (dir / "set").string(), out.string()}, dir / "tmp", Work);
    ++c.Cases;
    c.PeakKiB = std::max({c.PeakKiB, t.PeakKiB, x.PeakKiB});
    std::string bad;
    auto fail = [&](int& count, const std::string& why) {
      ++count;
      if (bad.empty()) bad = why;
    };
    for (const TRun* r : {&t, &x}) {
      const char* cmd = r == &t ? "test" : "extract";
      if (r->TimedOut)
        fail(c.Hang, std::string(cmd) + " hangs");
      else if (r->Signal)
        fail(c.Crash, std::string(cmd) + " died of signal " + std::to_string(r->Signal));
      else if (r->Code != 0 && r->Code != 1)
        fail(c.Crash, std::string(cmd) + " exit " + std::to_string(r->Code));
      else if (r->Code == 1 && r->Err.find("zutset") == std::string::npos)
        fail(c.Unclear, std::string(cmd) + " fails without a message");
      if (HasRawControl(r->Err)) fail(c.Raw, std::string(cmd) + " prints a raw control character");
    }
    if (!fs::is_empty(dir / "tmp")) fail(c.Leftover, "a scratch folder is left behind");
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != "set" && e.path().filename() != "out" &&
          e.path().filename() != "tmp")
        fail(c.Outside, "wrote " + e.path().filename().string() + " outside the output folder");
    if (bad.empty() && HostileCase)
      for (const TRun* r : {&t, &x})
        if (r->Code != 1 || r->Err.find("Unsafe file name") == std::string::npos)
          fail(c.Hostile,
               std::string(r == &t ? "test" : "extract") + " does not refuse the hostile name");
    if (bad.empty()) {
      if (t.Code != x.Code) {
        fail(c.Disagree,
             "test exits " + std::to_string(t.Code) + ", extract " + std::to_string(x.Code));
      } else if (t.Code == 1) {
        ++c.Errors;
      } else if (Tree(out / "payload") == Expected && Tree(out).size() == Expected.size()) {
        ++c.Exact;
      } else {
        ++c.Silent;
        if (!NoRecord)
          bad = "silent: exit 0 with a result that differs from the payload";
        else if (std::getenv("ZUT_CAMPAIGN_VERBOSE"))
          std::printf("silent (no record): %s\n", what.c_str());
      }
    }
    if (!bad.empty() && std::getenv("ZUT_CAMPAIGN_VERBOSE"))
      std::fprintf(stderr, "  test: %s  extract: %s", t.Err.c_str(), x.Err.c_str());
    return bad;
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCampaign camp;
  int cases = 300;
  uint32_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--no-record") {
      camp.NoRecord = true;
    } else if (v && a == "--zutset") {
      camp.Exe = v, ++i;
    } else if (v && a == "--sample") {
      camp.Sample = v, ++i;
    } else if (v && a == "--cases") {
      cases = std::atoi(v), ++i;
    } else if (v && a == "--seed") {
      seed = static_cast<uint32_t>(std::strtoul(v, nullptr, 10)), ++i;
    } else if (v && a == "--work") {
      camp.Work = v, ++i;
    } else {
      std::fprintf(stderr,
                   "usage: zutset_campaign --zutset EXE --sample DIR [--cases N] [--seed S] "
                   "[--no-record] [--work DIR]\n");
      return 2;
    }
  }
  if (camp.Exe.empty() || camp.Sample.empty()) return 2;
  bool own = false;
  if (camp.Work.empty()) {
    char tmpl[] = "/tmp/zutset-campaign-XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    camp.Work = tmpl;
    own = true;
  }
  camp.Prepare();
  TCounts c;
  int failed = 0;
  for (int i = 0; i < cases; ++i) {
    std::string what;
    const std::string bad = camp.RunCase(i, seed, c, what);
    if (!bad.empty()) {
      ++failed;
      std::printf("case %d (seed %u): %s: %s\n", i, seed, what.c_str(), bad.c_str());
    }
  }
  std::printf(
      "%d cases (seed %u%s): %d clear errors, %d byte-exact; %d silent, %d test/extract "
      "disagreements, %d crashes, %d hangs, %d unclear errors, %d raw control characters, "
      "%d writes outside, %d scratch folders left; %d hostile names, %d not refused; peak memory "
      "%ld KiB\n",
      c.Cases, seed, camp.NoRecord ? ", sets without the record" : "", c.Errors, c.Exact, c.Silent,
      c.Disagree, c.Crash, c.Hang, c.Unclear, c.Raw, c.Outside, c.Leftover, c.HostileCases,
      c.Hostile, c.PeakKiB);
  if (own) fs::remove_all(camp.Work);
  return failed ? 1 : 0;
}
