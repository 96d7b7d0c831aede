// Sets made at test time on the in-memory platform: archives by the archive writer, the segment
// stream by the segment writer, then cut into segments wherever a test wants the boundaries.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "builder/archive_writer.h"
#include "builder/segment_writer.h"
#include "common/text.h"
#include "platform/memory/memory_platform.h"
#include "segment/segment.h"

namespace zut::testing {

struct TArcSpec {
  TArcSpec(std::string t, std::vector<std::pair<std::string, std::string>> files,
           TCompressionMethod method = TCompressionMethod::coLZH5)
      : Template(std::move(t)), Files(std::move(files)), Method(method) {}
  std::string Template;
  std::vector<std::pair<std::string, std::string>> Files;  // stored name, contents
  TCompressionMethod Method = TCompressionMethod::coLZH5;
  // Names for the scan list; empty: every stored name.
  std::vector<std::string> ScanNames;
  // The archive's code; empty: the method's (kRevision2Code for a revision-2 set).
  std::string Code;
};

// Where the records of a stream begin (offsets into the segment stream).
struct TStreamMap {
  std::vector<size_t> Scan;     // each scan header
  std::vector<size_t> Arc;      // each archive header
  std::vector<size_t> ArcData;  // first byte of each archive's data
  std::vector<int32_t> ArcSize;
};

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The archive bytes of one fixture archive description.
inline std::vector<uint8_t> MakeArchive(const TArcSpec& a) {
  TMemoryStream ms;
  TArchiveWriter w(ms, a.Code.empty() ? MethodCode(a.Method) : a.Code, 0);
  for (const auto& [name, text] : a.Files)
    w.AddEntry(name, Bytes(text), a.Method, 0x21A56000, faArchive);
  w.Finish();
  return ms.Data;
}

// The segment stream of a set of archives (written as one segment by the writer, id stripped).
inline std::vector<uint8_t> MakeStream(TMemoryPlatform& p, const std::vector<TArcSpec>& arcs) {
  std::vector<TSegSetArchive> in;
  for (size_t i = 0; i < arcs.size(); ++i) {
    TSegSetArchive a;
    a.Template = arcs[i].Template;
    if (arcs[i].ScanNames.empty())
      for (const auto& f : arcs[i].Files) a.ScanNames.push_back(f.first);
    else
      a.ScanNames = arcs[i].ScanNames;
    a.ArchivePath = "C:\\FIXTURE\\ARC" + std::to_string(i);
    p.AddFile(a.ArchivePath, MakeArchive(arcs[i]));
    in.push_back(a);
  }
  TSegSetOptions o;
  o.OutDir = "C:\\FIXTURE\\ONE";
  o.SegSize = int64_t{1} << 30;
  p.AddDir(o.OutDir);
  const auto files = WriteSegmentSet(o, in);
  auto seg = p.FileBytes(files.at(0));
  for (const auto& f : files) p.DeleteFile(f);
  for (size_t i = 0; i < arcs.size(); ++i) p.DeleteFile(in[i].ArchivePath);
  return {seg.begin() + TSegIDHeader::kSize, seg.end()};
}

inline TStreamMap MapStream(const std::vector<uint8_t>& s) {
  TStreamMap m;
  TSegHeader h;
  h.Parse(s.data());
  size_t off = TSegHeader::kSize;
  for (int i = 0; i < h.ArcCount; ++i) {
    m.Scan.push_back(off);
    TSegScanHeader sh;
    sh.Parse(s.data() + off);
    off += TSegScanHeader::kSize + sh.TemplateLength + static_cast<size_t>(sh.ScanSize);
  }
  for (int i = 0; i < h.ArcCount; ++i) {
    m.Arc.push_back(off);
    TSegArcHeader ah;
    ah.Parse(s.data() + off);
    m.ArcData.push_back(off + TSegArcHeader::kSize);
    m.ArcSize.push_back(ah.ArcSize);
    off += TSegArcHeader::kSize + static_cast<size_t>(ah.ArcSize);
  }
  return m;
}

// One segment file: the id record with number, then the piece.
inline std::vector<uint8_t> SegmentFile(uint16_t number, const uint8_t* piece, size_t size) {
  std::vector<uint8_t> f(TSegIDHeader::kSize);
  TSegIDHeader id;
  id.SegNumber = number;
  id.Store(f.data());
  f.insert(f.end(), piece, piece + size);
  return f;
}

// Cuts the stream at the given offsets (ascending) into segments folder\base.001, .002 ...
inline std::vector<std::string> WriteCut(TMemoryPlatform& p, const std::string& folder,
                                         const std::vector<uint8_t>& s, std::vector<size_t> cuts,
                                         const std::string& base = "zutsetup") {
  std::vector<std::string> paths;
  cuts.push_back(s.size());
  size_t from = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    const auto n = static_cast<uint16_t>(i + 1);
    const std::string path = SegmentPath(folder, SegmentFileName(base, "", n));
    p.AddFile(path, SegmentFile(n, s.data() + from, cuts[i] - from));
    paths.push_back(path);
    from = cuts[i];
  }
  return paths;
}

// Every file below a folder with its contents (upper-cased paths).
inline std::map<std::string, std::string> Snapshot(TMemoryPlatform& p, const std::string& root) {
  std::map<std::string, std::string> m;
  if (!p.DirectoryExists(root)) return m;
  for (const auto& f : p.ListTree(root)) m[UpperCase(f)] = p.FileText(f);
  return m;
}

}  // namespace zut::testing
