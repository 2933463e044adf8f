#include "render/chip_report.h"

#include <cstdint>
#include <cstdio>

#include "host/host_lists.h"
#include "render/report_sink.h"

namespace chipdb {

const PortKindName kPortKindNames[kPortKindNameCount] = {
    {kPortKindKeyMatrixInput, "KeyMatrixInputPort"},
    {kPortKindKeyMatrixOutput, "KeyMatrixOutputPort"},
    {kPortKindADCPin, "ADCPinPort"},
    {kPortKindDirectTrigger, "DirectTriggerPort"},
    {kPortKindOutputPin, "OutputPinPort"},
    // The database has always spelled this key this way.
    {kPortKindIndependentPin, "IndepententPinPort"},
    {kPortKindSIMPin, "SIMPinPort"},
    {kPortKindSPIPin, "SPIPinPort"},
    {kPortKindI2CPin, "I2CPinPort"},
    {kPortKindCAPPin, "CAPPinPort"},
    {kPortKindRTPPin, "RTPPinPort"},
    {kPortKindLVDExternalPin, "LVDExternalPinPort"},
    {kPortKindADCChannel, "ADCChannel"},
    {kPortKindPWMPin, "PWMPinPort"},
    {kPortKindCapWakeupTimerSourcePin, "CapWakeupTimerSourcePinPort"},
    {kPortKindLRCWakeupTimerPin, "LRCWakeupTimerPinPort"},
    {kPortKindIRPin, "IRPinPort"},
    {kPortKindIRTxPin, "IRTxPinPort"},
    {kPortKindIRRxPin, "IRRxPinPort"},
    {kPortKindIRWakeupPin, "IRWakeupPinPort"},
    {kPortKindIRWakeupTimerSourcePin, "IRWakeupTimerSourcePinPort"},
    {kPortKindUARTTransmitterPin, "UART_TransmitterPinPort"},
    {kPortKindUARTReceiverPin, "UART_ReceiverPinPort"},
    {kPortKindSerialLEDOneWire, "SerialLED_OneWire_Port"},
    {kPortKindSerialLEDTwoWire, "SerialLED_TwoWire_Port"},
    {kPortKindSPIFlashVSSControl, "SPIFlash_VSS_Control_Port"},
};

namespace {

// The texts of a library list, each written as it is read.
void Strings(ReportSink& out, const char* key, I_CUStringList* list) {
  out.Array(key, [&] {
    if (list == nullptr) return;
    int32_t count = list->GetCount();
    for (int32_t i = 0; i < count; ++i) {
      const char* text = list->GetAt(i);
      out.Put(text != nullptr ? text : "");
    }
  });
}

void PairOf(ReportSink& out, uint32_t first, uint32_t second) {
  out.BeginArray();
  out.Put(first);
  out.Put(second);
  out.EndArray();
}

template <typename Getter>
void Pair(ReportSink& out, const char* key, Getter getter) {
  uint32_t first = 0, second = 0;
  getter(&first, &second);
  out.Key(key);
  PairOf(out, first, second);
}

// A pair and a third value after it.
template <typename Getter>
void Triple(ReportSink& out, const char* key, uint32_t third, Getter getter) {
  uint32_t first = 0, second = 0;
  getter(&first, &second);
  out.Array(key, [&] {
    out.Put(first);
    out.Put(second);
    out.Put(third);
  });
}

template <void (I_ChipItemInfoObserver::*kGetter)(uint32_t*, uint32_t*)>
void CodeStart(ReportSink& out, const char* key, I_ChipItemInfoObserver* observer) {
  uint32_t address = 0, bank = 0;
  (observer->*kGetter)(&address, &bank);
  out.Object(key, [&] {
    out.Field("address", address);
    out.Field("bank", bank);
  });
}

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

// The ports of one kind under its key name; nothing when there are none.
void Ports(ReportSink& out, const char* key, I_CUList<I_ChipItemIOPortInfo>* list) {
  if (list == nullptr) return;
  bool any = false;
  int32_t count = list->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    I_ChipItemIOPortInfo* port = list->GetAt(i);
    if (port == nullptr) continue;
    if (!any) {
      out.Key(key);
      out.BeginArray();
      any = true;
    }
    out.BeginObject();
    out.Field("name", port->GetName());
    out.Field("number1", port->GetNumber1());
    out.Field("number2", port->GetNumber2());
    out.Field("number3", port->GetNumber3());
    out.Field("number4", port->GetNumber4());
    out.Field("direction", DirectionName(port->GetDirection()));
    out.Field("text", port->GetText());
    out.EndObject();
  }
  if (any) out.EndArray();
}

// Value-name entries read through an index getter.
template <typename Getter>
void ValueNames(ReportSink& out, const char* key, uint32_t count, Getter getter) {
  out.Array(key, [&] {
    for (uint32_t i = 0; i < count && i < 0x7FFFFFFF; ++i) {
      uint32_t value = 0;
      const char* name = getter(static_cast<int32_t>(i), &value);
      if (name == nullptr) break;
      out.BeginObject();
      out.Field("value", value);
      out.Field("name", name);
      out.EndObject();
    }
  });
}

struct BankWindow {
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const BankWindow& other) const {
    return start == other.start && end == other.end;
  }
};

