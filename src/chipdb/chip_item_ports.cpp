// Port entries and value-name pairs, and the part of C_ChipItemInfo that
// its program information section fills: pins, ports, key matrix, debounce
// and IR wake-up times, synthesis libraries.
#include "chipdb/chip_item_ports.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "chipdb/chip_item_info.h"
#include "chipdb/key_readers.h"
#include "chipdb/key_schema.h"
#include "chipdb/synth_lib_info.h"
#include "common/cu_string_list.h"
#include "common/fields.h"
#include "config/ini_file.h"
#include "malvirex/constants.h"
#include "os/text.h"

namespace malvirex {

namespace {

// Maps the direction word to a number without regard to case, so "in" and "IN" both give 1. An
// empty field and an unknown word both give 0.
int32_t DirectionOf(std::string_view field) {
  if (CompareNoCase(field, "IN") == 0) return 1;
  if (CompareNoCase(field, "OUT") == 0) return 2;
  if (CompareNoCase(field, "INTERNAL") == 0) return 3;
  return 0;
}

// The return value of ParseNumberView is not looked at. value starts at 0, so a field from which
// nothing could be stored gives 0 instead of an error.
uint32_t NumberOf(std::string_view field) {
  uint32_t value = 0;
  ParseNumberView(field, &value);
  return value;
}

}  // namespace

// A chip item's ports are read in the thousands: the fields are cut out in
// one walk, without a tokenizer's copies.
C_ChipItemIOPortInfo::C_ChipItemIOPortInfo(const char* value) {
  // The array starts as seven empty views, so a value with fewer fields leaves the rest empty:
  // their numbers and the direction become 0 and the text stays empty. The views point into value,
  // which is why the members take copies.
  std::string_view fields[7];
  SplitFields(value, fields, 7);
  name_.assign(fields[0]);
  // Blanks around the name would make equal names differ when CountDistinctPortNamesOf compares
  // them. The text field is kept as SplitFields cut it.
  name_.Trim();
  // The casts keep the low bits: 300 in an 8-bit field becomes 44, and 65537 in a 16-bit field
  // becomes 1.
  number1_ = static_cast<uint8_t>(NumberOf(fields[1]));
  number2_ = static_cast<uint8_t>(NumberOf(fields[2]));
  number3_ = static_cast<uint16_t>(NumberOf(fields[3]));
  number4_ = static_cast<uint16_t>(NumberOf(fields[4]));
  direction_ = DirectionOf(fields[5]);
  text_.assign(fields[6]);
}

C_ChipItemIOPortInfo::~C_ChipItemIOPortInfo() = default;

const char* C_ChipItemIOPortInfo::GetName() { return name_.c_str(); }
uint8_t C_ChipItemIOPortInfo::GetNumber1() { return number1_; }
uint8_t C_ChipItemIOPortInfo::GetNumber2() { return number2_; }
uint16_t C_ChipItemIOPortInfo::GetNumber3() { return number3_; }
uint16_t C_ChipItemIOPortInfo::GetNumber4() { return number4_; }
int32_t C_ChipItemIOPortInfo::GetDirection() { return direction_; }
const char* C_ChipItemIOPortInfo::GetText() { return text_.c_str(); }

C_ChipItemIOPortInfoList::~C_ChipItemIOPortInfoList() = default;

// Reads just the raw texts. Load turns them into entries at once, while
// C_ChipItemInfo::LoadPortList stores them as text and leaves the entries to MakePortLists. Both
// read through this method, so they see the same values and give the same reports.
void C_ChipItemIOPortInfoList::ReadValues(C_CUIniFile& file, const char* section, const char* key,
                                          C_CUStringList& values) {
  file.ReadList(section, key, values, kCheckKindText, kListReportMode);
}

void C_ChipItemIOPortInfoList::Load(C_CUIniFile& file, const char* section, const char* key) {
  C_CUStringList values;
  ReadValues(file, section, key, values);
  // Room for the old and the new entries is made in one step, so the loop does not regrow the
  // array again and again. Entries already in the list stay.
  ItemArray().reserve(ItemArray().size() + static_cast<std::size_t>(values.Count()));
  for (int32_t i = 0; i < values.Count(); ++i) {
    Add(new C_ChipItemIOPortInfo(values.StringAt(i)));
  }
}

// The set keeps one copy of each name, so its size is the answer: "PA", "pa" and "PA" give 2.
// Entries are fetched by index because GetNext would work through the list's cursor.
uint32_t CountDistinctPortNamesOf(I_CUList<I_ChipItemIOPortInfo>& ports) {
  std::set<std::string> names;
  const int32_t count = ports.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    I_ChipItemIOPortInfo* port = ports.GetAt(i);
    // A null entry counts for nothing, while an entry with a null name counts as one with an empty
    // name. All such entries together add 1.
    if (port == nullptr) continue;
    const char* name = port->GetName();
    names.insert(name != nullptr ? name : "");
  }
  return static_cast<uint32_t>(names.size());
}

