/*
 * Computes an unkeyed BLAKE2b digest with a 32-byte result. TextDigest starts eight 64-bit state
 * words from kIv and feeds the text to Compress block by block; each call changes the state in
 * place and is told how many text bytes have gone in. Just the final call sets the last flag, and
 * the low 32 bytes of the state then become the result.
 */
#include "base/digest.h"

#include <cstring>

namespace chipdb {
namespace {

constexpr uint64_t kIv[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                             0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                             0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

constexpr uint8_t kSigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};
constexpr int kRounds = 12;  // the last two with the first two rows again

constexpr size_t kBlock = 128;

uint64_t RotateRight(uint64_t value, int bits) { return (value >> bits) | (value << (64 - bits)); }

// Both branches give the same number on any host: the bytes 01 02 followed by six zeros load as
// 0x0201. memcpy accepts any alignment, and text.data() promises none.
uint64_t LoadLittleEndian(const uint8_t* bytes) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
#else
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
#endif
}

// One block; `bytes` is the count of the text so far, this block included.
void Compress(uint64_t* h, const uint8_t* block, uint64_t bytes, bool last) {
  uint64_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = LoadLittleEndian(block + 8 * i);
  // Named state words rather than an array, so that they stay in registers.
  // The count's high word is zero for any text in memory.
  uint64_t v0 = h[0], v1 = h[1], v2 = h[2], v3 = h[3], v4 = h[4], v5 = h[5], v6 = h[6];
  uint64_t v7 = h[7], v8 = kIv[0], v9 = kIv[1], v10 = kIv[2], v11 = kIv[3];
  uint64_t v12 = kIv[4] ^ bytes, v13 = kIv[5], v14 = last ? ~kIv[6] : kIv[6], v15 = kIv[7];
#define CHIPDB_MIX(a, b, c, d, x, y) \
  a = a + b + (x);                   \
  d = RotateRight(d ^ a, 32);        \
  c = c + d;                         \
  b = RotateRight(b ^ c, 24);        \
  a = a + b + (y);                   \
  d = RotateRight(d ^ a, 16);        \
  c = c + d;                         \
  b = RotateRight(b ^ c, 63)
#if defined(__GNUC__)
#pragma GCC unroll 12
#endif
  for (int round = 0; round < kRounds; ++round) {
    const uint8_t* s = kSigma[round % 10];
    CHIPDB_MIX(v0, v4, v8, v12, m[s[0]], m[s[1]]);
    CHIPDB_MIX(v1, v5, v9, v13, m[s[2]], m[s[3]]);
    CHIPDB_MIX(v2, v6, v10, v14, m[s[4]], m[s[5]]);
    CHIPDB_MIX(v3, v7, v11, v15, m[s[6]], m[s[7]]);
    // The four mixes above take the columns of the 4x4 state, these four its diagonals, so that
    // the columns affect one another within a round.
    CHIPDB_MIX(v0, v5, v10, v15, m[s[8]], m[s[9]]);
    CHIPDB_MIX(v1, v6, v11, v12, m[s[10]], m[s[11]]);
    CHIPDB_MIX(v2, v7, v8, v13, m[s[12]], m[s[13]]);
    CHIPDB_MIX(v3, v4, v9, v14, m[s[14]], m[s[15]]);
  }
#undef CHIPDB_MIX
  h[0] ^= v0 ^ v8;
  h[1] ^= v1 ^ v9;
  h[2] ^= v2 ^ v10;
  h[3] ^= v3 ^ v11;
  h[4] ^= v4 ^ v12;
  h[5] ^= v5 ^ v13;
  h[6] ^= v6 ^ v14;
  h[7] ^= v7 ^ v15;
}

}  // namespace

Digest TextDigest(std::string_view text) {
  Digest digest{};
  uint64_t h[8];
  std::memcpy(h, kIv, sizeof h);
  h[0] ^= 0x01010000 ^ digest.size();  // no key, 32-byte result
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  size_t left = text.size();
  uint64_t done = 0;
  // Every full block but the last one; the last, full or not, is marked.
  while (left > kBlock) {
    // The count is raised before the call, as Compress expects it to include the block. A text of
    // exactly 128 bytes skips this loop and goes in as the last block; one of 129 leaves 1 byte.
    done += kBlock;
    Compress(h, bytes, done, false);
    bytes += kBlock;
    left -= kBlock;
  }
  // Zeros fill a short block, and an empty text still compresses one zero block with count 0. The
  // count leaves the padding out, so a text that ends in zero bytes differs from a shorter one.
  uint8_t last[kBlock] = {};
  if (left > 0) std::memcpy(last, bytes, left);
  Compress(h, last, done + left, true);
  for (size_t i = 0; i < digest.size(); ++i) {
    // Takes the state words low byte first on any host: digest[9] is bits 8 to 15 of h[1]. h[4] to
    // h[7] do not reach the result.
    digest[i] = static_cast<uint8_t>(h[i / 8] >> (8 * (i % 8)));
  }
  return digest;
}

}  // namespace chipdb
