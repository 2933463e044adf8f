/*
 * Formats a report and delivers it as a message box, a record sent to the owner window or text on
 * standard output. The public calls come in two pairs, with the format given directly or taken
 * from string resources; each variadic one wraps its va_list twin, which builds the message in a
 * fixed buffer and hands it to Deliver. Deliver picks the channel and reads owner_window_ at that
 * moment, so a window must be set before the reports meant for it.
 */
#include "platform/msg_handler.h"

#include <cstring>

#include "os/os.h"

namespace malvirex {

namespace {

// The resource text that starts a notification or a standard output report
// of this kind; empty for other kinds and for missing resources.
C_CUString Prefix(uint32_t kind) {
  C_CUString prefix;
  if (kind == 3) prefix.LoadString(kStringIdPrefixKind3);
  if (kind == 2) prefix.LoadString(kStringIdPrefixKind2);
  return prefix;
}

// Keeps at most 255 characters so that the zero fits; the message buffer allows up to 1023, so
// longer texts lose their tail here.
void CopyCut(const C_CUString& text, char (&target)[256]) {
  const size_t length = text.size() < sizeof target - 1 ? text.size() : sizeof target - 1;
  std::memcpy(target, text.data(), length);
  target[length] = '\0';
}

}  // namespace

C_CUMsgHandler::~C_CUMsgHandler() = default;

void C_CUMsgHandler::Report(int32_t mode, const char* title, const char* format, uint32_t style,
                            ...) {
  va_list args;
  va_start(args, style);
  ReportV(mode, title, format, style, args);
  va_end(args);
}

void C_CUMsgHandler::ReportV(int32_t mode, const char* title, const char* format, uint32_t style,
                             va_list args) {
  if (mode < kReportModeMessageBox || mode > kReportModeStdout) return;
  char message[kMessageSize];
  // A message cut to the buffer is still reported; FormatToBufferV leaves it
  // terminated.
  FormatToBufferV(message, sizeof message, format, args);
  Deliver(mode, title, message, style);
}

void C_CUMsgHandler::ReportById(int32_t mode, uint32_t title_id, uint32_t message_id,
                                uint32_t style, ...) {
  va_list args;
  va_start(args, style);
  ReportByIdV(mode, title_id, message_id, style, args);
  va_end(args);
}

void C_CUMsgHandler::ReportByIdV(int32_t mode, uint32_t title_id, uint32_t message_id,
                                 uint32_t style, va_list args) {
  // A silent mode ends here, before a resource is loaded or an argument read.
  if (mode < kReportModeMessageBox || mode > kReportModeStdout) return;
  C_CUString format;
  format.LoadString(message_id);
  C_CUString title;
  if (title.LoadString(title_id) == 0) title = malvirex::GetOs().ExecutablePath();
  char message[kMessageSize];
  FormatToBufferV(message, sizeof message, format.c_str(), args);
  Deliver(mode, title.c_str(), message, style);
}

void C_CUMsgHandler::Deliver(int32_t mode, const char* title, const char* message, uint32_t style) {
  malvirex::Os& os = malvirex::GetOs();
  switch (mode) {
    case kReportModeMessageBox:
      os.ShowMessageBox(owner_window_, message, title != nullptr ? title : "", style);
      break;
    case kReportModeNotify: {
      MSG_RECORD record = {};
      record.kind = static_cast<int32_t>(style);
      // The prefix counts towards the limit: after one of 20 characters, 235 of the message
      // remain.
      CopyCut(Prefix(style) + message, record.text);
      // The record is on this stack frame, so the send must not return before the receiver is done
      // with it.
      os.SendWindowMessage(owner_window_, kMsgRecordMessage, 0,
                           reinterpret_cast<intptr_t>(&record));
      break;
    }
    case kReportModeStdout: {
      // No line break is added; one must come from the message.
      const C_CUString text = Prefix(style) + message;
      os.WriteStdout(text.data(), text.size());
      break;
    }
    default:
      break;
  }
}

C_CUMsgHandler& ProcessMsgHandler() {
  static C_CUMsgHandler handler;
  return handler;
}

}  // namespace malvirex
