// zutset build: one archive per payload folder, the scan lists, and the segment files of at most
// the disk size, with install.exe and install.cfg beside segment 1 (which gives up their room).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "builder/archive_writer.h"
#include "builder/segment_writer.h"
#include "common/text.h"
#include "compress/compress.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "platform/profile_text.h"
#include "tools/zutset/commands.h"
#include "tools/zutset/progress.h"
#include "tools/zutset/setup_check.h"
#include "config/install_entries.h"

namespace zut::tool {

namespace {

constexpr char kBaseName[] = "zutsetup";
// The installer's disk prompts name three-digit segments only.
constexpr uint32_t kMaxDisks = 999;

struct TBuildArgs {
  std::string Config, Payload, Out, InstallExe, Uninstaller;
  bool PayloadOnly = false;  // a set without install.exe, asked for explicitly
  TCompressionMethod Method = TCompressionMethod::coLZH5;
  TEncodeLevel Level = TEncodeLevel::elNormal;
  int64_t DiskSize = kDefaultSegSize;
};

class EBuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// A command line that cannot be understood (exit code 2).
class EUsageError : public EBuildError {
 public:
  using EBuildError::EBuildError;
};

std::string PlatformPath(const std::string& path) { return TPosixPlatform::FromHost(path); }
std::string HostPath(const std::string& path) { return TPosixPlatform::ToHost(path); }

std::string Join(const std::string& folder, const std::string& name) {
  return ExcludeTrailingBackslash(folder) + "\\" + name;
}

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
      const std::string m = LowerCase(v);
      if (m == "lh5")
        a.Method = TCompressionMethod::coLZH5;
      else if (m == "lh7")
        a.Method = TCompressionMethod::coLZH7;
      else if (m == "lzh")
        a.Method = TCompressionMethod::coLZH;
      else if (m == "rle")
        a.Method = TCompressionMethod::coRLE;
      else if (m == "none")
        a.Method = TCompressionMethod::coNone;
      else
        throw EUsageError("unknown method \"" + v + "\" (lh5, lh7, lzh, rle or none)");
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

struct TPayloadFile {
  std::string Path;  // platform path
  std::string Name;  // bare name, as stored
  int64_t Size = 0;
};

struct TPayloadFolder {
  std::string Template;  // relative folder + "\*.*"
  std::vector<TPayloadFile> Files;
};

// Windows cannot hold these in a file name; the installer would fail on them.
bool FitsWindowsName(const std::string& n) {
  if (n.empty() || n.back() == ' ' || n.back() == '.') return false;
  for (unsigned char c : n)
    if (c < 32 || std::string("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string::npos)
      return false;
  return true;
}

void WalkPayload(const std::string& dir, const std::string& rel, std::vector<TPayloadFolder>& out,
                 std::vector<std::string>& problems) {
  auto entries = Platform().FindFiles(Join(dir, "*"));
  std::sort(entries.begin(), entries.end(), [](const TFindData& a, const TFindData& b) {
    return UpperCase(a.Name) < UpperCase(b.Name);
  });
  TPayloadFolder folder;
  folder.Template = rel + "\\*.*";
  std::vector<std::string> subdirs;
  for (const auto& e : entries) {
    if (e.Name == "." || e.Name == "..") continue;
    if (!FitsWindowsName(e.Name)) {
      problems.push_back("name not usable on Windows or in a scan list: \"" + rel + "\\" + e.Name +
                         "\"");
      continue;
    }
    if (e.Attributes & faDirectory) {
      subdirs.push_back(e.Name);
      continue;
    }
    if (e.Size > 0x7FFFFFFF) {
      problems.push_back("file over 2 GiB: " + rel + "\\" + e.Name);
      continue;
    }
    folder.Files.push_back({Join(dir, e.Name), e.Name, e.Size});
  }
  // The installer stops an archive once the sizes of its entries reach the archive's total, so
  // an empty file behind the last byte would never be created: empty files go first, and a
  // folder of empty files alone cannot be carried at all.
  std::stable_partition(folder.Files.begin(), folder.Files.end(),
                        [](const TPayloadFile& f) { return f.Size == 0; });
  if (!folder.Files.empty() && folder.Files.back().Size == 0)
    problems.push_back("the folder " + rel +
                       " holds only empty files, which the installer would not create");
  else if (!folder.Files.empty())
    out.push_back(std::move(folder));
  for (const auto& s : subdirs) WalkPayload(Join(dir, s), rel + "\\" + s, out, problems);
}

std::vector<uint8_t> ReadWhole(const std::string& path, int32_t& dosDate) {
  auto f = Platform().OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyWrite,
                               TFileDisposition::fdOpenExisting);
  if (!f) throw EBuildError("cannot open " + HostPath(path));
  const int64_t size = f->Size();
  if (size < 0 || size > 0x7FFFFFFF) throw EBuildError("cannot read " + HostPath(path));
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (size > 0) f->ReadBuffer(data.data(), static_cast<int32_t>(size));
  if (!f->GetDosDateTime(dosDate)) dosDate = 0;
  return data;
}

void CopyWhole(const std::string& from, const std::string& to) {
  int32_t date = 0;
  const auto data = ReadWhole(from, date);
  auto f = Platform().OpenFile(to, TFileAccess::faWrite, TFileShare::fsExclusive,
                               TFileDisposition::fdCreateAlways);
  if (!f) throw EBuildError("cannot create " + HostPath(to));
  if (!data.empty()) f->WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  if (date) f->SetDosDateTime(date);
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

constexpr char kUninstaller[] = "uninstaller.exe";

// The set's copy of install.cfg with a [Files] entry that puts uninstaller.exe into the install
// folder, unless an entry names it already. Empty when nothing is to be added; added tells the
// entry.
std::string ConfigWithUninstaller(const std::string& configText, std::string& added) {
  TProfileText cfg(configText);
  for (const auto& key : cfg.Keys("Files")) {
    std::string value;
    cfg.GetString("Files", key, value);
    if (SameText(ParseFileEntry(value).Name, kUninstaller)) return {};
  }
  std::string key = "Uninstaller";
  const auto keys = cfg.Keys("Files");
  for (int i = 2; std::any_of(keys.begin(), keys.end(),
                              [&](const std::string& k) { return SameText(k, key); });
       ++i)
    key = "Uninstaller" + std::to_string(i);
  const std::string value = std::string(kUninstaller) + "~<INSTALLDIR>";
  cfg.SetString("Files", key, value);
  added = key + "=" + value;
  return cfg.Text();
}

// A folder of our own for the archives while they wait for their turn in the stream.
class TScratchFolder {
 public:
  explicit TScratchFolder(std::string path) : Path(std::move(path)) {
    if (!Platform().CreateDir(Path)) throw EBuildError("cannot create " + HostPath(Path));
  }
  ~TScratchFolder() {
    for (const auto& e : Platform().FindFiles(Join(Path, "*")))
      if (!(e.Attributes & faDirectory)) Platform().DeleteFile(Join(Path, e.Name));
    Platform().RemoveDir(Path);
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  std::string Path;
};

int Build(TBuildArgs a) {
  TPlatform& p = Platform();
  if (!p.FileExists(a.Config)) throw EBuildError("configuration not found: " + HostPath(a.Config));
  if (!p.DirectoryExists(a.Payload))
    throw EBuildError("payload folder not found: " + HostPath(a.Payload));
  if (!a.InstallExe.empty() && !p.FileExists(a.InstallExe))
    throw EBuildError("install.exe not found: " + HostPath(a.InstallExe));
  // Disks without the installer cannot start: that takes an explicit --payload-only.
  if (a.InstallExe.empty() && !a.PayloadOnly) {
    a.InstallExe = ProgramBesideTool("install.exe");
    if (a.InstallExe.empty())
      throw EBuildError(
          "no release install.exe beside zutset: name the installer with --install-exe PATH, "
          "or build a set without it with --payload-only");
  }

  // The uninstaller that the installation registers: named, or beside zutset, or the payload's.
  std::set<std::string> payloadNames = PayloadNames(a.Payload);
  const bool payloadUninstaller = payloadNames.count(UpperCase(kUninstaller)) != 0;
  if (!a.Uninstaller.empty() && !p.FileExists(a.Uninstaller))
    throw EBuildError("uninstaller not found: " + HostPath(a.Uninstaller));
  if (!a.Uninstaller.empty() && payloadUninstaller)
    throw EBuildError("the payload holds an uninstaller.exe of its own; leave out --uninstaller");
  int32_t configDate = 0;
  const std::vector<uint8_t> configBytes = ReadWhole(a.Config, configDate);
  std::string setConfig(configBytes.begin(), configBytes.end()), uninstallerEntry;
  if (a.Uninstaller.empty() && !payloadUninstaller) a.Uninstaller = ProgramBesideTool(kUninstaller);
  // The payload's own uninstaller needs the [Files] entry as much as an added one: without it the
  // installation never places the program its registration names.
  if (!a.Uninstaller.empty() || payloadUninstaller) {
    const std::string withEntry = ConfigWithUninstaller(setConfig, uninstallerEntry);
    if (!withEntry.empty()) setConfig = withEntry;
    payloadNames.insert(UpperCase(kUninstaller));
  } else {
    std::cerr << "zutset build: warning: no uninstaller.exe beside zutset or in the payload: "
                 "installations register an uninstaller that is not there (name one with "
                 "--uninstaller PATH)\n";
  }

  // What would make the installation fail stops the build; the rest is worth a warning.
  bool configErrors = false;
  for (const auto& f : CheckSetupConfig(a.Config, payloadNames)) {
    std::cerr << "zutset build: " << FormatFinding(HostPath(a.Config), f) << "\n";
    configErrors = configErrors || f.Error;
  }

  // The payload: every folder that holds files becomes one archive.
  std::vector<TPayloadFolder> folders;
  std::vector<std::string> problems;
  std::string rootName = ExtractFileName(ExcludeTrailingBackslash(p.ExpandFileName(a.Payload)));
  if (rootName.empty()) rootName = "payload";
  WalkPayload(a.Payload, rootName, folders, problems);
  // The uninstaller travels in the payload's top folder, for the install folder.
  if (!a.Uninstaller.empty()) {
    const std::string top = rootName + "\\*.*";
    if (folders.empty() || folders.front().Template != top)
      folders.insert(folders.begin(), TPayloadFolder{top, {}});
    folders.front().Files.push_back({a.Uninstaller, kUninstaller, p.GetFileSize(a.Uninstaller)});
  }
  // The installer puts every file into one working folder, so bare names must differ.
  std::map<std::string, std::string> byName;
  for (const auto& f : folders)
    for (const auto& file : f.Files) {
      auto [it, fresh] = byName.emplace(UpperCase(file.Name), file.Path);
      if (!fresh)
        problems.push_back("two payload files share the name " + file.Name + ": " +
                           HostPath(it->second) + " and " + HostPath(file.Path));
    }
  if (folders.empty())
    problems.push_back("the payload folder holds no files: " + HostPath(a.Payload));
  if (!problems.empty() || configErrors) {
    for (const auto& m : problems) std::cerr << "zutset build: " << m << "\n";
    return kExitDamaged;
  }

  // Disk 1 carries install.exe and install.cfg beside segment 1.
  const int64_t cfgSize = static_cast<int64_t>(setConfig.size());
  const int64_t exeSize = a.InstallExe.empty() ? 0 : p.GetFileSize(a.InstallExe);
  int64_t firstSeg = a.DiskSize - cfgSize - exeSize;
  const auto noRoom = [&](int64_t cfg) {
    return EBuildError("install.exe (" + std::to_string(exeSize) + " bytes) and install.cfg (" +
                       std::to_string(cfg) + " bytes) leave no room for segment 1 on a disk of " +
                       std::to_string(a.DiskSize) + " bytes; choose a larger --disk-size");
  };
  if (firstSeg <= TSegIDHeader::kSize) throw noRoom(cfgSize);

  if (!p.DirectoryExists(a.Out)) {
    TCompress::MakeDirectoryPath(a.Out);
    if (!p.DirectoryExists(a.Out)) throw EBuildError("cannot create " + HostPath(a.Out));
  }
  // Segments of an earlier build would be mistaken for part of this set.
  for (const auto& e : p.FindFiles(Join(a.Out, std::string(kBaseName) + ".*")))
    if (!(e.Attributes & faDirectory) && e.Name.size() > 9 &&
        std::all_of(e.Name.begin() + 9, e.Name.end(), ::isdigit))
      p.DeleteFile(Join(a.Out, e.Name));

  TProgressLine progress;
  int64_t totalBytes = 0;
  for (const auto& f : folders)
    for (const auto& file : f.Files) totalBytes += file.Size;
  TScratchFolder scratch(Join(a.Out, std::string(kBaseName) + ".tmp"));
  std::vector<TSegSetArchive> archives;
  size_t fileCount = 0, filesDone = 0;
  int64_t payloadBytes = 0, archiveBytes = 0;
  for (const auto& f : folders) fileCount += f.Files.size();
  for (size_t i = 0; i < folders.size(); ++i) {
    TSegSetArchive arc;
    arc.Template = folders[i].Template;
    arc.ArchivePath = Join(scratch.Path, "arc" + std::to_string(i));
    auto out = p.OpenFile(arc.ArchivePath, TFileAccess::faReadWrite, TFileShare::fsExclusive,
                          TFileDisposition::fdCreateAlways);
    if (!out) throw EBuildError("cannot create " + HostPath(arc.ArchivePath));
    TArchiveWriter w(*out, MethodCode(a.Method), 0);
    w.Level = a.Level;
    for (const auto& file : folders[i].Files) {
      int32_t date = 0;
      const auto data = ReadWhole(file.Path, date);
      uint32_t attr = p.GetFileAttributes(file.Path);
      if (attr == faInvalid) attr = faArchive;
      w.AddEntry(file.Name, data, a.Method, date,
                 static_cast<uint16_t>(attr & (faReadOnly | faHidden | faSysFile | faArchive)));
      arc.ScanNames.push_back(file.Name);
      payloadBytes += static_cast<int64_t>(data.size());
      progress.Update("compressing", static_cast<int64_t>(++filesDone),
                      static_cast<int64_t>(fileCount), payloadBytes, totalBytes);
    }
    w.Finish();
    archiveBytes += out->Size();
    archives.push_back(std::move(arc));
  }

  TSegSetOptions o;
  o.OutDir = a.Out;
  o.BaseName = kBaseName;
  o.SegSize = a.DiskSize;
  o.ScanMethod = a.Method;
  progress.Finish();
  o.OnProgress = [&](int64_t done, int64_t total) {
    progress.Update("writing segments", 0, 0, done, total);
  };
  // install.cfg beside segment 1 carries the set's integrity record, which grows with the number
  // of segments: when it no longer fits on disk 1, segment 1 is cut again, smaller by the excess.
  const std::string cfgOut = Join(a.Out, "install.cfg");
  std::vector<std::string> segments;
  for (;;) {
    o.FirstSegSize = firstSeg;
    std::vector<TSegmentCheck> checks;
    segments = WriteSegmentSet(o, archives, &checks);
    progress.Finish();
    if (segments.size() > kMaxDisks) {
      for (const auto& s : segments) p.DeleteFile(s);
      throw EBuildError("the set needs " + std::to_string(segments.size()) +
                        " disks; the installer asks for at most 999: choose a larger --disk-size");
    }
    if (uninstallerEntry.empty()) {
      CopyWhole(a.Config, cfgOut);
    } else {
      auto f = p.OpenFile(cfgOut, TFileAccess::faWrite, TFileShare::fsExclusive,
                          TFileDisposition::fdCreateAlways);
      if (!f) throw EBuildError("cannot create " + HostPath(cfgOut));
      f->WriteBuffer(setConfig.data(), static_cast<int32_t>(setConfig.size()));
    }
    WriteSegmentChecks(cfgOut, segments, checks);
    const int64_t excess =
        p.GetFileSize(segments[0]) + p.GetFileSize(cfgOut) + exeSize - a.DiskSize;
    if (excess <= 0) break;
    for (const auto& s : segments) p.DeleteFile(s);
    p.DeleteFile(cfgOut);
    firstSeg -= excess;
    if (firstSeg <= TSegIDHeader::kSize) throw noRoom(cfgSize + excess);
  }
  if (!a.InstallExe.empty()) CopyWhole(a.InstallExe, Join(a.Out, "install.exe"));

  if (!a.Uninstaller.empty())
    std::cout << "uninstaller.exe (" << p.GetFileSize(a.Uninstaller) << " bytes, "
              << HostPath(a.Uninstaller) << ") added to the payload"
              << (uninstallerEntry.empty()
                      ? ""
                      : ", and [Files] " + uninstallerEntry + " to the set's install.cfg")
              << "\n";
  else if (!uninstallerEntry.empty())
    std::cout << "the payload's uninstaller.exe: [Files] " << uninstallerEntry
              << " added to the set's install.cfg\n";
  std::cout << "payload: " << fileCount << " files, " << payloadBytes << " bytes in "
            << archives.size() << " archive(s), method " << MethodCode(a.Method) << "\n";
  if (payloadBytes > 0) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.4f",
                  static_cast<double>(archiveBytes) / static_cast<double>(payloadBytes));
    std::cout << "compressed: " << archiveBytes << " bytes in the archives, ratio " << ratio
              << " of the payload\n";
  }
  if (firstSeg < a.DiskSize)
    std::cout << "disk 1 also holds " << (exeSize ? "install.exe and " : "") << "install.cfg ("
              << exeSize + p.GetFileSize(cfgOut)
              << " bytes, with the segment check record): segment 1 is limited to " << firstSeg
              << " bytes\n";
  for (const auto& s : segments)
    std::cout << "  " << ExtractFileName(s) << "  " << p.GetFileSize(s) << " bytes\n";
  std::cout << segments.size() << " segment(s) of at most " << a.DiskSize << " bytes in "
            << HostPath(a.Out) << "\n";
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
