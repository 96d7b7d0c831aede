// The LZMA encoder of solid archives: liblzma's raw LZMA1 encoder (the reference encoder) at its
// strongest settings, the entries' bytes fed as one stream, and the cutting of that stream into
// the entries' shares that the engine's decoder reads entry by entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "builder/encoders.h"
#include "compress/lzma_decoder.h"

namespace zut {

// One LZMA stream (the five property bytes first) of the parts in turn. The dictionary is the
// size of the input rounded up to 64 KiB, at most maxDictionary (what the set's readers expand
// with: kMaxLZMADictionary, or kMaxLZMADictionaryRevision2 in a revision-2 set); level picks
// the effort. onPart: after each part, the parts done and the stream bytes made so far.
std::vector<uint8_t> EncodeLZMAStream(
    const std::vector<const std::vector<uint8_t>*>& parts, TEncodeLevel level,
    const std::function<void(size_t parts, uint64_t streamBytes)>& onPart = {},
    uint32_t maxDictionary = kMaxLZMADictionary);

// Where each part's share of stream ends: the bytes the decoder has consumed once it has
// produced that part (the last share runs to the end of the stream).
std::vector<size_t> LZMAShareEnds(const std::vector<uint8_t>& stream,
                                  const std::vector<int32_t>& partSizes);

// A PE executable or library for the x86 or x86-64 processor, by its headers.
bool IsX86Executable(const uint8_t* data, size_t size);

// The x86 branch filter of the engine, run forwards over a whole file.
void X86Encode(std::vector<uint8_t>& data);

// Whether the x86 filter makes this program smaller: coded alone, quickly, with and without it.
// It gains on 32-bit code and often loses a little on x86-64 code (relative addressing already).
bool X86FilterGains(const std::vector<uint8_t>& data);

}  // namespace zut
