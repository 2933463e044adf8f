// One chip item (part) of a chip series: identifier, memory sizes, ICE
// configuration, reserved address ranges, and the pins, ports, key matrix
// and synthesis libraries of its program information section.
//
// A series creates the item with new, loads it once with Load and destroys
// it with the series; nothing read changes afterwards. The port lists are
// made from the values Load read when one is first asked for (the reports of
// the reads came at Load). Lists, entries and texts it hands out (also to the
// host) belong to the item and stay valid while it lives. The primary table
// is I_ChipItemPinInfo's 19 slots, the destructor, then the item's own
// operations in declaration order; the query objects call them through it.
// Not thread-safe.
#ifndef MALVIREX_CHIPDB_CHIP_ITEM_INFO_H_
#define MALVIREX_CHIPDB_CHIP_ITEM_INFO_H_

#include <cstdint>
#include <memory>
#include <string>

#include "chipdb/chip_item_ports.h"
#include "common/cu_item.h"
#include "common/cu_list.h"
#include "common/cu_string.h"
#include "common/cu_string_list.h"
#include "malvirex/chip_item_ice_info.h"
#include "malvirex/chip_item_pin_info.h"
#include "malvirex/cu_list.h"

namespace malvirex {

class C_CUIniFile;

// A list member that is only made when it gets its first item; most chip
// items leave most of their lists empty. Until then it reads as an empty list.
template <typename List>
class LazyList {
 public:
  const List& Get() const { return list_ != nullptr ? *list_ : Empty(); }
  List* GetIfMade() { return list_.get(); }
  int32_t Count() const { return Get().Count(); }
  auto GetItemAt(int32_t index) const { return Get().GetItemAt(index); }
  const char* GetValueName(int32_t index, uint32_t* value) const {
    return Get().GetValueName(index, value);
  }

  template <typename T>
  uint32_t Add(T* item) {
    if (list_ == nullptr) list_ = std::make_unique<List>();
    return list_->Add(item);
  }
  // List::Load into the list; a load that adds nothing makes no list.
  int32_t Load(C_CUIniFile& file, const char* section, const char* key) {
    std::unique_ptr<List> list = list_ != nullptr ? std::move(list_) : std::make_unique<List>();
    const int32_t result = list->Load(file, section, key);
    if (list->Count() > 0) list_ = std::move(list);
    return result;
  }
  // Dropping the list is emptying it: a new one starts its identifiers at 1.
  void RemoveAll() { list_.reset(); }

 private:
  static const List& Empty() {
    static const List empty;
    return empty;
  }

  std::unique_ptr<List> list_;
};

class C_ChipItemInfo : public C_CUItem, public I_ChipItemPinInfo, public I_ChipItemICEInfo {
 public:
  class C_ReservedAddrRange : public C_CUItem, public I_ReservedAddrRange {
   public:
    C_ReservedAddrRange(uint32_t start_addr, uint32_t end_addr)
        : start_addr_(start_addr), end_addr_(end_addr) {}
    uint32_t GetStartAddr() override;
    uint32_t GetEndAddr() override;
    // Slot 3: destroy.
    virtual ~C_ReservedAddrRange();

   private:
    uint32_t start_addr_ = 0;
    uint32_t end_addr_ = 0;
  };

  class C_ReservedAddrRangeList : public C_CUList<C_ReservedAddrRange, I_ReservedAddrRange, 1> {
   public:
    C_ReservedAddrRangeList() = default;
    ~C_ReservedAddrRangeList() override;
  };

  struct C_ChipItemKeyMatrix : public C_CUItem {
    uint32_t first = 0;
    uint32_t second = 0;
  };
  using C_ChipItemKeyMatrixList = C_CUList<C_ChipItemKeyMatrix, C_ChipItemKeyMatrix, 1>;

  // Empty name, zero sizes, no ICE bytes, empty lists; the pin members hold
  // the defaults of an empty program information section.
  C_ChipItemInfo();
  C_ChipItemInfo(const C_ChipItemInfo&) = delete;
  C_ChipItemInfo& operator=(const C_ChipItemInfo&) = delete;

