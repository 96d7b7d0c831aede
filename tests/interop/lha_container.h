// A minimal LHA archive with level-0 member headers, to hand our raw -lh5- streams to the
// independent LHA tools and to take theirs apart. Test code only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"

namespace zut::interop {

// CRC-16 as LHA stores it: reflected polynomial 0xA001, initial value 0.
inline uint16_t LhaCrc16(const uint8_t* p, size_t n, uint16_t crc = 0) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

struct TLhaMember {
  std::string Method;  // "-lh5-", "-lh1-", "-lh0-" ...
  std::string Name;
  std::vector<uint8_t> Packed;
  uint32_t OriginalSize = 0;
  uint16_t Crc = 0;
  uint32_t DosTime = 0x21210000;  // 1996-09-01 00:00
};

// Appends a level-0 member; finish the archive with a single zero byte.
inline void AppendLhaMember(std::vector<uint8_t>& out, const TLhaMember& m) {
  std::vector<uint8_t> h(24 + m.Name.size());
  h[0] = static_cast<uint8_t>(22 + m.Name.size());
  for (int i = 0; i < 5; ++i) h[2 + i] = static_cast<uint8_t>(m.Method[i]);
  PutU32(&h[7], static_cast<uint32_t>(m.Packed.size()));
  PutU32(&h[11], m.OriginalSize);
  PutU32(&h[15], m.DosTime);
  h[19] = 0x20;
  h[20] = 0;
  h[21] = static_cast<uint8_t>(m.Name.size());
  for (size_t i = 0; i < m.Name.size(); ++i) h[22 + i] = static_cast<uint8_t>(m.Name[i]);
  PutU16(&h[22 + m.Name.size()], m.Crc);
  uint8_t sum = 0;
  for (size_t i = 2; i < h.size(); ++i) sum = static_cast<uint8_t>(sum + h[i]);
  h[1] = sum;
  out.insert(out.end(), h.begin(), h.end());
  out.insert(out.end(), m.Packed.begin(), m.Packed.end());
}

// A one-member archive of a raw stream.
inline std::vector<uint8_t> MakeLhaArchive(const std::string& method, const std::string& name,
                                           const std::vector<uint8_t>& packed,
                                           const std::vector<uint8_t>& original) {
  TLhaMember m;
  m.Method = method;
  m.Name = name;
  m.Packed = packed;
  m.OriginalSize = static_cast<uint32_t>(original.size());
  m.Crc = LhaCrc16(original.data(), original.size());
  std::vector<uint8_t> out;
  AppendLhaMember(out, m);
  out.push_back(0);
  return out;
}

// Reads the members of an archive with level-0 headers; false on anything else or damage.
inline bool ReadLhaArchive(const std::vector<uint8_t>& a, std::vector<TLhaMember>& members) {
  size_t p = 0;
  while (p < a.size() && a[p] != 0) {
    size_t hsize = a[p] + 2u;
    if (p + hsize > a.size() || hsize < 24 || a[p + 20] != 0) return false;
    const uint8_t* h = &a[p];
    TLhaMember m;
    m.Method.assign(reinterpret_cast<const char*>(h + 2), 5);
    uint32_t packed = GetU32(h + 7);
    m.OriginalSize = GetU32(h + 11);
    m.DosTime = GetU32(h + 15);
    size_t nameLen = h[21];
    if (22 + nameLen + 2 > hsize) return false;
    m.Name.assign(reinterpret_cast<const char*>(h + 22), nameLen);
    m.Crc = GetU16(h + 22 + nameLen);
    p += hsize;
    if (packed > a.size() - p) return false;
    m.Packed.assign(a.begin() + static_cast<ptrdiff_t>(p),
                    a.begin() + static_cast<ptrdiff_t>(p + packed));
    p += packed;
    members.push_back(std::move(m));
  }
  return p < a.size();
}

}  // namespace zut::interop
