// The x86 branch filter: the operands of relative call (E8) and jump (E9) instructions are
// turned into absolute targets before compression, so that calls to one function look alike
// wherever they stand, and turned back after expansion. It is the public BCJ x86 transform, so
// streams filtered here are read by other tools (xz --x86) and the other way round.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zut {

struct TX86Filter {
  uint32_t Mask = 0;               // which of the last positions held an unconverted E8/E9
  uint32_t LastOpcode = 0u - 5u;   // stream position of the last E8/E9 looked at
};

// Converts buf in place; buf[0] stands at stream position pos. Returns how many bytes are final:
// the rest (at most 4) is passed again, at its own position, with the bytes that follow, or left
// as it is at the end of the stream.
size_t X86Convert(TX86Filter& f, uint8_t* buf, size_t size, uint32_t pos, bool encode);

}  // namespace zut
