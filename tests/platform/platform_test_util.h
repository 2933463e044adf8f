// Helpers shared by the platform tests: a fresh temporary folder per test and
// an Os that records what the library shows the user.
#ifndef MALVIREX_TESTS_PLATFORM_PLATFORM_TEST_UTIL_H_
#define MALVIREX_TESTS_PLATFORM_PLATFORM_TEST_UTIL_H_

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/msg_handler.h"
#include "platform/os.h"

namespace malvirex::testing {

// A folder created fresh for one test and removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string templ = (std::filesystem::temp_directory_path() / "malvirex_platform_XXXXXX").string();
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

// Records message boxes, window messages and standard output instead of
// showing them; string resources, the executable path and the version come
// from the test. Everything else goes to the native backend.
class RecordingOs : public OsWrapper {
 public:
  struct Box {
    void* owner;
    std::string text;
    std::string title;
    uint32_t style;
  };
  struct Sent {
    void* window;
    uint32_t message;
    uintptr_t first;
    MSG_RECORD record;
  };

  int32_t ShowMessageBox(void* owner, const char* text, const char* title,
                         uint32_t style) override {
    boxes.push_back({owner, text, title, style});
    return kMessageBoxResultOk;
  }
  intptr_t SendWindowMessage(void* window, uint32_t message, uintptr_t first,
                             intptr_t second) override {
    Sent sent{window, message, first, {}};
    std::memcpy(&sent.record, reinterpret_cast<const void*>(second), sizeof(MSG_RECORD));
    messages.push_back(sent);
    return 0;
  }
  void WriteStdout(const char* text, size_t length) override { stdout_text.append(text, length); }
  bool LoadStringResource(uint32_t id, std::string* text) override {
    const auto found = resources.find(id);
    *text = found != resources.end() ? found->second : "";
    return !text->empty();
  }
  std::string ExecutablePath() override { return executable_path; }

  std::vector<Box> boxes;
  std::vector<Sent> messages;
  std::string stdout_text;
  std::map<uint32_t, std::string> resources;
  std::string executable_path = "C:\\Host\\ide.exe";
};

}  // namespace malvirex::testing

#endif  // MALVIREX_TESTS_PLATFORM_PLATFORM_TEST_UTIL_H_
