// Writes segment sets: the set header, one scan block per archive (template and a one-file
// archive holding the scan list), then the archives, cut into numbered segment files of a given
// size, each opening with its id record. Files go through the platform, so the same writer serves
// the command line (host files) and the tests (the in-memory platform).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "compress/archive_format.h"
#include "platform/stream.h"
#include "segment/segment_format.h"

namespace zut {

// Input a segment set cannot hold, or a segment file that cannot be written.
ZUT_DECLARE_EXCEPTION(ESegWriteError);

// Cuts a byte stream into segment files: segment n is folder\base.suffix(n) with an id record
// carrying n, then the next piece of the stream. A segment is opened only when a byte is due.
class TSegmentFileWriter {
 public:
  // segSize and firstSegSize count the whole file, id record included (firstSegSize 0: segSize).
  TSegmentFileWriter(std::string folder, std::string baseName, std::string ext, int64_t segSize,
                     int64_t firstSegSize = 0);
  ~TSegmentFileWriter();
  TSegmentFileWriter(const TSegmentFileWriter&) = delete;
  TSegmentFileWriter& operator=(const TSegmentFileWriter&) = delete;

  void Write(const uint8_t* data, size_t size);
  // Closes the last segment; at least one segment exists afterwards.
  void Finish();

  // Full paths of the segment files written, first to last, and the size, CRC-32C and SHA-256
  // of each (the last one's digest once Finish has closed it).
  const std::vector<std::string>& SegmentFiles() const { return FFiles; }
  const std::vector<TSegmentCheck>& SegmentChecks() const { return FChecks; }
  int64_t BytesWritten() const { return FBytes; }

 private:
  void OpenNext();
  void CloseCurrent();

  std::string FFolder, FBaseName, FExt;
  int64_t FSegSize, FFirstSegSize;
  std::unique_ptr<TStream> FCurrent;
  int64_t FRoom = 0;  // bytes the open segment still takes
  uint32_t FNumber = 0;
  int64_t FBytes = 0;
  std::vector<std::string> FFiles;
  std::vector<TSegmentCheck> FChecks;
  std::unique_ptr<TSha256> FDigest;  // of the open segment, taken into its check at closing
};

// One archive of a set.
struct TSegSetArchive {
  std::string Template;                // folder part + file mask, such as "c:\app\*.*"
  std::vector<std::string> ScanNames;  // the entries to expand, as stored in the archive
  std::string ArchivePath;             // the finished multi-file archive (a platform path)
  uint8_t ScanByte = 0;
};

struct TSegSetOptions {
  std::string OutDir;
  std::string BaseName = "zutsetup";
  std::string Ext;  // empty: numbered segments .001, .002 ...
  int64_t SegSize = kDefaultSegSize;
  int64_t FirstSegSize = 0;  // 0: SegSize
  // How the scan list file is compressed inside its one-file archive.
  TCompressionMethod ScanMethod = TCompressionMethod::coLZH5;
  // The code of the scan lists' archives; empty: the scan method's (kRevision2Code in a
  // revision-2 set, whose every archive carries it).
  std::string ScanArchiveCode;
  int32_t DosDate = 0;  // date stamped on the scan list file
  // (bytes of the segment stream written so far, total bytes of the stream)
  std::function<void(int64_t done, int64_t total)> OnProgress;
};

// The scan list file for names: lines of exactly lineWidth bytes (the widest name), space-padded.
// Raises ESegWriteError for a name the format cannot carry (empty list aside: zero bytes, a
// trailing space, 8192 bytes or more).
std::vector<uint8_t> BuildScanList(const std::vector<std::string>& names, int32_t& lineWidth);

// Writes the whole set and returns the segment file paths; checks, when given, receives the size
// and CRC-32C of each. ESegWriteError for input the format cannot carry or files that cannot be
// read or written.
std::vector<std::string> WriteSegmentSet(const TSegSetOptions& options,
                                         const std::vector<TSegSetArchive>& archives,
                                         std::vector<TSegmentCheck>* checks = nullptr);

// Writes the set's integrity record (one key per segment file) into the profile file
// configFile, in place of an earlier one. ESegWriteError when it cannot be written.
void WriteSegmentChecks(const std::string& configFile, const std::vector<std::string>& segmentFiles,
                        const std::vector<TSegmentCheck>& checks);
// Writes the set's room record (see TSetSize) into configFile, in place of an earlier one.
void WriteSetSize(const std::string& configFile, const TSetSize& size);

}  // namespace zut
