// lookup2 written plainly from its published form, byte by byte, as the
// reference the table's hash is checked against.
#ifndef MALVIREX_TESTS_CONFIG_LOOKUP2_REFERENCE_H_
#define MALVIREX_TESTS_CONFIG_LOOKUP2_REFERENCE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace malvirex {

// signed_bytes: the bytes count as signed 8-bit numbers (the table's rule).
inline uint32_t ReferenceLookup2(const std::string& key, uint32_t initval, bool signed_bytes) {
  auto byte = [&](size_t i) -> uint32_t {
    const auto u = static_cast<unsigned char>(key[i]);
    return signed_bytes ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(u)))
                        : static_cast<uint32_t>(u);
  };
  auto mix = [](uint32_t& a, uint32_t& b, uint32_t& c) {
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
  };
  uint32_t a = 0x9e3779b9, b = 0x9e3779b9, c = initval;
  size_t i = 0;
  size_t len = key.size();
  while (len >= 12) {
    a += byte(i) + (byte(i + 1) << 8) + (byte(i + 2) << 16) + (byte(i + 3) << 24);
    b += byte(i + 4) + (byte(i + 5) << 8) + (byte(i + 6) << 16) + (byte(i + 7) << 24);
    c += byte(i + 8) + (byte(i + 9) << 8) + (byte(i + 10) << 16) + (byte(i + 11) << 24);
    mix(a, b, c);
    i += 12;
    len -= 12;
  }
  c += static_cast<uint32_t>(key.size());
  const uint32_t shifts[] = {0, 8, 16, 24};
  for (size_t j = 0; j < len; ++j) {
    if (j < 4)
      a += byte(i + j) << shifts[j];
    else if (j < 8)
      b += byte(i + j) << shifts[j - 4];
    else
      c += byte(i + j) << shifts[j - 7];  // the low byte of c holds the length
  }
  mix(a, b, c);
  return c;
}

}  // namespace malvirex

#endif  // MALVIREX_TESTS_CONFIG_LOOKUP2_REFERENCE_H_
