// The checker's hash table of names: it holds indices into a vector the
// caller keeps, not the names themselves, so that a name is never copied to
// be looked up and a lookup touches one small array whatever the file size.
#ifndef CHIPDB_CHECK_TABLE_H_
#define CHIPDB_CHECK_TABLE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace chipdb::check {

// FNV-1a of the ASCII upper-cased text: every spelling that differs only in
// letter case has the same hash.
inline uint64_t FoldedHash(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return hash;
}

// FNV-1a of the bytes as they are.
inline uint64_t ExactHash(std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t n = 0; n < a.size(); ++n) {
    char x = a[n];
    char y = b[n];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Byte order of the ASCII upper-cased texts, as std::string compares them.
inline bool LessIgnoringCase(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t n = 0; n < common; ++n) {
    auto x = static_cast<unsigned char>(a[n]);
    auto y = static_cast<unsigned char>(b[n]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The indices 0 to count - 1 in byte order of name_of(index), ASCII
// upper-cased when `folded`. The first eight bytes of every name are
// compared as one number, so that most comparisons stay in one array.
template <typename NameOf>
std::vector<uint32_t> SortedIndices(size_t count, NameOf name_of, bool folded) {
  auto less = [folded](std::string_view a, std::string_view b) {
    return folded ? LessIgnoringCase(a, b) : a < b;
  };
  std::vector<std::pair<uint64_t, uint32_t>> keys(count);
  for (size_t n = 0; n < count; ++n) {
    const std::string_view name = name_of(static_cast<uint32_t>(n));
    uint64_t key = 0;
    for (size_t at = 0; at < 8; ++at) {
      auto c = static_cast<unsigned char>(at < name.size() ? name[at] : 0);
      if (folded && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
      key = (key << 8) | c;
    }
    keys[n] = {key, static_cast<uint32_t>(n)};
  }
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return less(name_of(a.second), name_of(b.second));
  });
  std::vector<uint32_t> sorted(count);
  for (size_t n = 0; n < count; ++n) sorted[n] = keys[n].second;
  return sorted;
}

// Open addressing over (hash, index) pairs. The caller hashes the name and
// tells, through `matches(index)`, whether the entry at an index is the one
// it wants; the table never sees a name.
class IndexTable {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // The index stored for the name, or kNone.
  template <typename Matches>
  uint32_t Find(uint64_t hash, Matches matches) const {
    if (slots_.empty()) return kNone;
    for (size_t at = Home(Tag(hash)); slots_[at].index != kNone; at = Next(at)) {
      if (slots_[at].tag == Tag(hash) && matches(slots_[at].index)) return slots_[at].index;
    }
    return kNone;
  }

  // Stores `index` for the name unless an index that matches is stored
  // already; returns the index the table holds for the name afterwards.
  template <typename Matches>
  uint32_t Insert(uint64_t hash, uint32_t index, Matches matches) {
    if (used_ + 1 > limit_) Grow(std::max<size_t>(8, slots_.size() * 2), 0);
    size_t at = Home(Tag(hash));
    for (; slots_[at].index != kNone; at = Next(at)) {
      if (slots_[at].tag == Tag(hash) && matches(slots_[at].index)) return slots_[at].index;
    }
    slots_[at] = Slot{Tag(hash), index};
    ++used_;
    return index;
  }

  // Room for `count` names in all without growing, the table then at most
  // four fifths full: for as many names as a file is expected to hold,
  // which is taken once instead of through growing copies.
  void Reserve(size_t count) {
    if (count > limit_) Grow(count + count / 4 + 8, count);
  }

  size_t size() const { return used_; }

 private:
  struct Slot {
    uint32_t tag = 0;
    uint32_t index = kNone;
  };

  // The part of the hash that is kept: it places the entry and screens
  // the entries of a chain before `matches` compares names.
  static uint32_t Tag(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }
  // A slot of any number of them, from the high bits of the mixed tag.
  size_t Home(uint32_t tag) const {
    const uint64_t mixed = (tag * 0x9E3779B97F4A7C15ull) >> 32;
    return static_cast<size_t>((mixed * slots_.size()) >> 32);
  }
  size_t Next(size_t at) const { return at + 1 == slots_.size() ? 0 : at + 1; }

  // `slots` slots, grown again past `limit` entries (at most two thirds
  // full when it doubles).
  void Grow(size_t slots, size_t limit) {
    std::vector<Slot> old(slots);
    old.swap(slots_);
    limit_ = std::max(limit, slots_.size() * 2 / 3);
    limit_ = std::min(limit_, slots_.size() - 1);
    for (const Slot& slot : old) {
      if (slot.index == kNone) continue;
      size_t at = Home(slot.tag);
      while (slots_[at].index != kNone) at = Next(at);
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t used_ = 0;
  size_t limit_ = 0;
};

}  // namespace chipdb::check

#endif  // CHIPDB_CHECK_TABLE_H_
