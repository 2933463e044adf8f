#include "terminal_text.h"

#include <streambuf>
#include <string>

namespace chipdb {
namespace {

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\n') || byte == 0x7f;
}

void AppendEscaped(char c, std::string* out) {
  static const char kDigits[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  *out += "\\x";
  *out += kDigits[byte >> 4];
  *out += kDigits[byte & 0x0f];
}

}  // namespace

// Passes runs of plain bytes to the stream's own buffer as they come, so that
// a large report costs one scan more and no copy.
class ControlEscapedStream::Buffer : public std::streambuf {
 public:
  explicit Buffer(std::streambuf* target) : target_(target) {}
  std::streambuf* target() const { return target_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    std::streamsize done = 0;
    while (done < count) {
      std::streamsize plain = done;
      while (plain < count && !IsControl(text[plain])) ++plain;
      if (plain > done && target_->sputn(text + done, plain - done) != plain - done) return done;
      done = plain;
      if (done == count) break;
      std::string escaped;
      AppendEscaped(text[done], &escaped);
      const auto size = static_cast<std::streamsize>(escaped.size());
      if (target_->sputn(escaped.data(), size) != size) return done;
      ++done;
    }
    return done;
  }

  int sync() override { return target_->pubsync(); }

 private:
  std::streambuf* target_;
};

ControlEscapedStream::ControlEscapedStream(std::ostream& stream, bool active) : stream_(stream) {
  if (!active) return;
  buffer_ = std::make_unique<Buffer>(stream.rdbuf());
  stream.rdbuf(buffer_.get());
}

ControlEscapedStream::~ControlEscapedStream() {
  if (buffer_ == nullptr) return;
  stream_.flush();
  stream_.rdbuf(buffer_->target());
}

}  // namespace chipdb
