// Reads arbitrary bytes as a legacy ".wif" file, both through the legacy
// cipher and through the current one's fallback.
#include "decrypt_fuzz_common.h"

using malvirex::C_EncryptNewPC1;
using malvirex::C_EncryptPC1;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  C_EncryptPC1 legacy;
  ExerciseCipher(legacy, "input.wif", data, size);
  C_EncryptNewPC1 current;
  ExerciseCipher(current, "input.wif", data, size);
  return 0;
}
