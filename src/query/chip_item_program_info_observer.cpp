/*
 * Presents the programming-related data of one chip item as a single view over two sources. Values
 * common to the series, such as counts, ranges, name prefixes and channel lists, come from the
 * series' program information; RAM size, port lists, random settings and infrared capabilities
 * come from the item. Nearly all calls are forwarded unchanged, including indexes and output
 * pointers. The exceptions deal with synthesis libraries, which are looked up by name in a
 * process-wide manager and may be wrapped in a configuration taken from the host's project.
 */
#include "query/chip_item_program_info_observer.h"

#include "chipdb/chip_item_info.h"
#include "chipdb/chip_series_info.h"
#include "chipdb/chip_series_program_info.h"
#include "chipdb/synth_lib_info.h"
#include "malvirex/host_objects.h"

namespace malvirex {

namespace {

// Interface identifiers of the host project's QueryObject.
constexpr int32_t kHostSynthLibDescId = 3;
// Queried only after the library description, and only for items that support a library
// configuration.
constexpr int32_t kHostSynthLibConfigId = 7;

}  // namespace

// The owning observer builds this view in its initialiser list, before it has computed its bank
// counts, so nothing here may depend on those counts.
C_ChipItemProgramInfoObserver::C_ChipItemProgramInfoObserver(C_ChipSeriesInfo& series,
                                                             C_ChipItemInfo& item)
    : program_info_(series.GetProgramInfo()), item_(item) {}

C_ChipItemProgramInfoObserver::~C_ChipItemProgramInfoObserver() = default;

// This value and GetEventCountValue1 are fetched by separate calls, unlike the ranges below, which
// fill two outputs at once.
uint32_t C_ChipItemProgramInfoObserver::GetEventCountValue2() {
  return program_info_.GetEventCountValue2();
}

uint32_t C_ChipItemProgramInfoObserver::GetEventCountValue1() {
  return program_info_.GetEventCountValue1();
}

uint32_t C_ChipItemProgramInfoObserver::GetInstrumentCountValue2() {
  return program_info_.GetInstrumentCountValue2();
}

uint32_t C_ChipItemProgramInfoObserver::GetInstrumentCountValue1() {
  return program_info_.GetInstrumentCountValue1();
}

// The random settings belong to the item, so two items of one series can answer differently here
// and in the two methods that follow.
uint32_t C_ChipItemProgramInfoObserver::GetRandomCount() { return item_.GetRandomCount(); }

uint32_t C_ChipItemProgramInfoObserver::GetNeedSetRandomRange() {
  return item_.GetNeedSetRandomRange();
}

void C_ChipItemProgramInfoObserver::GetRandomRange(uint32_t* first, uint32_t* second) {
  item_.GetRandomRange(first, second);
}

// The third number of a range has its own getter, because GetSampleRateRange fills only the first
// two. The volume, volume meter and LVR ranges are split in the same way.
uint32_t C_ChipItemProgramInfoObserver::GetSampleRateRangeValue3() {
  return program_info_.GetSampleRateRangeValue3();
}

void C_ChipItemProgramInfoObserver::GetSampleRateRange(uint32_t* first, uint32_t* second) {
  program_info_.GetSampleRateRange(first, second);
}

int32_t C_ChipItemProgramInfoObserver::GetSupportLRVolume() {
  return program_info_.GetSupportLRVolume();
}

uint32_t C_ChipItemProgramInfoObserver::GetVolumeRangeValue3() {
  return program_info_.GetVolumeRangeValue3();
}

void C_ChipItemProgramInfoObserver::GetVolumeRange(uint32_t* first, uint32_t* second) {
  program_info_.GetVolumeRange(first, second);
}

// Total RAM is an item value, while the PS RAM figures further down are series values; a budget
// for one chip has to combine both sources.
uint32_t C_ChipItemProgramInfoObserver::GetRAMSize() { return item_.GetRAMSize(); }

// These names come from the item and say nothing about loading: a listed library may still be
// missing from the manager that GetSynthLibUsedRAM asks.
I_CUStringList* C_ChipItemProgramInfoObserver::GetSynthesisLibraryNames() {
  return item_.GetSynthLibNames();
}

// Asks only the libraries already loaded: the view has no main file to load
// one from.
uint32_t C_ChipItemProgramInfoObserver::GetSynthLibUsedRAM(const char* name) {
  // An unknown name gives 0, the same answer as a library that reports no used RAM. A caller that
  // must tell them apart has to check with FindSynthLib, which returns null for a library that is
  // not found.
  C_SynthLibInfo* library = ProcessSynthLibInfoMgr().FindByName(name);
  return library != nullptr ? library->GetUsedRAM() : 0;
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetKeyMatrixInputPorts() {
  return item_.GetKeyMatrixInputPorts();
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetKeyMatrixOutputPorts() {
  return item_.GetKeyMatrixOutputPorts();
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetADCPinPorts() {
  return item_.GetADCPinPorts();
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetDirectTriggerPorts() {
  return item_.GetDirectTriggerPorts();
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetOutputPinPorts() {
  return item_.GetOutputPinPorts();
}

// The prefixes are shared by the series although the ports they go with are listed per item, so a
// new item can change its ports but not the naming.
const char* C_ChipItemProgramInfoObserver::GetKeyMatrixNamePrefix() {
  return program_info_.GetKeyMatrixNamePrefix();
}

const char* C_ChipItemProgramInfoObserver::GetDirectTriggerNamePrefix() {
  return program_info_.GetDirectTriggerNamePrefix();
}

const char* C_ChipItemProgramInfoObserver::GetOutputPinNamePrefix() {
  return program_info_.GetOutputPinNamePrefix();
}

// This and the six PS getters after it return separate figures from the series; nothing is added
// up here, so any total is left to the caller.
uint32_t C_ChipItemProgramInfoObserver::GetPSUsedRAM() { return program_info_.GetPSUsedRAM(); }

uint32_t C_ChipItemProgramInfoObserver::GetPSDirectTriggerUsedRAM() {
  return program_info_.GetPSDirectTriggerUsedRAM();
}

uint32_t C_ChipItemProgramInfoObserver::GetPSDirectTriggerInputPortUsedRAM() {
  return program_info_.GetPSDirectTriggerInputPortUsedRAM();
}

uint32_t C_ChipItemProgramInfoObserver::GetPSDirectTriggerOutputPortUsedRAM() {
  return program_info_.GetPSDirectTriggerOutputPortUsedRAM();
}

uint32_t C_ChipItemProgramInfoObserver::GetPSKeyMatrixUsedRAM() {
  return program_info_.GetPSKeyMatrixUsedRAM();
}

uint32_t C_ChipItemProgramInfoObserver::GetPSKeyMatrixOutputPinUsedRAM() {
  return program_info_.GetPSKeyMatrixOutputPinUsedRAM();
}

uint32_t C_ChipItemProgramInfoObserver::GetPSRandomUsedRAM() {
  return program_info_.GetPSRandomUsedRAM();
}

I_CUStringList* C_ChipItemProgramInfoObserver::GetSpeakerTypeNames() {
  return program_info_.GetSpeakerTypeNames();
}

// Goes from name to value, and GetSpeakerTypeName goes back from value to name. Both ask the same
// series data, so they should be changed together.
int32_t C_ChipItemProgramInfoObserver::GetSpeakerTypeValue(const char* name, uint32_t* value) {
  return program_info_.GetSpeakerTypeValue(name, value);
}

const char* C_ChipItemProgramInfoObserver::GetSpeakerTypeName(uint32_t value) {
  return program_info_.GetSpeakerTypeName(value);
}

I_CUStringList* C_ChipItemProgramInfoObserver::GetSpeechChannels() {
  return program_info_.GetSpeechChannels();
}

I_CUStringList* C_ChipItemProgramInfoObserver::GetMelodyChannels() {
  return program_info_.GetMelodyChannels();
}

// Works in two stages: the project's description names the library, then the item decides whether
// the plain library is returned or the configuration object wrapped around it. A null result can
// mean no project, no description, an unknown library on an item without configuration support, or
// a failed configuration query.
I_SynthLibInfo* C_ChipItemProgramInfoObserver::GetSynthLibConfig(I_HostProject* project) {
  if (project == nullptr) return nullptr;

  void* desc_object = nullptr;
  // Both checks are needed because the object is dereferenced next: a query can report success and
  // still leave the pointer null.
  if (project->QueryObject(kHostSynthLibDescId, &desc_object) == 0 || desc_object == nullptr) {
    return nullptr;
  }
  // The library may be null at this point. That is not an early exit: the null is returned as it
  // is for items without configuration support, and is otherwise handed on to Set.
  I_SynthLibInfo* library =
      FindSynthLib(static_cast<I_HostSynthLibDesc*>(desc_object)->GetSynthLibName());
  // Items without configuration support never query the host for one, so a project lacking that
  // interface still gets its library.
  if (item_.GetSupportSynthLibConfig() == 0) return library;

  // A successful query may still yield no object: the configuration then
  // answers 0 for every number, and the lists still come from the library.
  void* config_object = nullptr;
  // A failed query gives null even when the library was found; falling back to the library would
  // hide that the project's configuration was not applied.
  if (project->QueryObject(kHostSynthLibConfigId, &config_object) == 0) return nullptr;
  // There is one configuration object per view, and each successful call sets it again. A pointer
  // kept from an earlier call therefore answers for the latest project, and it dies with the view.
  synth_lib_config_.Set(this, static_cast<I_HostSynthLibConfig*>(config_object), library);
  return &synth_lib_config_;
}

// Searches by name only and passes a null result on, so callers must check it before use.
I_SynthLibInfo* C_ChipItemProgramInfoObserver::FindSynthLib(const char* name) {
  return ProcessSynthLibInfoMgr().FindByName(name);
}

const char* C_ChipItemProgramInfoObserver::GetDefaultSpeechChannel() {
  return program_info_.GetDefaultSpeechChannel();
}

const char* C_ChipItemProgramInfoObserver::GetDefaultMelodyChannel() {
  return program_info_.GetDefaultMelodyChannel();
}

I_CUStringList* C_ChipItemProgramInfoObserver::GetSupportSpeechFormats() {
  return program_info_.GetSupportSpeechFormats();
}

I_CUStringList* C_ChipItemProgramInfoObserver::GetSupportMelodyFormats() {
  return program_info_.GetSupportMelodyFormats();
}

I_CUStringList* C_ChipItemProgramInfoObserver::GetSupportImageFormats() {
  return program_info_.GetSupportImageFormats();
}

const char* C_ChipItemProgramInfoObserver::GetModePinNamePrefix() {
  return program_info_.GetModePinNamePrefix();
}

// Gives the number of entries for GetOptionalFunction. The count is unsigned while the index is
// signed, and the index is not checked in this class, so a loop should stay between 0 and count -
// 1.
uint32_t C_ChipItemProgramInfoObserver::GetOptionalFunctionCount() {
  return program_info_.GetOptionalFunctionCount();
}

I_OptionalFunctionInfo* C_ChipItemProgramInfoObserver::GetOptionalFunction(int32_t index) {
  return program_info_.GetOptionalFunction(index);
}

I_CUList<I_ChipItemAddrRange>* C_ChipItemProgramInfoObserver::GetRAMRangeList() {
  return program_info_.GetRAMRangeList();
}

uint32_t C_ChipItemProgramInfoObserver::GetADCConversionRateCount() {
  return program_info_.GetADCConversionRateCount();
}

// One call delivers both halves of an entry: the text is returned and the number goes through
// value. The debounce time and wakeup delay lists follow the same pattern.
const char* C_ChipItemProgramInfoObserver::GetADCConversionRate(int32_t index, uint32_t* value) {
  return program_info_.GetADCConversionRate(index, value);
}

void C_ChipItemProgramInfoObserver::GetStackStartAddr(uint32_t* first, uint32_t* second) {
  program_info_.GetStackStartAddr(first, second);
}

const char* C_ChipItemProgramInfoObserver::GetEquationParserDll() {
  return program_info_.GetEquationParserDll();
}

uint32_t C_ChipItemProgramInfoObserver::GetVolumeMeterRangeValue3() {
  return program_info_.GetVolumeMeterRangeValue3();
}

void C_ChipItemProgramInfoObserver::GetVolumeMeterRange(uint32_t* first, uint32_t* second) {
  program_info_.GetVolumeMeterRange(first, second);
}

I_CUStringList* C_ChipItemProgramInfoObserver::GetTimbreTables() {
  return program_info_.GetTimbreTables();
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetSIMPinPorts() {
  return item_.GetSIMPinPorts();
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetIndependentPinPorts() {
  return item_.GetIndependentPinPorts();
}

// The index selects one of several infrared port lists and is passed to the item unchecked.
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetIRPinPorts(int32_t index) {
  return item_.GetIRPorts(index);
}

const char* C_ChipItemProgramInfoObserver::GetLVDDetectDebounceTimer() {
  return program_info_.GetLVDDetectDebounceTimer();
}

// Supplies the number that belongs to the text from GetLVDDetectDebounceTimer, with a status as
// return value, so check the status before using *value.
int32_t C_ChipItemProgramInfoObserver::GetLVDDetectDebounceTimerValue(uint32_t* value) {
  return program_info_.GetLVDDetectDebounceTimerValue(value);
}

uint32_t C_ChipItemProgramInfoObserver::GetLVDDetectDebounceTimeCount() {
  return program_info_.GetLVDDetectDebounceTimeCount();
}

const char* C_ChipItemProgramInfoObserver::GetLVDDetectDebounceTime(int32_t index,
                                                                    uint32_t* value) {
  return program_info_.GetLVDDetectDebounceTime(index, value);
}

uint32_t C_ChipItemProgramInfoObserver::GetLVRRangeEnteringSleepValue3() {
  return program_info_.GetLVRRangeEnteringSleepValue3();
}

void C_ChipItemProgramInfoObserver::GetLVRRangeEnteringSleep(uint32_t* first, uint32_t* second) {
  program_info_.GetLVRRangeEnteringSleep(first, second);
}

// Returns the capability as one number; the three methods after it ask the item for single bits
// instead of masking this result, so the meaning of the bits stays in one place.
uint32_t C_ChipItemProgramInfoObserver::GetIRFunctionCapability() {
  return item_.GetIRFunctionCapability();
}

int32_t C_ChipItemProgramInfoObserver::GetIRFunctionCapabilityBit0() {
  return item_.GetIRCapabilityBit0();
}

int32_t C_ChipItemProgramInfoObserver::GetIRFunctionCapabilityBit1() {
  return item_.GetIRCapabilityBit1();
}

int32_t C_ChipItemProgramInfoObserver::GetIRFunctionCapabilityBit2() {
  return item_.GetIRCapabilityBit2();
}

uint32_t C_ChipItemProgramInfoObserver::GetCapFunctionCapability() {
  return item_.GetCapFunctionCapability();
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetSPIPinPorts() {
  return item_.GetSPIPinPorts();
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetCAPPinPorts() {
  return item_.GetCAPPinPorts();
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetRTPPinPorts() {
  return item_.GetRTPPinPorts();
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetLVDExternalPinPorts() {
  return item_.GetLVDExternalPinPorts();
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetIRWakeupTimerSourcePinPorts() {
  return item_.GetIRWakeupTimerSourcePorts();
}

// The default is a number of its own, not an index into the list that GetIRWakeupDelayTimeCount
// and GetIRWakeupDelayTime describe.
uint32_t C_ChipItemProgramInfoObserver::GetIRWakeupDelayTimeDefault() {
  return item_.GetIRWakeupDelayTimeDefault();
}

uint32_t C_ChipItemProgramInfoObserver::GetIRWakeupDelayTimeCount() {
  return item_.GetIRWakeupDelayTimeCount();
}

const char* C_ChipItemProgramInfoObserver::GetIRWakeupDelayTime(int32_t index, uint32_t* value) {
  return item_.GetIRWakeupDelayTime(index, value);
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetADCChannels() {
  return item_.GetADCChannels();
}

// The kind is not checked or translated here; which values are accepted is decided by the item
// alone.
I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetPortList(int32_t kind) {
  return item_.GetPortList(kind);
}

uint32_t C_ChipItemProgramInfoObserver::GetSynthLibSizeBoundary() {
  return program_info_.GetSynthLibSizeBoundary();
}

uint32_t C_ChipItemProgramInfoObserver::GetAvailableRAMSharedWithHWEngine() {
  return program_info_.GetAvailableRAMSharedWithHWEngine();
}

// A host that passes no list gets 0 rather than a crash inside the library.
uint32_t C_ChipItemProgramInfoObserver::CountDistinctPortNames(
    I_CUList<I_ChipItemIOPortInfo>* ports) {
  if (ports == nullptr) return 0;
  return item_.CountDistinctPortNames(ports);
}

I_CUList<I_ChipItemIOPortInfo>* C_ChipItemProgramInfoObserver::GetPWMPinPorts() {
  return item_.GetPWMPinPorts();
}

I_CUStringList* C_ChipItemProgramInfoObserver::GetFirmwarePWMTimers() {
  return item_.GetFirmwarePWMTimers();
}

// Returns to the series as source, after the PWM ports and timers above, which belong to the item.
// The default channel below comes from the same place, so list and default stay together.
I_CUStringList* C_ChipItemProgramInfoObserver::GetEVOChannels() {
  return program_info_.GetEVOChannels();
}

const char* C_ChipItemProgramInfoObserver::GetDefaultEVOChannel() {
  return program_info_.GetDefaultEVOChannel();
}

}  // namespace malvirex
