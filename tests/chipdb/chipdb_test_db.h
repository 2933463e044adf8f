// Test helper: a chip database written into a fresh temporary folder and
// parsed with the INI engine.
#ifndef MALVIREX_TESTS_CHIPDB_CHIPDB_TEST_DB_H_
#define MALVIREX_TESTS_CHIPDB_CHIPDB_TEST_DB_H_

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/cu_string_list.h"
#include "config/ini_file.h"

namespace malvirex {

namespace chipdb_test {

class TempDb {
 public:
  TempDb() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() /
              ("malvirex_chipdb_" + std::to_string(random()) + "_" + std::to_string(++counter));
    std::filesystem::create_directories(folder_);
  }
  ~TempDb() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TempDb(const TempDb&) = delete;
  TempDb& operator=(const TempDb&) = delete;

  // Writes the file and returns its path.
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // Writes and parses the file; the object lives as long as this helper.
  C_CUIniFile& Load(const std::string& text, const std::string& name = "chip.ini") {
    files_.push_back(std::make_unique<C_CUIniFile>(Write(name, text).c_str()));
    EXPECT_TRUE(files_.back()->Load());
    return *files_.back();
  }

 private:
  std::filesystem::path folder_;
  std::vector<std::unique_ptr<C_CUIniFile>> files_;
};

inline std::vector<std::string> Strings(const C_CUStringList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.emplace_back(list.StringAt(i));
  return out;
}

}  // namespace chipdb_test

}  // namespace malvirex

#endif  // MALVIREX_TESTS_CHIPDB_CHIPDB_TEST_DB_H_