bool WindowOf(I_ChipItemInfoObserver* observer, uint64_t bank, BankWindow* window) {
  if (bank > UINT32_MAX) return false;
  const auto number = static_cast<uint32_t>(bank);
  return observer->GetBankStartAddr(number, &window->start) != 0 &&
         observer->GetBankEndAddr(number, &window->end) != 0;
}

// The last bank, before `end`, of the run of banks from `bank` whose windows
// are `window`. A ROM's banks are a first bank, the banks of the general
// window and a last, partly filled one, so every bank between two banks of
// the same window has that window too: the end is found by doubling steps
// and halving them, a few dozen questions for any bank count.
uint64_t RunEnd(I_ChipItemInfoObserver* observer, uint64_t bank, const BankWindow& window,
                uint64_t end) {
  auto same = [&](uint64_t other) {
    BankWindow probe;
    return WindowOf(observer, other, &probe) && probe == window;
  };
  uint64_t in = bank, out = end;
  for (uint64_t step = 1; bank + step < end; step *= 2) {
    if (!same(bank + step)) {
      out = bank + step;
      break;
    }
    in = bank + step;
  }
  while (out - in > 1) {
    const uint64_t middle = in + (out - in) / 2;
    (same(middle) ? in : out) = middle;
  }
  return in;
}

// A ROM side of more banks than this lists each run of banks with the same
// window as one entry from "bank" to "last_bank", so that no bank count
// makes a report larger than a few entries; up to it, every bank has its own
// entry, as before.
constexpr uint32_t kListedBanks = 1024;

void Windows(ReportSink& out, I_ChipItemInfoObserver* observer, uint32_t first, uint32_t count) {
  out.BeginArray();
  if (count > kListedBanks) {
    const uint64_t end = uint64_t{first} + count;
    BankWindow window;
    for (uint64_t bank = first; bank < end && WindowOf(observer, bank, &window);) {
      const uint64_t last = RunEnd(observer, bank, window, end);
      out.BeginObject();
      out.Field("bank", bank);
      if (last != bank) out.Field("last_bank", last);
      out.Field("start", window.start);
      out.Field("end", window.end);
      out.EndObject();
      bank = last + 1;
    }
    out.EndArray();
    return;
  }
  for (uint32_t bank = first; bank - first < count; ++bank) {
    uint32_t start = 0, end = 0;
    if (observer->GetBankStartAddr(bank, &start) == 0) break;
    if (observer->GetBankEndAddr(bank, &end) == 0) break;
    out.BeginObject();
    out.Field("bank", bank);
    out.Field("start", start);
    out.Field("end", end);
    out.EndObject();
  }
  out.EndArray();
}

uint32_t FirstExternalBank(I_ChipItemInfoObserver* observer) {
  uint32_t first_bank = 0, address = 0;
  observer->GetExtROMCodeStartAddr(&first_bank, &address);
  return first_bank;
}

void InternalWindows(ReportSink& out, I_ChipItemInfoObserver* observer) {
  Windows(out, observer, 0, observer->GetInternalBankCount());
}

void ExternalWindows(ReportSink& out, I_ChipItemInfoObserver* observer) {
  uint32_t first = FirstExternalBank(observer);
  if (first == 0) {
    out.BeginArray();
    out.EndArray();
    return;
  }
  Windows(out, observer, first, observer->GetExternalBankCount());
}

