#include "builder/set_builder.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/archive_writer.h"
#include "builder/pe_resources.h"
#include "builder/product_face.h"
#include "builder/segment_writer.h"
#include "builder/windows_program.h"
#include "common/entry_name.h"
#include "common/text.h"
#include "common/utf8.h"
#include "compress/compress.h"
#include "config/install_entries.h"
#include "platform/platform.h"
#include "platform/profile_text.h"
#include "routines/file_routines.h"
#include "routines/private_folder.h"

namespace zut {

namespace {

constexpr char kBaseName[] = "zutsetup";
constexpr char kUninstaller[] = "uninstaller.exe";
// The installer's disk prompts name three-digit segments only.
constexpr uint32_t kMaxDisks = 999;

class TBuilder {
 public:
  explicit TBuilder(const TSetBuildRequest& request) : Request(request), Os(Platform()) {}
  TSetBuildReport Run();

 private:
  std::string ShownPath(const std::string& path) const { return Request.ShowPath(path); }
  // ": " and the system's reason for the call that just failed, when the platform tells it.
  std::string ReasonSuffix() const {
    const std::string reason = Request.ErrorReason ? Request.ErrorReason() : std::string();
    return reason.empty() ? reason : ": " + reason;
  }
  void Progress(const char* stage, int64_t files, int64_t totalFiles, int64_t bytes,
                int64_t totalBytes, int64_t packed = 0) const {
    if (Request.OnProgress) Request.OnProgress(stage, files, totalFiles, bytes, totalBytes, packed);
  }
  std::vector<uint8_t> ReadWhole(const std::string& path, int32_t& dosDate) const;
  void WriteWhole(const std::string& path, const std::string& data, int32_t dosDate) const;
  void ChooseUninstaller(TPayload& payload);
  void CheckProgram(const std::string& path, const char* option) const;
  void CollectPayload(const TPayload& payload);
  std::string ArchiveCode() const;
  void WriteArchives(const std::string& scratch);
  void WriteSegments();
  int64_t LargestArchive() const {
    int64_t largest = 0;
    for (const auto& a : Archives) largest = std::max(largest, Os.GetFileSize(a.ArchivePath));
    return largest;
  }
  void MakeFolders(const std::string& folder);
  void RemoveSet();
  void RemovePartial();
  [[noreturn]] void FailWithReason(const std::exception& e);
  void WriteSet();
  void DressInstaller();

