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
//
// The parts: lh5_match_finder.h, lh5_code_lengths.*, lh5_block_writer.h; here the prices, the
// parse, the block cutting and the threads.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "builder/encoders.h"
#include "builder/lh5_block_writer.h"
#include "builder/lh5_match_finder.h"

namespace zut {

namespace {

using namespace zut::lh5;

// Tuning: the unit of work, the granularity of block cuts, how often a block is parsed again, and
// how often the chunk is cut into blocks anew.
constexpr size_t kChunk = 1 << 20;
constexpr size_t kPieceSymbols = 256;  // at least; a chunk has at most kMaxPieces
constexpr size_t kMaxPieces = 1024;
constexpr size_t kCutStep = 4;  // the finest move of a cut between blocks, in symbols
constexpr int kRefinePasses = 2;
// Rounds of block cuts per level (fast, normal, max); the fast level refines no block.
constexpr int kSplitRounds[] = {1, 1, 3};
constexpr unsigned kMaxThreads = 8;

// Prices are in 1/16 bit.
constexpr uint32_t kPriceScale = 16;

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

// Encodes chunks of one input; one per thread, reused for every chunk the thread takes.
template <int WindowBits>
class TChunkEncoder {
  static constexpr int kNumDist = WindowBits + 1;  // distance slots
  using TCodes = TBlockCodes<kNumDist>;
  using TSlotPrices = TPrices<kNumDist>;
  static double BlockBits(const uint32_t* lit, const uint32_t* dist) {
    return lh5::BlockBits<kNumDist>(lit, dist);
  }
  static void CountSymbols(const std::vector<TSymbol>& syms, size_t b, size_t e, uint32_t* lit,
                           uint32_t* dist) {
    lh5::CountSymbols<kNumDist>(syms, b, e, lit, dist);
  }

 public:
  TChunkEncoder(const uint8_t* data, TEncodeLevel level) : Data(data), Level(level), Finder(data) {}

  void Encode(size_t start, size_t end, TBitWriter& out) {
    ChunkStart = start;
    Finder.FindMatches(start, end);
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
      WriteBlocks<kNumDist>(std::vector<TSymbol>(syms.begin() + static_cast<ptrdiff_t>(b.SymBegin),
                                                 syms.begin() + static_cast<ptrdiff_t>(b.SymEnd)),
                            out);
  }

 private:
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
      const TMatch* ms = Finder.MatchesAt(base + i);
      int k = Finder.MatchCount(base + i);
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

  const uint8_t* Data;
  TEncodeLevel Level;
  TMatchFinder<WindowBits> Finder;
  size_t ChunkStart = 0;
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