C_ChipItemValueNamePairList::~C_ChipItemValueNamePairList() = default;

// The padding loop compares the whole list with min_count_, so earlier pairs count too: with a
// minimum of 3 and one pair read into an empty list, two blank pairs follow. SetMinCount has to
// come before this call to have an effect on it.
int32_t C_ChipItemValueNamePairList::Load(C_CUIniFile& file, const char* section, const char* key) {
  C_CUStringList values;
  file.ReadList(section, key, values, kCheckKindText, kListReportMode);
  for (int32_t i = 0; i < values.Count(); ++i) {
    C_CUTokenizer fields(values.StringAt(i));
    auto* pair = new C_ChipItemValueNamePair;
    const char* value_field = fields.GetToken(1);
    // An empty field skips the parse and leaves the pair's initial 0. The pair is added all the
    // same, with its name from field 2.
    if (value_field[0] != '\0') ParseNumber(value_field, &pair->value);
    pair->name = fields.GetToken(2);
    Add(pair);
  }
  while (Count() < min_count_) Add(new C_ChipItemValueNamePair);
  return 1;
}

// The returned pointer also tells success: a padded pair gives an empty text, an index without a
// pair gives null. Test for null, not for an empty name, to find the end of the list.
const char* C_ChipItemValueNamePairList::GetValueName(int32_t index, uint32_t* value) const {
  const C_ChipItemValueNamePair* pair = GetItemAt(index);
  if (pair == nullptr) return nullptr;
  if (value != nullptr) *value = pair->value;
  return pair->name.c_str();
}

// Searches kPortKinds from the front. LoadPortList calls it only after PortKindSlot has accepted
// the kind, so there the search finds an entry.
const char* PortKindKey(int32_t kind) {
  for (const PortKindEntry& entry : kPortKinds) {
    if (entry.kind == kind) return KeyName(entry.key);
  }
  return nullptr;
}

// Replaces a search through kPortKinds by one table access. The table is built on the first call,
// and the language runs that initialisation once even if threads arrive together. Each kind in
// kPortKinds must lie between 0 and kPortKindLimit - 1, and a slot must fit int8_t, so 127 is the
// highest.
int32_t PortKindSlot(int32_t kind) {
  static const std::array<int8_t, kPortKindLimit> kSlots = [] {
    std::array<int8_t, kPortKindLimit> slots{};
    // Slot 0 is a real slot, so a zero-filled array could not mark the kinds without a key.
    slots.fill(-1);
    for (int32_t slot = 0; slot < kPortKindCount; ++slot) {
      slots[static_cast<std::size_t>(kPortKinds[slot].kind)] = static_cast<int8_t>(slot);
    }
    return slots;
  }();
  // The test must come before the table access, because GetPortList passes its caller's kind on
  // unchecked.
  if (kind < 0 || kind >= kPortKindLimit) return -1;
  return kSlots[static_cast<std::size_t>(kind)];
}
// --- C_ChipItemInfo: the program information section ---

