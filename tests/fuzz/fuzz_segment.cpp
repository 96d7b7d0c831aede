// The segment reader on arbitrary segment files, on the in-memory platform; every question is
// answered Cancel and every input box cancelled. The first byte picks the mode:
//   even: raw files. Byte 1 gives the number of segment files (1..4), then each file but the
//         last is a 16-bit length and its bytes; the last takes the rest.
//   odd:  a valid three-archive set made here once, changed by the input: bytes 1..4 give two
//         cut offsets of the segment stream, then each 3 bytes XOR one byte of the stream
//         (16-bit offset, value). With bit 1 of the first byte also set, install.cfg beside the
//         segments carries the segment check record of the set before the changes. With bit 2
//         set, byte 5 picks a stored name of the set (an entry's, the scan list's own) and a
//         hostile name of its length (tests/support/hostile_names.h), written over every
//         occurrence (a scan list stored as it is names it too) before the record is taken and
//         the changes made; with no change after it, the run must refuse the set for its name,
//         and for the scan list's own name before writing any file.
// Whatever happens, the run must end in a zut exception or normally, leave no temporary file and
// no open segment behind, and write no file outside the folders its scan blocks name.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builder/archive_writer.h"
#include "builder/segment_writer.h"
#include "common/bytes.h"
#include "common/crc32.h"
#include "common/entry_name.h"
#include "common/text.h"
#include "platform/memory/memory_platform.h"
#include "segment/segment.h"
#include "support/hostile_names.h"

