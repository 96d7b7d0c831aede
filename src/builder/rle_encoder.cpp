// Run-length writer: a byte repeated 3 to 255 times becomes the byte and 0x94, count; the escape
// byte itself is always written as 0x94, 0 and never counted as a run.
#include "builder/encoders.h"

namespace zut {

std::vector<uint8_t> EncodeRLE(const uint8_t* data, size_t size) {
  constexpr uint8_t kEscape = 0x94;
  std::vector<uint8_t> out;
  out.reserve(size + size / 64 + 16);
  size_t i = 0;
  while (i < size) {
    uint8_t b = data[i];
    if (b == kEscape) {
      out.push_back(kEscape);
      out.push_back(0);
      ++i;
      continue;
    }
    size_t count = 1;
    while (count < 255 && i + count < size && data[i + count] == b) ++count;
    out.push_back(b);
    if (count == 2) {
      out.push_back(b);
    } else if (count >= 3) {
      out.push_back(kEscape);
      out.push_back(static_cast<uint8_t>(count));
    }
    i += count;
  }
  return out;
}

}  // namespace zut
