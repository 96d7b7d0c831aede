// The LZMA decoder on arbitrary input, with and without the x86 filter. Byte 0 picks the mode:
//   bit 0 clear: bit 1 turns the x86 filter on, bits 2..7 how many pieces (1..64) the output is
//     asked for in, as solid entries; bytes 1..3 the size wanted (up to 256 KiB), byte 4 the
//     progress call that aborts (0: none); the rest is the stream (property bytes first). The
//     decoder must end, refuse only with ELZMADataError or ELZMADictionaryError, write no more
//     than asked, keep the sum of what it wrote and never read past the stream.
//   bit 0 set: the rest is a file; liblzma's stream of it (x86-filtered when bit 1 is set) must
//     come back byte for byte, in the shares the builder cuts.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "builder/lzma_encoder.h"
#include "compress/codec_context.h"
#include "compress/lzma_decoder.h"
#include "compress/x86_filter.h"
#include "platform/memory/memory_platform.h"
#include "fuzz_support.h"

namespace {

using zut::fuzz::InstallPlatform;
using zut::fuzz::Sum;

void RoundTrip(const uint8_t* data, size_t size, bool x86) {
  const std::vector<uint8_t> file(data, data + size);
  std::vector<uint8_t> coded = file;
  if (x86) zut::X86Encode(coded);
  const int32_t half = static_cast<int32_t>(coded.size() / 2);
  const std::vector<uint8_t> a(coded.begin(), coded.begin() + half), b(coded.begin() + half, coded.end());
  const auto stream = zut::EncodeLZMAStream({&a, &b}, zut::TEncodeLevel::elFast);
  const auto ends = zut::LZMAShareEnds(stream, {half, static_cast<int32_t>(b.size())});
  zut::TLZMADecoder d;
  zut::TMemoryStream out;
  size_t from = 0;
  const int32_t sizes[2] = {half, static_cast<int32_t>(b.size())};
  std::vector<uint8_t> expect;
  for (int i = 0; i < 2; ++i) {
    zut::TMemoryStream src(std::vector<uint8_t>(stream.begin() + from, stream.begin() + ends[i]));
    zut::TCodecContext ctx(src, out, static_cast<int32_t>(ends[i] - from), false, 0, {});
    d.Expand(ctx, sizes[i], x86);
    ctx.FinishOutput();
    from = ends[i];
  }
  // The filter runs per entry: each half comes back as itself.
  std::vector<uint8_t> want = a;
  want.insert(want.end(), b.begin(), b.end());
  if (x86) {
    std::vector<uint8_t> ha(a), hb(b);
    zut::TX86Filter fa, fb;
    zut::X86Convert(fa, ha.data(), ha.size(), 0, false);
    zut::X86Convert(fb, hb.data(), hb.size(), 0, false);
    want = ha;
    want.insert(want.end(), hb.begin(), hb.end());
  }
  if (out.Data != want) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallPlatform();
  if (size < 1) return 0;
  const bool x86 = (data[0] & 2) != 0;
  if (data[0] & 1) {
    RoundTrip(data + 1, size - 1, x86);
    return 0;
  }
  if (size < 5) return 0;
  const int32_t wanted = static_cast<int32_t>((data[1] | (data[2] << 8) | (data[3] << 16)) & 0x3FFFF);
  const int pieces = 1 + (data[0] >> 2);
  const int abortAt = data[4];
  std::vector<uint8_t> in(data + 5, data + size);
  zut::TMemoryStream src(in), dst;
  int calls = 0;
  zut::TCodecContext ctx(src, dst, static_cast<int32_t>(in.size()), false, 0, [&](int32_t& p) {
    if (p < 0 || p > 100) std::abort();
    if (++calls == abortAt) p = -1;
  });
  zut::TLZMADecoder d;
  try {
    for (int i = 0; i < pieces && !ctx.EndOfInput; ++i) {
      const int32_t n = wanted / pieces + (i == 0 ? wanted % pieces : 0);
      d.Expand(ctx, n, x86);
    }
  } catch (const zut::ELZMADataError&) {
    return 0;
  } catch (const zut::ELZMADictionaryError&) {
    return 0;
  }
  ctx.FinishOutput();
  if (dst.Data.size() > static_cast<size_t>(wanted)) std::abort();
  if (static_cast<uint32_t>(ctx.OutputSum()) != Sum(dst.Data)) std::abort();
  if (src.Pos > static_cast<int64_t>(in.size())) std::abort();
  return 0;
}
