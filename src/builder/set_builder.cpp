#include "builder/set_builder.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/archive_writer.h"
#include "builder/segment_writer.h"
#include "common/text.h"
#include "compress/compress.h"
#include "config/install_entries.h"
#include "platform/platform.h"
#include "platform/profile_text.h"

namespace zut {

namespace {

constexpr char kBaseName[] = "zutsetup";
constexpr char kUninstaller[] = "uninstaller.exe";
// The installer's disk prompts name three-digit segments only.
constexpr uint32_t kMaxDisks = 999;

std::string Join(const std::string& folder, const std::string& name) {
  return ExcludeTrailingBackslash(folder) + "\\" + name;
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

class TBuilder {
 public:
  explicit TBuilder(const TSetBuildRequest& request) : R(request), P(Platform()) {}
  TSetBuildReport Run();

 private:
  std::string Shown(const std::string& path) const { return R.ShowPath(path); }
  void Progress(const char* stage, int64_t files, int64_t totalFiles, int64_t bytes,
                int64_t totalBytes, int64_t packed = 0) const {
    if (R.OnProgress) R.OnProgress(stage, files, totalFiles, bytes, totalBytes, packed);
  }
  std::vector<uint8_t> ReadWhole(const std::string& path, int32_t& dosDate) const;
  void WriteWhole(const std::string& path, const std::string& data, int32_t dosDate) const;
  void ChooseUninstaller(std::set<std::string>& payloadNames);
  bool CollectPayload();
  void WriteArchives(const std::string& scratch);
  void WriteSegments();

  const TSetBuildRequest& R;
  TPlatform& P;
  TSetBuildReport Report;
  std::string InstallExe, Uninstaller, SetConfig;
  int32_t ConfigDate = 0;
  std::vector<TPayloadFolder> Folders;
  std::vector<TSegSetArchive> Archives;
};

std::vector<uint8_t> TBuilder::ReadWhole(const std::string& path, int32_t& dosDate) const {
  auto f = P.OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyWrite,
                      TFileDisposition::fdOpenExisting);
  if (!f) throw ESetBuildError("cannot open " + Shown(path));
  const int64_t size = f->Size();
  if (size < 0 || size > 0x7FFFFFFF) throw ESetBuildError("cannot read " + Shown(path));
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (size > 0) f->ReadBuffer(data.data(), static_cast<int32_t>(size));
  if (!f->GetDosDateTime(dosDate)) dosDate = 0;
  return data;
}

void TBuilder::WriteWhole(const std::string& path, const std::string& data,
                          int32_t dosDate) const {
  auto f = P.OpenFile(path, TFileAccess::faWrite, TFileShare::fsExclusive,
                      TFileDisposition::fdCreateAlways);
  if (!f) throw ESetBuildError("cannot create " + Shown(path));
  if (!data.empty()) f->WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  if (dosDate) f->SetDosDateTime(dosDate);
}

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

// The uninstaller that the installation registers: named, or the payload's, or the release one.
void TBuilder::ChooseUninstaller(std::set<std::string>& payloadNames) {
  const bool payloadUninstaller = payloadNames.count(UpperCase(kUninstaller)) != 0;
  if (!R.Uninstaller.empty() && !P.FileExists(R.Uninstaller))
    throw ESetBuildError("uninstaller not found: " + Shown(R.Uninstaller));
  if (!R.Uninstaller.empty() && payloadUninstaller)
    throw ESetBuildError("the payload holds an uninstaller.exe of its own; leave out --uninstaller");
  Uninstaller = R.Uninstaller;
  if (Uninstaller.empty() && !payloadUninstaller) Uninstaller = R.ReleaseUninstaller;
  // The payload's own uninstaller needs the [Files] entry as much as an added one: without it the
  // installation never places the program its registration names.
  if (!Uninstaller.empty() || payloadUninstaller) {
    const std::string withEntry = ConfigWithUninstaller(SetConfig, Report.UninstallerEntry);
    if (!withEntry.empty()) SetConfig = withEntry;
    payloadNames.insert(UpperCase(kUninstaller));
  } else {
    Report.Warnings.push_back(
        "no uninstaller.exe beside zutset or in the payload: installations register an "
        "uninstaller that is not there (name one with --uninstaller PATH)");
  }
  if (!Uninstaller.empty()) {
    Report.AddedUninstaller = Uninstaller;
    Report.AddedUninstallerSize = P.GetFileSize(Uninstaller);
  }
}

// The payload: every folder that holds files becomes one archive. False with the problems in the
// report when the payload cannot be carried.
bool TBuilder::CollectPayload() {
  std::vector<std::string>& problems = Report.Problems;
  std::string rootName = ExtractFileName(ExcludeTrailingBackslash(P.ExpandFileName(R.Payload)));
  if (rootName.empty()) rootName = "payload";
  WalkPayload(R.Payload, rootName, Folders, problems);
  // The uninstaller travels in the payload's top folder, for the install folder.
  if (!Uninstaller.empty()) {
    const std::string top = rootName + "\\*.*";
    if (Folders.empty() || Folders.front().Template != top)
      Folders.insert(Folders.begin(), TPayloadFolder{top, {}});
    Folders.front().Files.push_back({Uninstaller, kUninstaller, P.GetFileSize(Uninstaller)});
  }
  // The installer puts every file into one working folder, so bare names must differ.
  std::map<std::string, std::string> byName;
  for (const auto& f : Folders)
    for (const auto& file : f.Files) {
      auto [it, fresh] = byName.emplace(UpperCase(file.Name), file.Path);
      if (!fresh)
        problems.push_back("two payload files share the name " + file.Name + ": " +
                           Shown(it->second) + " and " + Shown(file.Path));
    }
  if (Folders.empty())
    problems.push_back("the payload folder holds no files: " + Shown(R.Payload));
  return problems.empty();
}

void TBuilder::WriteArchives(const std::string& scratch) {
  int64_t totalBytes = 0;
  for (const auto& f : Folders) {
    Report.FileCount += f.Files.size();
    for (const auto& file : f.Files) totalBytes += file.Size;
  }
  size_t filesDone = 0;
  for (size_t i = 0; i < Folders.size(); ++i) {
    TSegSetArchive arc;
    arc.Template = Folders[i].Template;
    arc.ArchivePath = Join(scratch, "arc" + std::to_string(i));
    auto out = P.OpenFile(arc.ArchivePath, TFileAccess::faReadWrite, TFileShare::fsExclusive,
                          TFileDisposition::fdCreateAlways);
    if (!out) throw ESetBuildError("cannot create " + Shown(arc.ArchivePath));
    TArchiveWriter w(*out, MethodCode(R.Method), 0);
    w.Level = R.Level;
    const int64_t filesBefore = static_cast<int64_t>(filesDone);
    const int64_t bytesBefore = Report.PayloadBytes, packedBefore = Report.ArchiveBytes;
    w.OnCoded = [&](int64_t entries, int64_t expanded, int64_t packed) {
      Progress("compressing", filesBefore + entries, static_cast<int64_t>(Report.FileCount),
               bytesBefore + expanded, totalBytes, packedBefore + packed);
    };
    for (const auto& file : Folders[i].Files) {
      int32_t date = 0;
      const auto data = ReadWhole(file.Path, date);
      uint32_t attr = P.GetFileAttributes(file.Path);
      if (attr == faInvalid) attr = faArchive;
      w.AddEntry(file.Name, data, R.Method, date,
                 static_cast<uint16_t>(attr & (faReadOnly | faHidden | faSysFile | faArchive)));
      arc.ScanNames.push_back(file.Name);
      ++filesDone;
    }
    w.Finish();
    Report.PayloadBytes = bytesBefore + w.TotalSize();
    Report.ArchiveBytes += out->Size();
    Archives.push_back(std::move(arc));
  }
  Report.ArchiveCount = Archives.size();
}

// install.cfg beside segment 1 carries the set's integrity record, which grows with the number
// of segments: when it no longer fits on disk 1, segment 1 is cut again, smaller by the excess.
void TBuilder::WriteSegments() {
  const int64_t cfgSize = static_cast<int64_t>(SetConfig.size());
  const int64_t exeSize = InstallExe.empty() ? 0 : P.GetFileSize(InstallExe);
  const auto noRoom = [&](int64_t cfg) {
    return ESetBuildError("install.exe (" + std::to_string(exeSize) + " bytes) and install.cfg (" +
                          std::to_string(cfg) + " bytes) leave no room for segment 1 on a disk of " +
                          std::to_string(R.DiskSize) + " bytes; choose a larger --disk-size");
  };
  int64_t firstSeg = R.DiskSize - cfgSize - exeSize;

  TSegSetOptions o;
  o.OutDir = R.Out;
  o.BaseName = kBaseName;
  o.SegSize = R.DiskSize;
  o.ScanMethod = R.Method;
  o.OnProgress = [&](int64_t done, int64_t total) {
    Progress("writing segments", 0, 0, done, total);
  };
  const std::string cfgOut = Join(R.Out, "install.cfg");
  std::vector<std::string> segments;
  for (;;) {
    o.FirstSegSize = firstSeg;
    std::vector<TSegmentCheck> checks;
    segments = WriteSegmentSet(o, Archives, &checks);
    if (segments.size() > kMaxDisks) {
      for (const auto& s : segments) P.DeleteFile(s);
      throw ESetBuildError("the set needs " + std::to_string(segments.size()) +
                           " disks; the installer asks for at most 999: choose a larger "
                           "--disk-size");
    }
    WriteWhole(cfgOut, SetConfig, Report.UninstallerEntry.empty() ? ConfigDate : 0);
    WriteSegmentChecks(cfgOut, segments, checks);
    const int64_t excess = P.GetFileSize(segments[0]) + P.GetFileSize(cfgOut) + exeSize - R.DiskSize;
    if (excess <= 0) break;
    for (const auto& s : segments) P.DeleteFile(s);
    P.DeleteFile(cfgOut);
    firstSeg -= excess;
    if (firstSeg <= TSegIDHeader::kSize) throw noRoom(cfgSize + excess);
  }
  if (!InstallExe.empty()) {
    int32_t date = 0;
    const auto exe = ReadWhole(InstallExe, date);
    WriteWhole(Join(R.Out, "install.exe"), std::string(exe.begin(), exe.end()), date);
  }
  Report.FirstSegmentLimit = firstSeg;
  Report.Disk1Extra = exeSize + P.GetFileSize(cfgOut);
  for (const auto& s : segments) Report.Segments.push_back({ExtractFileName(s), P.GetFileSize(s)});
}

// A folder of our own for the archives while they wait for their turn in the stream.
class TScratchFolder {
 public:
  TScratchFolder(std::string path, const std::string& shown) : Path(std::move(path)) {
    if (!Platform().CreateDir(Path)) throw ESetBuildError("cannot create " + shown);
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

TSetBuildReport TBuilder::Run() {
  Report.Method = R.Method;
  Report.DiskSize = R.DiskSize;
  if (!P.FileExists(R.Config)) throw ESetBuildError("configuration not found: " + Shown(R.Config));
  if (!P.DirectoryExists(R.Payload))
    throw ESetBuildError("payload folder not found: " + Shown(R.Payload));
  if (!R.InstallExe.empty() && !P.FileExists(R.InstallExe))
    throw ESetBuildError("install.exe not found: " + Shown(R.InstallExe));
  // Disks without the installer cannot start: that takes an explicit PayloadOnly.
  InstallExe = R.InstallExe;
  if (InstallExe.empty() && !R.PayloadOnly) {
    InstallExe = R.ReleaseInstallExe;
    if (InstallExe.empty())
      throw ESetBuildError(
          "no release install.exe beside zutset: name the installer with --install-exe PATH, "
          "or build a set without it with --payload-only");
  }
  Report.HasInstallExe = !InstallExe.empty();

  std::set<std::string> payloadNames = PayloadNames(R.Payload);
  const auto configBytes = ReadWhole(R.Config, ConfigDate);
  SetConfig.assign(configBytes.begin(), configBytes.end());
  ChooseUninstaller(payloadNames);

  // What would make the installation fail stops the build; the rest is worth a warning.
  Report.Findings = CheckSetupConfig(R.Config, payloadNames);
  const bool configErrors =
      std::any_of(Report.Findings.begin(), Report.Findings.end(),
                  [](const TSetupFinding& f) { return f.Error; });
  if (!CollectPayload() || configErrors) return Report;

  const int64_t exeSize = InstallExe.empty() ? 0 : P.GetFileSize(InstallExe);
  if (R.DiskSize - static_cast<int64_t>(SetConfig.size()) - exeSize <= TSegIDHeader::kSize)
    throw ESetBuildError("install.exe (" + std::to_string(exeSize) + " bytes) and install.cfg (" +
                         std::to_string(SetConfig.size()) +
                         " bytes) leave no room for segment 1 on a disk of " +
                         std::to_string(R.DiskSize) + " bytes; choose a larger --disk-size");

  if (!P.DirectoryExists(R.Out)) {
    TCompress::MakeDirectoryPath(R.Out);
    if (!P.DirectoryExists(R.Out)) throw ESetBuildError("cannot create " + Shown(R.Out));
  }
  // Segments of an earlier build would be mistaken for part of this set.
  for (const auto& e : P.FindFiles(Join(R.Out, std::string(kBaseName) + ".*")))
    if (!(e.Attributes & faDirectory) && e.Name.size() > 9 &&
        std::all_of(e.Name.begin() + 9, e.Name.end(), ::isdigit))
      P.DeleteFile(Join(R.Out, e.Name));

  {
    const std::string scratchPath = Join(R.Out, std::string(kBaseName) + ".tmp");
    TScratchFolder scratch(scratchPath, Shown(scratchPath));
    WriteArchives(scratch.Path);
    WriteSegments();
  }
  Report.Built = true;
  return Report;
}

}  // namespace

TSetBuildReport BuildSet(const TSetBuildRequest& request) { return TBuilder(request).Run(); }

}  // namespace zut
