#include "config/symbol_hash.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>

namespace malvirex {

#define MALVIREX_SYMBOL_SSE2 1
#endif

namespace {

inline uint32_t SignedByte(const char* k, size_t i) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(k[i])));
}

inline uint32_t Load32(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof(word));
  return word;
}

// The first `count` (0 to 3) bytes as the low bytes of a little-endian word.
inline uint32_t LoadPartial(const char* p, size_t count) {
  uint32_t word = 0;
  switch (count) {
    case 3:
      word |= static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16;
      [[fallthrough]];
    case 2:
      word |= static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8;
      [[fallthrough]];
    case 1:
      word |= static_cast<uint32_t>(static_cast<unsigned char>(p[0]));
      [[fallthrough]];
    default:
      break;
  }
  return word;
}

inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b;
  a -= c;
  a ^= (c >> 13);
  b -= c;
  b -= a;
  b ^= (a << 8);
  c -= a;
  c -= b;
  c ^= (b >> 13);
  a -= b;
  a -= c;
  a ^= (c >> 12);
  b -= c;
  b -= a;
  b ^= (a << 16);
  c -= a;
  c -= b;
  c ^= (b >> 5);
  a -= b;
  a -= c;
  a ^= (c >> 3);
  b -= c;
  b -= a;
  b ^= (a << 10);
  c -= a;
  c -= b;
  c ^= (b >> 15);
}

}  // namespace

uint32_t KeyFingerprint(const char* key, size_t length) {
  // Setting bit 5 of every byte folds the ASCII letters together and keeps
  // equal what was equal; the first and last four bytes and the length tell
  // most keys of one bucket apart.
  uint32_t first;
  uint32_t last;
  if (length >= 4) {
    first = Load32(key);
    last = Load32(key + length - 4);
  } else {
    first = last = LoadPartial(key, length);
  }
  first |= 0x20202020u;
  last |= 0x20202020u;
  return (first * 0x9E3779B1u) ^ (last * 0x85EBCA6Bu) ^ static_cast<uint32_t>(length);
}

uint32_t SymbolHash(const char* text) {
  if (text == nullptr) text = "";
  return SymbolHash(text, std::strlen(text));
}

uint32_t SymbolHash(const char* text, size_t length) {
  uint32_t a = 0x9E3779B9u;
  uint32_t b = 0x9E3779B9u;
  uint32_t c = 0x12345678u;
  const char* k = text;
  size_t len = length;
  while (len >= 12) {
    const uint32_t w[3] = {Load32(k), Load32(k + 4), Load32(k + 8)};
    if (((w[0] | w[1] | w[2]) & 0x80808080u) == 0 && std::endian::native == std::endian::little) {
      // No byte needs sign extension: the three words are the bytes' sums.
      a += w[0];
      b += w[1];
      c += w[2];
      Mix(a, b, c);
      k += 12;
      len -= 12;
      continue;
    }
    a += SignedByte(k, 0) + (SignedByte(k, 1) << 8) + (SignedByte(k, 2) << 16) +
         (SignedByte(k, 3) << 24);
    b += SignedByte(k, 4) + (SignedByte(k, 5) << 8) + (SignedByte(k, 6) << 16) +
         (SignedByte(k, 7) << 24);
    c += SignedByte(k, 8) + (SignedByte(k, 9) << 8) + (SignedByte(k, 10) << 16) +
         (SignedByte(k, 11) << 24);
    Mix(a, b, c);
    k += 12;
    len -= 12;
  }
  c += static_cast<uint32_t>(length);
  uint32_t w[3] = {0, 0, 0};
  if (len >= 8) {
    w[0] = Load32(k);
    w[1] = Load32(k + 4);
    w[2] = LoadPartial(k + 8, len - 8);
  } else if (len >= 4) {
    w[0] = Load32(k);
    w[1] = LoadPartial(k + 4, len - 4);
  } else {
    w[0] = LoadPartial(k, len);
  }
  if (((w[0] | w[1] | w[2]) & 0x80808080u) == 0 && std::endian::native == std::endian::little) {
    // Bytes 8 to 10 of the tail sit one byte up in c, above the length.
    a += w[0];
    b += w[1];
    c += w[2] << 8;
  } else {
    switch (len) {
      case 11:
        c += SignedByte(k, 10) << 24;
        [[fallthrough]];
      case 10:
        c += SignedByte(k, 9) << 16;
        [[fallthrough]];
      case 9:
        c += SignedByte(k, 8) << 8;
        [[fallthrough]];
      case 8:
        b += SignedByte(k, 7) << 24;
        [[fallthrough]];
      case 7:
        b += SignedByte(k, 6) << 16;
        [[fallthrough]];
      case 6:
        b += SignedByte(k, 5) << 8;
        [[fallthrough]];
      case 5:
        b += SignedByte(k, 4);
        [[fallthrough]];
      case 4:
        a += SignedByte(k, 3) << 24;
        [[fallthrough]];
      case 3:
        a += SignedByte(k, 2) << 16;
        [[fallthrough]];
      case 2:
        a += SignedByte(k, 1) << 8;
        [[fallthrough]];
      case 1:
        a += SignedByte(k, 0);
        [[fallthrough]];
      default:
        break;
    }
  }
  Mix(a, b, c);
  return c;
}

