// Prints the LH5 decoding speed of our decoder on the -lh5- members of LHA archives (header
// levels 0 to 2, as any LHA archiver writes them). Usage: engine_lh5_bench FILE.lzh...
// Each member is decoded from memory to memory several times; the best run (process CPU time,
// which a busy machine disturbs less than wall time) is reported in expanded MB/s, and the
// output is checked against the member's CRC-16.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "compress/codec_context.h"
#include "platform/memory/memory_platform.h"

namespace {

struct TMember {
  std::string Name;
  std::vector<uint8_t> Packed;
  int32_t Original = 0;
  uint16_t Crc = 0;
};

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

uint16_t Crc16(const std::vector<uint8_t>& d) {
  uint16_t crc = 0;
  for (uint8_t b : d) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

// Walks the members of an LHA archive; keeps those stored with -lh5-.
std::vector<TMember> ReadMembers(const std::vector<uint8_t>& a) {
  std::vector<TMember> r;
  size_t p = 0;
  while (p + 22 <= a.size() && a[p] != 0) {
    const uint8_t* h = a.data() + p;
    int level = h[20];
    uint32_t packed = zut::GetU32(h + 7), original = zut::GetU32(h + 11);
    size_t data, next;
    std::string name;
    uint16_t crc;
    if (level == 2) {
      size_t total = zut::GetU16(h);
      crc = zut::GetU16(h + 21);
      data = p + total;
      next = data + packed;
    } else {
      size_t hsize = h[0];
      size_t nlen = h[21];
      name.assign(reinterpret_cast<const char*>(h + 22), nlen);
      crc = zut::GetU16(h + 22 + nlen);
      data = p + 2 + hsize;
      if (level == 1) {  // extended headers follow, counted in the packed size
        size_t q = data - 2;
        for (;;) {
          uint16_t ext = zut::GetU16(a.data() + q);
          if (ext == 0) break;
          q += ext;
          packed -= ext;
        }
        data = q + 2;
      }
      next = data + packed;
    }
    if (next > a.size()) break;
    if (std::string(reinterpret_cast<const char*>(h + 2), 5) == "-lh5-")
      r.push_back(
          {name, {a.begin() + data, a.begin() + next}, static_cast<int32_t>(original), crc});
    p = next;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  zut::TMemoryPlatform platform;
  zut::TPlatformScope scope(platform);
  for (int i = 1; i < argc; ++i) {
    std::ifstream f(argv[i], std::ios::binary);
    std::vector<uint8_t> a((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (const auto& m : ReadMembers(a)) {
      double best = 1e9;
      bool ok = true;
      for (int run = 0; run < 5; ++run) {
        zut::TMemoryStream src(m.Packed), dst;
        dst.Data.reserve(static_cast<size_t>(m.Original));
        double t0 = CpuSeconds();
        {
          zut::TCodecContext ctx(src, dst, static_cast<int32_t>(m.Packed.size()), false, 0, {});
          zut::ExpandLH5(ctx, m.Original);
          ctx.FinishOutput();
        }
        double s = CpuSeconds() - t0;
        best = std::min(best, s);
        ok = ok && Crc16(dst.Data) == m.Crc && dst.Data.size() == static_cast<size_t>(m.Original);
      }
      std::printf("%-24s %-16s %10d bytes  %8.1f MB/s  %s\n", argv[i], m.Name.c_str(), m.Original,
                  m.Original / best / 1e6, ok ? "ok" : "MISMATCH");
    }
  }
  return 0;
}
