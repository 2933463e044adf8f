// Chained hash tables keyed by text: the per-section key tables of the INI
// engine.
//
// The order in which GetFirst/GetNextEntry visit entries is observable by the
// host (it enumerates keys in it): entries come by bucket number (hash under
// the current mask), then by order of insertion. Growth doubles the bucket
// count when an insertion finds more entries than the grow threshold, and
// never reorders entries within a bucket. How buckets are stored is private:
// small tables keep no bucket array at all.
//
// A table is used by one thread at a time.
#ifndef MALVIREX_CONFIG_SYMBOL_TABLE_H_
#define MALVIREX_CONFIG_SYMBOL_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "config/symbol_hash.h"

namespace malvirex {

// A key text and a value text. Who owns the texts is up to the release
// function of the table that holds the record; value is null after the INI
// engine's ClearKey.
struct SymbolRecord {
  char* key;
  char* value;
};

// Frees the key text, the value text (both new[]) and the record (new): the
// release function for tables whose records are allocated one by one.
void ReleaseSymbolRecord(void* entry);

// Result values of C_StLHashT::Insert.
inline constexpr uint16_t kInsertFailed = 0;
inline constexpr uint16_t kInsertDuplicate = 1;
inline constexpr uint16_t kInsertAdded = 0xFFFF;

class C_StLHashT {
 public:
  using ReleaseFn = void (*)(void* entry);

  // The bucket count is the smallest power of two >= requested_buckets,
  // clamped to 2 .. 2^30. The release function (may be null) is called with
  // every entry when the table is destroyed.
  C_StLHashT(uint32_t requested_buckets, uint16_t load_factor, ReleaseFn release);
  C_StLHashT(const C_StLHashT&) = delete;
  C_StLHashT& operator=(const C_StLHashT&) = delete;

  virtual uint32_t Hash(const void* entry) const = 0;
  virtual bool IsEqual(const void* stored, const void* probe) const = 0;
  virtual ~C_StLHashT();
  // Equal for entries that IsEqual finds equal; lets large tables skip most
  // comparisons. The default (0 for all) compares every entry of a bucket.
  virtual uint32_t Fingerprint(const void* entry) const;

  // kInsertAdded: the table now owns entry. kInsertDuplicate: an equal entry
  // in the same bucket is stored; entry is not kept. kInsertFailed: growth
  // was refused (more than 2^24 buckets); entry is not kept. The caller keeps
  // and frees an entry that was not kept.
  uint16_t Insert(void* entry);
  // The stored entry equal to probe in probe's bucket, or null.
  void* Lookup(const void* probe) const;
  // The same, with the caller's Hash(entry) already known.
  uint16_t InsertHashed(void* entry, uint32_t hash);
  void* LookupHashed(const void* probe, uint32_t hash) const;
  // With Fingerprint(probe) already known too.
  void* LookupHashed(const void* probe, uint32_t hash, uint32_t fingerprint) const {
    // Most keys of a small table are new to it: answered without a call.
    if (!Chained() && !MayHoldBucket(hash)) return nullptr;
    return FindHashed(probe, hash, fingerprint);
  }
  // Whether the fingerprint given to LookupHashed and InsertAbsentHashed is
  // read at all; when not, 0 may be passed instead.
  bool UsesFingerprints() const { return Chained(); }
  // Insert for an entry that LookupHashed has just failed to find: the same
  // result as Insert (growth included) without looking for it again.
  uint16_t InsertAbsentHashed(void* entry, uint32_t hash, uint32_t fingerprint);

  // Makes room for `count` entries in all, so that inserting up to that many
  // allocates nothing more; changes nothing observable.
  void ReserveEntries(uint32_t count);

  // Table-order walk; null at the end (and for an empty table). An insertion
  // during a walk does not end it: the walk goes on from its current entry in
  // the table as it now stands, so a new entry is reached when it lies ahead.
  void* GetFirst();
  void* GetNextEntry();
  // The entry that a walk reaches after `position` steps from GetFirst, or
  // null past the end; without walking the chain each time.
  void* GetEntryAt(uint32_t position);

  uint32_t GetBucketCount() const { return mask_ + 1; }
  uint32_t GetMask() const { return mask_; }
  uint32_t GetEntryCount() const { return entry_count_; }
  uint32_t GetGrowThreshold() const { return grow_threshold_; }
  uint16_t GetLoadFactor() const { return load_factor_; }

