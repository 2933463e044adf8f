/*
 * Loads chip series and their chip items from an ini file on demand and finds them by item name.
 * C_ChipSeriesInfoMgr::Load only maps item names to series sections; FindChipItem first asks the
 * series already loaded, then loads the mapped section, and the series in turn loads the item when
 * it is first asked for. Manager and series both keep a pointer to the file, so it must outlive
 * them. The manager also keeps an index from item name to the first series listing it, with a flag
 * that forces a rebuild after changes to the list's order.
 */
#include "chipdb/chip_series_info.h"

#include <cstring>

#include "chipdb/chip_item_debugger_info.h"
#include "chipdb/chip_item_info.h"
#include "chipdb/chip_item_list_info.h"
#include "chipdb/chip_series_program_info.h"
#include "chipdb/key_readers.h"
#include "chipdb/key_schema.h"
#include "common/cu_string_list.h"
#include "config/ini_file.h"
#include "malvirex/constants.h"

namespace malvirex {

namespace {

// A string_view or strchr must not be given a null pointer, so a null name is looked up as an
// empty one.
const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

// Load uses program_info_ without a null check, so it has to exist from the start.
C_ChipSeriesInfo::C_ChipSeriesInfo() : program_info_(std::make_unique<C_ChipSeriesProgramInfo>()) {}

C_ChipSeriesInfo::~C_ChipSeriesInfo() {
  debugger_info_.reset();
  // The map holds plain pointers to items that the list base owns, so it is emptied while those
  // items still exist.
  item_map_.clear();
  program_info_.reset();
  name_.clear();
  // The chip items go with the list base.
}

// Here and in the other address pair getters both pointers are written unchecked, so neither may
// be null.
void C_ChipSeriesInfo::GetROMCodeStartAddr(uint32_t* first, uint32_t* second) {
  *first = rom_code_start_addr_.first;
  *second = rom_code_start_addr_.second;
}
void C_ChipSeriesInfo::GetISRStartAddr(uint32_t* first, uint32_t* second) {
  *first = isr_start_addr_.first;
  *second = isr_start_addr_.second;
}
void C_ChipSeriesInfo::GetWriterCodeStartAddrInt(uint32_t* first, uint32_t* second) {
  *first = writer_code_start_addr_int_.first;
  *second = writer_code_start_addr_int_.second;
}
void C_ChipSeriesInfo::GetWriterCodeStartAddrExt(uint32_t* first, uint32_t* second) {
  *first = writer_code_start_addr_ext_.first;
  *second = writer_code_start_addr_ext_.second;
}
void C_ChipSeriesInfo::GetTestCodeStartAddr(uint32_t* first, uint32_t* second) {
  *first = test_code_start_addr_.first;
  *second = test_code_start_addr_.second;
}
uint32_t C_ChipSeriesInfo::GetTestCodeSize() { return test_code_size_; }
void C_ChipSeriesInfo::GetUserCodeStartAddr(uint32_t* first, uint32_t* second) {
  *first = user_code_start_addr_.first;
  *second = user_code_start_addr_.second;
}
void C_ChipSeriesInfo::GetExtROMCodeStartAddr(uint32_t* first, uint32_t* second) {
  *first = ext_rom_code_start_addr_.first;
  *second = ext_rom_code_start_addr_.second;
}
uint32_t C_ChipSeriesInfo::GetMaxExtROMSize() { return max_ext_rom_size_; }
uint32_t C_ChipSeriesInfo::GetBankType() { return bank_type_; }
uint32_t C_ChipSeriesInfo::GetCommonBankSize() { return common_bank_size_; }
uint32_t C_ChipSeriesInfo::GetCommonBankStartAddr() { return common_bank_start_addr_; }
uint32_t C_ChipSeriesInfo::GetCommonBankEndAddr() { return common_bank_end_addr_; }
uint32_t C_ChipSeriesInfo::GetGeneralBankSize() { return general_bank_size_; }
uint32_t C_ChipSeriesInfo::GetGeneralBankStartAddr() { return general_bank_start_addr_; }
uint32_t C_ChipSeriesInfo::GetGeneralBankEndAddr() { return general_bank_end_addr_; }
uint32_t C_ChipSeriesInfo::GetInstructionCountUnit() { return instruction_count_unit_; }
I_ChipItemDebuggerInfo* C_ChipSeriesInfo::GetDebuggerInfo() { return debugger_info_.get(); }

// Answers 0 when a chip item list is unknown or the program information fails to load; members
// read up to then keep their new values. The process-wide chip item lists must therefore be loaded
// before any series.
int32_t C_ChipSeriesInfo::Load(C_CUIniFile& file, const char* section) {
  // Kept for FindChipItem, which reads the items from the same file later.
  file_ = &file;
  file.ReadValue(section, KeyName(SeriesKey::kName), name_, kCheckKindText, kReportModeMessageBox);

  auto pair = [&](const char* key, Pair& out) {
    ReadNumberPair(file, section, key, &out.first, 0, &out.second, 0);
  };
  pair(KeyName(SeriesKey::kROMCodeStartAddr), rom_code_start_addr_);
  pair(KeyName(SeriesKey::kISRStartAddr), isr_start_addr_);
  pair(KeyName(SeriesKey::kWriterCodeStartAddrInt), writer_code_start_addr_int_);
  pair(KeyName(SeriesKey::kWriterCodeStartAddrExt), writer_code_start_addr_ext_);
  pair(KeyName(SeriesKey::kTestCodeStartAddr), test_code_start_addr_);
  ReadNumber(file, section, SeriesKey::kTestCodeSize, &test_code_size_);
  pair(KeyName(SeriesKey::kUserCodeStartAddr), user_code_start_addr_);
  pair(KeyName(SeriesKey::kExtROMCodeStartAddr), ext_rom_code_start_addr_);
  ReadNumber(file, section, SeriesKey::kMaxExtROMSize, &max_ext_rom_size_);
  bank_type_ = static_cast<uint32_t>(
      file.GetInt(section, KeyName(SeriesKey::kBankType), KeyIntDefault(SeriesKey::kBankType)));
  ReadNumber(file, section, SeriesKey::kCommonBankSize, &common_bank_size_);
  ReadNumber(file, section, SeriesKey::kCommonBankStartAddr, &common_bank_start_addr_);
  ReadNumber(file, section, SeriesKey::kCommonBankEndAddr, &common_bank_end_addr_);
  ReadNumber(file, section, SeriesKey::kGeneralBankSize, &general_bank_size_);
  ReadNumber(file, section, SeriesKey::kGeneralBankStartAddr, &general_bank_start_addr_);
  ReadNumber(file, section, SeriesKey::kGeneralBankEndAddr, &general_bank_end_addr_);
  ReadNumber(file, section, SeriesKey::kInstructionCountUnit, &instruction_count_unit_);

  C_CUStringList list_names;
  file.ReadList(section, KeyName(SeriesKey::kChipItemList), list_names, kCheckKindText,
                kReportModeMessageBox);
  const C_ChipItemListInfoMgr& lists = ProcessChipItemListInfoMgr();
  for (int32_t i = 0; i < list_names.Count(); ++i) {
    const C_ChipItemListInfo* list = lists.FindByName(list_names.StringAt(i));
    if (list == nullptr) return 0;
    // A null pointer in the map means listed but not yet loaded. FindChipItem fills it in.
    for (int32_t j = 0; j < list->Count(); ++j) {
      // An entry already present (perhaps holding a loaded item) is kept.
      item_map_.try_emplace(list->StringAt(j), nullptr);
    }
  }

  C_CUString program_section;
  file.ReadValue(section, KeyName(SeriesKey::kProgramInfoSection), program_section, kCheckKindText,
                 kReportModeSilent);
  // This call is made even with an empty section name, and its result decides the whole load. The
  // debugger section below is optional.
  if (program_info_->LoadProgramInfo(file, program_section.c_str()) != 1) return 0;

  // Without the reset, loading again from a section that names no debugger section would leave the
  // old information in place.
  debugger_info_.reset();
  C_CUString debugger_section;
  file.ReadValue(section, KeyName(SeriesKey::kDebuggerInfoSection), debugger_section,
                 kCheckKindText, kReportModeSilent);
  if (!debugger_section.empty()) {
    debugger_info_ = std::make_unique<C_ChipItemDebuggerInfo>();
    debugger_info_->Load(file, debugger_section.c_str());
  }
  return 1;
}

// Loads the item on the first request and gives the same pointer on later ones. Null means that
// the series does not list the name, or that Load has not run yet.
C_ChipItemInfo* C_ChipSeriesInfo::FindChipItem(const char* name) {
  auto entry = item_map_.find(std::string_view(TextOrEmpty(name)));
  if (entry == item_map_.end()) return nullptr;
  if (entry->second != nullptr) return entry->second;
  if (file_ == nullptr) return nullptr;
  auto* item = new C_ChipItemInfo();
  // Loading a chip item cannot fail; what it could not read keeps defaults.
  item->Load(*file_, entry->first.c_str());
  // The list takes the item over, while the map entry set next only remembers where it is.
  Add(item);
  entry->second = item;
  return item;
}

// Unlike FindChipItem, this never loads the item.
bool C_ChipSeriesInfo::ListsChipItem(const char* name) const {
  return item_map_.find(std::string_view(TextOrEmpty(name))) != item_map_.end();
}

C_ChipSeriesInfoMgr::C_ChipSeriesInfoMgr() = default;

C_ChipSeriesInfoMgr::~C_ChipSeriesInfoMgr() = default;

int32_t C_ChipSeriesInfoMgr::Load(C_CUIniFile& file) {
  file_ = &file;
  C_CUStringList series_sections;
  file.ReadList(kSeriesIndexSection, KeyName(SeriesIndexKey::kChipSeries), series_sections,
                kCheckKindText, kReportModeMessageBox);
  // Series loaded earlier are dropped, so pointers to them or their items must not be used after a
  // new Load.
  RemoveAll();
  C_CUStringList list_sections;
  C_CUStringList chip_items;
  for (int32_t i = 0; i < series_sections.Count(); ++i) {
    const char* series_section = series_sections.StringAt(i);
    file.ReadList(series_section, KeyName(SeriesKey::kChipItemList), list_sections, kCheckKindText,
                  kReportModeMessageBox);
    for (int32_t j = 0; j < list_sections.Count(); ++j) {
      file.ReadList(list_sections.StringAt(j), KeyName(ItemListKey::kChipItem), chip_items,
                    kCheckKindText, kReportModeMessageBox);
      for (int32_t k = 0; k < chip_items.Count(); ++k) {
        // If several series list the same item, the one read last wins: with X under series A and
        // then B, X leads to B.
        item_index_.insert_or_assign(std::string(chip_items.StringAt(k)), series_section);
      }
    }
  }
  return 1;
}

// The loaded series answer in list order, and a series answers exactly the
// names its item map lists, so the first series listing the name is the
// answer; the index keeps that series per name instead of asking each one.
// While only a few series are loaded, asking them in turn is quicker than the
// index's hash, and gives the same answer.
namespace {
constexpr int32_t kSeriesAskedInTurn = 4;
}  // namespace

// Answers 1 and sets both targets on success; otherwise it answers 0 and leaves them alone.
// Neither pointer may be null. Up to four list entries are asked in turn, from the fifth on the
// index is used.
int32_t C_ChipSeriesInfoMgr::FindChipItem(const char* name, C_ChipSeriesInfo** series,
                                          C_ChipItemInfo** item) {
  if (GetCount() <= kSeriesAskedInTurn) {
    for (C_ChipSeriesInfo* loaded : *this) {
      if (loaded == nullptr) continue;
      if (C_ChipItemInfo* found = loaded->FindChipItem(name); found != nullptr) {
        *series = loaded;
        *item = found;
        return 1;
      }
    }
  } else {
    // The rebuild is put off until a search needs it, so several list changes in a row cost one
    // rebuild.
    if (lister_index_stale_) {
      first_lister_.clear();
      for (C_ChipSeriesInfo* loaded : *this) {
        if (loaded != nullptr) IndexListedItems(loaded);
      }
      lister_index_stale_ = false;
    }
    if (auto lister = first_lister_.find(std::string_view(TextOrEmpty(name)));
        lister != first_lister_.end()) {
      if (C_ChipItemInfo* found = lister->second->FindChipItem(name); found != nullptr) {
        *series = lister->second;
        *item = found;
        return 1;
      }
    }
  }
  if (file_ == nullptr) return 0;
  auto entry = item_index_.find(std::string_view(TextOrEmpty(name)));
  if (entry == item_index_.end()) return 0;

  auto* fresh = new C_ChipSeriesInfo();
  // A series that fails to load never enters the list, so it is deleted here.
  if (fresh->Load(*file_, entry->second.c_str()) != 1) {
    delete fresh;
    return 0;
  }
  // From here on the list holds the series, which is why the return below does not delete it.
  Add(fresh);
  C_ChipItemInfo* found = fresh->FindChipItem(name);
  if (found == nullptr) return 0;
  *series = fresh;
  *item = found;
  return 1;
}

int32_t C_ChipSeriesInfoMgr::FindChipItemOfPart(const char* part_name, C_ChipSeriesInfo** series,
                                                C_ChipItemInfo** item) {
  const C_CUString name = ChipItemNameOfPart(part_name);
  return FindChipItem(name.c_str(), series, item);
}

// try_emplace keeps an existing entry, so the first series indexed wins for a name. Series must be
// indexed in list order for this to match asking them in turn.
void C_ChipSeriesInfoMgr::IndexListedItems(C_ChipSeriesInfo* series) {
  series->ForEachListedChipItem(
      [&](const std::string& name) { first_lister_.try_emplace(name, series); });
}

// A series added at the end cannot displace an earlier lister, so the index is extended instead of
// rebuilt. While it is stale nothing is done, since the rebuild will cover the new series. An id
// of 0 leaves the index alone.
uint32_t C_ChipSeriesInfoMgr::Add(C_ChipSeriesInfo* series) {
  const uint32_t id = Base::Add(series);
  if (id != 0 && !lister_index_stale_) IndexListedItems(series);
  return id;
}

// An empty index is exact for an empty list, so no rebuild is due.
void C_ChipSeriesInfoMgr::RemoveAll() {
  Base::RemoveAll();
  first_lister_.clear();
  lister_index_stale_ = false;
}

// The series taken out may be the first lister of some names, and its pointer must not stay in use
// in the index.
C_ChipSeriesInfo* C_ChipSeriesInfoMgr::DetachAt(int32_t index) {
  lister_index_stale_ = true;
  return Base::DetachAt(index);
}

// The new series may land ahead of the present first lister of a name.
int32_t C_ChipSeriesInfoMgr::InsertAt(int32_t index, C_ChipSeriesInfo* series) {
  lister_index_stale_ = true;
  return Base::InsertAt(index, series);
}

// The caller can change the array through the reference without further notice, so the index is
// given up beforehand. Fetch the reference anew after a FindChipItem, which may have rebuilt the
// index.
std::vector<C_ChipSeriesInfo*>& C_ChipSeriesInfoMgr::ItemArray() {
  lister_index_stale_ = true;
  return Base::ItemArray();
}

// Looks only at the map built by Load and loads no series. The text belongs to that map.
const char* C_ChipSeriesInfoMgr::FindSeriesSection(const char* name) const {
  auto entry = item_index_.find(std::string_view(TextOrEmpty(name)));
  return entry == item_index_.end() ? nullptr : entry->second.c_str();
}

// Cuts at the first dash: "AB12-C-3" gives "AB12". A name without a dash is taken whole, and null
// or a leading dash gives an empty name.
C_CUString ChipItemNameOfPart(const char* part_name) {
  const char* text = TextOrEmpty(part_name);
  const char* dash = std::strchr(text, '-');
  return dash == nullptr ? C_CUString(text) : C_CUString(text, static_cast<size_t>(dash - text));
}

}  // namespace malvirex
