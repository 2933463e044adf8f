#include "config/symbol_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>

#define MALVIREX_SYMBOL_SSE2 1
#endif

namespace malvirex {

namespace {

// Tables up to this size are scanned; a section of a chip database usually
// holds a few dozen keys, and a bucket array of 1024 heads per section would
// cost more memory than the section's text.
constexpr uint32_t kScanLimit = 64;

constexpr uint32_t kMaxBuckets = 1u << 30;
constexpr uint32_t kGrowLimit = 1u << 24;
constexpr uint32_t kCappedThreshold = 1u << 28;

inline unsigned char FoldCase(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<unsigned char>(ch + ('a' - 'A')) : ch;
}

bool EqualNoCase(const char* left, const char* right) {
  if (left == nullptr) left = "";
  if (right == nullptr) right = "";
  for (;; ++left, ++right) {
    const unsigned char l = FoldCase(static_cast<unsigned char>(*left));
    const unsigned char r = FoldCase(static_cast<unsigned char>(*right));
    if (l != r) return false;
    if (l == 0) return true;
  }
}

}  // namespace

C_StLHashT::C_StLHashT(uint32_t requested_buckets, uint16_t load_factor, ReleaseFn release)
    : load_factor_(load_factor), release_(release) {
  uint32_t count = 2;
  while (count < requested_buckets && count < kMaxBuckets) count <<= 1;
  bucket_count_ = count;
  mask_ = count - 1;
  uint32_t threshold = 0;
  for (uint16_t i = 0; i < load_factor; ++i) {
    if (static_cast<uint64_t>(threshold) + count >= 0xFFFFFFFFull) break;
    threshold += count;
  }
  grow_threshold_ = threshold;
}

C_StLHashT::~C_StLHashT() {
  if (release_ == nullptr) return;
  // Entries go in table order, as a walk would meet them; without memory
  // for the order, in insertion order, so that none is lost.
  try {
    if (!walk_order_valid_) BuildWalkOrder();
  } catch (const std::bad_alloc&) {
    for (uint32_t slot = 0; slot < entry_count_; ++slot) release_(entries_[slot]);
    return;
  }
  for (const uint32_t slot : walk_order_) release_(entries_[slot]);
}

bool C_StLHashT::Grow() {
  if (bucket_count_ > kGrowLimit) return false;
  const uint32_t old_count = bucket_count_;
  if (!heads_.empty()) heads_.resize(size_t{old_count} * 2, 0);
  mask_ = mask_ * 2 + 1;
  bucket_count_ *= 2;
  const uint64_t doubled = static_cast<uint64_t>(grow_threshold_) * 2;
  grow_threshold_ = doubled >= kGrowLimit ? kCappedThreshold : static_cast<uint32_t>(doubled);
  if (!heads_.empty()) {
    // Each old chain, in order, hands the entries that now belong to its
    // sibling bucket over to the end of that (new, empty) chain.
    for (uint32_t bucket = 0; bucket < old_count; ++bucket) {
      uint32_t* link = &heads_[bucket];
      uint32_t* moved_end = &heads_[bucket + old_count];
      while (*link != 0) {
        const uint32_t slot = *link - 1;
        if ((hashes_[slot] & mask_) != bucket) {
          *link = next_[slot];
          next_[slot] = 0;
          *moved_end = slot + 1;
          moved_end = &next_[slot];
        } else {
          link = &next_[slot];
        }
      }
    }
  } else {
    for (uint64_t& word : bucket_filter_) word = 0;
    for (uint32_t slot = 0; slot < entry_count_; ++slot) MarkBucket(hashes_[slot]);
  }
  walk_order_valid_ = false;
  return true;
}

void C_StLHashT::GrowSlots() {
  ResizeSlots(
      slot_capacity_ == 0 ? 16 : (slot_capacity_ > 0x7FFFFFFFu ? 0xFFFFFFFFu : slot_capacity_ * 2));
}

void C_StLHashT::ReserveEntries(uint32_t count) {
  if (count <= slot_capacity_) return;
  // A table that has already grown keeps doubling, so that reserving a
  // little at a time stays linear.
  const uint32_t doubled = slot_capacity_ > 0x7FFFFFFFu ? 0xFFFFFFFFu : slot_capacity_ * 2;
  ResizeSlots(slot_capacity_ == 0 ? count : std::max(count, doubled));
  if (!heads_.empty() || count > kScanLimit) {
    next_.reserve(count);
    fingerprints_.reserve(count);
  }
}

void C_StLHashT::ResizeSlots(uint32_t capacity) {
  // Entries and hashes share one block: one allocation per resize.
  std::unique_ptr<unsigned char[]> block(
      new unsigned char[size_t{capacity} * (sizeof(void*) + sizeof(uint32_t))]);
  auto* entries = reinterpret_cast<void**>(block.get());
  auto* hashes = reinterpret_cast<uint32_t*>(block.get() + size_t{capacity} * sizeof(void*));
  if (entry_count_ != 0) {
    std::memcpy(entries, entries_, size_t{entry_count_} * sizeof(void*));
    std::memcpy(hashes, hashes_, size_t{entry_count_} * sizeof(uint32_t));
  }
  slot_block_ = std::move(block);
  entries_ = entries;
  hashes_ = hashes;
  slot_capacity_ = capacity;
}

void C_StLHashT::BuildChains() {
  heads_.assign(bucket_count_, 0);
  next_.assign(entry_count_, 0);
  fingerprints_.resize(entry_count_);
  for (uint32_t slot = 0; slot < entry_count_; ++slot) {
    fingerprints_[slot] = Fingerprint(entries_[slot]);
    LinkAtEnd(slot);
  }
}

void C_StLHashT::LinkAtEnd(uint32_t slot) {
  uint32_t* link = &heads_[hashes_[slot] & mask_];
  while (*link != 0) link = &next_[*link - 1];
  *link = slot + 1;
}

uint32_t C_StLHashT::FindSlot(const void* probe, uint32_t hash) const {
  return FindSlot(probe, hash, heads_.empty() ? 0 : Fingerprint(probe));
}

uint32_t C_StLHashT::FindSlot(const void* probe, uint32_t hash, uint32_t fingerprint) const {
  const uint32_t bucket = hash & mask_;
  if (heads_.empty()) {
    if (!MayHoldBucket(hash)) return 0;
    const size_t count = entry_count_;
    size_t slot = 0;
#if defined(MALVIREX_SYMBOL_SSE2)
    // Four bucket numbers at a time; the lanes come in slot order.
    const __m128i lane_mask = _mm_set1_epi32(static_cast<int>(mask_));
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(bucket));
    for (; slot + 4 <= count; slot += 4) {
      const __m128i hashes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hashes_ + slot));
      auto hits = static_cast<uint32_t>(_mm_movemask_ps(
          _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(hashes, lane_mask), wanted))));
      while (hits != 0) {
        const size_t hit = slot + static_cast<size_t>(std::countr_zero(hits));
        if (IsEqual(entries_[hit], probe)) return static_cast<uint32_t>(hit + 1);
        hits &= hits - 1;
      }
    }
