// LZH writer: LZSS over the 4096-byte window (writing from 4036, spaces below, which matches may
// use), literals and match lengths 3..60 coded with the adaptive tree that the decoder keeps in
// step, match positions with the fixed prefix code of their upper six bits. Matches come from
// hash chains searched over the window; the data is parsed twice (lazily with the current code
// lengths, and by shortest paths per block) and the smaller stream is kept.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "builder/bit_writer.h"
#include "builder/encoders.h"
#include "compress/lzh_tree.h"

namespace zut {

namespace {

using namespace zut::lzh;

constexpr int kMinMatch = 3;

// Bits of a match position p (distance - 1).
inline int PositionBits(unsigned p) { return kPositionCode.Length[p >> 6] + 6; }

class TLzhEncoder {
 public:
  TLzhEncoder(const uint8_t* data, size_t size) : Size(size) {
    // The text as the decoder's window sees it: the preset spaces, then the data, then a zero
    // tail so that comparisons may run past the end (lengths are clipped to the data).
    Text.assign(kWindowStart + size + kMaxMatch + 8, 0);
    std::memset(Text.data(), ' ', kWindowStart);
    std::memcpy(Text.data() + kWindowStart, data, size);
    End = kWindowStart + size;
    Head.assign(kHashSize, -1);
    Prev.assign(kWindowSize, -1);
    Tree.InitAdaptiveTree();
    Bits.Out.reserve(size / 2 + 64);
  }

  std::vector<uint8_t> Run() {
    // The nearest preset spaces are the only ones worth referring to: farther ones hold the same
    // bytes at a longer position code.
    for (size_t i = kWindowStart - 2 * kMaxMatch; i < kWindowStart; ++i) Insert(i);
    size_t pos = kWindowStart;
    TMatch cur = Find(pos);
    while (pos < End) {
      if (cur.Length >= kMinMatch && cur.Length < kMaxMatch && pos + 1 < End) {
        Insert(pos);
        TMatch next = Find(pos + 1);
        if (Better(pos, next, cur)) {
          PutSymbol(Text[pos]);
          ++pos;
          cur = next;
          continue;
        }
        // keep cur; pos is inserted already
        EmitMatch(pos, cur, /*firstInserted=*/true);
      } else if (cur.Length >= kMinMatch) {
        EmitMatch(pos, cur, false);
      } else {
        Insert(pos);
        PutSymbol(Text[pos]);
        ++pos;
        cur = Find(pos);
        continue;
      }
      pos += cur.Length;
      cur = pos < End ? Find(pos) : TMatch{};
    }
    Bits.Flush();
    return std::move(Bits.Out);
  }

  // Shortest-path parse per block: every position's matches (the nearest one of each length),
  // priced with the tree's code lengths at the start of the block; then written in order with
  // the real tree updates.
  std::vector<uint8_t> RunOptimal() {
    for (size_t i = kWindowStart - 2 * kMaxMatch; i < kWindowStart; ++i) Insert(i);
    constexpr size_t kBlock = 8192;
    std::vector<uint32_t> cost(kBlock + 1);
    std::vector<uint8_t> stepLen(kBlock + 1);
    std::vector<uint16_t> stepDist(kBlock + 1);
    std::vector<TMatch> found;
    std::vector<std::pair<uint8_t, uint16_t>> steps;
    size_t pos = kWindowStart;
    while (pos < End) {
      const size_t n = std::min(kBlock, End - pos);
      int litCost[256], lenCost[kMaxMatch + 1];
      for (int b = 0; b < 256; ++b) litCost[b] = Tree.CodeLength(b);
      for (int l = kMinMatch; l <= kMaxMatch; ++l) lenCost[l] = Tree.CodeLength(253 + l);
      std::fill(cost.begin(), cost.begin() + n + 1, UINT32_MAX);
      cost[0] = 0;
      for (size_t i = 0; i < n; ++i) {
        const size_t at = pos + i;
        FindAll(at, static_cast<int>(std::min<size_t>(kMaxMatch, n - i)), found);
        Insert(at);
        const uint32_t c = cost[i];
        uint32_t v = c + litCost[Text[at]];
        if (v < cost[i + 1]) cost[i + 1] = v, stepLen[i + 1] = 1, stepDist[i + 1] = 0;
        int shorter = kMinMatch - 1;
        for (const TMatch& m : found) {
          const uint32_t pc = c + PositionBits(m.Distance - 1);
          for (int l = shorter + 1; l <= m.Length; ++l) {
            v = pc + lenCost[l];
            if (v < cost[i + l]) {
              cost[i + l] = v;
              stepLen[i + l] = static_cast<uint8_t>(l);
              stepDist[i + l] = static_cast<uint16_t>(m.Distance - 1);
            }
          }
          shorter = m.Length;
        }
      }
      steps.clear();
      for (size_t i = n; i > 0; i -= stepLen[i]) steps.emplace_back(stepLen[i], stepDist[i]);
      for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->first == 1) {
          PutSymbol(Text[pos]);
        } else {
          PutMatch(it->first, it->second);
        }
        pos += it->first;
      }
    }
    Bits.Flush();
    return std::move(Bits.Out);
  }

 private:
  static constexpr int kHashBits = 15;
  static constexpr int kHashSize = 1 << kHashBits;
  static constexpr int kMaxChain = 4096;

  struct TMatch {
    int Length = 0;
    unsigned Distance = 0;
  };

