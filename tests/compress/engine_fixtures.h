// Test-side writers for the engine tests: a most-significant-bit-first bit writer with the block
// layout of the LH5 and LH7 formats, and a small archive assembler. They are independent of the
// builder so that damaged and unusual streams can be made on purpose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "compress/archive_format.h"
#include "compress/codec_context.h"

namespace zut::test {

using Bytes = std::vector<uint8_t>;

// The two block formats: they differ in the window and in the number of distance slots.
struct TBlockFormat {
  const char* Name;
  int WindowBits;
  void (*Expand)(TCodecContext& ctx, int32_t ExpandedSize);
  uint32_t WindowSize() const { return 1u << WindowBits; }
  int Slots() const { return WindowBits + 1; }
  int SlotCountBits() const { return Slots() < 16 ? 4 : 5; }
};
inline const TBlockFormat kLH5Format{"LH5", 13, ExpandLH5};
inline const TBlockFormat kLH7Format{"LH7", 16, ExpandLH7};
inline const TBlockFormat kBlockFormats[] = {kLH5Format, kLH7Format};

class TBitWriter {
 public:
  void Put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      Acc = (Acc << 1) | ((value >> i) & 1);
      if (++Count == 8) {
        Out.push_back(static_cast<uint8_t>(Acc));
        Acc = 0;
        Count = 0;
      }
    }
    BitCount += n;
  }
  // The bytes so far, the last one padded with zero bits.
  Bytes Finish() const {
    Bytes r = Out;
    if (Count) r.push_back(static_cast<uint8_t>(Acc << (8 - Count)));
    return r;
  }
  size_t BitCount = 0;

 private:
  Bytes Out;
  uint32_t Acc = 0;
  int Count = 0;
};

// Canonical codes (left-aligned in `len` bits) of a set of code lengths, in symbol order.
struct TCode {
  std::vector<int> Len;
  std::vector<uint32_t> Code;
  explicit TCode(std::vector<int> lengths) : Len(std::move(lengths)), Code(Len.size()) {
    uint32_t next = 0;
    for (int k = 1; k <= 16; ++k) {
      for (size_t s = 0; s < Len.size(); ++s)
        if (Len[s] == k) Code[s] = next++;
      next <<= 1;
    }
  }
  void Put(TBitWriter& w, int sym) const {
    w.Put(Code[static_cast<size_t>(sym)], Len[static_cast<size_t>(sym)]);
  }
};

// A length in the pre-code/distance form: 3 bits, or 7 followed by (len - 7) 1-bits and a 0.
inline void PutSmallLength(TBitWriter& w, int len) {
  if (len < 7) {
    w.Put(static_cast<uint32_t>(len), 3);
    return;
  }
  w.Put(7, 3);
  for (int i = 7; i < len; ++i) w.Put(1, 1);
  w.Put(0, 1);
}

// Lengths of a small code as the pre-code (nbit 5, zero run after the third) or the distance
// code (nbit 4) carries them; trailing zero lengths are left out.
inline void PutLengthTable(TBitWriter& w, const std::vector<int>& len, int nbit, bool zeroRun) {
  size_t n = len.size();
  while (n > 0 && len[n - 1] == 0) --n;
  w.Put(static_cast<uint32_t>(n), nbit);
  for (size_t i = 0; i < n; ++i) {
    PutSmallLength(w, len[i]);
    if (zeroRun && i == 2) w.Put(0, 2);  // no zero run
  }
}

// The pre-code used by these fixtures: symbols 0..12 of 4 bits, 13..18 of 5 bits.
inline std::vector<int> FixturePreCode() {
  std::vector<int> t(19, 4);
  for (int i = 13; i < 19; ++i) t[static_cast<size_t>(i)] = 5;
  return t;
}

// Literal/length lengths coded with a pre-code: 0 as pre-code symbol 0, L as symbol L + 2.
inline void PutSymbolLengths(TBitWriter& w, const TCode& pre, const std::vector<int>& len) {
  size_t n = len.size();
  while (n > 0 && len[n - 1] == 0) --n;
  w.Put(static_cast<uint32_t>(n), 9);
  for (size_t i = 0; i < n; ++i) pre.Put(w, len[i] == 0 ? 0 : len[i] + 2);
}

// A literal/length code every symbol of which is usable: 0 and 1 of 8 bits, the rest of 9.
inline std::vector<int> FlatSymbolCode() {
  std::vector<int> t(510, 9);
  t[0] = t[1] = 8;
  return t;
}
// A distance code of every slot. LH5 (14 slots): 0 and 1 of 3 bits, 2..13 of 4 bits.
// LH7 (17 slots): 0..14 of 4 bits, 15 and 16 of 5 bits.
inline std::vector<int> FlatDistanceCode(int slots = 14) {
  std::vector<int> t(static_cast<size_t>(slots), 4);
  if (slots == 14) t[0] = t[1] = 3;
  if (slots == 17) t[15] = t[16] = 5;
  return t;
}

