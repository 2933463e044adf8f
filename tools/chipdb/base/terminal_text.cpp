#include "base/terminal_text.h"

#include <streambuf>
#include <string>

namespace chipdb {
namespace {

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\n') || byte == 0x7f;
}

void AppendHex(char c, std::string* out) {
  static const char kDigits[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  *out += kDigits[byte >> 4];
  *out += kDigits[byte & 0x0f];
}

bool IsC1Second(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 && byte <= 0x9f;
}

constexpr char kC1Lead = '\xc2';

}  // namespace

// Passes runs of plain bytes to the stream's own buffer as they come, so that
// a large report costs one scan more and no copy. A C1 control (U+0080 to
// U+009F: "\xc2" and a second byte) may be split between two writes, so a
// "\xc2" at the end of one waits for the next byte.
class ControlEscapedStream::Buffer : public std::streambuf {
 public:
  explicit Buffer(std::streambuf* target) : target_(target) {}
  std::streambuf* target() const { return target_; }
  // Writes a lead byte still waiting for its second; false on a failed write.
  bool Settle() {
    if (!lead_waiting_) return true;
    lead_waiting_ = false;
    return target_->sputc(kC1Lead) != traits_type::eof();
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    std::streamsize done = 0;
    while (done < count) {
      if (lead_waiting_) {
        lead_waiting_ = false;
        if (IsC1Second(text[done])) {
          if (!PutEscaped("\\u00", text[done])) return done;
          ++done;
          continue;
        }
        if (target_->sputc(kC1Lead) == traits_type::eof()) return done;
      }
      std::streamsize plain = done;
      while (plain < count && !IsControl(text[plain]) && text[plain] != kC1Lead) ++plain;
      if (plain > done && target_->sputn(text + done, plain - done) != plain - done) return done;
      done = plain;
      if (done == count) break;
      if (text[done] == kC1Lead) {
        lead_waiting_ = true;
      } else if (!PutEscaped("\\x", text[done])) {
        return done;
      }
      ++done;
    }
    return done;
  }

  int sync() override { return Settle() ? target_->pubsync() : -1; }

 private:
  bool PutEscaped(const char* prefix, char c) {
    std::string escaped = prefix;
    AppendHex(c, &escaped);
    const auto size = static_cast<std::streamsize>(escaped.size());
    return target_->sputn(escaped.data(), size) == size;
  }

  std::streambuf* target_;
  bool lead_waiting_ = false;
};

ControlEscapedStream::ControlEscapedStream(std::ostream& stream, bool active) : stream_(stream) {
  if (!active) return;
  buffer_ = std::make_unique<Buffer>(stream.rdbuf());
  stream.rdbuf(buffer_.get());
}

ControlEscapedStream::~ControlEscapedStream() {
  if (buffer_ == nullptr) return;
  buffer_->Settle();
  stream_.flush();
  stream_.rdbuf(buffer_->target());
}

}  // namespace chipdb
