#include "chipdb/chip_item_list_info.h"

#include "chipdb/key_schema.h"
#include "common/fields.h"
#include "config/ini_file.h"
#include "malvirex/constants.h"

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
  return negative ? 0u - value : value;
}

}  // namespace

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
      const char* entry = entries.StringAt(i);
      const C_CUString first = GetField(entry, 1);
      const C_CUString second = GetField(entry, 2);
      if (first.empty() || second.empty()) return 0;
      project_types_.Add(
          new C_ProjectType(LeadingDecimal(first.c_str()), LeadingDecimal(second.c_str())));
    }
    supports_all_ = 0;
  }
  RemoveAll();
  name_ = section;
  file.ReadList(section, KeyName(ItemListKey::kChipItem), *this, kCheckKindText,
                kReportModeMessageBox);
  return 1;
}

int32_t C_ChipItemListInfo::SupportsProjectType(uint32_t first, uint32_t second) const {
  if (supports_all_ != 0) return 1;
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
    if (list->Load(file, names.StringAt(i)) != 1) {
      delete list;
      return 0;
    }
    Add(list);
  }
  return 1;
}

C_ChipItemListInfo* C_ChipItemListInfoMgr::FindByName(const char* name) const {
  for (C_ChipItemListInfo* list : *this) {
    if (list->GetName().EqualsNoCase(name)) return list;
  }
  return nullptr;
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
