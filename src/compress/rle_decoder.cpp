#include "compress/codec_context.h"

namespace zut {

// Not yet built: leaves the output empty, which the checksum test reports.
void ExpandRLE(TCodecContext&) {}

}  // namespace zut
