// zutset build: parses the options, finds the release programs shipped beside zutset, and prints
// what the set builder reports (src/builder/set_builder.h decides what the set holds).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "builder/set_builder.h"
#include "routines/private_folder.h"
#include "common/text.h"
#include "compress/method_table.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "tools/zutset/code_signing.h"
#include "tools/zutset/commands.h"
#include "tools/zutset/progress.h"

namespace zut::tool {

namespace {

// Turns the command's arguments into a set build, and the outcome into printed text and an exit
// code. RunBuild passes what ParseArgs returns to Build, which fills a TSetBuildRequest, calls
// BuildSet and prints its warnings and findings. Build then reports on the set folder or assembles
// the single program, and signs last. Failures travel as exceptions whose type picks the exit code
// in RunBuild. A signal only sets Interrupted, which the progress callback turns into such an
// exception while BuildSet runs.
struct TBuildArgs {
  std::string Config, Payload, Out, InstallExe, Uninstaller;
  // Signing the set's install.exe: the PKCS#12 file, its password's file, the product's URL and
  // a time-stamp authority (host paths and texts).
  std::string SignCertificate, SignPasswordFile, SignUrl, TimestampUrl;
  // ParseArgs lets through exactly one of Out and SingleFile; for a single file, Build then points
  // Out at a scratch folder.
  std::string SingleFile;  // one setup program with the set inside, in place of --out
  // DiskSize has a default, so its value cannot tell whether the option was given; --single-file
  // has to refuse it when it was.
  bool DiskSizeGiven = false;
  bool PayloadOnly = false;  // a set without install.exe, asked for explicitly
  bool Allow64Bit = false;
  bool AllowUnknownKeys = false;
  TCompressionMethod Method = TCompressionMethod::coLZMA;
  TEncodeLevel Level = TEncodeLevel::elNormal;
  int64_t DiskSize = kDefaultSegSize;
};

// A command line that cannot be understood (exit code 2).
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ctrl-C (SIGINT) or SIGTERM during a build: noted here and acted on at the next progress
// event, where unwinding removes the scratch files and the partial set.
volatile sig_atomic_t Interrupted = 0;
// Does no more than store to a volatile sig_atomic_t, because a handler can run in the middle of
// an allocation or a stream write, where throwing or printing is not allowed.
extern "C" void NoteInterrupt(int) { Interrupted = 1; }

class EInterrupted : public std::runtime_error {
 public:
  EInterrupted() : std::runtime_error("interrupted") {}
};

// Catches the two signals for as long as it lives.
class TInterruptScope {
 public:
  // sa_flags stays zero, so SA_RESTART is off and a blocking system call may return early with
  // EINTR when one of the signals arrives.
  TInterruptScope() {
    struct sigaction a = {};
    a.sa_handler = NoteInterrupt;
    sigemptyset(&a.sa_mask);
    ::sigaction(SIGINT, &a, &OldInt);
    ::sigaction(SIGTERM, &a, &OldTerm);
  }
  // Puts back the handlers found at construction, also when BuildSet throws. Assembling and
  // signing run after this, so Ctrl-C then acts as it did before the build.
  ~TInterruptScope() {
    ::sigaction(SIGINT, &OldInt, nullptr);
    ::sigaction(SIGTERM, &OldTerm, nullptr);
  }
  // A copy would restore the old handlers a second time, the first time while the other object
  // still counts on its own.
  TInterruptScope(const TInterruptScope&) = delete;
  TInterruptScope& operator=(const TInterruptScope&) = delete;

