// The writing side of the archive records: only the builder, the tools and the tests write
// archives, so the installer links none of it.
#include <cstring>

#include "common/bytes.h"
#include "compress/archive_format.h"

namespace zut {

void TArchiveHeader::Encode(uint8_t* p) const {
  std::memcpy(p, Signature, 5);
  std::memcpy(p + 5, MethodID, 3);
  PutI32(p + 8, TotalSize);
  p[12] = ArchiveType;
  PutI32(p + 13, Reserved);
  PutI32(p + 17, KeyMark);
}

void TEntryHeader::Encode(uint8_t* p) const {
  PutI16(p, NameLength);
  PutI32(p + 2, FileDate);
  PutI16(p + 6, Attributes);
  PutI32(p + 8, ExpandedSize);
  PutI32(p + 12, CompressedSize);
  p[16] = Method;
  PutI32(p + 17, Checksum);
  PutI32(p + 21, LockFlag);
}

}  // namespace zut
