// Shared body of the cipher fuzz targets. Each process works in a folder of
// its own under the temporary folder and empties it after every input.
#ifndef MALVIREX_FUZZ_DECRYPT_FUZZ_COMMON_H_
#define MALVIREX_FUZZ_DECRYPT_FUZZ_COMMON_H_

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/encrypt.h"

using malvirex::C_EncryptPC1;
using malvirex::DecryptConfigToTempFile;
using malvirex::DecryptedCopy;
using malvirex::kEncryptOk;
using malvirex::kEncryptPathBufferSize;

inline const std::filesystem::path& FuzzFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("decrypt_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return folder;
}

inline void ExerciseCipher(C_EncryptPC1& cipher, const char* name, const uint8_t* data,
                           size_t size) {
  const std::filesystem::path folder = FuzzFolder();
  const std::string input = (folder / name).string();
  FILE* out = std::fopen(input.c_str(), "wb");
  if (out == nullptr) return;
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  uint16_t count = 0;
  uint32_t list_size = 0;
  if (cipher.GetHeaderInfo(input.c_str(), &count, &list_size) && list_size > 0) {
    std::vector<char> list(list_size);
    cipher.GetPasswordList(input.c_str(), list.data());
  }
  // A copy: every header read replaces the list.
  const bool has_first = !cipher.passwords().empty();
  const std::string first_text = has_first ? cipher.passwords()[0] : std::string();
  const char* first = has_first ? first_text.c_str() : nullptr;
  cipher.DecryptFileTo(input.c_str(), (folder / "fixed.out").string().c_str(), first, nullptr);

  char buffer[kEncryptPathBufferSize];
  std::snprintf(buffer, sizeof buffer, "%s/", folder.string().c_str());
  if (cipher.DecryptFile(input.c_str(), buffer, first, nullptr) == kEncryptOk) {
    // The stored name picks the file, never its folder.
    if (std::filesystem::path(buffer).parent_path() != folder) __builtin_trap();
  }
  {
    DecryptedCopy copy;
    DecryptConfigToTempFile(input.c_str(), first, &copy);
  }
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

#endif  // MALVIREX_FUZZ_DECRYPT_FUZZ_COMMON_H_
