/*
 * Builds exact-count transfers, a size query and a copy on the primitive calls of the derived
 * streams; a short transfer ends in an exception.
 */
#include "platform/stream.h"

#include <algorithm>

#include "common/exceptions.h"

namespace zut {

int64_t TStream::Size() {
  int64_t here = Seek(0, TSeekOrigin::soCurrent);
  int64_t end = Seek(0, TSeekOrigin::soEnd);
  // Finding the end moved the position, so it is put back for the caller.
  Seek(here, TSeekOrigin::soBeginning);
  return end;
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.Seek(0, TSeekOrigin::soBeginning);
    count = source.Size();
  }
  constexpr int32_t kChunk = 65536;
  // A copy shorter than one chunk gets a buffer of just its own size.
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(count, kChunk)));
  int64_t left = count;
  while (left > 0) {
    int32_t n = static_cast<int32_t>(std::min<int64_t>(left, kChunk));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= n;
  }
  return count;
}

}  // namespace zut
