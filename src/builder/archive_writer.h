// Writes a multi-file archive: the archive header, then per file an entry header, its stored name
// and its compressed data. Each entry is compressed with the method asked for and stored as it is
// when that does not make it smaller. Locked entries (lock flag 2) are scrambled with the key.
// A solid method (LZMA) codes all entries as one stream when the archive is finished: the entries
// are then written in the writer's order (empty files first, which the installer's walk up to the
// archive's total needs; then grouped by kind: x86 programs, then by extension), programs through
// the x86 branch filter where it gains, each entry with its share of the stream.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builder/encoders.h"
#include "common/exceptions.h"
#include "compress/archive_format.h"
#include "platform/stream.h"

namespace zut {

// Input the archive format cannot hold (a file or archive over 2 GiB, a name over 32767 bytes),
// or a writer used after Finish.
ZUT_DECLARE_EXCEPTION(EArchiveWriteError);

// What was written for one entry.
struct TWrittenEntry {
  std::string StoredName;
  TCompressionMethod Method = TCompressionMethod::coNone;  // after the fallback to coNone
  int32_t ExpandedSize = 0;
  int32_t CompressedSize = 0;
  int32_t Checksum = 0;
  int64_t HeaderPosition = 0;  // offset of the entry header from the archive's start
};

class TArchiveWriter {
 public:
  // Writes the archive header at out's position at once; TotalSize is patched by Finish, so out
  // must be seekable. methodCode is the archive's three-character code ("LH5" and so on).
  // key > 0 marks the archive as made with a key and scrambles entries locked with flag 2.
  TArchiveWriter(TStream& out, std::string methodCode, int32_t key);
  ~TArchiveWriter() = default;
  TArchiveWriter(const TArchiveWriter&) = delete;
  TArchiveWriter& operator=(const TArchiveWriter&) = delete;

  // Compresses data with method (coNone, coRLE, coLZH, coLZH5, coLZH7 or coLZMA) and appends the
  // entry (a solid method's entries when Finish runs). dosDate: MS-DOS packed local date (high
  // word) and time. lockFlag: 0 unlocked, 2 locked and scrambled, other positive values locked
  // only. Locked entries carry sum + key as checksum.
  void AddEntry(const std::string& storedName, const std::vector<uint8_t>& data,
                                TCompressionMethod method, int32_t dosDate, uint16_t attributes,
                                int32_t lockFlag = 0);
  // Appends an entry whose data is already compressed (for custom methods and damaged fixtures).
  const TWrittenEntry& AddRawEntry(const std::string& storedName, const TEntryHeader& header,
                                   const std::vector<uint8_t>& compressedData);

  // Writes the solid entries, patches TotalSize (the sum of the expanded sizes) and leaves out
  // behind the last entry.
  void Finish();

  const std::vector<TWrittenEntry>& Entries() const { return FEntries; }
  // After each entry is coded: entries coded, their expanded bytes and their compressed bytes so
  // far (a solid method's entries are coded by Finish).
  std::function<void(int64_t entries, int64_t expanded, int64_t packed)> OnCoded;
  // How hard the LH5 and LZMA encoders work on the entries added from now on.
  TEncodeLevel Level = TEncodeLevel::elNormal;
  int64_t TotalSize() const { return FTotalSize; }

 private:
  TStream& FOut;
  std::string FMethodCode;
  int32_t FKey;
  int64_t FStart;
  int64_t FTotalSize = 0;
  int64_t FPackedBytes = 0;  // the entries coded one by one so far
  bool FFinished = false;
  std::vector<TWrittenEntry> FEntries;
  struct TSolidEntry {
    std::string Name;
    std::vector<uint8_t> Data;
    TEntryHeader Header;
  };
  std::vector<TSolidEntry> FSolid;
  void WriteSolidEntries();
};

// The compressed data of one entry with the method (the encoders of encoders.h; coNone: a copy).
std::vector<uint8_t> EncodeEntryData(TCompressionMethod method, const uint8_t* data, size_t size,
                                     TEncodeLevel level = TEncodeLevel::elNormal);

// The 32-bit wrapping sum of the bytes, as the expansion computes it.
int32_t AdditiveChecksum(const uint8_t* data, size_t size);

// XORs the bytes with the key's four little-endian bytes in turn, starting with the first.
void ScrambleWithKey(uint8_t* data, size_t size, int32_t key);

}  // namespace zut
