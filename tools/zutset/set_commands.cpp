// zutset list | test | extract on a segment set: the same reader as the installer walks the set
// (mounting each segment, checking ids and records), and each archive is listed, fully decoded,
// or expanded below the output folder with safe relative paths only.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <memory>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/pe_resources.h"
#include "builder/product_face.h"
#include "builder/set_builder.h"
#include "routines/private_folder.h"
#include "common/sha256.h"
#include "common/text.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "routines/file_routines.h"
#include "segment/segment.h"
#include "tools/zutset/code_signing.h"
#include "tools/zutset/commands.h"
#include "tools/zutset/progress.h"

namespace zut::tool {

namespace {

struct TSetLocation {
  std::string Folder, BaseName, Ext;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  auto f = Platform().OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyWrite,
                               TFileDisposition::fdOpenExisting);
  const int64_t size = f ? f->Size() : -1;
  if (size < 0 || size > 0x7FFFFFFF) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && f->Read(bytes.data(), static_cast<int32_t>(size)) != static_cast<int32_t>(size))
    return {};
  return bytes;
}

// A setup program with its set inside (zutset build --single-file): where the set lies.
bool EmbeddedSetOf(const std::vector<uint8_t>& program, TEmbeddedSet& where) {
  if (program.size() < 2 || program[0] != 'M' || program[1] != 'Z') return false;
  try {
    for (const TResource& r : ReadResources(program))
      if (r.Type.Text.empty() && r.Type.Id == kResourceData && r.Name.Text == kEmbeddedSetResource)
        return where.Parse(r.Data.data(), r.Data.size()) &&
               where.FitsIn(static_cast<int64_t>(program.size()));
  } catch (const EPeImageError&) {
  }
  return false;
}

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

// A segment file of the set (any of them), or the folder holding it. A folder is always taken
// as a set, of zutsetup.* unless it holds the segments of another base name, so that a folder
// whose segment 1 is missing is reported as such.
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
  loc = {folder, "zutsetup", ""};
  if (HasSegmentId(folder + "\\zutsetup.001")) return true;
  // Segment 1 of another base name first, then any numbered segment.
  for (const char* pattern : {"\\*.001", "\\*.*"}) {
    for (const auto& e : p.FindFiles(folder + pattern)) {
      const size_t dot = e.Name.rfind('.');
      if ((e.Attributes & faDirectory) || dot == std::string::npos || dot == 0 ||
          e.Name.size() - dot != 4 || !AllDigits(e.Name.substr(dot + 1)) ||
          !HasSegmentId(folder + "\\" + e.Name))
        continue;
      loc.BaseName = e.Name.substr(0, dot);
      return true;
    }
  }
  return true;
}

std::string PlatformPath(const std::string& path) { return TPosixPlatform::FromHost(path); }
std::string HostPath(const std::string& path) { return TPosixPlatform::ToHost(path); }

// A folder of ours for the temporary archive and scan list files: a new one for every run (a
// folder left by another process is never taken over), removed with all it holds.
class TScratch {
 public:
  TScratch() {
    const std::string base = ExcludeTrailingBackslash(Platform().GetWindowsDir()) + "\\zutset-" +
                             DecimalText(::getpid());
    for (int i = 0; i < 100 && Path.empty(); ++i) {
      const std::string p = i ? base + "-" + DecimalText(i) : base;
      if (Platform().CreateDir(p)) Path = p;
    }
    if (Path.empty()) throw Exception("cannot create a scratch folder such as " + HostPath(base));
  }
  ~TScratch() { RemoveFolderTree(Path); }
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;
  std::string Path;
};

// Deletes a file when the scope ends.
struct TFileGuard {
  std::string Path;
  ~TFileGuard() { Platform().DeleteFile(Path); }
};

