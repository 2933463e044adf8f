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

// Passes runs of plain bytes to the stream's own buffer. A C1 control (U+0080 to
// U+009F: "\xc2" and a second byte) may be split between two writes, so a
// "\xc2" at the end of one waits for the next byte.
class ControlEscapedStream::Buffer : public std::streambuf {
 public:
  explicit Buffer(std::streambuf* target) : target_(target) { setp(area_, area_ + kAreaSize); }
  std::streambuf* target() const { return target_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  // A lead byte still waiting for its second goes out as it is: a flush
  // ends what was written so far.
  int sync() override {
    if (!Drain()) return -1;
    if (lead_waiting_) {
      lead_waiting_ = false;
      if (target_->sputc(kC1Lead) == traits_type::eof()) return -1;
    }
    return target_->pubsync();
  }

 private:
  // Text is gathered here and scanned a block at a time: the reports write
  // many short pieces, and one call down per piece cost more than the scan.
  static constexpr std::ptrdiff_t kAreaSize = 1 << 16;

  bool Drain() {
    const bool passed = Pass(pbase(), pptr() - pbase());
    setp(area_, area_ + kAreaSize);
    return passed;
  }

  bool Pass(const char* text, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
      if (lead_waiting_) {
        lead_waiting_ = false;
        if (IsC1Second(text[done])) {
          if (!PutEscaped("\\u00", text[done])) return false;
          ++done;
          continue;
        }
        if (target_->sputc(kC1Lead) == traits_type::eof()) return false;
      }
      std::streamsize plain = done;
      while (plain < count && !IsControl(text[plain]) && text[plain] != kC1Lead) ++plain;
      if (plain > done && target_->sputn(text + done, plain - done) != plain - done) return false;
      done = plain;
      if (done == count) break;
      if (text[done] == kC1Lead) {
        lead_waiting_ = true;
      } else if (!PutEscaped("\\x", text[done])) {
        return false;
      }
      ++done;
    }
    return true;
  }

  bool PutEscaped(const char* prefix, char c) {
    std::string escaped = prefix;
    AppendHex(c, &escaped);
    const auto size = static_cast<std::streamsize>(escaped.size());
    return target_->sputn(escaped.data(), size) == size;
  }

  std::streambuf* target_;
  bool lead_waiting_ = false;
  char area_[kAreaSize];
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
