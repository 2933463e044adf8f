// The part-number manager: which chip items stand for which (their targets),
// the production part numbers of chip items, and the base names of targets,
// read once from "ChipSelectInfo.cfg" in the library's own folder.
//
// Every text and array handed out belongs to the manager and stays valid
// until it is destroyed: stored names never move, and nothing is ever
// removed. Lookups are exact and case-sensitive except
// GetItemByProductionName. A null name counts as the empty name; an
// operation that would return its argument then returns null.
//
// Not thread-safe: GetBaseName adds to its cache.
#ifndef MALVIREX_CHIPDB_PART_NO_INFO_H_
#define MALVIREX_CHIPDB_PART_NO_INFO_H_

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "malvirex/part_no_info_mgr.h"

namespace malvirex {

class C_CUIniFile;

// The file the manager reads from the library's own folder.
inline constexpr char kPartNoFileName[] = "ChipSelectInfo.cfg";

class C_PartNoInfoMgr : public I_PartNoInfoMgr {
 public:
  C_PartNoInfoMgr() = default;
  C_PartNoInfoMgr(const C_PartNoInfoMgr&) = delete;
  C_PartNoInfoMgr& operator=(const C_PartNoInfoMgr&) = delete;

  // I_PartNoInfoMgr, in slot order; contracts in malvirex/part_no_info_mgr.h.
  // A null `count` is allowed and left alone.
  const char* const* GetMappedItems(const char* target, uint32_t* count) override;
  const char* GetMapTo(const char* chip_item) override;
  const char* const* GetAllItems(uint32_t* count) override;
  const char* GetProductionName(const char* chip_item) override;
  const char* GetItemByProductionName(const char* production_name) override;
  const char* GetBaseName(const char* chip_item) override;

  // Slot 6: reads kPartNoFileName from the library's own folder, plain or
  // encrypted. Always 1: a missing or unreadable file leaves the manager
  // empty. Meant to be called once; each call adds what it reads.
  virtual int32_t Load();

  virtual ~C_PartNoInfoMgr();

  // What Load does, for a file at `path`. Always 1.
  int32_t LoadFile(const char* path);
  // What LoadFile does once the file is parsed: adds what `file` lists.
  void LoadFrom(C_CUIniFile& file);

 private:
  // The items whose target is one name, in the order loading met them; the
  // deque keeps each name in place, so `pointers` stays valid as it grows.
  struct Group {
    std::deque<std::string> names;
    std::vector<const char*> pointers;
  };

  void AddItem(C_CUIniFile& file, const std::string& item);

  std::map<std::string, Group> groups_;
  std::map<std::string, std::string> targets_;
  std::map<std::string, std::string> production_names_;
  std::vector<const char*> all_items_;
  std::map<std::string, std::string> base_names_;
};

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_PART_NO_INFO_H_
