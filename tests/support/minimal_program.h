// A Windows program's MZ and PE headers and nothing else: what the set builder checks of the
// installer and the uninstaller it puts on the disks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace zut::testing {

// The headers of a Windows program and nothing else, size bytes in all: machine 0x14C with a
// PE32 optional header is 32-bit, 0x8664 with PE32+ 64-bit; subsystem 2 GUI, 3 console.
inline std::string MinimalProgram(size_t size, uint16_t machine = 0x14C, uint16_t subsystem = 2,
                                  uint16_t characteristics = 0x0102) {
  std::string b(std::max<size_t>(size, 0x40 + 24 + 240), '\0');
  const auto put16 = [&](size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  b[0] = 'M';
  b[1] = 'Z';
  put16(0x3C, 0x40);
  b.replace(0x40, 4, std::string("PE\0\0", 4));
  put16(0x44, machine);
  put16(0x40 + 22, characteristics);
  put16(0x40 + 24, machine == 0x8664 ? 0x20B : 0x10B);
  put16(0x40 + 24 + 68, subsystem);
  return b;
}

}  // namespace zut::testing
