#include "render/json_output.h"

namespace chipdb {
namespace {

std::string Pad(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

}  // namespace

void DecodeInPlace(Json* value, const TextDecoder& decoder) {
  if (value->is_string()) {
    std::string& text = value->get_ref<std::string&>();
    if (!IsAscii(text)) text = decoder.ToUtf8(text);
  } else if (value->is_array()) {
    for (Json& element : *value) DecodeInPlace(&element, decoder);
  } else if (value->is_object()) {
    bool ascii_keys = true;
    for (auto& entry : value->items()) {
      ascii_keys = ascii_keys && IsAscii(entry.key());
      DecodeInPlace(&entry.value(), decoder);
    }
    if (ascii_keys) return;
    Json object = Json::object();
    for (auto& entry : value->items()) {
      object[decoder.ToUtf8(entry.key())] = std::move(entry.value());
    }
    *value = std::move(object);
  }
}

Json Decoded(Json value, const TextDecoder& decoder) {
  DecodeInPlace(&value, decoder);
  return value;
}

std::string JsonAt(const Json& value, int depth) {
  // The JSON library's own serializer, started at the depth of the value,
  // gives the bytes a dump of the whole document would have there.
  std::string text;
  nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(text), ' ');
  serializer.dump(value, true, false, 2, static_cast<unsigned int>(depth) * 2);
  return text;
}

void JsonArrayWriter::Begin() {
  out_ << (any_ ? ",\n" : "[\n") << Pad(depth_ + 1);
  any_ = true;
}

void JsonArrayWriter::Close() {
  if (any_) {
    out_ << '\n' << Pad(depth_) << ']';
  } else {
    out_ << "[]";
  }
}

}  // namespace chipdb