namespace {

// One key's lookup2 state for the paired hash; `plain` is cleared when a
// byte of 0x80 or above needs the byte-wise path.
struct PairLane {
  uint32_t a = 0x9E3779B9u;
  uint32_t b = 0x9E3779B9u;
  uint32_t c = 0x12345678u;
  const char* k;
  size_t len;
  bool plain = true;
};

inline void PairBlock(PairLane& lane) {
  const uint32_t w0 = Load32(lane.k);
  const uint32_t w1 = Load32(lane.k + 4);
  const uint32_t w2 = Load32(lane.k + 8);
  lane.plain = lane.plain && ((w0 | w1 | w2) & 0x80808080u) == 0;
  lane.a += w0;
  lane.b += w1;
  lane.c += w2;
  Mix(lane.a, lane.b, lane.c);
  lane.k += 12;
  lane.len -= 12;
}

inline void PairTail(PairLane& lane, size_t length) {
  uint64_t low;
  std::memcpy(&low, lane.k, sizeof(low));
  uint32_t high = Load32(lane.k + 8);
  const size_t len = lane.len;
  const unsigned low_bits = len >= 8 ? 64u : static_cast<unsigned>(len) * 8u;
  low &= low_bits == 64u ? ~uint64_t{0} : (uint64_t{1} << low_bits) - 1;
  const unsigned high_bits = len > 8 ? static_cast<unsigned>(len - 8) * 8u : 0u;
  high &= high_bits == 0u ? 0u : (uint32_t{1} << high_bits) - 1;
  lane.plain = lane.plain && ((low & 0x8080808080808080ull) | (high & 0x80808080u)) == 0;
  lane.c += static_cast<uint32_t>(length);
  lane.a += static_cast<uint32_t>(low);
  lane.b += static_cast<uint32_t>(low >> 32);
  lane.c += high << 8;
  Mix(lane.a, lane.b, lane.c);
}

void HashPair(const char* first, size_t first_length, const char* second, size_t second_length,
              uint32_t* first_hash, uint32_t* second_hash) {
  if (std::endian::native != std::endian::little) {
    *first_hash = SymbolHash(first, first_length);
    *second_hash = SymbolHash(second, second_length);
    return;
  }
  // Two independent chains of mixing side by side: each alone waits on its
  // own latency.
  PairLane one;
  one.k = first;
  one.len = first_length;
  PairLane two;
  two.k = second;
  two.len = second_length;
  while (one.len >= 12 && two.len >= 12) {
    PairBlock(one);
    PairBlock(two);
  }
  while (one.len >= 12) PairBlock(one);
  while (two.len >= 12) PairBlock(two);
  PairTail(one, first_length);
  PairTail(two, second_length);
  *first_hash = one.plain ? one.c : SymbolHash(first, first_length);
  *second_hash = two.plain ? two.c : SymbolHash(second, second_length);
}

}  // namespace

