// What a parsed INI file holds: its sections in file order, an index of them
// by name ignoring ASCII case, and the keys of each in a C_IniSymbolTab; the
// records, texts and file blocks they point into. The INI engine (ini_file.h)
// owns one and keeps the error state; the store reports nothing itself.
//
// Not thread-safe. A Section stays at its address until a section is deleted
// or the store cleared; its index changes when an earlier section is deleted.
#ifndef MALVIREX_CONFIG_INI_STORE_H_
#define MALVIREX_CONFIG_INI_STORE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "common/cu_string.h"
#include "config/symbol_table.h"

namespace malvirex {

// Allocates lists that grow with a file the way the store's other large
// blocks are: from the system when large, else from the heap.
template <typename T>
struct LargeListAllocator {
  using value_type = T;
  LargeListAllocator() = default;
  template <typename U>
  LargeListAllocator(const LargeListAllocator<U>&) {}  // NOLINT(google-explicit-constructor)
  T* allocate(size_t count);
  void deallocate(T* items, size_t count);
  template <typename U>
  bool operator==(const LargeListAllocator<U>&) const {
    return true;
  }
};

// The hash under which section names are indexed: equal for names equal
// ignoring ASCII case.
uint32_t IniSectionNameHash(const char* name, size_t length);

class IniStore {
 public:
  // One a section: a file of many sections that hold few keys or none costs
  // little more than its text. What a section's keys need lives apart
  // (SectionKeys), made with its first key line or table.
  struct Section {
    Section(const char* section_name, uint32_t length) : name(section_name), name_length(length) {}
    // Spelled as first met, zero-terminated: in the file's text for a loaded
    // section, else a copy in the store.
    const char* name;
    uint32_t name_length;

   private:
    friend class IniStore;
    int32_t keys = -1;  // its SectionKeys, -1 for none yet
  };

  IniStore();
  IniStore(const IniStore&) = delete;
  IniStore& operator=(const IniStore&) = delete;
  ~IniStore();

  int32_t SectionCount() const { return static_cast<int32_t>(sections_.size()); }
  // Index must be in range.
  Section& At(int32_t index) { return sections_[static_cast<size_t>(index)]; }
  // The index of the section of that name (ignoring ASCII case), or -1;
  // `hash` is IniSectionNameHash of the name.
  int32_t Find(const char* name, size_t length, uint32_t hash) const;
  // Longer names than this are in no section: such a name misses without
  // being hashed. Never lowered by a deletion.
  size_t LongestName() const { return longest_name_; }
  // The index of the section of that name; appended (empty) when there is
  // none, with *created set.
  int32_t Add(const char* name, size_t length, bool* created);
  // Removes the section at index (in range) with its keys' written values.
  void Delete(int32_t index);
  // Drops every section, record, text and block.
  void Clear();

  // A block of `size` bytes for file text that records point into, kept
  // until Clear: a large one straight from the system (zero-filled), a small
  // one from the heap (not cleared). Throws std::bad_alloc when there is no
  // memory for it, like any allocation of the load.
  char* NewTextBlock(size_t size);
  // A zero-terminated copy of text[0, length) that lives until Clear.
  char* CopyText(const char* text, size_t length);

  // The key table of the section. A load only records each key line; the
  // table is built from them, in file order (a later line of a key
  // replacing its value), the first time it is asked for.
  C_IniSymbolTab& Keys(Section& section) {
    if (section.keys < 0) BuildTable(section);
    SectionKeys& keys = keys_[static_cast<size_t>(section.keys)];
    if (keys.table == nullptr || keys.first_run >= 0) BuildTable(section);
    return *keys.table;
  }

  // Load path. The index of the section of that name (IniSectionNameHash
  // `hash`), appended when there is none, as Add; `name` is zero-terminated
  // and lives until Clear (file text in a block of the store), so a new
  // section keeps it without a copy.
  int32_t AddKept(const char* name, size_t length, uint32_t hash, bool* created);
  // Starts fetching the index cell where a name of that hash is looked for,
  // so that AddHashed a little later finds it in the cache.
  void PrefetchSection(uint32_t hash) const {
#if defined(__GNUC__)
    if (!name_index_.empty()) __builtin_prefetch(&name_index_[hash & (name_index_.size() - 1)]);
#else
    (void)hash;
#endif
  }
  // A record of a key line, not yet given to a section; the key and value
  // texts stay where they are, the key followed by at least 16 readable
  // bytes. Consecutive records follow each other in memory except where a
  // new chunk starts.
  SymbolRecord* NewLoadRecord(char* key, const char* value) {
    auto* record = static_cast<SymbolRecord*>(record_cursor_);
    if (record == record_end_) record = NewRecordChunk();
    record_cursor_ = record + 1;
    record->key = key;
    record->value = const_cast<char*>(value);
    return record;
  }
  // Gives `count` consecutive records from NewLoadRecord to the section at
  // `section_index`, after its earlier key lines.
  void AddKeyLines(int32_t section_index, SymbolRecord* first, uint32_t count) {
    SectionKeys& keys = KeysOf(At(section_index));
    if (keys.last_run >= 0) {
      Run& last = runs_[static_cast<size_t>(keys.last_run)];
      if (last.first + last.count == first) {
        last.count += count;
        return;
      }
    }
    AddRun(keys, first, count);
  }