  const TSetBuildRequest& Request;
  TPlatform& Os;
  TSetBuildReport Report;
  std::string Out;                      // the output folder, expanded
  std::vector<std::string> CreatedOut;  // the folders this build made for it, parents first
  std::string InstallExe, Uninstaller, SetConfig;
  std::vector<uint8_t> Installer;    // the set's install.exe, with the product's face
  bool CarriesConfigDigest = false;  // ... and with the place for install.cfg's digest
  int32_t InstallerDate = 0;
  int32_t ConfigDate = 0;
  std::vector<TPayloadFolder> Folders;
  std::vector<TSegSetArchive> Archives;
};

std::vector<uint8_t> TBuilder::ReadWhole(const std::string& path, int32_t& dosDate) const {
  auto f = Os.OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyWrite,
                       TFileDisposition::fdOpenExisting);
  if (!f) throw ESetBuildError("cannot open " + ShownPath(path) + ReasonSuffix());
  const int64_t size = f->Size();
  if (size < 0 || size > 0x7FFFFFFF)
    throw ESetBuildError("cannot read " + ShownPath(path) + ReasonSuffix());
  std::vector<uint8_t> data(static_cast<size_t>(size));
  if (size > 0 && f->Read(data.data(), static_cast<int32_t>(size)) != static_cast<int32_t>(size))
    throw ESetBuildError("cannot read " + ShownPath(path) + ReasonSuffix());
  if (!f->GetDosDateTime(dosDate)) dosDate = 0;
  return data;
}

void TBuilder::WriteWhole(const std::string& path, const std::string& data, int32_t dosDate) const {
  auto f = Os.OpenFile(path, TFileAccess::faWrite, TFileShare::fsExclusive,
                       TFileDisposition::fdCreateAlways);
  if (!f) throw ESetBuildError("cannot create " + ShownPath(path) + ReasonSuffix());
  if (!data.empty() &&
      f->Write(data.data(), static_cast<int32_t>(data.size())) != static_cast<int32_t>(data.size()))
    throw ESetBuildError("cannot write " + ShownPath(path) + ReasonSuffix());
  if (dosDate) f->SetDosDateTime(dosDate);
}

// The set's copy of install.cfg (UTF-8 with the byte-order mark) with a [Files] entry that puts
// uninstaller.exe into the install folder, unless an entry names it already. Empty when nothing
// is to be added; added tells the entry.
std::string ConfigWithUninstaller(const std::string& configText, std::string& added) {
  TProfileText cfg(std::string_view(configText).substr(HasUtf8Bom(configText) ? 3 : 0));
  // One pass over the section: a [Files] of thousands of entries is read once.
  std::set<std::string> keys;
  for (const auto& e : cfg.Entries("Files")) {
    if (SameText(ParseFileEntry(e.Value).Name, kUninstaller)) return {};
    keys.insert(UpperCase(e.Key));
  }
  std::string key = "Uninstaller";
  for (int i = 2; keys.count(UpperCase(key)); ++i) key = "Uninstaller" + DecimalText(i);
  const std::string value = std::string(kUninstaller) + "~<INSTALLDIR>";
  cfg.SetString("Files", key, value);
  added = key + "=" + value;
  return kUtf8Bom + cfg.Text();
}

// The set's install.exe: the installer with the product's name, version, maker and icon in its
// resources. An icon that is no icon file stops the build; a program that cannot carry the face
// (a signed one, one with symbols behind its sections) is used as it is, with a warning.
void TBuilder::DressInstaller() {
  Installer = ReadWhole(InstallExe, InstallerDate);
  std::string iconValue;
  TProductFace face = ProductFaceOf(SetConfig, iconValue);
  Report.ProductName = face.Header;
  if (!iconValue.empty()) {
    int32_t date = 0;
    face.Icon = ReadWhole(SetupIconPath(Request.Config, iconValue), date);
    try {
      std::vector<TResource> probe;
      ReplaceProgramIcon(probe, face.Icon);
    } catch (const EPeImageError& e) {
      throw ESetBuildError("Setup Icon=" + iconValue + ": " + e.Message);
    }
  }
  std::vector<uint8_t> dressed = Installer;
  try {
    StampProductFace(dressed, face);
    StampConfigDigest(dressed, {});
    if (Request.ForSingleFile)
      StampSetRecord(dressed, kEmbeddedSetResource, std::vector<uint8_t>(TEmbeddedSet::kSize));
    Installer = std::move(dressed);
    CarriesConfigDigest = true;
  } catch (const EPeImageError& e) {
    Report.Warnings.push_back(
        "install.exe keeps its own name and icon, and does not authenticate "
        "install.cfg: " +
        e.Message);
  }
}

// The disks' programs run on 32-bit Windows: say what a file is when it is no such program.
void TBuilder::CheckProgram(const std::string& path, const char* option) const {
  auto f = Os.OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyWrite,
                       TFileDisposition::fdOpenExisting);
  if (!f) throw ESetBuildError("cannot open " + ShownPath(path) + ReasonSuffix());
  uint8_t head[4096];
  const int32_t n = f->Read(head, sizeof head);
  const TProgramInfo info = InspectWindowsProgram(head, n > 0 ? static_cast<size_t>(n) : 0);
  if (info.Kind == TProgramKind::pkWin32Gui ||
      (info.Kind == TProgramKind::pkWin64Gui && Request.Allow64Bit))
    return;
  throw ESetBuildError(
      std::string(option) + " " + ShownPath(path) + " is " + info.Description +
      ", not a 32-bit Windows GUI program" +
      (info.Kind == TProgramKind::pkWin64Gui
           ? " (a 64-bit one passes with --allow-64-bit, for tests under a 64-bit Wine)"
           : ""));
}