void ProgramMemory(ReportSink& out, I_ChipItemInfoObserver* o) {
  uint32_t first_bank = 0, ext_address = 0;
  o->GetExtROMCodeStartAddr(&first_bank, &ext_address);
  out.Object("program_memory", [&] {
    CodeStart<&I_ChipItemInfoObserver::GetROMCodeStartAddr>(out, "rom_code_start", o);
    CodeStart<&I_ChipItemInfoObserver::GetISRStartAddr>(out, "isr_start", o);
    CodeStart<&I_ChipItemInfoObserver::GetWriterCodeStartAddrInt>(out, "writer_code_start_internal",
                                                                  o);
    CodeStart<&I_ChipItemInfoObserver::GetWriterCodeStartAddrExt>(out, "writer_code_start_external",
                                                                  o);
    CodeStart<&I_ChipItemInfoObserver::GetTestCodeStartAddr>(out, "test_code_start", o);
    out.Field("test_code_size", o->GetTestCodeSize());
    CodeStart<&I_ChipItemInfoObserver::GetUserCodeStartAddr>(out, "user_code_start", o);
    out.Object("ext_rom_code_start", [&] {
      out.Field("first_bank", first_bank);
      out.Field("address", ext_address);
    });
    out.Field("max_ext_rom_size", o->GetMaxExtROMSize());
    out.Field("instruction_count_unit", o->GetInstructionCountUnit());
  });
}

void Banks(ReportSink& out, I_ChipItemInfoObserver* o) {
  out.Object("banks", [&] {
    out.Field("bank_type", o->GetBankType());
    out.Object("common_bank", [&] {
      out.Field("size", o->GetCommonBankSize());
      out.Field("start", o->GetCommonBankStartAddr());
      out.Field("end", o->GetCommonBankEndAddr());
    });
    out.Object("general_bank", [&] {
      out.Field("size", o->GetGeneralBankSize());
      out.Field("start", o->GetGeneralBankStartAddr());
      out.Field("end", o->GetGeneralBankEndAddr());
    });
    out.Object("internal", [&] {
      out.Field("rom_size", o->GetPhysicalROMSizeInternal());
      out.Field("image_size", o->GetInternalROMImageSize());
      out.Field("bank_count", o->GetInternalBankCount());
      out.Key("windows");
      InternalWindows(out, o);
    });
    out.Object("external", [&] {
      out.Field("rom_size", o->GetPhysicalROMSizeExternal());
      out.Field("image_size", o->GetExternalROMImageSize());
      out.Field("bank_count", o->GetExternalBankCount());
      out.Field("first_bank", FirstExternalBank(o));
      out.Key("windows");
      ExternalWindows(out, o);
    });
  });
}

void ReservedRanges(ReportSink& out, I_ChipItemInfoObserver* o) {
  out.Array("reserved_ranges", [&] {
    I_CUList<I_ReservedAddrRange>* list = o->GetReservedAddrRangeList();
    if (list == nullptr) return;
    int32_t count = list->GetCount();
    for (int32_t i = 0; i < count; ++i) {
      I_ReservedAddrRange* range = list->GetAt(i);
      if (range == nullptr) continue;
      out.BeginObject();
      out.Field("start", range->GetStartAddr());
      out.Field("end", range->GetEndAddr());
      out.EndObject();
    }
  });
}

void Ice(ReportSink& out, I_ChipItemInfoObserver* o) {
  void* found = nullptr;
  if (o->GetInterface(6, &found) == 0 || found == nullptr) {
    out.Field("ice", nullptr);
    return;
  }
  auto* ice = static_cast<I_ChipItemICEInfo*>(found);
  uint32_t count = 0;
  const uint8_t* bytes = ice->GetICEConfigData(&count);
  out.Object("ice", [&] {
    out.Array("config_data", [&] {
      for (uint32_t i = 0; bytes != nullptr && i < count; ++i) out.Put(bytes[i]);
    });
    out.Field("mini_usb", ice->GetMiniUsbICEConfigData());
  });
}