// Writes a whole block header with full (not single-value) tables; the number of distance
// lengths (14 or 17) tells the format.
inline void PutBlockHeader(TBitWriter& w, uint32_t blockSize, const std::vector<int>& symbolLen,
                           const std::vector<int>& distanceLen) {
  w.Put(blockSize, 16);
  auto pre = FixturePreCode();
  PutLengthTable(w, pre, 5, true);
  PutSymbolLengths(w, TCode(pre), symbolLen);
  PutLengthTable(w, distanceLen, distanceLen.size() < 16 ? 4 : 5, false);
}

// A match of length 3..256 at distance 0 .. window - 1 with the given codes (14 or 17 slots).
inline void PutMatch(TBitWriter& w, const TCode& sym, const TCode& dist, int length, uint32_t d) {
  sym.Put(w, length + 253);
  const int slots = static_cast<int>(dist.Len.size());
  int j = 0;
  while (j < slots && (j == 0 ? d != 0 : d >= (2u << (j - 1)))) ++j;
  dist.Put(w, j);
  if (j > 1) w.Put(d - (1u << (j - 1)), j - 1);
}

// An LH5 (or, with 17 slots, LH7) stream of literals only, in blocks of at most 65535 symbols,
// with the flat codes.
inline Bytes EncodeLiteralsLH5(const Bytes& data, int slots = 14) {
  TBitWriter w;
  TCode sym(FlatSymbolCode());
  size_t i = 0;
  while (i < data.size()) {
    size_t n = std::min<size_t>(data.size() - i, 65535);
    PutBlockHeader(w, static_cast<uint32_t>(n), FlatSymbolCode(), FlatDistanceCode(slots));
    for (size_t k = 0; k < n; ++k) sym.Put(w, data[i + k]);
    i += n;
  }
  return w.Finish();
}

inline int32_t ByteSum(const Bytes& d) {
  uint32_t s = 0;
  for (uint8_t b : d) s += b;
  return static_cast<int32_t>(s);
}

// One entry for TArchiveBytes; the header fields are taken as they stand.
struct TFixtureEntry {
  std::string Name;
  TEntryHeader Header;
  Bytes Data;
};

// An entry whose data is `expanded` coded with method m (coNone, coLZH5 or coLZH7 made here).
inline TFixtureEntry MakeEntry(const std::string& name, const Bytes& expanded,
                               TCompressionMethod m = TCompressionMethod::coLZH5,
                               int32_t fileDate = 0x5A2B6C3D, int16_t attributes = 0x20) {
  TFixtureEntry e;
  e.Name = name;
  e.Data = m == TCompressionMethod::coLZH5   ? EncodeLiteralsLH5(expanded)
           : m == TCompressionMethod::coLZH7 ? EncodeLiteralsLH5(expanded, 17)
                                             : expanded;
  e.Header.NameLength = static_cast<int16_t>(name.size());
  e.Header.FileDate = fileDate;
  e.Header.Attributes = attributes;
  e.Header.ExpandedSize = static_cast<int32_t>(expanded.size());
  e.Header.CompressedSize = static_cast<int32_t>(e.Data.size());
  e.Header.Method = static_cast<uint8_t>(m);
  e.Header.Checksum = ByteSum(expanded);
  return e;
}

// Scrambles data as a locked entry with flag 2 carries it.
inline void Scramble(Bytes& data, int32_t key) {
  for (size_t i = 0; i < data.size(); ++i)
    data[i] ^= static_cast<uint8_t>(static_cast<uint32_t>(key) >> (8 * (i % 4)));
}

// The archive bytes: header (TotalSize the sum of expanded sizes unless given) and entries.
inline Bytes ArchiveBytes(const std::vector<TFixtureEntry>& entries,
                          const std::string& code = "LH5", int64_t totalSize = -1,
                          uint8_t type = caMulti) {
  int64_t sum = 0;
  for (const auto& e : entries) sum += e.Header.ExpandedSize;
  TArchiveHeader h;
  BuildArchiveHeader(h, code, static_cast<int32_t>(totalSize < 0 ? sum : totalSize), type, 0);
  Bytes out(kArchiveHeaderSize);
  h.Encode(out.data());
  for (const auto& e : entries) {
    uint8_t raw[kEntryHeaderSize];
    e.Header.Encode(raw);
    out.insert(out.end(), raw, raw + kEntryHeaderSize);
    out.insert(out.end(), e.Name.begin(), e.Name.end());
    out.insert(out.end(), e.Data.begin(), e.Data.end());
  }
  return out;
}

inline Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Deterministic pseudo-random bytes.
inline Bytes NoiseBytes(size_t n, uint32_t seed = 1) {
  Bytes r(n);
  for (auto& b : r) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return r;
}

}  // namespace zut::test
