#include "compress/codec_context.h"

namespace zut {

// Not yet built: leaves the output empty, which the checksum test reports.
void ExpandLZH(TCodecContext&, int32_t) {}

}  // namespace zut
