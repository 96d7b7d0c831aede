#include "builder/archive_writer.h"

#include <limits>
#include <utility>

#include "builder/encoders.h"
#include "common/bytes.h"

namespace zut {

namespace {

constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();

void WriteArchiveHeader(TStream& out, const std::string& code, int32_t totalSize, int32_t key) {
  uint8_t h[kArchiveHeaderSize] = {};
  for (int i = 0; i < 5; ++i) h[i] = kArchiveSignature[i];
  for (size_t i = 0; i < 3; ++i) h[5 + i] = i < code.size() ? static_cast<uint8_t>(code[i]) : 0;
  PutI32(h + 8, totalSize);
  h[12] = caMulti;
  PutI32(h + 13, 0);
  PutI32(h + 17, key > 0 ? 2 : 0);
  out.WriteBuffer(h, kArchiveHeaderSize);
}

void WriteEntryHeader(TStream& out, const TEntryHeader& e) {
  uint8_t h[kEntryHeaderSize];
  PutI16(h + 0, e.NameLength);
  PutI32(h + 2, e.FileDate);
  PutI16(h + 6, e.Attributes);
  PutI32(h + 8, e.ExpandedSize);
  PutI32(h + 12, e.CompressedSize);
  h[16] = e.Method;
  PutI32(h + 17, e.Checksum);
  PutI32(h + 21, e.LockFlag);
  out.WriteBuffer(h, kEntryHeaderSize);
}

}  // namespace

int32_t AdditiveChecksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += data[i];
  return static_cast<int32_t>(sum);
}

void ScrambleWithKey(uint8_t* data, size_t size, int32_t key) {
  uint8_t k[4];
  PutI32(k, key);
  for (size_t i = 0; i < size; ++i) data[i] ^= k[i & 3];
}

std::vector<uint8_t> EncodeEntryData(TCompressionMethod method, const uint8_t* data, size_t size,
                                     TEncodeLevel level) {
  switch (method) {
    case TCompressionMethod::coRLE:
      return EncodeRLE(data, size);
    case TCompressionMethod::coLZH:
      return EncodeLZH(data, size);
    case TCompressionMethod::coLZH5:
      return EncodeLH5(data, size, level);
    case TCompressionMethod::coLZH7:
      return EncodeLH7(data, size, level);
    case TCompressionMethod::coNone:
      return std::vector<uint8_t>(data, data + size);
    default:
      throw EArchiveWriteError("No encoder for method " + std::to_string(static_cast<int>(method)));
  }
}

TArchiveWriter::TArchiveWriter(TStream& out, std::string methodCode, int32_t key)
    : FOut(out), FMethodCode(std::move(methodCode)), FKey(key) {
  FStart = FOut.Position();
  WriteArchiveHeader(FOut, FMethodCode, 0, FKey);
}

const TWrittenEntry& TArchiveWriter::AddEntry(const std::string& storedName,
                                              const std::vector<uint8_t>& data,
                                              TCompressionMethod method, int32_t dosDate,
                                              uint16_t attributes, int32_t lockFlag) {
  if (static_cast<int64_t>(data.size()) > kMaxInt32)
    throw EArchiveWriteError("File too large for an archive: " + storedName);
  std::vector<uint8_t> packed;
  if (method != TCompressionMethod::coNone && !data.empty()) {
    packed = EncodeEntryData(method, data.data(), data.size(), Level);
    // An encoder that gives nothing back, or nothing smaller, means the file is stored.
    if (packed.empty() || packed.size() >= data.size()) method = TCompressionMethod::coNone;
  } else {
    method = TCompressionMethod::coNone;
  }
  if (method == TCompressionMethod::coNone) packed = data;
  // The expansion copies stored entries as they are, so only coded data is scrambled.
  if (lockFlag == 2 && FKey != 0 && method != TCompressionMethod::coNone)
    ScrambleWithKey(packed.data(), packed.size(), FKey);

  TEntryHeader h;
  h.FileDate = dosDate;
  h.Attributes = static_cast<int16_t>(attributes);
  h.ExpandedSize = static_cast<int32_t>(data.size());
  h.Method = static_cast<uint8_t>(method);
  h.LockFlag = lockFlag;
  // A locked entry carries sum + key, so that only the right key passes the checksum test even
  // when its data is not scrambled.
  uint32_t sum = static_cast<uint32_t>(AdditiveChecksum(data.data(), data.size()));
  if (lockFlag > 0) sum += static_cast<uint32_t>(FKey);
  h.Checksum = static_cast<int32_t>(sum);
  return AddRawEntry(storedName, h, packed);
}

const TWrittenEntry& TArchiveWriter::AddRawEntry(const std::string& storedName,
                                                 const TEntryHeader& header,
                                                 const std::vector<uint8_t>& compressedData) {
  if (FFinished) throw EArchiveWriteError("Archive already finished");
  if (storedName.size() > 32767) throw EArchiveWriteError("Stored name too long: " + storedName);
  if (static_cast<int64_t>(compressedData.size()) > kMaxInt32)
    throw EArchiveWriteError("Compressed data too large: " + storedName);
  if (header.ExpandedSize > 0 && FTotalSize + header.ExpandedSize > kMaxInt32)
    throw EArchiveWriteError("Archive too large: " + storedName);
  TEntryHeader h = header;
  h.NameLength = static_cast<int16_t>(storedName.size());
  h.CompressedSize = static_cast<int32_t>(compressedData.size());

  TWrittenEntry w;
  w.StoredName = storedName;
  w.Method = static_cast<TCompressionMethod>(h.Method);
  w.ExpandedSize = h.ExpandedSize;
  w.CompressedSize = h.CompressedSize;
  w.Checksum = h.Checksum;
  w.HeaderPosition = FOut.Position() - FStart;

  WriteEntryHeader(FOut, h);
  if (!storedName.empty())
    FOut.WriteBuffer(storedName.data(), static_cast<int32_t>(storedName.size()));
  if (!compressedData.empty())
    FOut.WriteBuffer(compressedData.data(), static_cast<int32_t>(compressedData.size()));
  if (h.ExpandedSize > 0) FTotalSize += h.ExpandedSize;
  FEntries.push_back(std::move(w));
  return FEntries.back();
}

void TArchiveWriter::Finish() {
  if (FFinished) return;
  FFinished = true;
  int64_t end = FOut.Position();
  uint8_t total[4];
  PutI32(total, static_cast<int32_t>(FTotalSize));
  if (FOut.Seek(FStart + 8, TSeekOrigin::soBeginning) != FStart + 8)
    throw EArchiveWriteError("Archive stream cannot seek");
  FOut.WriteBuffer(total, 4);
  FOut.Seek(end, TSeekOrigin::soBeginning);
}

}  // namespace zut