// The uninstaller that the installation registers: named, or the payload's, or the release one.
void TBuilder::ChooseUninstaller(TPayload& payload) {
  const bool payloadUninstaller = payload.Names.count(UpperCase(kUninstaller)) != 0;
  if (!Request.Uninstaller.empty() && !Os.FileExists(Request.Uninstaller))
    throw ESetBuildError("uninstaller not found: " + ShownPath(Request.Uninstaller));
  if (!Request.Uninstaller.empty() && payloadUninstaller)
    throw ESetBuildError(
        "the payload holds an uninstaller.exe of its own; leave out --uninstaller");
  Uninstaller = Request.Uninstaller;
  if (Uninstaller.empty() && !payloadUninstaller) Uninstaller = Request.ReleaseUninstaller;
  // The payload's own uninstaller needs the [Files] entry as much as an added one: without it the
  // installation never places the program its registration names.
  if (!Uninstaller.empty() || payloadUninstaller) {
    const std::string withEntry = ConfigWithUninstaller(SetConfig, Report.UninstallerEntry);
    if (!withEntry.empty()) SetConfig = withEntry;
    if (!payloadUninstaller) {
      payload.Names.insert(UpperCase(kUninstaller));
      payload.Paths.insert(UpperCase(kUninstaller));
      payload.ByName[UpperCase(kUninstaller)].push_back(kUninstaller);
    }
  } else {
    Report.Warnings.push_back(
        "no uninstaller.exe beside zutset or in the payload: installations register an "
        "uninstaller that is not there (name one with --uninstaller PATH)");
  }
  if (!Uninstaller.empty()) {
    CheckProgram(Uninstaller,
                 Request.Uninstaller.empty() ? "the release uninstaller" : "--uninstaller");
    Report.AddedUninstaller = Uninstaller;
    Report.AddedUninstallerSize = Os.GetFileSize(Uninstaller);
  }
}

// The payload: in revision 2 one archive of every file by its path in the payload; in revision 1
// every folder that holds files becomes one archive of bare names. The uninstaller travels in
// the payload's top folder, for the install folder.
void TBuilder::CollectPayload(const TPayload& payload) {
  Report.Revision = Request.Method == TCompressionMethod::coLZMA || !payload.FitsRevision1 ? 2 : 1;
  Folders = payload.Folders;
  const std::string top = payload.Root + "\\*.*";
  if (!Uninstaller.empty()) {
    if (Folders.empty() || Folders.front().Template != top)
      Folders.insert(Folders.begin(), TPayloadFolder{top, {}});
    Folders.front().Files.push_back(
        {Uninstaller, kUninstaller, kUninstaller, Os.GetFileSize(Uninstaller)});
  }
  if (Report.Revision == 1) return;
  TPayloadFolder all{top, {}};
  for (auto& f : Folders)
    for (auto& file : f.Files) {
      file.Name = file.Relative;
      all.Files.push_back(std::move(file));
    }
  // Empty files first: the installer stops an archive once its total is reached.
  std::stable_partition(all.Files.begin(), all.Files.end(),
                        [](const TPayloadFile& f) { return f.Size == 0; });
  Folders.assign(1, std::move(all));
}

