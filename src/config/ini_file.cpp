#include "config/ini_file.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/fields.h"
#include "config/encrypt.h"
#include "config/ini_platform.h"
#include "config/ini_scan.h"
#include "os/os.h"

// The short-line path runs once a line; a call per line costs more than the
// code it would save.
#if defined(__GNUC__)
#define MALVIREX_INI_HOT_PATH __attribute__((always_inline)) inline
#else
#define MALVIREX_INI_HOT_PATH inline
#endif

namespace {

// The longest piece of a line handled as one line: a read buffer of 2080
// bytes holds 2079 bytes and the terminator, and a longer line has always
// been split there, each piece parsed as a line of its own. Databases rely
// on it only in that a piece can never grow into the next line.
constexpr size_t kPieceLimit = 2079;
constexpr size_t kReadBlock = size_t{256} * 1024;

constexpr const char* kSourcePath = "Src/LibProject/Common/FileIO/CUIniFile";
constexpr int kSourceLine = 302;

inline bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n'; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline unsigned char UpperAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Section names are one name whatever their ASCII case: the hash and the
// comparison both see them upper-cased.
uint32_t NameHash(const char* name, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) {
    hash = (hash ^ UpperAscii(static_cast<unsigned char>(name[i]))) * 16777619u;
  }
  return hash;
}

