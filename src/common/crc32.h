// CRC-32C (Castagnoli: reflected polynomial 0x82F63B78, initial and final value 0xFFFFFFFF), the
// CRC that segment sets carry per segment file. Chosen over the zip CRC-32 because processors
// since 2008 compute it in hardware (SSE4.2), which keeps checking a set far below the cost of
// decoding it; older ones use tables. Its error detection is at least as strong.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zut {

// Continues a CRC-32C over n more bytes; start with 0. Crc32cUpdate(0, "123456789", 9) is
// 0xE3069283.
uint32_t Crc32cUpdate(uint32_t crc, const uint8_t* p, size_t n);
// The same, always from the tables (what processors without SSE4.2 run); for tests.
uint32_t TableCrc32cUpdate(uint32_t crc, const uint8_t* p, size_t n);

}  // namespace zut