namespace {

// The order in which the section's port keys are read. It matters only for
// the reports the list reads may give.
constexpr int32_t kPortKindsAfterSupportSynthLibConfig[] = {
    kPortKindKeyMatrixInput, kPortKindKeyMatrixOutput, kPortKindADCPin,  kPortKindADCChannel,
    kPortKindDirectTrigger,  kPortKindOutputPin,       kPortKindSIMPin,  kPortKindIndependentPin,
    kPortKindIRPin,          kPortKindIRTxPin,         kPortKindIRRxPin, kPortKindIRWakeupPin,
    kPortKindPWMPin};
// LoadProgramInfoSection reads the kinds named in these three arrays, each array at its own point
// among the other keys. A new kind needs a place in exactly one of them: in none it is not read
// there, in two its values are stored twice. It also needs an entry in kPortKinds, since
// LoadPortList skips a kind without a slot.
constexpr int32_t kPortKindsAfterIRFunctionCapability[] = {kPortKindSPIPin, kPortKindI2CPin};
constexpr int32_t kPortKindsAfterCapFunctionCapability[] = {kPortKindCAPPin,
                                                            kPortKindCapWakeupTimerSourcePin,
                                                            kPortKindLRCWakeupTimerPin,
                                                            kPortKindRTPPin,
                                                            kPortKindLVDExternalPin,
                                                            kPortKindIRWakeupTimerSourcePin,
                                                            kPortKindUARTTransmitterPin,
                                                            kPortKindUARTReceiverPin,
                                                            kPortKindSerialLEDOneWire,
                                                            kPortKindSerialLEDTwoWire,
                                                            kPortKindSPIFlashVSSControl};

// GetIRPorts' type -1, 0, 1, 2 are the port kinds 20 to 23.
constexpr int64_t kIRPortTypeToKind = 21;

}  // namespace

// Collects the port values of one kind as text in pending_port_values_, without building entries.
// An item whose ports nobody asks for then costs one string instead of thousands of objects;
// MakePortLists does the rest on demand. A kind without a slot adds nothing.
void C_ChipItemInfo::LoadPortList(C_CUIniFile& file, const char* section, int32_t kind) {
  const int32_t slot = PortKindSlot(kind);
  if (slot < 0) return;
  C_CUStringList values;
  C_ChipItemIOPortInfoList::ReadValues(file, section, PortKindKey(kind), values);
  for (int32_t i = 0; i < values.Count(); ++i) {
    // The slot byte comes first and may itself be 0, so a reader has to step over it before it
    // looks for the NUL that ends the text.
    pending_port_values_ += static_cast<char>(slot);
    pending_port_values_ += values.StringAt(i);
    pending_port_values_ += '\0';
  }
}

// Works in two walks over the same buffer: the first counts the values per slot, the second builds
// the entries. GetPortList calls this each time, so the early return is the usual path once the
// lists are made.
void C_ChipItemInfo::MakePortLists() {
  if (pending_port_values_.empty()) return;
  const char* const begin = pending_port_values_.data();
  const char* const end = begin + pending_port_values_.size();
  // Each value is its slot's byte, the text and a NUL.
  std::array<std::size_t, kPortKindCount> counts{};
  // The text starts at p + 1, and the step covers the slot byte, the text and its NUL. For slot 3
  // with the text "P1" the bytes are 3, 'P', '1', 0: strlen gives 2 and p moves on by 4.
  for (const char* p = begin; p < end; p += std::strlen(p + 1) + 2) {
    // A plain char may be signed, so the byte goes through unsigned char before it serves as an
    // index. LoadPortList wrote it from a valid slot, which keeps it inside counts.
    ++counts[static_cast<unsigned char>(*p)];
  }
  // Made aside, so that running out of memory halfway leaves the values
  // pending and no list half filled.
  std::array<std::unique_ptr<C_ChipItemIOPortInfoList>, kPortKindCount> lists;
  for (std::size_t slot = 0; slot < lists.size(); ++slot) {
    // A slot without pending values gets no new list. Whatever port_lists_ already holds for it
    // stays.
    if (counts[slot] == 0) continue;
    lists[slot] = std::make_unique<C_ChipItemIOPortInfoList>();
    lists[slot]->ItemArray().reserve(counts[slot]);
  }
  for (const char* p = begin; p < end; p += std::strlen(p + 1) + 2) {
    // The first walk counted this value, so the list of its slot exists. Both walks must step in
    // the same way for that to hold.
    lists[static_cast<unsigned char>(*p)]->Add(new C_ChipItemIOPortInfo(p + 1));
  }
  for (std::size_t slot = 0; slot < lists.size(); ++slot) {
    // Only finished lists are moved in. A list made earlier for the slot is replaced, not
    // extended, so pointers that GetPortList gave out for it must not be used afterwards.
    if (lists[slot] != nullptr) port_lists_[slot] = std::move(lists[slot]);
  }
  // The swap gives the buffer back, where clear() would normally keep its capacity. The empty
  // string also tells the next call that nothing is left to do.
  std::string().swap(pending_port_values_);
}

