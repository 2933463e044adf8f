// Reading the database's files for the checker: plain or encrypted, once per
// file however it is spelled, with the byte-order mark named instead of
// letting it hide the first header.
#include <filesystem>

#include "check_checker.h"
#include "check_text.h"
#include "config/encrypt.h"
#include "config/ini_file.h"
#include "os/os.h"

using malvirex::DecryptConfigToTempFile;
using malvirex::DecryptedCopy;
using malvirex::IniFilePassword;
using malvirex::IsEncryptedConfigFile;
using malvirex::kEncryptBadHeader;
using malvirex::kEncryptCannotCreateTemp;
using malvirex::kEncryptOk;
using malvirex::kEncryptPasswordNotFound;
using malvirex::kEncryptWrongPassword;

namespace chipdb::check {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

std::string CipherFailure(int32_t result) {
  switch (result) {
    case kEncryptWrongPassword:
    case kEncryptPasswordNotFound:
      return "it is encrypted under a password that the library does not know";
    case kEncryptBadHeader:
      return "its encryption header is damaged";
    case kEncryptCannotCreateTemp:
      return "no temporary file could be made to decrypt it";
    default:
      return "it cannot be decrypted (cipher result " + std::to_string(result) + ")";
  }
}

// The text the library parses: the file, or its decrypted body.
bool ReadDatabaseText(const std::string& path, std::string* text, std::string* error) {
  if (!ReadWholeFile(path, text)) {
    *error = "cannot read '" + path + "'";
    return false;
  }
  if (!IsEncryptedConfigFile(path.c_str())) return true;
  DecryptedCopy decrypted;
  const int32_t result = DecryptConfigToTempFile(path.c_str(), IniFilePassword(), &decrypted);
  if (result != kEncryptOk) {
    *error = "cannot decrypt '" + path + "': " + CipherFailure(result);
    return false;
  }
  const bool read = ReadOpenFile(decrypted.file(), text);
  if (!read) {
    *error = "cannot read the decrypted text of '" + path + "'";
    return false;
  }
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    if (end > pos && text[end - 1] == '\r') --end;
    lines.emplace_back(text.substr(pos, end - pos));
    pos = next;
  }
  return lines;
}

bool IsHeaderLine(std::string_view line) {
  const std::string trimmed = Trim(line);
  return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.back() == ']';
}

}  // namespace

std::string CanonicalKey(const std::string& path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) canonical = path;
  return UpperAscii(canonical.lexically_normal().string());
}

Diagnostic& Checker::Report(const ScannedFile& file, int line, Severity severity, const char* code,
                            std::string message) {
  Diagnostic finding;
  finding.file = file.path;
  finding.line = line;
  finding.severity = severity;
  finding.code = code;
  finding.message = std::move(message);
  findings_.push_back(std::move(finding));
  return findings_.back();
}

int Checker::ColumnOf(const ScannedFile& file, int line, std::string_view text, bool in_key) const {
  auto found = by_scan_.find(&file);
  if (found == by_scan_.end() || text.empty() || line < 1) return 0;
  const std::vector<std::string>& lines = found->second->lines;
  if (static_cast<size_t>(line) > lines.size()) return 0;
  const std::string& raw = lines[static_cast<size_t>(line) - 1];
  const size_t equals = raw.find('=');
  const size_t at = raw.find(text, equals == std::string::npos || in_key ? 0 : equals + 1);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

const ScannedFile* Checker::Load(const std::string& path, std::string* error) {
  const std::string key = CanonicalKey(path);
  auto found = by_path_.find(key);
  if (found != by_path_.end()) return &found->second->scan;
  std::string text;
  if (!ReadDatabaseText(path, &text, error)) return nullptr;

  const bool marked = text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0;
  // The library reads the mark as three bytes of the first line; the rest of
  // the file is checked as if it were not there, so that its one mistake is
  // not reported once for every key it hides.
  if (marked) text.erase(0, kByteOrderMark.size());
  std::vector<Finding> scanned;
  CheckedFile file;
  file.scan = ScanIniText(path, text, &scanned);
  file.lines = SplitLines(text);
  files_.push_back(std::move(file));
  const CheckedFile* checked = &files_.back();
  by_path_[key] = checked;
  by_scan_[&checked->scan] = checked;

  if (marked) {
    std::string first = checked->lines.empty() ? std::string() : Trim(checked->lines[0]);
    Diagnostic& bom = Report(
        checked->scan, 1, Severity::kError, "bom",
        "the file starts with a UTF-8 byte-order mark (EF BB BF), which the "
        "library reads as part of the first line" +
            (IsHeaderLine(first) ? ", so it never sees the header " + first : std::string()) +
            ": save the file without the mark");
    bom.column = 1;
    bom.fails_load = checked == &files_.front();
  }
  // A repeated header continues its section, so the keys that repeat in
  // the continuation are one problem with it.
  std::string open_cause;
  int open_until = 0;
  for (Finding& finding : scanned) {
    Diagnostic d;
    d.file = finding.file;
    d.line = finding.line;
    d.severity = finding.severity;
    d.code = finding.code;
    d.message = std::move(finding.message);
    if (d.code == "duplicate-section") {
      d.cause = "duplicate-section:" + key + ":" + std::to_string(d.line);
      open_cause = d.cause;
      open_until = static_cast<int>(checked->lines.size()) + 1;
      for (size_t n = static_cast<size_t>(d.line); n < checked->lines.size(); ++n) {
        if (IsHeaderLine(checked->lines[n])) {
          open_until = static_cast<int>(n) + 1;
          break;
        }
      }
    } else if (d.code == "duplicate-key" && !open_cause.empty() && d.line < open_until) {
      d.consequence_of = open_cause;
    }
    findings_.push_back(std::move(d));
  }
  return &checked->scan;
}

bool Checker::LoadCompanion(const std::string& given, const std::string& default_path,
                            const char* what, const ScannedFile** file, std::string* fatal) {
  *file = nullptr;
  std::string error;
  if (!given.empty()) {
    *file = Load(given, &error);
    if (*file == nullptr) {
      *fatal = error;
      return false;
    }
    return true;
  }
  if (default_path.empty()) return true;
  std::error_code ignored;
  if (!fs::exists(default_path, ignored)) {
    // The main file names none of its companion files: the host gives their
    // paths, so a missing one is a warning, not a broken database.
    Diagnostic finding;
    finding.file = default_path;
    finding.severity = Severity::kWarning;
    finding.code = "missing-file";
    finding.message = std::string("there is no ") + what;
    findings_.push_back(std::move(finding));
    return true;
  }
  *file = Load(default_path, &error);
  if (*file == nullptr) {
    *fatal = error;
    return false;
  }
  return true;
}

std::vector<Listed> Checker::ReadList(const ScannedSection* section, const char* prefix) const {
  std::vector<Listed> values;
  if (section == nullptr) return values;
  for (int n = 1;; ++n) {
    const ScannedKey* key = section->Find(prefix + std::to_string(n));
    if (key == nullptr) break;
    values.push_back(Listed{key->value, key});
  }
  return values;
}

const ItemList* Checker::FindList(const std::string& name) const {
  auto found = lists_.find(UpperAscii(name));
  return found == lists_.end() ? nullptr : &found->second;
}

}  // namespace chipdb::check
