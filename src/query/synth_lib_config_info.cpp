/*
 * Answers each library query by forwarding it to one of three borrowed pointers, which Set
 * replaces together. Apart from the alias text nothing is cached, so an answer reflects the last
 * Set and the state of the object behind it at the time of the call. Each query tests only the
 * pointer it needs: without a database library the lists it supplies are null while the numbers
 * still come through. Before the first Set all three pointers are null and the queries give 0,
 * null or the alias "0S0P".
 */
#include "query/synth_lib_config_info.h"

#include "malvirex/host_objects.h"
#include "query/chip_item_program_info_observer.h"

namespace malvirex {

namespace {

// The host keeps channel counts and RAM figures in 16-bit fields and leaves
// the upper half of the returned register undefined.
uint32_t Low16(uint32_t value) { return value & 0xFFFFu; }

}  // namespace

C_SynthLibConfigInfo::~C_SynthLibConfigInfo() = default;

void C_SynthLibConfigInfo::Set(C_ChipItemProgramInfoObserver* owner, I_HostSynthLibConfig* config,
                               I_SynthLibInfo* library) {
  owner_ = owner;
  config_ = config;
  library_ = library;
}

int32_t C_SynthLibConfigInfo::GetMaxSpeechChannelNo() {
  if (config_ == nullptr) return 0;
  // Masking comes before the cast, so the result lies between 0 and 65535 and is never negative: a
  // returned 0x00010008 counts as 8.
  return static_cast<int32_t>(Low16(config_->GetMaxSpeechChannels()));
}

int32_t C_SynthLibConfigInfo::GetMaxMelodyChannelNo() {
  if (config_ == nullptr) return 0;
  return static_cast<int32_t>(Low16(config_->GetMaxMelodyChannels()));
}

I_CUStringList* C_SynthLibConfigInfo::GetSupportSpeechFormats() { return nullptr; }

I_CUStringList* C_SynthLibConfigInfo::GetSupportMelodyFormats() {
  if (owner_ == nullptr) return nullptr;
  return owner_->GetSupportMelodyFormats();
}

I_CUStringList* C_SynthLibConfigInfo::GetSupportImageFormats() {
  if (library_ == nullptr) return nullptr;
  return library_->GetSupportImageFormats();
}

const char* C_SynthLibConfigInfo::GetAliasName() {
  // Uses the masked getters rather than the configuration itself, so a null configuration needs no
  // test here; counts of 8 and 4 give "8S4P".
  alias_name_.Format("%dS%dP", GetMaxSpeechChannelNo(), GetMaxMelodyChannelNo());
  return alias_name_.c_str();
}

// Writes through both pointers unconditionally, so neither may be null, even when the caller wants
// one figure. Zeroing first covers the early return.
void C_SynthLibConfigInfo::ReadUsedRAM(uint32_t* before, uint32_t* after) {
  *before = 0;
  *after = 0;
  if (config_ == nullptr) return;
  config_->GetUsedRAM(before, after);
  *before = Low16(*before);
  *after = Low16(*after);
}

uint32_t C_SynthLibConfigInfo::GetUsedRAM() {
  uint32_t before = 0;
  uint32_t after = 0;
  ReadUsedRAM(&before, &after);
  // Each figure is at most 65535, so the sum cannot wrap; it may exceed 16 bits and is not cut
  // again.
  return before + after;
}

uint32_t C_SynthLibConfigInfo::GetUsedRAMBeforeUserRAM() {
  uint32_t before = 0;
  uint32_t after = 0;
  ReadUsedRAM(&before, &after);
  return before;
}

uint32_t C_SynthLibConfigInfo::GetUsedRAMAfterUserRAM() {
  uint32_t before = 0;
  uint32_t after = 0;
  ReadUsedRAM(&before, &after);
  return after;
}

I_CUStringList* C_SynthLibConfigInfo::GetSupportSpeakerTypes() {
  if (library_ == nullptr) return nullptr;
  return library_->GetSupportSpeakerTypes();
}

uint32_t C_SynthLibConfigInfo::GetStackUsedRAM() {
  if (config_ == nullptr) return 0;
  return Low16(config_->GetStackUsedRAM());
}

uint32_t C_SynthLibConfigInfo::GetCapability() {
  if (config_ == nullptr) return 0;
  return config_->GetCapability();
}

I_CUStringList* C_SynthLibConfigInfo::GetExtraLibFiles() {
  if (library_ == nullptr) return nullptr;
  return library_->GetExtraLibFiles();
}

uint32_t C_SynthLibConfigInfo::GetProjectValue1(uint32_t value) {
  if (config_ == nullptr) return 0;
  return config_->GetProjectValue1(value);
}

uint32_t C_SynthLibConfigInfo::GetProjectValue2(uint32_t value) {
  if (config_ == nullptr) return 0;
  return config_->GetProjectValue2(value);
}

int32_t C_SynthLibConfigInfo::GetMaxEVOChannelNo() {
  if (config_ == nullptr) return 0;
  return static_cast<int32_t>(config_->GetMaxEVOChannels());
}

uint32_t C_SynthLibConfigInfo::GetProjectValue3() {
  if (config_ == nullptr) return 0;
  return config_->GetProjectValue3();
}

uint32_t C_SynthLibConfigInfo::GetProjectValue4() {
  if (config_ == nullptr) return 0;
  return config_->GetProjectValue4();
}

}  // namespace malvirex