uint32_t SymbolHashPadded(const char* text, size_t length) {
  // Twelve bytes are always readable from the tail, so the tail is read as
  // three words and the bytes past the text masked off, without a branch on
  // its length; high bytes anywhere take the byte-wise path.
  if (std::endian::native != std::endian::little) return SymbolHash(text, length);
  PairLane lane;
  lane.k = text;
  lane.len = length;
  while (lane.len >= 12) PairBlock(lane);
  PairTail(lane, length);
  return lane.plain ? lane.c : SymbolHash(text, length);
}

namespace {

#if defined(MALVIREX_SYMBOL_SSE2)

// Keys of this length or more leave the vector lanes: the lanes walk their
// 12-byte blocks in lockstep, so one long key would keep the others waiting.
constexpr size_t kLongKey = 64;

// 16 bytes of 0xFF then 16 of 0: the 16 bytes loaded from offset 16 - n keep
// their first n bytes.
alignas(16) constexpr unsigned char kTailMask[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

// What a lane without a key reads: 16 readable bytes, hashed as length 0.
alignas(16) constexpr char kIdleLane[16] = {};

inline __m128i Load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// The sum of the bytes of each 32-bit lane taken as signed numbers, each at
// its place: a byte of 0x80 or above stands for itself minus 256, i.e. one
// unit less in the byte above (which for the top byte falls off the word).
inline __m128i SignedBytes(__m128i w) {
  const __m128i high = _mm_and_si128(w, _mm_set1_epi32(static_cast<int>(0x80808080u)));
  return _mm_sub_epi32(w, _mm_slli_epi32(high, 1));
}

// The words for a, b and c of four lanes, one lane per 32-bit element, from
// bytes 0 to 11 of the 16 loaded at each lane's pointer. For tails, `rest`
// holds each lane's byte count and the bytes after them count as 0; for full
// blocks it is null.
inline void LoadWords(const char* const* p, const size_t* rest, __m128i& wa, __m128i& wb,
                      __m128i& wc) {
  __m128i v[4];
  for (int l = 0; l < 4; ++l) {
    v[l] = Load128(p[l]);
    if (rest != nullptr) v[l] = _mm_and_si128(v[l], Load128(kTailMask + 16 - rest[l]));
  }
  const __m128i low01 = _mm_unpacklo_epi32(v[0], v[1]);
  const __m128i low23 = _mm_unpacklo_epi32(v[2], v[3]);
  const __m128i high01 = _mm_unpackhi_epi32(v[0], v[1]);
  const __m128i high23 = _mm_unpackhi_epi32(v[2], v[3]);
  wa = _mm_unpacklo_epi64(low01, low23);
  wb = _mm_unpackhi_epi64(low01, low23);
  wc = _mm_unpacklo_epi64(high01, high23);
  // Keys are nearly always plain ASCII, whose words need no correction.
  if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(wa, wb), wc)) != 0) {
    wa = SignedBytes(wa);
    wb = SignedBytes(wb);
    wc = SignedBytes(wc);
  }
}

// One line of the mix in every lane: x -= y; x -= z; x ^= z shifted.
template <int kShift, bool kLeft>
inline void MixStep(__m128i& x, __m128i y, __m128i z) {
  const __m128i shifted = kLeft ? _mm_slli_epi32(z, kShift) : _mm_srli_epi32(z, kShift);
  x = _mm_xor_si128(_mm_sub_epi32(_mm_sub_epi32(x, y), z), shifted);
}

