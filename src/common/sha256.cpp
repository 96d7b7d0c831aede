/*
 * Computes SHA-256 over input that arrives in pieces. Update gathers bytes in Block and runs
 * Compress each time Length reaches a multiple of 64; Final sends the padding through Update too,
 * so the last block is compressed there before State is written out. Length is both the message
 * size and, modulo 64, the fill position of Block. One object serves one message, since nothing
 * resets State or Length after Final.
 */
#include "common/sha256.h"

#include <cstring>

#include "common/text.h"

namespace zut {

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The first 32 bits of the fractional parts of the square roots of the first 8 primes.
constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be 1 to 31: a shift by 32, which n = 0 would cause, is undefined.
uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

TSha256::TSha256() { std::memcpy(State, kInitial, sizeof State); }

void TSha256::Compress() {
  // The message schedule kept as a ring of 16 words.
  uint32_t w[16];
  // Assembled by shifts, so the words are big-endian on every host: bytes 61 62 63 80 give
  // 0x61626380.
  for (int i = 0; i < 16; ++i)
    w[i] = static_cast<uint32_t>(Block[4 * i]) << 24 |
           static_cast<uint32_t>(Block[4 * i + 1]) << 16 |
           static_cast<uint32_t>(Block[4 * i + 2]) << 8 | Block[4 * i + 3];
  uint32_t v[8];
  std::memcpy(v, State, sizeof v);
  for (int t = 0; t < 64; ++t) {
    // Slot t & 15 still holds the word of round t - 16, so += supplies that term of the schedule.
    // Round 16 updates w[0] from w[1], w[9] and w[14].
    if (t >= 16) {
      const uint32_t w15 = w[(t - 15) & 15], w2 = w[(t - 2) & 15];
      w[t & 15] += (Rotr(w15, 7) ^ Rotr(w15, 18) ^ (w15 >> 3)) + w[(t - 7) & 15] +
                   (Rotr(w2, 17) ^ Rotr(w2, 19) ^ (w2 >> 10));
    }
    const uint32_t a = v[0], e = v[4];
    const uint32_t t1 = v[7] + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) +
                        ((e & v[5]) ^ (~e & v[6])) + kRound[t] + w[t & 15];
    const uint32_t t2 =
        (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & v[1]) ^ (a & v[2]) ^ (v[1] & v[2]));
    // The ranges overlap, hence memmove. Afterwards v[4] holds the former v[3], which is why t1 is
    // added there, and v[0] is free to be overwritten.
    std::memmove(v + 1, v, 7 * sizeof v[0]);
    v[4] += t1;
    v[0] = t1 + t2;
  }
  for (int i = 0; i < 8; ++i) State[i] += v[i];
}

void TSha256::Update(const uint8_t* p, size_t n) {
  while (n > 0) {
    const size_t used = Length % 64;
    // With 60 bytes held and 10 given, 4 complete the block and the other 6 start the next one.
    const size_t take = n < 64 - used ? n : 64 - used;
    std::memcpy(Block + used, p, take);
    Length += take;
    p += take;
    n -= take;
    if (Length % 64 == 0) Compress();
  }
}

TSha256Digest TSha256::Final() {
  // Must be taken before the padding, because Update adds the padding to Length as well.
  const uint64_t bits = Length * 8;
  // A 1 bit, zeros up to 56 bytes into a block, then the length in bits, big-endian.
  uint8_t pad[72] = {0x80};
  // The count includes the 0x80 byte. Length 3 gives 53, ending at 3 + 53 + 8 = 64; length 60
  // gives 60, ending at 128. The largest value, 64 at Length % 64 = 56, fills pad exactly.
  const size_t zeros = (Length % 64 < 56 ? 56 : 120) - Length % 64;
  for (int i = 0; i < 8; ++i) pad[zeros + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  Update(pad, zeros + 8);
  TSha256Digest digest;
  for (int i = 0; i < 32; ++i) digest[i] = static_cast<uint8_t>(State[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

TSha256Digest Sha256(const uint8_t* p, size_t n) {
  TSha256 h;
  h.Update(p, n);
  return h.Final();
}

std::string Sha256Text(const TSha256Digest& digest) {
  std::string r;
  // HexText takes four bytes at a time and writes capitals, so the whole text is lowered at the
  // end.
  for (size_t i = 0; i < digest.size(); i += 4)
    r += HexText(static_cast<uint32_t>(digest[i]) << 24 | digest[i + 1] << 16 | digest[i + 2] << 8 |
                 digest[i + 3]);
  return LowerCase(r);
}

}  // namespace zut
