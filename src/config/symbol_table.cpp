#include "config/symbol_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>

#define MALVIREX_SYMBOL_SSE2 1
#endif

namespace malvirex {

namespace {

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

// Chains by bucket: heads[bucket] and next[slot] hold slot+1 (0 ends a
// chain), in order of insertion; fingerprints[slot] is the entry's
// Fingerprint, so that walking a chain compares only likely matches. The
// heads follow the struct in its block, so that a lookup reaches them from
// the table's pointer without a load more.
struct C_StLHashT::Chains {
  std::vector<uint32_t> next;
  std::vector<uint32_t> fingerprints;
  // The entries in table order, rebuilt by a walk after a change: a walk's
  // step reads one pointer, one after the other.
  std::vector<void*> walk_order;

  uint32_t* heads() { return reinterpret_cast<uint32_t*>(this + 1); }

  // With `buckets` empty chains.
  static Chains* New(uint32_t buckets) {
    void* block = ::operator new (sizeof(Chains) + size_t{buckets} * sizeof(uint32_t));
    auto* chains = new (block) Chains;
    std::fill_n(chains->heads(), buckets, 0u);
    return chains;
  }
  static void Delete(Chains* chains) {
    chains->~Chains();
    ::operator delete(chains);
  }
  struct Deleter {
    void operator()(Chains* chains) const { Delete(chains); }
  };
  using Owner = std::unique_ptr<Chains, Deleter>;
};

// A program holds one table for each section it has read, most of them of a
// few keys, so the table itself stays small: 88 bytes, 96 with the heap's
// header. What only a chained table needs lives in its Chains.
static_assert(sizeof(C_IniSymbolTab) <= 88, "a section's key table has outgrown its heap chunk");

C_StLHashT::C_StLHashT(uint32_t requested_buckets, uint16_t load_factor, ReleaseFn release)
    : release_(release), load_factor_(load_factor) {
  uint32_t count = 2;
  while (count < requested_buckets && count < kMaxBuckets) count <<= 1;
  mask_ = count - 1;
  uint32_t threshold = 0;
  for (uint16_t i = 0; i < load_factor; ++i) {
    if (static_cast<uint64_t>(threshold) + count >= 0xFFFFFFFFull) break;
    threshold += count;
  }
  grow_threshold_ = threshold;
}

C_StLHashT::~C_StLHashT() {
  const Chains::Owner chains(Chained() ? chained_.chains : nullptr);
  if (release_ == nullptr) return;
  void** entries = Entries();
  // Entries go in table order, as a walk would meet them; without memory
  // for the order, in slot order, so that none is lost.
  if (chains == nullptr) {
    SortSlots();
  } else {
    try {
      if (chained_.walk_order == nullptr) BuildWalkOrder();
    } catch (const std::bad_alloc&) {
      for (uint32_t slot = 0; slot < entry_count_; ++slot) release_(entries[slot]);
      return;
    }
    for (void* entry : chains->walk_order) release_(entry);
    return;
  }
  for (uint32_t slot = 0; slot < entry_count_; ++slot) release_(entries[slot]);
}

bool C_StLHashT::Grow() {
  if (mask_ >= kGrowLimit) return false;
  const uint32_t old_count = mask_ + 1;
  if (Chained()) {
    // The heads double in a new block; the rest moves over.
    Chains* grown = Chains::New(old_count * 2);
    std::copy_n(chained_.chains->heads(), old_count, grown->heads());
    *grown = std::move(*chained_.chains);
    Chains::Delete(chained_.chains);
    chained_.chains = grown;
    chained_.walk_order = nullptr;
  }
  mask_ = mask_ * 2 + 1;
  const uint64_t doubled = static_cast<uint64_t>(grow_threshold_) * 2;
  grow_threshold_ = doubled >= kGrowLimit ? kCappedThreshold : static_cast<uint32_t>(doubled);
  const uint32_t* hashes = Hashes();
  if (!Chained()) {
    slots_in_order_ = false;
    for (uint64_t& word : bucket_filter_) word = 0;
    for (uint32_t slot = 0; slot < entry_count_; ++slot) MarkBucket(hashes[slot]);
    return true;
  }
  // Each old chain, in order, hands the entries that now belong to its
  // sibling bucket over to the end of that (new, empty) chain.
  uint32_t* heads = chained_.chains->heads();
  std::vector<uint32_t>& next = chained_.chains->next;
  for (uint32_t bucket = 0; bucket < old_count; ++bucket) {
    uint32_t* link = &heads[bucket];
    uint32_t* moved_end = &heads[bucket + old_count];
    while (*link != 0) {
      const uint32_t slot = *link - 1;
      if ((hashes[slot] & mask_) != bucket) {
        *link = next[slot];
        next[slot] = 0;
        *moved_end = slot + 1;
        moved_end = &next[slot];
      } else {
        link = &next[slot];
      }
    }
  }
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
  // A scanned table makes room for its chains when it starts them.
  if (Chained()) {
    chained_.chains->next.reserve(count);
    chained_.chains->fingerprints.reserve(count);
  }
}

void C_StLHashT::ResizeSlots(uint32_t capacity) {
  // Entries and hashes share one block: one allocation per resize, and one
  // pointer in the table.
  const size_t hashes_offset = size_t{capacity} * sizeof(void*);
  std::unique_ptr<unsigned char[]> block(
      new unsigned char[hashes_offset + size_t{capacity} * sizeof(uint32_t)]);
  if (entry_count_ != 0) {
    std::memcpy(block.get(), Entries(), size_t{entry_count_} * sizeof(void*));
    std::memcpy(block.get() + hashes_offset, Hashes(), size_t{entry_count_} * sizeof(uint32_t));
  }
  slot_block_ = std::move(block);
  slot_capacity_ = capacity;
}

void C_StLHashT::StartChains(void* entry, uint32_t hash) {
  // Everything that can fail comes before the table changes.
  Chains::Owner chains(Chains::New(GetBucketCount()));
  chains->next.reserve(slot_capacity_);
  chains->fingerprints.reserve(slot_capacity_);
  const uint32_t slot = entry_count_;
  Hashes()[slot] = hash;
  Entries()[slot] = entry;
  ++entry_count_;
  chains->next.assign(entry_count_, 0);
  chains->fingerprints.resize(entry_count_);
  chained_ = ChainedState{chains.release(), nullptr};
  void** entries = Entries();
  for (uint32_t linked = 0; linked < entry_count_; ++linked) {
    chained_.chains->fingerprints[linked] = Fingerprint(entries[linked]);
    LinkAtEnd(linked);
  }
}

void C_StLHashT::LinkAtEnd(uint32_t slot) {
  Chains& chains = *chained_.chains;
  uint32_t* link = &chains.heads()[Hashes()[slot] & mask_];
  while (*link != 0) link = &chains.next[*link - 1];
  *link = slot + 1;
}

uint32_t C_StLHashT::FindSlot(const void* probe, uint32_t hash) const {
  return FindSlot(probe, hash, Chained() ? Fingerprint(probe) : 0);
}

uint32_t C_StLHashT::FindSlot(const void* probe, uint32_t hash, uint32_t fingerprint) const {
  const uint32_t bucket = hash & mask_;
  const uint32_t* hashes = Hashes();
  void* const* entries = Entries();
  if (!Chained()) {
    if (!MayHoldBucket(hash)) return 0;
    const size_t count = entry_count_;
    size_t slot = 0;
#if defined(MALVIREX_SYMBOL_SSE2)
    // Four bucket numbers at a time; the lanes come in slot order.
    const __m128i lane_mask = _mm_set1_epi32(static_cast<int>(mask_));
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(bucket));
    for (; slot + 4 <= count; slot += 4) {
      const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hashes + slot));
      auto hits = static_cast<uint32_t>(_mm_movemask_ps(
          _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(lanes, lane_mask), wanted))));
      while (hits != 0) {
        const size_t hit = slot + static_cast<size_t>(std::countr_zero(hits));
        if (IsEqual(entries[hit], probe)) return static_cast<uint32_t>(hit + 1);
        hits &= hits - 1;
      }
    }
