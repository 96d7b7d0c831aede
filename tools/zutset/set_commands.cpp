// zutset list | test | extract on a segment set: the same reader as the installer walks the set
// (mounting each segment, checking ids and records), and each archive is listed, fully decoded,
// or expanded below the output folder with safe relative paths only.
#include <unistd.h>

#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "segment/segment.h"
#include "tools/zutset/commands.h"
#include "tools/zutset/progress.h"

namespace zut::tool {

namespace {

struct TSetLocation {
  std::string Folder, BaseName, Ext;
};

bool HasSegmentId(const std::string& path) {
  auto f = Platform().OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyWrite,
                               TFileDisposition::fdOpenExisting);
  uint8_t b[TSegIDHeader::kSize] = {};
  if (!f || f->Read(b, sizeof b) != static_cast<int32_t>(sizeof b)) return false;
  TSegIDHeader id;
  id.Parse(b);
  return id.Valid();
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A segment file of the set (any of them), or the folder holding segment 1.
bool LocateSet(const std::string& path, TSetLocation& loc) {
  TPlatform& p = Platform();
  if (p.FileExists(path)) {
    if (!HasSegmentId(path)) return false;
    const std::string name = ExtractFileName(path);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    loc.Folder = ExtractFilePath(path);
    if (loc.Folder.empty()) loc.Folder = ".";
    loc.BaseName = name.substr(0, dot);
    const std::string suffix = name.substr(dot + 1);
    loc.Ext = AllDigits(suffix) ? "" : suffix;
    return true;
  }
  if (!p.DirectoryExists(path)) return false;
  const std::string folder = ExcludeTrailingBackslash(path);
  if (HasSegmentId(folder + "\\zutsetup.001")) {
    loc = {folder, "zutsetup", ""};
    return true;
  }
  for (const auto& e : p.FindFiles(folder + "\\*.001")) {
    const std::string full = folder + "\\" + e.Name;
    if (!(e.Attributes & faDirectory) && HasSegmentId(full)) {
      loc = {folder, e.Name.substr(0, e.Name.size() - 4), ""};
      return true;
    }
  }
  return false;
}

// A folder of ours for the temporary archive and scan list files, removed with what it holds.
class TScratch {
 public:
  TScratch() {
    Path = ExcludeTrailingBackslash(Platform().GetWindowsDir()) + "\\zutset-" +
           std::to_string(::getpid());
    TCompress::MakeDirectoryPath(Path);
  }
  ~TScratch() {
    for (const auto& e : Platform().FindFiles(Path + "\\*"))
      if (!(e.Attributes & faDirectory)) Platform().DeleteFile(Path + "\\" + e.Name);
    Platform().RemoveDir(Path);
  }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  std::string Path;
};

// Deletes a file when the scope ends.
struct TFileGuard {
  std::string Path;
  ~TFileGuard() { Platform().DeleteFile(Path); }
};

enum class TSetAction { saList, saTest, saExtract };

std::string PlatformPath(const std::string& path) { return TPosixPlatform::FromHost(path); }
std::string HostPath(const std::string& path) { return TPosixPlatform::ToHost(path); }

class TSetWalker : public TSegCompress {
 public:
  TSetWalker(const TSetLocation& loc, const std::string& tmp) {
    SetSegBaseName(loc.BaseName);
    SetSegDir(loc.Folder);
    SetSegExt(loc.Ext);
    SegPopUp = false;
    SetSegTmpDir(tmp);
    Interactive = ::isatty(0) && ::isatty(2);
    // On a terminal a missing segment brings the input box for its folder first.
    OnSegAfter = [this](TSegMode, const std::string&, uint16_t n) {
      if (!Interactive) return;
      const std::string next =
          SegmentPath(SegDir(), SegmentFileName(SegBaseName(), SegExt(), n + 1u));
      SegPopUp = !Platform().FileExists(next);
    };
    OnSegBefore = [this](TSegMode, const std::string&, uint16_t) { SegPopUp = false; };
  }

  int Run(TSetAction action, const std::string& outDir, const std::string& shown) {
    Shown = shown;
    Action = action;
    OutDir = outDir;
    try {
      Walk();
    } catch (const std::exception& e) {
      std::cerr << "zutset: " << Describe(e.what()) << "\n";
      return kExitDamaged;
    }
    return Problems ? kExitDamaged : kExitOk;
  }

