#include "json_output.h"

namespace chipdb {
namespace {

std::string Pad(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

}  // namespace

Json Decoded(const Json& value, const TextDecoder& decoder) {
  if (value.is_string()) return decoder.ToUtf8(value.get_ref<const std::string&>());
  if (value.is_array()) {
    Json array = Json::array();
    for (const Json& element : value) array.push_back(Decoded(element, decoder));
    return array;
  }
  if (value.is_object()) {
    Json object = Json::object();
    for (const auto& entry : value.items()) {
      object[decoder.ToUtf8(entry.key())] = Decoded(entry.value(), decoder);
    }
    return object;
  }
  return value;
}

std::string JsonAt(const Json& value, int depth) {
  std::string text = value.dump(2);
  if (depth == 0) return text;
  // A dumped string never holds a raw line break, so every one starts a line
  // of the layout.
  std::string pad = Pad(depth), shifted;
  shifted.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    shifted += c;
    if (c == '\n') shifted += pad;
  }
  return shifted;
}

void JsonArrayWriter::Begin() {
  out_ << (any_ ? ",\n" : "[\n") << Pad(depth_ + 1);
  any_ = true;
}

void JsonArrayWriter::Add(const Json& element) {
  Begin();
  out_ << JsonAt(element, depth_ + 1);
}

void JsonArrayWriter::Close() {
  if (any_) {
    out_ << '\n' << Pad(depth_) << ']';
  } else {
    out_ << "[]";
  }
}

}  // namespace chipdb
