// Port entries, port lists and value-name pairs of the chip database, and
// the port kinds of a chip item's program information section.
//
// A port entry is one value "name, n1, n2, n3, n4, direction, text" of a
// numbered port key; a value-name pair one value "value, name" of a numbered
// key such as the debounce times. Lists own their entries; entries and their
// texts live as long as the list. Not thread-safe.
#ifndef MALVIREX_CHIPDB_CHIP_ITEM_PORTS_H_
#define MALVIREX_CHIPDB_CHIP_ITEM_PORTS_H_

#include <cstdint>

#include "chipdb/key_schema.h"
#include "common/cu_item.h"
#include "common/cu_list.h"
#include "common/cu_string.h"
#include "malvirex/chip_item_pin_info.h"
#include "malvirex/constants.h"

namespace malvirex {

class C_CUIniFile;
class C_CUStringList;

class C_ChipItemIOPortInfo : public C_CUItem, public I_ChipItemIOPortInfo {
 public:
  C_ChipItemIOPortInfo() = default;
  // Fills the entry from one port value (see the file comment); missing or
  // malformed numbers give 0 or the digits parsed before the bad character.
  explicit C_ChipItemIOPortInfo(const char* value);
  C_ChipItemIOPortInfo(const C_ChipItemIOPortInfo&) = delete;
  C_ChipItemIOPortInfo& operator=(const C_ChipItemIOPortInfo&) = delete;

  // I_ChipItemIOPortInfo, in slot order.
  const char* GetName() override;
  uint8_t GetNumber1() override;
  uint8_t GetNumber2() override;
  uint16_t GetNumber3() override;
  uint16_t GetNumber4() override;
  int32_t GetDirection() override;
  const char* GetText() override;
  // Slot 8: destroy.
  virtual ~C_ChipItemIOPortInfo();

 private:
  C_CUString name_;
  uint8_t number1_ = 0;
  uint8_t number2_ = 0;
  uint16_t number3_ = 0;
  uint16_t number4_ = 0;
  int32_t direction_ = 0;
  C_CUString text_;
};

class C_ChipItemIOPortInfoList : public C_CUList<C_ChipItemIOPortInfo, I_ChipItemIOPortInfo, 1> {
 public:
  C_ChipItemIOPortInfoList() = default;
  ~C_ChipItemIOPortInfoList() override;

  // Appends one entry per value of key1, key2 ... of the section (read with
  // error reports; a missing section or key adds nothing). Never fails.
  void Load(C_CUIniFile& file, const char* section, const char* key);

  // The values that Load reads, one per entry, appended to `values`.
  static void ReadValues(C_CUIniFile& file, const char* section, const char* key,
                         C_CUStringList& values);
};

// The number of different port names (case-sensitive) among the entries of
// the list; 0 for an empty list. The list must not be null. Walks nothing:
// the list's cursor is left alone.
uint32_t CountDistinctPortNamesOf(I_CUList<I_ChipItemIOPortInfo>& ports);

// What an empty list of the family answers, in the same slots, in a sixth of
// its size: the list a chip item hands out for one of its lists that its
// section left empty. It belongs to the item, so the host may only AddRef
// and Release it in balanced pairs; a Release below that leaves it alive.
template <typename TI>
class EmptyItemList final : public I_CUList<TI> {
 public:
  EmptyItemList() = default;
  EmptyItemList(const EmptyItemList&) = delete;
  EmptyItemList& operator=(const EmptyItemList&) = delete;

  int32_t GetCount() override { return 0; }
  void Reset() override { cursor_ = -1; }
  void ResetToEnd() override { cursor_ = 0; }
  TI* GetNext() override { return nullptr; }
  TI* GetPrev() override { return nullptr; }
  TI* GetAt(int32_t) override { return nullptr; }
  TI* FindById(uint32_t) override { return nullptr; }
  void AddRef() override { ++ref_count_; }
  void Release() override { --ref_count_; }
  // Slot 10, as in every list: destroy.
  virtual ~EmptyItemList() = default;

  int32_t GetCursor() const { return cursor_; }
  int32_t GetRefCount() const { return ref_count_; }

 private:
  int32_t ref_count_ = 1;
  int32_t cursor_ = -1;
};

using EmptyIOPortList = EmptyItemList<I_ChipItemIOPortInfo>;

struct C_ChipItemValueNamePair : public C_CUItem {
  uint32_t value = 0;
  C_CUString name;
};

class C_ChipItemValueNamePairList
    : public C_CUList<C_ChipItemValueNamePair, C_ChipItemValueNamePair, 1> {
 public:
  C_ChipItemValueNamePairList() = default;
  ~C_ChipItemValueNamePairList() override;

  // Appends one pair per value of key1, key2 ... of the section (read with
  // error reports): field 1 the value (0 when empty), field 2 the name. Then
  // pads with pairs of value 0 and an empty name up to the minimum count.
  // Earlier pairs stay. Always 1.
  int32_t Load(C_CUIniFile& file, const char* section, const char* key);

  // The pair's name with its value in *value (when value is not null); null
  // (nothing stored) for an index that is negative or not below the count.
  // The text belongs to the list.
  const char* GetValueName(int32_t index, uint32_t* value) const;

  int32_t GetMinCount() const { return min_count_; }
  void SetMinCount(int32_t min_count) { min_count_ = min_count; }

 private:
  int32_t min_count_ = 0;
};

// Port kinds (malvirex/constants.h): only kinds with a key (kPortKinds of
// the key tables) are ever filled or handed out.
// The index of the kind in kPortKinds, or -1 for a kind without a key.
int32_t PortKindSlot(int32_t kind);

// The key that fills the list of the kind, or null for a kind without a list.
// The IR kinds 20 to 23 give "IR%sPinPort" formatted with "", "Tx", "Rx"
// and "Wakeup". The text is static.
const char* PortKindKey(int32_t kind);

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_CHIP_ITEM_PORTS_H_
