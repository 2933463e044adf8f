#include "check/check_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "config/ini_file.h"
#include "config/ini_reader.h"

using malvirex::IniReader;
using malvirex::kIniBlockPadding;

namespace chipdb::check {

namespace {

// The bytes the scanner copies for the reader at once.
constexpr size_t kScanBlock = size_t{1} << 20;

// The largest block of a text store, and the smallest.
constexpr size_t kLargestTextBlock = size_t{1} << 20;
constexpr size_t kSmallestTextBlock = 256;

}  // namespace

void TextStore::Expect(size_t bytes) {
  block_size_ = std::clamp(bytes, kSmallestTextBlock, kLargestTextBlock);
}

std::string_view TextStore::Add(std::string_view text) {
  const size_t size = text.size() + 1;
  if (size > left_) {
    // The rest of the current block is given up: texts are at most a piece
    // of a line long, so little is lost. A text larger than a block gets
    // one of its own.
    const size_t block = std::max(size, block_size_);
    blocks_.emplace_back(new char[block]);
    next_ = blocks_.back().get();
    left_ = block;
  }
  char* copy = next_;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  next_ += size;
  left_ -= size;
  return std::string_view(copy, text.size());
}

// The checker's sink of the engine's own reader: what it is handed are the
// sections and keys the engine stores, with their lines.
class Scanner {
 public:
  static constexpr bool kCountsLines = true;

  Scanner(const std::string& path, std::vector<Finding>* findings) : findings_(findings) {
    file_.path = path;
  }

  ScannedFile Scan(std::string text) {
    // The reader terminates names and values in place and reads a little
    // past the end of a block: it reads the text through a window of its
    // own, a block at a time, as the engine reads a file. The names of
    // sections stay where the text has them.
    file_.text = std::make_unique<std::string>(std::move(text));
    text_ = *file_.text;
    // The lists of sections are made as large as the headers at the starts
    // of lines ask, so that a file of many sections does not hold two
    // copies of them while they grow.
    const size_t headers = HeaderEstimate(text_);
    file_.sections.reserve(headers);
    file_.index.Reserve(headers);
    // The names of keys and the values take at most about the text's bytes.
    file_.texts.Expect(text_.size() + text_.size() / 16);
    std::string window(std::min(text_.size(), kScanBlock) + kIniBlockPadding, '\0');
    IniReader<Scanner> reader(*this);
    for (size_t done = 0;;) {
      const size_t size = std::min(text_.size() - done, kScanBlock);
      const bool at_end = done + size == text_.size();
      if (size != 0) std::memcpy(window.data(), text_.data() + done, size);
      std::memset(window.data() + size, 0, kIniBlockPadding);
      window_ = window.data();
      window_start_ = done;
      window_size_ = size;
      const size_t parsed = reader.ParseBlock(window.data(), size, at_end);
      if (at_end) break;
      done += parsed;
    }
    SortKeys();
    DescribeLongLines();
    return std::move(file_);
  }

  void OnSection(char* name, size_t length, int line) {
    OpenSection(std::string_view(name, length), line);
  }

  void OnKey(char* key, size_t key_length, const char* value, int line) {
    if (!long_lines_.empty() && long_lines_.back().line == line) ++long_lines_.back().keys;
    if (current_ < 0) {
      Report(line, Severity::kError, "key-before-header",
             "key '" + std::string(key, key_length) +
                 "' comes before the first section header; the line is dropped");
      return;
    }
    const std::string_view name = file_.texts.Add(std::string_view(key, key_length));
    AddKey(name, file_.texts.Add(value), line);
  }

  void OnIgnored(const char* text, size_t length, int line) {
    Report(line, Severity::kWarning, "ignored-line",
           "'" + std::string(text, std::min<size_t>(length, 60)) +
               "' is neither a section header nor a key line (no '='); it is ignored");
  }

  void OnLongLine(const char* line_start, int line) {
    if (line == long_line_) {
      if (!long_lines_.empty() && long_lines_.back().line == line) ++long_lines_.back().pieces;
      return;
    }
    long_line_ = line;
    // The line may end past the window, where the text is as written.
    const auto start = static_cast<size_t>(line_start - window_);
    const char* newline =
        static_cast<const char*>(std::memchr(line_start, '\n', window_size_ - start));
    size_t end = text_.size();
    bool found = newline != nullptr;
    if (found) {
      end = window_start_ + static_cast<size_t>(newline - window_);
    } else {
      const size_t rest = text_.find('\n', window_start_ + window_size_);
      found = rest != std::string_view::npos;
      if (found) end = rest;
    }
    const size_t first = window_start_ + start;
    // Only a CR directly before the LF belongs to the line end.
    if (found && end > first && ByteAt(end - 1) == '\r') --end;
    const size_t length = end - first;
    if (length <= kIniPieceLimit) return;
    long_lines_.push_back(LongLine{findings_->size(), line, 2, 0});
    Report(line, Severity::kError, "line-too-long",
           "line of " + std::to_string(length) + " bytes: the reader takes at most " +
               std::to_string(kIniPieceLimit) +
               " bytes at once, so everything after that is read as a line of its own");
  }

