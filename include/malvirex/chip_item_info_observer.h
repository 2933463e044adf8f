// The view of one chip item's program memory, handed out by
// I_ChipInfoMgr::GetChipItemInfo.
//
// The caller owns the observer and ends it with Release, which destroys it and
// the interfaces it is made of (GetInterface identifiers 2, 4 and 7) at once.
// Interfaces from identifiers 3 and 6, the debugger information and the
// reserved range list belong to the chip database and stay valid while the
// manager lives; none of them is released separately. An observer must not be
// used after its manager is destroyed. The observer is not reference-counted.
//
// Pair getters write the two numbers of their key, in file order, to the two
// out-parameters.
#ifndef MALVIREX_CHIP_ITEM_INFO_OBSERVER_H_
#define MALVIREX_CHIP_ITEM_INFO_OBSERVER_H_

#include <cstdint>

template <class TI>
class I_CUList;
class I_ChipItemDebuggerInfo;
class I_ReservedAddrRange;

class I_ChipItemInfoObserver {
 public:
  virtual void Release() = 0;
  // Identifiers: 2 this observer, 3 I_ChipItemPinInfo, 4 I_ChipItemProgramInfo,
  // 6 I_ChipItemICEInfo, 7 I_ChipItemProgramInfo2. Any other identifier sets
  // *out to null and returns 0.
  virtual int32_t GetInterface(int32_t id, void** out) = 0;
  virtual void GetROMCodeStartAddr(uint32_t* first, uint32_t* second) = 0;
  virtual void GetISRStartAddr(uint32_t* first, uint32_t* second) = 0;
  virtual void GetWriterCodeStartAddrInt(uint32_t* first, uint32_t* second) = 0;
  virtual void GetWriterCodeStartAddrExt(uint32_t* first, uint32_t* second) = 0;
  virtual void GetTestCodeStartAddr(uint32_t* first, uint32_t* second) = 0;
  virtual uint32_t GetTestCodeSize() = 0;
  virtual void GetUserCodeStartAddr(uint32_t* first, uint32_t* second) = 0;
  // The first number is the first bank that lies in external ROM.
  virtual void GetExtROMCodeStartAddr(uint32_t* first, uint32_t* second) = 0;
  virtual uint32_t GetMaxExtROMSize() = 0;
  virtual uint32_t GetBankType() = 0;
  virtual uint32_t GetCommonBankSize() = 0;
  virtual uint32_t GetCommonBankStartAddr() = 0;
  virtual uint32_t GetCommonBankEndAddr() = 0;
  virtual uint32_t GetGeneralBankSize() = 0;
  virtual uint32_t GetGeneralBankStartAddr() = 0;
  virtual uint32_t GetGeneralBankEndAddr() = 0;
  virtual uint32_t GetInstructionCountUnit() = 0;
  virtual uint32_t GetChipItemID() = 0;
  virtual uint32_t GetPhysicalROMSizeInternal() = 0;
  virtual uint32_t GetPhysicalROMSizeExternal() = 0;
  virtual uint32_t GetInternalROMImageSize() = 0;
  virtual uint32_t GetExternalROMImageSize() = 0;
  virtual uint32_t GetInternalBankCount() = 0;
  virtual uint32_t GetExternalBankCount() = 0;
  // 1 and the address; 0 with *addr untouched when there is no such bank.
  virtual int32_t GetBankStartAddr(uint32_t bank, uint32_t* addr) = 0;
  virtual int32_t GetBankEndAddr(uint32_t bank, uint32_t* addr) = 0;
  // Null when the series names no debugger section.
  virtual I_ChipItemDebuggerInfo* GetDebuggerInfo() = 0;
  virtual I_CUList<I_ReservedAddrRange>* GetReservedAddrRangeList() = 0;
};

#endif  // MALVIREX_CHIP_ITEM_INFO_OBSERVER_H_
