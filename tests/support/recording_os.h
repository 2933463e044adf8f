// An Os that records what the library shows the user, shared by the suites
// of every layer from the platform utilities up.
#ifndef MALVIREX_TESTS_SUPPORT_RECORDING_OS_H_
#define MALVIREX_TESTS_SUPPORT_RECORDING_OS_H_

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "os/os.h"
#include "platform/msg_handler.h"
#include "support/temp_folder.h"

namespace malvirex {

namespace testing {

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

}  // namespace testing

}  // namespace malvirex

#endif  // MALVIREX_TESTS_SUPPORT_RECORDING_OS_H_