  // Write path. A record (key and value copied) in the arena.
  SymbolRecord* NewRecord(const char* key, size_t key_length, const char* value,
                          size_t value_length);
  // Gives the record a heap copy of value, freeing a value written before.
  void ReplaceValue(SymbolRecord& record, const char* value);
  // Frees a written value; the record's value becomes null.
  void FreeValue(SymbolRecord& record);

 private:
  class Arena;
  // Items that stay where they are as the list grows, in chunks from the
  // arena: no list of a large file's length is ever copied to grow it.
  template <typename T>
  class ChunkedList {
   public:
    size_t size() const { return size_; }
    T& operator[](size_t index) const { return chunks_[index >> kShift][index & (kChunk - 1)]; }
    // Constructs a new last item from `args`.
    template <typename... Args>
    T& Append(IniStore& store, Args&&... args);
    // Destroys the last item.
    void PopBack() { (*this)[--size_].~T(); }
    // Destroys every item; their memory is the arena's.
    void Clear();

   private:
    static constexpr size_t kShift = 12;
    static constexpr size_t kChunk = size_t{1} << kShift;
    std::vector<T*> chunks_;
    size_t size_ = 0;
  };
  // What the keys of a section need. Records live in the store's arena; the
  // table releases nothing itself. Reached through IniStore::Keys, which
  // makes the table and first stores the key lines the load left in the
  // runs (first_run .. last_run, in file order); most sections of a
  // database are never read.
  struct SectionKeys {
    std::unique_ptr<C_IniSymbolTab> table;
    int32_t first_run = -1;
    int32_t last_run = -1;
  };
  // A section's place in the index by name: its hash and its index, -1 for
  // an empty cell.
  struct NameCell {
    uint32_t hash;
    int32_t section;
  };
  // Records of consecutive key lines of one section.
  struct Run {
    SymbolRecord* first;
    uint32_t count;
    int32_t next;  // the section's next run, -1 for its last
  };

  int32_t AddHashed(const char* name, size_t length, uint32_t hash, bool copy, bool* created);
  // A large block kept until Clear; throws std::bad_alloc when refused.
  void* NewLargeBlock(size_t size);
  char* ArenaAllocate(size_t size);
  void IndexSection(uint32_t hash, int32_t index);
  void GrowIndex(size_t cells);
  void PlaceName(const NameCell& name);
  SectionKeys& KeysOf(Section& section);
  void BuildTable(Section& section);
  void Store(C_IniSymbolTab& keys, SymbolRecord* record, uint32_t hash);
  SymbolRecord* NewRecordChunk();
  void AddRun(SectionKeys& keys, SymbolRecord* first, uint32_t count);

  ChunkedList<Section> sections_;
  // Those of the sections that have had keys; a deleted section's stays,
  // empty, until Clear.
  ChunkedList<SectionKeys> keys_;
  // Open-addressed index of the sections by name, at most three quarters
  // full. A cell keeps the name's hash beside the section's index, so that
  // probing past other names does not read their sections. On the heap,
  // unlike the other large lists: it is replaced whenever it grows, and the
  // system keeps a large block given back for a later request of its
  // length, which a larger index never makes.
  std::vector<NameCell> name_index_;
  size_t longest_name_ = 0;
  // Records and texts of every key. Values that the Set operations store are
  // allocated one by one instead (heap_values_), so that rewriting a key
  // again and again does not grow the arena.
  std::unique_ptr<Arena> arena_;
  std::unordered_set<const char*> heap_values_;
  // The records of key lines, in chunks of their own so that a section's
  // consecutive lines make one run.
  void* record_cursor_ = nullptr;
  void* record_end_ = nullptr;
  std::vector<Run, LargeListAllocator<Run>> runs_;
  // Blocks from the system's large blocks (text, and the record chunks of a
  // large file), given back by Clear.
  struct LargeBlock {
    void* block;
    size_t size;
  };
  std::vector<LargeBlock> large_blocks_;
  size_t text_bytes_ = 0;
};

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_INI_STORE_H_