// Reads a stream through a buffer of its own: an archive's entry headers, names and the shares
// of small entries are a few bytes each, and each would otherwise cost the file a read and a
// seek. It only reads, and nothing else may move the stream below it meanwhile.
class TReadAhead : public TStream {
 public:
  explicit TReadAhead(TStream& inner) : Inner(inner), Start(inner.Position()) {}
  int32_t Read(void* buffer, int32_t count) override {
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
      if (Pos == End) {
        Start += End;
        Pos = End = 0;
        const int32_t got = Inner.Read(Buf.data(), kSize);
        if (got < 0) return done > 0 ? done : -1;
        if (got == 0) break;
        End = got;
      }
      const int32_t n = std::min(count - done, End - Pos);
      std::memcpy(out + done, Buf.data() + Pos, static_cast<size_t>(n));
      Pos += n;
      done += n;
    }
    return done;
  }
  int32_t Write(const void*, int32_t) override { return -1; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (origin != TSeekOrigin::soEnd) {
      const int64_t target = origin == TSeekOrigin::soCurrent ? Start + Pos + offset : offset;
      if (target >= Start && target <= Start + End) {  // within the buffer: no seek of the file
        Pos = static_cast<int32_t>(target - Start);
        return target;
      }
      offset = target;
      origin = TSeekOrigin::soBeginning;
    }
    const int64_t at = Inner.Seek(offset, origin);
    if (at >= 0) {
      Start = at;
      Pos = End = 0;
    }
    return at;
  }
  int64_t Size() override { return Inner.Size(); }

 private:
  static constexpr int32_t kSize = 65536;
  TStream& Inner;
  std::vector<uint8_t> Buf = std::vector<uint8_t>(kSize);
  int64_t Start;  // the stream position of Buf[0]
  int32_t Pos = 0, End = 0;
};

