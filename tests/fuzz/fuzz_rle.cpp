// RLE decoder on arbitrary input. The first byte picks the mode:
//   even: byte 1 gives a progress call that aborts (0: none), the rest is the compressed data;
//         the output must match a plain element-by-element reading of the same bytes;
//   odd:  the rest is a file; EncodeRLE then ExpandRLE must give it back byte for byte.
#include <algorithm>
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

std::vector<uint8_t> Expand(const std::vector<uint8_t>& in, int abortAt) {
  zut::TMemoryStream src(in), dst;
  int calls = 0;
  zut::TCodecContext ctx(src, dst, static_cast<int32_t>(in.size()), false, 0, [&](int32_t& p) {
    if (++calls == abortAt) p = -1;
  });
  zut::ExpandRLE(ctx);
  uint32_t check = 0;
  ctx.FinishOutput();
  for (uint8_t b : dst.Data) check += b;
  if (static_cast<int32_t>(check) != ctx.OutputSum()) std::abort();
  return dst.Data;
}

// The elements one by one; an abort at chunk call k ends the data at the start of chunk k.
std::vector<uint8_t> Plain(const std::vector<uint8_t>& in, int abortAt) {
  size_t end = in.size();
  if (abortAt > 0) end = std::min(end, static_cast<size_t>(abortAt - 1) * 8192);
  std::vector<uint8_t> out;
  uint8_t last = 0;
  for (size_t i = 0; i < end;) {
    uint8_t b = in[i++];
    if (b != 0x94) {
      out.push_back(b);
    } else {
      uint8_t n = i < end ? in[i++] : 0;
      if (n == 0)
        out.push_back(0x94);
      else
        out.insert(out.end(), n - 1u, last);
    }
    last = b;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallPlatform();
  if (size < 1) return 0;
  if (data[0] & 1) {
    std::vector<uint8_t> file(data + 1, data + size);
    std::vector<uint8_t> packed = zut::EncodeRLE(file.data(), file.size());
    if (Expand(packed, 0) != file) std::abort();
    return 0;
  }
  if (size < 2) return 0;
  int abortAt = data[1];
  std::vector<uint8_t> in(data + 2, data + size);
  if (Expand(in, abortAt) != Plain(in, abortAt)) std::abort();
  return 0;
}
