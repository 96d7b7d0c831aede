// LZH method: LZSS over a 4096-byte window whose literals and match lengths are coded with an
// adaptive Huffman tree (updated after every symbol, exactly as the encoder does) and whose match
// positions carry their upper six bits in a fixed prefix code.
#include <cstring>
#include <memory>

#include "compress/codec_context.h"
#include "compress/lzh_tree.h"

namespace zut {

namespace {

using namespace zut::lzh;

// The fixed prefix code of a position's upper six bits (kPositionCode) as lookups by the next 8
// input bits: the upper bits and the code length.
struct TPositionTables {
  uint8_t Code[256];
  uint8_t Length[256];
};

constexpr TPositionTables MakePositionTables() {
  TPositionTables t{};
  for (int u = 0; u < 64; ++u) {
    const int len = kPositionCode.Length[u], span = 1 << (8 - len);
    for (int v = kPositionCode.Code[u] * span; v < (kPositionCode.Code[u] + 1) * span; ++v) {
      t.Code[v] = static_cast<uint8_t>(u);
      t.Length[v] = static_cast<uint8_t>(len);
    }
  }
  return t;
}

constexpr TPositionTables kPositionTables = MakePositionTables();

// Bits, most significant first. Refills follow the one-byte-per-operation rule (a byte is fetched
// whenever 8 bits or fewer are held, a byte fetched at the end of input counts as 0), so refills,
// progress calls and aborts of the context happen after exactly the same compressed byte as with
// a 16-bit buffer. Bytes that are already in the context's current chunk may be taken early: that
// is invisible, because taking them neither refills nor changes EndOfInput.
class TBitReader {
 public:
  explicit TBitReader(TCodecContext& ctx) : Ctx(ctx) {}

  inline unsigned NextBit() {
    Fill();
    unsigned v = static_cast<unsigned>(Acc >> 63);
    Acc <<= 1;
    --Held;
    return v;
  }
  inline unsigned NextByte() {
    Fill();
    unsigned v = static_cast<unsigned>(Acc >> 56);
    Acc <<= 8;
    Held -= 8;
    return v;
  }
  // n of 1..6.
  inline unsigned NextBits(int n) {
    Fill();
    unsigned v = static_cast<unsigned>(Acc >> (64 - n));
    Acc <<= n;
    Held -= n;
    return v;
  }

 private:
  inline void Fill() {
    if (Held > 8) return;
    if (!Ctx.EndOfInput && Ctx.BufferedInput() >= 8) {
      uint64_t v;
      std::memcpy(&v, Ctx.InputCursor(), 8);
      v = __builtin_bswap64(v) & ~uint64_t{0xFF};  // the next 7 bytes, first one on top
      Acc |= v >> Held;
      Held += 56;
      Ctx.SkipInput(7);
      return;
    }
    uint8_t b = Ctx.ReadCodecByte();
    if (Ctx.EndOfInput) b = 0;
    Acc |= static_cast<uint64_t>(b) << (56 - Held);
    Held += 8;
  }

  TCodecContext& Ctx;
  uint64_t Acc = 0;  // Held bits, left-aligned
  int Held = 0;
};

// Expanded bytes go into a linear buffer whose last 4096 bytes are the window; the buffer is
// passed on to the context in blocks and then slid down. Its first 4096 bytes stand for the
// preset window: the byte at distance d before the first output byte is window position
// 4036 - d (mod 4096), which is a space for d up to 4036 and, for the positions 4036..4095 that
// well-formed data never reads before writing them, also a space here.
constexpr int kOutBlock = 1 << 16;
constexpr int kSlack = kMaxMatch + 8;  // a match starts below the block end; chunk copies overrun

struct TLzhTables {
  TAdaptiveTree Tree;
  uint8_t Out[kWindowSize + kOutBlock + kSlack];
};

// Copies len bytes from distance dist before dst, byte by byte in effect (overlaps repeat).
inline void CopyMatch(uint8_t* dst, unsigned dist, unsigned len) {
  const uint8_t* src = dst - dist;
  if (dist >= 8) {
    // Every 8-byte piece reads only bytes before its own destination.
    for (unsigned k = 0; k < len; k += 8) {
      uint64_t v;
      std::memcpy(&v, src + k, 8);
      std::memcpy(dst + k, &v, 8);
    }
  } else {
    for (unsigned k = 0; k < len; ++k) dst[k] = src[k];
  }
}

}  // namespace

void ExpandLZH(TCodecContext& ctx, int32_t ExpandedSize) {
  if (ExpandedSize <= 0) return;
  auto tables = std::make_unique<TLzhTables>();
  TAdaptiveTree& tree = tables->Tree;
  tree.InitAdaptiveTree();
  TBitReader bits(ctx);
  uint8_t* const out = tables->Out;
  std::memset(out, ' ', kWindowSize);
  uint8_t* pos = out + kWindowSize;
  uint8_t* passed = pos;  // bytes below this were handed to the context
  uint8_t* const blockEnd = out + kWindowSize + kOutBlock;

  int64_t produced = 0;
  while (produced < ExpandedSize) {
    if (pos >= blockEnd) {
      ctx.WriteCodecBytes(passed, static_cast<size_t>(pos - passed));
      std::memmove(out, pos - kWindowSize, kWindowSize);
      pos = out + kWindowSize;
      passed = pos;
    }
    unsigned c = tree.Child[kRoot];
    while (c < kNodes) c = tree.Child[c + bits.NextBit()];
    c -= kNodes;
    tree.UpdateAdaptiveTree(c);
    if (c < 256) {
      *pos++ = static_cast<uint8_t>(c);
      ++produced;
    } else {
      unsigned v = bits.NextByte();
      unsigned upper = kPositionTables.Code[v];
      int more = kPositionTables.Length[v] - 2;
      v = (v << more) | bits.NextBits(more);
      unsigned p = (upper << 6) | (v & 63);
      unsigned len = c - 253;
      CopyMatch(pos, (p & kWindowMask) + 1, len);
      pos += len;
      produced += len;
    }
  }
  ctx.WriteCodecBytes(passed, static_cast<size_t>(pos - passed));
}

}  // namespace zut
