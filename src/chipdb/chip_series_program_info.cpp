#include "chipdb/chip_series_program_info.h"

#include <cstddef>
#include <cstring>

#include "chipdb/key_readers.h"
#include "chipdb/key_schema.h"
#include "common/fields.h"
#include "config/ini_file.h"
#include "malvirex/constants.h"
#include "malvirex/host_objects.h"
#include "os/os.h"

namespace malvirex {

namespace {

// ReadText passes this mode for the single-value texts; the numbered entry lists are read with
// kListReportMode instead.
constexpr int32_t kSilent = kReportModeSilent;

// Leaves *value alone when the field is null or empty. Callers rely on this to keep one set of
// numbers across several entries, or to set a default first and let the field replace it. The
// outcome of ParseNumber is not passed on, so one bad field does not end the caller's loop.
void ParseCarriedOver(const char* field, uint32_t* value) {
  if (field != nullptr && field[0] != '\0') ParseNumber(field, value);
}

// The result of ReadValue is ignored and the text starts out empty, so a caller cannot tell a
// missing key from an empty one.
C_CUString ReadText(C_CUIniFile& file, const char* section, const char* key) {
  C_CUString text;
  file.ReadValue(section, key, text, kCheckKindText, kSilent);
  return text;
}

void ReadTextList(C_CUIniFile& file, const char* section, const char* key, C_CUStringList& list) {
  // The temporary text lives until the end of this statement, so the pointer stays valid for the
  // whole split.
  SplitToList(ReadText(file, section, key).c_str(), list);
}

// The block's bytes are little-endian whatever the host's byte order.
uint64_t ReadLittleEndian(const unsigned char* bytes, std::size_t size) {
  uint64_t value = 0;
  // Goes from the last byte down to the first, so that bytes[0] ends up lowest: the two bytes 34
  // 12 (hex) give 0x12 and then 0x1234. The size must not exceed 8, or the bytes taken first are
  // shifted out of the result.
  for (std::size_t i = size; i > 0; --i) value = (value << 8) | bytes[i - 1];
  return value;
}

// What the option value hook of this process adds to the value of the
// function; 0 when no hook is installed or the block cannot be read.
uint32_t OptionValueHookAmount(I_OptionalFunctionInfo* function) {
  malvirex::Os& os = malvirex::GetOs();
  C_CUString name;
  // The process id is part of the block name, so each process looks up a block of its own. The
  // address read from the block further down is used directly as a pointer and has to be valid in
  // this process.
  name.Format(malvirex::kOptionValueHookBlockNameFormat, os.ProcessId());
  void* block =
      os.OpenSharedBlock(name.c_str(), static_cast<uint32_t>(malvirex::kOptionValueHookBlockSize));
  // This is the ordinary case of no hook: the amount 0 leaves value 2 as stored.
  if (block == nullptr) return 0;
  const void* view = os.MapSharedView(block);
  if (view == nullptr) {
    // The block is already open here, so it must be closed on this path too; otherwise each
    // further call would leave another one open.
    os.CloseSharedBlock(block);
    return 0;
  }
  const auto* bytes = static_cast<const unsigned char*>(view);
  const uint64_t tag = ReadLittleEndian(bytes + malvirex::kOptionValueHookTagOffset, 4);
  const auto address = static_cast<uintptr_t>(ReadLittleEndian(
      bytes + malvirex::kOptionValueHookObjectOffset, malvirex::kOptionValueHookObjectSize));
  uint32_t amount = 0;
  // Both conditions must hold before the address is used; with a different tag or a zero address
  // the amount stays 0.
  if (tag == malvirex::kOptionValueHookTag && address != 0) {
    auto* hook = reinterpret_cast<I_OptionValueHook*>(address);
    // Runs on the calling thread while the view is still mapped. The hook must not call GetValue2
    // on the function it is given, because that call would come straight back here.
    amount = hook->AdjustValue(function);
  }
  // Released in the reverse order of acquiring: first the view, then the block it was mapped from.
  os.UnmapSharedView(block, view);
  os.CloseSharedBlock(block);
  return amount;
}

}  // namespace

// --- C_OptionFunctionInfo ---

C_ChipSeriesProgramInfo::C_OptionFunctionInfo::C_OptionFunctionInfo(const char* name,
                                                                    uint32_t value1,
                                                                    uint32_t value2,
                                                                    uint32_t value3)
    : name_(name), value1_(value1), value2_(value2), value3_(value3) {}

C_ChipSeriesProgramInfo::C_OptionFunctionInfo::~C_OptionFunctionInfo() = default;

const char* C_ChipSeriesProgramInfo::C_OptionFunctionInfo::GetName() { return name_.c_str(); }
uint32_t C_ChipSeriesProgramInfo::C_OptionFunctionInfo::GetValue1() { return value1_; }
uint32_t C_ChipSeriesProgramInfo::C_OptionFunctionInfo::GetValue2() {
  // The sum is unsigned and wraps at 32 bits, so a hook can also lower the value: a stored 10 plus
  // an amount of 0xFFFFFFFF gives 9.
  return value2_ + OptionValueHookAmount(this);
}
uint32_t C_ChipSeriesProgramInfo::C_OptionFunctionInfo::GetValue3() { return value3_; }

C_ChipSeriesProgramInfo::C_OptionFunctionInfoList::~C_OptionFunctionInfoList() = default;

// Field 1 of an entry is the name and fields 2 to 4 are the numbers, hence the n + 2 below.
// Existing records are kept, so a second call on the same list would add the entries again.
int32_t C_ChipSeriesProgramInfo::C_OptionFunctionInfoList::LoadOptionalFunctions(
    C_CUIniFile& file, const char* section) {
  C_CUStringList values;
  file.ReadList(section, KeyName(ProgramInfoKey::kOptionalFunction), values, kCheckKindText,
                kListReportMode);
  // Declared outside the loop so that the numbers carry over. An entry with the numbers 10, 20, 30
  // followed by one with only its middle number given as 5 yields 10, 5, 30 for the second. The
  // name is read afresh for each entry and never carried over.
  uint32_t numbers[3] = {0, 0, 0};
  for (int32_t i = 0; i < values.Count(); ++i) {
    const char* value = values.StringAt(i);
    for (int32_t n = 0; n < 3; ++n) ParseCarriedOver(GetField(value, n + 2).c_str(), &numbers[n]);
    Add(new C_OptionFunctionInfo(GetField(value, 1).c_str(), numbers[0], numbers[1], numbers[2]));
  }
  return 1;
}

// --- C_ChipItemAddrRange ---

C_ChipSeriesProgramInfo::C_ChipItemAddrRange::C_ChipItemAddrRange(uint32_t value1, uint32_t value2,
                                                                  uint32_t value3, uint32_t value4)
    : value1_(value1), value2_(value2), value3_(value3), value4_(value4) {}

C_ChipSeriesProgramInfo::C_ChipItemAddrRange::~C_ChipItemAddrRange() = default;

uint32_t C_ChipSeriesProgramInfo::C_ChipItemAddrRange::GetValue1() { return value1_; }
uint32_t C_ChipSeriesProgramInfo::C_ChipItemAddrRange::GetValue2() { return value2_; }
uint32_t C_ChipSeriesProgramInfo::C_ChipItemAddrRange::GetValue3() { return value3_; }
uint32_t C_ChipSeriesProgramInfo::C_ChipItemAddrRange::GetValue4() { return value4_; }

C_ChipSeriesProgramInfo::C_ChipItemAddrRangeList::~C_ChipItemAddrRangeList() = default;

// Works like LoadOptionalFunctions, but an entry has no name, so its four numbers start at field
// 1. The key is a parameter because the list itself is not tied to one key.
int32_t C_ChipSeriesProgramInfo::C_ChipItemAddrRangeList::LoadAddrRanges(C_CUIniFile& file,
                                                                         const char* section,
                                                                         const char* key) {
  C_CUStringList values;
  file.ReadList(section, key, values, kCheckKindText, kListReportMode);
  // Carried from entry to entry: after 256, 511, 0, 1 an entry that gives only its second number
  // as 767 becomes 256, 767, 0, 1.
  uint32_t numbers[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < values.Count(); ++i) {
    const char* value = values.StringAt(i);
    for (int32_t n = 0; n < 4; ++n) ParseCarriedOver(GetField(value, n + 1).c_str(), &numbers[n]);
    Add(new C_ChipItemAddrRange(numbers[0], numbers[1], numbers[2], numbers[3]));
  }
  return 1;
}

// --- C_ChipSeriesProgramInfo ---

C_ChipSeriesProgramInfo::C_ChipSeriesProgramInfo() = default;
// Destroys the member lists and texts, which ends the life of every pointer the getters have
// handed out.
C_ChipSeriesProgramInfo::~C_ChipSeriesProgramInfo() = default;

int32_t C_ChipSeriesProgramInfo::LoadProgramInfo(C_CUIniFile& file, const char* section) {
  ReadNumberTriple(file, section, KeyName(ProgramInfoKey::kSampleRateRange),
                   &sample_rate_range_.first, 0, &sample_rate_range_.second, 0,
                   &sample_rate_range_.third, 0);
  support_lr_volume_ = file.GetInt(section, KeyName(ProgramInfoKey::kSupportLRVolume),
                                   KeyIntDefault(ProgramInfoKey::kSupportLRVolume));
  ReadNumberTriple(file, section, KeyName(ProgramInfoKey::kVolumeRange), &volume_range_.first, 0,
                   &volume_range_.second, 0, &volume_range_.third, 0);
  ReadNumberTriple(file, section, KeyName(ProgramInfoKey::kVolumeMeterRange),
                   &volume_meter_range_.first, 0, &volume_meter_range_.second, 0,
                   &volume_meter_range_.third, 0);
  key_matrix_name_prefix_ = ReadText(file, section, KeyName(ProgramInfoKey::kKeyMatrixNamePrefix));
  mode_pin_name_prefix_ = ReadText(file, section, KeyName(ProgramInfoKey::kModePinNamePrefix));
  direct_trigger_name_prefix_ =
      ReadText(file, section, KeyName(ProgramInfoKey::kDirectTriggerNamePrefix));
  output_pin_name_prefix_ = ReadText(file, section, KeyName(ProgramInfoKey::kOutputPinNamePrefix));
  ReadNumber(file, section, ProgramInfoKey::kPSUsedRAM, &ps_used_ram_);
  ReadNumber(file, section, ProgramInfoKey::kPSDirectTriggerUsedRAM, &ps_direct_trigger_used_ram_);
  ReadNumber(file, section, ProgramInfoKey::kPSDirectTriggerInputPortUsedRAM,
             &ps_direct_trigger_input_port_used_ram_);
  ReadNumber(file, section, ProgramInfoKey::kPSDirectTriggerOutputPortUsedRAM,
             &ps_direct_trigger_output_port_used_ram_);
  ReadNumber(file, section, ProgramInfoKey::kPSKeyMatrixUsedRAM, &ps_key_matrix_used_ram_);
  ReadNumber(file, section, ProgramInfoKey::kPSKeyMatrixOutputPinUsedRAM,
             &ps_key_matrix_output_pin_used_ram_);
  ReadNumber(file, section, ProgramInfoKey::kPSRandomUsedRAM, &ps_random_used_ram_);
  ReadNumberPair(file, section, KeyName(ProgramInfoKey::kEventCount), &event_count_value1_, 0,
                 &event_count_value2_, 0);
  ReadNumberPair(file, section, KeyName(ProgramInfoKey::kInstrumentCount),
                 &instrument_count_value1_, 0, &instrument_count_value2_, 0);

  if (speaker_types_.LoadFrom(file, section, KeyName(ProgramInfoKey::kSpeakerType)) == 0) return 0;

  ReadTextList(file, section, KeyName(ProgramInfoKey::kSpeechChannel), speech_channels_);
  ReadTextList(file, section, KeyName(ProgramInfoKey::kMelodyChannel), melody_channels_);
  ReadTextList(file, section, KeyName(ProgramInfoKey::kEVOChannel), evo_channels_);
  ReadTextList(file, section, KeyName(ProgramInfoKey::kTimbreTable), timbre_tables_);
  default_speech_channel_ = ReadText(file, section, KeyName(ProgramInfoKey::kDefaultSpeechChannel));
  default_melody_channel_ = ReadText(file, section, KeyName(ProgramInfoKey::kDefaultMelodyChannel));
  default_evo_channel_ = ReadText(file, section, KeyName(ProgramInfoKey::kDefaultEVOChannel));
  ReadTextList(file, section, KeyName(ProgramInfoKey::kSupportSpeechFormat),
               support_speech_formats_);
  ReadTextList(file, section, KeyName(ProgramInfoKey::kSupportMelodyFormat),
               support_melody_formats_);
  ReadTextList(file, section, KeyName(ProgramInfoKey::kSupportImageFormat), support_image_formats_);

  if (optional_functions_.LoadOptionalFunctions(file, section) == 0) return 0;
  if (ram_ranges_.LoadAddrRanges(file, section, KeyName(ProgramInfoKey::kRAMRange)) == 0) return 0;

  // Unlike the other number keys, each stack field is parsed on its own: a
  // bad first field does not stop the second.
  stack_start_addr_first_ = 0;
  stack_start_addr_second_ = 255;
  const C_CUString stack = ReadText(file, section, KeyName(ProgramInfoKey::kStackStartAddr));
  if (!stack.empty()) {
    ParseCarriedOver(GetField(stack.c_str(), 1).c_str(), &stack_start_addr_first_);
    ParseCarriedOver(GetField(stack.c_str(), 2).c_str(), &stack_start_addr_second_);
  }

  if (adc_conversion_rates_.Load(file, section, KeyName(ProgramInfoKey::kADCConversionRate)) == 0)
    return 0;

  equation_parser_dll_ = ReadText(file, section, KeyName(ProgramInfoKey::kEquationParserDll));
  ReadNumberTriple(file, section, KeyName(ProgramInfoKey::kLVRRangeEnteringSleep),
                   &lvr_range_entering_sleep_.first, 0, &lvr_range_entering_sleep_.second, 0,
                   &lvr_range_entering_sleep_.third, 0);
  lvd_detect_debounce_timer_ =
      ReadText(file, section, KeyName(ProgramInfoKey::kLVDDetectDebounceTimer));

  const int32_t min_count =
      file.GetInt(section, KeyName(ProgramInfoKey::kLVDDetectDebounceTimeCount),
                  KeyIntDefault(ProgramInfoKey::kLVDDetectDebounceTimeCount));
  if (min_count > 0 && min_count <= kMaxLVDDetectDebounceTimes) {
    lvd_detect_debounce_times_.SetMinCount(min_count);
  }
  if (lvd_detect_debounce_times_.Load(file, section,
                                      KeyName(ProgramInfoKey::kLVDDetectDebounceTime)) == 0) {
    lvd_detect_debounce_times_.RemoveAll();
  }

  ReadNumber(file, section, ProgramInfoKey::kSynthLibSizeBoundary, &synth_lib_size_boundary_);
  ReadNumber(file, section, KeyName(ProgramInfoKey::kAvailableRAMSharedWithHWEngine),
             &available_ram_shared_with_hw_engine_, 0);
  return 1;
}

uint32_t C_ChipSeriesProgramInfo::GetEventCountValue2() { return event_count_value2_; }
uint32_t C_ChipSeriesProgramInfo::GetEventCountValue1() { return event_count_value1_; }
uint32_t C_ChipSeriesProgramInfo::GetInstrumentCountValue2() { return instrument_count_value2_; }
uint32_t C_ChipSeriesProgramInfo::GetInstrumentCountValue1() { return instrument_count_value1_; }
// The third number of a range has a getter of its own; GetSampleRateRange hands out only the first
// two. The volume, volume meter and LVR ranges are divided the same way.
uint32_t C_ChipSeriesProgramInfo::GetSampleRateRangeValue3() { return sample_rate_range_.third; }

// Each pointer is tested separately, so a null one is skipped and the other is still filled. The
// other range getters and GetStackStartAddr do the same.
void C_ChipSeriesProgramInfo::GetSampleRateRange(uint32_t* first, uint32_t* second) {
  if (first != nullptr) *first = sample_rate_range_.first;
  if (second != nullptr) *second = sample_rate_range_.second;
}

int32_t C_ChipSeriesProgramInfo::GetSupportLRVolume() { return support_lr_volume_; }
uint32_t C_ChipSeriesProgramInfo::GetVolumeRangeValue3() { return volume_range_.third; }

void C_ChipSeriesProgramInfo::GetVolumeRange(uint32_t* first, uint32_t* second) {
  if (first != nullptr) *first = volume_range_.first;
  if (second != nullptr) *second = volume_range_.second;
}

// The prefixes are handed out as stored, with no test for an empty text; GetLVDDetectDebounceTimer
// differs in turning an empty text into null.
const char* C_ChipSeriesProgramInfo::GetKeyMatrixNamePrefix() {
  return key_matrix_name_prefix_.c_str();
}
const char* C_ChipSeriesProgramInfo::GetDirectTriggerNamePrefix() {
  return direct_trigger_name_prefix_.c_str();
}
const char* C_ChipSeriesProgramInfo::GetOutputPinNamePrefix() {
  return output_pin_name_prefix_.c_str();
}
uint32_t C_ChipSeriesProgramInfo::GetPSUsedRAM() { return ps_used_ram_; }
uint32_t C_ChipSeriesProgramInfo::GetPSDirectTriggerUsedRAM() {
  return ps_direct_trigger_used_ram_;
}
uint32_t C_ChipSeriesProgramInfo::GetPSDirectTriggerInputPortUsedRAM() {
  return ps_direct_trigger_input_port_used_ram_;
}
uint32_t C_ChipSeriesProgramInfo::GetPSDirectTriggerOutputPortUsedRAM() {
  return ps_direct_trigger_output_port_used_ram_;
}
uint32_t C_ChipSeriesProgramInfo::GetPSKeyMatrixUsedRAM() { return ps_key_matrix_used_ram_; }
uint32_t C_ChipSeriesProgramInfo::GetPSKeyMatrixOutputPinUsedRAM() {
  return ps_key_matrix_output_pin_used_ram_;
}
uint32_t C_ChipSeriesProgramInfo::GetPSRandomUsedRAM() { return ps_random_used_ram_; }

// The three speaker type getters pass straight through to the name and value list, so how names
// match and what a miss returns is decided there.
I_CUStringList* C_ChipSeriesProgramInfo::GetSpeakerTypeNames() { return speaker_types_.GetNames(); }
int32_t C_ChipSeriesProgramInfo::GetSpeakerTypeValue(const char* name, uint32_t* value) {
  return speaker_types_.GetValueByName(name, value);
}
const char* C_ChipSeriesProgramInfo::GetSpeakerTypeName(uint32_t value) {
  return speaker_types_.GetNameByValue(value);
}

// Returns the address of the member list, not a copy, so repeated calls give the same pointer. The
// other channel, format and timbre table getters work alike.
I_CUStringList* C_ChipSeriesProgramInfo::GetSpeechChannels() { return &speech_channels_; }
I_CUStringList* C_ChipSeriesProgramInfo::GetMelodyChannels() { return &melody_channels_; }
I_CUStringList* C_ChipSeriesProgramInfo::GetEVOChannels() { return &evo_channels_; }
const char* C_ChipSeriesProgramInfo::GetDefaultSpeechChannel() {
  return default_speech_channel_.c_str();
}
const char* C_ChipSeriesProgramInfo::GetDefaultMelodyChannel() {
  return default_melody_channel_.c_str();
}
const char* C_ChipSeriesProgramInfo::GetDefaultEVOChannel() { return default_evo_channel_.c_str(); }
I_CUStringList* C_ChipSeriesProgramInfo::GetSupportSpeechFormats() {
  return &support_speech_formats_;
}
I_CUStringList* C_ChipSeriesProgramInfo::GetSupportMelodyFormats() {
  return &support_melody_formats_;
}
I_CUStringList* C_ChipSeriesProgramInfo::GetSupportImageFormats() {
  return &support_image_formats_;
}
const char* C_ChipSeriesProgramInfo::GetModePinNamePrefix() {
  return mode_pin_name_prefix_.c_str();
}

uint32_t C_ChipSeriesProgramInfo::GetOptionalFunctionCount() {
  return static_cast<uint32_t>(optional_functions_.Count());
}
// The index is not checked here; GetItemAt deals with one that is out of range. Valid indexes run
// from 0 to GetOptionalFunctionCount() - 1.
I_OptionalFunctionInfo* C_ChipSeriesProgramInfo::GetOptionalFunction(int32_t index) {
  return optional_functions_.GetItemAt(index);
}
// Hands out the whole list, whereas the optional functions are reached one at a time through a
// count and an index.
I_CUList<I_ChipItemAddrRange>* C_ChipSeriesProgramInfo::GetRAMRangeList() { return &ram_ranges_; }

uint32_t C_ChipSeriesProgramInfo::GetADCConversionRateCount() {
  return static_cast<uint32_t>(adc_conversion_rates_.Count());
}
// The name is the return value and the number goes out through the pointer; both come from the
// same entry of the list.
const char* C_ChipSeriesProgramInfo::GetADCConversionRate(int32_t index, uint32_t* value) {
  return adc_conversion_rates_.GetValueName(index, value);
}

void C_ChipSeriesProgramInfo::GetStackStartAddr(uint32_t* first, uint32_t* second) {
  if (first != nullptr) *first = stack_start_addr_first_;
  if (second != nullptr) *second = stack_start_addr_second_;
}

const char* C_ChipSeriesProgramInfo::GetEquationParserDll() { return equation_parser_dll_.c_str(); }
uint32_t C_ChipSeriesProgramInfo::GetVolumeMeterRangeValue3() { return volume_meter_range_.third; }

void C_ChipSeriesProgramInfo::GetVolumeMeterRange(uint32_t* first, uint32_t* second) {
  if (first != nullptr) *first = volume_meter_range_.first;
  if (second != nullptr) *second = volume_meter_range_.second;
}

I_CUStringList* C_ChipSeriesProgramInfo::GetTimbreTables() { return &timbre_tables_; }

const char* C_ChipSeriesProgramInfo::GetLVDDetectDebounceTimer() {
  // A result that is not null means only that the key had some text. The text need not be one that
  // GetLVDDetectDebounceTimerValue knows, so callers that need the number must check that method's
  // result as well.
  return lvd_detect_debounce_timer_.empty() ? nullptr : lvd_detect_debounce_timer_.c_str();
}

int32_t C_ChipSeriesProgramInfo::GetLVDDetectDebounceTimerValue(uint32_t* value) {
  struct Timer {
    const char* text;
    uint32_t number;
  };
  // Each number equals 2 raised to the digits that end the text: 2^10 is 1024, 2^13 is 8192 and
  // 2^15 is 32768. No exponent is parsed from the text, so a further timer needs a row of its own.
  static constexpr Timer kTimers[] = {{"FXF10", 1024}, {"FXF13", 8192}, {"FXF15", 32768}};
  for (const Timer& timer : kTimers) {
    if (lvd_detect_debounce_timer_ == timer.text) {
      // A null pointer is accepted and the result is still 1, so a caller can use the method just
      // to test whether the timer text is a known one.
      if (value != nullptr) *value = timer.number;
      return 1;
    }
  }
  // Reached for an empty text too, since no row of the table is empty.
  return 0;
}

// Also 0 when the debounce times failed to load, because LoadProgramInfo empties the list in that
// case and still succeeds.
uint32_t C_ChipSeriesProgramInfo::GetLVDDetectDebounceTimeCount() {
  return static_cast<uint32_t>(lvd_detect_debounce_times_.Count());
}
const char* C_ChipSeriesProgramInfo::GetLVDDetectDebounceTime(int32_t index, uint32_t* value) {
  return lvd_detect_debounce_times_.GetValueName(index, value);
}
uint32_t C_ChipSeriesProgramInfo::GetLVRRangeEnteringSleepValue3() {
  return lvr_range_entering_sleep_.third;
}
void C_ChipSeriesProgramInfo::GetLVRRangeEnteringSleep(uint32_t* first, uint32_t* second) {
  if (first != nullptr) *first = lvr_range_entering_sleep_.first;
  if (second != nullptr) *second = lvr_range_entering_sleep_.second;
}
uint32_t C_ChipSeriesProgramInfo::GetSynthLibSizeBoundary() { return synth_lib_size_boundary_; }
uint32_t C_ChipSeriesProgramInfo::GetAvailableRAMSharedWithHWEngine() {
  return available_ram_shared_with_hw_engine_;
}

}  // namespace malvirex
