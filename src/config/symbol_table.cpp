#include "config/symbol_table.h"

#include <algorithm>
#include <cstring>

namespace {

// Tables up to this size are scanned; a section of a chip database usually
// holds a few dozen keys, and a bucket array of 1024 heads per section would
// cost more memory than the section's text.
constexpr uint32_t kScanLimit = 16;

constexpr uint32_t kMaxBuckets = 1u << 30;
constexpr uint32_t kGrowLimit = 1u << 24;
constexpr uint32_t kCappedThreshold = 1u << 28;

// Bytes enter sign-extended: the byte 0xE9 adds 0xFFFFFFE9, not 0xE9.
inline uint32_t SignedByte(const char* k, size_t i) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(k[i])));
}

inline void Mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b;
  a -= c;
  a ^= (c >> 13);
  b -= c;
  b -= a;
  b ^= (a << 8);
  c -= a;
  c -= b;
  c ^= (b >> 13);
  a -= b;
  a -= c;
  a ^= (c >> 12);
  b -= c;
  b -= a;
  b ^= (a << 16);
  c -= a;
  c -= b;
  c ^= (b >> 5);
  a -= b;
  a -= c;
  a ^= (c >> 3);
  b -= c;
  b -= a;
  b ^= (a << 10);
  c -= a;
  c -= b;
  c ^= (b >> 15);
}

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

// Spreads a bucket number over the probe index; every entry of one bucket is
// probed from the same start, so equal keys in a bucket always meet.
inline size_t ProbeStart(uint32_t bucket, uint32_t shift) {
  return (bucket * 0x9E3779B1u) >> shift;
}

}  // namespace

uint32_t SymbolHash(const char* text) {
  if (text == nullptr) text = "";
  return SymbolHash(text, std::strlen(text));
}

uint32_t SymbolHash(const char* text, size_t length) {
  uint32_t a = 0x9E3779B9u;
  uint32_t b = 0x9E3779B9u;
  uint32_t c = 0x12345678u;
  const char* k = text;
  size_t len = length;
  while (len >= 12) {
    a += SignedByte(k, 0) + (SignedByte(k, 1) << 8) + (SignedByte(k, 2) << 16) +
         (SignedByte(k, 3) << 24);
    b += SignedByte(k, 4) + (SignedByte(k, 5) << 8) + (SignedByte(k, 6) << 16) +
         (SignedByte(k, 7) << 24);
    c += SignedByte(k, 8) + (SignedByte(k, 9) << 8) + (SignedByte(k, 10) << 16) +
         (SignedByte(k, 11) << 24);
    Mix(a, b, c);
    k += 12;
    len -= 12;
  }
  c += static_cast<uint32_t>(length);
  switch (len) {
    case 11:
      c += SignedByte(k, 10) << 24;
      [[fallthrough]];
    case 10:
      c += SignedByte(k, 9) << 16;
      [[fallthrough]];
    case 9:
      c += SignedByte(k, 8) << 8;
      [[fallthrough]];
    case 8:
      b += SignedByte(k, 7) << 24;
      [[fallthrough]];
    case 7:
      b += SignedByte(k, 6) << 16;
      [[fallthrough]];
    case 6:
      b += SignedByte(k, 5) << 8;
      [[fallthrough]];
    case 5:
      b += SignedByte(k, 4);
      [[fallthrough]];
    case 4:
      a += SignedByte(k, 3) << 24;
      [[fallthrough]];
    case 3:
      a += SignedByte(k, 2) << 16;
      [[fallthrough]];
    case 2:
      a += SignedByte(k, 1) << 8;
      [[fallthrough]];
    case 1:
      a += SignedByte(k, 0);
      [[fallthrough]];
    default:
      break;
  }
  Mix(a, b, c);
  return c;
}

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
  for (void* entry : entries_) release_(entry);
}

bool C_StLHashT::Grow() {
  if (bucket_count_ > kGrowLimit) return false;
  mask_ = mask_ * 2 + 1;
  bucket_count_ *= 2;
  const uint64_t doubled = static_cast<uint64_t>(grow_threshold_) * 2;
  grow_threshold_ = doubled >= kGrowLimit ? kCappedThreshold : static_cast<uint32_t>(doubled);
  // Splitting each chain in order into itself and its new sibling leaves
  // every bucket in insertion order, which is what a rebuild produces.
  if (!index_.empty()) RebuildIndex(index_.size());
  walk_order_valid_ = false;
  walking_ = false;
  return true;
}

