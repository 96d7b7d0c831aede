// The LH5 and LH7 decoders: LZSS coded in blocks of canonical Huffman codes. The two methods
// differ only in the window (8 KiB and 64 KiB) and the number of distance slots (14 and 17, whose
// count is sent in 4 and 5 bits); one core with those two as parameters decodes both. They are
// run-time values, not template arguments: a second copy of the core would cost the installer
// its size again for no measurable speed.
// Symbols are decoded through direct lookup tables (12 bits for literals and lengths, 8 bits for
// distances and the pre-code) with small trees for the rare longer codes. Whatever the stream
// says, no index leaves its table: every count, length and run is checked before it is used.
// The file is built for speed (-O2) in the size-optimised installer too, but only the per-symbol
// loop needs inlining: the per-block work (reading and building the code tables) and the byte-wise
// refill are kept out of line (noinline), which makes the installer smaller at the same decoding
// speed (docs/release-size.md).
#include <cstring>
#include <memory>

#include "compress/archive_format.h"
#include "compress/codec_context.h"

namespace zut {

namespace {

constexpr int kNC = 510;  // literal/length symbols
constexpr int kNT = 19;   // pre-code symbols
constexpr int kCBit = 9, kTBit = 5;
constexpr int kCTableBits = 12, kPTableBits = 8;
constexpr int kMaxMatch = 256;
constexpr int kMaxNP = 17;  // distance slots of the largest window

[[noreturn]] void BadTable() { throw ELZHBadDecodeTable(kMsgBadDecodeTable); }

// A canonical code: lookup entries hold the symbol (or the root of a tree) in the low 12 bits
// and, for a symbol, the number of bits it takes in the top 4.
template <int NChar, int W>
struct THuffman {
  uint16_t Table[1 << W];
  uint8_t Len[NChar];
  uint16_t Left[2 * NChar];
  uint16_t Right[2 * NChar];

  void SetSingle(uint32_t v) {
    std::memset(Len, 0, sizeof Len);
    for (auto& e : Table) e = static_cast<uint16_t>(v);  // decoded without taking any bit
  }

  // Builds the tables from Len; an incomplete (or over-full) code is rejected.
  [[gnu::noinline]] void Build() {
    uint32_t count[17] = {};
    for (int i = 0; i < NChar; ++i) count[Len[i]]++;
    uint32_t start[18];
    start[1] = 0;
    for (int k = 1; k <= 16; ++k) start[k + 1] = start[k] + (count[k] << (16 - k));
    if (start[17] != 65536) BadTable();

    constexpr int jut = 16 - W;
    uint32_t weight[17];
    for (int k = 1; k <= 16; ++k) weight[k] = 1u << (16 - k);
    uint32_t firstFree = start[W + 1] >> jut;
    for (uint32_t i = firstFree; i < (1u << W); ++i) Table[i] = 0;

    uint32_t avail = NChar;
    for (int ch = 0; ch < NChar; ++ch) {
      int k = Len[ch];
      if (k == 0) continue;
      uint32_t code = start[k];
      start[k] = code + weight[k];
      if (k <= W) {
        uint16_t e = static_cast<uint16_t>(ch | (k << 12));
        for (uint32_t i = code >> jut, end = start[k] >> jut; i < end; ++i) Table[i] = e;
        continue;
      }
      uint16_t* p = &Table[code >> jut];
      uint32_t bits = code << W;  // the code bits below the lookup width, from bit 15 down
      for (int i = k - W; i > 0; --i) {
        if (*p == 0) {
          if (avail >= 2 * NChar) BadTable();
          Left[avail] = Right[avail] = 0;
          *p = static_cast<uint16_t>(avail++);
        }
        p = (bits & 0x8000) ? &Right[*p] : &Left[*p];
        bits <<= 1;
      }
      *p = static_cast<uint16_t>(ch);
    }
  }

  // Follows a tree from node v with the bits below the lookup width (peek16 holds the next 16
  // bits); returns the symbol.
  uint32_t Walk(uint32_t v, uint32_t peek16) const {
    for (uint32_t mask = 1u << (15 - W); v >= NChar; mask >>= 1) {
      if (mask == 0) BadTable();
      v = (peek16 & mask) ? Right[v] : Left[v];
    }
    return v;
  }
};

// The bit reader: the next bits stand at the top of Buf, Avail of them valid (at least 16 between
// calls). Whole words are taken from the context's current input chunk while it holds enough;
// near the end of a chunk bytes are fetched one at a time and only when fewer than 16 bits
// remain, so a new chunk is requested exactly when a 16-bit reader would request it. Once the
// input has ended (or an abort was requested) every further bit is 0.
struct TBitReader {
  uint64_t Buf = 0;
  int Avail = 0;

