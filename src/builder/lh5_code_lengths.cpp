// Huffman code lengths by Moffat and Katajainen's in-place method, limited by moving leaves up.
#include "builder/lh5_code_lengths.h"

#include <algorithm>
#include <array>

#include "builder/lh5_symbols.h"

namespace zut::lh5 {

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

}  // namespace zut::lh5
