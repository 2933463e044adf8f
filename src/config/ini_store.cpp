#include "config/ini_store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "config/symbol_hash.h"
#include "os/os.h"

namespace malvirex {

namespace {

// Blocks of this size and more come from the system's large blocks, which a
// first touch faults in by large pages; smaller ones from the heap.
constexpr size_t kLargeBlockMinimum = kLargePageSize;
// Once this much text is kept the records come in large blocks of their
// own, one large page each: the part of the last one not yet used is small
// beside the file.
constexpr size_t kLargeRecordText = 4 * kLargePageSize;
// About the text of a section in a chip database: its header and a dozen
// or more key lines.
constexpr size_t kTextPerSection = 512;
// Text from which the section lists are made that large up front and the
// arena goes on in large pages: below it, a wrong guess or a chunk hardly
// used would cost more memory beside the file than the faults it saves.
constexpr size_t kPresizedText = 8 * kLargePageSize;

inline unsigned char UpperAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool SameName(const IniStore::Section& stored, const char* name, size_t length) {
  if (stored.name_length != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (UpperAscii(static_cast<unsigned char>(stored.name[i])) !=
        UpperAscii(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

template <typename T>
T* LargeListAllocator<T>::allocate(size_t count) {
  if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  const size_t bytes = count * sizeof(T);
  if (bytes < kLargeBlockMinimum) return static_cast<T*>(::operator new(bytes));
  void* block = malvirex::GetOs().AllocateLargeBlock(bytes);
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<T*>(block);
}

template <typename T>
void LargeListAllocator<T>::deallocate(T* items, size_t count) {
  const size_t bytes = count * sizeof(T);
  if (bytes < kLargeBlockMinimum) {
    ::operator delete(items);
  } else {
    malvirex::GetOs().FreeLargeBlock(items, bytes);
  }
}

namespace {

// Room for one more element, so that the push_back after an allocation it
// would own cannot throw; grows as push_back would.
template <typename List>
void ReserveOneMore(List& items) {
  if (items.size() == items.capacity()) items.reserve(std::max<size_t>(8, items.size() * 2));
}

char* HeapCopy(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

// Section names are one name whatever their ASCII case: the hash and the
// comparison both see them upper-cased.
uint32_t IniSectionNameHash(const char* name, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) {
    hash = (hash ^ UpperAscii(static_cast<unsigned char>(name[i]))) * 16777619u;
  }
  return hash;
}

// Bump allocator for the records and texts of a file's keys: most keys are
// loaded once and live until Clear, and one allocation per text would cost
// more memory than the text itself.
class IniStore::Arena {
 public:
  // Null when the current chunk has no room for `size` bytes.
  char* TryAllocate(size_t size) {
    size = (size + 7) & ~size_t{7};
    if (size > remaining_) return nullptr;
    char* result = cursor_;
    cursor_ += size;
    remaining_ -= size;
    return result;
  }
  // Goes on in a chunk that someone else keeps.
  void Refill(char* chunk, size_t size) {
    cursor_ = chunk;
    remaining_ = size;
  }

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

template <typename T>
template <typename... Args>
T& IniStore::ChunkedList<T>::Append(IniStore& store, Args&&... args) {
  if ((size_ & (kChunk - 1)) == 0 && (size_ >> kShift) == chunks_.size()) {
    ReserveOneMore(chunks_);
    chunks_.push_back(reinterpret_cast<T*>(store.ArenaAllocate(kChunk * sizeof(T))));
  }
  T* item = new (&(*this)[size_]) T(std::forward<Args>(args)...);
  ++size_;
  return *item;
}

template <typename T>
void IniStore::ChunkedList<T>::Clear() {
  if constexpr (!std::is_trivially_destructible_v<T>) {
    for (size_t n = 0; n < size_; ++n) (*this)[n].~T();
  }
  decltype(chunks_)().swap(chunks_);
  size_ = 0;
}

IniStore::IniStore() : arena_(std::make_unique<Arena>()) {}

IniStore::~IniStore() { Clear(); }

void IniStore::Clear() {
  // The lists given back too: a large file's are large.
  decltype(name_index_)().swap(name_index_);
  sections_.Clear();
  keys_.Clear();
  longest_name_ = 0;
  for (const char* value : heap_values_) delete[] value;
  heap_values_.clear();
  arena_->Release();
  record_cursor_ = record_end_ = nullptr;
  decltype(runs_)().swap(runs_);
  // Through the backend in place now: a test's wrapper that handed a block
  // out passes it on to the native backend, whose block it is.
  malvirex::Os& os = malvirex::GetOs();
  for (const LargeBlock& held : large_blocks_) os.FreeLargeBlock(held.block, held.size);
  large_blocks_.clear();
  text_bytes_ = 0;
}

void* IniStore::NewLargeBlock(size_t size) {
  ReserveOneMore(large_blocks_);
  void* block = malvirex::GetOs().AllocateLargeBlock(size);
  if (block == nullptr) throw std::bad_alloc();
  large_blocks_.push_back(LargeBlock{block, size});
  return block;
}

char* IniStore::ArenaAllocate(size_t size) {
  if (char* room = arena_->TryAllocate(size); room != nullptr) return room;
  // A large file's sections and copied texts go on in large pages too.
  if (text_bytes_ >= kPresizedText && size <= kLargePageSize / 4) {
    arena_->Refill(static_cast<char*>(NewLargeBlock(kLargePageSize)), kLargePageSize);
    return arena_->TryAllocate(size);
  }
  return arena_->Allocate(size);
}

char* IniStore::NewTextBlock(size_t size) {
  char* block =
      size >= kLargeBlockMinimum ? static_cast<char*>(NewLargeBlock(size)) : ArenaAllocate(size);
  text_bytes_ += size;
  if (size >= kPresizedText) {
    // Room for as many sections as a chip database has in that much text,
    // so that the lists do not move (and fault in fresh memory) as they
    // grow; what is not used is never touched.
    const size_t sections = sections_.size() + size / kTextPerSection;
    runs_.reserve(runs_.size() + size / kTextPerSection);
    size_t cells = name_index_.empty() ? 64 : name_index_.size();
    while (cells < 2 * sections) cells *= 2;
    if (cells > name_index_.size()) GrowIndex(cells);
  }
  return block;
}

char* IniStore::CopyText(const char* text, size_t length) {
  char* copy = ArenaAllocate(length + 1);
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

int32_t IniStore::Find(const char* name, size_t length, uint32_t hash) const {
  if (name_index_.empty()) return -1;
  const size_t cap_mask = name_index_.size() - 1;
  for (size_t cell = hash & cap_mask;; cell = (cell + 1) & cap_mask) {
    const NameCell& stored = name_index_[cell];
    if (stored.section < 0) return -1;
    if (stored.hash == hash &&
        SameName(sections_[static_cast<size_t>(stored.section)], name, length)) {
      return stored.section;
    }
  }
}

int32_t IniStore::Add(const char* name, size_t length, bool* created) {
  return AddHashed(name, length, IniSectionNameHash(name, length), true, created);
}

int32_t IniStore::AddKept(const char* name, size_t length, uint32_t hash, bool* created) {
  return AddHashed(name, length, hash, false, created);
}

int32_t IniStore::AddHashed(const char* name, size_t length, uint32_t hash, bool copy,
                            bool* created) {
  if (const int32_t found = Find(name, length, hash); found >= 0) {
    *created = false;
    return found;
  }
  *created = true;
  // A name's length and the number of sections are kept in 32 bits (a
  // shift, not a comparison, that a 32-bit size_t always passes).
  if ((length >> 31 >> 1) != 0 || sections_.size() >= static_cast<size_t>(INT32_MAX)) {
    throw std::bad_alloc();
  }
  const auto index = static_cast<int32_t>(sections_.size());
  const char* kept = copy ? CopyText(name, length) : name;
  sections_.Append(*this, kept, static_cast<uint32_t>(length));
  longest_name_ = std::max(longest_name_, length);
  IndexSection(hash, index);
  return index;
}

void IniStore::IndexSection(uint32_t hash, int32_t index) {
  // Linear probing, at most three quarters full (a file presized from its
  // text starts at most half full). The larger index is filled from the
  // cells, which hold every hash, without reading the sections.
  if ((static_cast<size_t>(index) + 1) * 4 > name_index_.size() * 3) {
    GrowIndex(name_index_.empty() ? 64 : name_index_.size() * 2);
  }
  PlaceName(NameCell{hash, index});
}

void IniStore::GrowIndex(size_t cells) {
  decltype(name_index_) larger(cells, NameCell{0, -1});
  name_index_.swap(larger);
  for (const NameCell& cell : larger) {
    if (cell.section >= 0) PlaceName(cell);
  }
}

void IniStore::PlaceName(const NameCell& name) {
  const size_t cap_mask = name_index_.size() - 1;
  size_t cell = name.hash & cap_mask;
  while (name_index_[cell].section >= 0) cell = (cell + 1) & cap_mask;
  name_index_[cell] = name;
}

void IniStore::Delete(int32_t index) {
  Section& doomed = At(index);
  if (doomed.keys >= 0) {
    SectionKeys& keys = keys_[static_cast<size_t>(doomed.keys)];
    // Written values exist only in built tables.
    if (!heap_values_.empty() && keys.table != nullptr) {
      for (void* entry = keys.table->GetFirst(); entry != nullptr;
           entry = keys.table->GetNextEntry()) {
        FreeValue(*static_cast<SymbolRecord*>(entry));
      }
    }
    // Its records and runs stay in the arena until Clear.
    keys = SectionKeys();
  }
  for (size_t n = static_cast<size_t>(index); n + 1 < sections_.size(); ++n) {
    sections_[n] = sections_[n + 1];
  }
  sections_.PopBack();
  // Rare enough to rebuild the index rather than delete from it.
  std::fill(name_index_.begin(), name_index_.end(), NameCell{0, -1});
  for (size_t n = 0; n < sections_.size(); ++n) {
    const Section& held = sections_[n];
    PlaceName(NameCell{IniSectionNameHash(held.name, held.name_length), static_cast<int32_t>(n)});
  }
}

IniStore::SectionKeys& IniStore::KeysOf(Section& section) {
  if (section.keys < 0) {
    const auto at = static_cast<int32_t>(keys_.size());
    keys_.Append(*this);
    section.keys = at;
  }
  return keys_[static_cast<size_t>(section.keys)];
}

SymbolRecord* IniStore::NewRecordChunk() {
  if (text_bytes_ >= kLargeRecordText) {
    constexpr size_t kRecords = kLargePageSize / sizeof(SymbolRecord);
    auto* chunk = static_cast<SymbolRecord*>(NewLargeBlock(kLargePageSize));
    record_end_ = chunk + kRecords;
    return chunk;
  }
  constexpr size_t kRecords = 4096;
  auto* chunk = reinterpret_cast<SymbolRecord*>(ArenaAllocate(kRecords * sizeof(SymbolRecord)));
  record_end_ = chunk + kRecords;
  return chunk;
}

void IniStore::AddRun(SectionKeys& keys, SymbolRecord* first, uint32_t count) {
  const auto run = static_cast<int32_t>(runs_.size());
  runs_.push_back(Run{first, count, -1});
  if (keys.last_run >= 0) {
    runs_[static_cast<size_t>(keys.last_run)].next = run;
  } else {
    keys.first_run = run;
  }
  keys.last_run = run;
}

void IniStore::BuildTable(Section& section) {
  SectionKeys& held = KeysOf(section);
  if (held.table == nullptr) held.table = std::make_unique<C_IniSymbolTab>(nullptr);
  if (held.first_run < 0) return;
  uint32_t count = 0;
  for (int32_t run = held.first_run; run >= 0; run = runs_[static_cast<size_t>(run)].next) {
    count += runs_[static_cast<size_t>(run)].count;
  }
  C_IniSymbolTab& keys = *held.table;
  keys.ReserveEntries(keys.GetEntryCount() + count);
  constexpr size_t kGroup = 16;
  for (int32_t run = held.first_run; run >= 0; run = runs_[static_cast<size_t>(run)].next) {
    SymbolRecord* records = runs_[static_cast<size_t>(run)].first;
    const size_t run_count = runs_[static_cast<size_t>(run)].count;
    for (size_t first = 0; first < run_count; first += kGroup) {
      const size_t group = std::min(kGroup, run_count - first);
      const char* texts[kGroup];
      size_t lengths[kGroup];
      uint32_t hashes[kGroup];
      for (size_t i = 0; i < group; ++i) {
        texts[i] = records[first + i].key;
        lengths[i] = std::strlen(texts[i]);
      }
      SymbolHashPaddedBatch(texts, lengths, group, hashes);
      for (size_t i = 0; i < group; ++i) Store(keys, &records[first + i], hashes[i]);
    }
  }
  held.first_run = held.last_run = -1;
}

void IniStore::Store(C_IniSymbolTab& keys, SymbolRecord* record, uint32_t hash) {
  const uint32_t fingerprint =
      keys.UsesFingerprints() ? KeyFingerprint(record->key, std::strlen(record->key)) : 0;
  auto* existing = static_cast<SymbolRecord*>(keys.LookupHashed(record, hash, fingerprint));
  if (existing != nullptr) {
    FreeValue(*existing);
    existing->value = record->value;
    return;
  }
  if (keys.InsertAbsentHashed(record, hash, fingerprint) == kInsertAdded) keys.AddKeyCount();
}

SymbolRecord* IniStore::NewRecord(const char* key, size_t key_length, const char* value,
                                  size_t value_length) {
  char* block = ArenaAllocate(sizeof(SymbolRecord) + key_length + value_length + 2);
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

void IniStore::FreeValue(SymbolRecord& record) {
  if (record.value != nullptr && !heap_values_.empty() && heap_values_.erase(record.value) != 0)
    delete[] record.value;
  record.value = nullptr;
}

void IniStore::ReplaceValue(SymbolRecord& record, const char* value) {
  char* copy = HeapCopy(value);
  FreeValue(record);
  heap_values_.insert(copy);
  record.value = copy;
}

}  // namespace malvirex