  inline void Refill(TCodecContext& ctx) {
    if (!ctx.EndOfInput && ctx.BufferedInput() >= 8) {
      uint64_t v = 0;
      const uint8_t* q = ctx.InputCursor();
      for (int i = 0; i < 8; ++i) v = (v << 8) | q[i];
      int take = (63 - Avail) >> 3;
      int now = Avail + 8 * take;
      Buf |= (v >> Avail) & (~0ull << (64 - now));
      Avail = now;
      ctx.SkipInput(take);
      return;
    }
    RefillBytes(ctx);
  }
  // Near the end of a chunk or of the input: byte by byte.
  [[gnu::noinline]] void RefillBytes(TCodecContext& ctx) {
    while (Avail < 16) {
      uint8_t b = ctx.EndOfInput ? 0 : ctx.ReadCodecByte();
      Buf |= static_cast<uint64_t>(b) << (56 - Avail);
      Avail += 8;
    }
  }
  inline uint32_t Peek(int n) const { return static_cast<uint32_t>(Buf >> (64 - n)); }
  inline void Skip(TCodecContext& ctx, int n) {
    Buf <<= n;
    Avail -= n;
    if (Avail < 16) Refill(ctx);
  }
  inline uint32_t GetBits(TCodecContext& ctx, int n) {
    if (n == 0) return 0;
    uint32_t v = Peek(n);
    Skip(ctx, n);
    return v;
  }
};

// windowBits: log2 of the window; slot j of 1 .. windowBits stands for the distances 2^(j-1) ..
// 2^j - 1 (told apart by j - 1 extra bits), slot 0 for distance 0: windowBits + 1 slots, whose
// lengths are counted in 4 bits while they fit, else in 5.
class TBlockDecoder {
 public:
  TBlockDecoder(TCodecContext& ctx, int windowBits)
      : Ctx(ctx),
        NP(windowBits + 1),
        PBit(windowBits + 1 < 16 ? 4 : 5),
        WindowSize(1u << windowBits),
        WindowMask(WindowSize - 1),
        Window(new uint8_t[WindowSize]) {}
  void Run(int32_t expandedSize);

 private:
  inline uint32_t Peek(int n) const { return Bits.Peek(n); }
  [[gnu::noinline]] void Skip(int n) { Bits.Skip(Ctx, n); }
  [[gnu::noinline]] uint32_t GetBits(int n) { return Bits.GetBits(Ctx, n); }

  [[gnu::noinline]] void ReadBlockHeader();
  // nn: the symbols of this code (the first nn of h's).
  template <int NChar>
  void ReadLengthTable(THuffman<NChar, kPTableBits>& h, uint32_t nn, int nbit, int special);
  void ReadSymbolLengths();
  void FlushWindow();

