// LZH decoder on arbitrary input. The first byte picks the mode:
//   even: bytes 1..3 give the expanded size (up to 128 KiB), byte 4 a progress call that aborts
//         (0: none), the rest is the compressed data; the decoder must end, produce at least the
//         size asked for and keep the checksum of what it wrote;
//   odd:  the rest is a file; EncodeLZH then ExpandLZH must give it back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "builder/encoders.h"
#include "compress/codec_context.h"
#include "platform/memory/memory_platform.h"
#include "fuzz_support.h"
#include "platform/stream.h"

namespace {

using zut::fuzz::InstallPlatform;

std::vector<uint8_t> Expand(const std::vector<uint8_t>& in, int32_t size, int abortAt,
                            int32_t& sum) {
  zut::TMemoryStream src(in), dst;
  int calls = 0;
  zut::TCodecContext ctx(src, dst, static_cast<int32_t>(in.size()), false, 0, [&](int32_t& p) {
    if (++calls == abortAt) p = -1;
  });
  zut::ExpandLZH(ctx, size);
  sum = ctx.OutputSum();
  ctx.FinishOutput();
  return dst.Data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallPlatform();
  if (size < 1) return 0;
  if (data[0] & 1) {
    std::vector<uint8_t> file(data + 1, data + size);
    std::vector<uint8_t> packed = zut::EncodeLZH(file.data(), file.size());
    int32_t sum = 0;
    if (Expand(packed, static_cast<int32_t>(file.size()), 0, sum) != file) std::abort();
    return 0;
  }
  if (size < 5) return 0;
  int32_t expanded = static_cast<int32_t>((data[1] | (data[2] << 8) | (data[3] << 16)) & 0x1FFFF);
  int abortAt = data[4];
  std::vector<uint8_t> in(data + 5, data + size);
  int32_t sum = 0;
  std::vector<uint8_t> out = Expand(in, expanded, abortAt, sum);
  uint32_t check = 0;
  for (uint8_t b : out) check += b;
  if (static_cast<int32_t>(check) != sum) std::abort();
  if (out.size() < static_cast<size_t>(expanded) || out.size() > static_cast<size_t>(expanded) + 59)
    std::abort();
  return 0;
}
