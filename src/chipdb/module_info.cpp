/*
 * Reads modules from an INI file and answers, by module name, which chip items a module offers for
 * a project type and what caption it shows. The manager's Load takes section names from the module
 * list and lets one C_ModuleInfo read each section. Queries go through FindModule, and chip item
 * list names are looked up in the process-wide list manager only then, so loading does not check
 * that those lists exist.
 */
#include "chipdb/module_info.h"

#include "chipdb/chip_item_list_info.h"
#include "chipdb/key_schema.h"
#include "config/ini_file.h"
#include "malvirex/constants.h"

namespace malvirex {

C_ModuleInfo::~C_ModuleInfo() = default;

int32_t C_ModuleInfo::Load(C_CUIniFile& file, const char* section) {
  file.ReadValue(section, KeyName(ModuleKey::kModuleName), name_, kCheckKindText,
                 kReportModeMessageBox);
  file.ReadValue(section, KeyName(ModuleKey::kModuleDescription), description_, kCheckKindText,
                 kReportModeSilent);
  file.ReadValue(section, KeyName(ModuleKey::kVersion), version_, kCheckKindText,
                 kReportModeSilent);
  // Built directly rather than through the shared formatting buffer, so a
  // long description is never cut.
  caption_ = description_ + " " + version_;
  // Only this read decides the result: the three text reads above are not checked, so a module
  // without a description still loads.
  return file.ReadList(section, KeyName(ModuleKey::kChipItemList), chip_item_lists_, kCheckKindText,
                       kReportModeMessageBox);
}

int32_t C_ModuleInfo::GetChipItems(I_CUStringList& out, uint32_t first, uint32_t second) const {
  const C_ChipItemListInfoMgr& lists = ProcessChipItemListInfoMgr();
  for (int32_t i = 0; i < chip_item_lists_.Count(); ++i) {
    C_ChipItemListInfo* list = lists.FindByName(chip_item_lists_.StringAt(i));
    // A name that resolves to no list is skipped, so the result can be empty while the call still
    // returns 1.
    if (list != nullptr && list->SupportsProjectType(first, second) == 1) out.Append(list);
  }
  return 1;
}

C_ModuleInfoMgr::~C_ModuleInfoMgr() = default;

int32_t C_ModuleInfoMgr::Load(C_CUIniFile& file) {
  // Emptied first so that a chip information manager whose Load failed at a
  // later step and is retried does not hold every module twice.
  RemoveAll();
  C_CUStringList sections;
  if (file.ReadList(kModuleListSection, KeyName(ModuleListKey::kModule), sections, kCheckKindText,
                    kReportModeMessageBox) != 1)
    return 0;
  for (int32_t i = 0; i < sections.Count(); ++i) {
    auto* module = new C_ModuleInfo();
    // A module that fails is not in the list yet, so it has to be deleted here.
    if (module->Load(file, sections.StringAt(i)) != 1) {
      delete module;
      return 0;
    }
    Add(module);
  }
  return 1;
}

// Compares the ModuleName value, not the section name the module was loaded from.
C_ModuleInfo* C_ModuleInfoMgr::FindModule(const char* name) const {
  for (C_ModuleInfo* module : *this) {
    if (module->GetName().EqualsNoCase(name)) return module;
  }
  return nullptr;
}

int32_t C_ModuleInfoMgr::GetModuleChipItems(const char* name, I_CUStringList& out, uint32_t first,
                                            uint32_t second) const {
  const C_ModuleInfo* module = FindModule(name);
  if (module == nullptr) return 0;
  return module->GetChipItems(out, first, second) == 1 ? 1 : 0;
}

const char* C_ModuleInfoMgr::GetModuleCaption(const char* name) const {
  const C_ModuleInfo* module = FindModule(name);
  return module == nullptr ? nullptr : module->GetCaption().c_str();
}

}  // namespace malvirex
