// The codes of the LZH method, shared by its decoder and its encoder: the adaptive Huffman tree,
// which both must update identically after every symbol (tie-breaks and rebuilds included), and
// the fixed prefix code of the match positions' upper bits.
#pragma once

#include <cstdint>
#include <cstring>

namespace zut::lzh {

constexpr int kWindowSize = 4096;
constexpr int kWindowMask = kWindowSize - 1;
constexpr int kWindowStart = 4036;
constexpr int kMaxMatch = 60;
constexpr int kSymbols = 314;             // 256 literals + match lengths 3..60
constexpr int kNodes = 2 * kSymbols - 1;  // 627
constexpr int kRoot = kNodes - 1;
constexpr unsigned kCountLimit = 0x8000;

// The fixed prefix code of a match position's upper six bits, by their value: codes per length
// 3..8 for 1, 3, 8, 12, 24 and 16 values, assigned canonically.
struct TPositionCode {
  uint8_t Code[64];
  uint8_t Length[64];
};

constexpr TPositionCode MakePositionCode() {
  TPositionCode t{};
  constexpr int kPerLength[6] = {1, 3, 8, 12, 24, 16};
  int u = 0, code = 0;
  for (int len = 3; len <= 8; ++len) {
    for (int n = 0; n < kPerLength[len - 3]; ++n, ++u, ++code) {
      t.Code[u] = static_cast<uint8_t>(code);
      t.Length[u] = static_cast<uint8_t>(len);
    }
    code <<= 1;
  }
  return t;
}

constexpr TPositionCode kPositionCode = MakePositionCode();

// The adaptive tree. Nodes stand in order of non-decreasing count; the children of an inner node
// are adjacent. A child value of kNodes or more marks a leaf (kNodes + symbol); Parent is indexed
// by node, and by kNodes + symbol for the leaves.
struct TAdaptiveTree {
  uint16_t Count[kNodes + 1];
  uint16_t Child[kNodes];
  uint16_t Parent[kNodes + kSymbols];

  void InitAdaptiveTree() {
    for (int i = 0; i < kSymbols; ++i) {
      Count[i] = 1;
      Child[i] = static_cast<uint16_t>(kNodes + i);
      Parent[kNodes + i] = static_cast<uint16_t>(i);
    }
    for (int i = kSymbols, j = 0; i < kNodes; ++i, j += 2) {
      Count[i] = static_cast<uint16_t>(Count[j] + Count[j + 1]);
      Child[i] = static_cast<uint16_t>(j);
      Parent[j] = Parent[j + 1] = static_cast<uint16_t>(i);
    }
    Count[kNodes] = 0xFFFF;  // stops the upward scans
    Parent[kRoot] = 0;
  }

  void RebuildAdaptiveTree() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i) {
      if (Child[i] >= kNodes) {
        Count[j] = static_cast<uint16_t>((Count[i] + 1) / 2);
        Child[j] = Child[i];
        ++j;
      }
    }
    for (int i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
      unsigned f = Count[i] + Count[i + 1];
      int k = n - 1;
      while (f < Count[k]) --k;
      ++k;
      std::memmove(&Count[k + 1], &Count[k], sizeof(Count[0]) * (n - k));
      std::memmove(&Child[k + 1], &Child[k], sizeof(Child[0]) * (n - k));
      Count[k] = static_cast<uint16_t>(f);
      Child[k] = static_cast<uint16_t>(i);
    }
    for (int i = 0; i < kNodes; ++i) {
      unsigned v = Child[i];
      Parent[v] = static_cast<uint16_t>(i);
      if (v < kNodes) Parent[v + 1] = static_cast<uint16_t>(i);
    }
  }

  void UpdateAdaptiveTree(unsigned symbol) {
    if (Count[kRoot] == kCountLimit) RebuildAdaptiveTree();
    unsigned c = Parent[kNodes + symbol];
    do {
      unsigned k = ++Count[c];
      if (k > Count[c + 1]) {
        unsigned l = c + 1;
        while (k > Count[l + 1]) ++l;
        Count[c] = Count[l];
        Count[l] = static_cast<uint16_t>(k);
        unsigned i = Child[c];
        Parent[i] = static_cast<uint16_t>(l);
        if (i < kNodes) Parent[i + 1] = static_cast<uint16_t>(l);
        unsigned j = Child[l];
        Child[l] = static_cast<uint16_t>(i);
        Parent[j] = static_cast<uint16_t>(c);
        if (j < kNodes) Parent[j + 1] = static_cast<uint16_t>(c);
        Child[c] = static_cast<uint16_t>(j);
        c = l;
      }
      c = Parent[c];
    } while (c != 0);
  }

  // The current code length of a symbol: its depth.
  int CodeLength(unsigned symbol) const {
    int n = 0;
    for (unsigned k = Parent[kNodes + symbol]; k != kRoot; k = Parent[k]) ++n;
    return n;
  }
};

}  // namespace zut::lzh
