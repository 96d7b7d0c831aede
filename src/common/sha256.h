// SHA-256 (FIPS 180-4): the digest that ties a file to a record kept where users cannot write.
// Small rather than fast: it goes into the release installer and uninstaller, and hashes files of
// a few kilobytes there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zut {

using TSha256Digest = std::array<uint8_t, 32>;

// Fed in pieces of any size; Final() gives the digest and leaves the object to be discarded.
class TSha256 {
 public:
  TSha256();
  void Update(const uint8_t* p, size_t n);
  TSha256Digest Final();

 private:
  void Compress();
  uint32_t State[8];
  uint8_t Block[64];
  uint64_t Length = 0;  // bytes fed so far
};

TSha256Digest Sha256(const uint8_t* p, size_t n);
// 64 lower-case hexadecimal digits, as sha256sum prints them.
std::string Sha256Text(const TSha256Digest& digest);

}  // namespace zut
