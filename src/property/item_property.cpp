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
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(kWhiteSpace);
  return text.substr(start, end - start + 1);
}

bool IsEnclosed(std::string_view text, char open, char close) {
  return text.size() >= 2 && text.front() == open && text.back() == close;
}

std::string_view Inner(std::string_view text) { return text.substr(1, text.size() - 2); }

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

C_ItemProperty::C_ItemProperty(C_CUMultiIniFile* reader, const char* name,
                               const C_ItemProperty* inheritor)
    : name_(name), reader_(reader), inheritor_(inheritor) {}

C_ItemProperty::~C_ItemProperty() {
  child_index_.clear();
  parents_.clear();
  items_.clear();
  item_lists_.clear();
  children_.clear();
  empty_item_.reset();
  number_lists_.clear();
  text_lists_.clear();
  bool_lists_.clear();
  text_pool_.clear();
}

void C_ItemProperty::Release() { delete this; }

I_ItemProperty* C_ItemProperty::Clone() {
  return new C_ItemProperty(reader_->GetIniFile(), name_.c_str());
}

bool C_ItemProperty::HasFile() { return reader_->GetIniFile() != nullptr; }

int32_t C_ItemProperty::Exists() {
  if (!HasFile()) return 0;
  return reader_->GetFirstKey(name_.c_str(), 0) != nullptr ? 1 : 0;
}

const char* C_ItemProperty::GetName() { return name_.c_str(); }

bool C_ItemProperty::OnInheritorChain(const std::string& name) const {
  for (const C_ItemProperty* link = this; link != nullptr; link = link->inheritor_) {
    if (malvirex::EqualsNoCase(link->name_, name)) return true;
  }
  return false;
}

C_ItemProperty* C_ItemProperty::NewChild(const std::string& name, const C_ItemProperty* inheritor) {
  children_.push_back(
      std::unique_ptr<C_ItemProperty>(new C_ItemProperty(reader_, name.c_str(), inheritor)));
  C_ItemProperty* child = children_.back().get();
  child_index_[name] = child;
  return child;
}

C_ItemProperty* C_ItemProperty::EmptyItem() {
  if (empty_item_ == nullptr) empty_item_ = std::make_unique<C_ItemProperty>(nullptr, nullptr);
  return empty_item_.get();
}

void C_ItemProperty::LoadParents() {
  if (parents_loaded_ != 0) return;
  parents_loaded_ = 1;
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
    parents_.emplace_back(parent_name, NewChild(parent_name, this));
  }
}

const char* C_ItemProperty::GetValue(const char* key) {
  if (!HasFile()) return nullptr;
  LoadParents();
  const std::string cache_key = KeyOf(key);
  if (const auto cached = values_.find(cache_key); cached != values_.end()) {
    return cached->second.c_str();
  }
  if (const char* value = reader_->GetString(name_.c_str(), cache_key.c_str()); value != nullptr) {
    return values_.emplace(cache_key, C_CUString(value)).first->second.c_str();
  }
  for (const auto& parent : parents_) {
    if (const char* value = parent.second->GetValue(cache_key.c_str()); value != nullptr) {
      return value;
    }
  }
  return nullptr;
}

const char* C_ItemProperty::GetText(const char* key) { return GetValue(key); }

I_CUIniFile* C_ItemProperty::GetIniFile() { return own_ini_.GetIniFile(); }

int32_t C_ItemProperty::IsA(const char* item) {
  if (!HasFile()) return 0;
  if (malvirex::CompareBytes(name_, malvirex::TextView(item)) == 0) return 1;
  LoadParents();
  for (const auto& parent : parents_) {
    if (parent.second->IsA(item) != 0) return 1;
  }
  return 0;
}

int32_t C_ItemProperty::GetBoolEx(const char* key, int32_t* found) {
  const std::string_view value = malvirex::TextView(GetValue(key));
  if (found != nullptr) *found = value.empty() ? 0 : 1;
  if (value.empty() || value == "0" || malvirex::EqualsNoCase(value, "FALSE")) return 0;
  return 1;
}

