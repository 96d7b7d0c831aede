// -lh5- and -lh7- encoder: LZSS over an 8 KiB or a 64 KiB window with per-block canonical
// Huffman codes. The two formats differ only in the window and the number of distance slots;
// everything here is a template over the window's bits.
//
// The input is cut into chunks that are encoded independently, on as many threads as the machine
// offers, and joined bit for bit; each chunk still matches into the window before it, so the
// stream is the same whatever the number of threads. Within a chunk a binary-tree match finder
// records, per position, the longest match in each distance slot; a shortest-path parse over
// those picks literals and matches by their price in bits. A first rough parse gives the symbol
// counts from which the chunk is cut into blocks (adjacent pieces are merged, then the cuts moved,
// while that saves bits); each block is then parsed again with prices from its own counts, and
// the cheapest of its parses is written.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>

#include "builder/encoders.h"

namespace zut {

namespace {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
constexpr int kNumLit = 510;  // literals 0..255, lengths 3..256 as 256..509
constexpr int kNumPre = 19;   // pre-code symbols
constexpr int kMaxCodeLen = 16;
constexpr int kMaxBlockSymbols = 65535;

// Tuning: the unit of work, the depth of the match search, a match length that the parse takes
// at once, the granularity of block cuts, how often a block is parsed again, and how often the
// chunk is cut into blocks anew.
constexpr size_t kChunk = 1 << 20;
constexpr int kMaxDepth = 128;
constexpr int kNiceLength = 128;
constexpr int kHashBits = 16;
constexpr size_t kPieceSymbols = 256;  // at least; a chunk has at most kMaxPieces
constexpr size_t kMaxPieces = 1024;
constexpr size_t kCutStep = 4;  // the finest move of a cut between blocks, in symbols
constexpr int kRefinePasses = 2;
// Rounds of block cuts per level (fast, normal, max); the fast level refines no block.
constexpr int kSplitRounds[] = {1, 1, 3};
constexpr unsigned kMaxThreads = 8;

// Prices are in 1/16 bit.
constexpr uint32_t kPriceScale = 16;

// Distances are kept as the stream carries them: the distance less one (0 .. window - 1).
struct TMatch {
  uint16_t Len;
  uint16_t Dist;
};

struct TSymbol {
  uint16_t Sym;   // literal byte, or 253 + match length
  uint16_t Dist;  // for a match, its distance less one
};

// Slot 0 holds distance less one 0, slot j > 0 the values 2^(j-1) .. 2^j - 1.
inline int DistSlot(int d) { return std::bit_width(static_cast<unsigned>(d)); }

// MSB-first bit writer into its own buffer; the last byte is padded with zero bits.
class TBitWriter {
 public:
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
  // Appends every bit another writer has taken, unpadded: its whole bytes, shifted by the bits
  // still pending here, then its own pending bits.
  void Append(const TBitWriter& other) {
    Out.reserve(Out.size() + other.Out.size() + 1);
    if (Count == 0) {
      Out.insert(Out.end(), other.Out.begin(), other.Out.end());
    } else {
      uint32_t mask = (1u << Count) - 1;
      uint32_t pending = static_cast<uint32_t>(Acc) & mask;
      for (uint8_t b : other.Out) {
        uint32_t v = (pending << 8) | b;
        Out.push_back(static_cast<uint8_t>(v >> Count));
        pending = v & mask;
      }
      Acc = pending;
    }
    Bits += 8 * static_cast<uint64_t>(other.Out.size());
    Put(other.Count, static_cast<uint32_t>(other.Acc));
  }
  void Flush() {
    if (Count > 0) Out.push_back(static_cast<uint8_t>(Acc << (8 - Count)));
    Count = 0;
  }
  std::vector<uint8_t> Out;
  uint64_t Bits = 0;

