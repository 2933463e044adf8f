#include "check_scan.h"

#include <iterator>

#include "config/encrypt.h"
#include "config/ini_file.h"
#include "os/os.h"

namespace chipdb::check {

namespace {

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

class Scanner {
 public:
  Scanner(const std::string& path, std::vector<Finding>* findings) : findings_(findings) {
    file_.path = path;
  }

  ScannedFile Scan(std::string_view text) {
    size_t pos = 0;
    int line = 0;
    while (pos < text.size()) {
      ++line;
      const size_t newline = text.find('\n', pos);
      size_t end = newline == std::string_view::npos ? text.size() : newline;
      const size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
      // Only a CR directly before the LF belongs to the line end.
      if (newline != std::string_view::npos && end > pos && text[end - 1] == '\r') --end;
      const size_t length = end - pos;
      if (length > kIniPieceLimit) {
        Report(line, Severity::kError, "line-too-long",
               "line of " + std::to_string(length) + " bytes: the reader takes at most " +
                   std::to_string(kIniPieceLimit) +
                   " bytes at once, so everything after that is read as a line of its own");
      }
      for (size_t piece = pos;; piece += kIniPieceLimit) {
        const size_t piece_length = std::min(kIniPieceLimit, end - piece);
        ParsePiece(text.substr(piece, piece_length), line);
        if (piece + kIniPieceLimit >= end) break;
      }
      pos = next;
    }
    return std::move(file_);
  }

 private:
  void Report(int line, Severity severity, const char* code, std::string message) {
    findings_->push_back(Finding{file_.path, line, severity, code, std::move(message)});
  }

  void ParsePiece(std::string_view piece, int line) {
    const size_t stop = piece.find_first_of(std::string_view(";\0", 2));
    if (stop != std::string_view::npos) piece = piece.substr(0, stop);
    while (!piece.empty() && IsTrimmed(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && IsTrimmed(piece.back())) piece.remove_suffix(1);
    if (piece.empty()) return;

    if (piece.front() == '[' && piece.back() == ']') {
      size_t begin = 0;
      while (begin < piece.size() && piece[begin] == '[') ++begin;
      size_t end = piece.size();
      while (end > begin && piece[end - 1] == ']') --end;
      OpenSection(std::string(piece.substr(begin, end - begin)), line);
      return;
    }

    const size_t equals = piece.find('=');
    if (equals == std::string_view::npos) {
      Report(line, Severity::kWarning, "ignored-line",
             "'" + std::string(piece.substr(0, 60)) +
                 "' is neither a section header nor a key line (no '='); it is ignored");
      return;
    }
    std::string_view key = piece.substr(0, equals);
    while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
    std::string_view value = piece.substr(equals + 1);
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
    if (current_ < 0) {
      Report(line, Severity::kError, "key-before-header",
             "key '" + std::string(key) +
                 "' comes before the first section header; the line is dropped");
      return;
    }
    AddKey(std::string(key), std::string(value), line);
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
};

// The rest of a file the library's OS layer opened.
bool ReadOpenFile(void* file, std::string* text) {
  malvirex::Os& os = malvirex::GetOs();
  text->clear();
  char block[64 * 1024];
  for (;;) {
    const uint32_t got = os.ReadBlock(file, block, sizeof block);
    text->append(block, got);
    if (got < sizeof block) return true;
  }
}

// Through the library's own open, so that the checker reads exactly the
// files the library would: regular ones under its size limit, never a pipe
// or a device that would block or never end.
bool ReadWholeFile(const std::string& path, std::string* text) {
  malvirex::Os& os = malvirex::GetOs();
  void* file = os.OpenFile(path.c_str(), malvirex::FileMode::kReadBinary);
  if (file == nullptr) return false;
  const bool read = ReadOpenFile(file, text);
  os.CloseFile(file);
  return read;
}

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

bool ScanIniFile(const std::string& path, ScannedFile* file, std::vector<Finding>* findings,
                 std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *error = "cannot read '" + path + "'";
    return false;
  }
  if (IsEncryptedConfigFile(path.c_str())) {
    DecryptedCopy decrypted;
    const int32_t result = DecryptConfigToTempFile(path.c_str(), IniFilePassword(), &decrypted);
    if (result != kEncryptOk) {
      *error = "cannot decrypt '" + path + "' (cipher result " + std::to_string(result) + ")";
      return false;
    }
    if (!ReadOpenFile(decrypted.file(), &text)) {
      *error = "cannot read the decrypted text of '" + path + "'";
      return false;
    }
  }
  *file = ScanIniText(path, text, findings);
  return true;
}

}  // namespace chipdb::check
