// Every distance is checked against the bytes decoded so far and the dictionary before a byte is
// copied, so no stream can make the decoder read or write outside its buffers. The dictionary is
// the output buffer: bytes are decoded into it and handed to the codec context (or first to the
// x86 filter) when it wraps and when an entry ends.
#include "compress/lzma_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/bytes.h"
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

inline uint32_t GetU32BE(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

std::string LZMADictionaryMessage(uint32_t size) {
  return "LZMA dictionary of " + std::to_string(size) + " bytes is larger than the " +
         std::to_string(kMaxLZMADictionary >> 20) + " MiB this program expands with";
}

struct TLZMADecoder::TState {
  bool Started = false;
  int Lc = 0, Lp = 0, Pb = 0;
  std::vector<uint16_t> Probs;
  uint8_t* Dict = nullptr;
  uint32_t DictSize = 0;
  uint32_t Pos = 0;       // next write position in Dict
  uint32_t Total = 0;     // bytes decoded, wrapping (only its low bits and its reach matter)
  bool Full = false;      // the dictionary has wrapped at least once
  uint32_t Range = 0, Code = 0;
  uint32_t State = 0;
  uint32_t Rep[4] = {};
  uint32_t Pending = 0;   // bytes of the current match still to copy
  int64_t Consumed = 0;
  uint8_t Stage[kStageSize];
  ~TState() { delete[] Dict; }
};

TLZMADecoder::TLZMADecoder() : S(new TState) {}
TLZMADecoder::~TLZMADecoder() = default;

int64_t TLZMADecoder::InputConsumed() const { return S->Consumed; }

namespace {

// The range decoder and the state of one Expand call, in locals the compiler keeps in registers.
struct TCoder {
  TCodecContext& Ctx;
  uint32_t Range, Code;
  int64_t Consumed;

  inline uint8_t Next() {
    ++Consumed;
    return Ctx.ReadCodecByte();
  }
  inline void Normalize() {
    if (Range < kTop) {
      Range <<= 8;
      Code = (Code << 8) | Next();
    }
  }
  inline uint32_t Bit(uint16_t& p) {
    const uint32_t bound = (Range >> kBitModelBits) * p;
    uint32_t bit;
    if (Code < bound) {
      Range = bound;
      p = static_cast<uint16_t>(p + (((1u << kBitModelBits) - p) >> kMoveBits));
      bit = 0;
    } else {
      Range -= bound;
      Code -= bound;
      p = static_cast<uint16_t>(p - (p >> kMoveBits));
      bit = 1;
    }
    Normalize();
    return bit;
  }
  // The same as Bit, without a branch on the bit: tree bits are the coder's least predictable.
  inline uint32_t FlatBit(uint16_t& p) {
    const uint32_t prob = p;
    const uint32_t bound = (Range >> kBitModelBits) * prob;
    const uint32_t bit = Code >= bound ? 1u : 0u;
    Range = bit ? Range - bound : bound;
    Code -= bit ? bound : 0;
    p = static_cast<uint16_t>(bit ? prob - (prob >> kMoveBits)
                                  : prob + (((1u << kBitModelBits) - prob) >> kMoveBits));
    Normalize();
    return bit;
  }
  inline uint32_t Tree(uint16_t* probs, int bits) {
    uint32_t m = 1;
    for (int i = 0; i < bits; ++i) m = (m << 1) | FlatBit(probs[m]);
    return m - (1u << bits);
  }
  inline uint32_t ReverseTree(uint16_t* probs, int bits) {
    uint32_t m = 1, sym = 0;
    for (int i = 0; i < bits; ++i) {
      const uint32_t b = Bit(probs[m]);
      m = (m << 1) | b;
      sym |= b << i;
    }
    return sym;
  }
  uint32_t Direct(int bits) {
    uint32_t v = 0;
    for (int i = 0; i < bits; ++i) {
      Range >>= 1;
      const uint32_t b = Code >= Range ? 1u : 0u;
      Code -= Range & (0u - b);
      v = (v << 1) | b;
      Normalize();
    }
    return v;
  }
  inline uint32_t Length(uint16_t* c, uint32_t posState) {
    if (!Bit(c[0])) return Tree(c + kLenLow + posState * 8, 3);
    if (!Bit(c[kLenChoice2])) return 8 + Tree(c + kLenMid + posState * 8, 3);
    return 16 + Tree(c + kLenHigh, 8);
  }
};

}  // namespace

void TLZMADecoder::Expand(TCodecContext& ctx, int32_t size, bool x86) {
  TState& s = *S;
  TCoder rc{ctx, s.Range, s.Code, s.Consumed};
  if (!s.Started) {
    uint8_t head[kLZMAPropsSize + 5];
    for (auto& b : head) b = rc.Next();
    if (ctx.EndOfInput) return;  // an abort, or no stream at all: nothing produced
    if (head[0] >= 9 * 5 * 5) Damaged();
    s.Lc = head[0] % 9;
    s.Lp = head[0] / 9 % 5;
    s.Pb = head[0] / 45;
    const uint32_t dict = GetU32(head + 1);
    if (dict > kMaxLZMADictionary) throw ELZMADictionaryError(LZMADictionaryMessage(dict));
    // The coder's first byte is always 0; its code starts below its range.
    rc.Range = 0xFFFFFFFFu;
    rc.Code = GetU32BE(head + kLZMAPropsSize + 1);
    if (head[kLZMAPropsSize] != 0 || rc.Code == rc.Range) Damaged();
    s.DictSize = std::max(dict, kMinDictionary);
    s.Dict = new (std::nothrow) uint8_t[s.DictSize];
    if (!s.Dict) throw ELZMADictionaryError(LZMADictionaryMessage(dict));
    s.Probs.assign(static_cast<size_t>(kLiteral + (0x300 << (s.Lc + s.Lp))), kProbInit);
    s.Started = true;
  }

  uint16_t* const p = s.Probs.data();
  uint8_t* const dict = s.Dict;
  const uint32_t dictSize = s.DictSize;
  const uint32_t pbMask = (1u << s.Pb) - 1, lpMask = (1u << s.Lp) - 1;
  const int lc = s.Lc;
  uint32_t pos = s.Pos, total = s.Total, state = s.State, pending = s.Pending;
  uint32_t rep0 = s.Rep[0], rep1 = s.Rep[1], rep2 = s.Rep[2], rep3 = s.Rep[3];
  bool full = s.Full;
  uint32_t flushed = pos;
  uint32_t left = static_cast<uint32_t>(std::max(size, 0));
  TX86Filter filter;
  uint32_t filterPos = 0;
  size_t staged = 0;

  // Hands dict[flushed, pos) on: to the context, or through the filter's staging buffer.
  auto flush = [&](bool last) {
    const uint8_t* from = dict + flushed;
    size_t n = pos - flushed;
    flushed = pos;
    if (!x86) {
      ctx.WriteCodecBytes(from, n);
      return;
    }
    for (;;) {
      const size_t take = std::min(n, kStageSize - staged);
      std::memcpy(s.Stage + staged, from, take);
      staged += take;
      from += take;
      n -= take;
      if (n == 0 && !last) return;  // more bytes of this entry follow
      size_t done = X86Convert(filter, s.Stage, staged, filterPos, false);
      if (n == 0) done = staged;  // the entry's last few bytes stay as they are
      ctx.WriteCodecBytes(s.Stage, done);
      std::memmove(s.Stage, s.Stage + done, staged - done);
      staged -= done;
      filterPos += static_cast<uint32_t>(done);
      if (n == 0) return;
    }
  };
  // Copies len bytes from distance rep0 + 1; the caller has checked the distance.
  auto copy = [&](uint32_t len) {
    uint32_t from = pos >= rep0 + 1 ? pos - rep0 - 1 : pos + dictSize - rep0 - 1;
    while (len > 0) {
      const uint32_t run = std::min({len, dictSize - pos, dictSize - from});
      uint8_t* d = dict + pos;
      const uint8_t* f = dict + from;
      if (rep0 + 1 >= run)
        std::memcpy(d, f, run);
      else
        for (uint32_t i = 0; i < run; ++i) d[i] = f[i];  // overlapping: byte by byte, forward
      pos += run;
      from += run;
      total += run;
      len -= run;
      if (from == dictSize) from = 0;
      if (pos == dictSize) {
        flush(false);
        pos = flushed = 0;
        full = true;
      }
    }
  };
  auto reach = [&] { return full ? dictSize : pos; };

  while (left > 0) {
    if (pending > 0) {
      const uint32_t n = std::min(pending, left);
      copy(n);
      pending -= n;
      left -= n;
      continue;
    }
    if (ctx.EndOfInput) break;
    const uint32_t posState = total & pbMask;
    if (!rc.Bit(p[kIsMatch + state * kPosStatesMax + posState])) {
      const uint8_t prev = (pos > 0 || full) ? dict[pos > 0 ? pos - 1 : dictSize - 1] : 0;
      uint16_t* probs = p + kLiteral + 0x300 * (((total & lpMask) << lc) + (prev >> (8 - lc)));
      uint32_t sym = 1;
      if (state >= kLitStates) {
        // After a match the byte at rep0 predicts the literal, bit by bit, until they differ.
        uint32_t match = dict[pos >= rep0 + 1 ? pos - rep0 - 1 : pos + dictSize - rep0 - 1];
        do {
          const uint32_t matchBit = (match >> 7) & 1;
          match <<= 1;
          const uint32_t bit = rc.FlatBit(probs[0x100 + (matchBit << 8) + sym]);
          sym = (sym << 1) | bit;
          if (bit != matchBit) break;
        } while (sym < 0x100);
      }
      while (sym < 0x100) sym = (sym << 1) | rc.FlatBit(probs[sym]);
      dict[pos++] = static_cast<uint8_t>(sym);
      ++total;
      --left;
      if (pos == dictSize) {
        flush(false);
        pos = flushed = 0;
        full = true;
      }
      state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
      continue;
    }
    uint32_t len;
    if (!rc.Bit(p[kIsRep + state])) {
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      len = rc.Length(p + kLenCoder, posState);
      state = state < kLitStates ? 7 : 10;
      const uint32_t slot = rc.Tree(p + kPosSlot + std::min<uint32_t>(len, 3) * 64, 6);
      if (slot < 4) {
        rep0 = slot;
      } else {
        const int direct = static_cast<int>(slot >> 1) - 1;
        rep0 = (2 | (slot & 1)) << direct;
        if (slot < kEndPosModel) {
          rep0 += rc.ReverseTree(p + kSpecPos + rep0 - slot - 1, direct);
        } else {
          rep0 += rc.Direct(direct - kAlignBits) << kAlignBits;
          rep0 += rc.ReverseTree(p + kAlign, kAlignBits);
        }
      }
      // The end marker (distance 2^32 - 1) cannot stand inside an entry: the sizes say more follows.
      if (rep0 >= reach()) Damaged();
    } else {
      if (reach() == 0) Damaged();
      if (!rc.Bit(p[kIsRepG0 + state])) {
        if (!rc.Bit(p[kIsRep0Long + state * kPosStatesMax + posState])) {
          state = state < kLitStates ? 9 : 11;
          copy(1);
          --left;
          continue;
        }
      } else {
        uint32_t d;
        if (!rc.Bit(p[kIsRepG1 + state])) {
          d = rep1;
        } else {
          if (!rc.Bit(p[kIsRepG2 + state])) {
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
      len = rc.Length(p + kRepLenCoder, posState);
      state = state < kLitStates ? 8 : 11;
    }
    len += 2;
    const uint32_t n = std::min(len, left);
    copy(n);
    left -= n;
    pending = len - n;
  }
  flush(true);

  s.Pos = pos;
  s.Total = total;
  s.Full = full;
  s.State = state;
  s.Pending = pending;
  s.Rep[0] = rep0;
  s.Rep[1] = rep1;
  s.Rep[2] = rep2;
  s.Rep[3] = rep3;
  s.Range = rc.Range;
  s.Code = rc.Code;
  s.Consumed = rc.Consumed;
}

}  // namespace zut