inline void MixLanes(__m128i& a, __m128i& b, __m128i& c) {
  MixStep<13, false>(a, b, c);
  MixStep<8, true>(b, c, a);
  MixStep<13, false>(c, a, b);
  MixStep<12, false>(a, b, c);
  MixStep<16, true>(b, c, a);
  MixStep<5, false>(c, a, b);
  MixStep<3, false>(a, b, c);
  MixStep<10, true>(b, c, a);
  MixStep<15, false>(c, a, b);
}

// Where `mask` is set, `taken`, elsewhere `kept`.
inline __m128i Select(__m128i mask, __m128i taken, __m128i kept) {
  return _mm_or_si128(_mm_and_si128(mask, taken), _mm_andnot_si128(mask, kept));
}

// Adds the 12-byte block at each lane's pointer and mixes, in the lanes
// where `active` is set; the other lanes keep their state.
inline void MixBlock(const char* const* p, __m128i active, __m128i& a, __m128i& b, __m128i& c) {
  __m128i wa;
  __m128i wb;
  __m128i wc;
  LoadWords(p, nullptr, wa, wb, wc);
  __m128i na = _mm_add_epi32(a, wa);
  __m128i nb = _mm_add_epi32(b, wb);
  __m128i nc = _mm_add_epi32(c, wc);
  MixLanes(na, nb, nc);
  a = Select(active, na, a);
  b = Select(active, nb, b);
  c = Select(active, nc, c);
}

// The lengths of four keys, one to a 32-bit element (each below kLongKey).
inline __m128i LoadLengths(const size_t* lengths) {
  if constexpr (sizeof(size_t) == 8) {
    const __m128i low = _mm_shuffle_epi32(Load128(lengths), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i high = _mm_shuffle_epi32(Load128(lengths + 2), _MM_SHUFFLE(2, 0, 2, 0));
    return _mm_unpacklo_epi64(low, high);
  } else {
    return Load128(lengths);
  }
}

// The last step of lookup2 in four lanes: each lane's tail of `rest` (0 to
// 11) bytes at p, with the key lengths in `length`.
inline void HashTails(const char* const* p, const size_t* rest, __m128i length, __m128i a,
                      __m128i b, __m128i c, uint32_t* hashes) {
  __m128i wa;
  __m128i wb;
  __m128i wc;
  LoadWords(p, rest, wa, wb, wc);
  a = _mm_add_epi32(a, wa);
  b = _mm_add_epi32(b, wb);
  // The low byte of c carries the length; bytes 8 to 10 of the tail sit one
  // byte up. Shifting the signed sum left by 8 is the same as shifting each
  // signed byte.
  c = _mm_add_epi32(_mm_add_epi32(c, length), _mm_slli_epi32(wc, 8));
  MixLanes(a, b, c);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(hashes), c);
}

