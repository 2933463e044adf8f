// Reads arbitrary bytes as a current-layout ("WENC") encrypted file: header
// information, the password list into a buffer of exactly the reported size,
// and decryption into a fixed path and under the stored source name.
#include "decrypt_fuzz_common.h"

using malvirex::C_EncryptNewPC1;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  C_EncryptNewPC1 cipher;
  ExerciseCipher(cipher, "input.wenc", data, size);
  return 0;
}
