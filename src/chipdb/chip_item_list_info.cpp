/*
 * Loads named lists of chip item names from the ini file and answers which of them apply to a
 * given project type. The manager's Load reads the list names first, then has each list read its
 * own section before taking it in. AppendChipItems later looks lists up by name and passes on the
 * names of those that support the requested pair. Lookups go through a case-folded hash index,
 * which the mutators either update at once or mark stale for the next FindByName to rebuild.
 */
#include "chipdb/chip_item_list_info.h"

#include "chipdb/key_schema.h"
#include "common/fields.h"
#include "config/ini_file.h"
#include "malvirex/constants.h"

namespace malvirex {

namespace {

// Project type fields are converted like the runtime's decimal integer
// conversion: optional sign, the leading digits, 0 without any; hexadecimal
// is not recognised (0x10 gives 0). Arithmetic wraps modulo 2^32.
uint32_t LeadingDecimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10u + static_cast<uint32_t>(*p++ - '0');
  // "-1" gives 4294967295, and "4294967297" wraps to 1.
  return negative ? 0u - value : value;
}

}  // namespace

bool ReadProjectType(const char* entry, uint32_t* first, uint32_t* second) {
  const C_CUString first_field = GetField(entry, 1);
  const C_CUString second_field = GetField(entry, 2);
  if (first_field.empty() || second_field.empty()) return false;
  *first = LeadingDecimal(first_field.c_str());
  *second = LeadingDecimal(second_field.c_str());
  return true;
}

C_ChipItemListInfo::C_ProjectType::~C_ProjectType() = default;

C_ChipItemListInfo::~C_ChipItemListInfo() = default;

int32_t C_ChipItemListInfo::Load(C_CUIniFile& file, const char* section) {
  project_types_.RemoveAll();
  C_CUStringList entries;
  file.ReadList(section, KeyName(ItemListKey::kSupportProjectType), entries, kCheckKindText,
                kReportModeMessageBox);
  if (entries.Count() == 0) {
    supports_all_ = 1;
  } else {
    for (int32_t i = 0; i < entries.Count(); ++i) {
      uint32_t first = 0;
      uint32_t second = 0;
      if (!ReadProjectType(entries.StringAt(i), &first, &second)) return 0;
      project_types_.Add(new C_ProjectType(first, second));
    }
    supports_all_ = 0;
  }
  // The object is itself the string list, so this empties the chip item names, not the project
  // types, and ReadList below fills the same object.
  RemoveAll();
  name_ = section;
  file.ReadList(section, KeyName(ItemListKey::kChipItem), *this, kCheckKindText,
                kReportModeMessageBox);
  return 1;
}

int32_t C_ChipItemListInfo::SupportsProjectType(uint32_t first, uint32_t second) const {
  if (supports_all_ != 0) return 1;
  // Both numbers must match within one entry: a list with (1, 2) and (3, 4) does not support (1,
  // 4).
  for (const C_ProjectType* type : project_types_) {
    if (type->first == first && type->second == second) return 1;
  }
  return 0;
}

C_ChipItemListInfoMgr::~C_ChipItemListInfoMgr() = default;

int32_t C_ChipItemListInfoMgr::Load(C_CUIniFile& file) {
  C_CUStringList names;
  file.ReadList(kListIndexSection, KeyName(ListIndexKey::kList), names, kCheckKindText,
                kReportModeMessageBox);
  RemoveAll();
  for (int32_t i = 0; i < names.Count(); ++i) {
    auto* list = new C_ChipItemListInfo();
    // Load comes before Add because Add indexes the list under its name, which only Load sets.
    if (list->Load(file, names.StringAt(i)) != 1) {
      delete list;
      return 0;
    }
    Add(list);
  }
  return 1;
}

// Names are equal ignoring case exactly when their MakeLower forms are equal
// byte for byte: EqualsNoCase folds with the same mapping.
namespace {

std::string FoldedName(const char* name) {
  C_CUString folded(name != nullptr ? name : "");
  folded.MakeLower();
  return std::string(folded);
}

}  // namespace

void C_ChipItemListInfoMgr::IndexName(C_ChipItemListInfo* list) const {
  // try_emplace keeps an existing entry, so of two lists named "ABC" and "abc" the one indexed
  // first is found.
  by_name_.try_emplace(FoldedName(list->GetName().c_str()), list);
}

C_ChipItemListInfo* C_ChipItemListInfoMgr::FindByName(const char* name) const {
  if (index_stale_) {
    by_name_.clear();
    for (C_ChipItemListInfo* list : *this) {
      if (list != nullptr) IndexName(list);
    }
    index_stale_ = false;
  }
  auto hit = by_name_.find(FoldedName(name));
  return hit != by_name_.end() ? hit->second : nullptr;
}

uint32_t C_ChipItemListInfoMgr::Add(C_ChipItemListInfo* list) {
  const uint32_t id = Base::Add(list);
  // A stale index is left alone, since the next lookup rebuilds it from the whole list anyway.
  if (id != 0 && !index_stale_) IndexName(list);
  return id;
}

void C_ChipItemListInfoMgr::RemoveAll() {
  Base::RemoveAll();
  by_name_.clear();
  index_stale_ = false;
}

C_ChipItemListInfo* C_ChipItemListInfoMgr::DetachAt(int32_t index) {
  // Erasing one entry would not do: a later list with the same folded name may now be the first.
  index_stale_ = true;
  return Base::DetachAt(index);
}

int32_t C_ChipItemListInfoMgr::InsertAt(int32_t index, C_ChipItemListInfo* list) {
  index_stale_ = true;
  return Base::InsertAt(index, list);
}

std::vector<C_ChipItemListInfo*>& C_ChipItemListInfoMgr::ItemArray() {
  // The mark is set when the reference is taken, not when it is used. A lookup clears it, so take
  // the reference again before reordering further.
  index_stale_ = true;
  return Base::ItemArray();
}

int32_t C_ChipItemListInfoMgr::AppendChipItems(C_CUStringList& names, I_CUStringList& out,
                                               uint32_t first, uint32_t second) const {
  for (int32_t i = 0; i < names.Count(); ++i) {
    C_ChipItemListInfo* list = FindByName(names.StringAt(i));
    if (list != nullptr && list->SupportsProjectType(first, second) == 1) out.Append(list);
  }
  return 1;
}

C_ChipItemListInfoMgr& ProcessChipItemListInfoMgr() {
  static C_ChipItemListInfoMgr manager;
  return manager;
}

}  // namespace malvirex