// lookup2 of four keys shorter than kLongKey, each followed by 16 readable
// bytes, one key to a 32-bit lane. Every read of a lane starts at most 12
// bytes before the end of its text and is 16 bytes long.
//
// One group of four per call: two groups interleaved need more than the
// sixteen vector registers and spill in the middle of the mix, while the
// processor overlaps the mixing of consecutive calls by itself.
void HashLanes(const char* const* keys, const size_t* lengths, uint32_t* hashes) {
  const __m128i golden = _mm_set1_epi32(static_cast<int>(0x9E3779B9u));
  const __m128i initial = _mm_set1_epi32(0x12345678);
  const __m128i length = LoadLengths(lengths);
  __m128i active = _mm_cmpgt_epi32(length, _mm_set1_epi32(11));
  const char* p[4];
  size_t rest[4];
  if (_mm_movemask_epi8(active) == 0) {
    for (int l = 0; l < 4; ++l) {
      p[l] = keys[l];
      rest[l] = lengths[l];
    }
    return HashTails(p, rest, length, golden, golden, initial, hashes);
  }
  // The first block of every lane lies at its key; a lane whose key is
  // shorter reads its tail there and keeps the initial state.
  __m128i a = golden;
  __m128i b = golden;
  __m128i c = initial;
  MixBlock(keys, active, a, b, c);
  if (_mm_movemask_epi8(_mm_cmpgt_epi32(length, _mm_set1_epi32(23))) == 0) {
    // Keys of a chip database rarely reach 24 bytes: one block at most, and
    // the tail right after it.
    for (int l = 0; l < 4; ++l) {
      const size_t skip = lengths[l] >= 12 ? 12 : 0;
      p[l] = keys[l] + skip;
      rest[l] = lengths[l] - skip;
    }
    return HashTails(p, rest, length, a, b, c, hashes);
  }
  uint32_t blocks[4];
  uint32_t most_blocks = 0;
  for (int l = 0; l < 4; ++l) {
    blocks[l] = static_cast<uint32_t>(lengths[l]) / 12u;
    most_blocks = std::max(most_blocks, blocks[l]);
  }
  // Block i of a lane exists when its key is longer than 12 * i + 11 bytes.
  // Every lane is mixed; one without the block keeps its old state and reads
  // its tail, which is readable, in place of the block.
  for (uint32_t i = 1; i < most_blocks; ++i) {
    for (int l = 0; l < 4; ++l) p[l] = keys[l] + 12 * std::min(i, blocks[l]);
    active = _mm_cmpgt_epi32(length, _mm_set1_epi32(static_cast<int>(12 * i + 11)));
    MixBlock(p, active, a, b, c);
  }
  for (int l = 0; l < 4; ++l) {
    p[l] = keys[l] + 12 * blocks[l];
    rest[l] = lengths[l] - size_t{blocks[l]} * 12;
  }
  HashTails(p, rest, length, a, b, c, hashes);
}

#endif  // MALVIREX_SYMBOL_SSE2

}  // namespace

void SymbolHashPaddedBatch(const char* const* keys, const size_t* lengths, size_t count,
                           uint32_t* hashes) {
#if defined(MALVIREX_SYMBOL_SSE2)
  size_t done = 0;
  while (done < count) {
    const size_t n = std::min<size_t>(count - done, 4);
    const char* const* k = keys + done;
    const size_t* len = lengths + done;
    uint32_t* h = hashes + done;
    done += n;
    if (n <= 2) {
      // Too few to fill a vector: the scalar chains are as quick.
      if (n == 2) {
        HashPair(k[0], len[0], k[1], len[1], &h[0], &h[1]);
      } else {
        h[0] = SymbolHashPadded(k[0], len[0]);
      }
      continue;
    }
    if (n == 4 && (len[0] | len[1] | len[2] | len[3]) < kLongKey) {  // a power of two
      HashLanes(k, len, h);
      continue;
    }
    // Lanes without a key, and those whose key is long, hash an empty text.
    const char* lane_keys[4];
    size_t lane_lengths[4];
    for (size_t l = 0; l < 4; ++l) {
      const bool in_lanes = l < n && len[l] < kLongKey;
      lane_keys[l] = in_lanes ? k[l] : kIdleLane;
      lane_lengths[l] = in_lanes ? len[l] : 0;
    }
    uint32_t lane_hashes[4];
    HashLanes(lane_keys, lane_lengths, lane_hashes);
    for (size_t l = 0; l < n; ++l) {
      h[l] = len[l] < kLongKey ? lane_hashes[l] : SymbolHashPadded(k[l], len[l]);
    }
  }
#else
  // Without vector registers two scalar chains side by side are the
  // quickest form.
  size_t done = 0;
  for (; done + 2 <= count; done += 2) {
    HashPair(keys[done], lengths[done], keys[done + 1], lengths[done + 1], &hashes[done],
             &hashes[done + 1]);
  }
  if (done < count) hashes[done] = SymbolHashPadded(keys[done], lengths[done]);
#endif
}

}  // namespace malvirex
