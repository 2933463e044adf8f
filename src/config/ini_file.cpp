#include "config/ini_file.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/fields.h"
#include "config/encrypt.h"
#include "config/ini_platform.h"
#include "config/ini_reader.h"
#include "config/symbol_hash.h"
#include "malvirex/constants.h"
#include "os/os.h"

namespace malvirex {

namespace {

constexpr size_t kReadBlock = size_t{256} * 1024;

constexpr const char* kSourcePath = "Src/LibProject/Common/FileIO/CUIniFile";
constexpr int kSourceLine = 302;

inline const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// The key of entry n of a numbered list: the prefix followed by n in decimal,
// as "%s%d" formats them, cut like every formatted text at
// C_CUString::kFormatBufferSize - 1 characters. A list's keys share their
// prefix, which is measured once: NumberedKeyPrefix puts it in `key`, and
// NumberedKeyAt makes the key of entry n from it.
constexpr size_t kNumberedKeyLimit = C_CUString::kFormatBufferSize - 1;

size_t NumberedKeyPrefix(const char* prefix, C_CUString* key) {
  const char* text = OrEmpty(prefix);
  size_t length = 0;
  while (length < kNumberedKeyLimit && text[length] != '\0') ++length;
  key->assign(text, length);
  return length;
}

void NumberedKeyAt(size_t prefix_length, int32_t n, C_CUString* key) {
  key->resize(prefix_length);
  char digits[16];
  const char* digits_end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  key->append(digits, std::min(static_cast<size_t>(digits_end - digits),
                               kNumberedKeyLimit - prefix_length));
}

void NumberedKey(const char* prefix, int32_t n, C_CUString* key) {
  NumberedKeyAt(NumberedKeyPrefix(prefix, key), n, key);
}

// The standard decimal conversions of a text's leading part.
int32_t LeadingInt(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

double LeadingDouble(const char* text) {
  // strtod also reads hexadecimal floating point; a decimal conversion
  // stops at the "x" of "0x..." and gives 0.
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return 0.0;
  return std::strtod(text, nullptr);
}

}  // namespace

// A setting so that a deployment can change it; unset, it is the value every
// existing database was written with.
const char* IniFilePassword() {
  static const std::string password = ReadIniSetting("MALVIREX_INI_PASSWORD", "KQZ40372");
  return password.c_str();
}

C_CUIniFile::C_CUIniFile() = default;

C_CUIniFile::C_CUIniFile(const char* file_name) : C_CUIniFile() { file_name_ = file_name; }

C_CUIniFile::~C_CUIniFile() { Clear(); }

void C_CUIniFile::Release() { delete this; }

const char* C_CUIniFile::GetFileName() { return file_name_.c_str(); }

void C_CUIniFile::SetFileName(const char* file_name) { file_name_ = file_name; }

void C_CUIniFile::Clear() {
  last_found_ = nullptr;
  store_.Clear();
  file_name_.clear();
  temp_file_flag_ = 0;
  error_code_ = kIniNoError;
  current_section_ = -1;
}

// --- Loading -----------------------------------------------------------------

namespace {

// Bytes from the current position to the end of the file, or kUnknownSize.
constexpr uint64_t kUnknownSize = ~uint64_t{0};

uint64_t RemainingBytes(void* file) {
  malvirex::Os& os = malvirex::GetOs();
  const int64_t start = os.Tell(file);
  if (start < 0 || !os.Seek(file, 0, malvirex::SeekOrigin::kEnd)) return kUnknownSize;
  const int64_t file_end = os.Tell(file);
  if (!os.Seek(file, start, malvirex::SeekOrigin::kBegin)) return kUnknownSize;
  return file_end > start ? static_cast<uint64_t>(file_end - start) : 0;
}

class FileCloser {
 public:
  explicit FileCloser(void* file) : file_(file) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() {
    if (file_ != nullptr) malvirex::GetOs().CloseFile(file_);
  }