int32_t C_ItemProperty::GetBool(const char* key) { return GetBoolEx(key, nullptr); }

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

const char* const* C_ItemProperty::GetListValue(const char* key, int32_t* count) {
  const std::string cache_key = KeyOf(key);
  if (const auto cached = text_lists_.find(cache_key); cached != text_lists_.end()) {
    return ArrayResult(cached->second, count);
  }
  std::vector<const char*> texts;
  const std::string_view value = malvirex::TextView(GetValue(cache_key.c_str()));
  if (IsEnclosed(value, '{', '}')) {
    for (std::string_view field : SplitTokens(Inner(value), ",")) {
      text_pool_.emplace_back(Trimmed(field));
      texts.push_back(text_pool_.back().c_str());
    }
  }
  return ArrayResult(text_lists_.emplace(cache_key, std::move(texts)).first->second, count);
}

const int32_t* C_ItemProperty::GetBoolList(const char* key, int32_t* count) {
  const std::string cache_key = KeyOf(key);
  if (const auto cached = bool_lists_.find(cache_key); cached != bool_lists_.end()) {
    return ArrayResult(cached->second, count);
  }
  int32_t field_count = 0;
  const char* const* fields = GetListValue(cache_key.c_str(), &field_count);
  std::vector<int32_t> bools;
  for (int32_t i = 0; i < field_count; ++i) {
    const std::string_view field(fields[i]);
    bools.push_back(field == "0" || malvirex::EqualsNoCase(field, "false") ? 0 : 1);
  }
  return ArrayResult(bool_lists_.emplace(cache_key, std::move(bools)).first->second, count);
}

const uint32_t* C_ItemProperty::GetNumberList(const char* key, int32_t* count) {
  const std::string cache_key = KeyOf(key);
  if (const auto cached = number_lists_.find(cache_key); cached != number_lists_.end()) {
    return ArrayResult(cached->second, count);
  }
  int32_t field_count = 0;
  const char* const* fields = GetListValue(cache_key.c_str(), &field_count);
  std::vector<uint32_t> numbers;
  for (int32_t i = 0; i < field_count; ++i) {
    uint32_t number = 0;
    if (ParseNumber(fields[i], &number) != 0) numbers.push_back(number);
  }
  return ArrayResult(number_lists_.emplace(cache_key, std::move(numbers)).first->second, count);
}

I_ItemProperty* const* C_ItemProperty::GetItemList(const char* key, int32_t* count) {
  const std::string cache_key = KeyOf(key);
  if (const auto cached = item_lists_.find(cache_key); cached != item_lists_.end()) {
    return ArrayResult(cached->second, count);
  }
  std::vector<I_ItemProperty*> items;
  const std::string value(Trimmed(malvirex::TextView(GetValue(cache_key.c_str()))));
  if (IsEnclosed(value, '{', '}')) {
    for (std::string_view token : SplitTokens(Inner(value), kItemSeparators)) {
      if (!IsEnclosed(token, '[', ']')) continue;
      const std::string item_name(Inner(token));
      const auto known = child_index_.find(item_name);
      items.push_back(known != child_index_.end() ? known->second : NewChild(item_name, nullptr));
    }
  }
  return ArrayResult(item_lists_.emplace(cache_key, std::move(items)).first->second, count);
}

I_ItemProperty* C_ItemProperty::GetItem(const char* key) {
  const std::string cache_key = KeyOf(key);
  if (const auto cached = items_.find(cache_key); cached != items_.end()) return cached->second;
  const std::string_view value = malvirex::TextView(GetValue(cache_key.c_str()));
  I_ItemProperty* item =
      IsEnclosed(value, '[', ']')
          ? static_cast<I_ItemProperty*>(NewChild(std::string(Inner(value)), nullptr))
          : EmptyItem();
  items_.emplace(cache_key, item);
  return item;
}

}  // namespace malvirex