void Pins(ReportSink& out, I_ChipItemInfoObserver* o) {
  void* found = nullptr;
  if (o->GetInterface(3, &found) == 0 || found == nullptr) {
    out.Field("pins", nullptr);
    return;
  }
  auto* pins = static_cast<I_ChipItemPinInfo*>(found);
  out.Object("pins", [&] {
    out.Field("input", pins->GetInputPinCount());
    out.Field("output", pins->GetOutputPinCount());
    out.Field("io", pins->GetIOPinCount());
    out.Field("input_group", pins->GetInputGroupPinCount());
    out.Field("output_group", pins->GetOutputGroupPinCount());
    out.Field("max_volume_meter", pins->GetMaxVolumeMeterPinCount());
  });
  out.Object("key_matrix", [&] {
    out.Field("input_pins", pins->GetKeyMatrixInputPinCount());
    out.Field("output_pins", pins->GetKeyMatrixOutputPinCount());
    out.Field("limited_combination", pins->GetLimitedKeyMatrixCombination());
    out.Array("combinations", [&] {
      for (uint32_t i = 0; i < pins->GetKeyMatrixCount() && i < 0x7FFFFFFF; ++i) {
        uint32_t inputs = 0, outputs = 0;
        if (pins->GetKeyMatrix(static_cast<int32_t>(i), &inputs, &outputs) == 0) break;
        PairOf(out, inputs, outputs);
      }
    });
  });
  out.Object("debounce", [&] {
    out.Field("limited_selection", pins->GetLimitedDebounceTimeSelection());
    Pair(out, "key_matrix_range",
         [&](uint32_t* a, uint32_t* b) { pins->GetKeyMatrixDebounceTimeRange(a, b); });
    ValueNames(out, "key_matrix_times", pins->GetKeyMatrixDebounceTimeCount(),
               [&](int32_t i, uint32_t* v) { return pins->GetKeyMatrixDebounceTime(i, v); });
    Pair(out, "direct_trigger_range",
         [&](uint32_t* a, uint32_t* b) { pins->GetDirectTriggerDebounceTimeRange(a, b); });
    ValueNames(out, "direct_trigger_times", pins->GetDirectTriggerDebounceTimeCount(),
               [&](int32_t i, uint32_t* v) { return pins->GetDirectTriggerDebounceTime(i, v); });
  });
  out.Object("ports", [&] {
    for (const PortKindName& kind : kPortKindNames) {
      Ports(out, kind.name, pins->GetPortList(kind.kind));
    }
  });
}

