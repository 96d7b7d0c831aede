// The -lh5- family's match finder: a binary search tree per hash bucket over the window, which
// reports for every position of a chunk the longest match in each distance slot.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "builder/lh5_symbols.h"

namespace zut::lh5 {

// The depth of the search, and a match length that ends it (the parse takes such a match at
// once).
constexpr int kMaxDepth = 128;
constexpr int kNiceLength = 128;
constexpr int kHashBits = 16;

// One per chunk encoder, reused for every chunk it takes.
template <int WindowBits>
class TMatchFinder {
  static constexpr int kWindow = 1 << WindowBits;
  static constexpr int kNumDist = WindowBits + 1;  // distance slots
  static constexpr size_t kCycle = 2 * kWindow;    // a power of two above the window, for indexing

 public:
  explicit TMatchFinder(const uint8_t* data)
      : Data(data), Head(size_t{1} << kHashBits, 0), Son(2 * kCycle, 0) {}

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

  // The matches found at a position, as an offset from the chunk's start, longest first.
  const TMatch* MatchesAt(size_t offset) const { return Matches.data() + MatchStart[offset]; }
  int MatchCount(size_t offset) const {
    return static_cast<int>(MatchStart[offset + 1] - MatchStart[offset]);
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

  const uint8_t* Data;
  std::vector<uint32_t> Head;
  std::vector<uint32_t> Son;  // per window position: smaller and larger subtree
  std::vector<uint32_t> MatchStart;
  std::vector<TMatch> Matches;
};

}  // namespace zut::lh5