std::string TBuilder::ArchiveCode() const {
  return Report.Revision == 2 ? std::string(kRevision2Code) : MethodCode(Request.Method);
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
    arc.ArchivePath = JoinPath(scratch, "arc" + DecimalText(i));
    auto out = Os.OpenFile(arc.ArchivePath, TFileAccess::faReadWrite, TFileShare::fsExclusive,
                           TFileDisposition::fdCreateAlways);
    if (!out) throw ESetBuildError("cannot create " + ShownPath(arc.ArchivePath) + ReasonSuffix());
    TArchiveWriter w(*out, ArchiveCode(), 0);
    w.Level = Request.Level;
    const int64_t filesBefore = static_cast<int64_t>(filesDone);
    const int64_t bytesBefore = Report.PayloadBytes, packedBefore = Report.ArchiveBytes;
    w.OnCoded = [&](int64_t entries, int64_t expanded, int64_t packed) {
      Progress("compressing", filesBefore + entries, static_cast<int64_t>(Report.FileCount),
               bytesBefore + expanded, totalBytes, packedBefore + packed);
    };
    // A write that fails (a full disk) names the file and the system's reason.
    const auto written = [&](const auto& step) {
      try {
        step();
      } catch (const EWriteError&) {
        throw ESetBuildError("cannot write " + ShownPath(arc.ArchivePath) + ReasonSuffix());
      }
    };
    for (const auto& file : Folders[i].Files) {
      // Never a set the readers refuse: the payload's scan has refused such names already.
      if (const char* problem = EntryNameProblem(file.Name))
        throw ESetBuildError(UnsafeEntryNameMessage(file.Name, problem));
      int32_t date = 0;
      const auto data = ReadWhole(file.Path, date);
      uint32_t attr = Os.GetFileAttributes(file.Path);
      if (attr == faInvalid) attr = faArchive;
      written([&] {
        w.AddEntry(file.Name, data, Request.Method, date,
                   static_cast<uint16_t>(attr & (faReadOnly | faHidden | faSysFile | faArchive)));
      });
      arc.ScanNames.push_back(file.Name);
      ++filesDone;
    }
    written([&] { w.Finish(); });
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
  const int64_t exeSize = static_cast<int64_t>(Installer.size()) + Request.SignatureRoom;
  const auto noRoom = [&](int64_t cfg) {
    return ESetBuildError("install.exe (" + DecimalText(exeSize) + " bytes) and install.cfg (" +
                          DecimalText(cfg) + " bytes) leave no room for segment 1 on a disk of " +
                          DecimalText(Request.DiskSize) + " bytes; choose a larger --disk-size");
  };
  int64_t firstSeg = Request.DiskSize - cfgSize - exeSize;

  TSegSetOptions o;
  o.OutDir = Out;
  o.BaseName = kBaseName;
  o.SegSize = Request.DiskSize;
  o.ScanMethod = Request.Method;
  if (Report.Revision == 2) o.ScanArchiveCode = kRevision2Code;
  o.OnProgress = [&](int64_t done, int64_t total) {
    Progress("writing segments", 0, 0, done, total);
  };
  const std::string cfgOut = JoinPath(Out, "install.cfg");
  std::vector<std::string> segments;
  for (;;) {
    o.FirstSegSize = firstSeg;
    std::vector<TSegmentCheck> checks;
    segments = WriteSegmentSet(o, Archives, &checks);
    if (segments.size() > kMaxDisks) {
      for (const auto& s : segments) Os.DeleteFile(s);
      throw ESetBuildError("the set needs " + DecimalText(segments.size()) +
                           " disks; the installer asks for at most 999: choose a larger "
                           "--disk-size");
    }
    WriteWhole(cfgOut, SetConfig, Report.UninstallerEntry.empty() ? ConfigDate : 0);
    WriteSegmentChecks(cfgOut, segments, checks);
    WriteSetSize(cfgOut, {Report.PayloadBytes, LargestArchive()});
    const int64_t excess =
        Os.GetFileSize(segments[0]) + Os.GetFileSize(cfgOut) + exeSize - Request.DiskSize;
    if (excess <= 0) break;
    for (const auto& s : segments) Os.DeleteFile(s);
    Os.DeleteFile(cfgOut);
    firstSeg -= excess;
    if (firstSeg <= TSegIDHeader::kSize) throw noRoom(cfgSize + excess);
  }
  if (!InstallExe.empty()) {
    if (CarriesConfigDigest) {
      int32_t date = 0;
      const std::vector<uint8_t> cfg = ReadWhole(cfgOut, date);
      StampConfigDigest(Installer, Sha256(cfg.data(), cfg.size()));
    }
    WriteWhole(JoinPath(Out, "install.exe"), std::string(Installer.begin(), Installer.end()),
               InstallerDate);
  }
  Report.FirstSegmentLimit = firstSeg;
  Report.Disk1Extra = exeSize + Os.GetFileSize(cfgOut);
  for (const auto& s : segments) Report.Segments.push_back({ExtractFileName(s), Os.GetFileSize(s)});
}

