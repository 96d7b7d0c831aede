/*
 * Lays a set of archives and their scan lists out as one byte stream, cuts it into numbered
 * segment files of limited size, and records the results in a configuration file. WriteSegmentSet
 * first prepares and checks each archive's scan block in memory, then sends headers, scan blocks
 * and archive contents through TSegmentFileWriter, which changes files wherever the room runs out.
 * The writer keeps size, CRC and SHA-256 per segment as the bytes pass; the last digest is there
 * only after Finish. WriteSegmentChecks and WriteSetSize append their sections to the
 * configuration text.
 */
#include "builder/segment_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "builder/archive_writer.h"
#include "common/crc32.h"
#include "common/text.h"
#include "platform/platform.h"
#include "platform/profile_text.h"

namespace zut {

namespace {

constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();
// The segment number is stored in 16 bits in the id record, and numbering starts at 1.
constexpr uint32_t kMaxSegments = 0xFFFF;

}  // namespace

// --- TSegmentFileWriter ---

TSegmentFileWriter::TSegmentFileWriter(std::string folder, std::string baseName, std::string ext,
                                       int64_t segSize, int64_t firstSegSize)
    : FFolder(std::move(folder)),
      FBaseName(std::move(baseName)),
      FExt(std::move(ext)),
      FSegSize(segSize),
      FFirstSegSize(firstSegSize > 0 ? firstSegSize : segSize) {
  // Each segment needs room for at least one byte behind its id record; otherwise Write would open
  // segment after segment without getting any data out.
  if (FSegSize <= TSegIDHeader::kSize)
    throw ESegWriteError("Segment size must be above " + DecimalText(TSegIDHeader::kSize) +
                         " bytes");
  if (FFirstSegSize <= TSegIDHeader::kSize)
    throw ESegWriteError("The first segment has no room left behind its id record");
}

TSegmentFileWriter::~TSegmentFileWriter() = default;

// Closing comes first because CloseCurrent puts the digest into FChecks.back(), which must still
// be the old segment's entry. FFiles and FChecks each gain one entry per segment, so an index
// means the same segment in both.
void TSegmentFileWriter::OpenNext() {
  CloseCurrent();
  if (FNumber >= kMaxSegments)
    throw ESegWriteError("A set holds at most " + DecimalText(kMaxSegments) + " segments");
  ++FNumber;
  const std::string path = SegmentPath(FFolder, SegmentFileName(FBaseName, FExt, FNumber));
  FCurrent = Platform().OpenFile(path, TFileAccess::faWrite, TFileShare::fsExclusive,
                                 TFileDisposition::fdCreateAlways);
  if (!FCurrent) throw ESegWriteError("Cannot create segment file " + path);
  FFiles.push_back(path);
  TSegIDHeader id;
  id.SegNumber = static_cast<uint16_t>(FNumber);
  uint8_t b[TSegIDHeader::kSize];
  id.Store(b);
  if (FCurrent->Write(b, sizeof b) != static_cast<int32_t>(sizeof b))
    throw ESegWriteError("Cannot write segment file " + path);
  // The id record counts towards the segment's size, CRC and digest, so the checks cover the file
  // from its first byte.
  FChecks.push_back({sizeof b, Crc32cUpdate(0, b, sizeof b)});
  FDigest = std::make_unique<TSha256>();
  FDigest->Update(b, sizeof b);
  FRoom = (FNumber == 1 ? FFirstSegSize : FSegSize) - TSegIDHeader::kSize;
}

// FDigest also marks whether a segment is unfinished: without it there is nothing to seal, so a
// second call does no harm.
void TSegmentFileWriter::CloseCurrent() {
  FCurrent.reset();
  if (!FDigest) return;
  FChecks.back().Digest = FDigest->Final();
  FChecks.back().HasDigest = true;
  FDigest.reset();
}

// Each round writes the smallest of the bytes left, the room left and 1 MiB, which also keeps the
// count within int32_t. With 3 MiB to write and 2.5 MiB of room, the rounds are 1, 1 and 0.5 MiB,
// and the rest goes into the next segment. The next file is opened only when more bytes arrive, so
// data that exactly fills a segment leaves no empty one behind it.
void TSegmentFileWriter::Write(const uint8_t* data, size_t size) {
  while (size > 0) {
    if (!FCurrent || FRoom == 0) OpenNext();
    const int32_t n = static_cast<int32_t>(
        std::min<int64_t>({static_cast<int64_t>(size), FRoom, int64_t{1} << 20}));
    if (FCurrent->Write(data, n) != n)
      throw ESegWriteError("Cannot write segment file " + FFiles.back());
    TSegmentCheck& check = FChecks.back();
    check.Crc = Crc32cUpdate(check.Crc, data, static_cast<size_t>(n));
    FDigest->Update(data, static_cast<size_t>(n));
    check.Size += n;
    data += n;
    size -= static_cast<size_t>(n);
    FRoom -= n;
    FBytes += n;
  }
}

// Without any data a segment holding just its id record is made, so a finished set has at least
// one file. A Write after this would start a new segment.
void TSegmentFileWriter::Finish() {
  if (FFiles.empty()) OpenNext();
  CloseCurrent();
}

// --- the set ---

std::vector<uint8_t> BuildScanList(const std::vector<std::string>& names, int32_t& lineWidth) {
  // Starting at 1 keeps the line width above zero even for an empty list or empty names.
  size_t width = 1;
  for (const auto& n : names) {
    if (n.find('\0') != std::string::npos) throw ESegWriteError("A name holds a zero byte: " + n);
    if (!n.empty() && n.back() == ' ')
      throw ESegWriteError("A name ends in a space, which the scan list cannot keep: \"" + n +
                           "\"");
    width = std::max(width, n.size());
  }
  if (width >= static_cast<size_t>(kSegBufferSize))
    throw ESegWriteError("A name is " + DecimalText(width) + " bytes long; the limit is " +
                         DecimalText(kSegBufferSize - 1));
  lineWidth = static_cast<int32_t>(width);
  // Fixed-width lines padded with spaces, without separators: "a.txt" and "bc" give width 5 and
  // the ten bytes "a.txtbc   ".
  std::vector<uint8_t> out(names.size() * width, ' ');
  for (size_t i = 0; i < names.size(); ++i)
    std::memcpy(out.data() + i * width, names[i].data(), names[i].size());
  return out;
}

namespace {

// What is worked out for one archive before any segment exists. ArcSize is 64 bits wide so that
// the limit can be tested before it is narrowed for the archive header.
struct TPreparedArchive {
  TSegScanHeader Scan;
  std::string Template;
  std::vector<uint8_t> ScanArchive;
  int64_t ArcSize = 0;
};

// Copies a whole platform file into the segments, in small chunks.
void CopyFileInto(TSegmentFileWriter& w, const std::string& path, int64_t size,
                  const TSegSetOptions& options, int64_t& done, int64_t total) {
  // The size was measured earlier and already stands in the archive header, so exactly that many
  // bytes must follow. A file that has become shorter raises an error; bytes beyond the measured
  // size are not copied.
  auto in = Platform().OpenFile(path, TFileAccess::faRead, TFileShare::fsDenyWrite,
                                TFileDisposition::fdOpenExisting);
  if (!in) throw ESegWriteError("Cannot open archive " + path);
  std::vector<uint8_t> buf(kSegBufferSize * 8);
  int64_t left = size;
  while (left > 0) {
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(left, buf.size()));
    const int32_t got = in->Read(buf.data(), want);
    if (got <= 0) throw ESegWriteError("Cannot read archive " + path);
    w.Write(buf.data(), static_cast<size_t>(got));
    left -= got;
    done += got;
    if (options.OnProgress) options.OnProgress(done, total);
  }
}

}  // namespace