#endif
    for (; slot < count; ++slot) {
      if ((hashes[slot] & mask_) == bucket && IsEqual(entries[slot], probe)) {
        return static_cast<uint32_t>(slot + 1);
      }
    }
    return 0;
  }
  // Entries that IsEqual would match have the same fingerprint, so the
  // comparison (which reads the entry itself) is made for those only.
  Chains& chains = *chained_.chains;
  for (uint32_t link = chains.heads()[bucket]; link != 0; link = chains.next[link - 1]) {
    if (chains.fingerprints[link - 1] == fingerprint && IsEqual(entries[link - 1], probe)) {
      return link;
    }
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
  return Append(entry, hash, Chained() ? Fingerprint(entry) : 0);
}

uint16_t C_StLHashT::Append(void* entry, uint32_t hash, uint32_t fingerprint) {
  if (entry_count_ >= 0xFFFFFFFEu) return kInsertFailed;
  if (entry_count_ == slot_capacity_) GrowSlots();
  const uint32_t slot = entry_count_;
  if (slot == kScanLimit) {
    StartChains(entry, hash);
    return kInsertAdded;
  }
  uint32_t* hashes = Hashes();
  if (Chained()) {
    Chains& chains = *chained_.chains;
    // Room for both first, so that a failure leaves the table as it was.
    if (chains.fingerprints.size() == chains.fingerprints.capacity()) {
      chains.fingerprints.reserve(size_t{slot} * 2);
    }
    chains.next.push_back(0);
    chains.fingerprints.push_back(fingerprint);
    hashes[slot] = hash;
    Entries()[slot] = entry;
    ++entry_count_;
    LinkAtEnd(slot);
    chained_.walk_order = nullptr;
    return kInsertAdded;
  }
  hashes[slot] = hash;
  Entries()[slot] = entry;
  ++entry_count_;
  // Without a branch: whether a key lands in order is a coin toss.
  if (slot != 0) slots_in_order_ &= (hashes[slot - 1] & mask_) <= (hash & mask_);
  MarkBucket(hash);
  return kInsertAdded;
}

