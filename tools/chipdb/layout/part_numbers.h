// The part-number mapping of any part-number file, by the rules the library's
// part-number manager follows for the one file it reads: the host can point
// the library's manager nowhere else, so the tool reads another file through
// the library's INI engine (which also decrypts) and maps it itself.
#ifndef CHIPDB_PART_NUMBERS_H_
#define CHIPDB_PART_NUMBERS_H_

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "malvirex/ini_file.h"
#include "malvirex/part_no_info_mgr.h"

namespace chipdb {

class PartNumberTable : public I_PartNoInfoMgr {
 public:
  // Filled from the parsed file; null gives the empty table the manager has
  // without its file.
  explicit PartNumberTable(I_CUIniFile* ini);
  PartNumberTable(const PartNumberTable&) = delete;
  PartNumberTable& operator=(const PartNumberTable&) = delete;
  virtual ~PartNumberTable() = default;

  const char* const* GetMappedItems(const char* target, uint32_t* count) override;
  const char* GetMapTo(const char* chip_item) override;
  const char* const* GetAllItems(uint32_t* count) override;
  const char* GetProductionName(const char* chip_item) override;
  const char* GetItemByProductionName(const char* production_name) override;
  const char* GetBaseName(const char* chip_item) override;

 private:
  // Names stay where they are stored, so the pointers handed out stay valid.
  std::deque<std::string> names_;
  std::map<std::string, std::vector<const char*>> groups_;
  std::map<std::string, std::string> targets_;
  std::map<std::string, std::string> productions_;
  std::vector<const char*> all_;
  std::map<std::string, std::string> bases_;
};

}  // namespace chipdb

#endif  // CHIPDB_PART_NUMBERS_H_