  unsigned Hash(size_t i) const {
    uint32_t v = Text[i] | (Text[i + 1] << 8) | (Text[i + 2] << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  void Insert(size_t i) {
    unsigned h = Hash(i);
    Prev[i & (kWindowSize - 1)] = Head[h];
    Head[h] = static_cast<int64_t>(i);
  }

  // The longest match at i within the window (the nearest of equal length), or Length < 3.
  TMatch Find(size_t i) const {
    TMatch best;
    int limit = static_cast<int>(std::min<size_t>(kMaxMatch, End - i));
    if (limit < kMinMatch) return best;
    const uint8_t* s = Text.data() + i;
    int64_t cand = Head[Hash(i)];
    for (int chain = 0; cand >= 0 && chain < kMaxChain; ++chain) {
      size_t dist = i - static_cast<size_t>(cand);
      if (dist > kWindowSize || dist == 0) break;
      const uint8_t* t = Text.data() + cand;
      if (t[best.Length] == s[best.Length] && t[0] == s[0]) {
        int n = 0;
        while (n < limit && t[n] == s[n]) ++n;
        if (n > best.Length) {
          best.Length = n;
          best.Distance = static_cast<unsigned>(dist);
          if (n == limit) break;
        }
      }
      int64_t next = Prev[static_cast<size_t>(cand) & (kWindowSize - 1)];
      if (next >= cand) break;  // that slot was reused by a newer position
      cand = next;
    }
    return best;
  }

  // Every match at i that is longer than all nearer ones, nearest first (so each length is
  // best served by the first entry that reaches it).
  void FindAll(size_t i, int limit, std::vector<TMatch>& found) const {
    found.clear();
    if (limit < kMinMatch) return;
    const uint8_t* s = Text.data() + i;
    int best = kMinMatch - 1;
    int64_t cand = Head[Hash(i)];
    for (int chain = 0; cand >= 0 && chain < kMaxChain; ++chain) {
      size_t dist = i - static_cast<size_t>(cand);
      if (dist > kWindowSize) break;
      const uint8_t* t = Text.data() + cand;
      if (t[best] == s[best] && t[0] == s[0]) {
        int n = 0;
        while (n < limit && t[n] == s[n]) ++n;
        if (n > best) {
          best = n;
          found.push_back({n, static_cast<unsigned>(dist)});
          if (n == limit) break;
        }
      }
      int64_t next = Prev[static_cast<size_t>(cand) & (kWindowSize - 1)];
      if (next >= cand) break;
      cand = next;
    }
  }

  int MatchCost(const TMatch& m) const {
    return Tree.CodeLength(253 + m.Length) + PositionBits(m.Distance - 1);
  }

  // Whether a literal at pos and then next beats cur at pos.
  bool Better(size_t pos, const TMatch& next, const TMatch& cur) const {
    if (next.Length < kMinMatch) return false;
    if (next.Length > cur.Length) return true;
    if (next.Length == cur.Length) {
      // Both cover as much, one byte apart: compare with the byte after cur as a literal.
      return Tree.CodeLength(Text[pos]) + MatchCost(next) <
             MatchCost(cur) + Tree.CodeLength(Text[pos + cur.Length]);
    }
    return false;
  }

  void EmitMatch(size_t pos, const TMatch& m, bool firstInserted) {
    // A short match that costs more bits than its bytes as literals is written as those literals.
    if (m.Length <= 4) {
      int lit = 0;
      for (int k = 0; k < m.Length; ++k) lit += Tree.CodeLength(Text[pos + k]);
      if (lit <= MatchCost(m)) {
        for (int k = 0; k < m.Length; ++k) {
          if (k > 0 || !firstInserted) Insert(pos + k);
          PutSymbol(Text[pos + k]);
        }
        return;
      }
    }
    PutMatch(m.Length, m.Distance - 1);
    for (int k = firstInserted ? 1 : 0; k < m.Length; ++k) Insert(pos + k);
  }

  void PutMatch(int length, unsigned p) {
    PutSymbol(253 + length);
    unsigned u = p >> 6;
    Bits.Put(kPositionCode.Length[u], kPositionCode.Code[u]);
    Bits.Put(6, p & 63);
  }

  void PutSymbol(unsigned symbol) {
    // The path from the root, collected leaf first.
    uint32_t path[kNodes / 32 + 2] = {};
    int n = 0;
    for (unsigned k = Tree.Parent[kNodes + symbol]; k != kRoot; k = Tree.Parent[k], ++n) {
      if (k & 1) path[n >> 5] |= 1u << (n & 31);
    }
    for (int b = n - 1; b >= 0; --b) Bits.Put(1, (path[b >> 5] >> (b & 31)) & 1);
    Tree.UpdateAdaptiveTree(symbol);
  }

  size_t Size;
  size_t End;
  std::vector<uint8_t> Text;
  std::vector<int64_t> Head;
  std::vector<int64_t> Prev;
  TAdaptiveTree Tree;
  TBitWriter Bits;
};

}  // namespace

std::vector<uint8_t> EncodeLZH(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  // Two parses, the smaller wins: the lazy one adapts its prices symbol by symbol, the
  // shortest-path one sees further but prices with block-start code lengths.
  std::vector<uint8_t> lazy = std::make_unique<TLzhEncoder>(data, size)->Run();
  std::vector<uint8_t> optimal = std::make_unique<TLzhEncoder>(data, size)->RunOptimal();
  return optimal.size() < lazy.size() ? optimal : lazy;
}

}  // namespace zut
