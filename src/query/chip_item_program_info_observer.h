// The program information view of one chip item: the series' program
// information joined with the chip item's own values, behind
// I_ChipItemProgramInfo (first base) and I_ChipItemProgramInfo2 (second base).
//
// Held by value in the chip item observer and destroyed with it; the host
// reaches it only through the observer's GetInterface and never destroys it.
// The series program information and the chip item are not owned and must
// outlive the view. Everything returned belongs to the chip database, except
// the configuration of GetSynthLibConfig, which belongs to the view. Not
// thread-safe: GetSynthLibConfig repoints the embedded configuration.
#ifndef MALVIREX_QUERY_CHIP_ITEM_PROGRAM_INFO_OBSERVER_H_
#define MALVIREX_QUERY_CHIP_ITEM_PROGRAM_INFO_OBSERVER_H_

#include <cstdint>

#include "malvirex/chip_item_program_info.h"
#include "query/synth_lib_config_info.h"

namespace malvirex {

class C_ChipItemInfo;
class C_ChipSeriesInfo;
class C_ChipSeriesProgramInfo;

class C_ChipItemProgramInfoObserver : public I_ChipItemProgramInfo, public I_ChipItemProgramInfo2 {
 public:
  // Takes the program information from the series.
  C_ChipItemProgramInfoObserver(C_ChipSeriesInfo& series, C_ChipItemInfo& item);
  C_ChipItemProgramInfoObserver(const C_ChipItemProgramInfoObserver&) = delete;
  C_ChipItemProgramInfoObserver& operator=(const C_ChipItemProgramInfoObserver&) = delete;

