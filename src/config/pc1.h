// The PC1 stream cipher with its 128-bit key, as the encrypted database files
// use it. A run starts from a key text and enciphers or deciphers bytes in
// order; the key changes with every plain byte, so a run must be deciphered in
// the order it was enciphered. Pc1Run is the fast form used for files and
// blocks; Pc1ReferenceRun follows the cipher's definition step by step and is
// kept to check the fast form against.
#ifndef MALVIREX_CONFIG_PC1_H_
#define MALVIREX_CONFIG_PC1_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace malvirex {

// The fixed key table: a cipher key is this table with every byte exclusive-
// or'ed with the exclusive-or of the key text's bytes. Changing it makes every
// stored file unreadable.
inline constexpr uint8_t kPc1KeyTable[16] = {0x5A, 0xC3, 0x17, 0x8E, 0x29, 0xF4, 0x6B, 0xB0,
                                             0x3D, 0x92, 0xE7, 0x41, 0x78, 0x0C, 0xD5, 0xA6};

// The exclusive-or of a key text's bytes (0 for the empty text).
uint8_t Pc1KeyTextFold(std::string_view key_text);

class Pc1Run {
 public:
  explicit Pc1Run(std::string_view key_text);

  // `source` and `destination` may be the same block; they must not overlap
  // otherwise.
  void Encrypt(const uint8_t* source, uint8_t* destination, size_t length);
  void Decrypt(const uint8_t* source, uint8_t* destination, size_t length);

 private:
  uint16_t chain_ = 0;
  // Every cipher key byte is kPc1KeyTable[j] ^ key_xor_; the previous byte's
  // key selects the carry that enters the next byte (kFreshRun: none yet).
  uint32_t key_xor_;
  uint32_t previous_key_xor_;
};

class Pc1ReferenceRun {
 public:
  explicit Pc1ReferenceRun(std::string_view key_text);

  uint8_t EncryptByte(uint8_t plain);
  uint8_t DecryptByte(uint8_t cipher);

 private:
  uint16_t Keystream();
  uint16_t Round(int i);

  uint8_t key_[16];
  uint16_t carry_ = 0;
  uint16_t chain_ = 0;
  uint16_t rounds_[8] = {};
};

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_PC1_H_
