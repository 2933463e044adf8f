// Reading the database's files for the checker: plain or encrypted, once per
// file however it is spelled, with the byte-order mark named instead of
// letting it hide the first header.
#include <algorithm>
#include <filesystem>

#include "check/check_checker.h"
#include "check/check_text.h"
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
  // Room for the whole file at once where its size can be asked: a text
  // that grows by doubling holds two copies while it moves.
  const int64_t start = os.Tell(file);
  if (start >= 0 && os.Seek(file, 0, malvirex::SeekOrigin::kEnd)) {
    const int64_t end = os.Tell(file);
    if (os.Seek(file, start, malvirex::SeekOrigin::kBegin) && end > start) {
      text->reserve(static_cast<size_t>(end - start) + 1);
    }
  }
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
  if (!long_line_causes_.empty()) {
    auto cause = long_line_causes_.find({file.path, line});
    if (cause != long_line_causes_.end()) finding.consequence_of = cause->second;
  }
  findings_.push_back(std::move(finding));
  return findings_.back();
}

size_t CheckedFile::line_count() const {
  const std::string_view text = this->text();
  if (starts_.empty() && !text.empty()) {
    // Files are read only below 2 GiB, so every offset fits. One start in
    // kLineStride is kept: a file of millions of short lines would need
    // more for its starts than for its sections.
    starts_.push_back(0);
    line_count_ = 1;
    for (size_t at = text.find('\n'); at != std::string::npos && at + 1 < text.size();
         at = text.find('\n', at + 1)) {
      if (line_count_ % kLineStride == 0) starts_.push_back(static_cast<uint32_t>(at + 1));
      ++line_count_;
    }
  }
  return line_count_;
}

