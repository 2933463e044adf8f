// The pin, port and key-matrix description of one chip item, handed to the
// host through the chip item observer's GetInterface (identifier 3).
//
// The operations are called through their virtual slots; their order below is
// part of the binary contract and must never change. The interfaces have no
// virtual destructor: the implementation adds its own after these slots.
//
// Everything returned (port lists, port entries, texts) belongs to the chip
// item and stays valid while the chip information manager that loaded it
// lives. The host never releases or destroys any of it.
#ifndef MALVIREX_CHIP_ITEM_PIN_INFO_H_
#define MALVIREX_CHIP_ITEM_PIN_INFO_H_

#include <cstdint>

template <typename TI>
class I_CUList;

// One port entry: "name, number1, number2, number3, number4, direction, text".
class I_ChipItemIOPortInfo {
 public:
  virtual const char* GetName() = 0;
  virtual uint8_t GetNumber1() = 0;
  virtual uint8_t GetNumber2() = 0;
  virtual uint16_t GetNumber3() = 0;
  virtual uint16_t GetNumber4() = 0;
  // 1 "IN", 2 "OUT", 3 "INTERNAL", 0 anything else.
  virtual int32_t GetDirection() = 0;
  virtual const char* GetText() = 0;

 protected:
  ~I_ChipItemIOPortInfo() = default;
};

// Index operations take a signed index; a negative index or one not below the
// count gives the failure result (0 or null) and stores nothing.
class I_ChipItemPinInfo {
 public:
  virtual uint32_t GetInputPinCount() = 0;
  virtual uint32_t GetOutputPinCount() = 0;
  virtual uint32_t GetIOPinCount() = 0;
  virtual uint32_t GetInputGroupPinCount() = 0;
  virtual uint32_t GetOutputGroupPinCount() = 0;
  virtual uint32_t GetKeyMatrixInputPinCount() = 0;
  virtual uint32_t GetKeyMatrixOutputPinCount() = 0;
  // Non-zero when only the combinations of GetKeyMatrix are allowed.
  virtual uint32_t GetLimitedKeyMatrixCombination() = 0;
  virtual uint32_t GetKeyMatrixCount() = 0;
  // 1 with the combination's two numbers stored; 0 (nothing stored) for an
  // index outside the list.
  virtual int32_t GetKeyMatrix(int32_t index, uint32_t* first, uint32_t* second) = 0;
  // Non-zero when the debounce times are a fixed selection (the lists)
  // rather than a range.
  virtual uint32_t GetLimitedDebounceTimeSelection() = 0;
  virtual void GetKeyMatrixDebounceTimeRange(uint32_t* first, uint32_t* second) = 0;
  virtual uint32_t GetKeyMatrixDebounceTimeCount() = 0;
  // The entry's name with its value in *value; null (nothing stored) for an
  // index outside the list.
  virtual const char* GetKeyMatrixDebounceTime(int32_t index, uint32_t* value) = 0;
  virtual void GetDirectTriggerDebounceTimeRange(uint32_t* first, uint32_t* second) = 0;
  virtual uint32_t GetDirectTriggerDebounceTimeCount() = 0;
  virtual const char* GetDirectTriggerDebounceTime(int32_t index, uint32_t* value) = 0;
  virtual uint32_t GetMaxVolumeMeterPinCount() = 0;
  // The port list of that kind, or null for a kind without a list.
  virtual I_CUList<I_ChipItemIOPortInfo>* GetPortList(int32_t kind) = 0;

 protected:
  ~I_ChipItemPinInfo() = default;
};

#endif  // MALVIREX_CHIP_ITEM_PIN_INFO_H_
