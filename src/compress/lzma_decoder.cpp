// Every distance is checked against the bytes decoded so far and the dictionary before a byte is
// copied, so no stream can make the decoder read or write outside its buffers. The dictionary is
// the output buffer: bytes are decoded into it and handed to the codec context (or first to the
// x86 filter) when it wraps and when an entry ends.
//
// The coder's state lives in locals of one function, and its steps are lambdas that are always
// inlined, so that the range, the code and the input pointer stay in registers; the compressed
// bytes are read straight from the context's buffer, and only the end of a chunk leaves the loop.
#include "compress/lzma_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/bytes.h"
#include "common/text.h"
#include "compress/x86_filter.h"

namespace zut {

namespace {

constexpr uint32_t kTop = 1u << 24;
constexpr int kBitModelBits = 11;
constexpr uint16_t kProbInit = 1u << (kBitModelBits - 1);
constexpr int kMoveBits = 5;
constexpr int kStates = 12;
constexpr int kPosStatesMax = 16;
constexpr int kLitStates = 7;  // states below this one follow a literal
constexpr int kEndPosModel = 14;
constexpr int kFullDistances = 128;
constexpr int kAlignBits = 4;
constexpr uint32_t kMinDictionary = 4096;
constexpr size_t kStageSize = 16384;
// A match is copied in blocks of this many bytes, which may write up to a block past its end: the
// window is that much longer than the dictionary, so the bytes written past the end are never
// ones a distance can still reach (they lie more than the dictionary's size back).
constexpr uint32_t kCopyBlock = 16;

// Offsets into the one probability array.
constexpr int kIsMatch = 0;
constexpr int kIsRep = kIsMatch + kStates * kPosStatesMax;
constexpr int kIsRepG0 = kIsRep + kStates;
constexpr int kIsRepG1 = kIsRepG0 + kStates;
constexpr int kIsRepG2 = kIsRepG1 + kStates;
constexpr int kIsRep0Long = kIsRepG2 + kStates;
constexpr int kPosSlot = kIsRep0Long + kStates * kPosStatesMax;
constexpr int kSpecPos = kPosSlot + 4 * 64;
constexpr int kAlign = kSpecPos + kFullDistances - kEndPosModel;
// A length coder: choice, choice 2, 16 low trees of 8, 16 middle trees of 8, one high tree of 256.
constexpr int kLenChoice2 = 1, kLenLow = 2, kLenMid = kLenLow + 16 * 8, kLenHigh = kLenMid + 16 * 8;
constexpr int kLenCoderSize = kLenHigh + 256;
constexpr int kLenCoder = kAlign + (1 << kAlignBits);
constexpr int kRepLenCoder = kLenCoder + kLenCoderSize;
constexpr int kLiteral = kRepLenCoder + kLenCoderSize;

[[noreturn]] void Damaged() { throw ELZMADataError(kMsgLZMAData); }

// The size-optimised build leaves inlining to the compiler and has one bit decoder.
#ifdef __OPTIMIZE_SIZE__
#define ZUT_INLINE
constexpr bool kBranchFreeLiterals = false;
#else
#define ZUT_INLINE __attribute__((always_inline))
constexpr bool kBranchFreeLiterals = true;
#endif

inline uint32_t GetU32BE(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

std::string LZMADictionaryMessage(uint32_t size, uint32_t limit) {
  return "LZMA dictionary of " + DecimalText(size) + " bytes is larger than the " +
         DecimalText(limit >> 20) + " MiB this program expands with";
}

struct TLZMADecoder::TState {
  uint32_t MaxDictionary = kMaxLZMADictionary;
  int MaxContextBits = 12;
  bool Started = false;
  int Lc = 0, Lp = 0, Pb = 0;
  std::vector<uint16_t> Probs;
  uint8_t* Dict = nullptr;
  uint32_t DictSize = 0;
  uint32_t Window = 0;    // the buffer's size: the dictionary and kCopyBlock bytes
  uint32_t Pos = 0;       // next write position in Dict
  uint32_t Total = 0;     // bytes decoded, wrapping (only its low bits and its reach matter)
  bool Full = false;      // the window has wrapped at least once
  uint32_t Range = 0, Code = 0;
  uint32_t State = 0;
  uint32_t Rep[4] = {};
  uint32_t Pending = 0;   // bytes of the current match still to copy
  int64_t Consumed = 0;
  // The x86 filter of the entry being produced, and its bytes not yet final.
  TX86Filter Filter;
  uint32_t FilterPos = 0;
  size_t Staged = 0;
  uint8_t Stage[kStageSize];
  ~TState() { delete[] Dict; }

  // Hands n decoded bytes on: to the context, or through the filter's staging buffer.
  void Flush(TCodecContext& ctx, const uint8_t* from, size_t n, bool x86, bool last);
};

TLZMADecoder::TLZMADecoder(uint32_t maxDictionary, int maxContextBits) : S(new TState) {
  S->MaxDictionary = maxDictionary;
  S->MaxContextBits = maxContextBits;
}
TLZMADecoder::~TLZMADecoder() = default;

int64_t TLZMADecoder::InputConsumed() const { return S->Consumed; }

void TLZMADecoder::TState::Flush(TCodecContext& ctx, const uint8_t* from, size_t n, bool x86,
                                 bool last) {
  if (!x86) {
    ctx.WriteCodecBytes(from, n);
    return;
  }
  for (;;) {
    const size_t take = std::min(n, kStageSize - Staged);
    std::memcpy(Stage + Staged, from, take);
    Staged += take;
    from += take;
    n -= take;
    if (n == 0 && !last) return;  // more bytes of this entry follow
    size_t done = X86Convert(Filter, Stage, Staged, FilterPos, false);
    if (n == 0) done = Staged;  // the entry's last few bytes stay as they are
    ctx.WriteCodecBytes(Stage, done);
    std::memmove(Stage, Stage + done, Staged - done);
    Staged -= done;
    FilterPos += static_cast<uint32_t>(done);
    if (n == 0) return;
  }
}

namespace {

// The byte after the end of the input chunk that [run, in) was taken from: those bytes are
// counted and skipped, and the byte is read through the context, which refills its buffer (or
// gives 0 and sets EndOfInput). Out of line: it runs once per chunk.
[[gnu::noinline]] uint8_t NextChunkByte(TCodecContext& ctx, int64_t& consumed, const uint8_t* run,
                                        const uint8_t* in) {
  const int32_t taken = static_cast<int32_t>(in - run);
  ctx.SkipInput(taken);
  consumed += taken + 1;
  return ctx.ReadCodecByte();
}

}  // namespace

void TLZMADecoder::Expand(TCodecContext& ctx, int32_t size, bool x86) {
  TState& s = *S;
  if (!s.Started) {
    uint8_t head[kLZMAPropsSize + 5];
    for (auto& b : head) b = ctx.ReadCodecByte();
    s.Consumed += sizeof head;
    if (ctx.EndOfInput) return;  // an abort, or no stream at all: nothing produced
    if (head[0] >= 9 * 5 * 5) Damaged();
    s.Lc = head[0] % 9;
    s.Lp = head[0] / 9 % 5;
    s.Pb = head[0] / 45;
    const uint32_t dict = GetU32(head + 1);
    if (dict > s.MaxDictionary)
      throw ELZMADictionaryError(LZMADictionaryMessage(dict, s.MaxDictionary));
    if (s.Lc + s.Lp > s.MaxContextBits) Damaged();
    // The coder's first byte is always 0; its code starts below its range.
    s.Range = 0xFFFFFFFFu;
    s.Code = GetU32BE(head + kLZMAPropsSize + 1);
    if (head[kLZMAPropsSize] != 0 || s.Code == s.Range) Damaged();
    s.DictSize = std::max(dict, kMinDictionary);
    s.Window = s.DictSize + kCopyBlock;
    s.Dict = new (std::nothrow) uint8_t[s.Window];
    if (!s.Dict) throw ELZMADictionaryError(LZMADictionaryMessage(dict, s.MaxDictionary));
    s.Dict[s.Window - 1] = 0;  // the byte before the first one, for the first literal's context
    s.Probs.assign(static_cast<size_t>(kLiteral + (0x300 << (s.Lc + s.Lp))), kProbInit);
    s.Started = true;
  }

  uint16_t* const p = s.Probs.data();
  uint8_t* const dict = s.Dict;
  const uint32_t dictSize = s.DictSize, window = s.Window;
  const uint32_t pbMask = (1u << s.Pb) - 1, lpMask = (1u << s.Lp) - 1;
  const int lc = s.Lc;
  uint32_t range = s.Range, code = s.Code;
  uint32_t pos = s.Pos, total = s.Total, state = s.State, pending = s.Pending;
  uint32_t rep0 = s.Rep[0], rep1 = s.Rep[1], rep2 = s.Rep[2], rep3 = s.Rep[3];
  bool full = s.Full;
  uint32_t flushed = pos;
  uint32_t left = static_cast<uint32_t>(std::max(size, 0));
  s.Filter = TX86Filter{};
  s.FilterPos = 0;
  s.Staged = 0;
  // The compressed bytes: [in, inEnd) is what the context's buffer still holds, run where this
  // stretch of it began.
  const uint8_t* in = ctx.InputCursor();
  const uint8_t* inEnd = in + ctx.BufferedInput();
  const uint8_t* run = in;

  auto normalize = [&]() ZUT_INLINE {
    if (range < kTop) {
      range <<= 8;
      if (in != inEnd) {
        code = (code << 8) | *in++;
      } else {
        code = (code << 8) | NextChunkByte(ctx, s.Consumed, run, in);
        run = in = ctx.InputCursor();
        inEnd = in + ctx.BufferedInput();
      }
    }
  };
  auto bit = [&](uint16_t& prob) ZUT_INLINE -> uint32_t {
    const uint32_t pr = prob;
    const uint32_t bound = (range >> kBitModelBits) * pr;
    uint32_t b;
    if (code < bound) {
      range = bound;
      prob = static_cast<uint16_t>(pr + (((1u << kBitModelBits) - pr) >> kMoveBits));
      b = 0;
    } else {
      range -= bound;
      code -= bound;
      prob = static_cast<uint16_t>(pr - (pr >> kMoveBits));
      b = 1;
    }
    normalize();
    return b;
  };
  // The same as bit, without a branch on the bit, for the literals' bits, which are the least
  // predictable: the probability moves toward 31 or 2048 by a 32nd of the way.
  auto flatBit = [&](uint16_t& prob) ZUT_INLINE -> uint32_t {
    if constexpr (!kBranchFreeLiterals) return bit(prob);
    const uint32_t pr = prob;
    const uint32_t bound = (range >> kBitModelBits) * pr;
    const uint32_t b = code >= bound;
    const uint32_t m = 0u - b;
    range = bound + (m & (range - bound - bound));
    code -= bound & m;
    const uint32_t target = (1u << kBitModelBits) - (((1u << kBitModelBits) - 31) & m);
    prob = static_cast<uint16_t>(pr + static_cast<uint32_t>(static_cast<int32_t>(target - pr) >> kMoveBits));
    normalize();
    return b;
  };
  auto tree = [&](uint16_t* probs, int bits) ZUT_INLINE -> uint32_t {
    uint32_t m = 1;
    for (int i = 0; i < bits; ++i) m = (m << 1) | bit(probs[m]);
    return m - (1u << bits);
  };
  // Hands dict[flushed, pos) on and starts the window again when it is full.
  auto wrap = [&]() ZUT_INLINE {
    if (pos == window) {
      s.Flush(ctx, dict + flushed, pos - flushed, x86, false);
      pos = flushed = 0;
      full = true;
    }
  };

  while (left > 0) {
    if (pending > 0) {
      // Copies from distance rep0 + 1, which was checked against what the window holds.
      uint32_t n = std::min(pending, left);
      pending -= n;
      left -= n;
      total += n;
      const uint32_t dist = rep0 + 1;
      uint32_t from = pos >= dist ? pos - dist : pos + window - dist;
      if (dist >= kCopyBlock && pos + n + kCopyBlock <= window &&
          from + n + kCopyBlock <= window) {
        // Neither end wraps, and a block never reads bytes that this copy has still to write.
        uint8_t* d = dict + pos;
        const uint8_t* f = dict + from;
        pos += n;
        do {
          std::memcpy(d, f, kCopyBlock);
          d += kCopyBlock;
          f += kCopyBlock;
        } while (d < dict + pos);
        continue;
      }
      while (n > 0) {
        const uint32_t take = std::min({n, window - pos, window - from});
        uint8_t* d = dict + pos;
        const uint8_t* f = dict + from;
        for (uint32_t i = 0; i < take; ++i) d[i] = f[i];  // overlapping: byte by byte, forward
        pos += take;
        from += take;
        n -= take;
        if (from == window) from = 0;
        wrap();
      }
      continue;
    }
    if (ctx.EndOfInput) break;
    const uint32_t posState = total & pbMask;
    if (!bit(p[kIsMatch + state * kPosStatesMax + posState])) {
      const uint32_t prev = dict[(pos > 0 ? pos : window) - 1];
      uint16_t* probs = p + kLiteral + 0x300 * (((total & lpMask) << lc) + (prev >> (8 - lc)));
      uint32_t sym = 1;
      if (state >= kLitStates) {
        // After a match the byte at rep0 predicts the literal, bit by bit, until they differ:
        // offs stays 0x100 while they agree and becomes 0 at the first difference.
        const uint32_t dist = rep0 + 1;
        uint32_t match = dict[pos >= dist ? pos - dist : pos + window - dist];
        uint32_t offs = 0x100;
        do {
          match <<= 1;
          const uint32_t matchBit = match & offs;
          const uint32_t b = flatBit(probs[offs + matchBit + sym]);
          sym = (sym << 1) | b;
          offs &= b ? matchBit : ~matchBit;
        } while (sym < 0x100);
      } else {
        do sym = (sym << 1) | flatBit(probs[sym]);
        while (sym < 0x100);
      }
      dict[pos++] = static_cast<uint8_t>(sym);
      ++total;
      --left;
      wrap();
      state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
      continue;
    }
    uint16_t* lenCoder;
    const bool rep = bit(p[kIsRep + state]);
    if (!rep) {
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      state = state < kLitStates ? 7 : 10;
      lenCoder = p + kLenCoder;
    } else {
      // A repeated distance needs at least one byte; every distance in rep0 to rep3 was
      // checked when it was decoded (or is 0).
      if (pos == 0 && !full) Damaged();
      if (!bit(p[kIsRepG0 + state])) {
        if (!bit(p[kIsRep0Long + state * kPosStatesMax + posState])) {
          state = state < kLitStates ? 9 : 11;
          pending = 1;
          continue;
        }
      } else {
        uint32_t d;
        if (!bit(p[kIsRepG1 + state])) {
          d = rep1;
        } else {
          if (!bit(p[kIsRepG2 + state])) {
            d = rep2;
          } else {
            d = rep3;
            rep3 = rep2;
          }
          rep2 = rep1;
        }
        rep1 = rep0;
        rep0 = d;
      }
      state = state < kLitStates ? 8 : 11;
      lenCoder = p + kRepLenCoder;
    }
    // The length: 2 to 9, 10 to 17 or 18 to 273, each range from a tree of its own.
    uint16_t* lenTree = lenCoder + kLenHigh;
    int lenBits = 8;
    uint32_t len = 2 + 16;
    if (!bit(lenCoder[0])) {
      lenTree = lenCoder + kLenLow + posState * 8;
      lenBits = 3;
      len = 2;
    } else if (!bit(lenCoder[kLenChoice2])) {
      lenTree = lenCoder + kLenMid + posState * 8;
      lenBits = 3;
      len = 2 + 8;
    }
    len += tree(lenTree, lenBits);
    if (!rep) {
      const uint32_t slot = tree(p + kPosSlot + std::min<uint32_t>(len - 2, 3) * 64, 6);
      if (slot < 4) {
        rep0 = slot;
      } else {
        const int direct = static_cast<int>(slot >> 1) - 1;
        rep0 = (2 | (slot & 1)) << direct;
        uint16_t* low = p + kSpecPos + rep0 - slot - 1;
        int lowBits = direct;
        if (slot >= kEndPosModel) {
          // The middle bits at even odds, the low four from the align tree.
          uint32_t v = 0;
          for (int i = kAlignBits; i < direct; ++i) {
            range >>= 1;
            const uint32_t b = code >= range ? 1u : 0u;
            code -= range & (0u - b);
            v = (v << 1) | b;
            normalize();
          }
          rep0 += v << kAlignBits;
          low = p + kAlign;
          lowBits = kAlignBits;
        }
        uint32_t m = 1;
        for (int i = 0; i < lowBits; ++i) {
          const uint32_t b = bit(low[m]);
          m = (m << 1) | b;
          rep0 |= b << i;
        }
      }
      // The end marker (distance 2^32 - 1) cannot stand inside an entry: the sizes say more follows.
      if (rep0 >= (full ? dictSize : pos)) Damaged();
    }
    pending = len;
  }
  s.Flush(ctx, dict + flushed, pos - flushed, x86, true);
  ctx.SkipInput(static_cast<int32_t>(in - run));
  s.Consumed += in - run;

  s.Pos = pos;
  s.Total = total;
  s.Full = full;
  s.State = state;
  s.Pending = pending;
  s.Rep[0] = rep0;
  s.Rep[1] = rep1;
  s.Rep[2] = rep2;
  s.Rep[3] = rep3;
  s.Range = range;
  s.Code = code;
}

}  // namespace zut
