// The encoders of the built-in methods. Each turns a whole file into the compressed data of one
// archive entry, in the bit or byte format that the matching decoder reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zut {

// How much time the LH5 encoder spends to save bytes: elFast parses once and cuts blocks on that
// parse; elNormal parses each block again with its own prices; elMax also cuts the blocks anew on
// the better parse, twice more.
enum class TEncodeLevel { elFast, elNormal, elMax };

std::vector<uint8_t> EncodeRLE(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeLZH(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeLH5(const uint8_t* data, size_t size,
                               TEncodeLevel level = TEncodeLevel::elNormal);
// The same parse and block cutting with LH7's 64 KiB window and 17 distance slots.
std::vector<uint8_t> EncodeLH7(const uint8_t* data, size_t size,
                               TEncodeLevel level = TEncodeLevel::elNormal);

}  // namespace zut