 private:
  struct sigaction OldInt = {}, OldTerm = {};
};

// Platform paths use backslashes, as the folder test in ReleaseProgram shows; system calls,
// osslsigncode and messages need the host form.
std::string PlatformPath(const std::string& path) { return TPosixPlatform::FromHost(path); }
std::string HostPath(const std::string& path) { return TPosixPlatform::ToHost(path); }

// The loop only collects values, and a repeated option keeps its last one. Rules between options
// are checked after it, so their order on the command line does not matter.
TBuildArgs ParseArgs(const std::vector<std::string>& args) {
  TBuildArgs a;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& k = args[i];
    // Options without a value come before the test for a following argument, so that one of them
    // may stand last.
    if (k == "--payload-only" || k == "--allow-64-bit" || k == "--allow-unknown-keys") {
      (k == "--payload-only"   ? a.PayloadOnly
       : k == "--allow-64-bit" ? a.Allow64Bit
                               : a.AllowUnknownKeys) = true;
      continue;
    }
    if (i + 1 >= args.size()) throw EUsageError("missing value after " + k);
    // Marks values that are plain words: a method name or a size such as 1.44m must not go through
    // the path conversion.
    const bool word = k == "--method" || k == "--disk-size" || k == "--level" ||
                      k == "--sign-url" || k == "--timestamp-url";
    // These two stay host paths, since they go unchanged to stat and to osslsigncode.
    if (k == "--sign" || k == "--sign-password-file") {
      (k == "--sign" ? a.SignCertificate : a.SignPasswordFile) = args[++i];
      continue;
    }
    if (k == "--sign-url" || k == "--timestamp-url") {
      (k == "--sign-url" ? a.SignUrl : a.TimestampUrl) = args[++i];
      continue;
    }
    const std::string v = word ? args[++i] : PlatformPath(args[++i]);
    if (k == "--config") {
      a.Config = v;
    } else if (k == "--payload") {
      a.Payload = v;
    } else if (k == "--out") {
      a.Out = v;
    } else if (k == "--single-file") {
      a.SingleFile = v;
    } else if (k == "--install-exe") {
      a.InstallExe = v;
    } else if (k == "--uninstaller") {
      a.Uninstaller = v;
    } else if (k == "--method") {
      const TMethodInfo* row = FindMethodByName(v);
      if (!row || !row->Selectable)
        throw EUsageError("unknown method \"" + v + "\" (" + SelectableMethodNames() + ")");
      a.Method = row->Method;
    } else if (k == "--level") {
      if (v == "fast")
        a.Level = TEncodeLevel::elFast;
      else if (v == "normal")
        a.Level = TEncodeLevel::elNormal;
      else if (v == "max")
        a.Level = TEncodeLevel::elMax;
      else
        throw EUsageError("unknown level \"" + v + "\" (fast, normal or max)");
    } else if (k == "--disk-size") {
      a.DiskSizeGiven = true;
      // ParseDiskSize accepts small numbers, zero included; the second test refuses a segment that
      // could hold nothing beyond its header.
      if (!ParseDiskSize(v, a.DiskSize) || a.DiskSize <= TSegIDHeader::kSize)
        throw EUsageError(
            "--disk-size wants a number of bytes above 8 (or with k or m: 1440k, "
            "1.44m), not \"" +
            v + "\"");
    } else {
      throw EUsageError("unknown option " + k);
    }
  }
  if (a.Config.empty()) throw EUsageError("--config install.cfg is required");
  if (a.Payload.empty()) throw EUsageError("--payload DIR is required");
  // Equal emptiness means that both were given or neither was, and either case is refused.
  if (a.Out.empty() == a.SingleFile.empty())
    throw EUsageError("--out DIR or --single-file setup.exe is required (one of them)");
  if (!a.SingleFile.empty() && (a.PayloadOnly || a.DiskSizeGiven))
    throw EUsageError("--single-file makes one program with the whole set: --payload-only and "
                      "--disk-size go with --out");
  if (a.PayloadOnly && !a.InstallExe.empty())
    throw EUsageError("--payload-only and --install-exe exclude each other");
  if (a.SignCertificate.empty() &&
      !(a.SignPasswordFile.empty() && a.SignUrl.empty() && a.TimestampUrl.empty()))
    throw EUsageError(
        "--sign-password-file, --sign-url and --timestamp-url go with --sign CERT.p12");
  if (!a.SignCertificate.empty() && a.PayloadOnly)
    throw EUsageError("--sign signs the set's install.exe, which --payload-only leaves out");
  return a;
}

// A release program (install.exe, uninstaller.exe) shipped beside this zutset binary (as
// cmake --install puts them), or else the one of the win32 tree beside this host tree (build/win32
// when zutset is build/host/tools/zutset/zutset, after scripts/demo or scripts/test); empty when
// there is none.
std::string ReleaseProgram(const std::string& name) {
  char self[4096];
  // readlink adds no terminator, so one byte of the buffer is held back for the zero stored at
  // self[n].
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = '\0';
  const std::string dir = ExtractFilePath(PlatformPath(self));
  // The folder beside the program goes first, so a program found there wins over one from the
  // win32 tree.
  std::vector<std::string> folders = {dir};
  const std::string tree = "\\tools\\zutset\\";
  if (dir.size() > tree.size() && dir.compare(dir.size() - tree.size(), tree.size(), tree) == 0) {
    const std::string hostTree = dir.substr(0, dir.size() - tree.size());
    folders.push_back(ExtractFilePath(hostTree) + "win32\\");
  }
  for (const auto& folder : folders)
    for (const std::string& spelling : {name, UpperCase(name)})
      if (Platform().FileExists(folder + spelling)) return folder + spelling;
  return {};
}

// Serves only --out builds. The uninstaller line has three cases: the program was added (perhaps
// with a [Files] entry), only the entry was added, or neither, which prints nothing.
void PrintReport(const TSetBuildReport& r, const std::string& out) {
  if (!r.AddedUninstaller.empty())
    std::cout << "uninstaller.exe (" << r.AddedUninstallerSize << " bytes, "
              << HostPath(r.AddedUninstaller) << ") added to the payload"
              << (r.UninstallerEntry.empty()
                      ? ""
                      : ", and [Files] " + r.UninstallerEntry + " to the set's install.cfg")
              << "\n";
  else if (!r.UninstallerEntry.empty())
    std::cout << "the payload's uninstaller.exe: [Files] " << r.UninstallerEntry
              << " added to the set's install.cfg\n";
  std::cout << "payload: " << r.FileCount << " files, " << r.PayloadBytes << " bytes in "
            << r.ArchiveCount << " archive(s), method " << MethodName(r.Method) << "\n"
            << (r.Revision == 2
                    ? "set revision 2: names with folders, read by installers of revision 2 "
                      "and later\n"
                    : "set revision 1: bare names, one archive per folder, read by every "
                      "installer that knows the method\n");
  // An empty payload would make the ratio a division by zero. With 2000 payload bytes and 500
  // archive bytes it prints 0.2500.
  if (r.PayloadBytes > 0) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.4f",
                  static_cast<double>(r.ArchiveBytes) / static_cast<double>(r.PayloadBytes));
    std::cout << "compressed: " << r.ArchiveBytes << " bytes in the archives, ratio " << ratio
              << " of the payload\n";
  }
  // A lower limit for segment 1 means that other files share disk 1 with it; when the limits are
  // equal there is nothing to explain.
  if (r.FirstSegmentLimit < r.DiskSize)
    std::cout << "disk 1 also holds " << (r.HasInstallExe ? "install.exe and " : "")
              << "install.cfg (" << r.Disk1Extra
              << " bytes, with the segment check record): segment 1 is limited to "
              << r.FirstSegmentLimit << " bytes\n";
  for (const auto& s : r.Segments) std::cout << "  " << s.Name << "  " << s.Size << " bytes\n";
  std::cout << r.Segments.size() << " segment(s) of at most " << r.DiskSize << " bytes in "
            << HostPath(out) << "\n";
}