  char* CopyText(const char* text, size_t length) {
    copies_.emplace_back(text, length);
    return copies_.back().data();
  }

 private:
  void Report(int line, Severity severity, const char* code, std::string message) {
    findings_->push_back(Finding{file_.path, line, severity, code, std::move(message)});
  }

  // `name` is in the reader's window: it is stored when it opens a section.
  static size_t HeaderEstimate(std::string_view text) {
    size_t headers = !text.empty() && text[0] == '[' ? 1 : 0;
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
      if (at + 1 < text.size() && text[at + 1] == '[') ++headers;
    }
    return headers;
  }

  void OpenSection(std::string_view name, int line) {
    const auto next = static_cast<uint32_t>(file_.sections.size());
    const uint32_t found = file_.index.Insert(FoldedHash(name), next, [&](uint32_t at) {
      return EqualIgnoringCase(file_.sections[at].name(), name);
    });
    if (found != next) {
      const ScannedSection& section = file_.sections[found];
      Report(line, Severity::kWarning, "duplicate-section",
             "section [" + std::string(name) + "] was opened already at line " +
                 std::to_string(section.line) + "; the keys below continue it");
      current_ = static_cast<int>(found);
      return;
    }
    current_ = static_cast<int>(next);
    // The same bytes in the text itself, which the reader leaves as it is.
    const size_t at = window_start_ + static_cast<size_t>(name.data() - window_);
    file_.sections.emplace_back(text_.substr(at, name.size()), line);
  }

  // What the reader made of each over-long line, once it is read whole: one
  // finding says it all, however many pieces the line fell into.
  void DescribeLongLines() {
    for (const LongLine& long_line : long_lines_) {
      (*findings_)[long_line.finding].message +=
          ": " + std::to_string(long_line.pieces) + " pieces, " + std::to_string(long_line.keys) +
          (long_line.keys == 1 ? " of them a key line" : " of them key lines");
    }
  }

  // A byte of the text as the reader left it.
  char ByteAt(size_t at) const {
    return at >= window_start_ && at < window_start_ + window_size_ ? window_[at - window_start_]
                                                                    : text_[at];
  }

  // One slot of a section's key table: a key, with the lines of its first
  // and its winning (last) line. A free slot has `used` false.
  struct Slot {
    uint32_t first = 0;
    uint32_t winner = 0;
    bool used = false;
  };
  // Each section has a table of its own, so that a lookup stays within the
  // keys of one section however large the file; a section opened again
  // carries on with its table.
  struct KeyTable {
    std::vector<Slot> slots;
    size_t used = 0;
  };

  static void Grow(KeyTable& table, const std::vector<ScannedKey>& lines) {
    std::vector<Slot> old = std::exchange(
        table.slots, std::vector<Slot>(table.slots.empty() ? 8 : table.slots.size() * 2));
    for (const Slot& slot : old) {
      if (!slot.used) continue;
      size_t at = SlotOf(table, lines[slot.first].name);
      while (table.slots[at].used) at = (at + 1) & (table.slots.size() - 1);
      table.slots[at] = slot;
    }
  }

  static size_t SlotOf(const KeyTable& table, std::string_view key) {
    const uint64_t hash = FoldedHash(key) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(hash >> 32) & (table.slots.size() - 1);
  }

