// What the decoder fuzz targets share: the virtual Windows they run on and the checksum they
// compare with the decoder's.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/memory_platform.h"

namespace zut::fuzz {

// The decoders reach the platform for their buffers' errors; one virtual Windows serves every run.
inline void InstallPlatform() {
  static TMemoryPlatform os;
  static TPlatformScope scope(os);
}

// The archive's checksum: the bytes' sum.
inline uint32_t Sum(const std::vector<uint8_t>& d) {
  uint32_t s = 0;
  for (uint8_t b : d) s += b;
  return s;
}

}  // namespace zut::fuzz
