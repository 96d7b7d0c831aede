// Run-length method: literals stand for themselves; 0x94, n repeats the last element-start byte
// n - 1 more times, and 0x94, 0 is a literal 0x94.
#include <cstring>

#include "compress/codec_context.h"

namespace zut {

namespace {

constexpr uint8_t EscapeByte = 0x94;

// One element whose first byte b has been read; its count byte, if any, is read here.
inline void ExpandElement(TCodecContext& ctx, uint8_t b, uint8_t& last) {
  if (b != EscapeByte) {
    ctx.WriteCodecByte(b);
  } else {
    uint8_t n = ctx.ReadCodecByte();  // a missing count reads as 0
    if (n == 0) {
      ctx.WriteCodecByte(EscapeByte);
    } else {
      ctx.WriteCodecRepeat(last, n - 1u);
    }
  }
  last = b;
}

}  // namespace

void ExpandRLE(TCodecContext& ctx) {
  uint8_t last = ctx.RleLastByte;
  for (;;) {
    // Fast path inside the current chunk: copy the literals up to the next escape in one go, and
    // take an escape whose count byte is in the same chunk. Only while EndOfInput is clear, so
    // that the bytes mean exactly what single reads would have returned.
    int32_t avail = ctx.BufferedInput();
    if (!ctx.EndOfInput && avail > 0) {
      const uint8_t* p = ctx.InputCursor();
      const void* hit = std::memchr(p, EscapeByte, static_cast<size_t>(avail));
      int32_t k = hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - p) : avail;
      if (k > 0) {
        ctx.WriteCodecBytes(p, static_cast<size_t>(k));
        last = p[k - 1];
        ctx.SkipInput(k);
      }
      if (!hit) continue;
      if (k + 1 < avail) {
        uint8_t n = p[k + 1];
        ctx.SkipInput(2);
        if (n == 0) {
          ctx.WriteCodecByte(EscapeByte);
        } else {
          ctx.WriteCodecRepeat(last, n - 1u);
        }
        last = EscapeByte;
        continue;
      }
    }
    // One element through the ordinary byte reader: chunk ends, end of input and aborts.
    uint8_t b = ctx.ReadCodecByte();
    if (ctx.EndOfInput) break;
    ExpandElement(ctx, b, last);
  }
  ctx.RleLastByte = last;
}

}  // namespace zut
