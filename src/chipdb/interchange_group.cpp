/*
 * Turns INI entries into groups of chip item lists and finds the group that holds a given chip
 * item. Load passes each entry to ParseEntry, which looks the list names up in the process-wide
 * chip item list manager, so that manager has to be filled first or the copied chip item names
 * stay empty. GetGroupChipItems later asks the groups in turn through ContainsChipItem.
 */
#include "chipdb/interchange_group.h"

#include "chipdb/chip_item_list_info.h"
#include "chipdb/key_schema.h"
#include "common/fields.h"
#include "config/ini_file.h"
#include "malvirex/constants.h"

namespace malvirex {

C_InterchangeGroup::~C_InterchangeGroup() = default;

int32_t C_InterchangeGroup::ParseEntry(const char* entry) {
  SplitToList(entry != nullptr ? entry : "", member_lists_);
  if (member_lists_.Count() < 1 ||
      ParseNumber(member_lists_.StringAt(0), &project_type_first_) != 1) {
    return 0;
  }
  // Removing the parsed number moves the next field to index 0, so after both removals only list
  // names remain: "4,2,ListA,ListB" gives 4, 2 and the names ListA and ListB.
  member_lists_.RemoveAt(0);
  if (member_lists_.Count() < 1 ||
      ParseNumber(member_lists_.StringAt(0), &project_type_second_) != 1) {
    return 0;
  }
  member_lists_.RemoveAt(0);
  const C_ChipItemListInfoMgr& lists = ProcessChipItemListInfoMgr();
  for (int32_t i = 0; i < member_lists_.Count(); ++i) {
    // An unknown name adds no chip items, but it stays in member_lists_ and does not fail the
    // entry.
    C_ChipItemListInfo* list = lists.FindByName(member_lists_.StringAt(i));
    if (list != nullptr) chip_items_.Append(list);
  }
  return 1;
}

bool C_InterchangeGroup::ContainsChipItem(const char* chip_item, uint32_t first,
                                          uint32_t second) const {
  if (project_type_first_ != first || project_type_second_ != second) return false;
  const C_ChipItemListInfoMgr& lists = ProcessChipItemListInfoMgr();
  for (int32_t i = 0; i < member_lists_.Count(); ++i) {
    C_ChipItemListInfo* list = lists.FindByName(member_lists_.StringAt(i));
    if (list != nullptr && list->SupportsProjectType(first, second) == 1 &&
        list->Find(chip_item, 0) >= 0) {
      return true;
    }
  }
  return false;
}

C_InterchangeGroupMgr::~C_InterchangeGroupMgr() = default;

int32_t C_InterchangeGroupMgr::Load(C_CUIniFile& file, const char* section) {
  // Emptied first so that a retried chip information manager Load does not
  // hold every group twice.
  RemoveAll();
  C_CUStringList entries;
  if (file.ReadList(section, KeyName(GroupKey::kGroup), entries, kCheckKindText,
                    kReportModeSilent) != 1)
    return 0;
  for (int32_t i = 0; i < entries.Count(); ++i) {
    auto* group = new C_InterchangeGroup();
    if (group->ParseEntry(entries.StringAt(i)) != 1) {
      // The group has not been added to the manager yet, so it has to be deleted here.
      delete group;
      return 0;
    }
    Add(group);
  }
  return 1;
}

int32_t C_InterchangeGroupMgr::GetGroupChipItems(const char* chip_item, I_CUStringList& out,
                                                 uint32_t first, uint32_t second) {
  for (C_InterchangeGroup* group : *this) {
    if (group->ContainsChipItem(chip_item, first, second)) {
      out.Append(&group->GetChipItemNames());
      return 1;
    }
  }
  return 0;
}

}  // namespace malvirex
