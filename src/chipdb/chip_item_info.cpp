/*
 * Fills a chip item from its section of an ini file and answers queries from the stored values.
 * Load keeps the section name first, reads the identifier and memory sizes, follows the name of a
 * second section if one is given, then parses the ICE bytes and the reserved ranges. Both of these
 * parsers carry a working number forward, so an empty field repeats an earlier value. The range
 * getter creates an empty list on demand when Load found no ranges.
 */
#include "chipdb/chip_item_info.h"

#include <cstring>

#include "chipdb/key_readers.h"
#include "chipdb/key_schema.h"
#include "common/fields.h"
#include "config/ini_file.h"
#include "malvirex/constants.h"

namespace malvirex {

namespace {

constexpr int32_t kSilent = kReportModeSilent;

// Parses a non-empty field into the working value; an empty field keeps it.
void ParseCarriedOver(const char* field, uint32_t* value) {
  if (field != nullptr && field[0] != '\0') ParseNumber(field, value);
}

}  // namespace

C_ChipItemInfo::C_ReservedAddrRange::~C_ReservedAddrRange() = default;
uint32_t C_ChipItemInfo::C_ReservedAddrRange::GetStartAddr() { return start_addr_; }
uint32_t C_ChipItemInfo::C_ReservedAddrRange::GetEndAddr() { return end_addr_; }

C_ChipItemInfo::C_ReservedAddrRangeList::~C_ReservedAddrRangeList() = default;

C_ChipItemInfo::C_ChipItemInfo() = default;

C_ChipItemInfo::~C_ChipItemInfo() {
  ice_config_data_.reset();
  ice_config_count_ = 0;
}

const char* C_ChipItemInfo::GetName() { return name_.c_str(); }
uint32_t C_ChipItemInfo::GetChipItemID() { return chip_item_id_; }
uint32_t C_ChipItemInfo::GetPhysicalROMSizeInternal() { return physical_rom_size_internal_; }
uint32_t C_ChipItemInfo::GetPhysicalROMSizeExternal() { return physical_rom_size_external_; }
uint32_t C_ChipItemInfo::GetRAMSize() { return ram_size_; }

I_CUList<I_ReservedAddrRange>* C_ChipItemInfo::GetReservedAddrRangeList() {
  // The real list exists only once a range was added; otherwise one empty list is made and kept,
  // so callers never get null and repeated calls give the same object.
  if (C_ReservedAddrRangeList* ranges = reserved_addr_ranges_.GetIfMade()) return ranges;
  if (empty_reserved_addr_ranges_ == nullptr) {
    empty_reserved_addr_ranges_ = std::make_unique<EmptyItemList<I_ReservedAddrRange>>();
  }
  return empty_reserved_addr_ranges_.get();
}

const uint8_t* C_ChipItemInfo::GetICEConfigData(uint32_t* count) {
  // Count and pointer come from the same test, so a caller never sees a count without bytes. A
  // null count argument is allowed.
  const bool has_data = ice_config_count_ > 0 && ice_config_data_ != nullptr;
  if (count != nullptr) *count = has_data ? ice_config_count_ : 0;
  return has_data ? ice_config_data_.get() : nullptr;
}

const char* C_ChipItemInfo::GetMiniUsbICEConfigData() { return mini_usb_ice_config_data_.c_str(); }

int32_t C_ChipItemInfo::Load(C_CUIniFile& file, const char* name) {
  name_ = name;
  // Points into name_, so name_ must not change while the reads below use it.
  const char* section = name_.c_str();
  ReadNumber(file, section, ChipItemKey::kChipItemID, &chip_item_id_);
  ReadNumber(file, section, ChipItemKey::kPhysicalROMSizeInternal, &physical_rom_size_internal_);
  ReadNumber(file, section, ChipItemKey::kPhysicalROMSizeExternal, &physical_rom_size_external_);
  ReadNumber(file, section, ChipItemKey::kRAMSize, &ram_size_);

  C_CUString program_info_section;
  file.ReadValue(section, KeyName(ChipItemKey::kChipItemProgramInfoSection), program_info_section,
                 0, kSilent);
  if (!program_info_section.empty()) LoadProgramInfoSection(file, program_info_section.c_str());

  LoadICEConfigData(file, section);
  file.ReadValue(section, KeyName(ChipItemKey::kMiniUsbICEConfigData), mini_usb_ice_config_data_, 0,
                 kSilent);
  LoadReservedAddrRanges(file, section);
  return 1;
}

void C_ChipItemInfo::LoadICEConfigData(C_CUIniFile& file, const char* section) {
  C_CUString text;
  file.ReadValue(section, KeyName(ChipItemKey::kICEConfigData), text, kCheckKindText, kSilent);
  // Set before the early returns: missing text, a zero count and an oversized count all end with
  // no bytes reported.
  ice_config_count_ = 0;
  if (text.empty()) return;

  C_CUTokenizer fields(text.c_str());
  uint32_t count = 0;
  ParseNumber(fields.GetToken(1), &count);
  if (count == 0) return;
  if (count > kMaxICEConfigBytes) return;

  ice_config_data_.reset();
  ice_config_data_ = std::make_unique<uint8_t[]>(count);  // zero-filled
  // Set only once the buffer exists, so the count never promises bytes that were not allocated.
  ice_config_count_ = count;
  // One working value for all bytes: an empty or missing field repeats the
  // byte before it.
  uint32_t value = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Field 1 is the count, so byte i comes from field i + 2. Fields 3, 16, empty, 18 give the
    // bytes 16, 16, 18.
    ParseCarriedOver(fields.GetToken(static_cast<int32_t>(i) + 2), &value);
    ice_config_data_[i] = static_cast<uint8_t>(value & 0xFFu);
  }
}

void C_ChipItemInfo::LoadReservedAddrRanges(C_CUIniFile& file, const char* section) {
  C_CUStringList values;
  file.ReadList(section, KeyName(ChipItemKey::kReservedAddrRange), values, kCheckKindText,
                kListReportMode);
  // Start and end carry over from one value to the next.
  uint32_t start = 0;
  uint32_t end = 0;
  for (int32_t i = 0; i < values.Count(); ++i) {
    const char* value = values.StringAt(i);
    // Values with the fields 256, 511 and then empty, 767 give the ranges 256 to 511 and 256 to
    // 767.
    ParseCarriedOver(GetField(value, 1).c_str(), &start);
    ParseCarriedOver(GetField(value, 2).c_str(), &end);
    reserved_addr_ranges_.Add(new C_ReservedAddrRange(start, end));
  }
}

}  // namespace malvirex