// A folder of our own beside the single file, for the set before it goes inside the program.
class TSingleFileScratch {
 public:
  explicit TSingleFileScratch(const std::string& singleFile) {
    // The name is expanded first so that a bare setup.exe also yields a folder. mkdtemp overwrites
    // the six X in place, so the pattern holds the real name afterwards.
    std::string pattern = HostPath(ExtractFilePath(Platform().ExpandFileName(singleFile))) +
                          ".zutset-single.XXXXXX";
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a scratch folder beside " + HostPath(singleFile));
    Folder = PlatformPath(pattern);
  }
  // Runs on normal return and on exceptions alike. If mkdtemp failed, the constructor threw and
  // this does not run, so no folder is removed by mistake.
  ~TSingleFileScratch() { RemoveFolderTree(Folder); }
  TSingleFileScratch(const TSingleFileScratch&) = delete;
  TSingleFileScratch& operator=(const TSingleFileScratch&) = delete;
  std::string Folder;
};

// Takes its arguments by value because single-file mode rewrites Out and DiskSize.
int Build(TBuildArgs a) {
  // Lives until Build ends, as AssembleSingleFile still needs the folder after BuildSet has filled
  // it.
  std::unique_ptr<TSingleFileScratch> scratch;
  if (!a.SingleFile.empty()) {
    scratch = std::make_unique<TSingleFileScratch>(a.SingleFile);
    a.Out = scratch->Folder;
    a.DiskSize = 0x7FFFFFFF;  // one segment
  }
  TSetBuildRequest q;
  q.Config = a.Config;
  q.Payload = a.Payload;
  q.Out = a.Out;
  q.ForSingleFile = !a.SingleFile.empty();
  q.InstallExe = a.InstallExe;
  q.PayloadOnly = a.PayloadOnly;
  q.Allow64Bit = a.Allow64Bit;
  q.AllowUnknownKeys = a.AllowUnknownKeys;
  if (a.InstallExe.empty() && !a.PayloadOnly) q.ReleaseInstallExe = ReleaseProgram("install.exe");
  q.Uninstaller = a.Uninstaller;
  q.ReleaseUninstaller = ReleaseProgram("uninstaller.exe");
  q.Method = a.Method;
  q.Level = a.Level;
  q.DiskSize = a.DiskSize;
  // Asked for before the build, because the signature is added only once the set is laid out. A
  // certificate file of 3000 bytes gives 3000 + 8192 = 11192.
  if (!a.SignCertificate.empty()) q.SignatureRoom = SignatureRoom(a.SignCertificate);
  q.ShowPath = HostPath;
  q.ErrorReason = TPosixPlatform::TakeLastError;
  TProgressLine progress;
  std::string stage;
  // Captures progress and stage by reference, so q must not be used after they are gone. A change
  // of stage finishes the current progress line before the next one starts.
  q.OnProgress = [&](const char* now, int64_t files, int64_t totalFiles, int64_t bytes,
                     int64_t totalBytes, int64_t packed) {
    if (Interrupted) throw EInterrupted();
    if (stage != now) progress.Finish();
    stage = now;
    progress.Update(now, files, totalFiles, bytes, totalBytes, packed);
  };
  const std::string sizeWarning = DiskSizeWarning(a.DiskSize);
  if (!sizeWarning.empty()) std::cerr << "zutset build: warning: " << sizeWarning << "\n";
  TSetBuildReport r;
  {
    TInterruptScope interrupts;
    r = BuildSet(q);
    if (Interrupted) throw EInterrupted();  // before anything was written
  }
  progress.Finish();
  for (const auto& w : r.Warnings) std::cerr << "zutset build: warning: " << w << "\n";
  for (const auto& f : r.Findings)
    std::cerr << "zutset build: " << ShownFinding(a.Config, f) << "\n";
  // Tested after the findings are printed, so a refused build still shows its reasons.
  if (!r.Built) return kExitDamaged;
  std::string program = HostPath(a.Out) + "/install.exe";
  if (scratch) {
    AssembleSingleFile(a.Out, a.SingleFile);
    program = HostPath(a.SingleFile);
    std::cout << "payload: " << r.FileCount << " files, " << r.PayloadBytes << " bytes, method "
              << MethodName(r.Method) << "\n"
              << "setup program with the set inside: " << Platform().GetFileSize(a.SingleFile)
              << " bytes in " << program << "\n";
  } else {
    PrintReport(r, a.Out);
  }
  // Signing has to follow the last write to the program: the signature covers its bytes, and a
  // later change would make the digest wrong.
  if (!a.SignCertificate.empty()) {
    TSignRequest sign;
    sign.Program = program;
    sign.Certificate = a.SignCertificate;
    sign.PasswordFile = a.SignPasswordFile;
    sign.Description = r.ProductName;
    sign.Url = a.SignUrl;
    sign.TimestampUrl = a.TimestampUrl;
    // SignProgram writes a separate copy and renames it over the program only on success, so after
    // a failure the unsigned program is still there, and the message says so.
    try {
      SignProgram(sign);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string(e.what()) + "; " + program +
                               " is built, and unsigned");
    }
    const TSignatureCheck check = CheckSignature(sign.Program);
    std::cout << ExtractFileName(PlatformPath(program)) << " signed (SHA-256) by " << check.Signer
              << "\n";
  }
  return kExitOk;
}

}  // namespace