  // --- I_ChipItemPinInfo, slots 1 to 19 ---
  uint32_t GetInputPinCount() override;
  uint32_t GetOutputPinCount() override;
  uint32_t GetIOPinCount() override;
  uint32_t GetInputGroupPinCount() override;
  uint32_t GetOutputGroupPinCount() override;
  uint32_t GetKeyMatrixInputPinCount() override;
  uint32_t GetKeyMatrixOutputPinCount() override;
  uint32_t GetLimitedKeyMatrixCombination() override;
  uint32_t GetKeyMatrixCount() override;
  int32_t GetKeyMatrix(int32_t index, uint32_t* first, uint32_t* second) override;
  uint32_t GetLimitedDebounceTimeSelection() override;
  void GetKeyMatrixDebounceTimeRange(uint32_t* first, uint32_t* second) override;
  uint32_t GetKeyMatrixDebounceTimeCount() override;
  const char* GetKeyMatrixDebounceTime(int32_t index, uint32_t* value) override;
  void GetDirectTriggerDebounceTimeRange(uint32_t* first, uint32_t* second) override;
  uint32_t GetDirectTriggerDebounceTimeCount() override;
  const char* GetDirectTriggerDebounceTime(int32_t index, uint32_t* value) override;
  uint32_t GetMaxVolumeMeterPinCount() override;
  I_CUList<I_ChipItemIOPortInfo>* GetPortList(int32_t kind) override;

  // --- Slot 20: destroy. Frees the ICE bytes first, then lists and texts. ---
  virtual ~C_ChipItemInfo();

  // --- Slots 21 to 56 ---
  virtual const char* GetName();
  virtual uint32_t GetChipItemID();
  virtual uint32_t GetPhysicalROMSizeInternal();
  virtual uint32_t GetPhysicalROMSizeExternal();
  virtual uint32_t GetRandomCount();
  virtual uint32_t GetNeedSetRandomRange();
  virtual void GetRandomRange(uint32_t* first, uint32_t* second);
  virtual uint32_t GetRAMSize();
  virtual I_CUStringList* GetSynthLibNames();
  // UsedRAMBeforeUserRAM plus UsedRAMAfterUserRAM of the loaded synthesis
  // library of that name (ignoring case); 0 when none is loaded.
  virtual uint32_t GetSynthLibUsedRAM(const char* name);
  virtual I_CUList<I_ChipItemIOPortInfo>* GetKeyMatrixInputPorts();
  virtual I_CUList<I_ChipItemIOPortInfo>* GetKeyMatrixOutputPorts();
  virtual I_CUList<I_ChipItemIOPortInfo>* GetADCPinPorts();
  virtual I_CUList<I_ChipItemIOPortInfo>* GetDirectTriggerPorts();
  virtual I_CUList<I_ChipItemIOPortInfo>* GetOutputPinPorts();
  virtual I_CUList<I_ChipItemIOPortInfo>* GetSIMPinPorts();
  virtual I_CUList<I_ChipItemIOPortInfo>* GetIndependentPinPorts();
  // Type -1 general IR pins, 0 transmitter, 1 receiver, 2 wake-up: the list
  // of port kind type + 21, or null.
  virtual I_CUList<I_ChipItemIOPortInfo>* GetIRPorts(int32_t type);
  virtual uint32_t GetIRFunctionCapability();
  virtual int32_t GetIRCapabilityBit0();
  virtual int32_t GetIRCapabilityBit1();
  virtual int32_t GetIRCapabilityBit2();
  virtual I_CUList<I_ChipItemIOPortInfo>* GetSPIPinPorts();
  virtual uint32_t GetCapFunctionCapability();
  virtual I_CUList<I_ChipItemIOPortInfo>* GetCAPPinPorts();
  virtual I_CUList<I_ChipItemIOPortInfo>* GetRTPPinPorts();
  virtual I_CUList<I_ChipItemIOPortInfo>* GetLVDExternalPinPorts();
  virtual I_CUList<I_ChipItemIOPortInfo>* GetIRWakeupTimerSourcePorts();
  virtual uint32_t GetIRWakeupDelayTimeDefault();
  virtual uint32_t GetIRWakeupDelayTimeCount();
  // The entry's name with its value in *value; null (nothing stored) for an
  // index outside the list.
  virtual const char* GetIRWakeupDelayTime(int32_t index, uint32_t* value);
  virtual I_CUList<I_ChipItemIOPortInfo>* GetPWMPinPorts();
  virtual I_CUStringList* GetFirmwarePWMTimers();
  // The host walks the list and must not destroy it.
  virtual I_CUList<I_ReservedAddrRange>* GetReservedAddrRangeList();
  virtual I_CUList<I_ChipItemIOPortInfo>* GetADCChannels();
  // Distinct port names (case-sensitive) among the entries of the list, which
  // must not be null; 0 for an empty list.
  virtual uint32_t CountDistinctPortNames(I_CUList<I_ChipItemIOPortInfo>* ports);

  // --- I_ChipItemICEInfo (second table) ---
  const uint8_t* GetICEConfigData(uint32_t* count) override;
  const char* GetMiniUsbICEConfigData() override;

  // --- Not host-facing ---