#endif
    for (; slot < count; ++slot) {
      if ((hashes_[slot] & mask_) == bucket && IsEqual(entries_[slot], probe)) {
        return static_cast<uint32_t>(slot + 1);
      }
    }
    return 0;
  }
  // Entries that IsEqual would match have the same fingerprint, so the
  // comparison (which reads the entry itself) is made for those only.
  for (uint32_t link = heads_[bucket]; link != 0; link = next_[link - 1]) {
    if (fingerprints_[link - 1] == fingerprint && IsEqual(entries_[link - 1], probe)) return link;
  }
  return 0;
}

uint16_t C_StLHashT::Insert(void* entry) { return InsertHashed(entry, Hash(entry)); }

void* C_StLHashT::Lookup(const void* probe) const { return LookupHashed(probe, Hash(probe)); }

uint16_t C_StLHashT::InsertHashed(void* entry, uint32_t hash) {
  if (entry_count_ > grow_threshold_ && !Grow()) return kInsertFailed;
  if (FindSlot(entry, hash) != 0) return kInsertDuplicate;
  return Append(entry, hash);
}

uint16_t C_StLHashT::InsertAbsentHashed(void* entry, uint32_t hash, uint32_t fingerprint) {
  // Growth only splits buckets, so an entry missing from its bucket before
  // the growth is missing from its (smaller) bucket after it.
  if (entry_count_ > grow_threshold_ && !Grow()) return kInsertFailed;
  return Append(entry, hash, fingerprint);
}

