// The builder's bit writer: most significant bit first, as every LH bit stream is read, into
// its own buffer; and a counter with the same interface for sizing what would be written.
#pragma once

#include <cstdint>
#include <vector>

namespace zut {

// MSB-first bit writer into its own buffer; Flush pads the last byte with zero bits.
class TBitWriter {
 public:
  // The low n bits of v, n of 0..32.
  void Put(int n, uint32_t v) {
    if (n == 0) return;
    Acc = (Acc << n) | (v & ((uint64_t{1} << n) - 1));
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

}  // namespace zut
