/*
 * Codes several inputs as a single LZMA stream, then works out where each input's share of it
 * ends. EncodeLZMAStream writes the property header itself and feeds the parts through one
 * encoder, so later parts can match against earlier ones. LZMAShareEnds takes that finished stream
 * with the part sizes in the same order and decodes it once to find the cuts. The x86 functions
 * stand apart from this path: they recognise a program by its headers, filter it in place, and
 * measure by trial coding whether filtering pays.
 */
#include "builder/lzma_encoder.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "builder/archive_writer.h"
#include "common/bytes.h"
#include "common/text.h"
#include "compress/codec_context.h"
#include "compress/lzma_decoder.h"
#include "compress/x86_filter.h"

namespace zut {

namespace {

// Rounds up in 64 KiB steps with one step as the minimum: 100000 bytes give 131072, and an empty
// input gives 65536. The limit is applied in 64 bits, before the cast can cut anything off.
uint32_t DictionaryFor(uint64_t total, uint32_t limit = kMaxLZMADictionary) {
  constexpr uint64_t kStep = 64 * 1024;
  const uint64_t rounded = std::max<uint64_t>((total + kStep - 1) / kStep * kStep, kStep);
  return static_cast<uint32_t>(std::min<uint64_t>(rounded, limit));
}

// fast: liblzma's preset 3; normal: preset 9 extreme; max: that with the longest matches looked
// for and a deeper match search.
lzma_options_lzma OptionsFor(TEncodeLevel level, uint32_t dict) {
  lzma_options_lzma o;
  const uint32_t preset = level == TEncodeLevel::elFast ? 3 : (9 | LZMA_PRESET_EXTREME);
  if (lzma_lzma_preset(&o, preset)) throw EArchiveWriteError("LZMA preset not supported");
  // Set after the preset, which fills in the whole structure including its own dictionary size.
  o.dict_size = dict;
  if (level == TEncodeLevel::elMax) {
    o.nice_len = 273;
    o.depth = 1000;
  }
  return o;
}

}  // namespace

std::vector<uint8_t> EncodeLZMAStream(
    const std::vector<const std::vector<uint8_t>*>& parts, TEncodeLevel level,
    const std::function<void(size_t parts, uint64_t streamBytes)>& onPart,
    uint32_t maxDictionary) {
  uint64_t total = 0;
  for (const auto* p : parts) total += p->size();
  lzma_options_lzma o = OptionsFor(level, DictionaryFor(total, maxDictionary));
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &o}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&strm, filters) != LZMA_OK)
    throw EArchiveWriteError("The LZMA encoder cannot start (out of memory?)");

  std::vector<uint8_t> out(kLZMAPropsSize);
  // A raw encoder writes no header, so the properties are packed here: lc 3, lp 0, pb 2 give (2 *
  // 5 + 0) * 9 + 3 = 93. The dictionary size follows in four bytes.
  out[0] = static_cast<uint8_t>((o.pb * 5 + o.lp) * 9 + o.lc);
  PutU32(out.data() + 1, o.dict_size);
  uint8_t buf[65536];
  // Drains the encoder through buf until this step is done. LZMA_RUN is done once the input is
  // taken, though the encoder may still hold output back; LZMA_FINISH is done only at
  // LZMA_STREAM_END.
  auto pump = [&](const uint8_t* in, size_t n, lzma_action action) {
    strm.next_in = in;
    strm.avail_in = n;
    for (;;) {
      strm.next_out = buf;
      strm.avail_out = sizeof buf;
      const lzma_ret r = lzma_code(&strm, action);
      out.insert(out.end(), buf, buf + (sizeof buf - strm.avail_out));
      if (r == LZMA_STREAM_END) return;
      if (r != LZMA_OK) {
        lzma_end(&strm);
        throw EArchiveWriteError("LZMA encoder error " + DecimalText(static_cast<int>(r)));
      }
      if (action == LZMA_RUN && strm.avail_in == 0) return;
    }
  };
  for (size_t i = 0; i < parts.size(); ++i) {
    // An empty part is not pumped, since lzma_code can report a call without progress as an error,
    // but it still counts for onPart.
    if (!parts[i]->empty()) pump(parts[i]->data(), parts[i]->size(), LZMA_RUN);
    if (onPart) onPart(i + 1, out.size());
  }
  pump(nullptr, 0, LZMA_FINISH);
  lzma_end(&strm);
  return out;
}

std::vector<size_t> LZMAShareEnds(const std::vector<uint8_t>& stream,
                                  const std::vector<int32_t>& partSizes) {
  TMemoryStream src(stream);
  TNullStream sink;
  TCodecContext ctx(src, sink, static_cast<int32_t>(stream.size()), false, 0, {});
  // The builder's own stream, with the dictionary it was made with (at most revision 2's).
  TLZMADecoder decoder(kMaxLZMADictionaryRevision2);
  std::vector<size_t> ends;
  for (int32_t size : partSizes) {
    decoder.Expand(ctx, size, false);
    if (ctx.EndOfInput) throw EArchiveWriteError("LZMA stream shorter than its parts");
    ends.push_back(static_cast<size_t>(decoder.InputConsumed()));
  }
  // The bytes that close the stream belong to no part's data, so the last share takes them.
  if (!ends.empty()) ends.back() = stream.size();
  return ends;
}

bool IsX86Executable(const uint8_t* data, size_t size) {
  // The minimum size makes the field at 0x3C readable and keeps size - 6 from wrapping.
  if (size < 0x40 || data[0] != 'M' || data[1] != 'Z') return false;
  const uint32_t pe = GetU32(data + 0x3C);
  if (pe > size - 6 || std::memcmp(data + pe, "PE\0\0", 4) != 0) return false;
  const uint16_t machine = GetU16(data + pe + 4);
  return machine == 0x014C || machine == 0x8664;
}

void X86Encode(std::vector<uint8_t>& data) {
  TX86Filter f;
  X86Convert(f, data.data(), data.size(), 0, true);
}

bool X86FilterGains(const std::vector<uint8_t>& data) {
  auto coded = [](const std::vector<uint8_t>& d) {
    lzma_options_lzma o;
    lzma_lzma_preset(&o, 2);
    o.dict_size = DictionaryFor(d.size());
    lzma_filter f[2] = {{LZMA_FILTER_LZMA1, &o}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::vector<uint8_t> out(d.size() + d.size() / 2 + 1024);
    size_t pos = 0;
    // A failed trial counts as no saving. If both fail, the sizes are equal and the strict
    // comparison below leaves the program unfiltered.
    if (lzma_raw_buffer_encode(f, nullptr, d.data(), d.size(), out.data(), &pos, out.size()) !=
        LZMA_OK)
      return d.size();
    return pos;
  };
  std::vector<uint8_t> filtered = data;
  X86Encode(filtered);
  return coded(filtered) < coded(data);
}

}  // namespace zut