 private:
  void* file_;
};

}  // namespace

bool C_CUIniFile::Load() {
  // Closed, and so gone, when the load ends, however it ends.
  DecryptedCopy decrypted;
  void* file = nullptr;
  if (IsEncryptedConfigFile(file_name_.c_str())) {
    if (DecryptConfigToTempFile(file_name_.c_str(), IniFilePassword(), &decrypted) != kEncryptOk) {
      return false;
    }
    temp_file_flag_ = 1;
    file = decrypted.file();
  } else {
    file = malvirex::GetOs().OpenFile(file_name_.c_str(), malvirex::FileMode::kReadText);
    if (file == nullptr) {
      error_text_ = "Unable to open ini file!!";
      return false;
    }
  }
  FileCloser closer(file == decrypted.file() ? nullptr : file);
  current_section_ = -1;
  try {
    ParseFile(file);
  } catch (const std::bad_alloc&) {
    // The text is kept in memory as it is read: a file larger than the
    // memory left fails like one that cannot be read, not in the host.
    error_text_ = "Unable to open ini file!!";
    return false;
  }
  return true;
}

// The reader's sink while a file loads: sections are added as their headers
// come and key lines recorded for the tables built on first use, and the
// error state ends as the operations would leave it. A header's section is
// looked up only a few headers later (or when the load ends), in file
// order: the index cell it needs, most likely far from the cache in a large
// file, is fetched while the lines in between are read. The key lines of a
// waiting header wait with it, their records in order, and go to its
// section once it is known.
class C_CUIniFile::Loader {
 public:
  static constexpr bool kCountsLines = false;

  explicit Loader(C_CUIniFile& file) : file_(file), store_(file.store_) {}

  void OnSection(char* name, size_t length, int /*line*/) {
    FlushRun();
    if (waiting_ == kAhead) SettleOldest();
    Header& header = headers_[(oldest_ + waiting_) % kAhead];
    ++waiting_;
    header.name = name;
    header.length = length;
    header.hash = IniSectionNameHash(name, length);
    header.first = nullptr;
    header.count = 0;
    store_.PrefetchSection(header.hash);
  }
  MALVIREX_INI_HOT_PATH void OnKey(char* key, size_t /*key_length*/, const char* value,
                                   int /*line*/) {
    if (waiting_ == 0) {
      if (file_.current_section_ < 0) {
        file_.SetBadIndexError(file_.current_section_);
        return;
      }
      file_.error_code_ = kIniNoError;
      SymbolRecord* record = store_.NewLoadRecord(key, value);
      if (run_count_ != 0 && run_first_ + run_count_ != record) FlushRun();
      if (run_count_ == 0) run_first_ = record;
      ++run_count_;
      return;
    }
    SymbolRecord* record = store_.NewLoadRecord(key, value);
    Header& header = headers_[(oldest_ + waiting_ - 1) % kAhead];
    if (header.count != 0 && header.first + header.count != record) {
      // A new chunk of records: the waiting headers are settled now, and
      // this line starts a run of the newest one's section.
      Settle();
      file_.error_code_ = kIniNoError;
      run_first_ = record;
      run_count_ = 1;
      return;
    }
    if (header.count == 0) header.first = record;
    ++header.count;
  }
  void OnIgnored(const char* /*text*/, size_t /*length*/, int /*line*/) {}
  void OnLongLine(const char* /*line_start*/, int /*line*/) {}
  char* CopyText(const char* text, size_t length) { return store_.CopyText(text, length); }

  // Adds the waiting headers' sections in file order and gives each its key
  // lines. At the end of the load, however it ends.
  void Settle() {
    FlushRun();
    while (waiting_ != 0) SettleOldest();
  }

 private:
  // Headers looked up this many headers after they come.
  static constexpr uint32_t kAhead = 8;
  struct Header {
    const char* name;
    size_t length;
    uint32_t hash;
    SymbolRecord* first;
    uint32_t count;
  };

  void SettleOldest() {
    const Header& header = headers_[oldest_];
    oldest_ = (oldest_ + 1) % kAhead;
    --waiting_;
    bool created = false;
    file_.current_section_ = store_.AddKept(header.name, header.length, header.hash, &created);
    if (created) {
      file_.error_code_ = kIniSectionNotFound;
      file_.error_section_.assign(header.name, header.length);
    } else {
      file_.error_code_ = kIniNoError;
    }
    if (header.count != 0) {
      // Key lines after the header leave no error.
      store_.AddKeyLines(file_.current_section_, header.first, header.count);
      file_.error_code_ = kIniNoError;
    }
  }
  // The key lines of the current section since the last header was settled.
  void FlushRun() {
    if (run_count_ == 0) return;
    const uint32_t count = run_count_;
    run_count_ = 0;
    store_.AddKeyLines(file_.current_section_, run_first_, count);
  }

