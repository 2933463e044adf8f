#include "chip_report.h"

#include <cstdio>

#include "chipdb/key_schema.h"
#include "host_lists.h"

using malvirex::kPortKinds;
using malvirex::PortKindEntry;

namespace chipdb {
namespace {

Json Text(const char* text) { return text != nullptr ? Json(text) : Json(nullptr); }

Json Strings(I_CUStringList* list) { return Json(CopyStrings(list)); }

template <typename Getter>
Json Pair(Getter getter) {
  uint32_t first = 0, second = 0;
  getter(&first, &second);
  return Json::array({first, second});
}

Json StartAddress(uint32_t address, uint32_t bank) {
  return Json{{"address", address}, {"bank", bank}};
}

template <void (I_ChipItemInfoObserver::*kGetter)(uint32_t*, uint32_t*)>
Json CodeStart(I_ChipItemInfoObserver* observer) {
  uint32_t address = 0, bank = 0;
  (observer->*kGetter)(&address, &bank);
  return StartAddress(address, bank);
}

// Any other number, such as the 0 that an unknown direction text reads as, gives an empty string.
const char* DirectionName(int32_t direction) {
  switch (direction) {
    case 1:
      return "IN";
    case 2:
      return "OUT";
    case 3:
      return "INTERNAL";
    default:
      return "";
  }
}

Json Ports(I_CUList<I_ChipItemIOPortInfo>* list) {
  Json ports = Json::array();
  if (list == nullptr) return ports;
  int32_t count = list->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    I_ChipItemIOPortInfo* port = list->GetAt(i);
    if (port == nullptr) continue;
    ports.push_back(Json{{"name", Text(port->GetName())},
                         {"number1", port->GetNumber1()},
                         {"number2", port->GetNumber2()},
                         {"number3", port->GetNumber3()},
                         {"number4", port->GetNumber4()},
                         {"direction", DirectionName(port->GetDirection())},
                         {"text", Text(port->GetText())}});
  }
  return ports;
}

// Value-name entries read through an index getter.
template <typename Getter>
Json ValueNames(uint32_t count, Getter getter) {
  Json entries = Json::array();
  for (uint32_t i = 0; i < count && i < 0x7FFFFFFF; ++i) {
    uint32_t value = 0;
    const char* name = getter(static_cast<int32_t>(i), &value);
    if (name == nullptr) break;
    entries.push_back(Json{{"value", value}, {"name", name}});
  }
  return entries;
}

Json Windows(I_ChipItemInfoObserver* observer, uint32_t first, uint32_t count) {
  Json windows = Json::array();
  for (uint32_t bank = first; bank - first < count; ++bank) {
    uint32_t start = 0, end = 0;
    if (observer->GetBankStartAddr(bank, &start) == 0) break;
    if (observer->GetBankEndAddr(bank, &end) == 0) break;
    windows.push_back(Json{{"bank", bank}, {"start", start}, {"end", end}});
  }
  return windows;
}

// The getter takes the bank first and the address second; the address is dropped. ExternalWindows
// treats a result of 0 as no external banks.
uint32_t FirstExternalBank(I_ChipItemInfoObserver* observer) {
  uint32_t first_bank = 0, address = 0;
  observer->GetExtROMCodeStartAddr(&first_bank, &address);
  return first_bank;
}

Json ProgramMemory(I_ChipItemInfoObserver* o) {
  uint32_t first_bank = 0, ext_address = 0;
  o->GetExtROMCodeStartAddr(&first_bank, &ext_address);
  return Json{
      {"rom_code_start", CodeStart<&I_ChipItemInfoObserver::GetROMCodeStartAddr>(o)},
      {"isr_start", CodeStart<&I_ChipItemInfoObserver::GetISRStartAddr>(o)},
      {"writer_code_start_internal",
       CodeStart<&I_ChipItemInfoObserver::GetWriterCodeStartAddrInt>(o)},
      {"writer_code_start_external",
       CodeStart<&I_ChipItemInfoObserver::GetWriterCodeStartAddrExt>(o)},
      {"test_code_start", CodeStart<&I_ChipItemInfoObserver::GetTestCodeStartAddr>(o)},
      {"test_code_size", o->GetTestCodeSize()},
      {"user_code_start", CodeStart<&I_ChipItemInfoObserver::GetUserCodeStartAddr>(o)},
      {"ext_rom_code_start", Json{{"first_bank", first_bank}, {"address", ext_address}}},
      {"max_ext_rom_size", o->GetMaxExtROMSize()},
      {"instruction_count_unit", o->GetInstructionCountUnit()},
  };
}

Json Banks(I_ChipItemInfoObserver* o) {
  return Json{
      {"bank_type", o->GetBankType()},
      {"common_bank", Json{{"size", o->GetCommonBankSize()},
                           {"start", o->GetCommonBankStartAddr()},
                           {"end", o->GetCommonBankEndAddr()}}},
      {"general_bank", Json{{"size", o->GetGeneralBankSize()},
                            {"start", o->GetGeneralBankStartAddr()},
                            {"end", o->GetGeneralBankEndAddr()}}},
      {"internal", Json{{"rom_size", o->GetPhysicalROMSizeInternal()},
                        {"image_size", o->GetInternalROMImageSize()},
                        {"bank_count", o->GetInternalBankCount()},
                        {"windows", InternalBankWindows(o)}}},
      {"external", Json{{"rom_size", o->GetPhysicalROMSizeExternal()},
                        {"image_size", o->GetExternalROMImageSize()},
                        {"bank_count", o->GetExternalBankCount()},
                        {"first_bank", FirstExternalBank(o)},
                        {"windows", ExternalBankWindows(o)}}},
  };
}

Json ReservedRanges(I_ChipItemInfoObserver* o) {
  Json ranges = Json::array();
  I_CUList<I_ReservedAddrRange>* list = o->GetReservedAddrRangeList();
  if (list == nullptr) return ranges;
  int32_t count = list->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    I_ReservedAddrRange* range = list->GetAt(i);
    if (range == nullptr) continue;
    ranges.push_back(Json{{"start", range->GetStartAddr()}, {"end", range->GetEndAddr()}});
  }
  return ranges;
}