 private:
  // Tables of up to this many entries are scanned, and need no memory beyond
  // their slots; a section of a chip database usually holds a few keys, and
  // a program holds a table for every section it has read. Larger ones are
  // chained. Entries are never removed, so a table that has chained stays so.
  static constexpr uint32_t kScanLimit = 64;
  // What only a chained table needs; defined with the code.
  struct Chains;

  bool Chained() const { return entry_count_ > kScanLimit; }
  void** Entries() const { return reinterpret_cast<void**>(slot_block_.get()); }
  uint32_t* Hashes() const {
    return reinterpret_cast<uint32_t*>(slot_block_.get() + size_t{slot_capacity_} * sizeof(void*));
  }
  bool Grow();
  uint16_t Append(void* entry, uint32_t hash);
  uint16_t Append(void* entry, uint32_t hash, uint32_t fingerprint);
  void GrowSlots();
  void ResizeSlots(uint32_t capacity);
  // Appends the entry that makes a scanned table chained.
  void StartChains(void* entry, uint32_t hash);
  void LinkAtEnd(uint32_t slot);
  uint32_t FindSlot(const void* probe, uint32_t hash) const;  // slot+1, or 0
  uint32_t FindSlot(const void* probe, uint32_t hash, uint32_t fingerprint) const;
  void SortSlots();
  void BuildWalkOrder();
  void* WalkEntry();
  void* FindHashed(const void* probe, uint32_t hash, uint32_t fingerprint) const;
  void MarkBucket(uint32_t hash) {
    const uint32_t bit = hash & mask_ & 255u;
    bucket_filter_[bit >> 6] |= uint64_t{1} << (bit & 63u);
  }
  bool MayHoldBucket(uint32_t hash) const {
    const uint32_t bit = hash & mask_ & 255u;
    return (bucket_filter_[bit >> 6] >> (bit & 63u) & 1u) != 0;
  }

  ReleaseFn release_;
  // The slots: slot_capacity_ entry pointers, then as many hashes. Two slots
  // whose entries share a bucket hold them in order of insertion, whatever
  // has moved, so table order is the slots stably sorted by bucket.
  std::unique_ptr<unsigned char[]> slot_block_;
  // What a chained table keeps in the place of the filter: its Chains
  // (owned, never null) and the walk order held there while it is valid,
  // null once a change has made it stale, so that a walk's step reads the
  // order straight from the table.
  struct ChainedState {
    Chains* chains;
    void* const* walk_order;
  };
  union {
    // While the table is scanned: one bit for each bucket number modulo 256
    // that holds an entry, so that most new keys skip the scan.
    uint64_t bucket_filter_[4] = {0, 0, 0, 0};
    ChainedState chained_;
  };
  uint32_t mask_;
  uint32_t grow_threshold_;
  uint32_t entry_count_ = 0;
  uint32_t slot_capacity_ = 0;
  // The walk's current entry: its place in the walk order of a chained
  // table; its slot in a scanned one, which is its place whenever the slots
  // are in order.
  uint32_t walk_position_ = 0;
  uint16_t load_factor_;
  bool walking_ = false;
  // A scanned table's slots are in table order: it is walked by slot, with
  // no order of its own. Cleared by an insertion out of order or a growth,
  // set again by the next walk, which sorts them.
  bool slots_in_order_ = true;
};

// Entries are SymbolRecord; keys compare ignoring ASCII case.
class C_SymbolTab : public C_StLHashT {
 public:
  C_SymbolTab(uint32_t requested_buckets, uint16_t load_factor, ReleaseFn release)
      : C_StLHashT(requested_buckets, load_factor, release) {}
  uint32_t Hash(const void* entry) const override;
  bool IsEqual(const void* stored, const void* probe) const override;
  ~C_SymbolTab() override = default;
  uint32_t Fingerprint(const void* entry) const override;

  // Raised by the INI engine for every record it adds; never lowered. Kept
  // in 32 bits so a section of more than 32767 keys still counts (and
  // enumerates) all of them.
  int32_t key_count() const { return key_count_; }
  void AddKeyCount() { ++key_count_; }

 private:
  int32_t key_count_ = 0;
};

// The table of one INI section: 1000 requested buckets (1024), load factor 2.
class C_IniSymbolTab : public C_SymbolTab {
 public:
  static constexpr uint32_t kRequestedBuckets = 1000;
  static constexpr uint16_t kLoadFactor = 2;

  explicit C_IniSymbolTab(ReleaseFn release)
      : C_SymbolTab(kRequestedBuckets, kLoadFactor, release) {}
  uint32_t Hash(const void* entry) const override;
  ~C_IniSymbolTab() override = default;
};

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_SYMBOL_TABLE_H_
