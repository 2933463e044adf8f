#include "system/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <utility>

namespace chipdb {

namespace {

iconv_t Handle(void* handle) { return static_cast<iconv_t>(handle); }

}  // namespace

bool IsAscii(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::unique_ptr<TextDecoder> TextDecoder::Open(const std::string& encoding, std::string* error) {
  iconv_t handle = iconv_open("UTF-8", encoding.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) {
    if (error) *error = "unknown encoding '" + encoding + "'";
    return nullptr;
  }
  return std::unique_ptr<TextDecoder>(new TextDecoder(handle, encoding));
}

TextDecoder::~TextDecoder() { iconv_close(Handle(handle_)); }

std::string TextDecoder::ToUtf8(std::string_view bytes) const {
  if (IsAscii(bytes)) return std::string(bytes);
  iconv_t handle = Handle(handle_);
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.reserve(bytes.size() * 2 + 16);
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char buffer[1024];
  while (in_left > 0) {
    char* dest = buffer;
    size_t dest_left = sizeof buffer;
    size_t result = iconv(handle, &in, &in_left, &dest, &dest_left);
    out.append(buffer, static_cast<size_t>(dest - buffer));
    if (result != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: a byte the code page does not map (0x81 in
    // Windows-1252), or a multibyte sequence cut short. The byte stands for
    // the code point of its own value, as browsers read Windows-1252, so it
    // survives as text and decoding resumes after it.
    unsigned char byte = static_cast<unsigned char>(*in);
    out += static_cast<char>(0xC0 | (byte >> 6));
    out += static_cast<char>(0x80 | (byte & 0x3F));
    ++in;
    --in_left;
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush a stateful encoding's shift sequence.
  char* dest = buffer;
  size_t dest_left = sizeof buffer;
  iconv(handle, nullptr, nullptr, &dest, &dest_left);
  out.append(buffer, static_cast<size_t>(dest - buffer));
  return out;
}

}  // namespace chipdb
