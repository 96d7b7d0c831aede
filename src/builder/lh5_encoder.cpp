// -lh5- encoder: LZSS over an 8 KiB window with per-block canonical Huffman codes.
//
// The input is taken in chunks. For every position of a chunk a hash-chain match finder records
// the nearest match of each useful length; a shortest-path parse over those matches then picks
// literals and matches by their price in bits. A first parse with estimated prices gives symbols
// from which the chunk is cut into blocks (adjacent pieces are merged while that saves bits);
// each block is then parsed again with the prices of its own codes and written.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <queue>

#include "builder/encoders.h"

namespace zut {

namespace {

constexpr int kWindow = 8192;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
constexpr int kNumLit = 510;  // literals 0..255, lengths 3..256 as 256..509
constexpr int kNumDist = 14;  // distance codes
constexpr int kNumPre = 19;   // pre-code symbols
constexpr int kMaxCodeLen = 16;
constexpr int kMaxBlockSymbols = 65535;

// Tuning: chunk of input parsed at once, chain depth, a match length that is taken at once.
constexpr size_t kChunk = 1 << 20;
constexpr int kMaxDepth = 32;
constexpr size_t kCycle = kWindow + 1;
constexpr int kNiceLength = 96;
constexpr int kMaxMatchesPerPos = 16;
constexpr int kHashBits = 16;
constexpr int kPieceSymbols = 1024;  // granularity of block splitting

// Prices are in 1/16 bit.
constexpr uint32_t kPriceScale = 16;

struct TMatch {
  uint16_t Len;
  uint16_t Dist;  // 1..8192
};

struct TSymbol {
  uint16_t Sym;   // literal byte, or 253 + match length
  uint16_t Dist;  // match distance 1..8192 (0 for a literal)
};

inline int DistSlot(int dist) { return std::bit_width(static_cast<unsigned>(dist - 1)); }

// MSB-first bit writer; the last byte is padded with zero bits.
class TBitWriter {
 public:
  explicit TBitWriter(std::vector<uint8_t>& out) : Out(out) {}
  void Put(int n, uint32_t v) {
    if (n == 0) return;
    Acc = (Acc << n) | (v & ((1u << n) - 1));
    Count += n;
    Bits += n;
    while (Count >= 8) {
      Count -= 8;
      Out.push_back(static_cast<uint8_t>(Acc >> Count));
    }
  }
  void Flush() {
    if (Count > 0) Out.push_back(static_cast<uint8_t>(Acc << (8 - Count)));
    Count = 0;
  }
  uint64_t Bits = 0;