// Fills the members key by key and returns 1 in every case. Two of the numbers decide which keys
// are read next, so limited_key_matrix_combination_ and limited_debounce_time_selection_ must be
// read before the tests on them. Port values are only collected here; GetPortList has the lists
// built.
int32_t C_ChipItemInfo::LoadProgramInfoSection(C_CUIniFile& file, const char* section) {
  ReadNumber(file, section, PinKey::kInputPinCount, &input_pin_count_);
  ReadNumber(file, section, PinKey::kOutputPinCount, &output_pin_count_);
  ReadNumber(file, section, PinKey::kIOPinCount, &io_pin_count_);
  ReadNumber(file, section, PinKey::kInputGroupPinCount, &input_group_pin_count_);
  ReadNumber(file, section, PinKey::kOutputGroupPinCount, &output_group_pin_count_);
  ReadNumber(file, section, PinKey::kKeyMatrixInputPinCount, &key_matrix_input_pin_count_);
  ReadNumber(file, section, PinKey::kKeyMatrixOutputPinCount, &key_matrix_output_pin_count_);
  ReadNumber(file, section, PinKey::kMaxVolumeMeterPinCount, &max_volume_meter_pin_count_);

  ReadNumber(file, section, PinKey::kLimitedKeyMatrixCombination, &limited_key_matrix_combination_);
  // With 0 the combinations are not read at all, so a freshly made item then reports a
  // GetKeyMatrixCount of 0.
  if (limited_key_matrix_combination_ != 0) {
    C_CUStringList values;
    file.ReadList(section, KeyName(PinKey::kKeyMatrix), values, kCheckKindText, kListReportMode);
    for (int32_t i = 0; i < values.Count(); ++i) {
      C_CUTokenizer fields(values.StringAt(i));
      auto* combination = new C_ChipItemKeyMatrix;
      const char* first = fields.GetToken(1);
      // An empty field is not parsed and the member keeps its initial value. The combination is
      // added even then, so the indexes of GetKeyMatrix match the order of the values read.
      if (first[0] != '\0') ParseNumber(first, &combination->first);
      const char* second = fields.GetToken(2);
      if (second[0] != '\0') ParseNumber(second, &combination->second);
      key_matrices_.Add(combination);
    }
  }

  ReadNumber(file, section, PinKey::kLimitedDebounceTimeSelection,
             &limited_debounce_time_selection_);
  // A nonzero number reads the two lists of value-name pairs, 0 reads the two number ranges
  // instead. The group not read keeps what it held, so callers need
  // GetLimitedDebounceTimeSelection to know which getters carry data from the section.
  if (limited_debounce_time_selection_ != 0) {
    key_matrix_debounce_times_.Load(file, section, KeyName(PinKey::kKeyMatrixDebounceTime));
    direct_trigger_debounce_times_.Load(file, section, KeyName(PinKey::kDirectTriggerDebounceTime));
  } else {
    ReadNumberPair(file, section, KeyName(PinKey::kKeyMatrixDebounceTimeRange),
                   &key_matrix_debounce_time_range_.first, 0,
                   &key_matrix_debounce_time_range_.second, 0);
    ReadNumberPair(file, section, KeyName(PinKey::kDirectTriggerDebounceTimeRange),
                   &direct_trigger_debounce_time_range_.first, 0,
                   &direct_trigger_debounce_time_range_.second, 0);
  }

  ReadNumber(file, section, PinKey::kRandomCount, &random_count_);
  ReadNumber(file, section, PinKey::kNeedSetRandomRange, &need_set_random_range_);
  ReadNumberPair(file, section, KeyName(PinKey::kRandomRange), &random_range_.first, 0,
                 &random_range_.second, 0);

  {
    C_CUStringList names;
    file.ReadList(section, KeyName(PinKey::kSynthesisLibrary), names, kCheckKindText,
                  kListReportMode);
    // This manager is reached through a process-wide accessor and is not a member of the item. The
    // item keeps just the names, and GetSynthLibUsedRAM looks the libraries up there, so they have
    // to be loaded along with the item.
    C_SynthLibInfoMgr& libraries = ProcessSynthLibInfoMgr();
    for (int32_t i = 0; i < names.Count(); ++i) {
      const char* name = names.StringAt(i);
      synth_lib_names_.Add(name);
      // The name stays in synth_lib_names_ whatever comes of this call. If the manager ends up
      // without such a library, GetSynthLibUsedRAM answers 0 for it.
      libraries.LoadByName(file, name);
    }
  }

  support_synth_lib_config_ = file.GetInt(section, KeyName(PinKey::kSupportSynthLibConfig),
                                          KeyIntDefault(PinKey::kSupportSynthLibConfig));

  for (int32_t kind : kPortKindsAfterSupportSynthLibConfig) LoadPortList(file, section, kind);

  {
    C_CUString timers;
    file.ReadValue(section, KeyName(PinKey::kFirmwarePWMTimer), timers, kCheckKindText,
                   kReportModeSilent);
    // The timers stand in one value under a single key, unlike the port keys with their many
    // values, so the text is cut into list entries here.
    SplitToList(timers.c_str(), firmware_pwm_timers_);
  }

  ReadNumber(file, section, PinKey::kIRFunctionCapability, &ir_function_capability_);
  for (int32_t kind : kPortKindsAfterIRFunctionCapability) LoadPortList(file, section, kind);
  ReadNumber(file, section, PinKey::kCapFunctionCapability, &cap_function_capability_);
  for (int32_t kind : kPortKindsAfterCapFunctionCapability) LoadPortList(file, section, kind);
  // The string grew value by value and may hold spare room. It can stay in memory until the first
  // GetPortList, so the excess is offered back now.
  pending_port_values_.shrink_to_fit();

  ReadNumber(file, section, PinKey::kIRWakeupDelayTimeDefault, &ir_wakeup_delay_time_default_);
  // Load appends behind the pairs already present, so without this step a second reading would
  // repeat the delay times.
  ir_wakeup_delay_times_.RemoveAll();
  ir_wakeup_delay_times_.Load(file, section, KeyName(PinKey::kIRWakeupDelayTime));
  return 1;
}

