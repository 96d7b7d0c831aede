// zutset build: parses the options, finds the release programs shipped beside zutset, and prints
// what the set builder reports (src/builder/set_builder.h decides what the set holds).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "builder/set_builder.h"
#include "common/text.h"
#include "compress/method_table.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "tools/zutset/commands.h"
#include "tools/zutset/progress.h"

namespace zut::tool {

namespace {

struct TBuildArgs {
  std::string Config, Payload, Out, InstallExe, Uninstaller;
  bool PayloadOnly = false;  // a set without install.exe, asked for explicitly
  TCompressionMethod Method = TCompressionMethod::coLZMA;
  TEncodeLevel Level = TEncodeLevel::elNormal;
  int64_t DiskSize = kDefaultSegSize;
};

// A command line that cannot be understood (exit code 2).
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string PlatformPath(const std::string& path) { return TPosixPlatform::FromHost(path); }
std::string HostPath(const std::string& path) { return TPosixPlatform::ToHost(path); }

bool ParseSize(const std::string& s, int64_t& v) {
  if (s.empty() || s.size() > 12 || !std::all_of(s.begin(), s.end(), ::isdigit)) return false;
  v = std::stoll(s);
  return true;
}

TBuildArgs ParseArgs(const std::vector<std::string>& args) {
  TBuildArgs a;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& k = args[i];
    if (k == "--payload-only") {
      a.PayloadOnly = true;
      continue;
    }
    if (i + 1 >= args.size()) throw EUsageError("missing value after " + k);
    const bool word = k == "--method" || k == "--disk-size" || k == "--level";
    const std::string v = word ? args[++i] : PlatformPath(args[++i]);
    if (k == "--config") {
      a.Config = v;
    } else if (k == "--payload") {
      a.Payload = v;
    } else if (k == "--out") {
      a.Out = v;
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
      if (!ParseSize(v, a.DiskSize) || a.DiskSize <= TSegIDHeader::kSize)
        throw EUsageError("--disk-size wants a number of bytes above 8, not \"" + v + "\"");
    } else {
      throw EUsageError("unknown option " + k);
    }
  }
  if (a.Config.empty()) throw EUsageError("--config install.cfg is required");
  if (a.Payload.empty()) throw EUsageError("--payload DIR is required");
  if (a.Out.empty()) throw EUsageError("--out DIR is required");
  if (a.PayloadOnly && !a.InstallExe.empty())
    throw EUsageError("--payload-only and --install-exe exclude each other");
  return a;
}

// A release program (install.exe, uninstaller.exe) shipped beside this zutset binary, or empty
// when there is none.
std::string ProgramBesideTool(const std::string& name) {
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = '\0';
  const std::string dir = ExtractFilePath(PlatformPath(self));
  for (const std::string& spelling : {name, UpperCase(name)})
    if (Platform().FileExists(dir + spelling)) return dir + spelling;
  return {};
}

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
            << r.ArchiveCount << " archive(s), method " << MethodName(r.Method) << "\n";
  if (r.PayloadBytes > 0) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.4f",
                  static_cast<double>(r.ArchiveBytes) / static_cast<double>(r.PayloadBytes));
    std::cout << "compressed: " << r.ArchiveBytes << " bytes in the archives, ratio " << ratio
              << " of the payload\n";
  }
  if (r.FirstSegmentLimit < r.DiskSize)
    std::cout << "disk 1 also holds " << (r.HasInstallExe ? "install.exe and " : "")
              << "install.cfg (" << r.Disk1Extra
              << " bytes, with the segment check record): segment 1 is limited to "
              << r.FirstSegmentLimit << " bytes\n";
  for (const auto& s : r.Segments) std::cout << "  " << s.Name << "  " << s.Size << " bytes\n";
  std::cout << r.Segments.size() << " segment(s) of at most " << r.DiskSize << " bytes in "
            << HostPath(out) << "\n";
}

int Build(const TBuildArgs& a) {
  TSetBuildRequest q;
  q.Config = a.Config;
  q.Payload = a.Payload;
  q.Out = a.Out;
  q.InstallExe = a.InstallExe;
  q.PayloadOnly = a.PayloadOnly;
  if (a.InstallExe.empty() && !a.PayloadOnly) q.ReleaseInstallExe = ProgramBesideTool("install.exe");
  q.Uninstaller = a.Uninstaller;
  q.ReleaseUninstaller = ProgramBesideTool("uninstaller.exe");
  q.Method = a.Method;
  q.Level = a.Level;
  q.DiskSize = a.DiskSize;
  q.ShowPath = HostPath;
  TProgressLine progress;
  std::string stage;
  q.OnProgress = [&](const char* now, int64_t files, int64_t totalFiles, int64_t bytes,
                     int64_t totalBytes, int64_t packed) {
    if (stage != now) progress.Finish();
    stage = now;
    progress.Update(now, files, totalFiles, bytes, totalBytes, packed);
  };
  const TSetBuildReport r = BuildSet(q);
  progress.Finish();
  for (const auto& w : r.Warnings) std::cerr << "zutset build: warning: " << w << "\n";
  for (const auto& f : r.Findings)
    std::cerr << "zutset build: " << FormatFinding(HostPath(a.Config), f) << "\n";
  for (const auto& m : r.Problems) std::cerr << "zutset build: " << m << "\n";
  if (!r.Built) return kExitDamaged;
  PrintReport(r, a.Out);
  return kExitOk;
}

}  // namespace

int RunBuild(const TArgs& args) {
  try {
    return Build(ParseArgs(args));
  } catch (const EUsageError& e) {
    std::cerr << "zutset build: " << e.what() << "\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "zutset build: " << e.what() << "\n";
  }
  return kExitDamaged;
}

}  // namespace zut::tool
