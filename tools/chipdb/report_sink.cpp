/*
 * Builds a report either as a JSON value or as JSON text, from calls made in document order. Both
 * ways keep a stack of the containers still open, whose top decides where the next value goes. In
 * the text form the opening bracket waits for the first member or the end, and the separator is
 * written just before each member, by Key in an object and by StartValue in an array. The text
 * gathers in buffer_ until Flush hands it to the stream.
 */
#include "report_sink.h"

#include <charconv>

namespace chipdb {

Json* JsonTreeSink::Place(Json value) {
  if (open_.empty()) {
    root_ = std::move(value);
    return &root_;
  }
  Json* parent = open_.back();
  if (parent->is_array()) {
    parent->push_back(std::move(value));
    return &parent->back();
  }
  // emplace keeps a member that is already there: for a repeated key the new value is dropped and
  // the pointer leads to the first one.
  return &parent->get_ref<Json::object_t&>().emplace(key_, std::move(value)).first->second;
}

void JsonTextSink::Separate(Open& open) {
  if (compact_) {
    buffer_ += open.members++ == 0 ? open.opener : ',';
    return;
  }
  if (open.members++ == 0) {
    buffer_ += open.opener;
    buffer_ += '\n';
  } else {
    buffer_ += ",\n";
  }
  Indent(open.depth + 1);
}

void JsonTextSink::StartValue() {
  if (!open_.empty() && open_.back().opener == '[') Separate(open_.back());
}

// Keys are the report's own names, ASCII letters, digits and underscores,
// which JSON writes as they are.
void JsonTextSink::Key(const char* key) {
  Separate(open_.back());
  buffer_ += '"';
  buffer_ += key;
  buffer_ += compact_ ? "\":" : "\": ";
}

void JsonTextSink::BeginObject() {
  // Has to precede the push, since the separator is the parent's: afterwards the new object would
  // be on top and a parent array would miss its comma.
  StartValue();
  open_.push_back({'{', open_.empty() ? depth_ : open_.back().depth + 1, 0});
}

void JsonTextSink::BeginArray() {
  StartValue();
  open_.push_back({'[', open_.empty() ? depth_ : open_.back().depth + 1, 0});
}

void JsonTextSink::Close(char closer) {
  Open open = open_.back();
  open_.pop_back();
  if (open.members == 0) {
    buffer_ += open.opener;
  } else if (!compact_) {
    buffer_ += '\n';
    Indent(open.depth);
  }
  buffer_ += closer;
  MaybeFlush();
}

void JsonTextSink::String(const char* text, size_t size) {
  StartValue();
  buffer_ += '"';
  Escaped(text, size);
  buffer_ += '"';
  MaybeFlush();
}

void JsonTextSink::Null() {
  StartValue();
  // The check for a full buffer is left to the next String or Close.
  buffer_ += "null";
}

void JsonTextSink::Bool(bool value) {
  StartValue();
  buffer_ += value ? "true" : "false";
}

void JsonTextSink::Unsigned(uint64_t value) {
  StartValue();
  // Room for the longest result, the 20 digits of 18446744073709551615, so to_chars cannot run
  // out.
  char digits[24];
  buffer_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void JsonTextSink::Signed(int64_t value) {
  StartValue();
  char digits[24];
  buffer_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The JSON library's escaping of UTF-8 text with non-ASCII characters kept:
// the quote, the backslash and the control characters, these with their
// short forms where JSON has one and as "\u00xx" otherwise.
void JsonTextSink::Escaped(const char* text, size_t size) {
  if (!IsAscii(std::string_view(text, size))) {
    decoded_ = decoder_.ToUtf8(std::string_view(text, size));
    // decoded_ is a member, so the bytes `text` now points to outlast this block.
    text = decoded_.data();
    size = decoded_.size();
  }
  static const char kHex[] = "0123456789abcdef";
  size_t plain = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Copies the run before the escaped byte in one go: for a"b the quote is at 1, so the a is
    // copied and `plain` becomes 2; the b follows after the loop.
    buffer_.append(text + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        buffer_ += "\\\"";
        break;
      case '\\':
        buffer_ += "\\\\";
        break;
      case '\b':
        buffer_ += "\\b";
        break;
      case '\f':
        buffer_ += "\\f";
        break;
      case '\n':
        buffer_ += "\\n";
        break;
      case '\r':
        buffer_ += "\\r";
        break;
      case '\t':
        buffer_ += "\\t";
        break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        buffer_.append(escape, sizeof escape);
      }
    }
  }
  buffer_.append(text + plain, size - plain);
}

void JsonTextSink::Flush() {
  if (out_ == nullptr || buffer_.empty()) return;
  out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

}  // namespace chipdb