// A folder of our own for the archives while they wait for their turn in the stream. One left
// by a build that was killed is removed first.
class TScratchFolder {
 public:
  TScratchFolder(std::string path, const std::function<std::string()>& failure)
      : Path(std::move(path)) {
    if (Platform().DirectoryExists(Path)) RemoveFolderTree(Path);
    if (!Platform().CreateDir(Path)) throw ESetBuildError("cannot create " + failure());
  }
  ~TScratchFolder() { RemoveFolderTree(Path); }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  std::string Path;
};

// A file that a build writes into the output folder: a segment, install.exe, install.cfg.
bool IsSetFile(const std::string& name) {
  const size_t base = sizeof kBaseName - 1;
  const bool segment =
      name.size() > base + 1 && SameText(name.substr(0, base + 1), std::string(kBaseName) + ".") &&
      std::all_of(name.begin() + static_cast<long>(base) + 1, name.end(), ::isdigit);
  return segment || SameText(name, "install.exe") || SameText(name, "install.cfg");
}

void TBuilder::MakeFolders(const std::string& folder) {
  std::string failed;
  if (!MakeFolderPath(folder, &failed, &CreatedOut))
    throw ESetBuildError("cannot create the folder " + ShownPath(failed) + ReasonSuffix());
}

// What an earlier build left that this one would not write again: its segments, and install.exe
// and install.cfg, which this build writes anew (or, install.exe, not at all).
void TBuilder::RemoveSet() {
  for (const auto& e : Os.FindFiles(JoinPath(Out, "*")))
    if (!(e.Attributes & faDirectory) && IsSetFile(e.Name)) {
      const std::string path = JoinPath(Out, e.Name);
      if (!DeleteOwnFile(path))
        throw ESetBuildError("cannot remove " + ShownPath(path) + " of an earlier build" +
                             ReasonSuffix());
    }
}

// Writes the set into the output folder. Whatever stops it (a failed write, an interruption
// from the progress event) removes the scratch files and what was written of the set.
void TBuilder::WriteSet() {
  MakeFolders(Out);
  ReasonSuffix();  // forget failures that did not matter (a probe for a file that is not there)
  try {
    RemoveSet();
    const std::string scratchPath = JoinPath(Out, std::string(kBaseName) + ".tmp");
    TScratchFolder scratch(scratchPath, [&] { return ShownPath(scratchPath) + ReasonSuffix(); });
    WriteArchives(scratch.Path);
    WriteSegments();
  } catch (const ESetBuildError&) {
    RemovePartial();
    throw;
  } catch (const EReadError& e) {
    FailWithReason(e);
  } catch (const EWriteError& e) {
    FailWithReason(e);
  } catch (const ESegWriteError& e) {
    FailWithReason(e);
  } catch (...) {
    RemovePartial();
    throw;
  }
}

