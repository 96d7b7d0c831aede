// Streams in memory serve the builder, the tools and the tests; the installer reads files only.
#include <algorithm>
#include <cstring>

#include "platform/stream.h"

namespace zut {

// Reads short at the end: with 10 bytes, position 8 and count 5, it returns 2, then 0.
int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  if (count <= 0 || Pos >= Size()) return 0;
  int32_t n = static_cast<int32_t>(std::min<int64_t>(count, Size() - Pos));
  std::memcpy(buffer, Data.data() + Pos, static_cast<size_t>(n));
  Pos += n;
  return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  // After a seek past the end, growing also fills the gap with zeros.
  if (Pos + count > Size()) Data.resize(static_cast<size_t>(Pos + count));
  std::memcpy(Data.data() + Pos, buffer, static_cast<size_t>(count));
  Pos += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
                 : origin == TSeekOrigin::soCurrent ? Pos
                                                    : Size();
  // A target before the start is refused and the position kept; one past the end is allowed.
  if (base + offset < 0) return -1;
  Pos = base + offset;
  return Pos;
}

}  // namespace zut