Json Ice(I_ChipItemInfoObserver* o) {
  void* out = nullptr;
  if (o->GetInterface(6, &out) == 0 || out == nullptr) return nullptr;
  auto* ice = static_cast<I_ChipItemICEInfo*>(out);
  uint32_t count = 0;
  const uint8_t* bytes = ice->GetICEConfigData(&count);
  Json data = Json::array();
  for (uint32_t i = 0; bytes != nullptr && i < count; ++i) data.push_back(bytes[i]);
  return Json{{"config_data", data}, {"mini_usb", Text(ice->GetMiniUsbICEConfigData())}};
}

void AddPins(I_ChipItemInfoObserver* o, Json* report) {
  void* out = nullptr;
  if (o->GetInterface(3, &out) == 0 || out == nullptr) {
    (*report)["pins"] = nullptr;
    return;
  }
  auto* pins = static_cast<I_ChipItemPinInfo*>(out);
  (*report)["pins"] = Json{{"input", pins->GetInputPinCount()},
                           {"output", pins->GetOutputPinCount()},
                           {"io", pins->GetIOPinCount()},
                           {"input_group", pins->GetInputGroupPinCount()},
                           {"output_group", pins->GetOutputGroupPinCount()},
                           {"max_volume_meter", pins->GetMaxVolumeMeterPinCount()}};
  Json combinations = Json::array();
  for (uint32_t i = 0; i < pins->GetKeyMatrixCount() && i < 0x7FFFFFFF; ++i) {
    uint32_t inputs = 0, outputs = 0;
    if (pins->GetKeyMatrix(static_cast<int32_t>(i), &inputs, &outputs) == 0) break;
    combinations.push_back(Json::array({inputs, outputs}));
  }
  (*report)["key_matrix"] = Json{{"input_pins", pins->GetKeyMatrixInputPinCount()},
                                 {"output_pins", pins->GetKeyMatrixOutputPinCount()},
                                 {"limited_combination", pins->GetLimitedKeyMatrixCombination()},
                                 {"combinations", combinations}};
  (*report)["debounce"] = Json{
      {"limited_selection", pins->GetLimitedDebounceTimeSelection()},
      {"key_matrix_range",
       Pair([&](uint32_t* a, uint32_t* b) { pins->GetKeyMatrixDebounceTimeRange(a, b); })},
      {"key_matrix_times",
       ValueNames(pins->GetKeyMatrixDebounceTimeCount(),
                  [&](int32_t i, uint32_t* v) { return pins->GetKeyMatrixDebounceTime(i, v); })},
      {"direct_trigger_range",
       Pair([&](uint32_t* a, uint32_t* b) { pins->GetDirectTriggerDebounceTimeRange(a, b); })},
      {"direct_trigger_times", ValueNames(pins->GetDirectTriggerDebounceTimeCount(),
                                          [&](int32_t i, uint32_t* v) {
                                            return pins->GetDirectTriggerDebounceTime(i, v);
                                          })},
  };
  Json ports = Json::object();
  for (const PortKindEntry& kind : kPortKinds) {
    Json list = Ports(pins->GetPortList(kind.kind));
    if (!list.empty()) ports[KeyName(kind.key)] = std::move(list);
  }
  (*report)["ports"] = std::move(ports);
}