void* C_StLHashT::FindHashed(const void* probe, uint32_t hash, uint32_t fingerprint) const {
  const uint32_t found = FindSlot(probe, hash, fingerprint);
  return found == 0 ? nullptr : Entries()[found - 1];
}

void* C_StLHashT::LookupHashed(const void* probe, uint32_t hash) const {
  const uint32_t found = FindSlot(probe, hash);
  return found == 0 ? nullptr : Entries()[found - 1];
}

void C_StLHashT::SortSlots() {
  // An insertion sort, stable, in place: a scanned table is small, and its
  // slots are mostly in order already (those inserted since the last walk
  // at the end). The walk's current entry is followed to its new slot.
  uint32_t* hashes = Hashes();
  void** entries = Entries();
  for (uint32_t slot = 1; slot < entry_count_; ++slot) {
    const uint32_t hash = hashes[slot];
    const uint32_t bucket = hash & mask_;
    if ((hashes[slot - 1] & mask_) <= bucket) continue;
    void* const entry = entries[slot];
    uint32_t place = slot;
    for (; place > 0 && (hashes[place - 1] & mask_) > bucket; --place) {
      hashes[place] = hashes[place - 1];
      entries[place] = entries[place - 1];
    }
    hashes[place] = hash;
    entries[place] = entry;
    if (walking_) {
      if (walk_position_ == slot) {
        walk_position_ = place;
      } else if (walk_position_ >= place && walk_position_ < slot) {
        ++walk_position_;
      }
    }
  }
  slots_in_order_ = true;
}

void C_StLHashT::BuildWalkOrder() {
  std::vector<void*>& order = chained_.chains->walk_order;
  void** entries = Entries();
  // The walk's current entry: in the order it last stepped through, or,
  // before the table's first order, the slot it stood on while the table
  // was scanned.
  void* const current =
      !walking_ ? nullptr : (order.empty() ? entries[walk_position_] : order[walk_position_]);
  order.resize(entry_count_);
  // Table order is by bucket, and each chain holds its bucket's entries in
  // order of insertion.
  const uint32_t* heads = chained_.chains->heads();
  const uint32_t* next = chained_.chains->next.data();
  size_t place = 0;
  for (uint32_t bucket = 0; bucket <= mask_; ++bucket) {
    for (uint32_t link = heads[bucket]; link != 0; link = next[link - 1]) {
      order[place++] = entries[link - 1];
    }
  }
  chained_.walk_order = order.data();
  if (walking_) {
    // Entries were added during a walk: it goes on from its current entry
    // at that entry's place in the new order.
    walk_position_ =
        static_cast<uint32_t>(std::find(order.begin(), order.end(), current) - order.begin());
  }
}

void* C_StLHashT::WalkEntry() {
  return Chained() ? chained_.walk_order[walk_position_] : Entries()[walk_position_];
}

void* C_StLHashT::GetFirst() {
  walk_position_ = 0;
  walking_ = false;
  if (entry_count_ == 0) return nullptr;
  if (!Chained()) {
    if (!slots_in_order_) SortSlots();
  } else if (chained_.walk_order == nullptr) {
    BuildWalkOrder();
  }
  walking_ = true;
  return WalkEntry();
}

void* C_StLHashT::GetNextEntry() {
  if (!walking_) return nullptr;
  // Nearly every table is scanned: its step comes first.
  if (!Chained()) [[likely]] {
    if (!slots_in_order_) SortSlots();
    if (++walk_position_ >= entry_count_) {
      walking_ = false;
      return nullptr;
    }
    return Entries()[walk_position_];
  }
  if (chained_.walk_order == nullptr) BuildWalkOrder();
  if (++walk_position_ >= entry_count_) {
    walking_ = false;
    return nullptr;
  }
  return chained_.walk_order[walk_position_];
}

void* C_StLHashT::GetEntryAt(uint32_t position) {
  if (position >= entry_count_) return nullptr;
  if (!Chained()) {
    if (!slots_in_order_) SortSlots();
    return Entries()[position];
  }
  if (chained_.walk_order == nullptr) BuildWalkOrder();
  return chained_.walk_order[position];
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
