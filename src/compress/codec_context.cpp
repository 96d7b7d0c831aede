#include "compress/codec_context.h"

#include <algorithm>
#include <cstring>

#include "common/exceptions.h"
#include "platform/platform.h"

namespace zut {

int32_t PercentOf(int32_t part, int32_t total) {
  if (total < 100001)
    return total == 0 ? 0 : static_cast<int32_t>(static_cast<int64_t>(part) * 100 / total);
  return part / (total / 100);
}

TCodecContext::TCodecContext(TStream& source, TStream& dest, int32_t compressedSize,
                             bool descramble, int32_t key, TShowProgressEvent progress)
    : Source(source),
      Dest(dest),
      Progress(std::move(progress)),
      InBuf(new uint8_t[kBufferSize]),
      OutBuf(new uint8_t[kBufferSize]),
      InputRemaining(std::max<int32_t>(compressedSize, 0)),
      Descramble(descramble) {
  uint32_t k = static_cast<uint32_t>(key);
  for (int i = 0; i < 4; ++i) KeyBytes[i] = static_cast<uint8_t>(k >> (8 * i));
}

TCodecContext::~TCodecContext() {
  delete[] InBuf;
  delete[] OutBuf;
}

uint8_t TCodecContext::Refill() {
  EndOfInput = true;
  if (InputRemaining == 0) return 0;
  int32_t got = Source.Read(InBuf, std::min(kBufferSize, InputRemaining));
  if (got <= 0) return 0;
  InputRemaining -= got;
  InPos = 0;
  InEnd = got;
  // Descrambling a whole chunk at once gives the same bytes as doing it per byte: every byte
  // is taken exactly once, in order, and the key index runs on from chunk to chunk.
  if (Descramble) {
    for (int32_t i = 0; i < got; ++i) {
      InBuf[i] ^= KeyBytes[KeyIndex];
      KeyIndex = (KeyIndex + 1) & 3;
    }
  }
  if (Progress) {
    BytesRead += got;
    int32_t percent = PercentOf(BytesRead, BytesRead + InputRemaining);
    Progress(percent);
    if (percent == -1) return 0;  // abort: seen as the end of input; the chunk stays buffered
  }
  Platform().YieldTimeSlice();
  EndOfInput = false;
  return InBuf[InPos++];
}

void TCodecContext::FlushOutput() {
  Platform().YieldTimeSlice();
  Dest.WriteBuffer(OutBuf, OutPos);
  OutPos = 0;
}

// The sum of n bytes, eight at a time: byte pairs are added into four 16-bit lanes, which are
// folded before they can overflow.
static uint32_t ByteSum(const uint8_t* p, size_t n) {
  constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
  uint32_t total = 0;
  while (n >= 8) {
    size_t words = std::min<size_t>(n / 8, 128);  // 128 * 510 fits a 16-bit lane
    uint64_t acc = 0;
    for (size_t i = 0; i < words; ++i) {
      uint64_t v;
      std::memcpy(&v, p + 8 * i, 8);
      acc += (v & kLanes) + ((v >> 8) & kLanes);
    }
    total += static_cast<uint32_t>((acc & 0xFFFF) + ((acc >> 16) & 0xFFFF) +
                                   ((acc >> 32) & 0xFFFF) + (acc >> 48));
    p += 8 * words;
    n -= 8 * words;
  }
  for (size_t i = 0; i < n; ++i) total += p[i];
  return total;
}

void TCodecContext::WriteCodecBytes(const uint8_t* p, size_t n) {
  while (n > 0) {
    if (OutPos == kBufferSize) FlushOutput();
    size_t take = std::min<size_t>(n, static_cast<size_t>(kBufferSize - OutPos));
    std::memcpy(OutBuf + OutPos, p, take);
    Sum += ByteSum(p, take);
    OutPos += static_cast<int32_t>(take);
    p += take;
    n -= take;
  }
}

void TCodecContext::FinishOutput() {
  if (OutPos > 0) Dest.WriteBuffer(OutBuf, OutPos);
  OutPos = 0;
}

}  // namespace zut
