// The program information of a chip series: code-independent facts about what
// a program for the series' chips may use (RAM taken by each playback
// feature, channels, formats, speaker types, optional functions, RAM ranges,
// ADC rates, low-voltage detect and reset settings).
//
// Held by value in every chip series, loaded once by the series load from the
// section its "ProgramInfoSection" key names, read-only afterwards and
// destroyed with the series. Texts, lists and entries it returns belong to it
// and stay valid while it lives. The host reaches it only through the program
// information view, which calls the virtual operations below in slot order
// (slot 0 is the destructor). Not thread-safe.
#ifndef MALVIREX_CHIPDB_CHIP_SERIES_PROGRAM_INFO_H_
#define MALVIREX_CHIPDB_CHIP_SERIES_PROGRAM_INFO_H_

#include <cstdint>

#include "chipdb/chip_item_ports.h"
#include "common/cu_item.h"
#include "common/cu_list.h"
#include "common/cu_string.h"
#include "common/cu_string_list.h"
#include "config/name_value_pair_list.h"
#include "malvirex/cu_list.h"
#include "malvirex/optional_function_info.h"

namespace malvirex {

class C_CUIniFile;

class C_ChipSeriesProgramInfo {
 public:
  // One "OptionalFunction" entry: name, value 1, value 2, value 3.
  class C_OptionFunctionInfo : public I_OptionalFunctionInfo, public C_CUItem {
   public:
    C_OptionFunctionInfo(const char* name, uint32_t value1, uint32_t value2, uint32_t value3);
    C_OptionFunctionInfo(const C_OptionFunctionInfo&) = delete;
    C_OptionFunctionInfo& operator=(const C_OptionFunctionInfo&) = delete;

    const char* GetName() override;
    uint32_t GetValue1() override;
    // The stored value 2 plus the option value hook's amount, when the host
    // process has installed a hook (consulted afresh on every call, on the
    // calling thread). Never changes the stored value.
    uint32_t GetValue2() override;
    uint32_t GetValue3() override;
    virtual ~C_OptionFunctionInfo();

    // The stored value 2, without the hook.
    uint32_t GetStoredValue2() const { return value2_; }

   private:
    C_CUString name_;
    uint32_t value1_ = 0;
    uint32_t value2_ = 0;
    uint32_t value3_ = 0;
  };

  class C_OptionFunctionInfoList
      : public C_CUList<C_OptionFunctionInfo, I_OptionalFunctionInfo, 1> {
   public:
    C_OptionFunctionInfoList() = default;
    ~C_OptionFunctionInfoList() override;
    // Appends one record per value of OptionalFunction1, OptionalFunction2
    // ... of the section (read with error reports). An empty or missing
    // number field keeps the same field of the previous entry (0 for the
    // first). Always 1.
    int32_t LoadOptionalFunctions(C_CUIniFile& file, const char* section);
  };

  // One address range entry: four numbers.
  class C_ChipItemAddrRange : public I_ChipItemAddrRange, public C_CUItem {
   public:
    C_ChipItemAddrRange(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
    uint32_t GetValue1() override;
    uint32_t GetValue2() override;
    uint32_t GetValue3() override;
    uint32_t GetValue4() override;
    virtual ~C_ChipItemAddrRange();

   private:
    uint32_t value1_ = 0;
    uint32_t value2_ = 0;
    uint32_t value3_ = 0;
    uint32_t value4_ = 0;
  };

  class C_ChipItemAddrRangeList : public C_CUList<C_ChipItemAddrRange, I_ChipItemAddrRange, 1> {
   public:
    C_ChipItemAddrRangeList() = default;
    ~C_ChipItemAddrRangeList() override;
    // As LoadOptionalFunctions, for the numbered key given, with four number
    // fields per entry carried over from the previous entry. Always 1.
    int32_t LoadAddrRanges(C_CUIniFile& file, const char* section, const char* key);
  };

  C_ChipSeriesProgramInfo();
  C_ChipSeriesProgramInfo(const C_ChipSeriesProgramInfo&) = delete;
  C_ChipSeriesProgramInfo& operator=(const C_ChipSeriesProgramInfo&) = delete;

  // Slot 0.
  virtual ~C_ChipSeriesProgramInfo();