uint32_t C_ChipItemInfo::GetInputPinCount() { return input_pin_count_; }
uint32_t C_ChipItemInfo::GetOutputPinCount() { return output_pin_count_; }
uint32_t C_ChipItemInfo::GetIOPinCount() { return io_pin_count_; }
uint32_t C_ChipItemInfo::GetInputGroupPinCount() { return input_group_pin_count_; }
uint32_t C_ChipItemInfo::GetOutputGroupPinCount() { return output_group_pin_count_; }
uint32_t C_ChipItemInfo::GetKeyMatrixInputPinCount() { return key_matrix_input_pin_count_; }
uint32_t C_ChipItemInfo::GetKeyMatrixOutputPinCount() { return key_matrix_output_pin_count_; }
uint32_t C_ChipItemInfo::GetLimitedKeyMatrixCombination() {
  return limited_key_matrix_combination_;
}
uint32_t C_ChipItemInfo::GetKeyMatrixCount() {
  return static_cast<uint32_t>(key_matrices_.Count());
}

// Either pointer may be null if only one number is wanted. For an index without a combination the
// answer is 0 and both targets stay untouched.
int32_t C_ChipItemInfo::GetKeyMatrix(int32_t index, uint32_t* first, uint32_t* second) {
  const C_ChipItemKeyMatrix* combination = key_matrices_.GetItemAt(index);
  if (combination == nullptr) return 0;
  if (first != nullptr) *first = combination->first;
  if (second != nullptr) *second = combination->second;
  return 1;
}

