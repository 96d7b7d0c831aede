#include "common/crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <nmmintrin.h>
#define ZUT_CRC32C_SSE42 1
#endif

namespace zut {

namespace {

// Eight tables, so that the loop takes eight bytes per step ("slicing by 8"). They are made on
// first use, on the heap: as constants, or as a zeroed array (which the Windows compilers place in
// initialised data), they would be stored in install.exe.
using TCrcTables = std::array<std::array<uint32_t, 256>, 8>;

const TCrcTables& Tables() {
  static const TCrcTables& tables = *[] {
    auto* t = new TCrcTables;
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
      (*t)[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (size_t s = 1; s < 8; ++s)
        (*t)[s][i] = ((*t)[s - 1][i] >> 8) ^ (*t)[0][(*t)[s - 1][i] & 0xFF];
    return t;
  }();
  return tables;
}

uint32_t TableUpdate(uint32_t c, const uint8_t* p, size_t n) {
  const TCrcTables& tables = Tables();
  for (; n >= 8; n -= 8, p += 8) {
    const uint32_t lo = c ^ (static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    c = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^
        tables[4][lo >> 24] ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^
        tables[0][p[7]];
  }
  for (; n > 0; --n, ++p) c = (c >> 8) ^ tables[0][(c ^ *p) & 0xFF];
  return c;
}

#ifdef ZUT_CRC32C_SSE42
__attribute__((target("sse4.2"))) uint32_t HardwareUpdate(uint32_t c, const uint8_t* p, size_t n) {
#ifdef __x86_64__
  uint64_t c64 = c;
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    c64 = _mm_crc32_u64(c64, v);
  }
  c = static_cast<uint32_t>(c64);
#else
  for (; n >= 4; n -= 4, p += 4) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    c = _mm_crc32_u32(c, v);
  }
#endif
  for (; n > 0; --n, ++p) c = _mm_crc32_u8(c, *p);
  return c;
}

// CPUID directly: the compiler's own feature check brings its whole processor table along.
bool HasSse42() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSE4_2) != 0;
}
#endif

}  // namespace

uint32_t TableCrc32cUpdate(uint32_t crc, const uint8_t* p, size_t n) {
  return ~TableUpdate(~crc, p, n);
}

uint32_t Crc32cUpdate(uint32_t crc, const uint8_t* p, size_t n) {
#ifdef ZUT_CRC32C_SSE42
  static const bool hardware = HasSse42();
  if (hardware) return ~HardwareUpdate(~crc, p, n);
#endif
  return ~TableUpdate(~crc, p, n);
}

}  // namespace zut
