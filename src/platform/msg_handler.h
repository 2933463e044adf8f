// The message handler through which configuration problems reach the user.
//
// A caller chooses a report mode for each report: 0 (or any value other than
// 1 to 3) silent, 1 a message box titled as given, 2 an MSG_RECORD
// notification sent synchronously to the owner window, 3 the text on the
// standard output. The handler never fails: a missing window or string
// resource degrades to nothing or to an empty text. One handler serves the
// whole process (ProcessMsgHandler); it is used from one thread at a time.
#ifndef MALVIREX_PLATFORM_MSG_HANDLER_H_
#define MALVIREX_PLATFORM_MSG_HANDLER_H_

#include <cstdarg>
#include <cstdint>

#include "common/cu_string.h"
#include "malvirex/constants.h"

namespace malvirex {

// The record a notification (mode 2) sends with window message
// kMsgRecordMessage; its address is the message's second parameter and it is
// valid only while the message is being handled.
struct MSG_RECORD {
  int32_t kind;      // the report's style
  char source[256];  // zero-terminated; empty
  uint32_t number;   // 0
  char text[256];    // zero-terminated: the prefix of the kind, then the message
};
static_assert(sizeof(MSG_RECORD) == 520, "MSG_RECORD is part of the host contract");

// The user message base 0x400 plus 100.
inline constexpr uint32_t kMsgRecordMessage = 0x464;

// The library's own string resources used by reports.
inline constexpr uint32_t kStringIdPathCheckTitle = 40960;  // also the prefix of kind 3
inline constexpr uint32_t kStringIdPrefixKind3 = 40960;
inline constexpr uint32_t kStringIdPrefixKind2 = 40961;
inline constexpr uint32_t kStringIdFolderMissing = 41217;
inline constexpr uint32_t kStringIdFileMissing = 41218;

class C_CUMsgHandler {
 public:
  // Formatted messages keep at most kMessageSize - 1 characters.
  static constexpr size_t kMessageSize = 1024;

  C_CUMsgHandler() = default;
  C_CUMsgHandler(const C_CUMsgHandler&) = delete;
  C_CUMsgHandler& operator=(const C_CUMsgHandler&) = delete;
  virtual ~C_CUMsgHandler();

  // Formats the message from `format` (printf-style) and reports it in
  // `mode`; `style` is the message box type in mode 1 and the record's kind
  // in mode 2, and selects the prefix in modes 2 and 3. Null texts count as
  // empty.
  void Report(int32_t mode, const char* title, const char* format, uint32_t style, ...)
      MALVIREX_PRINTF_FORMAT(4, 6);
  void ReportV(int32_t mode, const char* title, const char* format, uint32_t style, va_list args)
      MALVIREX_PRINTF_FORMAT(4, 0);
  // As Report, with the format taken from the library's string resource
  // `message_id` and the title from resource `title_id`; a missing title
  // resource gives the full path of the host program's executable, a missing
  // message resource the empty message.
  void ReportById(int32_t mode, uint32_t title_id, uint32_t message_id, uint32_t style, ...);
  void ReportByIdV(int32_t mode, uint32_t title_id, uint32_t message_id, uint32_t style,
                   va_list args);

  // The owner of the message boxes and the target of notifications; null
  // unless a host integration sets it.
  void* owner_window() const { return owner_window_; }
  void set_owner_window(void* window) { owner_window_ = window; }

 private:
  void Deliver(int32_t mode, const char* title, const char* message, uint32_t style);

  void* owner_window_ = nullptr;
};

// The process-wide handler, created on first use and destroyed at exit.
C_CUMsgHandler& ProcessMsgHandler();

}  // namespace malvirex

#endif  // MALVIREX_PLATFORM_MSG_HANDLER_H_
