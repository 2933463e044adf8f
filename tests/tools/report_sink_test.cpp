// The text sink against the JSON library: a report written through
// JsonTextSink must read exactly as the same report gathered into a value
// and dumped, in both layouts and at any depth in a larger document.
#include "render/report_sink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "render/json_output.h"

// While set, every allocation of this program fails, as when memory runs
// out. The sanitizers keep operator new to themselves: there the test that
// needs it is skipped.
bool g_out_of_memory = false;

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The replacements pair malloc with free, which the compiler cannot see
// through the standard operators.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  void* block = g_out_of_memory ? nullptr : std::malloc(size != 0 ? size : 1);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop
#define CHIPDB_FAILING_OPERATOR_NEW 1
#endif

namespace {

using chipdb::Json;
using chipdb::JsonAt;
using chipdb::JsonTextSink;
using chipdb::JsonTreeSink;
using chipdb::ReportSink;
using chipdb::TextDecoder;

// Nests `levels` objects and arrays in turn around a few values of every
// kind: enough levels run the indentation past what a sink writes in one
// piece, and the texts need escaping, decoding or are longer than a piece.
void WriteNested(ReportSink& out, int levels) {
  if (levels == 0) {
    out.BeginObject();
    out.Field("plain", "text");
    out.Field("escaped", "a \"quoted\"\\ line\nand\ta bell \x07");
    out.Field("decoded", "caf\xE9");
    out.Field("long", std::string(300, 'x') + "\"" + std::string(300, 'y'));
    out.Field(std::string(400, 'k'), 1u);
    out.Field("empty", "");
    out.Field("null", nullptr);
    out.Field("yes", true);
    out.Field("no", false);
    out.Field("max", UINT64_MAX);
    out.Field("min", INT64_MIN);
    out.Object("no_members", [] {});
    out.Array("no_elements", [] {});
    out.Array("mixed", [&] {
      out.Put(7u);
      out.Put(-7);
      out.Put("in an array");
      out.Put(nullptr);
      out.Put(false);
      out.BeginObject();
      out.EndObject();
    });
    out.EndObject();
    return;
  }
  if (levels % 2 == 0) {
    out.BeginArray();
    out.Put(levels);
    WriteNested(out, levels - 1);
    out.EndArray();
  } else {
    out.BeginObject();
    out.Field("level", levels);
    out.Key("inner");
    WriteNested(out, levels - 1);
    out.EndObject();
  }
}

TEST(JsonTextSinkTest, WritesWhatTheJsonLibraryDumps) {
  std::string error;
  std::unique_ptr<TextDecoder> decoder = TextDecoder::Open("WINDOWS-1252", &error);
  ASSERT_NE(decoder, nullptr) << error;
  for (int levels : {0, 1, 2, 95, 96, 97, 98, 200}) {
    for (int depth : {0, 3}) {
      SCOPED_TRACE("levels " + std::to_string(levels) + ", depth " + std::to_string(depth));
      Json value = chipdb::Decoded(
          chipdb::Gathered([&](ReportSink& sink) { WriteNested(sink, levels); }), *decoder);

      std::ostringstream indented;
      {
        JsonTextSink sink(indented, *decoder, depth);
        WriteNested(sink, levels);
      }
      EXPECT_EQ(indented.str(), JsonAt(value, depth));

      std::string scratch = "left from the last item";
      std::ostringstream compact;
      {
        JsonTextSink sink(compact, *decoder, depth, JsonTextSink::Layout::kCompact, &scratch);
        WriteNested(sink, levels);
      }
      EXPECT_EQ(compact.str(), value.dump());

      // Appended to a text the caller goes on writing between values.
      std::string text = "before|";
      {
        JsonTextSink sink(&text, *decoder);
        WriteNested(sink, levels);
        text += '|';
        sink.Put(1u);
      }
      EXPECT_EQ(text, "before|" + value.dump() + "|1");
    }
  }
}

}  // namespace

namespace {

// A report cut short by an exception leaves its sink with open members; the
// sink then goes while memory is still short, and must not end the process.
TEST(JsonTreeSinkTest, GoesWithoutAllocating) {
#if !defined(CHIPDB_FAILING_OPERATOR_NEW)
  GTEST_SKIP() << "operator new belongs to the sanitizer";
#endif
  EXPECT_EXIT(
      {
        auto sink = std::make_unique<JsonTreeSink>();
        sink->BeginObject();
        sink->Key("windows");
        sink->BeginArray();
        for (uint32_t bank = 0; bank < 1000; ++bank) {
          sink->BeginObject();
          sink->Field("bank", bank);
          sink->Field("name", std::string(40, 'b'));
          sink->EndObject();
        }
        g_out_of_memory = true;
        sink.reset();
        g_out_of_memory = false;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