  // --- I_ChipItemProgramInfo, slots 0 to 79 ---
  uint32_t GetEventCountValue2() override;
  uint32_t GetEventCountValue1() override;
  uint32_t GetInstrumentCountValue2() override;
  uint32_t GetInstrumentCountValue1() override;
  uint32_t GetRandomCount() override;
  uint32_t GetNeedSetRandomRange() override;
  void GetRandomRange(uint32_t* first, uint32_t* second) override;
  uint32_t GetSampleRateRangeValue3() override;
  void GetSampleRateRange(uint32_t* first, uint32_t* second) override;
  int32_t GetSupportLRVolume() override;
  uint32_t GetVolumeRangeValue3() override;
  void GetVolumeRange(uint32_t* first, uint32_t* second) override;
  uint32_t GetRAMSize() override;
  I_CUStringList* GetSynthesisLibraryNames() override;
  uint32_t GetSynthLibUsedRAM(const char* name) override;
  I_CUList<I_ChipItemIOPortInfo>* GetKeyMatrixInputPorts() override;
  I_CUList<I_ChipItemIOPortInfo>* GetKeyMatrixOutputPorts() override;
  I_CUList<I_ChipItemIOPortInfo>* GetADCPinPorts() override;
  I_CUList<I_ChipItemIOPortInfo>* GetDirectTriggerPorts() override;
  I_CUList<I_ChipItemIOPortInfo>* GetOutputPinPorts() override;
  const char* GetKeyMatrixNamePrefix() override;
  const char* GetDirectTriggerNamePrefix() override;
  const char* GetOutputPinNamePrefix() override;
  uint32_t GetPSUsedRAM() override;
  uint32_t GetPSDirectTriggerUsedRAM() override;
  uint32_t GetPSDirectTriggerInputPortUsedRAM() override;
  uint32_t GetPSDirectTriggerOutputPortUsedRAM() override;
  uint32_t GetPSKeyMatrixUsedRAM() override;
  uint32_t GetPSKeyMatrixOutputPinUsedRAM() override;
  uint32_t GetPSRandomUsedRAM() override;
  I_CUStringList* GetSpeakerTypeNames() override;
  int32_t GetSpeakerTypeValue(const char* name, uint32_t* value) override;
  const char* GetSpeakerTypeName(uint32_t value) override;
  I_CUStringList* GetSpeechChannels() override;
  I_CUStringList* GetMelodyChannels() override;
  // Null for a null project, a project that yields no library description,
  // or (for a chip item with "SupportSynthLibConfig") one whose query for
  // the configuration object fails. Otherwise, for a chip item without
  // "SupportSynthLibConfig", the loaded database library of the project's
  // library name (null when none is loaded); for one with it, the embedded
  // configuration, repointed by this call.
  I_SynthLibInfo* GetSynthLibConfig(I_HostProject* project) override;
  I_SynthLibInfo* FindSynthLib(const char* name) override;
  const char* GetDefaultSpeechChannel() override;
  const char* GetDefaultMelodyChannel() override;
  I_CUStringList* GetSupportSpeechFormats() override;
  I_CUStringList* GetSupportMelodyFormats() override;
  I_CUStringList* GetSupportImageFormats() override;
  const char* GetModePinNamePrefix() override;
  uint32_t GetOptionalFunctionCount() override;
  I_OptionalFunctionInfo* GetOptionalFunction(int32_t index) override;
  I_CUList<I_ChipItemAddrRange>* GetRAMRangeList() override;
  uint32_t GetADCConversionRateCount() override;
  const char* GetADCConversionRate(int32_t index, uint32_t* value) override;
  void GetStackStartAddr(uint32_t* first, uint32_t* second) override;
  const char* GetEquationParserDll() override;
  uint32_t GetVolumeMeterRangeValue3() override;
  void GetVolumeMeterRange(uint32_t* first, uint32_t* second) override;
  I_CUStringList* GetTimbreTables() override;
  I_CUList<I_ChipItemIOPortInfo>* GetSIMPinPorts() override;
  I_CUList<I_ChipItemIOPortInfo>* GetIndependentPinPorts() override;
  I_CUList<I_ChipItemIOPortInfo>* GetIRPinPorts(int32_t index) override;
  const char* GetLVDDetectDebounceTimer() override;
  int32_t GetLVDDetectDebounceTimerValue(uint32_t* value) override;
  uint32_t GetLVDDetectDebounceTimeCount() override;
  const char* GetLVDDetectDebounceTime(int32_t index, uint32_t* value) override;
  uint32_t GetLVRRangeEnteringSleepValue3() override;
  void GetLVRRangeEnteringSleep(uint32_t* first, uint32_t* second) override;
  uint32_t GetIRFunctionCapability() override;
  int32_t GetIRFunctionCapabilityBit0() override;
  int32_t GetIRFunctionCapabilityBit1() override;
  int32_t GetIRFunctionCapabilityBit2() override;
  uint32_t GetCapFunctionCapability() override;
  I_CUList<I_ChipItemIOPortInfo>* GetSPIPinPorts() override;
  I_CUList<I_ChipItemIOPortInfo>* GetCAPPinPorts() override;
  I_CUList<I_ChipItemIOPortInfo>* GetRTPPinPorts() override;
  I_CUList<I_ChipItemIOPortInfo>* GetLVDExternalPinPorts() override;
  I_CUList<I_ChipItemIOPortInfo>* GetIRWakeupTimerSourcePinPorts() override;
  uint32_t GetIRWakeupDelayTimeDefault() override;
  uint32_t GetIRWakeupDelayTimeCount() override;
  const char* GetIRWakeupDelayTime(int32_t index, uint32_t* value) override;
  I_CUList<I_ChipItemIOPortInfo>* GetADCChannels() override;
  I_CUList<I_ChipItemIOPortInfo>* GetPortList(int32_t kind) override;
  uint32_t GetSynthLibSizeBoundary() override;
  uint32_t GetAvailableRAMSharedWithHWEngine() override;
  uint32_t CountDistinctPortNames(I_CUList<I_ChipItemIOPortInfo>* ports) override;

  // Slot 80 of the first table: destroy.
  virtual ~C_ChipItemProgramInfoObserver();

  // --- I_ChipItemProgramInfo2, slots 0 to 3 ---
  I_CUList<I_ChipItemIOPortInfo>* GetPWMPinPorts() override;
  I_CUStringList* GetFirmwarePWMTimers() override;
  I_CUStringList* GetEVOChannels() override;
  const char* GetDefaultEVOChannel() override;

  // --- Not host-facing ---
  C_SynthLibConfigInfo& GetSynthLibConfigInfo() { return synth_lib_config_; }

 private:
  C_ChipSeriesProgramInfo& program_info_;
  C_ChipItemInfo& item_;
  C_SynthLibConfigInfo synth_lib_config_;
};

}  // namespace malvirex

#endif  // MALVIREX_QUERY_CHIP_ITEM_PROGRAM_INFO_OBSERVER_H_