// Leaves bytes untouched when it returns false. 1440k gives 1440 * 1024 = 1474560, and 1.44m gives
// 144 * 1024000 / 100, the same number.
bool ParseDiskSize(const std::string& text, int64_t& bytes) {
  std::string s = LowerCase(text);
  int64_t unit = 1;
  if (!s.empty() && (s.back() == 'k' || s.back() == 'm')) {
    // An m is 1000 * 1024 bytes, the mixed unit in which a 1.44 MB floppy is measured, not 1024 *
    // 1024.
    unit = s.back() == 'k' ? 1024 : 1024000;
    s.pop_back();
  }
  const size_t dot = s.find('.');
  const std::string whole = s.substr(0, dot);
  const std::string fraction = dot == std::string::npos ? "" : s.substr(dot + 1);
  const auto digits = [](const std::string& d) {
    return std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // all_of accepts empty text, hence the separate tests for emptiness. Twelve digits times 1024000
  // stay near 1.02e18, within int64_t. A fraction needs a unit: 1.5 is refused, 1.5k is 1536.
  if (whole.empty() || !digits(whole) || !digits(fraction) || whole.size() + fraction.size() > 12 ||
      (dot != std::string::npos && (fraction.empty() || unit == 1)))
    return false;
  int64_t scale = 1;
  for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
  // Divides last to keep the fraction in whole-number arithmetic, and rounds down: 1.0001k is
  // 10241024 / 10000, so 1024.
  bytes = (std::stoll(whole + fraction) * unit) / scale;
  return true;
}

std::string DiskSizeWarning(int64_t bytes) {
  // Bytes of a floppy and what its FAT12 format leaves free for files.
  static const struct {
    const char* Name;
    int64_t Raw, Free;
  } kFloppies[] = {{"360 KB", 368640, 362496},
                   {"720 KB", 737280, 730112},
                   {"1.2 MB", 1228800, 1213952},
                   {"1.44 MB", 1474560, 1457664}};
  // The ranges do not overlap, so at most one floppy matches. 1474560 draws the 1.44 MB warning,
  // while 1457664 just fits and draws none.
  for (const auto& f : kFloppies)
    if (bytes > f.Free && bytes <= f.Raw)
      return "--disk-size " + DecimalText(bytes) + " is more than a formatted " + f.Name +
             " floppy holds (" + DecimalText(f.Free) +
             " bytes): segments of this size do not fit on such disks";
  return {};
}

// EUsageError and EInterrupted derive from std::runtime_error, so their handlers must stand before
// the one for std::exception, which would otherwise take them and lose their exit codes.
int RunBuild(const TArgs& args) {
  try {
    return Build(ParseArgs(args));
  } catch (const EUsageError& e) {
    std::cerr << "zutset build: " << PrintableText(e.what()) << "\n";
    return kExitUsage;
  } catch (const EInterrupted&) {
    // Starts with a line break because the exception skipped Build's progress.Finish().
    std::cerr << "\nzutset build: interrupted; the scratch files and the partial set are removed\n";
    return kExitInterrupted;
  } catch (const std::exception& e) {
    std::cerr << "zutset build: " << PrintableText(e.what()) << "\n";
  }
  return kExitDamaged;
}

}  // namespace zut::tool
