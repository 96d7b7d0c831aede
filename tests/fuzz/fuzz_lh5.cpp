// The LH5 decoder on arbitrary input; built with ZUT_FUZZ_LH7 (target fuzz_lh7), the LH7 decoder
// and encoder, which share the core with a larger window. Byte 0 picks the mode:
//   bit 0 clear: bytes 1..3 give the expanded size (up to 256 KiB), byte 4 the progress call
//     that aborts (0: none) and bit 1 of byte 0 descrambling with a fixed key; the rest is the
//     compressed data. The decoder must end, refuse only with ELZHBadDecodeTable, produce at
//     least the size asked for (at most one match more) and keep the sum of what it wrote.
//   bit 0 set: the rest is a file; the encoder then the decoder must give it back byte for byte
//     (only where the builder's encoder is linked).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "compress/archive_format.h"
#include "compress/codec_context.h"
#include "platform/memory/memory_platform.h"
#include "fuzz_support.h"
#ifdef ZUT_FUZZ_WITH_ENCODER
#include "builder/encoders.h"
#endif

namespace {

using zut::fuzz::InstallPlatform;
using zut::fuzz::Sum;

#ifdef ZUT_FUZZ_LH7
constexpr auto Expand = zut::ExpandLH7;
#ifdef ZUT_FUZZ_WITH_ENCODER
std::vector<uint8_t> Encode(const uint8_t* d, size_t n) { return zut::EncodeLH7(d, n); }
#endif
#else
constexpr auto Expand = zut::ExpandLH5;
#ifdef ZUT_FUZZ_WITH_ENCODER
std::vector<uint8_t> Encode(const uint8_t* d, size_t n) { return zut::EncodeLH5(d, n); }
#endif
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallPlatform();
  if (size < 1) return 0;
  if (data[0] & 1) {
#ifdef ZUT_FUZZ_WITH_ENCODER
    std::vector<uint8_t> file(data + 1, data + size);
    std::vector<uint8_t> packed = Encode(file.data(), file.size());
    zut::TMemoryStream src(packed), dst;
    zut::TCodecContext ctx(src, dst, static_cast<int32_t>(packed.size()), false, 0, {});
    Expand(ctx, static_cast<int32_t>(file.size()));
    ctx.FinishOutput();
    if (dst.Data != file) std::abort();
#endif
    return 0;
  }
  if (size < 5) return 0;
  int32_t expanded = static_cast<int32_t>((data[1] | (data[2] << 8) | (data[3] << 16)) & 0x3FFFF);
  int abortAt = data[4];
  bool descramble = (data[0] & 2) != 0;
  std::vector<uint8_t> in(data + 5, data + size);
  zut::TMemoryStream src(in), dst;
  int calls = 0;
  zut::TCodecContext ctx(src, dst, static_cast<int32_t>(in.size()), descramble, 0x5A3C0F96,
                         [&](int32_t& p) {
                           if (p < 0 || p > 100) std::abort();
                           if (++calls == abortAt) p = -1;
                         });
  try {
    Expand(ctx, expanded);
  } catch (const zut::ELZHBadDecodeTable&) {
    // Output still held is not written: only whole buffers reached the stream.
    if (dst.Data.size() % zut::TCodecContext::kBufferSize != 0) std::abort();
    return 0;
  }
  ctx.FinishOutput();
  if (dst.Data.size() < static_cast<size_t>(expanded) ||
      dst.Data.size() > static_cast<size_t>(expanded) + 255)
    std::abort();
  if (static_cast<uint32_t>(ctx.OutputSum()) != Sum(dst.Data)) std::abort();
  // The decoder never reads past the entry's data.
  if (src.Pos > static_cast<int64_t>(in.size())) std::abort();
  return 0;
}
