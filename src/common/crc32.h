// CRC-32 as zip and PNG compute it: reflected polynomial 0xEDB88320, initial and final value
// 0xFFFFFFFF. Segment sets carry one per segment file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zut {

// Continues a CRC-32 over n more bytes; start with 0. Crc32Update(0, "123456789", 9) is
// 0xCBF43926.
uint32_t Crc32Update(uint32_t crc, const uint8_t* p, size_t n);

}  // namespace zut
