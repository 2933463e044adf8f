// A fresh temporary folder per test, shared by the suites of every layer.
#ifndef MALVIREX_TESTS_SUPPORT_TEMP_FOLDER_H_
#define MALVIREX_TESTS_SUPPORT_TEMP_FOLDER_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace malvirex {

namespace testing {

// A folder created fresh for one test and removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string templ =
        (std::filesystem::temp_directory_path() / "malvirex_platform_XXXXXX").string();
#if defined(_WIN32)
    // No mkdtemp in the Windows C runtime: _mktemp_s fills in the name, and
    // create_directory fails if someone took it in between.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::string name = templ;
      std::error_code error;
      if (_mktemp_s(name.data(), name.size() + 1) == 0 &&
          std::filesystem::create_directory(name, error)) {
        path_ = name;
      }
    }
#else
    if (mkdtemp(templ.data()) != nullptr) path_ = templ;
#endif
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  void MakeFolder(const std::string& relative) const {
    std::filesystem::create_directories(*this / relative);
  }
  void WriteFile(const std::string& relative, const std::string& content) const {
    const std::filesystem::path file = *this / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }

 private:
  std::string path_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace testing

}  // namespace malvirex

#endif  // MALVIREX_TESTS_SUPPORT_TEMP_FOLDER_H_