void C_StLHashT::RebuildIndex(size_t capacity) {
  uint32_t bits = 0;
  while ((size_t{1} << bits) < capacity) ++bits;
  index_shift_ = 32 - bits;
  index_.assign(size_t{1} << bits, 0);
  for (uint32_t slot = 0; slot < entries_.size(); ++slot) PlaceInIndex(slot);
}

void C_StLHashT::PlaceInIndex(uint32_t slot) {
  const size_t cap_mask = index_.size() - 1;
  size_t cell = ProbeStart(hashes_[slot] & mask_, index_shift_);
  while (index_[cell] != 0) cell = (cell + 1) & cap_mask;
  index_[cell] = slot + 1;
}

uint32_t C_StLHashT::FindSlot(const void* probe, uint32_t hash) const {
  const uint32_t bucket = hash & mask_;
  if (index_.empty()) {
    const size_t count = entries_.size();
    for (size_t slot = 0; slot < count; ++slot) {
      if ((hashes_[slot] & mask_) == bucket && IsEqual(entries_[slot], probe)) {
        return static_cast<uint32_t>(slot + 1);
      }
    }
    return 0;
  }
  const size_t cap_mask = index_.size() - 1;
  for (size_t cell = ProbeStart(bucket, index_shift_);; cell = (cell + 1) & cap_mask) {
    const uint32_t stored = index_[cell];
    if (stored == 0) return 0;
    const uint32_t slot = stored - 1;
    if ((hashes_[slot] & mask_) == bucket && IsEqual(entries_[slot], probe)) return stored;
  }
}

uint16_t C_StLHashT::Insert(void* entry) { return InsertHashed(entry, Hash(entry)); }

void* C_StLHashT::Lookup(const void* probe) const { return LookupHashed(probe, Hash(probe)); }

uint16_t C_StLHashT::InsertHashed(void* entry, uint32_t hash) {
  if (entries_.size() > grow_threshold_ && !Grow()) return kInsertFailed;
  if (FindSlot(entry, hash) != 0) return kInsertDuplicate;
  if (entries_.size() >= 0xFFFFFFFEu) return kInsertFailed;
  entries_.push_back(entry);
  hashes_.push_back(hash);
  const uint32_t slot = static_cast<uint32_t>(entries_.size() - 1);
  if (index_.empty()) {
    if (entries_.size() > kScanLimit) RebuildIndex(size_t{4} * entries_.size());
  } else if (entries_.size() * 2 > index_.size()) {
    RebuildIndex(index_.size() * 2);
  } else {
    PlaceInIndex(slot);
  }
  walk_order_valid_ = false;
  walking_ = false;
  return kInsertAdded;
}

void* C_StLHashT::LookupHashed(const void* probe, uint32_t hash) const {
  const uint32_t found = FindSlot(probe, hash);
  return found == 0 ? nullptr : entries_[found - 1];
}

void C_StLHashT::BuildWalkOrder() {
  walk_order_.resize(entries_.size());
  for (uint32_t slot = 0; slot < walk_order_.size(); ++slot) walk_order_[slot] = slot;
  const uint32_t mask = mask_;
  std::stable_sort(walk_order_.begin(), walk_order_.end(), [&](uint32_t l, uint32_t r) {
    return (hashes_[l] & mask) < (hashes_[r] & mask);
  });
  walk_order_valid_ = true;
}

void* C_StLHashT::GetFirst() {
  walk_position_ = 0;
  walking_ = false;
  if (entries_.empty()) return nullptr;
  if (!walk_order_valid_) BuildWalkOrder();
  walking_ = true;
  return entries_[walk_order_[0]];
}

void* C_StLHashT::GetNextEntry() {
  if (!walking_) return nullptr;
  if (++walk_position_ >= walk_order_.size()) {
    walking_ = false;
    return nullptr;
  }
  return entries_[walk_order_[walk_position_]];
}

void* C_StLHashT::GetEntryAt(uint32_t position) {
  if (position >= entries_.size()) return nullptr;
  if (!walk_order_valid_) BuildWalkOrder();
  return entries_[walk_order_[position]];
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