 private:
  std::string Describe(const std::string& message) {
    std::string where;
    if (Aborted() && !Platform().FileExists(SegPath()))
      return "segment " + SegName() + " is missing (looked for " + HostPath(SegPath()) + ")";
    if (Aborted())
      return "segment " + SegName() + " is not disk " + std::to_string(SegNumber()) +
             " of this set";
    const bool segmentLevel = message == kMsgStreamOpen || message == kMsgSegIDHeader ||
                              message.rfind(kMsgSegmentShort, 0) == 0;
    if (segmentLevel) {
      // The segment itself cannot be used: name it alone, then what was being read.
      std::string during;
      if (ArcIndex >= 0 && ArcTemplate.empty())
        during = " (while reading scan block " + std::to_string(ArcIndex) + ")";
      else if (ArcIndex >= 0)
        during = " (while reading archive " + std::to_string(ArcIndex) + ", " + ArcTemplate + ")";
      return "segment " + SegName() + ": " + message + during;
    }
    if (ArcIndex >= 0 && FirstSeg > 0 && FirstSeg < SegNumber()) {
      // The damage lies somewhere in the archive's data, which these segments carry.
      where +=
          "segments " + SegmentFileName(SegBaseName(), SegExt(), FirstSeg) + " to " + SegName();
    } else if (SegNumber() > 0) {
      where += "segment " + SegName();
    }
    if (ArcIndex >= 0 && ArcTemplate.empty())
      where += ", scan block " + std::to_string(ArcIndex);
    else if (ArcIndex >= 0)
      where += ", archive " + std::to_string(ArcIndex) + " (" + ArcTemplate + ")";
    if (!Entry.empty()) where += ", entry " + Entry;
    return (where.empty() ? "" : where + ": ") + message;
  }

  void Walk() {
    BeginRun();
    struct TEnd {
      TSetWalker* W;
      ~TEnd() { W->EndRun(); }
    } end{this};
    OpenSegment(1);
    ReadSegIDHeader();
    const uint16_t count = ReadSegHeader();
    std::cout << "segment set " << SegBaseName() << " in " << HostPath(Shown) << ": " << count
              << " archive(s)\n";

    // Scan lists go to a fixed name in our folder, whatever they are called inside.
    const std::string scanPath = SegTmpDir() + "\\scanlist.$S$";
    TSegArcList list;
    for (int i = 0; i < count; ++i) {
      ArcIndex = i;
      ArcTemplate.clear();
      FirstSeg = SegNumber();
      auto arc = std::make_unique<TSegArc>();
      OnCheckFile = [&](std::string& path, TCProcessMode) { path = scanPath; };
      ReadScanBlock(*arc);
      OnCheckFile = nullptr;
      arc->Sequence = static_cast<uint16_t>(i);
      list.Add(std::move(arc));
    }
    for (int i = 0; i < count; ++i) DoArchive(list[i], i);
    ArcIndex = -1;
    Entry.clear();
    std::cout << (Action == TSetAction::saTest ? (Problems ? "FAILED: " : "OK: ") : "") << Entries
              << " entries in " << count << " archive(s), " << SegNumber() << " segment(s) read\n";
  }

