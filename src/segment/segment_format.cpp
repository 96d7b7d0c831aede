/*
 * Turns raw bytes and configuration text into the records of a segment set, and builds the names
 * of its segment files. The Parse methods of the stream records copy fields from fixed offsets and
 * judge nothing, so a caller asks Valid() afterwards whether the four-byte mark was right. The
 * embedded-set record and the text parsers check their input themselves and answer false when it
 * does not fit.
 */
#include "segment/segment_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/bytes.h"
#include "common/text.h"
#include "platform/platform.h"
#include "platform/profile_text.h"

namespace zut {

namespace {

void GetID(std::array<char, 4>& id, const uint8_t* p) { std::memcpy(id.data(), p, 4); }
bool IsID(const std::array<char, 4>& id, const char* want) {
  return std::memcmp(id.data(), want, 4) == 0;
}

}  // namespace

// p must point to at least kSize readable bytes, since no length is passed. A fresh record already
// carries the right mark, so Valid() tells something only after Parse.
void TSegIDHeader::Parse(const uint8_t* p) {
  GetID(ID, p);
  Reserved = GetU16(p + 4);
  SegNumber = GetU16(p + 6);
}
bool TSegIDHeader::Valid() const { return IsID(ID, "SSeg"); }

void TSegHeader::Parse(const uint8_t* p) {
  GetID(ID, p);
  Reserved = GetU16(p + 4);
  ArcCount = GetU16(p + 6);
  Flags = p[8];
  std::memcpy(Spare.data(), p + 9, Spare.size());
}
bool TSegHeader::Valid() const { return IsID(ID, "SHdr"); }

void TSegScanHeader::Parse(const uint8_t* p) {
  GetID(ID, p);
  Reserved = GetU16(p + 4);
  TemplateLength = GetU16(p + 6);
  ScanByte = p[8];
  // The records are packed, so this 32-bit field starts at the odd offset 9 and is read through
  // the byte helper. It is signed: a negative width or size passes Valid().
  LineWidth = GetI32(p + 9);
  ScanSize = GetI32(p + 13);
}
bool TSegScanHeader::Valid() const { return IsID(ID, "Scan"); }

void TSegArcHeader::Parse(const uint8_t* p) {
  GetID(ID, p);
  Reserved = GetU16(p + 4);
  Sequence = GetU16(p + 6);
  Spare = GetI32(p + 8);
  ArcSize = GetI32(p + 12);
}
bool TSegArcHeader::Valid() const { return IsID(ID, "SArc"); }

void TEmbeddedSet::Store(uint8_t* p) const {
  // Clearing first is what leaves bytes 24 to 31 zero.
  std::fill(p, p + kSize, uint8_t{0});
  std::copy_n("ZSF1", 4, p);
  PutU32(p + 4, ProgramSize);
  PutU32(p + 8, ConfigOffset);
  PutU32(p + 12, ConfigSize);
  PutU32(p + 16, SegmentOffset);
  PutU32(p + 20, SegmentSize);
}

bool TEmbeddedSet::Parse(const uint8_t* p, size_t n) {
  if (n != kSize || !std::equal(p, p + 4, "ZSF1")) return false;
  // From here on the fields are overwritten even if the range test below fails, so they count only
  // after true.
  ProgramSize = GetU32(p + 4);
  ConfigOffset = GetU32(p + 8);
  ConfigSize = GetU32(p + 12);
  SegmentOffset = GetU32(p + 16);
  SegmentSize = GetU32(p + 20);
  // In order and without overlap, and within 32 bits: a damaged record names no set.
  return ProgramSize > 0 && ConfigOffset >= ProgramSize &&
         uint64_t{ConfigOffset} + ConfigSize <= SegmentOffset &&
         uint64_t{SegmentOffset} + SegmentSize <= 0xFFFFFFFFu && SegmentSize > 0;
}

bool ParseSha256Text(std::string_view text, TSha256Digest& digest) {
  if (text.size() != 64) return false;
  for (size_t i = 0; i < 64; ++i) {
    const char c = text[i];
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : -1;
    if (d < 0) return false;
    // The first digit of a pair sets the high half and clears the low one, the second fills it:
    // "A7" gives 0xA0, then 0xA7. A bad digit later on leaves the digest partly written.
    digest[i / 2] = static_cast<uint8_t>(i % 2 ? (digest[i / 2] | d) : d << 4);
  }
  return true;
}

// "1440000,1A2B3C4D" gives Size 1440000 and Crc 0x1A2B3C4D. check is written only once both parts
// have passed, and its digest fields are left alone.
bool ParseSegmentCheck(std::string_view text, TSegmentCheck& check) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  const std::string_view size = text.substr(0, comma), crc = text.substr(comma + 1);
  // These length limits keep the loops below from overflowing: ten decimal digits fit into 64
  // bits, eight hex digits exactly into 32.
  if (size.empty() || size.size() > 10 || crc.empty() || crc.size() > 8) return false;
  int64_t n = 0;
  for (char c : size) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  uint32_t v = 0;
  for (char c : crc) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                         : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  // Ten digits can still exceed the limit: 2147483648 gets this far and is refused.
  if (n > 0x7FFFFFFF) return false;
  check.Size = n;
  check.Crc = v;
  return true;
}

// With ext given, n is ignored and every segment has the same name. Otherwise 7 becomes "007",
// while 1000 stays "1000".
std::string SegmentSuffix(std::string_view ext, uint32_t n) {
  if (!ext.empty()) return std::string(ext);
  std::string digits = DecimalText(n);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits;
}

std::string SegmentFileName(std::string_view baseName, std::string_view ext, uint32_t n) {
  return std::string(baseName) + "." + SegmentSuffix(ext, n);
}

std::string SegmentPath(std::string_view folder, std::string_view name) {
  return JoinPath(folder, name);
}

bool ReadSetSize(const std::string& configFile, TSetSize& size) {
  const TConfigFile config(configFile);
  const auto read = [&](const char* key, int64_t& value) {
    const std::string text = config.GetString(kSetSizeSection, key);
    if (text.empty() || text.size() > 15 ||
        text.find_first_not_of("0123456789") != std::string::npos)
      return false;
    value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    return true;
  };
  // Expanded is already stored when the second key fails, so size is usable only after true.
  return read("Expanded", size.Expanded) && read("Largest Archive", size.LargestArchive);
}

}  // namespace zut