 private:
  std::vector<uint8_t>& Out;
  uint64_t Acc = 0;
  int Count = 0;
};

// Huffman code lengths of at most kMaxCodeLen bits; a complete code whenever two or more symbols
// occur. A single symbol gets length 0 as well: blocks send it in the single-value form.
void BuildLengths(const uint32_t* freq, int n, uint8_t* len) {
  std::fill(len, len + n, 0);
  std::vector<uint32_t> f(freq, freq + n);
  int used = 0;
  for (int i = 0; i < n; ++i) used += f[i] != 0;
  if (used < 2) return;
  for (;;) {
    // Nodes 0..n-1 are leaves; parents follow.
    std::vector<int> parent(2 * n, -1);
    using TNode = std::pair<uint64_t, int>;
    std::priority_queue<TNode, std::vector<TNode>, std::greater<TNode>> heap;
    for (int i = 0; i < n; ++i)
      if (f[i]) heap.push({f[i], i});
    int next = n;
    while (heap.size() > 1) {
      auto a = heap.top();
      heap.pop();
      auto b = heap.top();
      heap.pop();
      parent[a.second] = next;
      parent[b.second] = next;
      heap.push({a.first + b.first, next});
      ++next;
    }
    int maxLen = 0;
    std::vector<uint8_t> depth(next, 0);
    for (int i = next - 2; i >= 0; --i)
      if (parent[i] >= 0) depth[i] = static_cast<uint8_t>(depth[parent[i]] + 1);
    for (int i = 0; i < n; ++i)
      if (f[i]) {
        len[i] = depth[i];
        maxLen = std::max<int>(maxLen, depth[i]);
      }
    if (maxLen <= kMaxCodeLen) return;
    for (int i = 0; i < n; ++i)
      if (f[i]) f[i] = (f[i] >> 1) | 1;
  }
}

// Canonical codes in the order the decoder assigns them: by length, then by symbol.
void MakeCodes(const uint8_t* len, int n, uint16_t* code) {
  uint32_t count[kMaxCodeLen + 2] = {};
  for (int i = 0; i < n; ++i) count[len[i]]++;
  count[0] = 0;
  uint32_t next[kMaxCodeLen + 2] = {};
  uint32_t c = 0;
  for (int k = 1; k <= kMaxCodeLen; ++k) {
    c = (c + count[k - 1]) << 1;
    next[k] = c;
  }
  for (int i = 0; i < n; ++i)
    if (len[i]) code[i] = static_cast<uint16_t>(next[len[i]]++);
}

// A length of the pre-code or distance code: 3 bits, 7 extended by unary 1-bits and a 0-bit.
void PutSmallLength(TBitWriter& w, int l) {
  if (l < 7) {
    w.Put(3, static_cast<uint32_t>(l));
  } else {
    w.Put(3, 7);
    for (int k = 7; k < l; ++k) w.Put(1, 1);
    w.Put(1, 0);
  }
}

int UsedCount(const uint8_t* len, int n) {
  int last = n;
  while (last > 0 && len[last - 1] == 0) --last;
  return last;
}

int SingleSymbol(const uint32_t* freq, int n) {
  int s = -1;
  for (int i = 0; i < n; ++i)
    if (freq[i]) {
      if (s >= 0) return -1;
      s = i;
    }
  return s < 0 ? 0 : s;
}

// The codes of one block and its header.
struct TBlockCodes {
  uint8_t LitLen[kNumLit] = {};
  uint16_t LitCode[kNumLit] = {};
  uint8_t DistLen[kNumDist] = {};
  uint16_t DistCode[kNumDist] = {};
  int LitSingle = -1;   // the one literal/length symbol of a single-value block
  int DistSingle = -1;  // the one distance code, or 0 when the block has no match

  void Build(const uint32_t* litFreq, const uint32_t* distFreq) {
    BuildLengths(litFreq, kNumLit, LitLen);
    BuildLengths(distFreq, kNumDist, DistLen);
    LitSingle = UsedCount(LitLen, kNumLit) == 0 ? SingleSymbol(litFreq, kNumLit) : -1;
    DistSingle = UsedCount(DistLen, kNumDist) == 0 ? SingleSymbol(distFreq, kNumDist) : -1;
    MakeCodes(LitLen, kNumLit, LitCode);
    MakeCodes(DistLen, kNumDist, DistCode);
  }