std::string_view CheckedFile::Line(size_t n) const {
  if (n < 1 || n > line_count()) return {};
  const std::string_view text = this->text();
  // From the line before when that was the last one asked for: lines are
  // mostly asked for in order.
  size_t start;
  size_t line;
  if (last_line_ != 0 && last_line_ <= n &&
      (n - 1) / kLineStride == (last_line_ - 1) / kLineStride) {
    start = last_start_;
    line = last_line_;
  } else {
    start = starts_[(n - 1) / kLineStride];
    line = (n - 1) / kLineStride * kLineStride + 1;
  }
  for (; line < n; ++line) start = text.find('\n', start) + 1;
  last_line_ = n;
  last_start_ = start;
  size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

int Checker::ColumnOf(const ScannedFile& file, int line, std::string_view text, bool in_key) const {
  auto found = by_scan_.find(&file);
  if (found == by_scan_.end() || text.empty() || line < 1) return 0;
  // Findings on the pieces of an over-long line count on that line's own
  // finding, without a column; searching such a line for each would take
  // time in the square of its length.
  if (!long_line_causes_.empty() && long_line_causes_.count({file.path, line}) != 0) return 0;
  const CheckedFile& checked = *found->second;
  if (static_cast<size_t>(line) > checked.line_count()) return 0;
  const std::string_view raw = checked.Line(static_cast<size_t>(line));
  const size_t equals = raw.find('=');
  const size_t at = raw.find(text, equals == std::string_view::npos || in_key ? 0 : equals + 1);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

namespace {

// The text and scan of a file, with the byte-order mark cut off; *marked
// tells whether it had one.
bool ReadAndScan(const std::string& path, ScannedFile* scan, bool* marked,
                 std::vector<Finding>* scanned, std::string* error) {
  std::string read;
  std::string* text = &read;
  if (!ReadDatabaseText(path, text, error)) return false;
  *marked = text->compare(0, kByteOrderMark.size(), kByteOrderMark) == 0;
  // The library reads the mark as three bytes of the first line; the rest of
  // the file is checked as if it were not there, so that its one mistake is
  // not reported once for every key it hides.
  if (*marked) text->erase(0, kByteOrderMark.size());
  // Kept for the columns of findings, without the spare room of its reading
  // (a copy, so only when there is much of it).
  if (text->capacity() - text->size() > text->size() / 8 + 4096) text->shrink_to_fit();
  *scan = ScanKeptIniText(path, std::move(*text), scanned);
  return true;
}

}  // namespace

void CheckedFile::Keep(ScannedFile scanned) {
  // The same text gives the same sections; a file changed in between keeps
  // what fits.
  for (size_t n = 0; n < scan.sections.size() && n < scanned.sections.size(); ++n) {
    scanned.sections[n].AddKinds(scan.sections[n].kinds());
  }
  for (size_t n = 0; n < kinds_.size() && n < scanned.sections.size(); ++n) {
    scanned.sections[n].AddKinds(kinds_[n]);
  }
  scan = std::move(scanned);
  kinds_ = {};
  starts_ = {};
  line_count_ = 0;
  last_line_ = 0;
  released_ = false;
}

void CheckedFile::Release(bool keep_sections) {
  for (ScannedSection& section : scan.sections) section.ForgetKeys();
  decltype(scan.bodies)().swap(scan.bodies);
  scan.texts = {};
  scan.index = {};
  if (!keep_sections) {
    kinds_.resize(scan.sections.size());
    for (size_t n = 0; n < kinds_.size(); ++n) kinds_[n] = scan.sections[n].kinds();
    scan.sections = std::vector<ScannedSection>();
    scan.text = nullptr;
    starts_ = {};
    line_count_ = 0;
    last_line_ = 0;
  }
  released_ = true;
}

void Checker::Release(const ScannedFile* file, bool keep_sections) {
  if (file == nullptr) return;
  CheckedFile& checked = *by_scan_.at(file);
  if (!checked.released()) checked.Release(keep_sections);
}

void Checker::ForgetMainFileTables() {
  items_ = {};
  item_index_ = {};
  lists_ = {};
  list_index_ = {};
  banks_.clear();
  checked_pins_.clear();
  checked_program_info_.clear();
}

void Checker::LetGoOfFiles() {
  ForgetMainFileTables();
  main_ = nullptr;
  // Files whose unused sections were told keep those and their text.
  for (CheckedFile& file : files_) {
    const bool told = std::any_of(unused_.begin(), unused_.end(), [&file](const UnusedSections& u) {
      return u.file == &file.scan;
    });
    if (!file.released()) file.Release(told);
  }
}

const ScannedFile* Checker::Load(const std::string& path, std::string* error) {
  const std::string key = CanonicalKey(path);
  auto found = by_path_.find(key);
  if (found != by_path_.end()) {
    CheckedFile& checked = *found->second;
    if (checked.released()) {
      // Read again as it was read first: its findings are in already.
      ScannedFile scan;
      bool marked = false;
      std::vector<Finding> ignored;
      if (!ReadAndScan(checked.scan.path, &scan, &marked, &ignored, error)) return nullptr;
      checked.Keep(std::move(scan));
    }
    return &checked.scan;
  }
  ScannedFile scan;
  bool marked = false;
  std::vector<Finding> scanned;
  if (!ReadAndScan(path, &scan, &marked, &scanned, error)) return nullptr;
  files_.emplace_back(std::move(scan));
  CheckedFile* checked = &files_.back();
  by_path_[key] = checked;
  by_scan_[&checked->scan] = checked;

  if (marked) {
    std::string first = Trim(checked->Line(1));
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
    if (d.code == "line-too-long") {
      d.cause = "line-too-long:" + key + ":" + std::to_string(d.line);
      long_line_causes_[{d.file, d.line}] = d.cause;
    } else if (auto long_line = long_line_causes_.find({d.file, d.line});
               long_line != long_line_causes_.end()) {
      d.consequence_of = long_line->second;
    } else if (d.code == "duplicate-section") {
      d.cause = "duplicate-section:" + key + ":" + std::to_string(d.line);
      open_cause = d.cause;
      const size_t count = checked->line_count();
      open_until = static_cast<int>(count) + 1;
      for (size_t n = static_cast<size_t>(d.line) + 1; n <= count; ++n) {
        if (IsHeaderLine(checked->Line(n))) {
          open_until = static_cast<int>(n);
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

const ItemList* Checker::FindList(std::string_view name) const {
  const uint32_t found = list_index_.Find(
      FoldedHash(name), [&](uint32_t at) { return EqualIgnoringCase(lists_[at].first, name); });
  return found == IndexTable::kNone ? nullptr : &lists_[found].second;
}

const ItemHome* Checker::FindItem(std::string_view name) const {
  const uint32_t found =
      item_index_.Find(ExactHash(name), [&](uint32_t at) { return items_[at].first == name; });
  return found == IndexTable::kNone ? nullptr : &items_[found].second;
}

}  // namespace chipdb::check
