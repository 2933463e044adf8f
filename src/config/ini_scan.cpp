/*
 * Finds the bytes that shape INI text: LF, the ";" or NUL that ends a line's text, and "=".
 * ScanLine stops at the first LF and returns offsets already put in order, while ScanChunks marks
 * every match in 64-byte chunks and leaves it to the caller to drop those beyond a line's end.
 * Both compare 16 bytes at a time with SSE2, or else go byte by byte.
 */
#include "config/ini_scan.h"

#include <bit>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>

namespace malvirex {

#define MALVIREX_INI_SCAN_SSE2 1
#endif

LineScan ScanLine(const char* text, size_t limit) {
  constexpr size_t kNone = ~size_t{0};
  size_t newline = limit;
  size_t stop = kNone;
  size_t equals = kNone;
#if defined(MALVIREX_INI_SCAN_SSE2)
  // Sixteen bytes at a time: most lines of a database are shorter than 32.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i semicolon = _mm_set1_epi8(';');
  const __m128i nul = _mm_setzero_si128();
  const __m128i eq = _mm_set1_epi8('=');
  for (size_t i = 0; i < limit; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    uint32_t lf_mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
    uint32_t stop_mask = static_cast<uint32_t>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, semicolon), _mm_cmpeq_epi8(bytes, nul))));
    uint32_t eq_mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, eq)));
    // The load may reach past limit, so matches there are dropped: with limit 20 the second round
    // starts at 16 and keeps only its low 4 bits.
    if (limit - i < 16) {
      const uint32_t valid = (1u << (limit - i)) - 1;
      lf_mask &= valid;
      stop_mask &= valid;
      eq_mask &= valid;
    }
    // Both are noted before the LF ends the loop, since they may share its 16 bytes.
    if (equals == kNone && eq_mask != 0) equals = i + std::countr_zero(eq_mask);
    if (stop == kNone && stop_mask != 0) stop = i + std::countr_zero(stop_mask);
    if (lf_mask != 0) {
      newline = i + std::countr_zero(lf_mask);
      break;
    }
  }
#else
  for (size_t i = 0; i < limit; ++i) {
    const char c = text[i];
    if (c == '\n') {
      newline = i;
      break;
    }
    if (stop == kNone && (c == ';' || c == '\0')) stop = i;
    if (equals == kNone && c == '=') equals = i;
  }
#endif
  // Matches after the LF, and an unset kNone, fall back to newline. In "a;b=c" with its LF at 5,
  // stop is 1 and equals drops from 3 to 1, because that "=" is in the comment.
  if (stop > newline) stop = newline;
  if (equals > stop) equals = stop;
  return LineScan{newline, stop, equals};
}

namespace {

#if defined(MALVIREX_INI_SCAN_SSE2)
inline uint64_t Bits16(__m128i matches) {
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(matches)));
}

inline LineMasks ScanOneChunk(const char* text) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i semicolon = _mm_set1_epi8(';');
  const __m128i nul = _mm_setzero_si128();
  const __m128i eq = _mm_set1_epi8('=');
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  // The kept mask starts full and the XOR below clears its blanks and tabs, so LF and NUL stay
  // set.
  LineMasks masks{0, 0, 0, ~uint64_t{0}};
  for (int i = 0; i < 64; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    masks.newline |= Bits16(_mm_cmpeq_epi8(bytes, lf)) << i;
    masks.stop |= Bits16(_mm_or_si128(_mm_cmpeq_epi8(bytes, semicolon), _mm_cmpeq_epi8(bytes, nul)))
                  << i;
    masks.equals |= Bits16(_mm_cmpeq_epi8(bytes, eq)) << i;
    masks.kept ^= Bits16(_mm_or_si128(_mm_cmpeq_epi8(bytes, blank), _mm_cmpeq_epi8(bytes, tab)))
                  << i;
  }
  return masks;
}
#else
inline LineMasks ScanOneChunk(const char* text) {
  LineMasks masks{0, 0, 0, 0};
  for (int i = 0; i < 64; ++i) {
    const char c = text[i];
    const uint64_t bit = uint64_t{1} << i;
    if (c == '\n') masks.newline |= bit;
    if (c == ';' || c == '\0') masks.stop |= bit;
    if (c == '=') masks.equals |= bit;
    if (c != ' ' && c != '\t') masks.kept |= bit;
  }
  return masks;
}
#endif

}  // namespace

void ScanChunks(const char* text, size_t count, LineMasks* chunks) {
  // Whole chunks are read, so count * 64 bytes must be readable. For a block of 100 bytes the
  // reader may ask for 3 chunks, 92 bytes past its end.
  for (size_t chunk = 0; chunk < count; ++chunk) chunks[chunk] = ScanOneChunk(text + chunk * 64);
}

}  // namespace malvirex
