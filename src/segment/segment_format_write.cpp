// The writing side of the segment records: only the builder and the tests write a set, so the
// installer links none of it.
#include <cstring>

#include "common/bytes.h"
#include "common/text.h"
#include "segment/segment_format.h"

namespace zut {

namespace {

void PutID(const std::array<char, 4>& id, uint8_t* p) { std::memcpy(p, id.data(), 4); }

}  // namespace

void TSegIDHeader::Store(uint8_t* p) const {
  PutID(ID, p);
  PutU16(p + 4, Reserved);
  PutU16(p + 6, SegNumber);
}

void TSegHeader::Store(uint8_t* p) const {
  PutID(ID, p);
  PutU16(p + 4, Reserved);
  PutU16(p + 6, ArcCount);
  p[8] = Flags;
  std::memcpy(p + 9, Spare.data(), Spare.size());
}

void TSegScanHeader::Store(uint8_t* p) const {
  PutID(ID, p);
  PutU16(p + 4, Reserved);
  PutU16(p + 6, TemplateLength);
  p[8] = ScanByte;
  PutI32(p + 9, LineWidth);
  PutI32(p + 13, ScanSize);
}

void TSegArcHeader::Store(uint8_t* p) const {
  PutID(ID, p);
  PutU16(p + 4, Reserved);
  PutU16(p + 6, Sequence);
  PutI32(p + 8, Spare);
  PutI32(p + 12, ArcSize);
}

std::string FormatSegmentCheck(const TSegmentCheck& check) {
  return DecimalText(check.Size) + "," + HexText(check.Crc);
}

}  // namespace zut
