#include "render/report_sink.h"

#include <array>
#include <charconv>
#include <cstring>

namespace chipdb {

namespace {

// Empties `value` from the leaves up. The JSON library's destructor first
// moves the members of an array or object into a vector of its own, which
// takes memory; after an out-of-memory exception that allocation can fail
// too, inside a destructor, which ends the process. A container whose
// members are all leaves or empty needs no such vector.
void Dismantle(Json& value) noexcept {
  if (value.is_array()) {
    auto& members = value.get_ref<Json::array_t&>();
    for (Json& member : members) Dismantle(member);
    members.clear();
  } else if (value.is_object()) {
    auto& members = value.get_ref<Json::object_t&>();
    for (auto& member : members) Dismantle(member.second);
    members.clear();
  }
}

}  // namespace

JsonTreeSink::~JsonTreeSink() { Dismantle(root_); }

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
  return &parent->get_ref<Json::object_t&>().emplace(key_, std::move(value)).first->second;
}

namespace {

// Indentation of up to kSpaces.size() bytes is copied whole, in a few wide
// stores, and the piece goes on after its own length; the piece has room
// for the surplus.
constexpr std::array<char, 64> kSpaces = [] {
  std::array<char, 64> spaces{};
  spaces.fill(' ');
  return spaces;
}();

char* Indented(char* at, size_t indent) {
  if (indent <= kSpaces.size()) {
    std::memcpy(at, kSpaces.data(), kSpaces.size());
  } else {
    std::memset(at, ' ', indent);
  }
  return at + indent;
}

}  // namespace

// `at` is the start of an empty piece.
char* JsonTextSink::Separate(Open& open, char* at) {
  *at++ = open.members++ == 0 ? open.opener : ',';
  if (compact_) return at;
  *at++ = '\n';
  const size_t indent = 2 * static_cast<size_t>(open.depth + 1);
  if (open.depth + 1 > kPieceIndent) {
    char* start = at - 2;
    Append(start, at);
    buffer_.append(indent, ' ');
    return start;
  }
  return Indented(at, indent);
}

void JsonTextSink::StartValue() {
  char piece[kPieceSize];
  Append(piece, Lead(piece));
}

// Keys are the report's own names, ASCII letters, digits and underscores,
// which JSON writes as they are.
void JsonTextSink::Key(std::string_view key) {
  char piece[kPieceSize];
  char* at = Separate(open_.back(), piece);
  if (key.size() + 4 > static_cast<size_t>(piece + sizeof piece - at)) {
    Append(piece, at);
    buffer_ += '"';
    buffer_ += key;
    buffer_ += compact_ ? "\":" : "\": ";
    return;
  }
  *at++ = '"';
  std::memcpy(at, key.data(), key.size());
  at += key.size();
  *at++ = '"';
  *at++ = ':';
  if (!compact_) *at++ = ' ';
  Append(piece, at);
}

void JsonTextSink::BeginObject() {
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
  char piece[kPieceSize];
  char* at = piece;
  if (open.members == 0) {
    *at++ = open.opener;
  } else if (!compact_) {
    *at++ = '\n';
    const size_t indent = 2 * static_cast<size_t>(open.depth);
    if (open.depth > kPieceIndent) {
      Append(piece, at);
      buffer_.append(indent, ' ');
      at = piece;
    } else {
      at = Indented(at, indent);
    }
  }
  *at++ = closer;
  Append(piece, at);
  MaybeFlush();
}

namespace {

// Text that JSON writes as it is: printable ASCII but the quote and the
// backslash.
bool IsPlain(const char* text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

}  // namespace

void JsonTextSink::String(const char* text, size_t size) {
  char piece[kPieceSize];
  char* at = Lead(piece);
  *at++ = '"';
  if (size < static_cast<size_t>(piece + sizeof piece - at) && IsPlain(text, size)) {
    std::memcpy(at, text, size);
    at += size;
    *at++ = '"';
    Append(piece, at);
  } else {
    Append(piece, at);
    Escaped(text, size);
    buffer_ += '"';
  }
  MaybeFlush();
}

void JsonTextSink::Null() {
  char piece[kPieceSize];
  char* at = Lead(piece);
  std::memcpy(at, "null", 4);
  Append(piece, at + 4);
}

void JsonTextSink::Bool(bool value) {
  char piece[kPieceSize];
  char* at = Lead(piece);
  const std::string_view text = value ? "true" : "false";
  std::memcpy(at, text.data(), text.size());
  Append(piece, at + text.size());
}

// A piece has room for the digits of any 64-bit number after the deepest lead.
void JsonTextSink::Unsigned(uint64_t value) {
  char piece[kPieceSize];
  char* at = Lead(piece);
  Append(piece, std::to_chars(at, piece + sizeof piece, value).ptr);
}

void JsonTextSink::Signed(int64_t value) {
  char piece[kPieceSize];
  char* at = Lead(piece);
  Append(piece, std::to_chars(at, piece + sizeof piece, value).ptr);
}

// The JSON library's escaping of UTF-8 text with non-ASCII characters kept:
// the quote, the backslash and the control characters, these with their
// short forms where JSON has one and as "\u00xx" otherwise.
void JsonTextSink::Escaped(const char* text, size_t size) {
  if (!IsAscii(std::string_view(text, size))) {
    decoded_ = decoder_.ToUtf8(std::string_view(text, size));
    text = decoded_.data();
    size = decoded_.size();
  }
  static const char kHex[] = "0123456789abcdef";
  size_t plain = 0;  // start of the bytes not yet copied
  for (size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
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
