// Inputs made at test time for the encoder and writer tests, and a direct LH5 (or LH7) decode.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "compress/codec_context.h"
#include "platform/memory/memory_platform.h"
#include "platform/stream.h"

namespace zut::test {

using Bytes = std::vector<uint8_t>;

inline Bytes RandomBytes(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(rng() % static_cast<uint32_t>(alphabet));
  return b;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes r;
  for (auto& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// Words from a small vocabulary: text-like, with many matches of every length and distance.
inline Bytes WordText(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"the ",
                                       "setup ",
                                       "archive ",
                                       "window ",
                                       "folder ",
                                       "install ",
                                       "of ",
                                       "a ",
                                       "compressed ",
                                       "file\n",
                                       "to ",
                                       "and ",
                                       "#include <stdio.h>\n",
                                       "\t",
                                       "0x1A, "};
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = kWords[rng() % std::size(kWords)];
    while (*w && b.size() < n) b.push_back(static_cast<uint8_t>(*w++));
  }
  return b;
}

// Decodes an LH5 stream (or another, with its decoder) through the engine; returns the bytes and
// their sum. The codec context yields the processor through the platform, so one is put in place.
inline Bytes DecodeLH5(const Bytes& packed, size_t expandedSize, int32_t* sum = nullptr,
                       void (*expand)(TCodecContext&, int32_t) = ExpandLH5) {
  TMemoryPlatform machine;
  TPlatformScope scope(machine);
  TMemoryStream src(packed), dst;
  TCodecContext ctx(src, dst, static_cast<int32_t>(packed.size()), false, 0, nullptr);
  expand(ctx, static_cast<int32_t>(expandedSize));
  ctx.FinishOutput();
  if (sum) *sum = ctx.OutputSum();
  return dst.Data;
}

}  // namespace zut::test