uint32_t C_ChipItemInfo::GetLimitedDebounceTimeSelection() {
  return limited_debounce_time_selection_;
}

void C_ChipItemInfo::GetKeyMatrixDebounceTimeRange(uint32_t* first, uint32_t* second) {
  if (first != nullptr) *first = key_matrix_debounce_time_range_.first;
  if (second != nullptr) *second = key_matrix_debounce_time_range_.second;
}

// Blank pairs that Load added to reach the list's minimum are counted too, so this can exceed the
// number of values read from the section.
uint32_t C_ChipItemInfo::GetKeyMatrixDebounceTimeCount() {
  return static_cast<uint32_t>(key_matrix_debounce_times_.Count());
}

const char* C_ChipItemInfo::GetKeyMatrixDebounceTime(int32_t index, uint32_t* value) {
  return key_matrix_debounce_times_.GetValueName(index, value);
}

void C_ChipItemInfo::GetDirectTriggerDebounceTimeRange(uint32_t* first, uint32_t* second) {
  if (first != nullptr) *first = direct_trigger_debounce_time_range_.first;
  if (second != nullptr) *second = direct_trigger_debounce_time_range_.second;
}

uint32_t C_ChipItemInfo::GetDirectTriggerDebounceTimeCount() {
  return static_cast<uint32_t>(direct_trigger_debounce_times_.Count());
}

const char* C_ChipItemInfo::GetDirectTriggerDebounceTime(int32_t index, uint32_t* value) {
  return direct_trigger_debounce_times_.GetValueName(index, value);
}

uint32_t C_ChipItemInfo::GetMaxVolumeMeterPinCount() { return max_volume_meter_pin_count_; }

// Null means that the kind has no key; a known kind without ports gives an empty list instead, so
// callers can walk the result after one null check. The first call for a known kind builds the
// lists of all kinds, and it must do so before port_lists_ is looked at. The item keeps ownership
// and no AddRef is done for the caller.
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetPortList(int32_t kind) {
  const int32_t slot = PortKindSlot(kind);
  if (slot < 0) return nullptr;
  MakePortLists();
  if (port_lists_[slot] != nullptr) return port_lists_[slot].get();
  if (empty_port_lists_ == nullptr) {
    // One allocation serves all slots and is made only when a first empty list is needed. Each
    // slot has its own object, so cursor and reference count are not shared between kinds.
    empty_port_lists_ = std::make_unique<EmptyIOPortList[]>(kPortKindCount);
  }
  return &empty_port_lists_[slot];
}

uint32_t C_ChipItemInfo::GetRandomCount() { return random_count_; }
uint32_t C_ChipItemInfo::GetNeedSetRandomRange() { return need_set_random_range_; }

void C_ChipItemInfo::GetRandomRange(uint32_t* first, uint32_t* second) {
  if (first != nullptr) *first = random_range_.first;
  if (second != nullptr) *second = random_range_.second;
}

I_CUStringList* C_ChipItemInfo::GetSynthLibNames() { return &synth_lib_names_; }

