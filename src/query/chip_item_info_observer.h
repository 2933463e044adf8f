// The chip item information observer: one chip item bound to its series,
// behind I_ChipItemInfoObserver (contracts in malvirex/chip_item_info_observer.h).
//
// Created with new by the chip information manager for each successful chip
// item lookup and handed to the host, which ends it with Release. It holds
// its program information view by value, so the view (GetInterface 4 and 7)
// dies with it. The series and the chip item belong to the manager and must
// outlive the observer. The bank counts and remainders are computed once, at
// construction. Not thread-safe.
#ifndef MALVIREX_QUERY_CHIP_ITEM_INFO_OBSERVER_H_
#define MALVIREX_QUERY_CHIP_ITEM_INFO_OBSERVER_H_

#include <cstdint>

#include "malvirex/chip_item_info_observer.h"
#include "query/chip_item_program_info_observer.h"

namespace malvirex {

class C_ChipItemInfo;
class C_ChipSeriesInfo;

class C_ChipItemInfoObserver final : public I_ChipItemInfoObserver {
 public:
  // GetInterface identifiers.
  static constexpr int32_t kObserverId = 2;
  static constexpr int32_t kPinInfoId = 3;
  static constexpr int32_t kProgramInfoId = 4;
  static constexpr int32_t kICEInfoId = 6;
  static constexpr int32_t kProgramInfo2Id = 7;

  C_ChipItemInfoObserver(C_ChipSeriesInfo& series, C_ChipItemInfo& item);
  C_ChipItemInfoObserver(const C_ChipItemInfoObserver&) = delete;
  C_ChipItemInfoObserver& operator=(const C_ChipItemInfoObserver&) = delete;

  // I_ChipItemInfoObserver, slots 0 to 29.
  void Release() override;
  int32_t GetInterface(int32_t id, void** out) override;
  void GetROMCodeStartAddr(uint32_t* first, uint32_t* second) override;
  void GetISRStartAddr(uint32_t* first, uint32_t* second) override;
  void GetWriterCodeStartAddrInt(uint32_t* first, uint32_t* second) override;
  void GetWriterCodeStartAddrExt(uint32_t* first, uint32_t* second) override;
  void GetTestCodeStartAddr(uint32_t* first, uint32_t* second) override;
  uint32_t GetTestCodeSize() override;
  void GetUserCodeStartAddr(uint32_t* first, uint32_t* second) override;
  void GetExtROMCodeStartAddr(uint32_t* first, uint32_t* second) override;
  uint32_t GetMaxExtROMSize() override;
  uint32_t GetBankType() override;
  uint32_t GetCommonBankSize() override;
  uint32_t GetCommonBankStartAddr() override;
  uint32_t GetCommonBankEndAddr() override;
  uint32_t GetGeneralBankSize() override;
  uint32_t GetGeneralBankStartAddr() override;
  uint32_t GetGeneralBankEndAddr() override;
  uint32_t GetInstructionCountUnit() override;
  uint32_t GetChipItemID() override;
  uint32_t GetPhysicalROMSizeInternal() override;
  uint32_t GetPhysicalROMSizeExternal() override;
  uint32_t GetInternalROMImageSize() override;
  uint32_t GetExternalROMImageSize() override;
  uint32_t GetInternalBankCount() override;
  uint32_t GetExternalBankCount() override;
  int32_t GetBankStartAddr(uint32_t bank, uint32_t* addr) override;
  int32_t GetBankEndAddr(uint32_t bank, uint32_t* addr) override;
  I_ChipItemDebuggerInfo* GetDebuggerInfo() override;
  I_CUList<I_ReservedAddrRange>* GetReservedAddrRangeList() override;

  // Slot 30: destroy. Use Release.
  virtual ~C_ChipItemInfoObserver();

  // --- Not host-facing ---
  uint32_t GetInternalRemainder() const { return internal_remainder_; }
  uint32_t GetExternalRemainder() const { return external_remainder_; }
  C_ChipItemProgramInfoObserver& GetProgramInfoView() { return program_info_; }

 private:
  // Fills the four bank fields from the observer's own getters.
  void ComputeBankCounts();
  // The banked size of a ROM of `count` banks, physical size `size` and last
  // bank filled to `remainder`.
  uint32_t BankedImageSize(uint32_t count, uint32_t size, uint32_t remainder);
  uint32_t FirstExternalBank();

  C_ChipSeriesInfo& series_;
  C_ChipItemInfo& item_;
  C_ChipItemProgramInfoObserver program_info_;
  uint32_t internal_bank_count_ = 0;
  uint32_t external_bank_count_ = 0;
  uint32_t internal_remainder_ = 0;
  uint32_t external_remainder_ = 0;
};

}  // namespace malvirex

#endif  // MALVIREX_QUERY_CHIP_ITEM_INFO_OBSERVER_H_