uint16_t C_StLHashT::Append(void* entry, uint32_t hash) {
  return Append(entry, hash, heads_.empty() && entry_count_ < kScanLimit ? 0 : Fingerprint(entry));
}

uint16_t C_StLHashT::Append(void* entry, uint32_t hash, uint32_t fingerprint) {
  if (entry_count_ >= 0xFFFFFFFEu) return kInsertFailed;
  if (entry_count_ == slot_capacity_) GrowSlots();
  const uint32_t slot = entry_count_++;
  entries_[slot] = entry;
  hashes_[slot] = hash;
  if (heads_.empty()) {
    if (entry_count_ > kScanLimit) {
      BuildChains();
    } else {
      MarkBucket(hash);
    }
  } else {
    next_.push_back(0);
    fingerprints_.push_back(fingerprint);
    LinkAtEnd(slot);
  }
  walk_order_valid_ = false;
  return kInsertAdded;
}

void* C_StLHashT::FindHashed(const void* probe, uint32_t hash, uint32_t fingerprint) const {
  const uint32_t found = FindSlot(probe, hash, fingerprint);
  return found == 0 ? nullptr : entries_[found - 1];
}

void* C_StLHashT::LookupHashed(const void* probe, uint32_t hash) const {
  const uint32_t found = FindSlot(probe, hash);
  return found == 0 ? nullptr : entries_[found - 1];
}

void C_StLHashT::BuildWalkOrder() {
  walk_order_.resize(entry_count_);
  for (uint32_t slot = 0; slot < walk_order_.size(); ++slot) walk_order_[slot] = slot;
  const uint32_t mask = mask_;
  std::stable_sort(walk_order_.begin(), walk_order_.end(), [&](uint32_t l, uint32_t r) {
    return (hashes_[l] & mask) < (hashes_[r] & mask);
  });
  walk_order_valid_ = true;
  if (walking_) {
    // Entries were added during a walk: it goes on from its current entry,
    // which keeps its slot, at that entry's place in the new order.
    walk_position_ = static_cast<uint32_t>(
        std::find(walk_order_.begin(), walk_order_.end(), walk_slot_) - walk_order_.begin());
  }
}

void* C_StLHashT::GetFirst() {
  walk_position_ = 0;
  walking_ = false;
  if (entry_count_ == 0) return nullptr;
  if (!walk_order_valid_) BuildWalkOrder();
  walking_ = true;
  walk_slot_ = walk_order_[0];
  return entries_[walk_slot_];
}

void* C_StLHashT::GetNextEntry() {
  if (!walking_) return nullptr;
  if (!walk_order_valid_) BuildWalkOrder();
  if (++walk_position_ >= walk_order_.size()) {
    walking_ = false;
    return nullptr;
  }
  walk_slot_ = walk_order_[walk_position_];
  return entries_[walk_slot_];
}

void* C_StLHashT::GetEntryAt(uint32_t position) {
  if (position >= entry_count_) return nullptr;
  if (!walk_order_valid_) BuildWalkOrder();
  return entries_[walk_order_[position]];
}

uint32_t C_StLHashT::Fingerprint(const void* /*entry*/) const { return 0; }

uint32_t C_SymbolTab::Fingerprint(const void* entry) const {
  const char* key = static_cast<const SymbolRecord*>(entry)->key;
  if (key == nullptr) key = "";
  return KeyFingerprint(key, std::strlen(key));
}

uint32_t C_SymbolTab::Hash(const void* entry) const {
  return SymbolHash(static_cast<const SymbolRecord*>(entry)->key);
}

bool C_SymbolTab::IsEqual(const void* stored, const void* probe) const {
  return EqualNoCase(static_cast<const SymbolRecord*>(stored)->key,
                     static_cast<const SymbolRecord*>(probe)->key);
}

uint32_t C_IniSymbolTab::Hash(const void* entry) const {
  return SymbolHash(static_cast<const SymbolRecord*>(entry)->key);
}

void ReleaseSymbolRecord(void* entry) {
  auto* record = static_cast<SymbolRecord*>(entry);
  delete[] record->key;
  delete[] record->value;
  delete record;
}

}  // namespace malvirex