Json Triple(uint32_t third, const Json& pair) { return Json::array({pair[0], pair[1], third}); }

Json ProgramInfo(I_ChipItemInfoObserver* o) {
  void* out = nullptr;
  if (o->GetInterface(4, &out) == 0 || out == nullptr) return nullptr;
  auto* p = static_cast<I_ChipItemProgramInfo*>(out);
  void* out2 = nullptr;
  I_ChipItemProgramInfo2* p2 = nullptr;
  if (o->GetInterface(7, &out2) != 0) p2 = static_cast<I_ChipItemProgramInfo2*>(out2);

  Json speaker_types = Json::array();
  for (const std::string& name : CopyStrings(p->GetSpeakerTypeNames())) {
    uint32_t value = 0;
    Json entry{{"name", name}, {"value", nullptr}};
    if (p->GetSpeakerTypeValue(name.c_str(), &value) != 0) entry["value"] = value;
    speaker_types.push_back(entry);
  }
  Json optional_functions = Json::array();
  for (uint32_t i = 0; i < p->GetOptionalFunctionCount() && i < 0x7FFFFFFF; ++i) {
    I_OptionalFunctionInfo* function = p->GetOptionalFunction(static_cast<int32_t>(i));
    if (function == nullptr) break;
    optional_functions.push_back(Json{{"name", Text(function->GetName())},
                                      {"value1", function->GetValue1()},
                                      {"value2", function->GetValue2()},
                                      {"value3", function->GetValue3()}});
  }
  Json ram_ranges = Json::array();
  if (I_CUList<I_ChipItemAddrRange>* list = p->GetRAMRangeList()) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      I_ChipItemAddrRange* range = list->GetAt(i);
      if (range == nullptr) continue;
      ram_ranges.push_back(Json{{"start", range->GetValue1()},
                                {"end", range->GetValue2()},
                                {"bank", range->GetValue3()},
                                {"attribute", range->GetValue4()}});
    }
  }
  uint32_t timer_value = 0;
  Json lvd_timer_value = nullptr;
  if (p->GetLVDDetectDebounceTimerValue(&timer_value) != 0) lvd_timer_value = timer_value;

  Json info{
      {"ram_size", p->GetRAMSize()},
      {"event_count", Json::array({p->GetEventCountValue1(), p->GetEventCountValue2()})},
      {"instrument_count",
       Json::array({p->GetInstrumentCountValue1(), p->GetInstrumentCountValue2()})},
      {"random", Json{{"count", p->GetRandomCount()},
                      {"need_set_range", p->GetNeedSetRandomRange()},
                      {"range", Pair([&](uint32_t* a, uint32_t* b) { p->GetRandomRange(a, b); })}}},
      {"sample_rate_range",
       Triple(p->GetSampleRateRangeValue3(),
              Pair([&](uint32_t* a, uint32_t* b) { p->GetSampleRateRange(a, b); }))},
      {"support_lr_volume", p->GetSupportLRVolume()},
      {"volume_range", Triple(p->GetVolumeRangeValue3(),
                              Pair([&](uint32_t* a, uint32_t* b) { p->GetVolumeRange(a, b); }))},
      {"volume_meter_range",
       Triple(p->GetVolumeMeterRangeValue3(),
              Pair([&](uint32_t* a, uint32_t* b) { p->GetVolumeMeterRange(a, b); }))},
      {"name_prefixes", Json{{"key_matrix", Text(p->GetKeyMatrixNamePrefix())},
                             {"direct_trigger", Text(p->GetDirectTriggerNamePrefix())},
                             {"output_pin", Text(p->GetOutputPinNamePrefix())},
                             {"mode_pin", Text(p->GetModePinNamePrefix())}}},
      {"ps_used_ram", Json{{"total", p->GetPSUsedRAM()},
                           {"direct_trigger", p->GetPSDirectTriggerUsedRAM()},
                           {"direct_trigger_input_port", p->GetPSDirectTriggerInputPortUsedRAM()},
                           {"direct_trigger_output_port", p->GetPSDirectTriggerOutputPortUsedRAM()},
                           {"key_matrix", p->GetPSKeyMatrixUsedRAM()},
                           {"key_matrix_output_pin", p->GetPSKeyMatrixOutputPinUsedRAM()},
                           {"random", p->GetPSRandomUsedRAM()}}},
      {"speaker_types", speaker_types},
      {"speech_channels", Strings(p->GetSpeechChannels())},
      {"melody_channels", Strings(p->GetMelodyChannels())},
      {"evo_channels", p2 != nullptr ? Strings(p2->GetEVOChannels()) : Json::array()},
      {"default_speech_channel", Text(p->GetDefaultSpeechChannel())},
      {"default_melody_channel", Text(p->GetDefaultMelodyChannel())},
      {"default_evo_channel", p2 != nullptr ? Text(p2->GetDefaultEVOChannel()) : Json(nullptr)},
      {"support_speech_formats", Strings(p->GetSupportSpeechFormats())},
      {"support_melody_formats", Strings(p->GetSupportMelodyFormats())},
      {"support_image_formats", Strings(p->GetSupportImageFormats())},
      {"timbre_tables", Strings(p->GetTimbreTables())},
      {"optional_functions", optional_functions},
      {"ram_ranges", ram_ranges},
      {"adc_conversion_rates",
       ValueNames(p->GetADCConversionRateCount(),
                  [&](int32_t i, uint32_t* v) { return p->GetADCConversionRate(i, v); })},
      {"stack_start", Pair([&](uint32_t* a, uint32_t* b) { p->GetStackStartAddr(a, b); })},
      {"equation_parser_dll", Text(p->GetEquationParserDll())},
      {"lvd_detect_debounce", Json{{"timer", Text(p->GetLVDDetectDebounceTimer())},
                                   {"timer_value", lvd_timer_value},
                                   {"times", ValueNames(p->GetLVDDetectDebounceTimeCount(),
                                                        [&](int32_t i, uint32_t* v) {
                                                          return p->GetLVDDetectDebounceTime(i, v);
                                                        })}}},
      {"lvr_range_entering_sleep",
       Triple(p->GetLVRRangeEnteringSleepValue3(),
              Pair([&](uint32_t* a, uint32_t* b) { p->GetLVRRangeEnteringSleep(a, b); }))},
      {"ir_function_capability", p->GetIRFunctionCapability()},
      {"cap_function_capability", p->GetCapFunctionCapability()},
      {"ir_wakeup_delay", Json{{"default", p->GetIRWakeupDelayTimeDefault()},
                               {"times", ValueNames(p->GetIRWakeupDelayTimeCount(),
                                                    [&](int32_t i, uint32_t* v) {
                                                      return p->GetIRWakeupDelayTime(i, v);
                                                    })}}},
      {"synth_lib_size_boundary", p->GetSynthLibSizeBoundary()},
      {"available_ram_shared_with_hw_engine", p->GetAvailableRAMSharedWithHWEngine()},
      {"firmware_pwm_timers", p2 != nullptr ? Strings(p2->GetFirmwarePWMTimers()) : Json::array()},
      {"synthesis_libraries", Strings(p->GetSynthesisLibraryNames())},
  };
  return info;
}

