// The program information view of one chip item, reached through the chip
// item observer's GetInterface (identifier 4 for I_ChipItemProgramInfo, 7 for
// I_ChipItemProgramInfo2).
//
// The view is part of its observer and dies with the observer's Release; the
// host never destroys it. Texts, lists and objects it returns belong to the
// chip database, except GetSynthLibConfig's configuration, which belongs to
// the view and is repointed by each call. Pair getters write two numbers to
// their out-parameters. Index getters return null (out untouched) for an
// index outside their list.
#ifndef MALVIREX_CHIP_ITEM_PROGRAM_INFO_H_
#define MALVIREX_CHIP_ITEM_PROGRAM_INFO_H_

#include <cstdint>

template <class TI>
class I_CUList;
class I_CUStringList;
class I_ChipItemAddrRange;
class I_ChipItemIOPortInfo;
class I_HostProject;
class I_OptionalFunctionInfo;
class I_SynthLibInfo;

class I_ChipItemProgramInfo {
 public:
  virtual uint32_t GetEventCountValue2() = 0;
  virtual uint32_t GetEventCountValue1() = 0;
  virtual uint32_t GetInstrumentCountValue2() = 0;
  virtual uint32_t GetInstrumentCountValue1() = 0;
  virtual uint32_t GetRandomCount() = 0;
  virtual uint32_t GetNeedSetRandomRange() = 0;
  virtual void GetRandomRange(uint32_t* first, uint32_t* second) = 0;
  virtual uint32_t GetSampleRateRangeValue3() = 0;
  virtual void GetSampleRateRange(uint32_t* first, uint32_t* second) = 0;
  virtual int32_t GetSupportLRVolume() = 0;
  virtual uint32_t GetVolumeRangeValue3() = 0;
  virtual void GetVolumeRange(uint32_t* first, uint32_t* second) = 0;
  virtual uint32_t GetRAMSize() = 0;
  virtual I_CUStringList* GetSynthesisLibraryNames() = 0;
  // 0 when no loaded synthesis library has that name.
  virtual uint32_t GetSynthLibUsedRAM(const char* name) = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetKeyMatrixInputPorts() = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetKeyMatrixOutputPorts() = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetADCPinPorts() = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetDirectTriggerPorts() = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetOutputPinPorts() = 0;
  virtual const char* GetKeyMatrixNamePrefix() = 0;
  virtual const char* GetDirectTriggerNamePrefix() = 0;
  virtual const char* GetOutputPinNamePrefix() = 0;
  virtual uint32_t GetPSUsedRAM() = 0;
  virtual uint32_t GetPSDirectTriggerUsedRAM() = 0;
  virtual uint32_t GetPSDirectTriggerInputPortUsedRAM() = 0;
  virtual uint32_t GetPSDirectTriggerOutputPortUsedRAM() = 0;
  virtual uint32_t GetPSKeyMatrixUsedRAM() = 0;
  virtual uint32_t GetPSKeyMatrixOutputPinUsedRAM() = 0;
  virtual uint32_t GetPSRandomUsedRAM() = 0;
  virtual I_CUStringList* GetSpeakerTypeNames() = 0;
  // 1 and the value of the first speaker type of that name (ignoring case);
  // 0 with *value untouched when there is none.
  virtual int32_t GetSpeakerTypeValue(const char* name, uint32_t* value) = 0;
  // Null when no speaker type has that value.
  virtual const char* GetSpeakerTypeName(uint32_t value) = 0;
  virtual I_CUStringList* GetSpeechChannels() = 0;
  virtual I_CUStringList* GetMelodyChannels() = 0;
  // The synthesis library the host project uses, or null. The project object
  // belongs to the host and must outlive the use of the result.
  virtual I_SynthLibInfo* GetSynthLibConfig(I_HostProject* project) = 0;
  // An already loaded library of that name (ignoring case), or null.
  virtual I_SynthLibInfo* FindSynthLib(const char* name) = 0;
  virtual const char* GetDefaultSpeechChannel() = 0;
  virtual const char* GetDefaultMelodyChannel() = 0;
  virtual I_CUStringList* GetSupportSpeechFormats() = 0;
  virtual I_CUStringList* GetSupportMelodyFormats() = 0;
  virtual I_CUStringList* GetSupportImageFormats() = 0;
  virtual const char* GetModePinNamePrefix() = 0;
  virtual uint32_t GetOptionalFunctionCount() = 0;
  virtual I_OptionalFunctionInfo* GetOptionalFunction(int32_t index) = 0;
  virtual I_CUList<I_ChipItemAddrRange>* GetRAMRangeList() = 0;
  virtual uint32_t GetADCConversionRateCount() = 0;
  // The entry's name, with its value in *value.
  virtual const char* GetADCConversionRate(int32_t index, uint32_t* value) = 0;
  virtual void GetStackStartAddr(uint32_t* first, uint32_t* second) = 0;
  virtual const char* GetEquationParserDll() = 0;
  virtual uint32_t GetVolumeMeterRangeValue3() = 0;
  virtual void GetVolumeMeterRange(uint32_t* first, uint32_t* second) = 0;
  virtual I_CUStringList* GetTimbreTables() = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetSIMPinPorts() = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetIndependentPinPorts() = 0;
  // Index 0, 1, 2: the transmit, receive and wake-up IR pin ports; null for
  // an index without a list.
  virtual I_CUList<I_ChipItemIOPortInfo>* GetIRPinPorts(int32_t index) = 0;
  // Null when the timer text is empty.
  virtual const char* GetLVDDetectDebounceTimer() = 0;
  // 1 and the number for a known timer text; 0 with *value untouched.
  virtual int32_t GetLVDDetectDebounceTimerValue(uint32_t* value) = 0;
  virtual uint32_t GetLVDDetectDebounceTimeCount() = 0;
  virtual const char* GetLVDDetectDebounceTime(int32_t index, uint32_t* value) = 0;
  virtual uint32_t GetLVRRangeEnteringSleepValue3() = 0;
  virtual void GetLVRRangeEnteringSleep(uint32_t* first, uint32_t* second) = 0;
  virtual uint32_t GetIRFunctionCapability() = 0;
  // 1 when the bit of GetIRFunctionCapability is set, else 0.
  virtual int32_t GetIRFunctionCapabilityBit0() = 0;
  virtual int32_t GetIRFunctionCapabilityBit1() = 0;
  virtual int32_t GetIRFunctionCapabilityBit2() = 0;
  virtual uint32_t GetCapFunctionCapability() = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetSPIPinPorts() = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetCAPPinPorts() = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetRTPPinPorts() = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetLVDExternalPinPorts() = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetIRWakeupTimerSourcePinPorts() = 0;
  virtual uint32_t GetIRWakeupDelayTimeDefault() = 0;
  virtual uint32_t GetIRWakeupDelayTimeCount() = 0;
  virtual const char* GetIRWakeupDelayTime(int32_t index, uint32_t* value) = 0;
  virtual I_CUList<I_ChipItemIOPortInfo>* GetADCChannels() = 0;
  // Null for a kind number without a list.
  virtual I_CUList<I_ChipItemIOPortInfo>* GetPortList(int32_t kind) = 0;
  virtual uint32_t GetSynthLibSizeBoundary() = 0;
  virtual uint32_t GetAvailableRAMSharedWithHWEngine() = 0;
  // Distinct port names (case-sensitive) in the list, which must not be null.
  virtual uint32_t CountDistinctPortNames(I_CUList<I_ChipItemIOPortInfo>* ports) = 0;
};

class I_ChipItemProgramInfo2 {
 public:
  virtual I_CUList<I_ChipItemIOPortInfo>* GetPWMPinPorts() = 0;
  virtual I_CUStringList* GetFirmwarePWMTimers() = 0;
  virtual I_CUStringList* GetEVOChannels() = 0;
  virtual const char* GetDefaultEVOChannel() = 0;
};

#endif  // MALVIREX_CHIP_ITEM_PROGRAM_INFO_H_