  C_CUIniFile& file_;
  IniStore& store_;
  Header headers_[kAhead] = {};
  uint32_t oldest_ = 0;
  uint32_t waiting_ = 0;
  SymbolRecord* run_first_ = nullptr;
  uint32_t run_count_ = 0;
};

void C_CUIniFile::ParseFile(void* file) {
  // The file is read into blocks that outlive the parse: keys and values are
  // terminated in place and the records point into them, so a key costs one
  // small record and no copy. When the file's size is known, one block holds
  // all of it; it is still read and parsed kReadBlock bytes at a time, so
  // that each part is parsed while it is in the cache. The file's size only
  // guesses at the block's size: a text-mode read may deliver fewer bytes,
  // and the rest of a growing file goes into further blocks, each starting
  // with a copy of the line that the one before cut off.
  Loader loader(*this);
  IniReader<Loader> reader(loader);
  malvirex::Os& os = malvirex::GetOs();
  uint64_t remaining = RemainingBytes(file);
  const char* carry = nullptr;
  size_t carry_length = 0;
  bool at_end = false;
  try {
    while (!at_end) {
      // The rest in one block where its size is known (a file under
      // kMaxReadableFile fits size_t); a byte more, so that a file no longer
      // than that ends inside the block.
      size_t capacity = kReadBlock;
      if (remaining != kUnknownSize) capacity = static_cast<size_t>(remaining) + carry_length + 1;
      if (capacity < carry_length + kIniPieceLimit + 1)
        capacity = carry_length + kIniPieceLimit + 1;
      char* block = store_.NewTextBlock(capacity + kIniBlockPadding);
      if (carry_length != 0) std::memcpy(block, carry, carry_length);
      size_t size = carry_length;
      size_t parsed = 0;
      while (size < capacity && !at_end) {
        const size_t read_end = std::min(capacity, size + kReadBlock);
        while (size < read_end) {
          const size_t room = read_end - size;
          const uint32_t got = os.ReadBlock(file, block + size, static_cast<uint32_t>(room));
          if (got == 0) {
            at_end = true;
            break;
          }
          size += got;
          if (remaining != kUnknownSize) remaining = remaining > got ? remaining - got : 0;
        }
        // The reader may look at the padding after what is read so far; what
        // it finds there does not matter, but it must be defined.
        std::memset(block + size, 0, kIniBlockPadding);
        parsed += reader.ParseBlock(block + parsed, size - parsed, at_end);
      }
      carry = block + parsed;
      carry_length = size - parsed;
    }
  } catch (const std::bad_alloc&) {
    // What was read before stays loaded, as far as memory allows.
    try {
      loader.Settle();
    } catch (const std::bad_alloc&) {
    }
    throw;
  }
  loader.Settle();
}

// --- Sections and keys ---------------------------------------------------------

bool C_CUIniFile::IsLastFound(const char* name, size_t length) const {
  return last_found_ != nullptr && last_found_->name_length == length &&
         std::memcmp(last_found_->name, name, length) == 0;
}

IniStore::Section* C_CUIniFile::SectionByName(const char* name) {
  const char* text = OrEmpty(name);
  const size_t length = std::strlen(text);
  if (IsLastFound(text, length)) return last_found_;
  // A name longer than every section's is missing: not worth hashing.
  if (length > store_.LongestName()) return nullptr;
  return Remember(store_.Find(text, length, IniSectionNameHash(text, length)));
}

IniStore::Section* C_CUIniFile::Remember(int32_t index) {
  if (index < 0) return nullptr;
  last_found_ = &store_.At(index);
  last_found_index_ = index;
  return last_found_;
}

IniProbe::IniProbe(const char* section, const char* key)
    : section_(OrEmpty(section)), key_(OrEmpty(key)), section_length_(std::strlen(section_)) {}

uint32_t IniProbe::SectionHash() {
  if (!section_hashed_) {
    section_hash_ = IniSectionNameHash(section_, section_length_);
    section_hashed_ = true;
  }
  return section_hash_;
}

uint32_t IniProbe::KeyHash() {
  if (!key_hashed_) {
    key_hash_ = SymbolHash(key_);
    key_hashed_ = true;
  }
  return key_hash_;
}

IniStore::Section* C_CUIniFile::SectionByProbe(IniProbe& probe) {
  if (IsLastFound(probe.section(), probe.section_length())) return last_found_;
  if (probe.section_length() > store_.LongestName()) return nullptr;
  return Remember(store_.Find(probe.section(), probe.section_length(), probe.SectionHash()));
}

const char* C_CUIniFile::GetStringProbed(IniProbe& probe) {
  value_buffer_.clear();
  IniStore::Section* found = SectionByProbe(probe);
  error_code_ = found == nullptr ? kIniSectionNotFound : kIniKeyNotFound;
  if (found != nullptr) {
    SymbolRecord key{const_cast<char*>(probe.key()), nullptr};
    const auto* record =
        static_cast<const SymbolRecord*>(store_.Keys(*found).LookupHashed(&key, probe.KeyHash()));
    if (record != nullptr) {
      value_buffer_ = OrEmpty(record->value);
      error_code_ = kIniNoError;
      return value_buffer_.c_str();
    }
  }
  error_section_.assign(probe.section(), probe.section_length());
  error_key_ = probe.key();
  return nullptr;
}

const char* C_CUIniFile::GetFirstKeyProbed(IniProbe& probe) {
  IniStore::Section* found = SectionByProbe(probe);
  if (found == nullptr) {
    error_code_ = kIniSectionNotFound;
    error_section_.assign(probe.section(), probe.section_length());
    return nullptr;
  }
  error_code_ = kIniNoError;
  if (store_.Keys(*found).key_count() <= 0) return nullptr;
  const auto* record = static_cast<const SymbolRecord*>(store_.Keys(*found).GetEntryAt(0));
  return record == nullptr ? nullptr : record->key;
}

int32_t C_CUIniFile::FindSection(const char* section) {
  IniStore::Section* found = SectionByName(section);
  if (found == nullptr) {
    error_code_ = kIniSectionNotFound;
    error_section_ = section;
    return -1;
  }
  error_code_ = kIniNoError;
  // Every section found is the one remembered.
  return last_found_index_;
}

int32_t C_CUIniFile::AddSection(const char* name) {
  const char* text = OrEmpty(name);
  return AddSection(text, std::strlen(text));
}

int32_t C_CUIniFile::AddSection(const char* name, size_t length) {
  bool created = false;
  const int32_t index = store_.Add(name, length, &created);
  if (created) {
    error_code_ = kIniSectionNotFound;
    error_section_.assign(name, length);
  } else {
    error_code_ = kIniNoError;
  }
  return index;
}

void C_CUIniFile::SetBadIndexError(int32_t section_index) {
  error_code_ = kIniSectionNotFound;
  error_section_.Format("Section Index(%d)", section_index);
}

SymbolRecord* C_CUIniFile::FindKey(int32_t section_index, const char* key) {
  if (section_index < 0 || section_index >= GetSectionCount()) {
    SetBadIndexError(section_index);
    return nullptr;
  }
  IniStore::Section& section = store_.At(section_index);
  SymbolRecord probe{const_cast<char*>(OrEmpty(key)), nullptr};
  auto* record = static_cast<SymbolRecord*>(store_.Keys(section).Lookup(&probe));
  if (record == nullptr) {
    error_code_ = kIniKeyNotFound;
    error_section_.assign(section.name, section.name_length);
    error_key_ = key;
    return nullptr;
  }
  error_code_ = kIniNoError;
  return record;
}

int32_t C_CUIniFile::GetKeyCount(const char* section) {
  IniStore::Section* found = SectionByName(section);
  return found == nullptr ? -1 : store_.Keys(*found).key_count();
}

int32_t C_CUIniFile::GetSectionCount() { return store_.SectionCount(); }

const char* C_CUIniFile::GetSectionName(int32_t index) {
  if (index < 0 || index >= GetSectionCount()) return nullptr;
  return store_.At(index).name;
}

int32_t C_CUIniFile::SetValue(int32_t section_index, const char* key, const char* value,
                              int32_t create_flag, int32_t path_flag) {
  C_CUString text = OrEmpty(value);
  if (path_flag != 0) {
    const std::string folder = IniFolderWithoutLastComponent(file_name_.c_str());
    std::string relative = IniRelativePath(folder.c_str(), text.c_str());
    if (relative.empty()) relative = text;
    text = relative + "," + text;
  }
  SymbolRecord* record = FindKey(section_index, key);
  if (record != nullptr) {
    store_.ReplaceValue(*record, text.c_str());
    error_code_ = kIniNoError;
    return 1;
  }
  if (create_flag == 0 || section_index < 0 || section_index >= GetSectionCount()) return 0;
  IniStore::Section& section = store_.At(section_index);
  const char* key_text = OrEmpty(key);
  SymbolRecord* fresh =
      store_.NewRecord(key_text, std::strlen(key_text), text.c_str(), text.size());
  if (store_.Keys(section).Insert(fresh) != kInsertAdded) {
    // Only a table that may not grow any more refuses a new key (the
    // record stays in the arena until Clear). The key is not stored, so the
    // write fails and the key-not-found code stays.
    return 0;
  }
  store_.Keys(section).AddKeyCount();
  error_code_ = kIniNoError;
  return 1;
}

// --- Reads ---------------------------------------------------------------------

int32_t C_CUIniFile::ReadValue(const char* section, const char* key, C_CUString& out,
                               int32_t check_kind, int32_t report_mode) {
  out.clear();
  return ReadValueIn(SectionByName(section), section, key, out, check_kind, report_mode);
}

int32_t C_CUIniFile::ReadValueIn(IniStore::Section* found, const char* section, const char* key,
                                 C_CUString& out, int32_t check_kind, int32_t report_mode) {
  if (found == nullptr) {
    // Formatted only where it is shown: a tree of include files meets many
    // missing sections on every read, silently, and section names can be long.
    if (IniReportShown(report_mode)) {
      C_CUString message;
      message.Format("No section [%s] found!%s:%d", OrEmpty(section), kSourcePath, kSourceLine);
      IniReport(report_mode, message.c_str());
    }
    error_code_ = kIniSectionNotFound;
    error_section_ = section;
    error_key_ = key;
    return 0;
  }
  SymbolRecord probe{const_cast<char*>(OrEmpty(key)), nullptr};
  const auto* record = static_cast<const SymbolRecord*>(store_.Keys(*found).Lookup(&probe));
  if (record == nullptr) {
    error_code_ = kIniKeyNotFound;
    error_section_ = section;
    error_key_ = key;
    return 0;
  }
  const char* value = OrEmpty(record->value);
  if (check_kind == 0) {
    out = value;
    error_code_ = kIniNoError;
    return 1;
  }

  const std::string base = IniBaseFolder(file_name_.c_str());
  C_CUTokenizer tokenizer(value);
  std::string first = tokenizer.GetToken(1);
  std::string second = tokenizer.GetToken(2);
  if (IniResolvePath(base.c_str(), &first, check_kind, 0)) {
    out = first;
    error_code_ = kIniNoError;
    return 1;
  }
  const bool second_ok = IniResolvePath(base.c_str(), &second, check_kind, report_mode);
  if (!second_ok && (check_kind == 5 || check_kind == 6)) {
    error_code_ = check_kind == 5 ? kIniNotAFile : kIniNotAFolder;
    error_section_ = section;
    error_key_ = key;
    error_value_ = second;
    return 0;
  }
  out = second;
  error_code_ = kIniNoError;
  return 1;
}

int32_t C_CUIniFile::ReadList(const char* section, const char* key_prefix, C_CUStringList& out,
                              int32_t check_kind, int32_t report_mode) {
  out.RemoveAll();
  C_CUString key;
  C_CUString value;
  // The section is looked up once for the whole list, and again after a
  // report, whose handler may change the file.
  IniStore::Section* found = SectionByName(section);
  const size_t prefix_length = NumberedKeyPrefix(key_prefix, &key);
  for (int32_t n = 1; n > 0; ++n) {
    NumberedKeyAt(prefix_length, n, &key);
    value.clear();
    if (ReadValueIn(found, section, key.c_str(), value, check_kind, kReportModeSilent) != 0) {
      out.Add(value.c_str());
      continue;
    }
    if (error_code_ == kIniNotAFile || error_code_ == kIniNotAFolder) {
      IniReport(report_mode, GetErrorText());
      found = SectionByName(section);
      continue;
    }
    break;
  }
  return 1;
}

const char* C_CUIniFile::GetString(const char* section, const char* key, int32_t check_kind,
                                   int32_t report_mode) {
  if (ReadValue(section, key, value_buffer_, check_kind, report_mode) == 0) return nullptr;
  return value_buffer_.c_str();
}

I_CUStringList* C_CUIniFile::GetStringList(const char* section, const char* key_prefix,
                                           int32_t check_kind, int32_t report_mode) {
  list_buffer_.RemoveAll();
  ReadList(section, key_prefix, list_buffer_, check_kind, report_mode);
  return &list_buffer_;
}

int32_t C_CUIniFile::GetInt(const char* section, const char* key, int32_t default_value) {
  C_CUString text;
  if (ReadValue(section, key, text, kCheckKindText, kReportModeSilent) == 0) return default_value;
  return LeadingInt(text.c_str());
}

double C_CUIniFile::GetDouble(const char* section, const char* key, double default_value) {
  C_CUString text;
  if (ReadValue(section, key, text, kCheckKindText, kReportModeSilent) == 0) return default_value;
  return LeadingDouble(text.c_str());
}

// --- Writes --------------------------------------------------------------------

int32_t C_CUIniFile::SetString(const char* section, const char* key, const char* value,
                               int32_t create_flag, int32_t path_flag, int32_t /*unused*/) {
  int32_t index = FindSection(section);
  if (index < 0) {
    if (create_flag == 0) return 0;
    index = AddSection(section);
  }
  return SetValue(index, key, value, create_flag, path_flag);
}

int32_t C_CUIniFile::SetStringList(const char* section, const char* key_prefix,
                                   I_CUStringList* list, int32_t create_flag, int32_t path_flag,
                                   int32_t /*ignored*/) {
  if (list == nullptr) return 0;
  C_CUString key;
  int32_t n = 1;
  list->Reset();
  for (const char* text = list->GetNext(); text != nullptr; text = list->GetNext(), ++n) {
    NumberedKey(key_prefix, n, &key);
    if (SetString(section, key.c_str(), text, create_flag, path_flag, 0) == 0) return 0;
  }
  for (; n > 0; ++n) {
    NumberedKey(key_prefix, n, &key);
    if (ClearKey(section, key.c_str()) == 0) break;
  }
  error_code_ = kIniNoError;
  return 1;
}

int32_t C_CUIniFile::SetInt(const char* section, const char* key, int32_t value,
                            int32_t create_flag) {
  C_CUString text;
  text.Format("%d", value);
  return SetString(section, key, text.c_str(), create_flag, 0, 0);
}

int32_t C_CUIniFile::SetDouble(const char* section, const char* key, double value,
                               int32_t create_flag) {
  C_CUString text;
  text.Format("%e", value);
  return SetString(section, key, text.c_str(), create_flag, 0, 0);
}

int32_t C_CUIniFile::ClearKey(const char* section, const char* key) {
  const int32_t index = FindSection(section);
  if (index < 0) return 0;
  SymbolRecord* record = FindKey(index, key);
  if (record == nullptr) return 0;
  store_.FreeValue(*record);
  return 1;
}

int32_t C_CUIniFile::DeleteSection(const char* section) {
  const int32_t index = FindSection(section);
  if (index < 0) return 0;
  last_found_ = nullptr;
  store_.Delete(index);
  if (current_section_ == index) {
    current_section_ = -1;
  } else if (current_section_ > index) {
    --current_section_;
  }
  return 1;
}

const char* C_CUIniFile::GetKeyName(const char* section, int32_t index) {
  const int32_t section_index = FindSection(section);
  if (section_index < 0) return nullptr;
  const int32_t count = GetKeyCount(section);
  if (index < 0 || index >= count) return nullptr;
  IniStore::Section& found = store_.At(section_index);
  const auto* record =
      static_cast<const SymbolRecord*>(store_.Keys(found).GetEntryAt(static_cast<uint32_t>(index)));
  return record == nullptr ? nullptr : record->key;
}

// --- Errors --------------------------------------------------------------------

int32_t C_CUIniFile::GetErrorCode() { return error_code_; }

const char* C_CUIniFile::GetErrorText() {
  switch (error_code_) {
    case kIniNoError:
      error_text_ = "No error.";
      break;
    case kIniSectionNotFound:
      error_text_.Format("Unable to locate specified section [%s]\nin file '%s'",
                         error_section_.c_str(), file_name_.c_str());
      break;
    case kIniKeyNotFound:
      error_text_.Format("Unable to locate specified label '%s' of section [%s]\nin file '%s'",
                         error_key_.c_str(), error_section_.c_str(), file_name_.c_str());
      break;
    case kIniNotAFile:
      error_text_.Format("Key value is not an existing file: '%s:[%s][%s]=%s'", file_name_.c_str(),
                         error_section_.c_str(), error_key_.c_str(), error_value_.c_str());
      break;
    case kIniNotAFolder:
      error_text_.Format("Key value is not an existing directory: '%s:[%s][%s]=%s'",
                         file_name_.c_str(), error_section_.c_str(), error_key_.c_str(),
                         error_value_.c_str());
      break;
    default:
      break;
  }
  return error_text_.c_str();
}

}  // namespace malvirex
