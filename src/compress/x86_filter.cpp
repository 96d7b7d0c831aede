#include "compress/x86_filter.h"

#include <cstring>

namespace zut {

namespace {

// A 32-bit operand whose top byte is 00 or FF: a near target, as calls and jumps have.
inline bool NearByte(uint8_t b) { return b == 0x00 || b == 0xFF; }

}  // namespace

size_t X86Convert(TX86Filter& f, uint8_t* buf, size_t size, uint32_t pos, bool encode) {
  // Indexed by the mask of the three positions before an opcode: whether converting is allowed,
  // and which operand byte decides whether a converted value must be converted once more.
  static const bool kAllowed[8] = {true, true, true, false, true, false, false, false};
  static const uint8_t kByteIndex[8] = {0, 1, 2, 2, 3, 3, 3, 3};
  if (size < 5) return 0;
  uint32_t mask = f.Mask;
  uint32_t last = f.LastOpcode;
  if (pos - last > 5) last = pos - 5;
  size_t i = 0;
  while (i + 5 <= size) {
    // A word at a time past code without E8 or E9 (most of it): a byte of v is 0 where one
    // stands, and the test below finds whether any is 0. It stops 4 bytes short of the end, as
    // the opcodes do, so that what is returned is what the byte-wise scan returns.
    if (i + sizeof(size_t) + 4 <= size) {
      constexpr size_t kOnes = ~size_t{0} / 0xFF;  // 0x01 in every byte
      size_t v;
      std::memcpy(&v, buf + i, sizeof v);
      v = (v & kOnes * 0xFE) ^ kOnes * 0xE8;
      if (((v - kOnes) & ~v & kOnes * 0x80) == 0) {
        i += sizeof v;
        continue;
      }
    }
    if ((buf[i] & 0xFE) != 0xE8) {
      ++i;
      continue;
    }
    const uint32_t here = pos + static_cast<uint32_t>(i);
    const uint32_t gap = here - last;
    last = here;
    if (gap > 5) {
      mask = 0;
    } else {
      for (uint32_t k = 0; k < gap; ++k) mask = (mask & 0x77) << 1;
    }
    uint8_t top = buf[i + 4];
    if (!NearByte(top) || !kAllowed[(mask >> 1) & 7] || (mask >> 1) >= 0x10) {
      ++i;
      mask |= 1;
      if (NearByte(top)) mask |= 0x10;
      continue;
    }
    uint32_t value = static_cast<uint32_t>(buf[i + 1]) | (static_cast<uint32_t>(buf[i + 2]) << 8) |
                     (static_cast<uint32_t>(buf[i + 3]) << 16) |
                     (static_cast<uint32_t>(top) << 24);
    uint32_t out;
    for (;;) {
      const uint32_t base = here + 5;
      out = encode ? value + base : value - base;
      if (mask == 0) break;
      const uint32_t shift = 24 - 8u * kByteIndex[(mask >> 1) & 7];
      if (!NearByte(static_cast<uint8_t>(out >> shift))) break;
      value = out ^ static_cast<uint32_t>((uint64_t{1} << (shift + 8)) - 1);
    }
    buf[i + 1] = static_cast<uint8_t>(out);
    buf[i + 2] = static_cast<uint8_t>(out >> 8);
    buf[i + 3] = static_cast<uint8_t>(out >> 16);
    buf[i + 4] = (out & 0x01000000u) ? 0xFF : 0x00;
    i += 5;
    mask = 0;
  }
  f.Mask = mask;
  f.LastOpcode = last;
  return i;
}

}  // namespace zut