bool SameName(const std::string& stored, const char* name, size_t length) {
  if (stored.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (UpperAscii(static_cast<unsigned char>(stored[i])) !=
        UpperAscii(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return true;
}

inline const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

char* HeapCopy(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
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

// Chunks for a block of `size` bytes: one more than its bytes fill, so the
// chunk after a line's first is always there.
inline size_t ChunkCount(size_t size) { return size / 64 + 2; }

// The padding after a block: what the chunk scan may read past its end.
constexpr size_t kBlockPadding = 128;

}  // namespace

// A setting so that a deployment can change it; unset, it is the value every
// existing database was written with.
const char* IniFilePassword() {
  static const std::string password = ReadIniSetting("MALVIREX_INI_PASSWORD", "KQZ40372");
  return password.c_str();
}

// Bump allocator for the records and texts of a file's keys: most keys are
// loaded once and live until Clear, and one allocation per text would cost
// more memory than the text itself.
class C_CUIniFile::Arena {
 public:
  char* Allocate(size_t size) {
    size = (size + 7) & ~size_t{7};
    if (size > remaining_) {
      if (size > kChunk / 4) {
        chunks_.emplace_back(new char[size]);
        return chunks_.back().get();
      }
      chunks_.emplace_back(new char[kChunk]);
      cursor_ = chunks_.back().get();
      remaining_ = kChunk;
    }
    char* result = cursor_;
    cursor_ += size;
    remaining_ -= size;
    return result;
  }

  // Takes over a block that is released with the arena.
  void Adopt(std::unique_ptr<char[]> block) { chunks_.push_back(std::move(block)); }

  void Release() {
    chunks_.clear();
    cursor_ = nullptr;
    remaining_ = 0;
  }

 private:
  static constexpr size_t kChunk = size_t{64} * 1024;
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* cursor_ = nullptr;
  size_t remaining_ = 0;
};

struct C_CUIniFile::Section {
  Section(const char* section_name, size_t name_length, uint32_t hash)
      : name(section_name, name_length), name_hash(hash), keys(nullptr) {}
  C_CUString name;
  uint32_t name_hash;
  // Records live in the file's arena; the table releases nothing itself.
  C_IniSymbolTab keys;
  int32_t index = 0;
};

C_CUIniFile::C_CUIniFile() : arena_(std::make_unique<Arena>()) {}

C_CUIniFile::C_CUIniFile(const char* file_name) : C_CUIniFile() { file_name_ = file_name; }

C_CUIniFile::~C_CUIniFile() { Clear(); }

void C_CUIniFile::Release() { delete this; }

const char* C_CUIniFile::GetFileName() { return file_name_.c_str(); }

void C_CUIniFile::SetFileName(const char* file_name) { file_name_ = file_name; }

void C_CUIniFile::Clear() {
  name_index_.clear();
  sections_.clear();
  // The index of an empty file stays empty until the first section.
  for (const char* value : heap_values_) delete[] value;
  heap_values_.clear();
  arena_->Release();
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
  // Closed, and removed where it has a name, when the load ends, however it
  // ends.
  DecryptedCopy decrypted;
  void* file = nullptr;
  if (IsEncryptedConfigFile(file_name_.c_str())) {
    if (DecryptConfigToTempFile(file_name_.c_str(), IniFilePassword(), &decrypted) != kEncryptOk) {
      return false;
    }
    temp_file_path_ = decrypted.path();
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

void C_CUIniFile::ParseFile(void* file) {
  // The file is read in blocks that outlive the parse: keys and values are
  // terminated in place and the records point into them, so a key costs one
  // small record and no copy. Each block is parsed while it is still in the
  // cache; the start of a line that a block cuts off is copied into the
  // next. The file's size only guesses at the last block's size: a
  // text-mode read may deliver fewer bytes and a growing file more.
  pending_.clear();
  malvirex::Os& os = malvirex::GetOs();
  uint64_t remaining = RemainingBytes(file);
  const char* carry = nullptr;
  size_t carry_length = 0;
  bool at_end = false;
  std::unique_ptr<LineMasks[]> masks;
  size_t mask_capacity = 0;
  while (!at_end) {
    size_t capacity = kReadBlock;
    if (remaining != kUnknownSize && remaining + carry_length + 1 < capacity) {
      capacity = static_cast<size_t>(remaining) + carry_length + 1;
    }
    if (capacity < carry_length + kPieceLimit + 1) capacity = carry_length + kPieceLimit + 1;
    std::unique_ptr<char[]> block(new char[capacity + kBlockPadding]);
    if (carry_length != 0) std::memcpy(block.get(), carry, carry_length);
    size_t size = carry_length;
    while (size < capacity) {
      const size_t room = capacity - size;
      const uint32_t got = os.ReadBlock(
          file, block.get() + size, room > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(room));
      if (got == 0) {
        at_end = true;
        break;
      }
      size += got;
      if (remaining != kUnknownSize) remaining = remaining > got ? remaining - got : 0;
    }
    std::memset(block.get() + size, 0, kBlockPadding);
    char* data = block.get();
    arena_->Adopt(std::move(block));
    if (ChunkCount(size) > mask_capacity) {
      mask_capacity = ChunkCount(capacity);
      masks.reset(new LineMasks[mask_capacity]);
    }
    const size_t parsed = ParseBlock(data, size, at_end, masks.get());
    carry = data + parsed;
    carry_length = size - parsed;
  }
  FlushPending();
  std::vector<PendingKey>().swap(pending_);
}

size_t C_CUIniFile::ParseBlock(char* data, size_t size, bool at_end, LineMasks* masks) {
  // The block has kBlockPadding bytes after its end. Chunks are scanned a
  // few kilobytes ahead of the line being parsed, so that its text is still
  // in the nearest cache when the line is taken apart.
  constexpr size_t kScanAhead = 64;
  const size_t chunk_count = ChunkCount(size);
  size_t scanned = 0;
  // A piece needs kPieceLimit + 1 bytes of lookahead: its LF may follow a
  // CR that does not count towards the limit.
  constexpr size_t kLookahead = kPieceLimit + 1;
  size_t begin = 0;
  // Before the end of the file a piece is parsed only with its whole
  // lookahead in the block; the rest waits for the next block.
  while (begin < size && (at_end || size - begin >= kLookahead)) {
    char* piece = data + begin;
    const size_t available = size - begin;
    if (available >= 64) {
      if ((begin >> 6) + 2 > scanned) {
        // A piece moves on by less than the scan's reach; should one ever
        // move further, the scan resumes at the line.
        const size_t from = std::max(scanned, begin >> 6);
        const size_t more = std::min(kScanAhead, chunk_count - from);
        ScanChunks(data + from * 64, more, masks + from);
        scanned = from + more;
      }
      const LineMasks scan = MasksAt(masks, begin);
      if (scan.newline != 0) {
        // A whole line of fewer than 64 bytes: no piece limit to apply, and
        // every byte up to its LF belongs to it.
        const auto at = static_cast<unsigned>(std::countr_zero(scan.newline));
        unsigned text_end = (at > 0 && piece[at - 1] == '\r') ? at - 1 : at;
        const uint64_t before_end = (uint64_t{1} << text_end) - 1;
        if ((scan.stop & before_end) != 0) {
          text_end = static_cast<unsigned>(std::countr_zero(scan.stop));
        }
        ParseShortLine(piece, text_end, scan.kept, scan.equals);
        begin += at + 1;
        continue;
      }
    }
    const LineScan scan = ScanLine(piece, available < kLookahead ? available : kLookahead);
    size_t length;
    size_t consumed;
    if (scan.newline < available && scan.newline < kLookahead) {
      const size_t at = scan.newline;
      if (at > 0 && piece[at - 1] == '\r') {
        // CR LF reads as LF: the piece limit counts the pair as one byte.
        length = at - 1;
        consumed = at + 1;
      } else if (at < kPieceLimit) {
        length = at;
        consumed = at + 1;
      } else {
        length = kPieceLimit;
        consumed = kPieceLimit;
      }
    } else {
      length = available < kPieceLimit ? available : kPieceLimit;
      consumed = length;
    }
    const size_t stop = scan.stop < length ? scan.stop : length;
    // The byte after the piece's text may be overwritten unless it starts
    // the next piece of a split line (the byte after the block is padding;
    // a piece cut off there is read again from the next block).
    const bool own_end = stop < length || length < consumed || consumed == available;
    FlushPending();
    ParsePiece(piece, stop, scan.equals < stop ? scan.equals : stop, own_end);
    begin += consumed;
  }
  return begin;
}

MALVIREX_INI_HOT_PATH void C_CUIniFile::ParseShortLine(char* line, unsigned text_end, uint64_t kept,
                                                       uint64_t equals) {
  // ParsePiece for a line whose text ends at bit `text_end` < 64 of the
  // masks; the byte there (";", CR, LF or NUL) belongs to the line.
  const uint64_t inside = (uint64_t{1} << text_end) - 1;
  kept &= inside;
  if (kept == 0) return;
  const auto start = static_cast<unsigned>(std::countr_zero(kept));
  const unsigned end = 64u - static_cast<unsigned>(std::countl_zero(kept));
  if (line[start] == '[' && line[end - 1] == ']') {
    FlushPending();
    ParsePiece(line + start, end - start, end - start, true);
    return;
  }
  equals &= inside;
  if (equals == 0) return;
  const auto at = static_cast<unsigned>(std::countr_zero(equals));
  const uint64_t key_bits = kept & ((uint64_t{1} << at) - 1);
  const unsigned key_end =
      key_bits != 0 ? 64u - static_cast<unsigned>(std::countl_zero(key_bits)) : at;
  const uint64_t value_bits = kept & ~((uint64_t{2} << at) - 1);
  const unsigned value_start =
      value_bits != 0 ? static_cast<unsigned>(std::countr_zero(value_bits)) : end;
  line[key_end] = '\0';
  line[end] = '\0';
  if (current_section_ < 0) {
    StoreParsed(line + start, key_end - start, line + value_start);
    return;
  }
  pending_.push_back(PendingKey{line + start, key_end - start, line + value_start});
  if (pending_.size() == kPendingLimit) FlushPending();
}

void C_CUIniFile::FlushPending() {
  // Keys of the current section stored in file order.
  const size_t count = pending_.size();
  if (count == 0) return;
  C_IniSymbolTab& keys = sections_[static_cast<size_t>(current_section_)]->keys;
  keys.ReserveEntries(keys.GetEntryCount() + static_cast<uint32_t>(count));
  constexpr size_t kGroup = 16;
  for (size_t first = 0; first < count; first += kGroup) {
    const size_t group = std::min(kGroup, count - first);
    const char* texts[kGroup];
    size_t lengths[kGroup];
    uint32_t hashes[kGroup];
    for (size_t i = 0; i < group; ++i) {
      texts[i] = pending_[first + i].key;
      lengths[i] = pending_[first + i].key_length;
    }
    SymbolHashPaddedBatch(texts, lengths, group, hashes);
    for (size_t i = 0; i < group; ++i) {
      const PendingKey& pending = pending_[first + i];
      StoreHashed(pending.key, pending.key_length, pending.value, hashes[i]);
    }
  }
  pending_.clear();
}

void C_CUIniFile::ParsePiece(char* piece, size_t length, size_t equals, bool own_end) {
  // `length` already ends the text at a NUL byte (pieces are C texts to the
  // rest of the system) or at the ";" of a comment; `equals` is the first
  // "=" before that, or `length`.
  const size_t end = length;
  size_t start = 0;
  while (start < length && IsTrimmed(piece[start])) ++start;
  while (length > start && IsTrimmed(piece[length - 1])) --length;
  if (start == length) return;
  char* line = piece + start;
  length -= start;

  if (line[0] == '[' && line[length - 1] == ']') {
    size_t name_begin = 0;
    while (name_begin < length && line[name_begin] == '[') ++name_begin;
    size_t name_end = length;
    while (name_end > name_begin && line[name_end - 1] == ']') --name_end;
    // The name ends at a "]" of this piece.
    line[name_end] = '\0';
    current_section_ = AddSection(line + name_begin, name_end - name_begin);
    return;
  }

  if (equals >= end) return;
  // Trimming removed no "=", so the first one is still inside the line.
  size_t key_length = equals - start;
  while (key_length > 0 && IsBlank(line[key_length - 1])) --key_length;
  const char* value = line + key_length;
  while (*value != '=') ++value;
  ++value;
  const char* line_end = line + length;
  while (value < line_end && IsBlank(*value)) ++value;
  // The key ends at or before the "=", inside this piece, so it can be
  // terminated in place; so can the value, unless the byte after it starts
  // the next piece of a split line.
  line[key_length] = '\0';
  const size_t value_length = static_cast<size_t>(line_end - value);
  if (own_end || line + length < piece + end) {
    line[length] = '\0';
  } else {
    char* copy = arena_->Allocate(value_length + 1);
    std::memcpy(copy, value, value_length);
    copy[value_length] = '\0';
    value = copy;
  }
  StoreParsed(line, key_length, value);
}

void C_CUIniFile::StoreParsed(char* key, size_t key_length, const char* value) {
  if (current_section_ < 0) {
    SetBadIndexError(current_section_);
    return;
  }
  // The key lies in the file block, which has padding after its last byte.
  StoreHashed(key, key_length, value, SymbolHashPadded(key, key_length));
}

void C_CUIniFile::StoreHashed(char* key, size_t key_length, const char* value, uint32_t hash) {
  Section& section = *sections_[static_cast<size_t>(current_section_)];
  const uint32_t fingerprint =
      section.keys.UsesFingerprints() ? KeyFingerprint(key, key_length) : 0;
  SymbolRecord probe{key, nullptr};
  auto* existing = static_cast<SymbolRecord*>(section.keys.LookupHashed(&probe, hash, fingerprint));
  if (existing != nullptr) {
    FreeValue(*existing);
    existing->value = const_cast<char*>(value);
  } else {
    auto* record = reinterpret_cast<SymbolRecord*>(arena_->Allocate(sizeof(SymbolRecord)));
    record->key = key;
    record->value = const_cast<char*>(value);
    if (section.keys.InsertAbsentHashed(record, hash, fingerprint) == kInsertAdded)
      section.keys.AddKeyCount();
  }
  error_code_ = kIniNoError;
}

SymbolRecord* C_CUIniFile::NewRecord(const char* key, size_t key_length, const char* value,
                                     size_t value_length) {
  char* block = arena_->Allocate(sizeof(SymbolRecord) + key_length + value_length + 2);
  auto* record = reinterpret_cast<SymbolRecord*>(block);
  char* key_copy = block + sizeof(SymbolRecord);
  std::memcpy(key_copy, key, key_length);
  key_copy[key_length] = '\0';
  char* value_copy = key_copy + key_length + 1;
  std::memcpy(value_copy, value, value_length);
  value_copy[value_length] = '\0';
  record->key = key_copy;
  record->value = value_copy;
  return record;
}

void C_CUIniFile::FreeValue(SymbolRecord& record) {
  if (record.value != nullptr && !heap_values_.empty() && heap_values_.erase(record.value) != 0)
    delete[] record.value;
  record.value = nullptr;
}

void C_CUIniFile::ReplaceValue(SymbolRecord& record, const char* value) {
  char* copy = HeapCopy(value);
  FreeValue(record);
  heap_values_.insert(copy);
  record.value = copy;
}

void C_CUIniFile::ReleaseSectionValues(Section& section) {
  if (heap_values_.empty()) return;
  for (void* entry = section.keys.GetFirst(); entry != nullptr;
       entry = section.keys.GetNextEntry()) {
    FreeValue(*static_cast<SymbolRecord*>(entry));
  }
}

// --- Sections and keys ---------------------------------------------------------

C_CUIniFile::Section* C_CUIniFile::SectionByName(const char* name) {
  const char* text = OrEmpty(name);
  return SectionByName(text, std::strlen(text), nullptr);
}

C_CUIniFile::Section* C_CUIniFile::SectionByName(const char* name, size_t length,
                                                 uint32_t* hash_out) {
  const uint32_t hash = NameHash(name, length);
  if (hash_out != nullptr) *hash_out = hash;
  if (name_index_.empty()) return nullptr;
  const size_t cap_mask = name_index_.size() - 1;
  for (size_t cell = hash & cap_mask;; cell = (cell + 1) & cap_mask) {
    const NameCell& stored = name_index_[cell];
    if (stored.section == nullptr) return nullptr;
    if (stored.hash == hash && SameName(stored.section->name, name, length)) return stored.section;
  }
}

void C_CUIniFile::IndexSection(Section* section) {
  // Linear probing, at most half full. The larger index is filled from the
  // cells, which hold every hash, without reading the sections.
  if ((sections_.size() + 1) * 2 > name_index_.size()) {
    std::vector<NameCell> larger(name_index_.empty() ? 64 : name_index_.size() * 2,
                                 NameCell{0, nullptr});
    name_index_.swap(larger);
    for (const NameCell& cell : larger) {
      if (cell.section != nullptr) PlaceName(cell);
    }
  }
  PlaceName(NameCell{section->name_hash, section});
}

void C_CUIniFile::PlaceName(const NameCell& name) {
  const size_t cap_mask = name_index_.size() - 1;
  size_t cell = name.hash & cap_mask;
  while (name_index_[cell].section != nullptr) cell = (cell + 1) & cap_mask;
  name_index_[cell] = name;
}

int32_t C_CUIniFile::FindSection(const char* section) {
  const Section* found = SectionByName(section);
  if (found == nullptr) {
    error_code_ = kIniSectionNotFound;
    error_section_ = section;
    return -1;
  }
  error_code_ = kIniNoError;
  return found->index;
}

int32_t C_CUIniFile::AddSection(const char* name) {
  const char* text = OrEmpty(name);
  return AddSection(text, std::strlen(text));
}

int32_t C_CUIniFile::AddSection(const char* name, size_t length) {
  uint32_t hash = 0;
  const Section* found = SectionByName(name, length, &hash);
  if (found != nullptr) {
    error_code_ = kIniNoError;
    return found->index;
  }
  error_code_ = kIniSectionNotFound;
  error_section_.assign(name, length);
  auto section = std::make_unique<Section>(name, length, hash);
  section->index = static_cast<int32_t>(sections_.size());
  Section* raw = section.get();
  sections_.push_back(std::move(section));
  IndexSection(raw);
  return raw->index;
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
  Section& section = *sections_[static_cast<size_t>(section_index)];
  SymbolRecord probe{const_cast<char*>(OrEmpty(key)), nullptr};
  auto* record = static_cast<SymbolRecord*>(section.keys.Lookup(&probe));
  if (record == nullptr) {
    error_code_ = kIniKeyNotFound;
    error_section_ = section.name;
    error_key_ = key;
    return nullptr;
  }
  error_code_ = kIniNoError;
  return record;
}

int32_t C_CUIniFile::GetKeyCount(const char* section) {
  const Section* found = SectionByName(section);
  return found == nullptr ? -1 : found->keys.key_count();
}

int32_t C_CUIniFile::GetSectionCount() { return static_cast<int32_t>(sections_.size()); }

const char* C_CUIniFile::GetSectionName(int32_t index) {
  if (index < 0 || index >= GetSectionCount()) return nullptr;
  return sections_[static_cast<size_t>(index)]->name.c_str();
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
    ReplaceValue(*record, text.c_str());
    error_code_ = kIniNoError;
    return 1;
  }
  if (create_flag == 0 || section_index < 0 || section_index >= GetSectionCount()) return 0;
  Section& section = *sections_[static_cast<size_t>(section_index)];
  const char* key_text = OrEmpty(key);
  SymbolRecord* fresh = NewRecord(key_text, std::strlen(key_text), text.c_str(), text.size());
  if (section.keys.Insert(fresh) != kInsertAdded) {
    // Only a table that may not grow any more refuses a new key (the
    // record stays in the arena until Clear). The key is not stored, so the
    // write fails and the key-not-found code stays.
    return 0;
  }
  section.keys.AddKeyCount();
  error_code_ = kIniNoError;
  return 1;
}

// --- Reads ---------------------------------------------------------------------

int32_t C_CUIniFile::ReadValue(const char* section, const char* key, C_CUString& out,
                               int32_t check_kind, int32_t report_mode) {
  out.clear();
  Section* found = SectionByName(section);
  if (found == nullptr) {
    C_CUString message;
    message.Format("No section [%s] found!%s:%d", OrEmpty(section), kSourcePath, kSourceLine);
    IniReport(report_mode, message.c_str());
    error_code_ = kIniSectionNotFound;
    error_section_ = section;
    error_key_ = key;
    return 0;
  }
  SymbolRecord probe{const_cast<char*>(OrEmpty(key)), nullptr};
  const auto* record = static_cast<const SymbolRecord*>(found->keys.Lookup(&probe));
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
  for (int32_t n = 1; n > 0; ++n) {
    key.Format("%s%d", OrEmpty(key_prefix), n);
    if (ReadValue(section, key.c_str(), value, check_kind, 0) != 0) {
      out.Add(value.c_str());
      continue;
    }
    if (error_code_ == kIniNotAFile || error_code_ == kIniNotAFolder) {
      IniReport(report_mode, GetErrorText());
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
  if (ReadValue(section, key, text, 0, 0) == 0) return default_value;
  return LeadingInt(text.c_str());
}

double C_CUIniFile::GetDouble(const char* section, const char* key, double default_value) {
  C_CUString text;
  if (ReadValue(section, key, text, 0, 0) == 0) return default_value;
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
    key.Format("%s%d", OrEmpty(key_prefix), n);
    if (SetString(section, key.c_str(), text, create_flag, path_flag, 0) == 0) return 0;
  }
  for (; n > 0; ++n) {
    key.Format("%s%d", OrEmpty(key_prefix), n);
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
  FreeValue(*record);
  return 1;
}

int32_t C_CUIniFile::DeleteSection(const char* section) {
  const int32_t index = FindSection(section);
  if (index < 0) return 0;
  Section& doomed = *sections_[static_cast<size_t>(index)];
  ReleaseSectionValues(doomed);
  sections_.erase(sections_.begin() + index);
  // Rare enough to rebuild the index rather than delete from it.
  std::fill(name_index_.begin(), name_index_.end(), NameCell{0, nullptr});
  for (const auto& held : sections_) PlaceName(NameCell{held->name_hash, held.get()});
  for (size_t i = static_cast<size_t>(index); i < sections_.size(); ++i) {
    sections_[i]->index = static_cast<int32_t>(i);
  }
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
  Section& found = *sections_[static_cast<size_t>(section_index)];
  const auto* record =
      static_cast<const SymbolRecord*>(found.keys.GetEntryAt(static_cast<uint32_t>(index)));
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