  void WriteHeader(TBitWriter& w, int blockSize) const {
    w.Put(16, static_cast<uint32_t>(blockSize));
    if (LitSingle >= 0) {
      w.Put(5, 0);
      w.Put(5, 0);
      w.Put(9, 0);
      w.Put(9, static_cast<uint32_t>(LitSingle));
    } else {
      // The literal/length lengths as pre-code symbols: 0 one zero, 1 a run of 3..18 zeros
      // (4 bits), 2 a run of 20.. zeros (9 bits), 3..18 the lengths 1..16.
      int n = UsedCount(LitLen, kNumLit);
      std::vector<std::pair<uint8_t, uint16_t>> items;
      uint32_t preFreq[kNumPre] = {};
      for (int i = 0; i < n;) {
        if (LitLen[i] != 0) {
          items.push_back({static_cast<uint8_t>(LitLen[i] + 2), 0});
          ++i;
          continue;
        }
        int run = 0;
        while (i + run < n && LitLen[i + run] == 0) ++run;
        i += run;
        if (run <= 2) {
          for (int k = 0; k < run; ++k) items.push_back({0, 0});
        } else if (run <= 18) {
          items.push_back({1, static_cast<uint16_t>(run - 3)});
        } else if (run == 19) {
          items.push_back({0, 0});
          items.push_back({1, 15});
        } else {
          items.push_back({2, static_cast<uint16_t>(run - 20)});
        }
      }
      for (auto& it : items) preFreq[it.first]++;
      uint8_t preLen[kNumPre];
      uint16_t preCode[kNumPre] = {};
      BuildLengths(preFreq, kNumPre, preLen);
      MakeCodes(preLen, kNumPre, preCode);
      int pn = UsedCount(preLen, kNumPre);
      if (pn == 0) {
        w.Put(5, 0);
        w.Put(5, static_cast<uint32_t>(SingleSymbol(preFreq, kNumPre)));
      } else {
        w.Put(5, static_cast<uint32_t>(pn));
        for (int i = 0; i < pn;) {
          PutSmallLength(w, preLen[i]);
          ++i;
          if (i == 3) {
            int z = 0;
            while (z < 3 && i + z < pn && preLen[i + z] == 0) ++z;
            w.Put(2, static_cast<uint32_t>(z));
            i += z;
          }
        }
      }
      w.Put(9, static_cast<uint32_t>(n));
      for (auto& it : items) {
        w.Put(preLen[it.first], preCode[it.first]);
        if (it.first == 1) w.Put(4, it.second);
        if (it.first == 2) w.Put(9, it.second);
      }
    }
    if (DistSingle >= 0) {
      w.Put(4, 0);
      w.Put(4, static_cast<uint32_t>(DistSingle));
    } else {
      int n = UsedCount(DistLen, kNumDist);
      w.Put(4, static_cast<uint32_t>(n));
      for (int i = 0; i < n; ++i) PutSmallLength(w, DistLen[i]);
    }
  }

  void WriteSymbol(TBitWriter& w, const TSymbol& s) const {
    if (LitSingle < 0) w.Put(LitLen[s.Sym], LitCode[s.Sym]);
    if (s.Sym >= 256) {
      int j = DistSlot(s.Dist);
      if (DistSingle < 0) w.Put(DistLen[j], DistCode[j]);
      if (j > 1) w.Put(j - 1, static_cast<uint32_t>(s.Dist - 1) - (1u << (j - 1)));
    }
  }
};

// Prices of a parse, in 1/16 bit.
struct TPrices {
  uint32_t Lit[kNumLit];
  uint32_t Dist[kWindow + 1];  // by distance 1..8192, extra bits included

  void SetDistCodePrices(const uint32_t* codePrice) {
    Dist[0] = 0;
    for (int d = 1; d <= kWindow; ++d) {
      int j = DistSlot(d);
      Dist[d] = codePrice[j] + static_cast<uint32_t>(j > 1 ? j - 1 : 0) * kPriceScale;
    }
  }

  // Estimates for a first parse: literals by their frequency in the chunk.
  void Estimate(const uint8_t* data, size_t n) {
    uint32_t freq[256] = {};
    for (size_t i = 0; i < n; ++i) freq[data[i]]++;
    for (int c = 0; c < 256; ++c) {
      double bits = freq[c] ? std::log2(static_cast<double>(n) / freq[c]) : 12.0;
      bits = std::clamp(bits, 2.0, 12.0) + 0.5;
      Lit[c] = static_cast<uint32_t>(bits * kPriceScale);
    }
    for (int l = kMinMatch; l <= kMaxMatch; ++l)
      Lit[l + 253] =
          static_cast<uint32_t>((4.0 + std::bit_width(static_cast<unsigned>(l - 2))) * kPriceScale);
    uint32_t codePrice[kNumDist];
    for (int j = 0; j < kNumDist; ++j) codePrice[j] = 4 * kPriceScale;
    SetDistCodePrices(codePrice);
  }

