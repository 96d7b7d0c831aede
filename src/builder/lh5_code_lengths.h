// Huffman codes of the -lh5- family's blocks: lengths limited to 16 bits, canonical codes.
#pragma once

#include <cstdint>

namespace zut::lh5 {

// Huffman code lengths of at most kMaxCodeLen bits; a complete code whenever two or more symbols
// occur. A single symbol gets length 0 as well: blocks send it in the single-value form.
// The lengths come from Moffat and Katajainen's in-place method over the symbols sorted by
// count; codes that come out too long are then shortened by moving leaves up the tree.
void BuildLengths(const uint32_t* freq, int n, uint8_t* len);

// Canonical codes in the order the decoder assigns them: by length, then by symbol.
void MakeCanonicalCodes(const uint8_t* len, int n, uint16_t* code);

// The number of symbols up to the last one with a code.
int UsedCount(const uint8_t* len, int n);

// The one symbol with a count (0 when none has one), or -1 when several have.
int SingleSymbol(const uint32_t* freq, int n);

}  // namespace zut::lh5
