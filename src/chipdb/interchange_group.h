// Interchange groups and part-number groups: sets of chip item lists that
// belong together for one project type, whose chip items can stand in for
// one another. One manager class serves both kinds; each chip information
// manager holds one of each.
//
// Chip item list and chip item names compare ignoring case here. A group's
// chip item names are a copy taken at load time; membership tests consult
// the process-wide chip item list manager on every call.
#ifndef MALVIREX_CHIPDB_INTERCHANGE_GROUP_H_
#define MALVIREX_CHIPDB_INTERCHANGE_GROUP_H_

#include <cstdint>

#include "common/cu_item.h"
#include "common/cu_list.h"
#include "common/cu_string_list.h"

namespace malvirex {

class C_CUIniFile;

class C_InterchangeGroup : public C_CUItem {
 public:
  C_InterchangeGroup() = default;
  C_InterchangeGroup(const C_InterchangeGroup&) = delete;
  C_InterchangeGroup& operator=(const C_InterchangeGroup&) = delete;
  virtual ~C_InterchangeGroup();

  // Fills the group from one entry "first,second,List,List,..." (fields up to
  // the first empty one). 0 when either leading number is missing or not a
  // number; the group is then unusable.
  int32_t ParseEntry(const char* entry);

  // True when the group's project type is the given one and one of its
  // member lists exists, supports it and holds the chip item (ignoring case).
  bool ContainsChipItem(const char* chip_item, uint32_t first, uint32_t second) const;

  const C_CUStringList& GetMemberListNames() const { return member_lists_; }
  const C_CUStringList& GetChipItemNames() const { return chip_items_; }
  C_CUStringList& GetChipItemNames() { return chip_items_; }
  uint32_t GetProjectTypeFirst() const { return project_type_first_; }
  uint32_t GetProjectTypeSecond() const { return project_type_second_; }

 private:
  C_CUStringList member_lists_;
  C_CUStringList chip_items_;
  uint32_t project_type_first_ = 0;
  uint32_t project_type_second_ = 0;
};

class C_InterchangeGroupMgr : public C_CUList<C_InterchangeGroup, C_InterchangeGroup, 1> {
 public:
  C_InterchangeGroupMgr() = default;
  C_InterchangeGroupMgr(const C_InterchangeGroupMgr&) = delete;
  C_InterchangeGroupMgr& operator=(const C_InterchangeGroupMgr&) = delete;
  ~C_InterchangeGroupMgr() override;

  // Replaces the groups by those of the numbered key "Group" of the section.
  // 0 when an entry fails (the groups before it stay), else 1.
  int32_t Load(C_CUIniFile& file, const char* section);

  // Appends the chip item names of the first group, in load order, that
  // contains the chip item for the project type, and returns 1; 0 with out
  // untouched when none does.
  int32_t GetGroupChipItems(const char* chip_item, I_CUStringList& out, uint32_t first,
                            uint32_t second);
};

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_INTERCHANGE_GROUP_H_
