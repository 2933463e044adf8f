// Chip series and the series manager of one chip information manager.
//
// The manager reads at load time only which series exist and which chip
// items each lists (the item index); a series is read from the main file the
// first time one of its chip items is asked for, and a chip item the first
// time it is asked for in its series. Nothing is ever unloaded before the
// manager: series, chip items, debugger information and program information
// stay valid until the manager is destroyed or reloaded.
//
// Chip item names and series section names compare case-sensitively.
// Not thread-safe: lookups load and append, one caller at a time.
#ifndef MALVIREX_CHIPDB_CHIP_SERIES_INFO_H_
#define MALVIREX_CHIPDB_CHIP_SERIES_INFO_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/cu_list.h"
#include "common/cu_string.h"
#include "malvirex/chip_item_debugger_info.h"

namespace malvirex {

class C_CUIniFile;
class C_ChipItemInfo;
class C_ChipItemDebuggerInfo;
class C_ChipSeriesProgramInfo;

// A chip series: an owning list of the chip items loaded so far, in load
// order, plus the series' program-memory values. All numbers are unsigned
// 32-bit; a pair getter fills both locations (neither may be null).
class C_ChipSeriesInfo : public C_CUList<C_ChipItemInfo, C_ChipItemInfo, 1> {
 public:
  C_ChipSeriesInfo();
  C_ChipSeriesInfo(const C_ChipSeriesInfo&) = delete;
  C_ChipSeriesInfo& operator=(const C_ChipSeriesInfo&) = delete;
  // Slot 10. Destroys the debugger information, the item map, the program
  // information, the name and then the chip items.
  ~C_ChipSeriesInfo() override;

  // Slots 11 to 28.
  virtual void GetROMCodeStartAddr(uint32_t* first, uint32_t* second);
  virtual void GetISRStartAddr(uint32_t* first, uint32_t* second);
  virtual void GetWriterCodeStartAddrInt(uint32_t* first, uint32_t* second);
  virtual void GetWriterCodeStartAddrExt(uint32_t* first, uint32_t* second);
  virtual void GetTestCodeStartAddr(uint32_t* first, uint32_t* second);
  virtual uint32_t GetTestCodeSize();
  virtual void GetUserCodeStartAddr(uint32_t* first, uint32_t* second);
  // The first number is the number of the first bank in external ROM (0:
  // none).
  virtual void GetExtROMCodeStartAddr(uint32_t* first, uint32_t* second);
  virtual uint32_t GetMaxExtROMSize();
  virtual uint32_t GetBankType();
  virtual uint32_t GetCommonBankSize();
  virtual uint32_t GetCommonBankStartAddr();
  virtual uint32_t GetCommonBankEndAddr();
  virtual uint32_t GetGeneralBankSize();
  virtual uint32_t GetGeneralBankStartAddr();
  virtual uint32_t GetGeneralBankEndAddr();
  virtual uint32_t GetInstructionCountUnit();
  // Null when the series names no debugger section. Owned by the series.
  virtual I_ChipItemDebuggerInfo* GetDebuggerInfo();

  // Reads the series section: its keys, the chip item names of the chip item
  // lists it names (looked up ignoring case in the process-wide chip item
  // list manager), its program information and its debugger information.
  // 0 when a named chip item list does not exist or the program information
  // fails; the series must then be discarded. The file must outlive the
  // series.
  int32_t Load(C_CUIniFile& file, const char* section);

  // The chip item of that name (case-sensitive) when the series lists it,
  // loading it from the file on first request; null otherwise. Owned by the
  // series.
  C_ChipItemInfo* FindChipItem(const char* name);

  // The "Name" of the series section.
  const C_CUString& GetName() const { return name_; }
  // Owned by the series, constructed with it, loaded by Load.
  C_ChipSeriesProgramInfo& GetProgramInfo() { return *program_info_; }
  const C_ChipSeriesProgramInfo& GetProgramInfo() const { return *program_info_; }
  // True when the series lists the chip item (loaded or not).
  bool ListsChipItem(const char* name) const;
  // Calls visit with each chip item name the series lists (loaded or not).
  template <typename Visit>
  void ForEachListedChipItem(Visit&& visit) const {
    for (const auto& entry : item_map_) visit(entry.first);
  }

 private:
  struct Pair {
    uint32_t first = 0;
    uint32_t second = 0;
  };

