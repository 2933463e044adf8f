// Chip item lists: named sets of chip item names with the project types for
// which those chip items may be used, and the process-wide manager that holds
// all lists of the main file loaded last.
//
// List names compare ignoring case. Not thread-safe: the manager is shared by
// every chip information manager of the process and reloaded by each one's
// Load; the host calls one at a time.
#ifndef MALVIREX_CHIPDB_CHIP_ITEM_LIST_INFO_H_
#define MALVIREX_CHIPDB_CHIP_ITEM_LIST_INFO_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/cu_item.h"
#include "common/cu_list.h"
#include "common/cu_string.h"
#include "common/cu_string_list.h"

namespace malvirex {

class C_CUIniFile;

// The strings of the list are its chip item names in file order.
class C_ChipItemListInfo : public C_CUItem, public C_CUStringList {
 public:
  // One project type: the pair of its two numbers.
  class C_ProjectType : public C_CUItem {
   public:
    C_ProjectType(uint32_t first_number, uint32_t second_number)
        : first(first_number), second(second_number) {}
    virtual ~C_ProjectType();

    uint32_t first;
    uint32_t second;
  };

  C_ChipItemListInfo() = default;
  C_ChipItemListInfo(const C_ChipItemListInfo&) = delete;
  C_ChipItemListInfo& operator=(const C_ChipItemListInfo&) = delete;
  ~C_ChipItemListInfo() override;

  // Reads the list section: its project types ("SupportProjectType"; none
  // means every project type) and then its chip item names ("ChipItem").
  // 0 when a project type entry lacks its first or second field; the name and
  // the chip item names are then not read.
  int32_t Load(C_CUIniFile& file, const char* section);

  // 1 when the list supports every project type or has this one, else 0.
  int32_t SupportsProjectType(uint32_t first, uint32_t second) const;

  const C_CUString& GetName() const { return name_; }
  int32_t GetProjectTypeCount() const { return project_types_.Count(); }
  bool SupportsAllProjectTypes() const { return supports_all_ != 0; }

 private:
  C_CUString name_;
  C_CUList<C_ProjectType, C_ProjectType, 1> project_types_;
  int32_t supports_all_ = 0;
};

// The lists in load order, indexed by case-folded name. The mutators below
// hide the list base's so that the index follows every change made through
// the manager; a list's name must not change while the manager holds it.
class C_ChipItemListInfoMgr : public C_CUList<C_ChipItemListInfo, C_ChipItemListInfo, 1> {
  using Base = C_CUList<C_ChipItemListInfo, C_ChipItemListInfo, 1>;

 public:
  C_ChipItemListInfoMgr() = default;
  C_ChipItemListInfoMgr(const C_ChipItemListInfoMgr&) = delete;
  C_ChipItemListInfoMgr& operator=(const C_ChipItemListInfoMgr&) = delete;
  ~C_ChipItemListInfoMgr() override;

  // Replaces all lists by those that "Chip_Item_List"/"List" names. 0 when a
  // list fails to load: the lists before it stay, later ones are not read.
  int32_t Load(C_CUIniFile& file);

  // The first list, in load order, whose name equals the argument ignoring
  // case; null when none. Owned by the manager, valid until its next Load.
  C_ChipItemListInfo* FindByName(const char* name) const;

  // For each list name, in order, a list that exists and supports the
  // project type has all its chip item names appended to out (names that
  // name no list are skipped). Returns 1.
  int32_t AppendChipItems(C_CUStringList& names, I_CUStringList& out, uint32_t first,
                          uint32_t second) const;

  // The list base's mutators, keeping the name index in step.
  uint32_t Add(C_ChipItemListInfo* list);
  void RemoveAll();
  C_ChipItemListInfo* DetachAt(int32_t index);
  int32_t InsertAt(int32_t index, C_ChipItemListInfo* list);
  // Reordering through this reference rebuilds the index on the next lookup.
  std::vector<C_ChipItemListInfo*>& ItemArray();
  const std::vector<C_ChipItemListInfo*>& ItemArray() const { return Base::ItemArray(); }

 private:
  void IndexName(C_ChipItemListInfo* list) const;

  // Case-folded name -> the first list, in list order, of that name. Rebuilt
  // from the list when stale.
  mutable std::unordered_map<std::string, C_ChipItemListInfo*> by_name_;
  mutable bool index_stale_ = false;
};

// The one manager of the process; created on first use and destroyed when
// the library is unloaded.
C_ChipItemListInfoMgr& ProcessChipItemListInfoMgr();

// The project type of one "SupportProjectType" value: fields 1 and 2, each
// converted as the runtime's decimal integer conversion converts (leading
// white space, an optional sign, the leading digits, 0 without any; no
// hexadecimal). False, with the outputs untouched, when either field is
// empty: the list then fails to load.
bool ReadProjectType(const char* entry, uint32_t* first, uint32_t* second);

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_CHIP_ITEM_LIST_INFO_H_