// The program information, or null; the names of its synthesis libraries go
// to `libraries`.
void ProgramInfo(ReportSink& out, I_ChipItemInfoObserver* o, std::vector<std::string>* libraries) {
  void* found = nullptr;
  if (o->GetInterface(4, &found) == 0 || found == nullptr) {
    out.Field("program_info", nullptr);
    return;
  }
  auto* p = static_cast<I_ChipItemProgramInfo*>(found);
  void* found2 = nullptr;
  I_ChipItemProgramInfo2* p2 = nullptr;
  if (o->GetInterface(7, &found2) != 0) p2 = static_cast<I_ChipItemProgramInfo2*>(found2);

  out.Object("program_info", [&] {
    out.Field("ram_size", p->GetRAMSize());
    out.Key("event_count");
    PairOf(out, p->GetEventCountValue1(), p->GetEventCountValue2());
    out.Key("instrument_count");
    PairOf(out, p->GetInstrumentCountValue1(), p->GetInstrumentCountValue2());
    out.Object("random", [&] {
      out.Field("count", p->GetRandomCount());
      out.Field("need_set_range", p->GetNeedSetRandomRange());
      Pair(out, "range", [&](uint32_t* a, uint32_t* b) { p->GetRandomRange(a, b); });
    });
    Triple(out, "sample_rate_range", p->GetSampleRateRangeValue3(),
           [&](uint32_t* a, uint32_t* b) { p->GetSampleRateRange(a, b); });
    out.Field("support_lr_volume", p->GetSupportLRVolume());
    Triple(out, "volume_range", p->GetVolumeRangeValue3(),
           [&](uint32_t* a, uint32_t* b) { p->GetVolumeRange(a, b); });
    Triple(out, "volume_meter_range", p->GetVolumeMeterRangeValue3(),
           [&](uint32_t* a, uint32_t* b) { p->GetVolumeMeterRange(a, b); });
    out.Object("name_prefixes", [&] {
      out.Field("key_matrix", p->GetKeyMatrixNamePrefix());
      out.Field("direct_trigger", p->GetDirectTriggerNamePrefix());
      out.Field("output_pin", p->GetOutputPinNamePrefix());
      out.Field("mode_pin", p->GetModePinNamePrefix());
    });
    out.Object("ps_used_ram", [&] {
      out.Field("total", p->GetPSUsedRAM());
      out.Field("direct_trigger", p->GetPSDirectTriggerUsedRAM());
      out.Field("direct_trigger_input_port", p->GetPSDirectTriggerInputPortUsedRAM());
      out.Field("direct_trigger_output_port", p->GetPSDirectTriggerOutputPortUsedRAM());
      out.Field("key_matrix", p->GetPSKeyMatrixUsedRAM());
      out.Field("key_matrix_output_pin", p->GetPSKeyMatrixOutputPinUsedRAM());
      out.Field("random", p->GetPSRandomUsedRAM());
    });
    out.Array("speaker_types", [&] {
      for (const std::string& name : CopyStrings(p->GetSpeakerTypeNames())) {
        uint32_t value = 0;
        bool known = p->GetSpeakerTypeValue(name.c_str(), &value) != 0;
        out.BeginObject();
        out.Field("name", name);
        out.Key("value");
        known ? out.Put(value) : out.Null();
        out.EndObject();
      }
    });
    Strings(out, "speech_channels", p->GetSpeechChannels());
    Strings(out, "melody_channels", p->GetMelodyChannels());
    Strings(out, "evo_channels", p2 != nullptr ? p2->GetEVOChannels() : nullptr);
    out.Field("default_speech_channel", p->GetDefaultSpeechChannel());
    out.Field("default_melody_channel", p->GetDefaultMelodyChannel());
    out.Field("default_evo_channel", p2 != nullptr ? p2->GetDefaultEVOChannel() : nullptr);
    Strings(out, "support_speech_formats", p->GetSupportSpeechFormats());
    Strings(out, "support_melody_formats", p->GetSupportMelodyFormats());
    Strings(out, "support_image_formats", p->GetSupportImageFormats());
    Strings(out, "timbre_tables", p->GetTimbreTables());
    out.Array("optional_functions", [&] {
      for (uint32_t i = 0; i < p->GetOptionalFunctionCount() && i < 0x7FFFFFFF; ++i) {
        I_OptionalFunctionInfo* function = p->GetOptionalFunction(static_cast<int32_t>(i));
        if (function == nullptr) break;
        out.BeginObject();
        out.Field("name", function->GetName());
        out.Field("value1", function->GetValue1());
        out.Field("value2", function->GetValue2());
        out.Field("value3", function->GetValue3());
        out.EndObject();
      }
    });
    out.Array("ram_ranges", [&] {
      I_CUList<I_ChipItemAddrRange>* list = p->GetRAMRangeList();
      if (list == nullptr) return;
      for (int32_t i = 0; i < list->GetCount(); ++i) {
        I_ChipItemAddrRange* range = list->GetAt(i);
        if (range == nullptr) continue;
        out.BeginObject();
        out.Field("start", range->GetValue1());
        out.Field("end", range->GetValue2());
        out.Field("bank", range->GetValue3());
        out.Field("attribute", range->GetValue4());
        out.EndObject();
      }
    });
    ValueNames(out, "adc_conversion_rates", p->GetADCConversionRateCount(),
               [&](int32_t i, uint32_t* v) { return p->GetADCConversionRate(i, v); });
    Pair(out, "stack_start", [&](uint32_t* a, uint32_t* b) { p->GetStackStartAddr(a, b); });
    out.Field("equation_parser_dll", p->GetEquationParserDll());
    out.Object("lvd_detect_debounce", [&] {
      out.Field("timer", p->GetLVDDetectDebounceTimer());
      uint32_t timer_value = 0;
      out.Key("timer_value");
      p->GetLVDDetectDebounceTimerValue(&timer_value) != 0 ? out.Put(timer_value) : out.Null();
      ValueNames(out, "times", p->GetLVDDetectDebounceTimeCount(),
                 [&](int32_t i, uint32_t* v) { return p->GetLVDDetectDebounceTime(i, v); });
    });
    Triple(out, "lvr_range_entering_sleep", p->GetLVRRangeEnteringSleepValue3(),
           [&](uint32_t* a, uint32_t* b) { p->GetLVRRangeEnteringSleep(a, b); });
    out.Field("ir_function_capability", p->GetIRFunctionCapability());
    out.Field("cap_function_capability", p->GetCapFunctionCapability());
    out.Object("ir_wakeup_delay", [&] {
      out.Field("default", p->GetIRWakeupDelayTimeDefault());
      ValueNames(out, "times", p->GetIRWakeupDelayTimeCount(),
                 [&](int32_t i, uint32_t* v) { return p->GetIRWakeupDelayTime(i, v); });
    });
    out.Field("synth_lib_size_boundary", p->GetSynthLibSizeBoundary());
    out.Field("available_ram_shared_with_hw_engine", p->GetAvailableRAMSharedWithHWEngine());
    Strings(out, "firmware_pwm_timers", p2 != nullptr ? p2->GetFirmwarePWMTimers() : nullptr);
    *libraries = CopyStrings(p->GetSynthesisLibraryNames());
    out.Strings("synthesis_libraries", *libraries);
  });
}