// The answer 0 stands both for a library without RAM use and for a name the manager does not know.
uint32_t C_ChipItemInfo::GetSynthLibUsedRAM(const char* name) {
  C_SynthLibInfo* library = ProcessSynthLibInfoMgr().FindByName(name);
  if (library == nullptr) return 0;
  return library->GetUsedRAMBeforeUserRAM() + library->GetUsedRAMAfterUserRAM();
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetKeyMatrixInputPorts() {
  return GetPortList(kPortKindKeyMatrixInput);
}
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetKeyMatrixOutputPorts() {
  return GetPortList(kPortKindKeyMatrixOutput);
}
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetADCPinPorts() {
  return GetPortList(kPortKindADCPin);
}
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetDirectTriggerPorts() {
  return GetPortList(kPortKindDirectTrigger);
}
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetOutputPinPorts() {
  return GetPortList(kPortKindOutputPin);
}
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetSIMPinPorts() {
  return GetPortList(kPortKindSIMPin);
}
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetIndependentPinPorts() {
  return GetPortList(kPortKindIndependentPin);
}

// Type -1 becomes kind 20 and type 2 becomes kind 23. The range test is on the kind, not the type,
// and must precede the narrowing cast; GetPortList then gives null for a kind without a key.
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetIRPorts(int32_t type) {
  // Widened so that a type near the top of the range cannot overflow.
  const int64_t kind = static_cast<int64_t>(type) + kIRPortTypeToKind;
  if (kind < 0 || kind >= kPortKindLimit) return nullptr;
  return GetPortList(static_cast<int32_t>(kind));
}

uint32_t C_ChipItemInfo::GetIRFunctionCapability() { return ir_function_capability_; }
// Each of the three methods tests one bit and answers 1 or 0. A capability of 5 gives 1 for bit 0,
// 0 for bit 1 and 1 for bit 2.
int32_t C_ChipItemInfo::GetIRCapabilityBit0() { return (ir_function_capability_ & 1u) != 0; }
int32_t C_ChipItemInfo::GetIRCapabilityBit1() { return (ir_function_capability_ & 2u) != 0; }
int32_t C_ChipItemInfo::GetIRCapabilityBit2() { return (ir_function_capability_ & 4u) != 0; }

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetSPIPinPorts() {
  return GetPortList(kPortKindSPIPin);
}

uint32_t C_ChipItemInfo::GetCapFunctionCapability() { return cap_function_capability_; }

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetCAPPinPorts() {
  return GetPortList(kPortKindCAPPin);
}
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetRTPPinPorts() {
  return GetPortList(kPortKindRTPPin);
}
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetLVDExternalPinPorts() {
  return GetPortList(kPortKindLVDExternalPin);
}
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetIRWakeupTimerSourcePorts() {
  return GetPortList(kPortKindIRWakeupTimerSourcePin);
}

uint32_t C_ChipItemInfo::GetIRWakeupDelayTimeDefault() { return ir_wakeup_delay_time_default_; }
uint32_t C_ChipItemInfo::GetIRWakeupDelayTimeCount() {
  return static_cast<uint32_t>(ir_wakeup_delay_times_.Count());
}
// Valid indexes run from 0 to GetIRWakeupDelayTimeCount() - 1. Any other gives null and leaves
// *value as it was.
const char* C_ChipItemInfo::GetIRWakeupDelayTime(int32_t index, uint32_t* value) {
  return ir_wakeup_delay_times_.GetValueName(index, value);
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetPWMPinPorts() {
  return GetPortList(kPortKindPWMPin);
}
// Hands out the member itself, so the list lives only as long as the item.
I_CUStringList* C_ChipItemInfo::GetFirmwarePWMTimers() { return &firmware_pwm_timers_; }
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemInfo::GetADCChannels() {
  return GetPortList(kPortKindADCChannel);
}

uint32_t C_ChipItemInfo::CountDistinctPortNames(I_CUList<I_ChipItemIOPortInfo>* ports) {
  // A null list has no names; the contract forbids it, but the host must not
  // be able to crash the library with it.
  if (ports == nullptr) return 0;
  return CountDistinctPortNamesOf(*ports);
}

}  // namespace malvirex