// The order in the stream is the set header, then for each archive its scan header, template and
// packed scan list, then for each archive its header and contents. Both loops follow the order of
// archives, so the n-th scan block belongs to the n-th archive.
std::vector<std::string> WriteSegmentSet(const TSegSetOptions& options,
                                         const std::vector<TSegSetArchive>& archives,
                                         std::vector<TSegmentCheck>* checks) {
  if (archives.size() > 0xFFFF) throw ESegWriteError("A set holds at most 65535 archives");
  const std::string scanName = options.BaseName + ".$S$";

  // Scan blocks are small and written first, so they are made in memory; the archives stay in
  // their files until their turn.
  std::vector<TPreparedArchive> prepared(archives.size());
  // Segment id records are left out of total and of done alike, so progress ends exactly at total
  // however many segments the set takes.
  int64_t total = TSegHeader::kSize;
  for (size_t i = 0; i < archives.size(); ++i) {
    const TSegSetArchive& a = archives[i];
    TPreparedArchive& p = prepared[i];
    if (a.Template.size() >= static_cast<size_t>(kSegBufferSize))
      throw ESegWriteError("Template too long: " + a.Template.substr(0, 64) + "...");
    if (a.Template.find('\0') != std::string::npos)
      throw ESegWriteError("A template holds a zero byte");
    p.Template = a.Template;
    int32_t width = 1;
    const std::vector<uint8_t> list = BuildScanList(a.ScanNames, width);
    TMemoryStream ms;
    {
      // The inner block ends the writer's life before ms.Data is moved out below.
      TArchiveWriter aw(ms,
                        options.ScanArchiveCode.empty() ? MethodCode(options.ScanMethod)
                                                        : options.ScanArchiveCode,
                        0);
      aw.AddEntry(scanName, list, options.ScanMethod, options.DosDate, faArchive);
      aw.Finish();
    }
    p.ScanArchive = std::move(ms.Data);
    if (static_cast<int64_t>(p.ScanArchive.size()) > kMaxInt32)
      throw ESegWriteError("Scan list too large for " + a.Template);
    p.Scan.TemplateLength = static_cast<uint16_t>(a.Template.size());
    p.Scan.ScanByte = a.ScanByte;
    p.Scan.LineWidth = width;
    p.Scan.ScanSize = static_cast<int32_t>(p.ScanArchive.size());
    p.ArcSize = Platform().GetFileSize(a.ArchivePath);
    if (p.ArcSize < 0) throw ESegWriteError("Cannot open archive " + a.ArchivePath);
    // ArcSize in the archive header is a signed 32-bit number. This and the other checks in the
    // loop run before the first segment file is created.
    if (p.ArcSize > kMaxInt32) throw ESegWriteError("Archive over 2 GiB: " + a.ArchivePath);
    total += TSegScanHeader::kSize + p.Scan.TemplateLength + p.Scan.ScanSize +
             TSegArcHeader::kSize + p.ArcSize;
  }

  // Constructing the writer checks the segment sizes but creates no file; the first put does.
  TSegmentFileWriter w(options.OutDir, options.BaseName, options.Ext, options.SegSize,
                       options.FirstSegSize);
  int64_t done = 0;
  auto put = [&](const uint8_t* p, size_t n) {
    w.Write(p, n);
    done += static_cast<int64_t>(n);
    if (options.OnProgress) options.OnProgress(done, total);
  };

  TSegHeader sh;
  sh.ArcCount = static_cast<uint16_t>(archives.size());
  uint8_t shb[TSegHeader::kSize];
  sh.Store(shb);
  put(shb, sizeof shb);

  for (const auto& p : prepared) {
    uint8_t b[TSegScanHeader::kSize];
    p.Scan.Store(b);
    put(b, sizeof b);
    put(reinterpret_cast<const uint8_t*>(p.Template.data()), p.Template.size());
    put(p.ScanArchive.data(), p.ScanArchive.size());
  }
  for (size_t i = 0; i < archives.size(); ++i) {
    TSegArcHeader ah;
    ah.Sequence = static_cast<uint16_t>(i);
    ah.ArcSize = static_cast<int32_t>(prepared[i].ArcSize);
    uint8_t b[TSegArcHeader::kSize];
    ah.Store(b);
    put(b, sizeof b);
    CopyFileInto(w, archives[i].ArchivePath, prepared[i].ArcSize, options, done, total);
  }
  // Finish has to precede SegmentChecks, as the last segment's digest is filled in when that
  // segment is closed.
  w.Finish();
  if (checks) *checks = w.SegmentChecks();
  return w.SegmentFiles();
}