void SynthLib(ReportSink& out, const std::string& name, I_SynthLibInfo* lib) {
  out.BeginObject();
  out.Field("name", name);
  if (lib == nullptr) {
    out.Field("loaded", false);
    out.EndObject();
    return;
  }
  out.Field("alias", lib->GetAliasName());
  out.Field("max_speech_channels", lib->GetMaxSpeechChannelNo());
  out.Field("max_melody_channels", lib->GetMaxMelodyChannelNo());
  out.Field("max_evo_channels", lib->GetMaxEVOChannelNo());
  out.Field("used_ram_before_user_ram", lib->GetUsedRAMBeforeUserRAM());
  out.Field("used_ram_after_user_ram", lib->GetUsedRAMAfterUserRAM());
  out.Field("used_ram", lib->GetUsedRAM());
  out.Field("stack_used_ram", lib->GetStackUsedRAM());
  out.Field("capability", lib->GetCapability());
  Strings(out, "support_speech_formats", lib->GetSupportSpeechFormats());
  Strings(out, "support_melody_formats", lib->GetSupportMelodyFormats());
  Strings(out, "support_image_formats", lib->GetSupportImageFormats());
  Strings(out, "support_speaker_types", lib->GetSupportSpeakerTypes());
  Strings(out, "extra_lib_files", lib->GetExtraLibFiles());
  out.EndObject();
}

}  // namespace

std::string Hex(uint64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%04llX", static_cast<unsigned long long>(value));
  return buffer;
}

void WriteChipItemReport(const std::string& name, I_ChipItemInfoObserver* observer,
                         I_ChipInfoMgr* manager, const SeriesEntry* series, ReportSink& out) {
  out.BeginObject();
  out.Field("chip_item", name);
  out.Field("chip_item_id", observer->GetChipItemID());
  if (series != nullptr) {
    out.Object("series", [&] {
      out.Field("section", series->section);
      out.Field("name", series->name);
    });
    out.Array("chip_item_lists", [&] {
      for (const ChipItemList& list : series->lists) {
        bool listed = false;
        for (const std::string& item : list.chip_items) listed = listed || item == name;
        if (!listed) continue;
        out.BeginObject();
        out.Field("name", list.name);
        out.Field("all_project_types", list.project_types.empty());
        out.Array("project_types", [&] {
          for (const ProjectType& type : list.project_types) PairOf(out, type.first, type.second);
        });
        out.EndObject();
      }
    });
  } else {
    out.Field("series", nullptr);
    out.Array("chip_item_lists", [] {});
  }
  ProgramMemory(out, observer);
  Banks(out, observer);
  ReservedRanges(out, observer);
  Ice(out, observer);
  Pins(out, observer);
  std::vector<std::string> libraries;
  ProgramInfo(out, observer, &libraries);
  out.Array("synthesis_libraries", [&] {
    for (const std::string& lib : libraries) {
      SynthLib(out, lib, manager->GetSynthLibInfo(lib.c_str()));
    }
  });
  I_ChipItemDebuggerInfo* debugger = observer->GetDebuggerInfo();
  if (debugger != nullptr) {
    out.Object("debugger",
               [&] { out.Field("program_memory_table_id", debugger->GetProgramMemoryTableID()); });
  } else {
    out.Field("debugger", nullptr);
  }
  out.EndObject();
}

Json ChipItemReport(const std::string& name, I_ChipItemInfoObserver* observer,
                    I_ChipInfoMgr* manager, const SeriesEntry* series) {
  return Gathered(
      [&](ReportSink& sink) { WriteChipItemReport(name, observer, manager, series, sink); });
}

}  // namespace chipdb