  C_CUString name_;
  Pair rom_code_start_addr_;
  Pair isr_start_addr_;
  Pair writer_code_start_addr_int_;
  Pair writer_code_start_addr_ext_;
  Pair test_code_start_addr_;
  uint32_t test_code_size_ = 0;
  Pair user_code_start_addr_;
  Pair ext_rom_code_start_addr_;
  uint32_t max_ext_rom_size_ = 0;
  uint32_t bank_type_ = 0;
  uint32_t common_bank_size_ = 0;
  uint32_t common_bank_start_addr_ = 0;
  uint32_t common_bank_end_addr_ = 0;
  uint32_t general_bank_size_ = 0;
  uint32_t general_bank_start_addr_ = 0;
  uint32_t general_bank_end_addr_ = 0;
  uint32_t instruction_count_unit_ = 1;
  std::unique_ptr<C_ChipSeriesProgramInfo> program_info_;
  std::unique_ptr<C_ChipItemDebuggerInfo> debugger_info_;
  C_CUIniFile* file_ = nullptr;
  // Chip item name -> the loaded item (null until loaded); the list owns the
  // items.
  std::map<std::string, C_ChipItemInfo*, std::less<>> item_map_;
};

// The series of one chip information manager: an owning list of the series
// loaded so far, in load order, and the index of which series section lists
// which chip item. The list base's mutators are hidden below so that the
// index of loaded series follows every change made through the manager.
class C_ChipSeriesInfoMgr : public C_CUList<C_ChipSeriesInfo, C_ChipSeriesInfo, 1> {
  using Base = C_CUList<C_ChipSeriesInfo, C_ChipSeriesInfo, 1>;

 public:
  C_ChipSeriesInfoMgr();
  C_ChipSeriesInfoMgr(const C_ChipSeriesInfoMgr&) = delete;
  C_ChipSeriesInfoMgr& operator=(const C_ChipSeriesInfoMgr&) = delete;
  ~C_ChipSeriesInfoMgr() override;

  // Remembers the file (which must outlive the manager), destroys the loaded
  // series and indexes the chip items of every series listed in
  // "Chip_Info"/"ChipSeries". Entries of an earlier load stay in the index;
  // a chip item listed by several series belongs to the last one read.
  // Always 1.
  int32_t Load(C_CUIniFile& file);

  // Finds the chip item (case-sensitive, the name as given) in the loaded
  // series, else loads the series that the index names for it. On success
  // stores the series and the item (both owned by the manager) and returns
  // 1; otherwise returns 0 and stores nothing. A series that fails to load is
  // discarded and tried again on the next lookup.
  int32_t FindChipItem(const char* name, C_ChipSeriesInfo** series, C_ChipItemInfo** item);

  // The lookup of a part name as the host writes it: the name is cut at its
  // first "-" (X-2 looks up X, -X the empty name), then FindChipItem.
  int32_t FindChipItemOfPart(const char* part_name, C_ChipSeriesInfo** series,
                             C_ChipItemInfo** item);

  // The series section that lists the chip item, or null. Valid until the
  // next Load.
  const char* FindSeriesSection(const char* name) const;
  int32_t GetIndexedItemCount() const { return static_cast<int32_t>(item_index_.size()); }

  // The list base's mutators, keeping the index of loaded series in step.
  uint32_t Add(C_ChipSeriesInfo* series);
  void RemoveAll();
  C_ChipSeriesInfo* DetachAt(int32_t index);
  int32_t InsertAt(int32_t index, C_ChipSeriesInfo* series);
  // Reordering through this reference rebuilds the index on the next lookup.
  std::vector<C_ChipSeriesInfo*>& ItemArray();
  const std::vector<C_ChipSeriesInfo*>& ItemArray() const { return Base::ItemArray(); }

 private:
  void IndexListedItems(C_ChipSeriesInfo* series);

  std::map<std::string, std::string, std::less<>> item_index_;
  C_CUIniFile* file_ = nullptr;
  // Chip item name -> the first loaded series, in list order, that lists it.
  // Rebuilt from the list when stale.
  // Looked up by the caller's text as it stands, without a copy.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, C_ChipSeriesInfo*, NameHash, std::equal_to<>> first_lister_;
  bool lister_index_stale_ = false;
};

// The text before the first "-" of a part name (all of it when there is
// none; a null name gives the empty text).
C_CUString ChipItemNameOfPart(const char* part_name);

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_CHIP_SERIES_INFO_H_