namespace {

// An earlier section of that name goes; the author's own text is kept byte for byte and the
// section appended.
void AppendSection(const std::string& configFile, const char* section, const std::string& body) {
  TPlatform& p = Platform();
  {
    TConfigFile config(configFile);
    // The file is rewritten through TConfigFile only when the section has keys; otherwise its text
    // is left alone and just added to.
    if (!config.Keys(section).empty()) {
      config.EraseSection(section);
      if (!config.Save()) throw ESegWriteError("Cannot write " + configFile);
    }
  }
  std::string text;
  {
    // Read after the Save above, so length and last byte are the current ones. The block closes
    // this handle before the file is opened exclusively for writing.
    auto in = p.OpenFile(configFile, TFileAccess::faRead, TFileShare::fsDenyWrite,
                         TFileDisposition::fdOpenExisting);
    const int64_t size = in ? in->Size() : -1;
    if (size < 0 || size > kMaxInt32) throw ESegWriteError("Cannot read " + configFile);
    text.resize(static_cast<size_t>(size));
    if (size > 0) in->ReadBuffer(text.data(), static_cast<int32_t>(size));
  }
  // A file ending in "A=1" without a line break first gets one, so the section header cannot run
  // into that line; the next "\r\n" makes a blank line before the header.
  std::string record = text.empty() || text.back() == '\n' ? "" : "\r\n";
  record += std::string("\r\n[") + section + "]\r\n" + body;
  auto out = p.OpenFile(configFile, TFileAccess::faWrite, TFileShare::fsExclusive,
                        TFileDisposition::fdOpenExisting);
  // The end position must equal the length just read; a file that changed size in between is
  // refused before anything is written.
  if (!out || out->Seek(0, TSeekOrigin::soEnd) != static_cast<int64_t>(text.size()) ||
      out->Write(record.data(), static_cast<int32_t>(record.size())) !=
          static_cast<int32_t>(record.size()))
    throw ESegWriteError(std::string("Cannot write the ") + section + " record into " + configFile);
}

}  // namespace

