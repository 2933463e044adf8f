// Modules: named bundles of chip item lists with a description and a
// version, held by one module manager per chip information manager.
//
// Module names compare ignoring case. Chip item list names are resolved in
// the process-wide chip item list manager on every query. Texts returned
// belong to the module and live as long as its manager's content.
#ifndef MALVIREX_CHIPDB_MODULE_INFO_H_
#define MALVIREX_CHIPDB_MODULE_INFO_H_

#include <cstdint>

#include "common/cu_item.h"
#include "common/cu_list.h"
#include "common/cu_string.h"
#include "common/cu_string_list.h"

namespace malvirex {

class C_CUIniFile;

class C_ModuleInfo : public C_CUItem {
 public:
  C_ModuleInfo() = default;
  C_ModuleInfo(const C_ModuleInfo&) = delete;
  C_ModuleInfo& operator=(const C_ModuleInfo&) = delete;
  virtual ~C_ModuleInfo();

  // Reads "ModuleName", "ModuleDescription", "Version" and the numbered
  // "ChipItemList" of the section; returns the result of the list read (1).
  int32_t Load(C_CUIniFile& file, const char* section);

  // Appends the chip item names of each of the module's chip item lists that
  // exists and supports the project type, in the module's order. Always 1.
  int32_t GetChipItems(I_CUStringList& out, uint32_t first, uint32_t second) const;

  const C_CUString& GetName() const { return name_; }
  const C_CUString& GetDescription() const { return description_; }
  const C_CUString& GetVersion() const { return version_; }
  // Description and version joined by one blank (also when either is empty).
  const C_CUString& GetCaption() const { return caption_; }
  const C_CUStringList& GetChipItemListNames() const { return chip_item_lists_; }

 private:
  C_CUString name_;
  C_CUString description_;
  C_CUString version_;
  C_CUString caption_;
  C_CUStringList chip_item_lists_;
};

class C_ModuleInfoMgr : public C_CUList<C_ModuleInfo, C_ModuleInfo, 1> {
 public:
  C_ModuleInfoMgr() = default;
  C_ModuleInfoMgr(const C_ModuleInfoMgr&) = delete;
  C_ModuleInfoMgr& operator=(const C_ModuleInfoMgr&) = delete;
  ~C_ModuleInfoMgr() override;

  // Replaces the modules by those that "Module_List"/"Module" names, in
  // order. 1 on success; 0 when a module fails to load (the modules before it
  // stay).
  int32_t Load(C_CUIniFile& file);

  // The first module whose name equals the argument ignoring case, or null.
  C_ModuleInfo* FindModule(const char* name) const;

  // 0 when there is no such module (out untouched); otherwise the module's
  // GetChipItems and 1.
  int32_t GetModuleChipItems(const char* name, I_CUStringList& out, uint32_t first,
                             uint32_t second) const;
  // The module's caption, or null when there is no such module.
  const char* GetModuleCaption(const char* name) const;
};

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_MODULE_INFO_H_