  void DoArchive(TSegArc& arc, int index) {
    ArcIndex = index;
    ArcTemplate = arc.Template;
    Entry.clear();
    FirstSeg = 0;
    const TSegArcHeader h = LocateArchive(arc);
    FirstSeg = SegNumber();
    TFileGuard temp{MakeTempName(SegTmpDir(), SegBaseName(), ".$A$")};
    {
      auto f = Platform().OpenFile(temp.Path, TFileAccess::faWrite, TFileShare::fsExclusive,
                                   TFileDisposition::fdCreateAlways);
      if (!f) throw ESegError(kMsgStreamOpen);
      CopySpanned(f.get(), h.ArcSize, false);
    }
    TStringList entries;
    ListArchive(temp.Path, entries);
    Entries += entries.Count();
    std::cout << "archive " << index << "  template \"" << arc.Template << "\"  " << h.ArcSize
              << " bytes  " << entries.Count() << " entries  " << arc.Files.Count()
              << " scan-list names\n";
    if (Action == TSetAction::saList) {
      for (int i = 0; i < entries.Count(); ++i) {
        const auto* info = dynamic_cast<const TCompressedFileInfo*>(entries.Objects(i));
        const bool listed = NameInList(arc.Files, entries[i]);
        std::cout << "  " << std::setw(10) << (info ? info->ExpandedSize : 0) << " "
                  << std::setw(10) << (info ? info->CompressedSize : 0) << "  " << std::setw(4)
                  << (info ? MethodName(info->Method) : "?") << "  " << entries[i]
                  << (listed ? "" : "   (not in the scan list: not installed)") << "\n";
      }
      return;
    }
    if (Action == TSetAction::saTest) {
      // Every entry is decoded into one scratch file, which the checksum test then passes.
      const std::string out = SegTmpDir() + "\\test.$T$";
      TFileGuard outGuard{out};
      OnCheckFile = [&](std::string& path, TCProcessMode) {
        Entry = path;
        path = out;
      };
      SetTargetPath("");
      ExpandArchive(temp.Path, nullptr);
      OnCheckFile = nullptr;
      Entry.clear();
      std::cout << "  ok\n";
      return;
    }
    // Extract: what the installer would expand (the scan-listed entries), each below the output
    // folder + the template's folder, both reduced to safe relative paths.
    std::string folder = SafeRelativePath(ExtractFilePath(arc.Template));
    const std::string target = OutDir + (folder.empty() ? "" : "\\" + folder);
    SetTargetPath("");
    MakeDirectories = true;
    ExceptionOnFileError = true;
    OnCheckFile = [&](std::string& path, TCProcessMode) {
      Entry = path;
      for (int i = 0; i < entries.Count(); ++i)
        if (const auto* info = dynamic_cast<const TCompressedFileInfo*>(entries.Objects(i));
            info && entries[i] == path) {
          ExtractedBytes += info->ExpandedSize;
          break;
        }
      ++ExtractedFiles;
      const std::string rel = SafeRelativePath(path);
      if (rel.empty()) {
        std::cerr << "zutset extract: archive " << index << ": " << Entry
                  << ": no usable file name, skipped\n";
        ++Problems;
        path.clear();
        return;
      }
      path = target + "\\" + rel;
      Progress.Update("extracting", ExtractedFiles, 0, ExtractedBytes, 0);
      Progress.Clear();
      std::cout << "  " << HostPath(path) << std::endl;
    };
    TStringList selection;
    selection.AssignTexts(arc.Files);
    ExpandArchive(temp.Path, &selection);
    OnCheckFile = nullptr;
    Entry.clear();
  }

  TSetAction Action = TSetAction::saList;
  std::string OutDir, Shown;
  uint16_t FirstSeg = 0;
  bool Interactive = false;
  int ArcIndex = -1;
  std::string ArcTemplate;
  std::string Entry;
  int Entries = 0;
  int Problems = 0;
  TProgressLine Progress;
  int64_t ExtractedFiles = 0, ExtractedBytes = 0;
};

}  // namespace

bool IsSegmentSetPath(const std::string& path) {
  TSetLocation loc;
  return LocateSet(PlatformPath(path), loc);
}

namespace {

int RunSet(TSetAction action, const TToolOptions& o) {
  const std::string path = PlatformPath(o.Paths.at(0));
  TSetLocation loc;
  if (!LocateSet(path, loc)) {
    std::cerr << "zutset: not a segment set (no segment file with an \"SSeg\" id): " << o.Paths[0]
              << "\n";
    return kExitDamaged;
  }
  std::string outDir;
  if (action == TSetAction::saExtract) {
    outDir = ExcludeTrailingBackslash(Platform().ExpandFileName(PlatformPath(o.Paths.at(1))));
    TCompress::MakeDirectoryPath(outDir + "\\");
  }
  TScratch scratch;
  TSetWalker walker(loc, scratch.Path);
  walker.Key = o.Key;
  return walker.Run(action, outDir, loc.Folder);
}

}  // namespace

int RunSetList(const TToolOptions& o) { return RunSet(TSetAction::saList, o); }
int RunSetTest(const TToolOptions& o) { return RunSet(TSetAction::saTest, o); }
int RunSetExtract(const TToolOptions& o) { return RunSet(TSetAction::saExtract, o); }

}  // namespace zut::tool
