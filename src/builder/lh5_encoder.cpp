#include "builder/encoders.h"

namespace zut {

std::vector<uint8_t> EncodeLH5(const uint8_t*, size_t) { return {}; }

}  // namespace zut
