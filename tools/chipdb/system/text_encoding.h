// Texts of a chip database are bytes in the code page its files were written
// in (Windows-1252 on the real platform). Anything the tool writes as JSON,
// HTML or SVG must be UTF-8; this decodes such bytes through iconv.
#ifndef CHIPDB_TEXT_ENCODING_H_
#define CHIPDB_TEXT_ENCODING_H_

#include <memory>
#include <string>
#include <string_view>

namespace chipdb {

inline constexpr const char* kDefaultEncoding = "WINDOWS-1252";

// True when every byte is below 0x80: such text reads the same in every
// code page the tool decodes from.
bool IsAscii(std::string_view bytes);

class TextDecoder {
 public:
  // A decoder from `encoding` (any name iconv knows, e.g. "CP1251",
  // "SHIFT_JIS", "UTF-8"); null with `*error` set when the name is unknown.
  static std::unique_ptr<TextDecoder> Open(const std::string& encoding, std::string* error);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // `bytes` as UTF-8; the result is always valid UTF-8. Pure ASCII is
  // returned as it stands. A byte the code page does not define (0x81 in
  // Windows-1252, the start of a broken multibyte sequence) becomes the code
  // point of its own value (U+0081), so no byte is lost, and decoding goes on
  // at the next byte.
  std::string ToUtf8(std::string_view bytes) const;

  const std::string& name() const { return name_; }

 private:
  TextDecoder(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}
  void* handle_;
  std::string name_;
};

}  // namespace chipdb

#endif  // CHIPDB_TEXT_ENCODING_H_
