// Where a gathered report goes, a value at a time: into a JSON value
// (JsonTreeSink) or straight out as the indented JSON text a dump of that
// value would give (JsonTextSink), so that a report of any size never has to
// be held whole.
#ifndef CHIPDB_REPORT_SINK_H_
#define CHIPDB_REPORT_SINK_H_

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/json.h"
#include "system/text_encoding.h"

namespace chipdb {

// Values come in document order. Inside an object every value is preceded by
// its Key(); inside an array and at the top no key is given.
class ReportSink {
 public:
  virtual ~ReportSink() = default;

  virtual void Key(std::string_view key) = 0;
  virtual void BeginObject() = 0;
  virtual void EndObject() = 0;
  virtual void BeginArray() = 0;
  virtual void EndArray() = 0;
  virtual void String(const char* text, size_t size) = 0;
  virtual void Null() = 0;
  virtual void Bool(bool value) = 0;
  virtual void Unsigned(uint64_t value) = 0;
  virtual void Signed(int64_t value) = 0;

  // A value of the type the JSON library would make of it: booleans stay
  // booleans, signed and unsigned integers keep their kind, a null text is
  // null.
  void Put(const std::string& text) { String(text.data(), text.size()); }
  void Put(const char* text) { text != nullptr ? String(text, std::strlen(text)) : Null(); }
  void Put(std::nullptr_t) { Null(); }
  template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
  void Put(T value) {
    static_assert(std::is_integral_v<T>, "reports hold no floating-point values");
    if constexpr (std::is_same_v<T, bool>) {
      Bool(value);
    } else if constexpr (std::is_signed_v<T>) {
      Signed(value);
    } else {
      Unsigned(value);
    }
  }

  template <typename T>
  void Field(std::string_view key, const T& value) {
    Key(key);
    Put(value);
  }
  // An object or array member whose contents `body` writes.
  template <typename Body>
  void Object(std::string_view key, Body body) {
    Key(key);
    BeginObject();
    body();
    EndObject();
  }
  template <typename Body>
  void Array(std::string_view key, Body body) {
    Key(key);
    BeginArray();
    body();
    EndArray();
  }
  void Strings(std::string_view key, const std::vector<std::string>& texts) {
    Array(key, [&] {
      for (const std::string& text : texts) Put(text);
    });
  }
};

// Builds the JSON value; its texts stay as they came (Decoded() turns them
// into UTF-8).
class JsonTreeSink : public ReportSink {
 public:
  JsonTreeSink() = default;
  // Takes the value apart without allocating, so that a sink left behind
  // by an out-of-memory exception goes quietly.
  ~JsonTreeSink() override;
  JsonTreeSink(const JsonTreeSink&) = delete;
  JsonTreeSink& operator=(const JsonTreeSink&) = delete;

  void Key(std::string_view key) override { key_ = key; }
  void BeginObject() override { open_.push_back(Place(Json::object())); }
  void EndObject() override { open_.pop_back(); }
  void BeginArray() override { open_.push_back(Place(Json::array())); }
  void EndArray() override { open_.pop_back(); }
  void String(const char* text, size_t size) override { Place(std::string(text, size)); }
  void Null() override { Place(nullptr); }
  void Bool(bool value) override { Place(value); }
  void Unsigned(uint64_t value) override { Place(value); }
  void Signed(int64_t value) override { Place(value); }

  Json& value() { return root_; }

 private:
  Json* Place(Json value);

  Json root_;
  // The open objects and arrays; none of them can move while it is open,
  // since nothing is added to its parent before it is closed.
  std::vector<Json*> open_;
  std::string key_;
};

// The value that `write` hands to a sink, gathered into one JSON value.
template <typename Writer>
Json Gathered(Writer write) {
  JsonTreeSink sink;
  write(sink);
  return std::move(sink.value());
}

// Writes the text that Json::dump(2) gives for the value, as if the value
// stood `depth` levels deep in a larger document: lines after the first are
// indented by `depth` more levels. Texts and keys are decoded to UTF-8
// through `decoder` on the way out. Nothing is written for an object or
// array until its first member or its end, which is how "{}" and "[]" come
// out for empty ones.
class JsonTextSink : public ReportSink {
 public:
  // Compact: as Json::dump() without indentation gives it, `depth` unused.
  enum class Layout { kIndented, kCompact };

  // `scratch`, when given, is the buffer, kept by the caller for the next
  // sink: a sink a chip item then takes no block of its own.
  JsonTextSink(std::ostream& out, const TextDecoder& decoder, int depth,
               Layout layout = Layout::kIndented, std::string* scratch = nullptr)
      : out_(&out),
        decoder_(decoder),
        depth_(depth),
        compact_(layout == Layout::kCompact),
        buffer_(scratch != nullptr ? *scratch : own_) {
    buffer_.clear();
    buffer_.reserve(2 * kFlushSize);
  }
  // Appends the compact text to `*text` and hands nothing to a stream.
  JsonTextSink(std::string* text, const TextDecoder& decoder)
      : decoder_(decoder), depth_(0), compact_(true), buffer_(*text) {}
  ~JsonTextSink() override { Flush(); }
  JsonTextSink(const JsonTextSink&) = delete;
  JsonTextSink& operator=(const JsonTextSink&) = delete;

  void Key(std::string_view key) override;
  void BeginObject() override;
  void EndObject() override { Close('}'); }
  void BeginArray() override;
  void EndArray() override { Close(']'); }
  void String(const char* text, size_t size) override;
  void Null() override;
  void Bool(bool value) override;
  void Unsigned(uint64_t value) override;
  void Signed(int64_t value) override;

  // Hands what is buffered to the stream, if there is one.
  void Flush();

 private:
  struct Open {
    char opener;
    int depth;
    size_t members;
  };

  // Each value is written as one piece, built on the stack and appended at
  // once: the separator and indentation before it, then the value where it
  // fits. kPieceSize leaves room after the deepest lead a piece takes.
  static constexpr size_t kPieceSize = 256;
  static constexpr int kPieceIndent = 96;  // levels of indentation a piece holds

  // Writes the separator and indentation the next member of `open` needs at
  // `at`, or for indentation deeper than a piece holds appends them to the
  // text itself; returns the end of what it wrote at `at`.
  char* Separate(Open& open, char* at);
  // The separator an array member needs before its value (an object member
  // had it written with its key).
  char* Lead(char* at) {
    return !open_.empty() && open_.back().opener == '[' ? Separate(open_.back(), at) : at;
  }
  void StartValue();
  void Append(const char* begin, const char* end) {
    buffer_.append(begin, static_cast<size_t>(end - begin));
  }
  void Close(char closer);
  void Escaped(const char* text, size_t size);
  void MaybeFlush() {
    if (out_ != nullptr && buffer_.size() >= kFlushSize) Flush();
  }

  static constexpr size_t kFlushSize = 64 * 1024;

  std::ostream* out_ = nullptr;  // null: the text stays in `buffer_`
  const TextDecoder& decoder_;
  int depth_;
  bool compact_;
  std::vector<Open> open_;
  std::string own_;
  std::string& buffer_;
  std::string decoded_;
};

}  // namespace chipdb

#endif  // CHIPDB_REPORT_SINK_H_