  TCodecContext& Ctx;
  const uint32_t NP;  // distance slots
  const int PBit;     // bits of their count
  const uint32_t WindowSize, WindowMask;
  TBitReader Bits;
  uint32_t BlockSize = 0;
  THuffman<kNC, kCTableBits> C;
  THuffman<kNT, kPTableBits> T;
  THuffman<kMaxNP, kPTableBits> P;  // slots from NP on have no code
  std::unique_ptr<uint8_t[]> Window;
  uint32_t R = 0;        // write position in the window
  uint32_t Flushed = 0;  // window position up to which the context has the bytes
};

template <int NChar>
void TBlockDecoder::ReadLengthTable(THuffman<NChar, kPTableBits>& h, uint32_t nn, int nbit,
                                    int special) {
  uint32_t n = GetBits(nbit);
  if (n == 0) {
    uint32_t v = GetBits(nbit);
    if (v >= nn) BadTable();
    h.SetSingle(v);
    return;
  }
  if (n > nn) BadTable();
  uint32_t i = 0;
  while (i < n) {
    uint32_t c = Peek(3);
    if (c == 7) {
      uint32_t bits = Peek(16);
      for (uint32_t mask = 1u << 12; mask & bits; mask >>= 1) ++c;
      if (c > 16) BadTable();
    }
    Skip(c < 7 ? 3 : static_cast<int>(c) - 3);
    h.Len[i++] = static_cast<uint8_t>(c);
    if (static_cast<int>(i) == special) {
      uint32_t z = GetBits(2);
      while (z-- > 0 && i < nn) h.Len[i++] = 0;
    }
  }
  while (i < static_cast<uint32_t>(NChar)) h.Len[i++] = 0;
  h.Build();
}

void TBlockDecoder::ReadSymbolLengths() {
  uint32_t n = GetBits(kCBit);
  if (n == 0) {
    uint32_t v = GetBits(kCBit);
    if (v >= static_cast<uint32_t>(kNC)) BadTable();
    C.SetSingle(v);
    return;
  }
  if (n > static_cast<uint32_t>(kNC)) BadTable();
  uint32_t i = 0;
  while (i < n) {
    uint32_t e = T.Table[Peek(kPTableBits)];
    uint32_t c = e & 0xFFF;
    if (c < static_cast<uint32_t>(kNT)) {
      Skip(static_cast<int>(e >> 12));
    } else {
      c = T.Walk(c, Peek(16));
      Skip(T.Len[c]);
    }
    if (c <= 2) {
      uint32_t run = c == 0 ? 1 : c == 1 ? GetBits(4) + 3 : GetBits(kCBit) + 20;
      if (i + run > static_cast<uint32_t>(kNC)) BadTable();
      std::memset(C.Len + i, 0, run);
      i += run;
    } else {
      C.Len[i++] = static_cast<uint8_t>(c - 2);
    }
  }
  std::memset(C.Len + i, 0, kNC - i);
  C.Build();
}

void TBlockDecoder::ReadBlockHeader() {
  BlockSize = GetBits(16);
  ReadLengthTable(T, kNT, kTBit, 3);
  ReadSymbolLengths();
  ReadLengthTable(P, NP, PBit, -1);
}

// Hands the window bytes produced since the last flush to the context.
void TBlockDecoder::FlushWindow() {
  if (R == Flushed) return;
  if (R > Flushed) {
    Ctx.WriteCodecBytes(Window.get() + Flushed, R - Flushed);
  } else {
    Ctx.WriteCodecBytes(Window.get() + Flushed, WindowSize - Flushed);
    Ctx.WriteCodecBytes(Window.get(), R);
  }
  Flushed = R;
}

void TBlockDecoder::Run(int32_t expandedSize) {
  Bits.Refill(Ctx);
  std::memset(Window.get(), 0x20, WindowSize);
  // Output is collected in the window and handed on in runs; before a block header (where a
  // damaged stream raises) everything produced so far has been handed on, as byte-wise output
  // would have it. The hot state lives in locals so that stores into the window cannot force
  // it back to memory.
  const uint32_t windowSize = WindowSize, mask = WindowMask, np = NP;
  const uint32_t flushAt = windowSize - 2 * kMaxMatch;
  TCodecContext& ctx = Ctx;
  TBitReader bits = Bits;
  uint8_t* const window = Window.get();
  uint32_t r = R;
  uint32_t blockSize = BlockSize;
  int64_t produced = 0;
  while (produced < expandedSize) {
    if (((r - Flushed) & mask) >= flushAt || blockSize == 0) {
      R = r;
      FlushWindow();
      if (blockSize == 0) {
        Bits = bits;
        ReadBlockHeader();
        bits = Bits;
        blockSize = BlockSize;
      }
    }
    blockSize = (blockSize - 1) & 0xFFFF;

    uint32_t e = C.Table[bits.Peek(kCTableBits)];
    uint32_t c = e & 0xFFF;
    if (c < static_cast<uint32_t>(kNC)) {
      bits.Skip(ctx, static_cast<int>(e >> 12));
    } else {
      c = C.Walk(c, bits.Peek(16));
      bits.Skip(ctx, C.Len[c]);
    }
    if (c < 256) {
      window[r] = static_cast<uint8_t>(c);
      r = (r + 1) & mask;
      ++produced;
      continue;
    }
    uint32_t len = c - 253;
    uint32_t pe = P.Table[bits.Peek(kPTableBits)];
    uint32_t j = pe & 0xFFF;
    if (j < np) {
      bits.Skip(ctx, static_cast<int>(pe >> 12));
    } else {
      j = P.Walk(j, bits.Peek(16));
      bits.Skip(ctx, P.Len[j]);
    }
    uint32_t d = j == 0 ? 0 : (1u << (j - 1)) + bits.GetBits(ctx, static_cast<int>(j) - 1);
    uint32_t s = (r - d - 1) & mask;
    produced += len;
    if (s + len <= windowSize && r + len <= windowSize && (d + 1 >= len || s > r)) {
      std::memmove(window + r, window + s, len);  // no overlap that would repeat bytes
      r = (r + len) & mask;
    } else if (d == 0 && r + len <= windowSize) {
      std::memset(window + r, window[s], len);
      r = (r + len) & mask;
    } else {
      for (uint32_t k = 0; k < len; ++k) {
        window[r] = window[(s + k) & mask];
        r = (r + 1) & mask;
      }
    }
  }
  R = r;
  FlushWindow();
}

void Expand(TCodecContext& ctx, int32_t expandedSize, int windowBits) {
  if (expandedSize == 0) return;
  auto decoder = std::make_unique<TBlockDecoder>(ctx, windowBits);
  decoder->Run(expandedSize);
}

}  // namespace

void ExpandLH5(TCodecContext& ctx, int32_t ExpandedSize) { Expand(ctx, ExpandedSize, 13); }
void ExpandLH7(TCodecContext& ctx, int32_t ExpandedSize) { Expand(ctx, ExpandedSize, 16); }

}  // namespace zut
