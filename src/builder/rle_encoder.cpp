#include "builder/encoders.h"

namespace zut {

// Not yet built.
std::vector<uint8_t> EncodeRLE(const uint8_t*, size_t) { return {}; }

}  // namespace zut
