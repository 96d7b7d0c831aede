// What the -lh5- and -lh7- encoder's parts share: the symbol alphabet, the matches the finder
// reports and the symbols a parse makes of them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zut::lh5 {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
constexpr int kNumLit = 510;  // literals 0..255, lengths 3..256 as 256..509
constexpr int kNumPre = 19;   // pre-code symbols
constexpr int kMaxCodeLen = 16;
constexpr int kMaxBlockSymbols = 65535;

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

}  // namespace zut::lh5
