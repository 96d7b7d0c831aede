/*
 * Builds an archive in a seekable stream, front to back: a fixed header, then for each entry a
 * packed header, its name and its data. Entries take one of two paths. AddEntry codes and writes
 * an ordinary entry at once, but holds a solid one in memory until Finish sorts the held ones,
 * codes them as one stream and cuts that into shares. Both paths end in AddRawEntry, which
 * enforces the format's limits and keeps the running total. Finish has to be called, because only
 * then are solid entries written and the total filled in.
 */
#include "builder/archive_writer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "builder/encoders.h"
#include "builder/lzma_encoder.h"
#include "common/bytes.h"
#include "common/text.h"
#include "compress/method_table.h"

namespace zut {

namespace {

constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();

// The code field is exactly three bytes: a shorter code is padded with zeros and a longer one cut.
// The total sits at offset 8, where Finish later overwrites it, so the two must agree on that
// offset.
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
  // The array starts uninitialised, so the fields must cover all of it. They are packed without
  // gaps, each offset being the previous one plus its width; the last starts at 21 and ends at 25.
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

// Summing unsigned makes overflow wrap instead of being undefined. The bytes FF 02 give 257.
int32_t AdditiveChecksum(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += data[i];
  return static_cast<int32_t>(sum);
}

// XOR is its own inverse, so a second call with the same key restores the data. The key restarts
// with each call: for 0x01020304 the bytes are 04 03 02 01, and the fifth data byte meets 04
// again.
void ScrambleWithKey(uint8_t* data, size_t size, int32_t key) {
  uint8_t k[4];
  PutI32(k, key);
  for (size_t i = 0; i < size; ++i) data[i] ^= k[i & 3];
}

namespace {

// The encoders of the methods coded entry by entry, by the ordinals of the method table; the
// solid method's stream is coded by WriteSolidEntries.
struct TEncoderRow {
  TCompressionMethod Method;
  std::vector<uint8_t> (*Encode)(const uint8_t* data, size_t size, TEncodeLevel level);
};
const TEncoderRow kEncoders[] = {
    {TCompressionMethod::coNone,
     [](const uint8_t* d, size_t n, TEncodeLevel) { return std::vector<uint8_t>(d, d + n); }},
    {TCompressionMethod::coRLE, [](const uint8_t* d, size_t n, TEncodeLevel) { return EncodeRLE(d, n); }},
    {TCompressionMethod::coLZH, [](const uint8_t* d, size_t n, TEncodeLevel) { return EncodeLZH(d, n); }},
    {TCompressionMethod::coLZH5, EncodeLH5},
    {TCompressionMethod::coLZH7, EncodeLH7},
};

}  // namespace

std::vector<uint8_t> EncodeEntryData(TCompressionMethod method, const uint8_t* data, size_t size,
                                     TEncodeLevel level) {
  // A method without a row, which includes the solid ones, ends in the exception.
  for (const auto& row : kEncoders)
    if (row.Method == method) return row.Encode(data, size, level);
  throw EArchiveWriteError("No encoder for method " + DecimalText(static_cast<int>(method)));
}

TArchiveWriter::TArchiveWriter(TStream& out, std::string methodCode, int32_t key)
    : FOut(out), FMethodCode(std::move(methodCode)), FKey(key) {
  // The start is taken before the header is written, so an archive may begin in the middle of a
  // stream; the offsets kept later are relative to it.
  FStart = FOut.Position();
  WriteArchiveHeader(FOut, FMethodCode, 0, FKey);
}

void TArchiveWriter::AddEntry(const std::string& storedName, const std::vector<uint8_t>& data,
                              TCompressionMethod method, int32_t dosDate, uint16_t attributes,
                              int32_t lockFlag) {
  if (static_cast<int64_t>(data.size()) > kMaxInt32)
    throw EArchiveWriteError("File too large for an archive: " + storedName);
  if (const TMethodInfo* row = FindMethod(method); row && row->Solid) {
    // Checked here as well as in AddRawEntry, because a second Finish returns at once and an entry
    // queued after the first would be lost without an error.
    if (FFinished) throw EArchiveWriteError("Archive already finished");
    // The name and data are copied, so the caller may reuse its buffers, at the price of holding
    // all solid data in memory until Finish.
    TSolidEntry e{storedName, data, {}};
    e.Header.FileDate = dosDate;
    e.Header.Attributes = static_cast<int16_t>(attributes);
    e.Header.ExpandedSize = static_cast<int32_t>(data.size());
    e.Header.LockFlag = lockFlag;
    // Taken from the plain bytes now, before WriteSolidEntries may run the x86 filter over them in
    // place.
    uint32_t sum = static_cast<uint32_t>(AdditiveChecksum(data.data(), data.size()));
    if (lockFlag > 0) sum += static_cast<uint32_t>(FKey);
    e.Header.Checksum = static_cast<int32_t>(sum);
    FSolid.push_back(std::move(e));
    return;
  }
  std::vector<uint8_t> packed;
  if (method != TCompressionMethod::coNone && !data.empty()) {
    packed = EncodeEntryData(method, data.data(), data.size(), Level);
    // An encoder that gives nothing back, or nothing smaller, means the file is stored.
    if (packed.empty() || packed.size() >= data.size()) method = TCompressionMethod::coNone;
  } else {
    method = TCompressionMethod::coNone;
  }
  // Covers both ways to end up stored: asked for or empty, and coded without gain. For 100 bytes
  // coded to 100, the original bytes are written and the header says coNone.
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
  AddRawEntry(storedName, h, packed);
  FPackedBytes += static_cast<int64_t>(packed.size());
  if (OnCoded) OnCoded(static_cast<int64_t>(FEntries.size()), FTotalSize, FPackedBytes);
}

const TWrittenEntry& TArchiveWriter::AddRawEntry(const std::string& storedName,
                                                 const TEntryHeader& header,
                                                 const std::vector<uint8_t>& compressedData) {
  // All limits are tested before the first byte goes out, so a refused entry leaves the stream and
  // the total unchanged.
  if (FFinished) throw EArchiveWriteError("Archive already finished");
  if (storedName.size() > 32767) throw EArchiveWriteError("Stored name too long: " + storedName);
  if (static_cast<int64_t>(compressedData.size()) > kMaxInt32)
    throw EArchiveWriteError("Compressed data too large: " + storedName);
  // The total is 64-bit, so the sum itself cannot overflow. With 2147483000 bytes so far, an entry
  // of 647 still fits and one of 648 is refused.
  if (header.ExpandedSize > 0 && FTotalSize + header.ExpandedSize > kMaxInt32)
    throw EArchiveWriteError("Archive too large: " + storedName);
  // The caller's name length and compressed size are ignored and set from the actual arguments;
  // its other fields are written as given, even if they do not match the data.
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
  // The reference lasts only until the next entry is added, since the vector may then move its
  // elements.
  return FEntries.back();
}

namespace {

// Entries of one kind side by side, and files of one name (de\\app.mo, fr\\app.mo) side by side
// within their kind: the coder finds more of what it has just seen.
std::string KindKey(const std::string& name, bool x86) {
  // The folder is removed first so that a dot in a folder name is not taken for an extension. For
  // de\\app.mo, not a program, the key is 1, .MO, a zero character, APP.MO. The zero sorts below
  // any other character, so all .C files come before the first .CPP file.
  const size_t slash = name.find_last_of("\\/");
  const std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = bare.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : bare.substr(dot);
  return std::string(x86 ? "0" : "1") + UpperCase(ext) + '\0' + UpperCase(bare);
}

}  // namespace

void TArchiveWriter::WriteSolidEntries() {
  std::vector<bool> x86(FSolid.size());
  // Programs go through the x86 filter only where it gains (kept side by side all the same).
  std::vector<bool> program(FSolid.size());
  for (size_t i = 0; i < FSolid.size(); ++i) {
    program[i] = IsX86Executable(FSolid[i].Data.data(), FSolid[i].Data.size());
    x86[i] = program[i] && X86FilterGains(FSolid[i].Data);
  }
  // Indices are sorted instead of the entries, so the flags in x86 and program, stored by original
  // position, stay valid.
  std::vector<size_t> order(FSolid.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Empty files first: the installer stops an archive once its total is reached, so an empty
  // entry behind the last byte would never be created.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const bool ea = FSolid[a].Data.empty(), eb = FSolid[b].Data.empty();
    if (ea != eb) return ea;
    const std::string ka = KindKey(FSolid[a].Name, program[a]);
    const std::string kb = KindKey(FSolid[b].Name, program[b]);
    return ka != kb ? ka < kb : UpperCase(FSolid[a].Name) < UpperCase(FSolid[b].Name);
  });
  // These point into FSolid, which must not grow or be reordered until the stream is coded.
  std::vector<const std::vector<uint8_t>*> parts;
  std::vector<int32_t> sizes;
  for (size_t i : order) {
    if (x86[i]) X86Encode(FSolid[i].Data);
    parts.push_back(&FSolid[i].Data);
    sizes.push_back(static_cast<int32_t>(FSolid[i].Data.size()));
  }
  int64_t expanded = 0;
  // The archive's code says which readers expand it, and so how large a dictionary they take.
  const uint32_t maxDictionary =
      FMethodCode == kRevision2Code ? kMaxLZMADictionaryRevision2 : kMaxLZMADictionary;
  const std::vector<uint8_t> stream = EncodeLZMAStream(
      parts, Level,
      [&](size_t done, uint64_t streamBytes) {
        // The count done includes the part just coded, so that part's size is at done - 1.
        expanded += sizes[done - 1];
        if (OnCoded)
          OnCoded(static_cast<int64_t>(done), expanded, static_cast<int64_t>(streamBytes));
      },
      maxDictionary);
  // Gives the offset in the stream where each part's share ends. Ends of 40, 40 and 100 would give
  // the shares 0 to 40, an empty one, and 40 to 100.
  const std::vector<size_t> ends = LZMAShareEnds(stream, sizes);
  size_t from = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    TSolidEntry& e = FSolid[order[k]];
    e.Header.Method = static_cast<uint8_t>(x86[order[k]] ? TCompressionMethod::coLZMAX86
                                                         : TCompressionMethod::coLZMA);
    std::vector<uint8_t> share(stream.begin() + static_cast<std::ptrdiff_t>(from),
                               stream.begin() + static_cast<std::ptrdiff_t>(ends[k]));
    from = ends[k];
    // Scrambling waits until the stream has been cut, so each share starts again with the key's
    // first byte and entries with different lock flags can share one stream.
    if (e.Header.LockFlag == 2 && FKey != 0) ScrambleWithKey(share.data(), share.size(), FKey);
    AddRawEntry(e.Name, e.Header, share);
  }
  FSolid.clear();
}

void TArchiveWriter::Finish() {
  if (FFinished) return;
  // Must come before FFinished is set, because AddRawEntry refuses entries from then on.
  if (!FSolid.empty()) WriteSolidEntries();
  FFinished = true;
  // The end is remembered so that, after the total is patched at offset 8 of the archive, the
  // stream is left behind the last entry and not inside the header.
  int64_t end = FOut.Position();
  uint8_t total[4];
  PutI32(total, static_cast<int32_t>(FTotalSize));
  if (FOut.Seek(FStart + 8, TSeekOrigin::soBeginning) != FStart + 8)
    throw EArchiveWriteError("Archive stream cannot seek");
  FOut.WriteBuffer(total, 4);
  FOut.Seek(end, TSeekOrigin::soBeginning);
}

}  // namespace zut