enum class TSetAction { saList, saTest, saExtract };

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

  int Run(TSetAction action, const std::string& outDir, const std::string& shown, bool json) {
    SetFolder = shown;
    Action = action;
    OutDir = outDir;
    Json = json;
    std::string error;
    try {
      Walk();
    } catch (const ESegDamaged& e) {
      // The set's own record says the file differs from what was written: name it alone.
      if (e.SegmentName == SegCheckFile)
        error = PrintableText(e.SegmentName) + " beside segment 1 is damaged (" +
                PrintableText(e.Detail) + ")";
      else
        error = "segment " + PrintableText(e.SegmentName) + " is damaged (" +
                PrintableText(e.Detail) + ")";
    } catch (const std::exception& e) {
      error = Describe(WithReason(e));
    }
    if (action == TSetAction::saTest && error.empty()) TestSignature();
    if (!error.empty()) std::cerr << "zutset: " << error << "\n";
    if (Json) PrintJson(error);
    return Problems || !error.empty() ? kExitDamaged : kExitOk;
  }

 private:
  // The set's install.exe carries its signature: say who signed it and whether the signature
  // still covers the file as it is.
  void TestSignature() {
    const std::string exe = ProgramFile.empty() ? HostPath(SetFolder) + "/install.exe" : ProgramFile;
    if (!Platform().FileExists(PlatformPath(exe))) return;
    TestConfigDigest(exe);
    const TSignatureCheck c = CheckSignature(exe);
    if (!c.Tool) {
      Out() << "install.exe: signature not checked (osslsigncode is not installed)\n";
    } else if (!c.Signed) {
      Out() << "install.exe: not signed\n";
    } else if (c.DigestMatches) {
      Out() << "install.exe: signed by " << PrintableText(c.Signer)
            << ", the signature matches the file\n";
    } else {
      ++Problems;
      Out()
          << "FAILED: install.exe: signed by " << PrintableText(c.Signer)
          << ", but the file was changed after signing (its digest differs from the signed one)\n";
    }
  }

  // install.exe carries the SHA-256 of the set's install.cfg (a set made since it does).
  void TestConfigDigest(const std::string& exe) {
    std::vector<uint8_t> program, cfg;
    if (!ReadHostFile(exe, program) || !ReadHostFile(HostPath(SetFolder) + "/install.cfg", cfg))
      return;
    std::vector<TResource> resources;
    try {
      resources = ReadResources(program);
    } catch (const EPeImageError&) {
      return;
    }
    for (const TResource& r : resources) {
      if (!r.Type.Text.empty() || r.Type.Id != kResourceData ||
          r.Name.Text != kConfigDigestResource)
        continue;
      const TSha256Digest digest = Sha256(cfg.data(), cfg.size());
      if (r.Data.size() == digest.size() && std::equal(digest.begin(), digest.end(), r.Data.begin())) {
        Out() << "install.cfg: its SHA-256 is the one install.exe carries\n";
      } else {
        ++Problems;
        Out() << "FAILED: install.cfg was changed after the set was built (its SHA-256 is not "
                 "the one install.exe carries)\n";
      }
    }
  }

  static bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
  }

  std::string Describe(const std::string& message) {
    std::string where;
    if (Aborted() && !Platform().FileExists(SegPath())) {
      const std::string missing = "segment " + PrintableText(SegName()) +
                                  " is missing (looked for " + PrintableText(HostPath(SegPath())) +
                                  ")";
      if (SegNumber() < 2 || SegChecked()) return missing;
      // Without a record a cut last segment looks like a missing next one: name both.
      const std::string before = SegmentFileName(SegBaseName(), SegExt(), SegNumber() - 1u);
      return "segment " + PrintableText(before) + " is shorter than the set needs, or " + missing;
    }
    if (Aborted())
      return "segment " + PrintableText(SegName()) + " is not disk " + DecimalText(SegNumber()) +
             " of this set";
    const bool segmentLevel = message == kMsgStreamOpen || message == kMsgSegIDHeader ||
                              message.rfind(kMsgSegmentShort, 0) == 0;
    if (segmentLevel) {
      // The segment itself cannot be used: name it alone, then what was being read.
      std::string during;
      if (ArcIndex >= 0 && ArcTemplate.empty())
        during = " (while reading scan block " + DecimalText(ArcIndex) + ")";
      else if (ArcIndex >= 0)
        during = " (while reading archive " + DecimalText(ArcIndex) + ", " +
                 PrintableText(ArcTemplate) + ")";
      return "segment " + PrintableText(SegName()) + ": " + message + during;
    }
    if (ArcIndex >= 0 && FirstSeg > 0 && FirstSeg < SegNumber()) {
      // The damage lies somewhere in the archive's data, which these segments carry.
      where +=
          "segments " + SegmentFileName(SegBaseName(), SegExt(), FirstSeg) + " to " + SegName();
    } else if (SegNumber() > 0) {
      where += "segment " + SegName();
    }
    if (ArcIndex >= 0 && ArcTemplate.empty())
      where += ", scan block " + DecimalText(ArcIndex);
    else if (ArcIndex >= 0)
      where += ", archive " + DecimalText(ArcIndex) + " (" + PrintableText(ArcTemplate) + ")";
    if (!Entry.empty()) where += ", entry " + PrintableText(Entry);
    return (where.empty() ? "" : where + ": ") + message;
  }

  void Walk() {
    BeginRun();
    struct TEnd {
      TSetWalker* W;
      ~TEnd() { W->EndRun(); }
    } end{this};
    try {
      WalkSet();
    } catch (const ESegDamaged&) {
      throw;
    } catch (const std::exception&) {
      VerifyAfterFailure();
      throw;
    }
  }

  void WalkSet() {
    OpenSegment(1);
    ReadSegIDHeader();
    const uint16_t count = ReadSegHeader();
    Out() << "segment set " << SegBaseName() << " in " << HostPath(SetFolder) << ": " << count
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
      try {
        ReadScanBlock(*arc);
      } catch (const EStringListError&) {
        // The reader takes the first file its scan list archive expanded to.
        throw Exception("the scan list archive holds no file");
      }
      OnCheckFile = nullptr;
      arc->Sequence = static_cast<uint16_t>(i);
      list.Add(std::move(arc));
    }
    for (int i = 0; i < count; ++i) DoArchive(list[i], i);
    VerifySegmentsRead();
    ArcIndex = -1;
    Entry.clear();
    Out() << (Action == TSetAction::saTest ? (Problems ? "FAILED: " : "OK: ") : "") << Entries
          << " entries in " << count << " archive(s), " << SegNumber() << " segment(s) read, "
          << (SegChecked() ? "sizes and CRC-32C as the set's record has them"
                           : "no segment check record")
          << "\n";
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
    // Nothing may be written from a segment before it is checked; test and list write nothing,
    // so for them each segment is checked when it has been read to its end (a failure on the
    // way checks it at once).
    if (Action == TSetAction::saExtract) VerifySegmentsRead();
    TStringList entries;
    ListArchive(temp.Path, entries);
    Entries += entries.Count();
    Out() << "archive " << index << "  template \"" << PrintableText(arc.Template) << "\"  "
          << h.ArcSize << " bytes  " << entries.Count() << " entries  " << arc.Files.Count()
          << " scan-list names\n";
    std::string json;
    if (Action == TSetAction::saList) {
      std::unordered_map<std::string, bool> scanned;  // the scan list's names by their upper case
      for (int i = 0; i < arc.Files.Count(); ++i) scanned[UpperCase(arc.Files[i])] = true;
      Out() << "  " << EntryColumnsHeader() << "\n";
      for (int i = 0; i < entries.Count(); ++i) {
        const auto* info = dynamic_cast<const TCompressedFileInfo*>(entries.Objects(i));
        if (!info) continue;
        const bool listed = scanned.count(UpperCase(entries[i])) != 0;
        // What the installer would refuse the archive for is damage, listed or not.
        try {
          CheckEntry(static_cast<uint8_t>(info->Method), entries[i]);
        } catch (const Exception& x) {
          std::cerr << "zutset: " << Describe(x.what()) << "\n";
          ++Problems;
        }
        Out() << "  " << EntryColumns(*info, entries[i])
              << (listed ? "" : "   (not in the scan list: not installed)") << "\n";
        json +=
            (json.empty() ? "" : ",") +
            EntryJson(*info, entries[i], listed ? ",\"installed\":true" : ",\"installed\":false");
      }
    }
    ArchivesJson += (ArchivesJson.empty() ? "" : ",") + std::string("{\"index\":") +
                    DecimalText(index) + ",\"template\":" + JsonText(arc.Template) +
                    ",\"bytes\":" + DecimalText(h.ArcSize) +
                    ",\"entries\":" + DecimalText(entries.Count()) +
                    (Action == TSetAction::saList ? ",\"list\":[" + json + "]" : "") + "}";
    if (Action == TSetAction::saList) return;
    // Test and extract take the same walk; only where the bytes go differs.
    const std::string folder = ExtractFilePath(arc.Template);
    if (HasControlChars(folder))
      throw Exception("the template's folder holds control characters, which no folder name may");
    const std::string safe = SafeRelativePath(folder);
    std::string target;
    if (Action == TSetAction::saExtract) target = OutDir + (safe.empty() ? "" : "\\" + safe);
    ExpandChecked(temp.Path, arc, target);
    if (Action == TSetAction::saTest) Out() << "  ok\n";
  }

  // The installer's walk of an archive: entries up to its total size, those that the scan list
  // names, each decoded and its checksum and key tested. Test decodes into a sink that only
  // counts; extract writes each file below target under a safe relative path. Every failure,
  // to create or write a file included, ends the walk with an exception.
  void ExpandChecked(const std::string& archive, const TSegArc& arc, const std::string& target) {
    auto file = Platform().OpenFile(archive, TFileAccess::faRead, TFileShare::fsDenyWrite,
                                    TFileDisposition::fdOpenExisting);
    if (!file) throw EFOpenError(FormatMessage1("Cannot open file %s", archive));
    TReadAhead in(*file);
    TStream* s = &in;
    TArchiveHeader header;
    const std::string id = ReadArchiveHeader(*s, header);
    // As the installer: an archive with a name that reaches outside, or an entry without a
    // decoder, is refused before anything of it is written.
    CheckEntries(*s);
    int64_t total = 0;
    TEntryHeader e;
    std::string name;
    std::vector<bool> named(static_cast<size_t>(arc.Files.Count()), false);
    // The scan list's names by their upper case, as SameText compares them: one look-up an entry.
    std::unordered_map<std::string, std::vector<int>> byName;
    for (int i = 0; i < arc.Files.Count(); ++i) byName[UpperCase(arc.Files[i])].push_back(i);
    while (total < header.TotalSize) {
      if (!ReadEntryHeader(*s, e, name)) {
        Entry.clear();
        throw Exception("the archive ends after " + DecimalText(total) + " of the " +
                        DecimalText(header.TotalSize) + " bytes its header gives");
      }
      Entry = name;
      // The sizes of an archive add up to its total; a damaged size would make the installer
      // stop early or fill a file with bytes of nothing.
      if (e.ExpandedSize < 0 || e.CompressedSize < 0 || total + e.ExpandedSize > header.TotalSize)
        throw Exception("the entry's sizes (" + DecimalText(e.ExpandedSize) + " expanded, " +
                        DecimalText(e.CompressedSize) + " compressed) do not fit the archive");
      const int64_t data = s->Position();
      bool listed = false;
      if (const auto it = byName.find(UpperCase(name)); it != byName.end())
        for (const int i : it->second) listed = named[static_cast<size_t>(i)] = true;
      if (!listed) {
        s->Seek(e.CompressedSize, TSeekOrigin::soCurrent);
        total += e.ExpandedSize;
        continue;
      }
      if (Action == TSetAction::saTest) {
        TNullStream sink;
        DecodeEntry(sink, *s, e, id, data);
      } else {
        ExtractEntry(*s, e, target + "\\" + name, id, data);
      }
      total += e.ExpandedSize;
    }
    Entry.clear();
    // Every name of the scan list is a file the installer is to write.
    for (int i = 0; i < arc.Files.Count(); ++i)
      if (!named[static_cast<size_t>(i)] && !arc.Files[i].empty())
        throw Exception("the scan list names " + PrintableText(arc.Files[i]) +
                        ", which the archive does not hold within its total size");
  }

  void DecodeEntry(TStream& out, TStream& s, const TEntryHeader& e, const std::string& id,
                   int64_t data) {
    ExpandEntry(out, s, e.CompressedSize, e.ExpandedSize, e.Checksum,
                static_cast<TCompressionMethod>(e.Method), id, e.LockFlag);
    if (s.Position() != data + e.CompressedSize)
      throw Exception("the data does not end where the entry header says");
  }

  void ExtractEntry(TStream& s, const TEntryHeader& e, const std::string& path,
                    const std::string& id, int64_t data) {
    MakeDirectoryPath(ExtractFilePath(path));
    auto out = Platform().OpenFile(path, TFileAccess::faWrite, TFileShare::fsExclusive,
                                   TFileDisposition::fdCreateAlways);
    if (!out) throw EFCreateError(FormatMessage1("Cannot create file %s", HostPath(path)));
    try {
      DecodeEntry(*out, s, e, id, data);
    } catch (...) {
      // No damaged file is left to be taken for a good one.
      out.reset();
      Platform().DeleteFile(path);
      throw;
    }
    out->SetDosDateTime(e.FileDate);
    out.reset();
    if (!Platform().SetFileAttributes(path, static_cast<uint16_t>(e.Attributes)))
      throw Exception("cannot set the attributes of " + HostPath(path));
    Progress.Clear();
    std::cout << "  " << HostPath(path) << std::endl;
    Progress.Update("extracting", ++ExtractedFiles, 0, ExtractedBytes += e.ExpandedSize, 0);
  }

  // The text goes to stdout, unless the run prints one JSON object at its end instead.
  std::ostream& Out() { return Json ? Discard : std::cout; }
  void PrintJson(const std::string& error) {
    std::cout << "{\"kind\":\"set\",\"path\":" << JsonText(HostPath(SetFolder))
              << ",\"ok\":" << (Problems || !error.empty() ? "false" : "true")
              << ",\"segments\":" << SegNumber()
              << ",\"checked\":" << (SegChecked() ? "true" : "false") << ",\"entries\":" << Entries
              << ",\"archives\":[" << ArchivesJson << "]"
              << (error.empty() ? "" : ",\"error\":" + JsonText(error)) << "}\n";
  }

 public:
  // The program that carries the set's signature and install.cfg's digest: the set's
  // install.exe, or (empty here) the setup program the set was unpacked from.
  std::string ProgramFile;

 private:
  TSetAction Action = TSetAction::saList;
  bool Json = false;
  std::ostringstream Discard;
  std::string ArchivesJson;
  std::string OutDir, SetFolder;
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
  TEmbeddedSet where;
  return LocateSet(PlatformPath(path), loc) ||
         (Platform().FileExists(PlatformPath(path)) &&
          EmbeddedSetOf(ReadWholeFile(PlatformPath(path)), where));
}

