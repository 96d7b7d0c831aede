// The blocks of the -lh5- family: the codes of one block, its header, its symbols, and what a
// block of given counts costs in bits (which the block cutting asks for again and again).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "builder/bit_writer.h"
#include "builder/lh5_code_lengths.h"
#include "builder/lh5_symbols.h"

namespace zut::lh5 {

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

// Writes symbols as one block, or several when there are too many for one.
template <int NumDist>
void WriteBlocks(const std::vector<TSymbol>& syms, TBitWriter& out) {
  uint32_t lit[kNumLit], dist[NumDist];
  TBlockCodes<NumDist> codes;
  for (size_t b = 0; b < syms.size(); b += kMaxBlockSymbols) {
    size_t e = std::min(syms.size(), b + kMaxBlockSymbols);
    CountSymbols<NumDist>(syms, b, e, lit, dist);
    codes.Build(lit, dist);
    codes.MakeCodes();
    codes.WriteHeader(out, static_cast<int>(e - b));
    for (size_t k = b; k < e; ++k) codes.WriteSymbol(out, syms[k]);
  }
}

}  // namespace zut::lh5
