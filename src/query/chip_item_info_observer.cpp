/*
 * Answers questions about one chip item by joining two sources: the series supplies the address
 * layout and bank geometry, the item supplies its ROM sizes and identity. Plain getters pass
 * straight through, while the bank functions do the arithmetic. The constructor derives the bank
 * counts and last-bank remainders once, and the start, end and image size functions combine those
 * stored results with values read from the series and item on each call. Internal and external
 * banks share one number space, in which the first external bank number marks the switch.
 */
#include "query/chip_item_info_observer.h"

#include "chipdb/chip_item_info.h"
#include "chipdb/chip_series_info.h"

namespace malvirex {

namespace {

// Bank types: 0 flat, 1 fixed common bank plus switched window, 2 common bank
// that is part of bank 0, 3 bank 0 holding the common bank only.
constexpr uint32_t kBankTypeFlat = 0;
constexpr uint32_t kBankTypeFixedCommon = 1;
constexpr uint32_t kBankTypeCommonWithBank0 = 2;
constexpr uint32_t kBankTypeCommonOnlyBank0 = 3;

// True for the types whose bank 0 starts at the common bank. Type 1 is left out because its bank
// numbers refer to the general window only.
bool HasCommonBank0(uint32_t bank_type) {
  return bank_type == kBankTypeCommonWithBank0 || bank_type == kBankTypeCommonOnlyBank0;
}

}  // namespace

// ComputeBankCounts reads through series_ and item_, so it has to run in the body, after both
// references are bound.
C_ChipItemInfoObserver::C_ChipItemInfoObserver(C_ChipSeriesInfo& series, C_ChipItemInfo& item)
    : series_(series), item_(item), program_info_(series, item) {
  ComputeBankCounts();
}

C_ChipItemInfoObserver::~C_ChipItemInfoObserver() = default;

// Interfaces 2, 4 and 7 point into this object and dangle afterwards; 3 and 6 point to the chip
// item, which is not destroyed here.
void C_ChipItemInfoObserver::Release() { delete this; }

// Each case casts to the exact interface before the pointer becomes a void*, because a base class
// may sit at a different address than the whole object. The host must cast back to that same
// interface. An unknown identifier clears *out; a null out is refused without a write.
int32_t C_ChipItemInfoObserver::GetInterface(int32_t id, void** out) {
  if (out == nullptr) return 0;
  switch (id) {
    case kObserverId:
      *out = static_cast<I_ChipItemInfoObserver*>(this);
      return 1;
    case kPinInfoId:
      *out = static_cast<I_ChipItemPinInfo*>(&item_);
      return 1;
    case kProgramInfoId:
      *out = static_cast<I_ChipItemProgramInfo*>(&program_info_);
      return 1;
    case kICEInfoId:
      *out = static_cast<I_ChipItemICEInfo*>(&item_);
      return 1;
    case kProgramInfo2Id:
      *out = static_cast<I_ChipItemProgramInfo2*>(&program_info_);
      return 1;
    default:
      // Identifier 5 once named an interface that no chip item has any more.
      *out = nullptr;
      return 0;
  }
}

void C_ChipItemInfoObserver::GetROMCodeStartAddr(uint32_t* first, uint32_t* second) {
  series_.GetROMCodeStartAddr(first, second);
}

void C_ChipItemInfoObserver::GetISRStartAddr(uint32_t* first, uint32_t* second) {
  series_.GetISRStartAddr(first, second);
}

void C_ChipItemInfoObserver::GetWriterCodeStartAddrInt(uint32_t* first, uint32_t* second) {
  series_.GetWriterCodeStartAddrInt(first, second);
}

void C_ChipItemInfoObserver::GetWriterCodeStartAddrExt(uint32_t* first, uint32_t* second) {
  series_.GetWriterCodeStartAddrExt(first, second);
}

void C_ChipItemInfoObserver::GetTestCodeStartAddr(uint32_t* first, uint32_t* second) {
  series_.GetTestCodeStartAddr(first, second);
}

uint32_t C_ChipItemInfoObserver::GetTestCodeSize() { return series_.GetTestCodeSize(); }

void C_ChipItemInfoObserver::GetUserCodeStartAddr(uint32_t* first, uint32_t* second) {
  series_.GetUserCodeStartAddr(first, second);
}

void C_ChipItemInfoObserver::GetExtROMCodeStartAddr(uint32_t* first, uint32_t* second) {
  series_.GetExtROMCodeStartAddr(first, second);
}

uint32_t C_ChipItemInfoObserver::GetMaxExtROMSize() { return series_.GetMaxExtROMSize(); }

uint32_t C_ChipItemInfoObserver::GetBankType() { return series_.GetBankType(); }

uint32_t C_ChipItemInfoObserver::GetCommonBankSize() { return series_.GetCommonBankSize(); }

uint32_t C_ChipItemInfoObserver::GetCommonBankStartAddr() {
  return series_.GetCommonBankStartAddr();
}

uint32_t C_ChipItemInfoObserver::GetCommonBankEndAddr() { return series_.GetCommonBankEndAddr(); }

uint32_t C_ChipItemInfoObserver::GetGeneralBankSize() { return series_.GetGeneralBankSize(); }

uint32_t C_ChipItemInfoObserver::GetGeneralBankStartAddr() {
  return series_.GetGeneralBankStartAddr();
}

uint32_t C_ChipItemInfoObserver::GetGeneralBankEndAddr() { return series_.GetGeneralBankEndAddr(); }

uint32_t C_ChipItemInfoObserver::GetInstructionCountUnit() {
  return series_.GetInstructionCountUnit();
}

uint32_t C_ChipItemInfoObserver::GetChipItemID() { return item_.GetChipItemID(); }

uint32_t C_ChipItemInfoObserver::GetPhysicalROMSizeInternal() {
  return item_.GetPhysicalROMSizeInternal();
}

uint32_t C_ChipItemInfoObserver::GetPhysicalROMSizeExternal() {
  return item_.GetPhysicalROMSizeExternal();
}

uint32_t C_ChipItemInfoObserver::GetInternalROMImageSize() {
  return BankedImageSize(GetInternalBankCount(), GetPhysicalROMSizeInternal(), internal_remainder_);
}

uint32_t C_ChipItemInfoObserver::GetExternalROMImageSize() {
  return BankedImageSize(GetExternalBankCount(), GetPhysicalROMSizeExternal(), external_remainder_);
}

// The stored counts are returned, so the image size and bank address functions work with the same
// numbers that fixed the remainders.
uint32_t C_ChipItemInfoObserver::GetInternalBankCount() { return internal_bank_count_; }

uint32_t C_ChipItemInfoObserver::GetExternalBankCount() { return external_bank_count_; }

// Bank arithmetic runs in 64 bits so that a first external bank near 2^32
// cannot wrap the window of external bank numbers.

int32_t C_ChipItemInfoObserver::GetBankStartAddr(uint32_t bank, uint32_t* addr) {
  // A return of 0, here or for a bank out of range, leaves *addr unwritten.
  if (addr == nullptr) return 0;
  const uint32_t first_external = FirstExternalBank();
  // A first external bank of 0 means there is no external range, and every number is then checked
  // as an internal bank. Otherwise numbers from first_external up are external even if the
  // internal count reaches further.
  if (first_external != 0 && bank >= first_external) {
    // With first_external 0xFFFFFFF0 and 0x20 banks the limit is 0x100000010; in 32 bits it would
    // wrap to 0x10 and refuse valid banks.
    if (uint64_t{bank} >= uint64_t{first_external} + GetExternalBankCount()) return 0;
    *addr = GetGeneralBankStartAddr();
    return 1;
  }
  if (bank >= GetInternalBankCount()) return 0;
  *addr = bank == 0 && HasCommonBank0(GetBankType()) ? GetCommonBankStartAddr()
                                                     : GetGeneralBankStartAddr();
  return 1;
}

// Accepts the same banks as GetBankStartAddr. The end is inclusive, and only the last bank of each
// ROM can end before its window does.
int32_t C_ChipItemInfoObserver::GetBankEndAddr(uint32_t bank, uint32_t* addr) {
  if (addr == nullptr) return 0;
  const uint32_t first_external = FirstExternalBank();
  if (first_external != 0 && bank >= first_external) {
    const uint64_t end = uint64_t{first_external} + GetExternalBankCount();
    if (uint64_t{bank} >= end) return 0;
    // The range check above has already refused an external count of 0, so end - 1 is a real bank.
    const bool last = uint64_t{bank} == end - 1;
    *addr = last && external_remainder_ != 0 ? GetGeneralBankStartAddr() + external_remainder_ - 1
                                             : GetGeneralBankEndAddr();
    return 1;
  }

  const uint32_t count = GetInternalBankCount();
  // This also refuses every bank when count is 0, so count - 1 below cannot wrap.
  if (bank >= count) return 0;
  const uint32_t bank_type = GetBankType();
  const uint32_t rom_size = GetPhysicalROMSizeInternal();
  if (bank == count - 1) {
    if (internal_remainder_ != 0) {
      *addr = bank == 0 && HasCommonBank0(bank_type) && rom_size < GetCommonBankSize()
                  ? GetCommonBankStartAddr() + rom_size - 1
                  : GetGeneralBankStartAddr() + internal_remainder_ - 1;
    } else {
      *addr = bank == 0 ? GetCommonBankStartAddr() + rom_size - 1 : GetGeneralBankEndAddr();
    }
    return 1;
  }
  *addr = bank == 0 && bank_type == kBankTypeCommonOnlyBank0 ? GetCommonBankEndAddr()
                                                             : GetGeneralBankEndAddr();
  return 1;
}

I_ChipItemDebuggerInfo* C_ChipItemInfoObserver::GetDebuggerInfo() {
  return series_.GetDebuggerInfo();
}

I_CUList<I_ReservedAddrRange>* C_ChipItemInfoObserver::GetReservedAddrRangeList() {
  return item_.GetReservedAddrRangeList();
}

// The first value of the series' external ROM start pair serves as a bank number; the second is
// dropped.
uint32_t C_ChipItemInfoObserver::FirstExternalBank() {
  uint32_t first = 0;
  uint32_t second = 0;
  GetExtROMCodeStartAddr(&first, &second);
  return first;
}

void C_ChipItemInfoObserver::ComputeBankCounts() {
  const uint32_t bank_type = GetBankType();
  const uint32_t common_size = GetCommonBankSize();
  const uint32_t general_size = GetGeneralBankSize();

  // Internal ROM: the common bank first, then general banks of the window.
  const uint32_t internal_size = GetPhysicalROMSizeInternal();
  // A flat chip without a general window is one internal bank, whatever its size.
  if (bank_type == kBankTypeFlat && general_size == 0) {
    internal_bank_count_ = 1;
    internal_remainder_ = 0;
  } else {
    // A ROM that fits the common bank leaves no partly filled general bank.
    internal_remainder_ = general_size != 0 && internal_size >= common_size
                              ? (internal_size - common_size) % general_size
                              : 0;
    if (internal_size <= common_size) {
      internal_bank_count_ = 1;
    } else {
      // Without a general window nothing above the common bank can be
      // switched in: no general banks, as for the external ROM.
      uint32_t count = 0;
      if (general_size != 0) {
        // The division rounds up: common 0x1000, general 0x4000 and ROM 0xB000 leave 0xA000, which
        // is two full banks plus a remainder of 0x2000, so count is 3.
        count = (internal_size - common_size) / general_size + (internal_remainder_ != 0 ? 1 : 0);
      }
      switch (bank_type) {
        case kBankTypeFixedCommon:
        case kBankTypeCommonWithBank0:
          break;
        case kBankTypeCommonOnlyBank0:
          // Bank 0 holds only the common bank here, so the general banks start at 1 and the
          // example above gives 4.
          ++count;
          break;
        default:
          count = 0;
          break;
      }
      internal_bank_count_ = count;
    }
  }

  // External ROM: general banks only.
  const uint32_t external_size = GetPhysicalROMSizeExternal();
  // Must return before the type check below, which would reset the single flat bank to 0.
  if (bank_type == kBankTypeFlat && general_size == 0) {
    external_remainder_ = 0;
    external_bank_count_ = external_size != 0 ? 1 : 0;
    return;
  }
  uint32_t count = 0;
  external_remainder_ = 0;
  if (general_size != 0) {
    external_remainder_ = external_size % general_size;
    count = external_size / general_size + (external_remainder_ != 0 ? 1 : 0);
  }
  if (bank_type == kBankTypeFlat || bank_type > kBankTypeCommonOnlyBank0) count = 0;
  external_bank_count_ = count;
}

// In a banked image the common bank is repeated in every bank. For type 2 with common 0x1000,
// general 0x4000 and ROM 0xB000, count is 3 and remainder 0x2000: two banks of 0x5000 plus 0x1000
// plus 0x2000 give 0xD000. Other types return the physical size.
uint32_t C_ChipItemInfoObserver::BankedImageSize(uint32_t count, uint32_t size,
                                                 uint32_t remainder) {
  if (!HasCommonBank0(GetBankType())) return size;
  const uint32_t bank_size = GetCommonBankSize() + GetGeneralBankSize();
  if (remainder == 0) return bank_size * count;
  // The partly filled last bank counts its common part and its filled part.
  const uint32_t full_banks = count != 0 ? count - 1 : 0;
  return bank_size * full_banks + GetCommonBankSize() + remainder;
}

}  // namespace malvirex