// A write that failed below the builder: its message (with the paths in the output folder shown
// as the user names them), and the system's reason of that call.
void TBuilder::FailWithReason(const std::exception& e) {
  const std::string reason = ReasonSuffix();
  RemovePartial();
  std::string message = e.what();
  for (size_t at = message.find(Out); at != std::string::npos;) {
    const size_t end = std::min(message.find_first_of(" \t\"", at), message.size());
    const std::string shown = ShownPath(message.substr(at, end - at));
    message.replace(at, end - at, shown);
    at = message.find(Out, at + shown.size());
  }
  throw ESetBuildError(message + reason);
}

void TBuilder::RemovePartial() {
  for (const auto& e : Os.FindFiles(JoinPath(Out, "*")))
    if (!(e.Attributes & faDirectory) && IsSetFile(e.Name)) Os.DeleteFile(JoinPath(Out, e.Name));
  for (auto it = CreatedOut.rbegin(); it != CreatedOut.rend(); ++it) Os.RemoveDir(*it);
}

TSetBuildReport TBuilder::Run() {
  Report.Method = Request.Method;
  Report.DiskSize = Request.DiskSize;
  if (!Os.FileExists(Request.Config))
    throw ESetBuildError("configuration not found: " + ShownPath(Request.Config));
  if (!Os.DirectoryExists(Request.Payload))
    throw ESetBuildError("payload folder not found: " + ShownPath(Request.Payload));
  Out = ExcludeTrailingBackslash(Os.ExpandFileName(Request.Out));
  const std::string payloadDir = ExcludeTrailingBackslash(Os.ExpandFileName(Request.Payload));
  // The next build would pack the set as part of the payload.
  if (SameText(Out, payloadDir) || UpperCase(Out).rfind(UpperCase(payloadDir) + "\\", 0) == 0)
    throw ESetBuildError("the output folder " + ShownPath(Request.Out) +
                         " is in the payload folder " + ShownPath(Request.Payload) +
                         ": choose a folder outside it");
  // The build replaces these two in the output folder: the author's own would be lost.
  for (const auto& [path, what] :
       {std::pair{Request.Config, "--config"}, {Request.InstallExe, "--install-exe"}})
    if (!path.empty() && IsSetFile(ExtractFileName(path)) &&
        SameText(ExcludeTrailingBackslash(ExtractFilePath(Os.ExpandFileName(path))), Out))
      throw ESetBuildError(std::string(what) + " " + ShownPath(path) +
                           " lies in the output folder, where the build writes the set's own: "
                           "keep it outside " +
                           ShownPath(Request.Out));
  if (!Request.InstallExe.empty() && !Os.FileExists(Request.InstallExe))
    throw ESetBuildError("install.exe not found: " + ShownPath(Request.InstallExe));
  // Disks without the installer cannot start: that takes an explicit PayloadOnly.
  InstallExe = Request.InstallExe;
  if (InstallExe.empty() && !Request.PayloadOnly) {
    InstallExe = Request.ReleaseInstallExe;
    if (InstallExe.empty())
      throw ESetBuildError(
          "no release install.exe beside zutset or in build/win32 (./scripts/demo or "
          "./scripts/test build it): name the installer with --install-exe PATH, or build a set "
          "without it with --payload-only");
  }
  Report.HasInstallExe = !InstallExe.empty();
  if (!InstallExe.empty())
    CheckProgram(InstallExe,
                 Request.InstallExe.empty() ? "the release install.exe" : "--install-exe");

  TPayload payload = ScanPayload(Request.Payload);
  const auto configBytes = ReadWhole(Request.Config, ConfigDate);
  // The set's copy is UTF-8 with the byte-order mark, whatever the author's file was in.
  SetConfig = kUtf8Bom + ConfigFileText(std::string(configBytes.begin(), configBytes.end()), Os);
  ChooseUninstaller(payload);

  // What would make the installation fail stops the build; the rest is worth a warning.
  Report.Findings = CheckSetupConfig(Request.Config, payload);
  if (!Request.AllowUnknownKeys)
    for (TSetupFinding& f : Report.Findings) f.Error = f.Error || f.UnknownKey;
  if (std::any_of(Report.Findings.begin(), Report.Findings.end(),
                  [](const TSetupFinding& f) { return f.Error; }))
    return Report;
  CollectPayload(payload);
  if (!InstallExe.empty()) DressInstaller();

  const int64_t exeSize = static_cast<int64_t>(Installer.size()) + Request.SignatureRoom;
  if (Request.DiskSize - static_cast<int64_t>(SetConfig.size()) - exeSize <= TSegIDHeader::kSize)
    throw ESetBuildError("install.exe (" + DecimalText(exeSize) + " bytes) and install.cfg (" +
                         DecimalText(SetConfig.size()) +
                         " bytes) leave no room for segment 1 on a disk of " +
                         DecimalText(Request.DiskSize) + " bytes; choose a larger --disk-size");

  WriteSet();
  Report.Built = true;
  return Report;
}

}  // namespace

