#include "check_scan.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/ini_file.h"
#include "config/ini_reader.h"

using malvirex::IniReader;
using malvirex::kIniBlockPadding;

namespace chipdb::check {

namespace {

// The checker's sink of the engine's own reader: what it is handed are the
// sections and keys the engine stores, with their lines.
class Scanner {
 public:
  static constexpr bool kCountsLines = true;

  Scanner(const std::string& path, std::vector<Finding>* findings) : findings_(findings) {
    file_.path = path;
  }

  ScannedFile Scan(std::string_view text) {
    // The reader terminates names and values in place and reads a little
    // past the end.
    std::string buffer(text);
    buffer.append(kIniBlockPadding, '\0');
    text_end_ = buffer.data() + text.size();
    IniReader<Scanner> reader(*this);
    reader.ParseBlock(buffer.data(), text.size(), true);
    return std::move(file_);
  }

  void OnSection(char* name, size_t length, int line) { OpenSection(std::string(name, length), line); }

  void OnKey(char* key, size_t key_length, const char* value, int line) {
    if (current_ < 0) {
      Report(line, Severity::kError, "key-before-header",
             "key '" + std::string(key, key_length) +
                 "' comes before the first section header; the line is dropped");
      return;
    }
    AddKey(std::string(key, key_length), std::string(value), line);
  }

  void OnIgnored(const char* text, size_t length, int line) {
    Report(line, Severity::kWarning, "ignored-line",
           "'" + std::string(text, std::min<size_t>(length, 60)) +
               "' is neither a section header nor a key line (no '='); it is ignored");
  }

  void OnLongLine(const char* line_start, int line) {
    if (line == long_line_) return;
    long_line_ = line;
    const auto* newline = static_cast<const char*>(
        std::memchr(line_start, '\n', static_cast<size_t>(text_end_ - line_start)));
    const char* end = newline != nullptr ? newline : text_end_;
    // Only a CR directly before the LF belongs to the line end.
    if (newline != nullptr && end > line_start && end[-1] == '\r') --end;
    const auto length = static_cast<size_t>(end - line_start);
    if (length <= kIniPieceLimit) return;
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

  void OpenSection(std::string name, int line) {
    std::string upper = UpperAscii(name);
    auto found = file_.index.find(upper);
    if (found != file_.index.end()) {
      const ScannedSection& section = file_.sections[found->second];
      Report(line, Severity::kWarning, "duplicate-section",
             "section [" + name + "] was opened already at line " + std::to_string(section.line) +
                 "; the keys below continue it");
      current_ = static_cast<int>(found->second);
      return;
    }
    file_.index.emplace(std::move(upper), file_.sections.size());
    current_ = static_cast<int>(file_.sections.size());
    file_.sections.push_back(ScannedSection{std::move(name), line, {}, {}});
    upper_keys_.emplace_back();
  }

  void AddKey(std::string key, std::string value, int line) {
    ScannedSection& section = file_.sections[static_cast<size_t>(current_)];
    auto found = section.keys.find(key);
    if (found != section.keys.end()) {
      Report(line, Severity::kWarning, "duplicate-key",
             "key '" + key + "' of section [" + section.name + "] repeats line " +
                 std::to_string(section.lines[found->second].line) + "; the last value wins");
      found->second = section.lines.size();
    } else {
      auto [other, added] =
          upper_keys_[static_cast<size_t>(current_)].emplace(UpperAscii(key), section.lines.size());
      if (!added) {
        const ScannedKey& first = section.lines[other->second];
        Report(line, Severity::kWarning, "duplicate-key",
               "key '" + key + "' of section [" + section.name + "] differs from '" + first.name +
                   "' (line " + std::to_string(first.line) +
                   ") only in letter case; which one a lookup finds is not defined");
      }
      section.keys.emplace(key, section.lines.size());
    }
    section.lines.push_back(ScannedKey{std::move(key), std::move(value), line});
  }

  ScannedFile file_;
  // Per section: upper-cased key -> index of its first line.
  std::vector<std::map<std::string, size_t>> upper_keys_;
  std::vector<Finding>* findings_;
  int current_ = -1;
  const char* text_end_ = nullptr;
  int long_line_ = 0;
  std::deque<std::string> copies_;
};

}  // namespace

const ScannedKey* ScannedSection::Find(std::string_view key) const {
  auto found = keys.find(std::string(key));
  return found == keys.end() ? nullptr : &lines[found->second];
}

const ScannedSection* ScannedFile::Find(std::string_view name) const {
  auto found = index.find(UpperAscii(name));
  return found == index.end() ? nullptr : &sections[found->second];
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
  return Scanner(path, findings).Scan(text);
}

}  // namespace chipdb::check