  // Reads the chip item's section `name` (also the item's name; null gives
  // the empty name) and the program information section it names. Missing
  // sections and keys give the defaults silently. Always 1. Called once.
  int32_t Load(C_CUIniFile& file, const char* name);

  // The "SupportSynthLibConfig" value of the program information section.
  int32_t GetSupportSynthLibConfig() const { return support_synth_lib_config_; }

  const C_ChipItemKeyMatrixList& KeyMatrices() const { return key_matrices_.Get(); }
  const C_ReservedAddrRangeList& ReservedAddrRanges() const { return reserved_addr_ranges_.Get(); }
  const C_ChipItemValueNamePairList& KeyMatrixDebounceTimes() const {
    return key_matrix_debounce_times_.Get();
  }
  const C_ChipItemValueNamePairList& DirectTriggerDebounceTimes() const {
    return direct_trigger_debounce_times_.Get();
  }
  const C_ChipItemValueNamePairList& IRWakeupDelayTimes() const {
    return ir_wakeup_delay_times_.Get();
  }

  // ICE byte counts above this are taken as a malformed key (count 0, no
  // bytes) instead of an allocation of up to 4 GiB.
  static constexpr uint32_t kMaxICEConfigBytes = 0x10000;

 private:
  struct NumberPair {
    uint32_t first = 0;
    uint32_t second = 0;
  };

  // Reads the program information section of the item (pins, ports, key
  // matrix, debounce and IR wake-up times, synthesis libraries). Always 1.
  int32_t LoadProgramInfoSection(C_CUIniFile& file, const char* section);
  void LoadICEConfigData(C_CUIniFile& file, const char* section);
  void LoadReservedAddrRanges(C_CUIniFile& file, const char* section);
  // Reads the values of the kind's port key into pending_port_values_.
  void LoadPortList(C_CUIniFile& file, const char* section, int32_t kind);
  // Makes the port lists from the pending values, once.
  void MakePortLists();

  C_CUString name_;
  uint32_t chip_item_id_ = 0;
  uint32_t physical_rom_size_internal_ = 0;
  uint32_t physical_rom_size_external_ = 0;

  // Pin members.
  uint32_t input_pin_count_ = 0;
  uint32_t output_pin_count_ = 0;
  uint32_t io_pin_count_ = 0;
  uint32_t input_group_pin_count_ = 1;
  uint32_t output_group_pin_count_ = 1;
  uint32_t max_volume_meter_pin_count_ = 0;
  uint32_t limited_key_matrix_combination_ = 0;
  uint32_t key_matrix_input_pin_count_ = 4;
  uint32_t key_matrix_output_pin_count_ = 4;
  uint32_t limited_debounce_time_selection_ = 0;
  NumberPair key_matrix_debounce_time_range_;
  NumberPair direct_trigger_debounce_time_range_;
  uint32_t random_count_ = 0;
  uint32_t need_set_random_range_ = 0;
  NumberPair random_range_;
  LazyList<C_ChipItemKeyMatrixList> key_matrices_;
  LazyList<C_ChipItemValueNamePairList> key_matrix_debounce_times_;
  LazyList<C_ChipItemValueNamePairList> direct_trigger_debounce_times_;

  uint32_t ram_size_ = 0;

  C_CUStringList synth_lib_names_;
  int32_t support_synth_lib_config_ = 0;
  // The port values that Load read, each as its kind's PortKindSlot byte,
  // the text and a NUL, until the first request for a port list turns them
  // into the lists. A walk that never asks for ports then costs a few bytes
  // per value instead of two objects.
  std::string pending_port_values_;
  // By PortKindSlot: the lists whose keys gave entries. The other kinds get
  // an element of empty_port_lists_, made for all of them the first time one
  // is asked for; a section names only some of the keys. Either way a kind's
  // list keeps its address while the item lives.
  std::unique_ptr<C_ChipItemIOPortInfoList> port_lists_[kPortKindCount];
  std::unique_ptr<EmptyIOPortList[]> empty_port_lists_;

  std::unique_ptr<uint8_t[]> ice_config_data_;
  uint32_t ice_config_count_ = 0;
  C_CUString mini_usb_ice_config_data_;
  LazyList<C_ReservedAddrRangeList> reserved_addr_ranges_;
  // What GetReservedAddrRangeList hands out while the item has no ranges.
  std::unique_ptr<EmptyItemList<I_ReservedAddrRange>> empty_reserved_addr_ranges_;

  C_CUStringList firmware_pwm_timers_;
  uint32_t ir_function_capability_ = 0;
  uint32_t cap_function_capability_ = 0;
  uint32_t ir_wakeup_delay_time_default_ = 198765;
  LazyList<C_ChipItemValueNamePairList> ir_wakeup_delay_times_;
};

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_CHIP_ITEM_INFO_H_