TSetBuildReport BuildSet(const TSetBuildRequest& request) { return TBuilder(request).Run(); }

void AssembleSingleFile(const std::string& setFolder, const std::string& output) {
  TPlatform& os = Platform();
  const auto read = [&](const std::string& name) {
    auto f = os.OpenFile(JoinPath(setFolder, name), TFileAccess::faRead, TFileShare::fsDenyWrite,
                         TFileDisposition::fdOpenExisting);
    const int64_t size = f ? f->Size() : -1;
    if (size < 0 || size > 0x7FFFFFFF) throw ESetBuildError("cannot read " + name + " of the set");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0 && f->Read(bytes.data(), static_cast<int32_t>(size)) != static_cast<int32_t>(size))
      throw ESetBuildError("cannot read " + name + " of the set");
    return bytes;
  };
  if (os.FileExists(JoinPath(setFolder, std::string(kBaseName) + ".002")))
    throw ESetBuildError("the set needs more than one segment; a single file holds one");
  std::vector<uint8_t> program = read("install.exe");
  const std::vector<uint8_t> cfg = read("install.cfg");
  const std::vector<uint8_t> segment = read(std::string(kBaseName) + ".001");
  const auto align8 = [](uint64_t n) { return (n + 7) / 8 * 8; };
  TEmbeddedSet where;
  where.ProgramSize = static_cast<uint32_t>(program.size());
  where.ConfigOffset = static_cast<uint32_t>(align8(program.size()));
  where.ConfigSize = static_cast<uint32_t>(cfg.size());
  const uint64_t segmentOffset = align8(uint64_t{where.ConfigOffset} + cfg.size());
  if (segmentOffset + segment.size() > 0xFFFFFFFFu)
    throw ESetBuildError("the set is too large for one file (4 GiB at most)");
  where.SegmentOffset = static_cast<uint32_t>(segmentOffset);
  where.SegmentSize = static_cast<uint32_t>(segment.size());
  std::vector<uint8_t> record(TEmbeddedSet::kSize);
  where.Store(record.data());
  try {
    StampSetRecord(program, kEmbeddedSetResource, record);
  } catch (const EPeImageError& e) {
    throw ESetBuildError("install.exe cannot carry its set: " + e.Message);
  }
  if (program.size() != where.ProgramSize)
    throw ESetBuildError(
        "install.exe was not made for a single file (its set record's place is missing)");
  program.resize(where.ConfigOffset);
  program.insert(program.end(), cfg.begin(), cfg.end());
  program.resize(where.SegmentOffset);
  program.insert(program.end(), segment.begin(), segment.end());
  auto f = os.OpenFile(output, TFileAccess::faWrite, TFileShare::fsExclusive,
                       TFileDisposition::fdCreateAlways);
  if (!f || f->Write(program.data(), static_cast<int32_t>(program.size())) !=
                static_cast<int32_t>(program.size()))
    throw ESetBuildError("cannot write " + output);
}

}  // namespace zut