  void AddKey(std::string_view key, std::string_view value, int line) {
    ScannedSection& scanned = file_.sections[static_cast<size_t>(current_)];
    if (scanned.body_ == nullptr) {
      scanned.body_ = &file_.bodies.emplace_back();
      scanned.body_->table_ = static_cast<uint32_t>(tables_.size());
      tables_.emplace_back();
    }
    SectionBody& section = *scanned.body_;
    const std::string_view section_name = scanned.name();
    KeyTable& table = tables_[section.table_];
    if ((table.used + 1) * 3 > table.slots.size() * 2) Grow(table, section.lines);
    const auto index = static_cast<uint32_t>(section.lines.size());
    // The chain of the key holds every spelling of it that differs only in
    // letter case: the same spelling, or else the first of them.
    const size_t mask = table.slots.size() - 1;
    size_t at = SlotOf(table, key);
    Slot* same = nullptr;
    const Slot* folded = nullptr;
    for (; table.slots[at].used; at = (at + 1) & mask) {
      Slot& slot = table.slots[at];
      const std::string_view name = section.lines[slot.first].name;
      if (name == key) {
        same = &slot;
        break;
      }
      if ((folded == nullptr || slot.first < folded->first) && EqualIgnoringCase(name, key)) {
        folded = &slot;
      }
    }
    if (same != nullptr) {
      Report(line, Severity::kWarning, "duplicate-key",
             "key '" + std::string(key) + "' of section [" + std::string(section_name) +
                 "] repeats line " + std::to_string(section.lines[same->winner].line) +
                 "; the last value wins");
      same->winner = index;
    } else {
      if (folded != nullptr) {
        const ScannedKey& first = section.lines[folded->first];
        Report(line, Severity::kWarning, "duplicate-key",
               "key '" + std::string(key) + "' of section [" + std::string(section_name) +
                   "] differs from '" + std::string(first.name) + "' (line " +
                   std::to_string(first.line) +
                   ") only in letter case; which one a lookup finds is not defined");
      }
      table.slots[at] = Slot{index, index, true};
      ++table.used;
    }
    section.lines.push_back(ScannedKey{key, value, line});
  }

  // The winners of each section, in byte order of their names as a lookup
  // searches them.
  void SortKeys() {
    for (SectionBody& section : file_.bodies) {
      std::vector<uint32_t>& winners = section.keys.winners_;
      KeyTable table = std::move(tables_[section.table_]);
      winners.reserve(table.used);
      for (const Slot& slot : table.slots) {
        if (slot.used) winners.push_back(slot.winner);
      }
      const std::vector<ScannedKey>& lines = section.lines;
      std::sort(winners.begin(), winners.end(),
                [&lines](uint32_t a, uint32_t b) { return lines[a].name < lines[b].name; });
    }
    tables_ = {};
    // Without the room they grew into, once the tables are gone and their
    // memory can take the copies.
    for (SectionBody& section : file_.bodies) section.lines.shrink_to_fit();
  }

  ScannedFile file_;
  std::vector<KeyTable> tables_;  // one a section with keys
  std::vector<Finding>* findings_;
  int current_ = -1;
  // The text, and the block of it in the reader's hands.
  std::string_view text_;
  const char* window_ = nullptr;
  size_t window_start_ = 0;
  size_t window_size_ = 0;
  int long_line_ = 0;
  // The reader announces every piece of a line but its last.
  struct LongLine {
    size_t finding;
    int line;
    size_t pieces;
    size_t keys;
  };
  std::vector<LongLine> long_lines_;
  std::deque<std::string> copies_;
};

namespace {

const SectionBody& NoKeys() {
  static const SectionBody* const none = new SectionBody();
  return *none;
}

}  // namespace

const std::vector<ScannedKey>& ScannedSection::lines() const {
  return (body_ != nullptr ? *body_ : NoKeys()).lines;
}

const SectionKeys& ScannedSection::keys() const {
  return (body_ != nullptr ? *body_ : NoKeys()).keys;
}

const ScannedKey* ScannedSection::Find(std::string_view key) const {
  if (body_ == nullptr) return nullptr;
  const std::vector<ScannedKey>& lines = body_->lines;
  const std::vector<uint32_t>& winners = body_->keys.winners_;
  auto found = std::lower_bound(
      winners.begin(), winners.end(), key,
      [&lines](uint32_t at, std::string_view wanted) { return lines[at].name < wanted; });
  return found == winners.end() || lines[*found].name != key ? nullptr : &lines[*found];
}

const ScannedSection* ScannedFile::Find(std::string_view name) const {
  const uint32_t found = index.Find(
      FoldedHash(name), [&](uint32_t at) { return EqualIgnoringCase(sections[at].name(), name); });
  return found == IndexTable::kNone ? nullptr : &sections[found];
}

std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

ScannedFile ScanIniText(const std::string& path, std::string_view text,
                        std::vector<Finding>* findings) {
  return Scanner(path, findings).Scan(std::string(text));
}

ScannedFile ScanKeptIniText(const std::string& path, std::string text,
                            std::vector<Finding>* findings) {
  return Scanner(path, findings).Scan(std::move(text));
}

}  // namespace chipdb::check