  // Slots 1 to 50. Pair getters write two numbers (neither pointer may be
  // null); index getters return null, with *value untouched, for an index
  // that is negative or not below the count.
  virtual uint32_t GetEventCountValue2();
  virtual uint32_t GetEventCountValue1();
  virtual uint32_t GetInstrumentCountValue2();
  virtual uint32_t GetInstrumentCountValue1();
  virtual uint32_t GetSampleRateRangeValue3();
  virtual void GetSampleRateRange(uint32_t* first, uint32_t* second);
  virtual int32_t GetSupportLRVolume();
  virtual uint32_t GetVolumeRangeValue3();
  virtual void GetVolumeRange(uint32_t* first, uint32_t* second);
  virtual const char* GetKeyMatrixNamePrefix();
  virtual const char* GetDirectTriggerNamePrefix();
  virtual const char* GetOutputPinNamePrefix();
  virtual uint32_t GetPSUsedRAM();
  virtual uint32_t GetPSDirectTriggerUsedRAM();
  virtual uint32_t GetPSDirectTriggerInputPortUsedRAM();
  virtual uint32_t GetPSDirectTriggerOutputPortUsedRAM();
  virtual uint32_t GetPSKeyMatrixUsedRAM();
  virtual uint32_t GetPSKeyMatrixOutputPinUsedRAM();
  virtual uint32_t GetPSRandomUsedRAM();
  virtual I_CUStringList* GetSpeakerTypeNames();
  // 1 and the value of the first speaker type whose name equals the text
  // ignoring case; 0 (value untouched) when there is none.
  virtual int32_t GetSpeakerTypeValue(const char* name, uint32_t* value);
  // Null when no speaker type has the value.
  virtual const char* GetSpeakerTypeName(uint32_t value);
  virtual I_CUStringList* GetSpeechChannels();
  virtual I_CUStringList* GetMelodyChannels();
  virtual I_CUStringList* GetEVOChannels();
  virtual const char* GetDefaultSpeechChannel();
  virtual const char* GetDefaultMelodyChannel();
  virtual const char* GetDefaultEVOChannel();
  virtual I_CUStringList* GetSupportSpeechFormats();
  virtual I_CUStringList* GetSupportMelodyFormats();
  virtual I_CUStringList* GetSupportImageFormats();
  virtual const char* GetModePinNamePrefix();
  virtual uint32_t GetOptionalFunctionCount();
  virtual I_OptionalFunctionInfo* GetOptionalFunction(int32_t index);
  virtual I_CUList<I_ChipItemAddrRange>* GetRAMRangeList();
  virtual uint32_t GetADCConversionRateCount();
  virtual const char* GetADCConversionRate(int32_t index, uint32_t* value);
  virtual void GetStackStartAddr(uint32_t* first, uint32_t* second);
  virtual const char* GetEquationParserDll();
  virtual uint32_t GetVolumeMeterRangeValue3();
  virtual void GetVolumeMeterRange(uint32_t* first, uint32_t* second);
  virtual I_CUStringList* GetTimbreTables();
  // Null when the timer text is empty.
  virtual const char* GetLVDDetectDebounceTimer();
  // 1 with the number of the timer text ("FXF10" 1024, "FXF13" 8192,
  // "FXF15" 32768, compared exactly); 0 (value untouched) for any other text.
  virtual int32_t GetLVDDetectDebounceTimerValue(uint32_t* value);
  virtual uint32_t GetLVDDetectDebounceTimeCount();
  virtual const char* GetLVDDetectDebounceTime(int32_t index, uint32_t* value);
  virtual uint32_t GetLVRRangeEnteringSleepValue3();
  virtual void GetLVRRangeEnteringSleep(uint32_t* first, uint32_t* second);
  virtual uint32_t GetSynthLibSizeBoundary();
  virtual uint32_t GetAvailableRAMSharedWithHWEngine();

  // Reads the program information section. 1 when loaded; 0 when the
  // speaker types or the ADC conversion rates fail to load (values read
  // before stay; the series then discards the object). Called once.
  int32_t LoadProgramInfo(C_CUIniFile& file, const char* section);

  const C_OptionFunctionInfoList& OptionalFunctions() const { return optional_functions_; }
  const C_ChipItemAddrRangeList& RAMRanges() const { return ram_ranges_; }
  const C_ChipItemValueNamePairList& LVDDetectDebounceTimes() const {
    return lvd_detect_debounce_times_;
  }

  // An "LVDDetectDebounceTimeCount" above this is taken as a malformed key,
  // like a count of 0 (the list holds the entries read), instead of padding
  // the list with up to two billion entries.
  static constexpr int32_t kMaxLVDDetectDebounceTimes = 256;

 private:
  struct Triple {
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
  };

  uint32_t event_count_value2_ = 0;
  uint32_t event_count_value1_ = 0;
  uint32_t instrument_count_value2_ = 0;
  uint32_t instrument_count_value1_ = 0;
  int32_t support_lr_volume_ = 0;
  Triple volume_range_;
  Triple volume_meter_range_;
  Triple sample_rate_range_;
  C_CUString key_matrix_name_prefix_;
  C_CUString mode_pin_name_prefix_;
  C_CUString direct_trigger_name_prefix_;
  C_CUString output_pin_name_prefix_;
  uint32_t ps_used_ram_ = 0;
  uint32_t ps_direct_trigger_used_ram_ = 0;
  uint32_t ps_direct_trigger_input_port_used_ram_ = 0;
  uint32_t ps_direct_trigger_output_port_used_ram_ = 0;
  uint32_t ps_key_matrix_used_ram_ = 0;
  uint32_t ps_key_matrix_output_pin_used_ram_ = 0;
  uint32_t ps_random_used_ram_ = 0;
  C_CUNameValuePairList speaker_types_;
  C_CUStringList speech_channels_;
  C_CUStringList melody_channels_;
  C_CUStringList evo_channels_;
  C_CUStringList timbre_tables_;
  C_CUString default_speech_channel_;
  C_CUString default_melody_channel_;
  C_CUString default_evo_channel_;
  C_CUStringList support_speech_formats_;
  C_CUStringList support_melody_formats_;
  C_CUStringList support_image_formats_;
  C_OptionFunctionInfoList optional_functions_;
  C_ChipItemAddrRangeList ram_ranges_;
  uint32_t stack_start_addr_first_ = 0;
  uint32_t stack_start_addr_second_ = 255;
  C_ChipItemValueNamePairList adc_conversion_rates_;
  C_CUString equation_parser_dll_;
  Triple lvr_range_entering_sleep_;
  C_CUString lvd_detect_debounce_timer_;
  C_ChipItemValueNamePairList lvd_detect_debounce_times_;
  uint32_t synth_lib_size_boundary_ = 0;
  uint32_t available_ram_shared_with_hw_engine_ = 0;
};

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_CHIP_SERIES_PROGRAM_INFO_H_