Json SynthLib(const std::string& name, I_SynthLibInfo* lib) {
  if (lib == nullptr) return Json{{"name", name}, {"loaded", false}};
  return Json{
      {"name", name},
      {"alias", Text(lib->GetAliasName())},
      {"max_speech_channels", lib->GetMaxSpeechChannelNo()},
      {"max_melody_channels", lib->GetMaxMelodyChannelNo()},
      {"max_evo_channels", lib->GetMaxEVOChannelNo()},
      {"used_ram_before_user_ram", lib->GetUsedRAMBeforeUserRAM()},
      {"used_ram_after_user_ram", lib->GetUsedRAMAfterUserRAM()},
      {"used_ram", lib->GetUsedRAM()},
      {"stack_used_ram", lib->GetStackUsedRAM()},
      {"capability", lib->GetCapability()},
      {"support_speech_formats", Strings(lib->GetSupportSpeechFormats())},
      {"support_melody_formats", Strings(lib->GetSupportMelodyFormats())},
      {"support_image_formats", Strings(lib->GetSupportImageFormats())},
      {"support_speaker_types", Strings(lib->GetSupportSpeakerTypes())},
      {"extra_lib_files", Strings(lib->GetExtraLibFiles())},
  };
}

}  // namespace

// Pads to at least four digits: 5 gives 0x0005, while 0x12345 keeps its five. The longest value
// takes 18 characters and the terminator, which the buffer holds. The cast makes the argument
// match %llX whatever type uint64_t is.
std::string Hex(uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%04llX", static_cast<unsigned long long>(value));
  return buffer;
}

