// The codec context: the buffered byte source and sink through which every decoder reads the
// compressed bytes of one entry and writes its expanded bytes. It keeps the additive checksum,
// reports progress once per 8192-byte input chunk, turns an abort request into the end of input
// and removes the key scrambling of locked entries. The per-byte paths are inline buffer accesses;
// only a refill or a flush leaves them.
#pragma once

#include <cstdint>
#include "common/event.h"

#include "platform/stream.h"

namespace zut {

// (var PercentageDone): a handler that sets -1 requests an abort.
using TShowProgressEvent = TEvent<void(int32_t& PercentageDone)>;

// part * 100 / total without leaving 32 bits for large totals.
int32_t PercentOf(int32_t part, int32_t total);

class TCodecContext {
 public:
  static constexpr int32_t kBufferSize = 8192;

  // source stands at the entry's data; compressedSize bytes of it belong to the entry.
  // descramble: the entry is scrambled with key (its four bytes, little-endian, in turn).
  TCodecContext(TStream& source, TStream& dest, int32_t compressedSize, bool descramble,
                int32_t key, TShowProgressEvent progress);
  ~TCodecContext();
  TCodecContext(const TCodecContext&) = delete;
  TCodecContext& operator=(const TCodecContext&) = delete;

  // The next compressed byte; 0 with EndOfInput set once the entry's data is exhausted or an
  // abort was requested.
  inline uint8_t ReadCodecByte() {
    if (InPos == InEnd) return Refill();
    return InBuf[InPos++];
  }
  bool EndOfInput = false;

  inline void WriteCodecByte(uint8_t b) {
    if (OutPos == kBufferSize) FlushOutput();
    OutBuf[OutPos++] = b;
    Sum += b;
  }
  // The same as calling WriteCodecByte for each byte in turn.
  void WriteCodecBytes(const uint8_t* p, size_t n);

  // Writes the bytes still held; called only when the decoder returned normally.
  void FinishOutput();
  // The 32-bit wrapping sum of every byte written so far.
  int32_t OutputSum() const { return static_cast<int32_t>(Sum); }

  // Run-length decoder state, reset for every entry.
  uint8_t RleLastByte = 0;

  // The unread bytes of the current input chunk, for decoders that take several at once.
  // Taking bytes here is the same as calling ReadCodecByte for each of them while EndOfInput
  // is clear; it never starts a refill.
  int32_t BufferedInput() const { return InEnd - InPos; }
  const uint8_t* InputCursor() const { return InBuf + InPos; }
  void SkipInput(int32_t n) { InPos += n; }

  // The same as n WriteCodecByte calls with b.
  inline void WriteCodecRepeat(uint8_t b, size_t n) {
    while (n > 0) {
      if (OutPos == kBufferSize) FlushOutput();
      size_t room = static_cast<size_t>(kBufferSize - OutPos);
      size_t take = n < room ? n : room;
      __builtin_memset(OutBuf + OutPos, b, take);
      Sum += static_cast<uint32_t>(b) * static_cast<uint32_t>(take);
      OutPos += static_cast<int32_t>(take);
      n -= take;
    }
  }

 private:
  uint8_t Refill();
  void FlushOutput();

  TStream& Source;
  TStream& Dest;
  TShowProgressEvent Progress;
  uint8_t* InBuf;
  uint8_t* OutBuf;
  int32_t InPos = 0, InEnd = 0;
  int32_t OutPos = 0;
  int32_t InputRemaining;
  int32_t BytesRead = 0;
  uint32_t Sum = 0;
  bool Descramble;
  uint8_t KeyBytes[4];
  uint32_t KeyIndex = 0;
};

// The decoders of the built-in methods; each reads and writes only through the context.
void ExpandRLE(TCodecContext& ctx);
void ExpandLZH(TCodecContext& ctx, int32_t ExpandedSize);
void ExpandLH5(TCodecContext& ctx, int32_t ExpandedSize);
// LH5's block format with a 64 KiB window and 17 distance slots.
void ExpandLH7(TCodecContext& ctx, int32_t ExpandedSize);

}  // namespace zut