 private:
  uint64_t Acc = 0;
  int Count = 0;
};

// Counts the bits a header would take without writing them.
struct TBitCounter {
  void Put(int n, uint32_t) { Bits += static_cast<uint64_t>(n); }
  uint64_t Bits = 0;
};

// Huffman code lengths of at most kMaxCodeLen bits; a complete code whenever two or more symbols
// occur. A single symbol gets length 0 as well: blocks send it in the single-value form.
// The lengths come from Moffat and Katajainen's in-place method over the symbols sorted by
// count; codes that come out too long are then shortened by moving leaves up the tree.
void BuildLengths(const uint32_t* freq, int n, uint8_t* len) {
  std::fill(len, len + n, 0);
  // The symbols in use by count, ties by symbol: a stable radix sort, one pass per byte of the
  // largest count (this runs for every block cut that is weighed, so it must be quick).
  std::array<uint16_t, kNumLit> order, spare;
  int m = 0;
  uint32_t maxCount = 0;
  for (int i = 0; i < n; ++i)
    if (freq[i]) {
      order[m++] = static_cast<uint16_t>(i);
      maxCount = std::max(maxCount, freq[i]);
    }
  if (m < 2) return;
  for (int shift = 0; shift < 32 && (maxCount >> shift) != 0; shift += 8) {
    uint32_t start[257] = {};
    for (int i = 0; i < m; ++i) start[((freq[order[i]] >> shift) & 0xFF) + 1]++;
    for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
    for (int i = 0; i < m; ++i) spare[start[(freq[order[i]] >> shift) & 0xFF]++] = order[i];
    std::swap(order, spare);
  }
  std::array<uint32_t, kNumLit> a;
  for (int i = 0; i < m; ++i) a[i] = freq[order[i]];
  // Pass 1: pair the two lightest of the leaves and the internal nodes; a[] holds parents.
  a[0] += a[1];
  int root = 0, leaf = 2;
  for (int next = 1; next < m - 1; ++next) {
    if (leaf >= m || a[root] < a[leaf]) {
      a[next] = a[root];
      a[root++] = static_cast<uint32_t>(next);
    } else {
      a[next] = a[leaf++];
    }
    if (leaf >= m || (root < next && a[root] < a[leaf])) {
      a[next] += a[root];
      a[root++] = static_cast<uint32_t>(next);
    } else {
      a[next] += a[leaf++];
    }
  }
  // Pass 2: depths of the internal nodes. Pass 3: depths of the leaves, heaviest last.
  a[m - 2] = 0;
  for (int next = m - 3; next >= 0; --next) a[next] = a[a[next]] + 1;
  int avail = 1, used = 0, depth = 0, next = m - 1;
  root = m - 2;
  while (avail > 0) {
    while (root >= 0 && static_cast<int>(a[root]) == depth) {
      ++used;
      --root;
    }
    while (avail > used) {
      a[next--] = static_cast<uint32_t>(depth);
      --avail;
    }
    avail = 2 * used;
    ++depth;
    used = 0;
  }
  // a[i] is now the length of order[i]; lengths fall as counts rise.
  int maxLen = static_cast<int>(a[0]);
  if (maxLen > kMaxCodeLen) {
    std::array<int, kNumLit + 1> count{};
    for (int i = 0; i < m; ++i) count[a[i]]++;
    for (int l = maxLen; l > kMaxCodeLen; --l) {
      while (count[l] > 0) {
        // Two leaves at depth l become one at l-1 and a sibling pair under a shallower leaf.
        int j = l - 2;
        while (count[j] == 0) --j;
        count[l] -= 2;
        count[l - 1] += 1;
        count[j + 1] += 2;
        count[j] -= 1;
      }
    }
    int i = 0;
    for (int l = kMaxCodeLen; l >= 1; --l)
      for (int k = 0; k < count[l]; ++k) a[i++] = static_cast<uint32_t>(l);
  }
  for (int i = 0; i < m; ++i) len[order[i]] = static_cast<uint8_t>(a[i]);
}

// Canonical codes in the order the decoder assigns them: by length, then by symbol.
void MakeCanonicalCodes(const uint8_t* len, int n, uint16_t* code) {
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
template <class TWriter>
void PutSmallLength(TWriter& w, int l) {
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

// The codes of one block and its header; NumDist distance slots, whose count takes 4 bits while
// it fits, else 5.
template <int NumDist>
struct TBlockCodes {
  static constexpr int kNumDist = NumDist;
  static constexpr int kSlotCountBits = NumDist < 16 ? 4 : 5;

  uint8_t LitLen[kNumLit] = {};
  uint16_t LitCode[kNumLit] = {};
  uint8_t DistLen[kNumDist] = {};
  uint16_t DistCode[kNumDist] = {};
  int LitSingle = -1;   // the one literal/length symbol of a single-value block
  int DistSingle = -1;  // the one distance slot, or 0 when the block has no match

  // The code lengths; MakeCodes adds the codes themselves, which only writing needs.
  void Build(const uint32_t* litFreq, const uint32_t* distFreq) {
    BuildLengths(litFreq, kNumLit, LitLen);
    BuildLengths(distFreq, kNumDist, DistLen);
    LitSingle = UsedCount(LitLen, kNumLit) == 0 ? SingleSymbol(litFreq, kNumLit) : -1;
    DistSingle = UsedCount(DistLen, kNumDist) == 0 ? SingleSymbol(distFreq, kNumDist) : -1;
  }
  void MakeCodes() {
    MakeCanonicalCodes(LitLen, kNumLit, LitCode);
    MakeCanonicalCodes(DistLen, kNumDist, DistCode);
  }

  template <class TWriter>
  void WriteHeader(TWriter& w, int blockSize) const {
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
      std::array<std::pair<uint8_t, uint16_t>, kNumLit + 1> items;
      int itemCount = 0;
      uint32_t preFreq[kNumPre] = {};
      for (int i = 0; i < n;) {
        if (LitLen[i] != 0) {
          items[itemCount++] = {static_cast<uint8_t>(LitLen[i] + 2), 0};
          ++i;
          continue;
        }
        int run = 0;
        while (i + run < n && LitLen[i + run] == 0) ++run;
        i += run;
        if (run <= 2) {
          for (int k = 0; k < run; ++k) items[itemCount++] = {0, 0};
        } else if (run <= 18) {
          items[itemCount++] = {1, static_cast<uint16_t>(run - 3)};
        } else if (run == 19) {
          items[itemCount++] = {0, 0};
          items[itemCount++] = {1, 15};
        } else {
          items[itemCount++] = {2, static_cast<uint16_t>(run - 20)};
        }
      }
      for (int k = 0; k < itemCount; ++k) preFreq[items[k].first]++;
      uint8_t preLen[kNumPre];
      uint16_t preCode[kNumPre] = {};
      BuildLengths(preFreq, kNumPre, preLen);
      if constexpr (!std::is_same_v<TWriter, TBitCounter>)
        MakeCanonicalCodes(preLen, kNumPre, preCode);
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
      for (int k = 0; k < itemCount; ++k) {
        const auto& it = items[k];
        w.Put(preLen[it.first], preCode[it.first]);
        if (it.first == 1) w.Put(4, it.second);
        if (it.first == 2) w.Put(9, it.second);
      }
    }
    if (DistSingle >= 0) {
      w.Put(kSlotCountBits, 0);
      w.Put(kSlotCountBits, static_cast<uint32_t>(DistSingle));
    } else {
      int n = UsedCount(DistLen, kNumDist);
      w.Put(kSlotCountBits, static_cast<uint32_t>(n));
      for (int i = 0; i < n; ++i) PutSmallLength(w, DistLen[i]);
    }
  }

  void WriteSymbol(TBitWriter& w, const TSymbol& s) const {
    if (LitSingle < 0) w.Put(LitLen[s.Sym], LitCode[s.Sym]);
    if (s.Sym >= 256) {
      int j = DistSlot(s.Dist);
      if (DistSingle < 0) w.Put(DistLen[j], DistCode[j]);
      if (j > 1) w.Put(j - 1, static_cast<uint32_t>(s.Dist) - (1u << (j - 1)));
    }
  }

  // Bits of a block with these counts under these codes, header included.
  double Bits(const uint32_t* lit, const uint32_t* dist) const {
    TBitCounter c;
    WriteHeader(c, 0);
    uint64_t bits = c.Bits;
    if (LitSingle < 0)
      for (int s = 0; s < kNumLit; ++s) bits += static_cast<uint64_t>(lit[s]) * LitLen[s];
    for (int j = 0; j < kNumDist; ++j)
      bits += static_cast<uint64_t>(dist[j]) *
              static_cast<uint64_t>((DistSingle < 0 ? DistLen[j] : 0) + (j > 1 ? j - 1 : 0));
    return static_cast<double>(bits);
  }
};

// Bits of a block with these counts under its own codes, header included.
template <int NumDist>
double BlockBits(const uint32_t* lit, const uint32_t* dist) {
  TBlockCodes<NumDist> c;
  c.Build(lit, dist);
  return c.Bits(lit, dist);
}

// Prices of a parse, in 1/16 bit.
template <int NumDist>
struct TPrices {
  static constexpr int kNumDist = NumDist;
  uint32_t Lit[kNumLit];
  uint32_t Slot[kNumDist];  // slot code and extra bits

  uint32_t Dist(int d) const { return Slot[DistSlot(d)]; }

  void SetSlotCodePrices(const uint32_t* codePrice) {
    for (int j = 0; j < kNumDist; ++j)
      Slot[j] = codePrice[j] + static_cast<uint32_t>(j > 1 ? j - 1 : 0) * kPriceScale;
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
    SetSlotCodePrices(codePrice);
  }

  // Prices for parsing a block again: a blend of the lengths of its codes and the ideal
  // (entropy) lengths of its counts, with weight entropyShare on the latter. Code lengths alone
  // tie often, being whole bits; the blend breaks ties toward the symbols the block favours.
  // Symbols the block lacks get a long price.
  void FromCounts(const TBlockCodes<NumDist>& c, const uint32_t* lit, const uint32_t* dist,
                  double entropyShare) {
    auto blend = [&](double code, uint32_t count, double total) {
      double ideal = count ? std::max(std::log2(total / count), 1.0) : std::log2(total + 1) + 1;
      return static_cast<uint32_t>(
          ((1 - entropyShare) * code + entropyShare * ideal) * kPriceScale + 0.5);
    };
    double litTotal = 0, distTotal = 0;
    for (int s = 0; s < kNumLit; ++s) litTotal += lit[s];
    for (int j = 0; j < kNumDist; ++j) distTotal += dist[j];
    for (int s = 0; s < kNumLit; ++s) {
      double absent = s < 256 ? 12 : 13;
      double code =
          c.LitSingle >= 0 ? (s == c.LitSingle ? 0 : absent) : (c.LitLen[s] ? c.LitLen[s] : absent);
      Lit[s] = blend(code, lit[s], litTotal);
    }
    uint32_t codePrice[kNumDist];
    for (int j = 0; j < kNumDist; ++j) {
      double code =
          c.DistSingle >= 0 ? (j == c.DistSingle ? 0 : 7) : (c.DistLen[j] ? c.DistLen[j] : 7);
      codePrice[j] = blend(code, dist[j], distTotal);
    }
    SetSlotCodePrices(codePrice);
  }
};

template <int NumDist>
void CountSymbols(const std::vector<TSymbol>& syms, size_t b, size_t e, uint32_t* lit,
                  uint32_t* dist) {
  constexpr int kNumDist = NumDist;
  std::fill(lit, lit + kNumLit, 0);
  std::fill(dist, dist + kNumDist, 0);
  for (size_t k = b; k < e; ++k) {
    lit[syms[k].Sym]++;
    if (syms[k].Sym >= 256) dist[DistSlot(syms[k].Dist)]++;
  }
}

// Encodes chunks of one input; one per thread, reused for every chunk the thread takes.
template <int WindowBits>
class TChunkEncoder {
  static constexpr int kWindow = 1 << WindowBits;
  static constexpr int kNumDist = WindowBits + 1;  // distance slots
  static constexpr size_t kCycle = 2 * kWindow;    // a power of two above the window, for indexing
  using TCodes = TBlockCodes<kNumDist>;
  using TSlotPrices = TPrices<kNumDist>;
  static double BlockBits(const uint32_t* lit, const uint32_t* dist) {
    return zut::BlockBits<kNumDist>(lit, dist);
  }
  static void CountSymbols(const std::vector<TSymbol>& syms, size_t b, size_t e, uint32_t* lit,
                           uint32_t* dist) {
    zut::CountSymbols<kNumDist>(syms, b, e, lit, dist);
  }

 public:
  TChunkEncoder(const uint8_t* data, TEncodeLevel level)
      : Data(data), Level(level), Head(size_t{1} << kHashBits, 0), Son(2 * kCycle, 0) {}

  void Encode(size_t start, size_t end, TBitWriter& out) {
    ChunkStart = start;
    FindMatches(start, end);
    FirstPrices.Estimate(Data + start, end - start);
    std::vector<TSymbol> syms, next;
    Parse<false>(start, end, FirstPrices, syms);
    // Cut into blocks and parse each again. Each further round cuts anew on the better parse:
    // that saves a little more at a high price in time.
    std::vector<TBlockRange> blocks;
    for (int round = 0; round < kSplitRounds[static_cast<int>(Level)]; ++round) {
      blocks = SplitBlocks(syms);
      if (Level == TEncodeLevel::elFast) break;
      next.clear();
      for (TBlockRange& b : blocks) {
        std::vector<TSymbol> part(syms.begin() + static_cast<ptrdiff_t>(b.SymBegin),
                                  syms.begin() + static_cast<ptrdiff_t>(b.SymEnd));
        Refine(start + b.Begin, start + b.End, part);
        b.SymBegin = next.size();
        next.insert(next.end(), part.begin(), part.end());
        b.SymEnd = next.size();
      }
      syms.swap(next);
    }
    for (const TBlockRange& b : blocks)
      WriteBlocks(std::vector<TSymbol>(syms.begin() + static_cast<ptrdiff_t>(b.SymBegin),
                                       syms.begin() + static_cast<ptrdiff_t>(b.SymEnd)),
                  out);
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
  // that follow each position, newest at the top). Given found (room for one match per slot),
  // it adds the longest match met in each distance slot, counting them in count: the nodes on
  // the way down come nearest first, and a farther slot is worth keeping even for a shorter match
  // when its code is cheaper. Returns the longest length.
  int TreeStep(size_t i, size_t end, TMatch* found, int& count) {
    size_t limit = std::min<size_t>(kMaxMatch, end - i);
    if (limit < kMinMatch) return 0;
    uint32_t h = Hash(i);
    uint32_t cur = Head[h];
    Head[h] = static_cast<uint32_t>(i + 1);
    size_t slot = i % kCycle;
    uint32_t* left = &Son[2 * slot];       // where the next smaller position hangs
    uint32_t* right = &Son[2 * slot + 1];  // where the next larger position hangs
    size_t lenLeft = 0, lenRight = 0;
    int best = 0;
    int lastSlot = -1;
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
      if (found && len >= kMinMatch) {
        TMatch m{static_cast<uint16_t>(len), static_cast<uint16_t>(dist - 1)};
        int s = DistSlot(static_cast<int>(dist - 1));
        if (s != lastSlot) {
          found[count++] = m;
          lastSlot = s;
        } else if (m.Len > found[count - 1].Len) {
          found[count - 1] = m;
        }
      }
      best = std::max(best, static_cast<int>(len));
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

  // Records the matches of every position of [start, end), longest first. The tree starts from the
  // window before the chunk. Positions inside a match of kNiceLength or more are not searched: the
  // parse takes such a match at once.
  void FindMatches(size_t start, size_t end) {
    std::fill(Head.begin(), Head.end(), 0);
    int none = 0;
    for (size_t i = start - std::min<size_t>(start, kWindow); i < start; ++i)
      TreeStep(i, end, nullptr, none);
    size_t n = end - start;
    MatchStart.assign(n + 1, 0);
    Matches.clear();
    size_t skipUntil = start;
    for (size_t i = start; i < end; ++i) {
      MatchStart[i - start] = static_cast<uint32_t>(Matches.size());
      bool search = i >= skipUntil;
      TMatch found[kNumDist];
      int count = 0;
      int best = TreeStep(i, end, search ? found : nullptr, count);
      if (search && best >= kNiceLength) skipUntil = i + static_cast<size_t>(best);
      // Longest first; among equal lengths the nearest stays first.
      for (int k = 1; k < count; ++k) {
        TMatch m = found[k];
        int j = k;
        for (; j > 0 && found[j - 1].Len < m.Len; --j) found[j] = found[j - 1];
        found[j] = m;
      }
      Matches.insert(Matches.end(), found, found + count);
    }
    MatchStart[n] = static_cast<uint32_t>(Matches.size());
  }

  // The cheapest parse of [from, to) under the prices; matches are cut at to.
  // A rough parse (Full = false) tries each match only at its whole length: it is fast and good
  // enough to show where blocks should be cut.
  template <bool Full = true>
  void Parse(size_t from, size_t to, const TSlotPrices& pr, std::vector<TSymbol>& out) {
    // Best[k]: the cost of the cheapest path to k, then the symbol that ends it, then its
    // distance, so that one unsigned minimum keeps the cheaper of two paths. On equal cost a
    // literal wins, then the longer match: the symbol is kept as the byte or as 0xFFFF - length.
    auto pack = [](uint32_t cost, uint32_t key, uint32_t dist) {
      return (static_cast<uint64_t>(cost) << 32) | (key << 16) | dist;
    };
    // What a match length adds to a packed path, whatever its distance.
    uint64_t lengthPart[kMaxMatch + 1];
    for (int len = kMinMatch; len <= kMaxMatch; ++len)
      lengthPart[len] = pack(pr.Lit[len + 253], static_cast<uint32_t>(0xFFFF - len), 0);
    size_t n = to - from;
    Best.assign(n + 1, UINT64_MAX);
    Best[0] = 0;
    out.clear();
    size_t base = from - ChunkStart;
    size_t segStart = 0;  // where the path since the last forced match begins
    auto flush = [&](size_t upTo) {
      size_t first = out.size();
      for (size_t k = upTo; k > segStart;) {
        uint32_t key = static_cast<uint32_t>(Best[k] >> 16) & 0xFFFF;
        TSymbol s{static_cast<uint16_t>(key < 256 ? key : 0xFFFF - key + 253),
                  static_cast<uint16_t>(Best[k])};
        out.push_back(s);
        k -= s.Sym < 256 ? 1 : s.Sym - 253;
      }
      std::reverse(out.begin() + static_cast<ptrdiff_t>(first), out.end());
    };
    for (size_t i = 0; i < n; ++i) {
      uint32_t c0 = static_cast<uint32_t>(Best[i] >> 32);
      const TMatch* ms = Matches.data() + MatchStart[base + i];
      int k = static_cast<int>(MatchStart[base + i + 1] - MatchStart[base + i]);
      int top = k ? std::min<int>(ms[0].Len, static_cast<int>(n - i)) : 0;
      if (top >= kNiceLength) {
        flush(i);
        out.push_back({static_cast<uint16_t>(top + 253), ms[0].Dist});
        segStart = i + static_cast<size_t>(top);
        // Paths from before the match are dropped; the parse starts afresh behind it.
        size_t reach = std::min(n, i + kMaxMatch);
        for (size_t q = i + 1; q <= reach; ++q) Best[q] = UINT64_MAX;
        Best[segStart] = 0;
        i = segStart - 1;
        continue;
      }
      uint8_t byte = Data[from + i];
      Best[i + 1] = std::min(Best[i + 1], pack(c0 + pr.Lit[byte], byte, 0));
      if constexpr (!Full) {
        for (int e = 0; e < k; ++e) {
          int len = std::min<int>(ms[e].Len, static_cast<int>(n - i));
          if (len < kMinMatch) continue;
          uint64_t& b = Best[i + static_cast<size_t>(len)];
          b = std::min(b, pack(c0 + pr.Dist(ms[e].Dist) + pr.Lit[len + 253],
                               static_cast<uint32_t>(0xFFFF - len), ms[e].Dist));
        }
        continue;
      }
      // Every length, each from the cheapest slot that reaches it: the slots are taken from
      // the longest match down, and each serves the lengths down to the next match's.
      uint32_t slotPrice = UINT32_MAX;
      uint32_t dist = 0;
      for (int e = 0, len = top; e < k && len >= kMinMatch; ++e) {
        uint32_t p = pr.Dist(ms[e].Dist);
        if (p < slotPrice) {
          slotPrice = p;
          dist = ms[e].Dist;
        }
        int low = e + 1 < k ? std::max<int>(ms[e + 1].Len, kMinMatch - 1) : kMinMatch - 1;
        uint64_t head = pack(c0 + slotPrice, 0, dist);
        uint64_t* at = Best.data() + i;
        for (; len > low; --len) at[len] = std::min(at[len], head + lengthPart[len]);
      }
    }
    flush(n);
  }

  // Cuts a chunk's symbols into blocks: pieces of a few hundred symbols are merged while that
  // saves bits, then each cut moves by ever smaller steps while that saves bits.
  struct TBlockRange {
    size_t Begin, End;        // input, from the chunk's start
    size_t SymBegin, SymEnd;  // symbols
  };
  std::vector<TBlockRange> SplitBlocks(const std::vector<TSymbol>& syms) {
    struct TPiece {
      size_t SymBegin;
      size_t Symbols;
      std::vector<uint32_t> Lit, Dist;
      double Bits;
    };
    size_t pieceSymbols = std::max(kPieceSymbols, (syms.size() + kMaxPieces - 1) / kMaxPieces);
    std::vector<TPiece> pieces;
    for (size_t b = 0; b < syms.size(); b += pieceSymbols) {
      size_t e = std::min(syms.size(), b + pieceSymbols);
      TPiece p{b, e - b, std::vector<uint32_t>(kNumLit), std::vector<uint32_t>(kNumDist), 0};
      for (size_t k = b; k < e; ++k) {
        p.Lit[syms[k].Sym]++;
        if (syms[k].Sym >= 256) p.Dist[DistSlot(syms[k].Dist)]++;
      }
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
          pieces[i].Symbols + pieces[i + 1].Symbols > kMaxBlockSymbols - pieceSymbols) {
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
      a.Symbols += b.Symbols;
      pieces.erase(pieces.begin() + static_cast<ptrdiff_t>(best) + 1);
      gain.erase(gain.begin() + static_cast<ptrdiff_t>(best) + 1);
      lit.assign(kNumLit, 0);
      dist.assign(kNumDist, 0);
      evalGain(best);
      if (best > 0) evalGain(best - 1);
    }
    // Then each cut moves by ever smaller steps while that saves bits, finer than the pieces.
    auto shift = [&](TPiece& p, size_t from, size_t to, int sign) {
      for (size_t k = from; k < to; ++k) {
        p.Lit[syms[k].Sym] += static_cast<uint32_t>(sign);
        if (syms[k].Sym >= 256) p.Dist[DistSlot(syms[k].Dist)] += static_cast<uint32_t>(sign);
      }
    };
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
      TPiece& a = pieces[i];
      TPiece& b = pieces[i + 1];
      for (size_t step = pieceSymbols / 2; step >= kCutStep; step /= 2) {
        for (bool moved = true; moved;) {
          moved = false;
          for (int toLeft = 0; toLeft < 2 && !moved; ++toLeft) {
            TPiece& from = toLeft ? b : a;
            TPiece& to = toLeft ? a : b;
            if (from.Symbols <= step || to.Symbols + step > kMaxBlockSymbols - pieceSymbols)
              continue;
            size_t cut = b.SymBegin;
            size_t lo = toLeft ? cut : cut - step;
            shift(from, lo, lo + step, -1);
            shift(to, lo, lo + step, +1);
            double fromBits = BlockBits(from.Lit.data(), from.Dist.data());
            double toBits = BlockBits(to.Lit.data(), to.Dist.data());
            if (fromBits + toBits < from.Bits + to.Bits) {
              from.Bits = fromBits;
              to.Bits = toBits;
              from.Symbols -= step;
              to.Symbols += step;
              b.SymBegin = toLeft ? cut + step : cut - step;
              moved = true;
            } else {
              shift(from, lo, lo + step, +1);
              shift(to, lo, lo + step, -1);
            }
          }
        }
      }
    }
    std::vector<TBlockRange> blocks;
    size_t at = 0, k = 0;
    for (auto& p : pieces) {
      size_t begin = at;
      for (; k < p.SymBegin + p.Symbols; ++k) at += syms[k].Sym < 256 ? 1 : syms[k].Sym - 253;
      blocks.push_back({begin, at, p.SymBegin, p.SymBegin + p.Symbols});
    }
    return blocks;
  }

  // Parses [from, to) again with prices from its own counts, a few times, and keeps the parse
  // that costs the fewest bits. The first pass prices by the ideal lengths alone, as the counts
  // of the rough parse are only a sketch.
  void Refine(size_t from, size_t to, std::vector<TSymbol>& syms) {
    uint32_t lit[kNumLit], dist[kNumDist];
    CountSymbols(syms, 0, syms.size(), lit, dist);
    double bestBits = BlockBits(lit, dist);
    std::vector<TSymbol> best = syms;
    TCodes codes;
    for (int pass = 0; pass < kRefinePasses; ++pass) {
      codes.Build(lit, dist);
      BlockPrices.FromCounts(codes, lit, dist, pass == 0 ? 1.0 : 0.125);
      Parse(from, to, BlockPrices, syms);
      CountSymbols(syms, 0, syms.size(), lit, dist);
      double bits = BlockBits(lit, dist);
      if (bits < bestBits) {
        bestBits = bits;
        best = syms;
      }
    }
    syms.swap(best);
  }

  // Writes symbols as one block, or several when there are too many for one.
  static void WriteBlocks(const std::vector<TSymbol>& syms, TBitWriter& out) {
    uint32_t lit[kNumLit], dist[kNumDist];
    TCodes codes;
    for (size_t b = 0; b < syms.size(); b += kMaxBlockSymbols) {
      size_t e = std::min(syms.size(), b + kMaxBlockSymbols);
      CountSymbols(syms, b, e, lit, dist);
      codes.Build(lit, dist);
      codes.MakeCodes();
      codes.WriteHeader(out, static_cast<int>(e - b));
      for (size_t k = b; k < e; ++k) codes.WriteSymbol(out, syms[k]);
    }
  }

  const uint8_t* Data;
  TEncodeLevel Level;
  std::vector<uint32_t> Head;
  std::vector<uint32_t> Son;  // per window position: smaller and larger subtree
  size_t ChunkStart = 0;
  std::vector<uint32_t> MatchStart;
  std::vector<TMatch> Matches;
  std::vector<uint64_t> Best;
  TSlotPrices FirstPrices;
  TSlotPrices BlockPrices;
};

template <int WindowBits>
std::vector<uint8_t> Encode(const uint8_t* data, size_t size, TEncodeLevel level) {
  if (size == 0) return {};
  size_t chunks = (size + kChunk - 1) / kChunk;
  std::vector<TBitWriter> parts(chunks);
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  // Each worker takes the next chunk until none is left; chunks come out the same on any thread.
  auto work = [&] {
    try {
      TChunkEncoder<WindowBits> enc(data, level);
      for (size_t c; (c = next++) < chunks;)
        enc.Encode(c * kChunk, std::min(size, (c + 1) * kChunk), parts[c]);
    } catch (...) {
      std::lock_guard<std::mutex> hold(failureLock);
      if (!failure) failure = std::current_exception();
      next = chunks;
    }
  };
  size_t threads =
      std::min<size_t>({chunks, std::max(1u, std::thread::hardware_concurrency()), kMaxThreads});
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads: the calling thread does the rest
    }
  }
  work();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  if (chunks == 1) {
    parts[0].Flush();
    return std::move(parts[0].Out);
  }
  TBitWriter all;
  all.Out.reserve(size / 3 + 64);
  for (const TBitWriter& p : parts) all.Append(p);
  all.Flush();
  return std::move(all.Out);
}

}  // namespace

std::vector<uint8_t> EncodeLH5(const uint8_t* data, size_t size, TEncodeLevel level) {
  return Encode<13>(data, size, level);
}
std::vector<uint8_t> EncodeLH7(const uint8_t* data, size_t size, TEncodeLevel level) {
  return Encode<16>(data, size, level);
}

}  // namespace zut
