// JSON as the tool writes it: every text decoded from the database's code
// page to UTF-8 first, two-space indentation, keys in the order gathered.
#ifndef CHIPDB_JSON_OUTPUT_H_
#define CHIPDB_JSON_OUTPUT_H_

#include <ostream>
#include <string>

#include "render/chip_report.h"
#include "system/text_encoding.h"

namespace chipdb {

// `value` with every string and key decoded through `decoder`. Texts are
// decoded where they stand; only objects with a key that needs decoding are
// rebuilt.
Json Decoded(Json value, const TextDecoder& decoder);
void DecodeInPlace(Json* value, const TextDecoder& decoder);

// `value` as the JSON text it has at `depth` inside an indented document:
// the lines after the first are indented by `depth` levels.
std::string JsonAt(const Json& value, int depth);

// An array of a document written an element at a time, so that the caller
// never holds the whole array: "[]" when no element came, else one element
// per line at the array's depth + 1.
class JsonArrayWriter {
 public:
  // The array's opening goes to `out` with the first element; `depth` is the
  // array's own depth.
  JsonArrayWriter(std::ostream& out, int depth) : out_(out), depth_(depth) {}
  // Starts an element that the caller writes itself, at depth() + 1.
  void Begin();
  void Close();
  int depth() const { return depth_; }

 private:
  std::ostream& out_;
  int depth_;
  bool any_ = false;
};

}  // namespace chipdb

#endif  // CHIPDB_JSON_OUTPUT_H_