namespace {

using namespace zut;

class TCancellingPlatform : public TMemoryPlatform {
 public:
  int MessageBox(const std::string&, const std::string&, uint32_t) override { return idCancel; }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
};

std::vector<uint8_t> ValidStream() {
  TMemoryPlatform os;
  TPlatformScope scope(os);
  const char* const templates[] = {"C:\\APP\\*.*", "C:\\APP\\SUB\\*.*", "DATA\\*.*"};
  std::vector<TSegSetArchive> arcs;
  for (int i = 0; i < 3; ++i) {
    TMemoryStream ms;
    TArchiveWriter w(ms, i == 1 ? "LZH" : "LH5", 0);
    const auto method = i == 1 ? TCompressionMethod::coLZH : TCompressionMethod::coLZH5;
    std::string text;
    for (int k = 0; k < 40 + 30 * i; ++k) text += "line " + std::to_string(k * k) + " of text\r\n";
    w.AddEntry("a" + std::to_string(i) + ".txt", {text.begin(), text.end()}, method, 0, faArchive);
    w.AddEntry("b.bin", std::vector<uint8_t>(300, static_cast<uint8_t>(i)),
               TCompressionMethod::coRLE, 0, faArchive);
    w.Finish();
    TSegSetArchive a;
    a.Template = templates[i];
    a.ScanNames = {"a" + std::to_string(i) + ".txt", "b.bin"};
    a.ArchivePath = "C:\\ARC" + std::to_string(i);
    os.AddFile(a.ArchivePath, ms.Data);
    arcs.push_back(a);
  }
  TSegSetOptions o;
  o.OutDir = "C:\\ONE";
  o.SegSize = 1 << 20;
  os.AddDir(o.OutDir);
  const auto files = WriteSegmentSet(o, arcs);
  auto b = os.FileBytes(files.at(0));
  return {b.begin() + TSegIDHeader::kSize, b.end()};
}

std::vector<uint8_t> SegmentFile(uint16_t n, const uint8_t* p, size_t size) {
  std::vector<uint8_t> f(TSegIDHeader::kSize);
  TSegIDHeader id;
  id.SegNumber = n;
  id.Store(f.data());
  f.insert(f.end(), p, p + size);
  return f;
}

// Writes a hostile name over every occurrence of one of the set's stored names.
void WriteHostileName(std::vector<uint8_t>& s, uint8_t pick) {
  static const char* const kNames[] = {"zutsetup.$S$", "a0.txt", "a1.txt", "a2.txt", "b.bin"};
  const std::string from = kNames[pick % 5];
  const std::string to = testing_support::HostileName(from, pick / 5u);
  if (!EntryNameProblem(to)) std::abort();
  for (auto it = std::search(s.begin(), s.end(), from.begin(), from.end()); it != s.end();
       it = std::search(it + 1, s.end(), from.begin(), from.end()))
    std::copy(to.begin(), to.end(), it);
}

// Set when the last input's only change was a hostile name; and when that name was the scan
// list's own (every scan list is read before anything is expanded).
bool gOnlyHostile = false;
bool gScanEntryHostile = false;

std::vector<std::vector<uint8_t>> SegmentsOf(const uint8_t* data, size_t size,
                                             std::vector<TSegmentCheck>& intact) {
  std::vector<std::vector<uint8_t>> segs;
  if (size < 2) return segs;
  if ((data[0] & 1) == 0) {
    const int count = data[1] % 4 + 1;
    size_t pos = 2;
    for (int i = 0; i < count; ++i) {
      size_t n = size - pos;
      if (i + 1 < count) {
        if (pos + 2 > size) break;
        n = std::min<size_t>(GetU16(data + pos), size - pos - 2);
        pos += 2;
      }
      segs.emplace_back(data + pos, data + pos + n);
      pos += n;
    }
    return segs;
  }
  static const std::vector<uint8_t> valid = ValidStream();
  std::vector<uint8_t> s = valid;
  size_t pos = 1;
  size_t cut[2] = {0, 0};
  for (auto& c : cut) {
    if (pos + 2 <= size) c = GetU16(data + pos) % (s.size() + 1);
    pos += 2;
  }
  if (cut[0] > cut[1]) std::swap(cut[0], cut[1]);
  const auto cutInto = [&](const std::vector<uint8_t>& from) {
    segs.clear();
    segs.push_back(SegmentFile(1, from.data(), cut[0]));
    segs.push_back(SegmentFile(2, from.data() + cut[0], cut[1] - cut[0]));
    segs.push_back(SegmentFile(3, from.data() + cut[1], from.size() - cut[1]));
  };
  // A hostile writer's set: its record matches.
  if ((data[0] & 4) && pos < size) {
    gScanEntryHostile = data[pos] % 5 == 0;
    WriteHostileName(s, data[pos++]);
    gOnlyHostile = pos + 3 > size;
  }
  cutInto(s);
  for (const auto& f : segs)
    intact.push_back({static_cast<int64_t>(f.size()), Crc32cUpdate(0, f.data(), f.size())});
  for (; pos + 3 <= size; pos += 3) s[GetU16(data + pos) % s.size()] ^= data[pos + 2];
  cutInto(s);
  return segs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<TSegmentCheck> intact;
  gOnlyHostile = gScanEntryHostile = false;
  const auto segs = SegmentsOf(data, size, intact);
  TCancellingPlatform os;
  TPlatformScope scope(os);
  // What a damaged archive may expand to is bounded by the disk, not by memory.
  os.SetDiskFree('C', 1 << 20);
  os.AddDir("C:\\TMP");
  std::vector<std::string> paths;
  for (size_t i = 0; i < segs.size(); ++i) {
    paths.push_back("C:\\SET\\zutsetup.00" + std::to_string(i + 1));
    os.AddFile(paths.back(), segs[i]);
  }
  if (!intact.empty() && (data[0] & 2)) {
    os.AddFile("C:\\SET\\install.cfg", std::vector<uint8_t>());
    WriteSegmentChecks("C:\\SET\\install.cfg", paths, intact);
  }
  {
    TSegCompEZ reader;
    reader.SetSegBaseName("zutsetup");
    reader.SetSegDir("C:\\SET");
    reader.SegPopUp = false;
    reader.SetSegTmpDir("C:\\TMP");
    bool unsafe = false;
    try {
      reader.SegExpand();
    } catch (const EUnsafeEntryName& e) {
      unsafe = true;
      if (std::getenv("ZUT_FUZZ_VERBOSE")) std::fprintf(stderr, "%s\n", e.what());
    } catch (const zut::Exception& e) {
      if (std::getenv("ZUT_FUZZ_VERBOSE")) std::fprintf(stderr, "%s\n", e.what());
    }
    if (gOnlyHostile && !unsafe) {
      std::fprintf(stderr, "a hostile name was not refused\n");
      std::abort();
    }
    // Files go below the folders the scan blocks read name (a changed template names another);
    // a set refused for its scan list's name writes nothing at all. (An archive refused for a
    // name comes after the archives before it are expanded.)
    std::vector<std::string> folders{"C:\\SET\\"};
    for (int i = 0; i < reader.ArcList().Count() && !(gOnlyHostile && gScanEntryHostile); ++i)
      folders.push_back(UpperCase(os.ExpandFileName(reader.ArcList()[i].TemplatePath)));
    for (const auto& path : os.ListTree("C:\\")) {
      const std::string up = UpperCase(path);
      if (std::none_of(folders.begin(), folders.end(),
                       [&](const std::string& f) { return up.rfind(f, 0) == 0; })) {
        std::fprintf(stderr, "written outside: %s\n", path.c_str());
        std::abort();
      }
    }
  }
  for (const auto& left : os.ListTree("C:\\TMP")) {
    std::fprintf(stderr, "temporary file left behind: %s\n", left.c_str());
    std::abort();
  }
  for (const auto& p : paths)
    if (os.OpenHandleCount(p) != 0) std::abort();
  return 0;
}