// Pairs files and checks by index, as WriteSegmentSet returns them; surplus entries of the longer
// list are ignored. Keys are bare file names, so the record does not depend on the folder the set
// lies in.
void WriteSegmentChecks(const std::string& configFile, const std::vector<std::string>& segmentFiles,
                        const std::vector<TSegmentCheck>& checks) {
  std::string body, digests;
  for (size_t i = 0; i < segmentFiles.size() && i < checks.size(); ++i) {
    body += ExtractFileName(segmentFiles[i]) + "=" + FormatSegmentCheck(checks[i]) + "\r\n";
    if (checks[i].HasDigest)
      digests += ExtractFileName(segmentFiles[i]) + "=" + Sha256Text(checks[i].Digest) + "\r\n";
  }
  AppendSection(configFile, kSegCheckSection, body);
  // A section of its own: readers that know only the CRC record read it as before.
  if (!digests.empty()) AppendSection(configFile, kSegDigestSection, digests);
}

// Both sizes are written as decimal text; a repeated call replaces the earlier section, since
// AppendSection removes it first.
void WriteSetSize(const std::string& configFile, const TSetSize& size) {
  AppendSection(configFile, kSetSizeSection,
                "Expanded=" + DecimalText(size.Expanded) + "\r\nLargest Archive=" +
                    DecimalText(size.LargestArchive) + "\r\n");
}

}  // namespace zut