namespace {

int RunSet(TSetAction action, const TToolOptions& o) {
  const std::string path = PlatformPath(o.Paths.at(0));
  TSetLocation loc;
  // A setup program with its set inside: the set is read from a copy of its parts, as the
  // installer reads it (install.exe alone, install.cfg, one segment).
  std::unique_ptr<TScratch> unpacked;
  std::string programFile;
  TEmbeddedSet where;
  if (Platform().FileExists(path) && !HasSegmentId(path)) {
    const std::vector<uint8_t> program = ReadWholeFile(path);
    if (EmbeddedSetOf(program, where)) {
      unpacked = std::make_unique<TScratch>();
      const auto put = [&](const char* name, uint32_t offset, uint32_t size) {
        auto f = Platform().OpenFile(unpacked->Path + "\\" + name, TFileAccess::faWrite,
                                     TFileShare::fsExclusive, TFileDisposition::fdCreateAlways);
        if (!f || f->Write(program.data() + offset, static_cast<int32_t>(size)) !=
                      static_cast<int32_t>(size))
          throw Exception("cannot unpack the set of " + HostPath(path));
      };
      put("install.exe", 0, where.ProgramSize);
      put("install.cfg", where.ConfigOffset, where.ConfigSize);
      put("zutsetup.001", where.SegmentOffset, where.SegmentSize);
      loc = {unpacked->Path, "zutsetup", ""};
      programFile = HostPath(path);
    }
  }
  if (!unpacked && !LocateSet(path, loc)) {
    std::cerr << "zutset: not a segment set (no segment file with an \"SSeg\" id): " << o.Paths[0]
              << "\n";
    return kExitDamaged;
  }
  std::string outDir;
  if (action == TSetAction::saExtract) {
    outDir = ExcludeTrailingBackslash(Platform().ExpandFileName(PlatformPath(o.Paths.at(1))));
    std::string failed;
    if (!MakeFolderPath(outDir, &failed)) {
      const std::string reason = TPosixPlatform::TakeLastError();
      std::cerr << "zutset: cannot create the folder " << HostPath(failed)
                << (reason.empty() ? "" : ": " + reason) << "\n";
      return kExitDamaged;
    }
  }
  TScratch scratch;
  TSetWalker walker(loc, scratch.Path);
  walker.Key = o.Key;
  walker.ProgramFile = programFile;
  return walker.Run(action, outDir, loc.Folder, o.Json);
}

}  // namespace

int RunSetList(const TToolOptions& o) { return RunSet(TSetAction::saList, o); }
int RunSetTest(const TToolOptions& o) { return RunSet(TSetAction::saTest, o); }
int RunSetExtract(const TToolOptions& o) { return RunSet(TSetAction::saExtract, o); }

}  // namespace zut::tool
