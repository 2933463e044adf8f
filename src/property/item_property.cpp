/*
 * Reads the values of one INI section, converts them to text, numbers, flags, lists or other
 * items, and lets a section inherit from those named in its ISA entry. The typed reads go through
 * GetValue, which tries the own section and then each parent in turn. Parents and items named by
 * values are child objects that share the root's reader and belong to the Cache of the object that
 * made them. Texts, lists and items are cached per key, and their pointers stay valid because
 * entries are neither changed nor removed while the object lives.
 */
#include "property/item_property.h"

#include <string_view>

#include "common/fields.h"
#include "os/text.h"

namespace malvirex {

namespace {

constexpr char kIsaKey[] = "ISA";
constexpr uint32_t kNoNumber = 0xFFFFFFFFu;
constexpr std::string_view kWhiteSpace = " \t\r\n";
constexpr std::string_view kItemSeparators = ", \t";

std::string KeyOf(const char* key) { return std::string(malvirex::TextView(key)); }

std::string_view Trimmed(std::string_view text) {
  const size_t start = text.find_first_not_of(kWhiteSpace);
  // An all-blank text has no start, and substr with npos would throw.
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(kWhiteSpace);
  return text.substr(start, end - start + 1);
}

// The length test keeps front and back off an empty text and Inner's size() - 2 from wrapping, so
// call Inner only after this holds.
bool IsEnclosed(std::string_view text, char open, char close) {
  return text.size() >= 2 && text.front() == open && text.back() == close;
}

std::string_view Inner(std::string_view text) { return text.substr(1, text.size() - 2); }

// An empty array gives null with a count of 0. Pass the array stored in the cache, not a local
// one, since its address is returned.
template <typename T>
const T* ArrayResult(const std::vector<T>& array, int32_t* count) {
  if (count != nullptr) *count = static_cast<int32_t>(array.size());
  return array.empty() ? nullptr : array.data();
}

}  // namespace

C_ItemProperty::C_ItemProperty(I_CUIniFile* file, const char* name)
    : name_(name), reader_(&own_ini_) {
  own_ini_.SetIniFile(file);
}

// A child borrows its creator's reader and must not outlive it. The inheritor is the item that
// named this one in ISA, and is null for items reached through other values.
C_ItemProperty::C_ItemProperty(C_CUMultiIniFile* reader, const char* name,
                               const C_ItemProperty* inheritor)
    : name_(name), reader_(reader), inheritor_(inheritor) {}

C_ItemProperty::~C_ItemProperty() {
  // The children read through this object's multi-file INI: they go first.
  cache_.reset();
}

C_ItemProperty::Cache& C_ItemProperty::cache() {
  if (cache_ == nullptr) cache_ = std::make_unique<Cache>();
  return *cache_;
}

// Only for an object made with new that nothing else owns, such as the result of Clone; children
// are held by unique_ptr and would be deleted twice.
void C_ItemProperty::Release() { delete this; }

// The copy has an empty cache and its own reader on the same file, so it depends on the file's
// life but not on this object's.
I_ItemProperty* C_ItemProperty::Clone() {
  return new C_ItemProperty(reader_->GetIniFile(), name_.c_str());
}

bool C_ItemProperty::HasFile() { return reader_->GetIniFile() != nullptr; }

int32_t C_ItemProperty::Exists() {
  if (!HasFile()) return 0;
  return reader_->GetFirstKey(name_.c_str(), 0) != nullptr ? 1 : 0;
}

const char* C_ItemProperty::GetName() { return name_.c_str(); }

// Compares without regard to case, from this item back through its inheritors. With A naming B and
// B naming A, the chain of B is B, A, so its entry for A is dropped.
bool C_ItemProperty::OnInheritorChain(const std::string& name) const {
  for (const C_ItemProperty* link = this; link != nullptr; link = link->inheritor_) {
    if (malvirex::EqualsNoCase(link->name_, name)) return true;
  }
  return false;
}

C_ItemProperty* C_ItemProperty::NewChild(const std::string& name, const C_ItemProperty* inheritor) {
  Cache& cached = cache();
  cached.children.push_back(
      std::unique_ptr<C_ItemProperty>(new C_ItemProperty(reader_, name.c_str(), inheritor)));
  C_ItemProperty* child = cached.children.back().get();
  // A later child of the same name takes over the index entry; the earlier one stays alive in
  // children, so pointers to it hold.
  cached.child_index[name] = child;
  return child;
}

C_ItemProperty* C_ItemProperty::EmptyItem() {
  std::unique_ptr<C_ItemProperty>& empty = cache().empty_item;
  if (empty == nullptr) empty = std::make_unique<C_ItemProperty>(nullptr, nullptr);
  return empty.get();
}

void C_ItemProperty::LoadParents() {
  Cache& cached = cache();
  if (cached.parents_loaded) return;
  cached.parents_loaded = true;
  // Read past GetValue so that only the item's own entry counts, not an inherited one.
  const char* value = reader_->GetString(name_.c_str(), kIsaKey);
  if (value == nullptr) return;
  // The reader's text lives in the answering file's buffer, which the reads
  // below may overwrite.
  const std::string isa(value);
  for (std::string_view token : SplitTokens(isa, kItemSeparators)) {
    if (!IsEnclosed(token, '[', ']')) continue;
    const std::string parent_name(Inner(token));
    // Without this an "ISA" cycle would create a new child at every level of
    // a read that recurs without end.
    if (OnInheritorChain(parent_name)) continue;
    C_ItemProperty* parent = NewChild(parent_name, this);
    cached.parents.emplace_back(parent_name, parent);
  }
}

// Searches depth first: with ISA = [A], [B], the ancestors of A are asked before B. A non-null
// empty text also ends the search. An inherited value is cached in the ancestor that holds it, and
// a miss is not cached, so it is searched for again at the next call.
const char* C_ItemProperty::GetValue(const char* key) {
  if (!HasFile()) return nullptr;
  LoadParents();
  std::map<std::string, C_CUString>& values = cache_->values;
  const std::string cache_key = KeyOf(key);
  if (const auto cached = values.find(cache_key); cached != values.end()) {
    return cached->second.c_str();
  }
  if (const char* value = reader_->GetString(name_.c_str(), cache_key.c_str()); value != nullptr) {
    return values.emplace(cache_key, C_CUString(value)).first->second.c_str();
  }
  for (const auto& parent : cache_->parents) {
    if (const char* value = parent.second->GetValue(cache_key.c_str()); value != nullptr) {
      return value;
    }
  }
  return nullptr;
}

const char* C_ItemProperty::GetText(const char* key) { return GetValue(key); }

I_CUIniFile* C_ItemProperty::GetIniFile() { return own_ini_.GetIniFile(); }

// True for the item itself and for its ancestors: if A names B and B names C, A is a B and a C.
// The recursion ends because LoadParents drops cycles.
int32_t C_ItemProperty::IsA(const char* item) {
  if (!HasFile()) return 0;
  if (malvirex::CompareBytes(name_, malvirex::TextView(item)) == 0) return 1;
  LoadParents();
  for (const auto& parent : cache_->parents) {
    if (parent.second->IsA(item) != 0) return 1;
  }
  return 0;
}

// The result alone does not tell a false value from a missing one: "False" gives 0 with found 1,
// an empty value 0 with found 0. Only "0" itself is a false number, so "00" gives 1.
int32_t C_ItemProperty::GetBoolEx(const char* key, int32_t* found) {
  const std::string_view value = malvirex::TextView(GetValue(key));
  if (found != nullptr) *found = value.empty() ? 0 : 1;
  if (value.empty() || value == "0" || malvirex::EqualsNoCase(value, "FALSE")) return 0;
  return 1;
}

int32_t C_ItemProperty::GetBool(const char* key) { return GetBoolEx(key, nullptr); }

// A missing or empty value gives 0xFFFFFFFF with valid 0. A file can hold that same number, so
// only valid tells the two apart.
uint32_t C_ItemProperty::GetNumberEx(const char* key, int32_t* valid) {
  const char* value = GetValue(key);
  if (value == nullptr || value[0] == '\0') {
    if (valid != nullptr) *valid = 0;
    return kNoNumber;
  }
  uint32_t number = 0;
  const int32_t accepted = ParseNumber(value, &number);
  if (valid != nullptr) *valid = accepted;
  return number;
}

uint32_t C_ItemProperty::GetNumber(const char* key) { return GetNumberEx(key, nullptr); }

// A missing key or a value without braces is cached as an empty list too, so the value is looked
// up once per key.
const char* const* C_ItemProperty::GetListValue(const char* key, int32_t* count) {
  std::map<std::string, std::vector<const char*>>& text_lists = cache().text_lists;
  const std::string cache_key = KeyOf(key);
  if (const auto cached = text_lists.find(cache_key); cached != text_lists.end()) {
    return ArrayResult(cached->second, count);
  }
  std::vector<const char*> texts;
  const std::string_view value = malvirex::TextView(GetValue(cache_key.c_str()));
  if (IsEnclosed(value, '{', '}')) {
    for (std::string_view field : SplitTokens(Inner(value), ",")) {
      // A deque does not move its elements as it grows at the end, so the c_str pointers taken
      // here hold; strings in a growing vector could move.
      std::deque<std::string>& pool = cache_->text_pool;
      pool.emplace_back(Trimmed(field));
      texts.push_back(pool.back().c_str());
    }
  }
  return ArrayResult(text_lists.emplace(cache_key, std::move(texts)).first->second, count);
}

const int32_t* C_ItemProperty::GetBoolList(const char* key, int32_t* count) {
  std::map<std::string, std::vector<int32_t>>& bool_lists = cache().bool_lists;
  const std::string cache_key = KeyOf(key);
  if (const auto cached = bool_lists.find(cache_key); cached != bool_lists.end()) {
    return ArrayResult(cached->second, count);
  }
  int32_t field_count = 0;
  const char* const* fields = GetListValue(cache_key.c_str(), &field_count);
  std::vector<int32_t> bools;
  for (int32_t i = 0; i < field_count; ++i) {
    const std::string_view field(fields[i]);
    // For example, {0, False, 2} gives 0, 0, 1.
    bools.push_back(field == "0" || malvirex::EqualsNoCase(field, "false") ? 0 : 1);
  }
  return ArrayResult(bool_lists.emplace(cache_key, std::move(bools)).first->second, count);
}

const uint32_t* C_ItemProperty::GetNumberList(const char* key, int32_t* count) {
  std::map<std::string, std::vector<uint32_t>>& number_lists = cache().number_lists;
  const std::string cache_key = KeyOf(key);
  if (const auto cached = number_lists.find(cache_key); cached != number_lists.end()) {
    return ArrayResult(cached->second, count);
  }
  int32_t field_count = 0;
  const char* const* fields = GetListValue(cache_key.c_str(), &field_count);
  std::vector<uint32_t> numbers;
  for (int32_t i = 0; i < field_count; ++i) {
    uint32_t number = 0;
    // A rejected field is left out, not kept as 0: three fields with the middle one rejected give
    // a count of 2, and index 1 holds the third. Positions therefore need not match those of
    // GetListValue.
    if (ParseNumber(fields[i], &number) != 0) numbers.push_back(number);
  }
  return ArrayResult(number_lists.emplace(cache_key, std::move(numbers)).first->second, count);
}

I_ItemProperty* const* C_ItemProperty::GetItemList(const char* key, int32_t* count) {
  std::map<std::string, std::vector<I_ItemProperty*>>& item_lists = cache().item_lists;
  const std::string cache_key = KeyOf(key);
  if (const auto cached = item_lists.find(cache_key); cached != item_lists.end()) {
    return ArrayResult(cached->second, count);
  }
  std::vector<I_ItemProperty*> items;
  const std::string value(Trimmed(malvirex::TextView(GetValue(cache_key.c_str()))));
  if (IsEnclosed(value, '{', '}')) {
    for (std::string_view token : SplitTokens(Inner(value), kItemSeparators)) {
      if (!IsEnclosed(token, '[', ']')) continue;
      const std::string item_name(Inner(token));
      const std::map<std::string, C_ItemProperty*>& known_children = cache_->child_index;
      const auto known = known_children.find(item_name);
      // A child already known by this name, a parent included, is reused. A new one has no
      // inheritor and starts its own chain; its entries are read only on request, so items may
      // name each other.
      items.push_back(known != known_children.end() ? known->second : NewChild(item_name, nullptr));
    }
  }
  return ArrayResult(item_lists.emplace(cache_key, std::move(items)).first->second, count);
}

I_ItemProperty* C_ItemProperty::GetItem(const char* key) {
  std::map<std::string, I_ItemProperty*>& items = cache().items;
  const std::string cache_key = KeyOf(key);
  if (const auto cached = items.find(cache_key); cached != items.end()) return cached->second;
  const std::string_view value = malvirex::TextView(GetValue(cache_key.c_str()));
  // EmptyItem stands in for a missing or unbracketed value, so callers get a non-null item; this
  // object's keys of that sort share it.
  I_ItemProperty* item =
      IsEnclosed(value, '[', ']')
          ? static_cast<I_ItemProperty*>(NewChild(std::string(Inner(value)), nullptr))
          : EmptyItem();
  items.emplace(cache_key, item);
  return item;
}

}  // namespace malvirex