Json InternalBankWindows(I_ChipItemInfoObserver* observer) {
  return Windows(observer, 0, observer->GetInternalBankCount());
}

Json ExternalBankWindows(I_ChipItemInfoObserver* observer) {
  uint32_t first = FirstExternalBank(observer);
  if (first == 0) return Json::array();
  return Windows(observer, first, observer->GetExternalBankCount());
}

Json ChipItemReport(const std::string& name, I_ChipItemInfoObserver* observer,
                    I_ChipInfoMgr* manager, const SeriesEntry* series) {
  // Every key goes in in turn: room for all of them at once, so that the
  // entries already there are not copied over as the object grows.
  Json report = Json::object();
  report.get_ref<Json::object_t&>().reserve(20);
  report["chip_item"] = name;
  report["chip_item_id"] = observer->GetChipItemID();
  if (series != nullptr) {
    Json lists = Json::array();
    for (const ChipItemList& list : series->lists) {
      bool listed = false;
      for (const std::string& item : list.chip_items) listed = listed || item == name;
      if (!listed) continue;
      Json types = Json::array();
      for (const ProjectType& type : list.project_types) {
        types.push_back(Json::array({type.first, type.second}));
      }
      lists.push_back(Json{{"name", list.name},
                           {"all_project_types", list.project_types.empty()},
                           {"project_types", types}});
    }
    report["series"] = Json{{"section", series->section}, {"name", series->name}};
    report["chip_item_lists"] = std::move(lists);
  } else {
    report["series"] = nullptr;
    report["chip_item_lists"] = Json::array();
  }
  report["program_memory"] = ProgramMemory(observer);
  report["banks"] = Banks(observer);
  report["reserved_ranges"] = ReservedRanges(observer);
  report["ice"] = Ice(observer);
  AddPins(observer, &report);
  report["program_info"] = ProgramInfo(observer);
  Json libraries = Json::array();
  if (report["program_info"].is_object()) {
    for (const Json& lib : report["program_info"]["synthesis_libraries"]) {
      std::string lib_name = lib.get<std::string>();
      libraries.push_back(SynthLib(lib_name, manager->GetSynthLibInfo(lib_name.c_str())));
    }
  }
  report["synthesis_libraries"] = std::move(libraries);
  I_ChipItemDebuggerInfo* debugger = observer->GetDebuggerInfo();
  report["debugger"] = debugger != nullptr
                           ? Json{{"program_memory_table_id", debugger->GetProgramMemoryTableID()}}
                           : Json(nullptr);
  return report;
}

}  // namespace chipdb
