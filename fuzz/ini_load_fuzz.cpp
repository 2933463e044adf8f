// Loads arbitrary bytes as an INI file (plain or, when they start like one,
// encrypted) and walks everything that was parsed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/cu_string.h"
#include "config/ini_file.h"

using malvirex::C_CUIniFile;
using malvirex::C_CUString;

namespace {

// The process ID in the name keeps fuzzers running side by side from overwriting each other's
// input; within one process, every run truncates and reuses the same file.
const std::string& InputPath() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("ini_load_fuzz_" + std::to_string(getpid()) + ".ini"))
                                      .string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InputPath();
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return 0;
  std::fwrite(data, 1, size, out);
  // Closing flushes the buffered bytes, which must be on disk before Load opens the file by its
  // path.
  std::fclose(out);

  C_CUIniFile ini(path.c_str());
  ini.Load();
  const int32_t sections = ini.GetSectionCount();
  for (int32_t s = 0; s < sections; ++s) {
    const char* name = ini.GetSectionName(s);
    // Holds only if listed names are unique to the lookup: were sections 0 and 2 listed under one
    // name, a single returned index could not match both, and one pass would trap.
    if (ini.FindSection(name) != s) __builtin_trap();
    const int32_t keys = ini.GetKeyCount(name);
    for (int32_t k = 0; k < keys; ++k) {
      const char* key = ini.GetKeyName(name, k);
      if (key == nullptr) __builtin_trap();
      C_CUString value;
      // Each listed key must be readable by its own name, whatever its value; any result but 1
      // stops the fuzzer.
      if (ini.ReadValue(name, key, value, 0, 0) != 1) __builtin_trap();
    }
    // The result is dropped, as arbitrary input promises no such key; this call only exercises the
    // list parsing.
    ini.GetStringList(name, "Key", 0, 0);
  }
  ini.GetErrorText();
  std::remove(path.c_str());
  return 0;
}
