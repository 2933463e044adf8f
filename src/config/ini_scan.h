// Finding the structure of one line of an INI file in a single pass.
#ifndef MALVIREX_CONFIG_INI_SCAN_H_
#define MALVIREX_CONFIG_INI_SCAN_H_

#include <cstddef>
#include <cstdint>

namespace malvirex {

// Bytes that ScanLine may read past `limit`; the buffer must hold them
// (their content does not matter).
inline constexpr size_t kScanPadding = 16;

struct LineScan {
  size_t newline;  // offset of the first LF, or limit when there is none
  size_t stop;     // first ";" or NUL byte before it, else `newline`
  size_t equals;   // first "=" before `stop`, else `stop`
};

LineScan ScanLine(const char* text, size_t limit);

// Bit i of each mask stands for byte i of 64 bytes of text. A block is
// scanned into such masks first, in one pass without a branch on the text; a
// line of fewer than 64 bytes then reads its masks out of two neighbouring
// chunks by shifting, so nothing depends on where its LF lies until the line
// is handled.
struct LineMasks {
  uint64_t newline;  // LF
  uint64_t stop;     // ";" or NUL
  uint64_t equals;   // "="
  uint64_t kept;     // anything but a blank or a tab
};

// Scans `count` chunks of 64 bytes from `text` into `chunks`.
void ScanChunks(const char* text, size_t count, LineMasks* chunks);

// The masks of the 64 bytes from byte `offset` of chunks scanned from the
// same text; chunks[offset / 64 + 1] must be there.
inline LineMasks MasksAt(const LineMasks* chunks, size_t offset) {
  const LineMasks& low = chunks[offset >> 6];
  const LineMasks& high = chunks[(offset >> 6) + 1];
  const auto shift = static_cast<unsigned>(offset & 63);
  auto at = [shift](uint64_t low_bits, uint64_t high_bits) {
    return (low_bits >> shift) | ((high_bits << 1) << (63 - shift));
  };
  return LineMasks{at(low.newline, high.newline), at(low.stop, high.stop),
                   at(low.equals, high.equals), at(low.kept, high.kept)};
}

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_INI_SCAN_H_
