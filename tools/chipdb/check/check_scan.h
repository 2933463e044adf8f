// The checker's view of one database file: the sections and keys that the
// library's INI engine would see, each with the line it comes from (the
// engine itself keeps no line numbers), and the findings of the syntax pass.
#ifndef CHIPDB_CHECK_SCAN_H_
#define CHIPDB_CHECK_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/check_table.h"
#include "config/ini_reader.h"

namespace chipdb::check {

enum class Severity { kWarning, kError };

struct Finding {
  std::string file;
  int line = 0;
  Severity severity = Severity::kError;
  std::string code;
  std::string message;
};

// The texts of one scan, each copied once into a few large blocks instead of
// a heap block or two a key line. Every text is followed by a NUL byte, so
// the data() of a view it gives is a C text as well. Blocks never move: the
// views stay valid when the store is moved, until it is destroyed or
// cleared.
class TextStore {
 public:
  TextStore() = default;
  // A store moved from is empty.
  TextStore(TextStore&& other) noexcept { *this = std::move(other); }
  TextStore& operator=(TextStore&& other) noexcept {
    blocks_ = std::move(other.blocks_);
    other.blocks_.clear();
    next_ = std::exchange(other.next_, nullptr);
    left_ = std::exchange(other.left_, 0);
    block_size_ = other.block_size_;
    return *this;
  }
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  // Blocks sized for about `bytes` of texts to come: a small file takes one
  // block no larger than it needs, a large one a few of at most a megabyte.
  void Expect(size_t bytes);
  // A copy of the text.
  std::string_view Add(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
  size_t block_size_ = 4096;
};

// A key line. Its texts, like the names of sections, belong to the
// TextStore of the scanned file.
struct ScannedKey {
  std::string_view name;
  std::string_view value;
  int line = 0;
};

// The keys of a section in byte order of their names, each with the index
// in the section's lines of the line that wins (the last one).
class SectionKeys {
 public:
  using Entry = std::pair<std::string_view, size_t>;

  class Iterator {
   public:
    Iterator(const std::vector<ScannedKey>* lines, const uint32_t* at) : lines_(lines), at_(at) {}
    Entry operator*() const { return Entry((*lines_)[*at_].name, *at_); }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const std::vector<ScannedKey>* lines_;
    const uint32_t* at_;
  };

  Iterator begin() const { return Iterator(lines_, winners_.data()); }
  Iterator end() const { return Iterator(lines_, winners_.data() + winners_.size()); }
  size_t size() const { return winners_.size(); }

 private:
  friend class ScannedSection;
  friend class Scanner;
  friend struct SectionBody;
  const std::vector<ScannedKey>* lines_ = nullptr;
  std::vector<uint32_t> winners_;  // sorted by the names of their lines
};

// The key lines of a section that has any. Never moves: its keys refer to
// its own lines.
struct SectionBody {
  SectionBody() { keys.lines_ = &lines; }
  SectionBody(const SectionBody&) = delete;
  SectionBody& operator=(const SectionBody&) = delete;

  // Every key line in file order, repeats included.
  std::vector<ScannedKey> lines;
  SectionKeys keys;

 private:
  friend class Scanner;
  uint32_t table_ = 0;  // the scanner's key table of the section
};

// A section as small as it can be: a file may hold millions, most with no
// key at all.
class ScannedSection {
 public:
  // `name` is in the scanned file's own text; at most kNameLimit bytes.
  ScannedSection(std::string_view name, int line_)
      : name_(name.data()), line(line_), bits_(static_cast<uint32_t>(name.size())) {}

  // Spelled as in the header that opened it; in the file's text, so not
  // followed by a NUL byte.
  std::string_view name() const { return std::string_view(name_, bits_ & kNameMask); }

  // Every key line in file order, repeats included.
  const std::vector<ScannedKey>& lines() const;
  const SectionKeys& keys() const;
  // The winning line of the key (exact spelling), or null.
  const ScannedKey* Find(std::string_view key) const;

  // The kinds of section the checks found it to be, one bit each.
  uint32_t kinds() const { return bits_ >> kNameBits; }
  void AddKinds(uint32_t kinds) const { bits_ |= kinds << kNameBits; }
  // For a section whose file lets go of its key lines.
  void ForgetKeys() { body_ = nullptr; }

  static constexpr uint32_t kNameBits = 12;
  static constexpr size_t kNameLimit = (size_t{1} << kNameBits) - 1;
  static constexpr uint32_t kKindBits = 32 - kNameBits;
  // The kind of a section that nothing names, told as such in the report;
  // it stays when the file is read again in another role.
  static constexpr uint32_t kUnusedKind = uint32_t{1} << (kKindBits - 1);

 private:
  friend class Scanner;
  static constexpr uint32_t kNameMask = (uint32_t{1} << kNameBits) - 1;

  const char* name_;
  SectionBody* body_ = nullptr;  // null until the section has a key line

 public:
  int line;  // that header's line

 private:
  // The length of the name, and above it the kinds.
  mutable uint32_t bits_;
};
static_assert(sizeof(ScannedSection) <= 24, "a section of a scan stays small");

// Moved, never copied: its sections and keys refer to its own texts.
struct ScannedFile {
  ScannedFile() = default;
  ScannedFile(ScannedFile&&) noexcept = default;
  ScannedFile& operator=(ScannedFile&&) noexcept = default;
  ScannedFile(const ScannedFile&) = delete;
  ScannedFile& operator=(const ScannedFile&) = delete;

  std::string path;  // as displayed in findings
  std::vector<ScannedSection> sections;
  // The key lines of the sections that have any.
  std::deque<SectionBody> bodies;
  // The index in `sections` of each name, ignoring ASCII case.
  IndexTable index;
  // The text as scanned, where the names of sections are; it never moves.
  std::unique_ptr<std::string> text;
  // The names of keys with their values.
  TextStore texts;

  // Section lookup ignoring ASCII case, as the engine's; null when missing.
  const ScannedSection* Find(std::string_view name) const;
};

// The longest piece of a line the engine reads at once; a longer line is
// split there and every piece read as a line of its own.
inline constexpr size_t kIniPieceLimit = malvirex::kIniPieceLimit;
static_assert(kIniPieceLimit <= ScannedSection::kNameLimit, "a section's name is one piece");

std::string UpperAscii(std::string_view text);

// Parses `text` with the INI engine's own reader (config/ini_reader.h) and
// appends the syntax findings of the file: key-before-header, line-too-long,
// ignored-line, duplicate-key and duplicate-section. The scan keeps a copy
// of the text.
ScannedFile ScanIniText(const std::string& path, std::string_view text,
                        std::vector<Finding>* findings);
// The same, keeping the text itself.
ScannedFile ScanKeptIniText(const std::string& path, std::string text,
                            std::vector<Finding>* findings);

}  // namespace chipdb::check

#endif  // CHIPDB_CHECK_SCAN_H_