  // The prices of a block's own codes; symbols the codes lack get a long code.
  void FromCodes(const TBlockCodes& c) {
    for (int s = 0; s < kNumLit; ++s) {
      uint32_t l = c.LitSingle >= 0 ? (s == c.LitSingle ? 0 : 12) : c.LitLen[s];
      if (l == 0 && c.LitSingle < 0) l = s < 256 ? 12 : 13;
      Lit[s] = l * kPriceScale;
    }
    uint32_t codePrice[kNumDist];
    for (int j = 0; j < kNumDist; ++j) {
      uint32_t l = c.DistSingle >= 0 ? (j == c.DistSingle ? 0 : 7) : c.DistLen[j];
      if (l == 0 && c.DistSingle < 0) l = 7;
      codePrice[j] = l * kPriceScale;
    }
    SetDistCodePrices(codePrice);
  }
};

class TLh5Encoder {
 public:
  TLh5Encoder(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
      : Data(data), Size(size), Writer(out), Head(size_t{1} << kHashBits, 0), Son(2 * kCycle, 0) {}

  void Run() {
    bool havePrices = false;
    for (size_t start = 0; start < Size; start += kChunk) {
      size_t end = std::min(Size, start + kChunk);
      ChunkStart = start;
      FindMatches(start, end);
      if (!havePrices) FirstPrices.Estimate(Data + start, end - start);
      havePrices = true;
      std::vector<TSymbol> syms, refined;
      Parse(start, end, FirstPrices, syms, false);
      // Blocks cut from the first parse are parsed again with their own prices; the result is cut
      // once more, as the better parse shows the better cuts, and each block refined and written.
      for (int round = 0; round < kSplitRounds; ++round) {
        bool last = round + 1 == kSplitRounds;
        refined.clear();
        for (const TBlockRange& b : SplitBlocks(start, syms)) {
          std::vector<TSymbol> part(syms.begin() + static_cast<ptrdiff_t>(b.SymBegin),
                                    syms.begin() + static_cast<ptrdiff_t>(b.SymEnd));
          Refine(b.Begin, b.End, part);
          if (last)
            WriteBlocks(part);
          else
            refined.insert(refined.end(), part.begin(), part.end());
        }
        syms.swap(refined);
      }
    }
    Writer.Flush();
  }

 private:
  uint32_t Hash(size_t i) const {
    uint32_t v = (static_cast<uint32_t>(Data[i]) << 16) |
                 (static_cast<uint32_t>(Data[i + 1]) << 8) | Data[i + 2];
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  static size_t MatchLength(const uint8_t* p, const uint8_t* q, size_t from, size_t limit) {
    size_t l = from;
    while (l + 8 <= limit) {
      uint64_t a, b;
      std::memcpy(&a, p + l, 8);
      std::memcpy(&b, q + l, 8);
      if (a != b) return l + (std::countr_zero(a ^ b) >> 3);
      l += 8;
    }
    while (l < limit && p[l] == q[l]) ++l;
    return l;
  }

  // Puts position i at the root of its hash bucket's binary search tree (ordered by the bytes
  // that follow each position, newest at the top) and, when record is set, appends the nearest
  // match of each longer length met on the way down. Returns the longest length.
  int TreeStep(size_t i, size_t end, bool record) {
    size_t limit = std::min<size_t>(kMaxMatch, end - i);
    if (limit < kMinMatch) return 0;
    uint32_t h = Hash(i);
    uint32_t cur = Head[h];
    Head[h] = static_cast<uint32_t>(i + 1);
    size_t slot = i % kCycle;
    uint32_t* left = &Son[2 * slot];       // where the next smaller position hangs
    uint32_t* right = &Son[2 * slot + 1];  // where the next larger position hangs
    size_t lenLeft = 0, lenRight = 0;
    int best = kMinMatch - 1;
    const uint8_t* q = Data + i;
    for (int depth = kMaxDepth;; --depth) {
      size_t dist = cur == 0 ? 0 : i - (cur - 1);
      if (cur == 0 || dist > kWindow || depth == 0) {
        *left = *right = 0;
        break;
      }
      size_t c = cur - 1;
      uint32_t* pair = &Son[2 * (c % kCycle)];
      const uint8_t* p = Data + c;
      size_t len = MatchLength(p, q, std::min(lenLeft, lenRight), limit);
      if (static_cast<int>(len) > best) {
        best = static_cast<int>(len);
        if (record) {
          TMatch m{static_cast<uint16_t>(len), static_cast<uint16_t>(dist)};
          if (Matches.size() - PosMatches >= kMaxMatchesPerPos)
            Matches.back() = m;
          else
            Matches.push_back(m);
        }
      }
      if (len == limit) {
        // Equal as far as we compare: the new position takes this node's place.
        *left = pair[0];
        *right = pair[1];
        break;
      }
      if (p[len] < q[len]) {
        *left = cur;
        left = &pair[1];
        cur = *left;
        lenLeft = len;
      } else {
        *right = cur;
        right = &pair[0];
        cur = *right;
        lenRight = len;
      }
    }
    return best;
  }

  // Records, per position of [start, end), the nearest match of each longer length. Positions
  // inside a match of kNiceLength or more are not searched: the parse takes such a match at once.
  void FindMatches(size_t start, size_t end) {
    size_t n = end - start;
    MatchStart.assign(n + 1, 0);
    Matches.clear();
    size_t skipUntil = start;
    for (size_t i = start; i < end; ++i) {
      MatchStart[i - start] = static_cast<uint32_t>(Matches.size());
      PosMatches = Matches.size();
      bool search = i >= skipUntil;
      int best = TreeStep(i, end, search);
      if (search && best >= kNiceLength) skipUntil = i + static_cast<size_t>(best);
    }
    MatchStart[n] = static_cast<uint32_t>(Matches.size());
  }

  // The cheapest parse of [from, to) under the prices; matches are cut at to.
  // A rough parse (full = false) tries each match only at its whole length: it is fast and good
  // enough to show where blocks should be cut.
  void Parse(size_t from, size_t to, const TPrices& pr, std::vector<TSymbol>& out,
             bool full = true) {
    size_t n = to - from;
    Cost.assign(n + 1, UINT32_MAX);
    Step.assign(n + 1, TSymbol{0, 0});
    Cost[0] = 0;
    out.clear();
    size_t base = from - ChunkStart;
    size_t segStart = 0;  // where the path since the last forced match begins
    auto flush = [&](size_t upTo) {
      size_t first = out.size();
      for (size_t k = upTo; k > segStart;) {
        out.push_back(Step[k]);
        k -= Step[k].Sym < 256 ? 1 : Step[k].Sym - 253;
      }
      std::reverse(out.begin() + static_cast<ptrdiff_t>(first), out.end());
    };
    for (size_t i = 0; i < n; ++i) {
      uint32_t c0 = Cost[i];
      const TMatch* m = Matches.data() + MatchStart[base + i];
      const TMatch* mEnd = Matches.data() + MatchStart[base + i + 1];
      if (m != mEnd) {
        int longest = std::min<int>(mEnd[-1].Len, static_cast<int>(n - i));
        if (mEnd[-1].Len >= kNiceLength && longest == mEnd[-1].Len) {
          flush(i);
          out.push_back({static_cast<uint16_t>(longest + 253), mEnd[-1].Dist});
          segStart = i + longest;
          // Paths from before the match are dropped; the parse starts afresh behind it.
          size_t reach = std::min(n, i + kMaxMatch);
          for (size_t k = i + 1; k <= reach; ++k) Cost[k] = UINT32_MAX;
          Cost[segStart] = 0;
          i = segStart - 1;
          continue;
        }
      }
      uint32_t lc = c0 + pr.Lit[Data[from + i]];
      if (lc < Cost[i + 1]) {
        Cost[i + 1] = lc;
        Step[i + 1] = {Data[from + i], 0};
      }
      int len = kMinMatch;
      for (; m != mEnd; ++m) {
        int top = std::min<int>(m->Len, static_cast<int>(n - i));
        uint32_t dc = c0 + pr.Dist[m->Dist];
        if (!full) len = std::max(len, top);
        for (; len <= top; ++len) {
          uint32_t c = dc + pr.Lit[len + 253];
          if (c < Cost[i + len]) {
            Cost[i + len] = c;
            Step[i + len] = {static_cast<uint16_t>(len + 253), m->Dist};
          }
        }
      }
    }
    flush(n);
  }

  // Cuts the chunk into blocks: pieces of the first parse are merged while that saves bits.
  // Returns the block boundaries as input positions.
  struct TBlockRange {
    size_t Begin, End, SymBegin, SymEnd;
  };
  std::vector<TBlockRange> SplitBlocks(size_t start, const std::vector<TSymbol>& syms) {
    struct TPiece {
      size_t Begin, End;  // input positions
      size_t SymBegin;
      size_t Symbols;
      std::vector<uint32_t> Lit, Dist;
      double Bits;
    };
    std::vector<TPiece> pieces;
    size_t pos = start;
    for (size_t k = 0; k < syms.size();) {
      TPiece p{pos, pos, k, 0, std::vector<uint32_t>(kNumLit), std::vector<uint32_t>(kNumDist), 0};
      size_t e = std::min(syms.size(), k + kPieceSymbols);
      for (; k < e; ++k) {
        const TSymbol& s = syms[k];
        p.Lit[s.Sym]++;
        if (s.Sym >= 256) {
          p.Dist[DistSlot(s.Dist)]++;
          pos += s.Sym - 253;
        } else {
          pos += 1;
        }
      }
      p.End = pos;
      p.Symbols = e - p.SymBegin;
      p.Bits = BlockBits(p.Lit.data(), p.Dist.data());
      pieces.push_back(std::move(p));
    }
    std::vector<uint32_t> lit(kNumLit), dist(kNumDist);
    auto mergedBits = [&](const TPiece& a, const TPiece& b) {
      for (int s = 0; s < kNumLit; ++s) lit[s] = a.Lit[s] + b.Lit[s];
      for (int s = 0; s < kNumDist; ++s) dist[s] = a.Dist[s] + b.Dist[s];
      return BlockBits(lit.data(), dist.data());
    };
    std::vector<double> gain(pieces.size(), 0);  // gain[i]: merging pieces i and i+1
    auto evalGain = [&](size_t i) {
      if (i + 1 >= pieces.size() ||
          pieces[i].Symbols + pieces[i + 1].Symbols > kMaxBlockSymbols - kPieceSymbols) {
        gain[i] = -1;
        return;
      }
      gain[i] = pieces[i].Bits + pieces[i + 1].Bits - mergedBits(pieces[i], pieces[i + 1]);
    };
    for (size_t i = 0; i < pieces.size(); ++i) evalGain(i);
    for (;;) {
      size_t best = SIZE_MAX;
      for (size_t i = 0; i + 1 < pieces.size(); ++i)
        if (gain[i] > 0 && (best == SIZE_MAX || gain[i] > gain[best])) best = i;
      if (best == SIZE_MAX) break;
      TPiece& a = pieces[best];
      TPiece& b = pieces[best + 1];
      a.Bits = mergedBits(a, b);
      a.Lit.swap(lit);
      a.Dist.swap(dist);
      a.End = b.End;
      a.Symbols += b.Symbols;
      pieces.erase(pieces.begin() + static_cast<ptrdiff_t>(best) + 1);
      gain.erase(gain.begin() + static_cast<ptrdiff_t>(best) + 1);
      lit.assign(kNumLit, 0);
      dist.assign(kNumDist, 0);
      evalGain(best);
      if (best > 0) evalGain(best - 1);
    }
    std::vector<TBlockRange> blocks;
    for (auto& p : pieces) blocks.push_back({p.Begin, p.End, p.SymBegin, p.SymBegin + p.Symbols});
    return blocks;
  }

  // Bits of a block with these frequencies under its own codes, header included.
  double BlockBits(const uint32_t* lit, const uint32_t* dist) {
    TBlockCodes c;
    c.Build(lit, dist);
    std::vector<uint8_t> scratch;
    TBitWriter w(scratch);
    c.WriteHeader(w, 0);
    double bits = static_cast<double>(w.Bits);
    if (c.LitSingle < 0)
      for (int s = 0; s < kNumLit; ++s) bits += static_cast<double>(lit[s]) * c.LitLen[s];
    for (int j = 0; j < kNumDist; ++j)
      bits += static_cast<double>(dist[j]) *
              ((c.DistSingle < 0 ? c.DistLen[j] : 0) + (j > 1 ? j - 1 : 0));
    return bits;
  }

  static void Count(const std::vector<TSymbol>& syms, size_t b, size_t e, uint32_t* lit,
                    uint32_t* dist) {
    std::fill(lit, lit + kNumLit, 0);
    std::fill(dist, dist + kNumDist, 0);
    for (size_t k = b; k < e; ++k) {
      lit[syms[k].Sym]++;
      if (syms[k].Sym >= 256) dist[DistSlot(syms[k].Dist)]++;
    }
  }

  // Parses [from, to) again with the prices of its own codes, a few times.
  void Refine(size_t from, size_t to, std::vector<TSymbol>& syms) {
    uint32_t lit[kNumLit], dist[kNumDist];
    TBlockCodes codes;
    for (int pass = 0; pass < kRefinePasses; ++pass) {
      Count(syms, 0, syms.size(), lit, dist);
      codes.Build(lit, dist);
      BlockPrices.FromCodes(codes);
      Parse(from, to, BlockPrices, syms);
    }
  }

  // Writes symbols as one block, or several when there are too many for one.
  void WriteBlocks(const std::vector<TSymbol>& syms) {
    uint32_t lit[kNumLit], dist[kNumDist];
    TBlockCodes codes;
    for (size_t b = 0; b < syms.size(); b += kMaxBlockSymbols) {
      size_t e = std::min(syms.size(), b + kMaxBlockSymbols);
      Count(syms, b, e, lit, dist);
      codes.Build(lit, dist);
      codes.WriteHeader(Writer, static_cast<int>(e - b));
      for (size_t k = b; k < e; ++k) codes.WriteSymbol(Writer, syms[k]);
    }
    // The next chunk starts its first parse from the prices of this block.
    FirstPrices.FromCodes(codes);
  }

  static constexpr int kRefinePasses = 2;
  static constexpr int kSplitRounds = 1;

  const uint8_t* Data;
  size_t Size;
  TBitWriter Writer;
  std::vector<uint32_t> Head;
  std::vector<uint32_t> Son;  // per window position: smaller and larger subtree
  size_t PosMatches = 0;
  size_t ChunkStart = 0;
  std::vector<uint32_t> MatchStart;
  std::vector<TMatch> Matches;
  std::vector<uint32_t> Cost;
  std::vector<TSymbol> Step;
  TPrices FirstPrices;
  TPrices BlockPrices;
};

}  // namespace

std::vector<uint8_t> EncodeLH5(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  if (size == 0) return out;
  out.reserve(size / 3 + 64);
  TLh5Encoder enc(data, size, out);
  enc.Run();
  return out;
}

}  // namespace zut
