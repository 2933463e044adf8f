// Text that the tool writes for people goes to a terminal, where a control
// byte is a command: ESC starts an escape sequence (clear the screen, move the
// cursor, set the window title), CR goes back over a line already written,
// BEL rings. A database's names and values may hold such bytes, so every
// text output shows them as "\x1b" instead. The tool's own line ends pass;
// the formats write no other control byte. Text output is UTF-8, whose
// multibyte sequences hold no byte below 0x80; of its characters, only the
// C1 controls U+0080 to U+009F (which a code page byte without a character
// of its own becomes) are commands as well, and show as "\u009b".
#ifndef CHIPDB_TERMINAL_TEXT_H_
#define CHIPDB_TERMINAL_TEXT_H_

#include <memory>
#include <ostream>

namespace chipdb {

// While it lives (and when `active`), every byte below 0x20 except the line
// feed, and 0x7f, written to `stream` appears as "\x" and two lower-case
// hexadecimal digits, and every C1 control as "\u00" and two. For text
// outputs only: JSON escapes in its own way, and the cipher commands write
// bytes, not text.
class ControlEscapedStream {
 public:
  ControlEscapedStream(std::ostream& stream, bool active);
  ~ControlEscapedStream();
  ControlEscapedStream(const ControlEscapedStream&) = delete;
  ControlEscapedStream& operator=(const ControlEscapedStream&) = delete;

 private:
  class Buffer;
  std::ostream& stream_;
  std::unique_ptr<Buffer> buffer_;
};

}  // namespace chipdb

#endif  // CHIPDB_TERMINAL_TEXT_H_
