#include "compress/codec_context.h"

namespace zut {

void ExpandLH5(TCodecContext&, int32_t) {}

}  // namespace zut
