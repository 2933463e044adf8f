// The synthesis library that a host project has configured, presented through
// the same interface as a library of the chip database.
//
// Numbers come from the host's synthesis library configuration object (by
// slot position, see malvirex/host_objects.h); format, speaker type and extra
// file lists from the database library of the same name; the melody formats
// from the chip series' program information through the owning view. Where
// the object an operation needs is null, it answers 0 or null.
//
// Held by value in its program information view, which repoints it on every
// successful GetSynthLibConfig; the host object and the database library are
// not owned and must outlive the use of the configuration. The text of
// GetAliasName is rebuilt by every call and stays valid until the next call
// or the end of the view. Not thread-safe.
#ifndef MALVIREX_QUERY_SYNTH_LIB_CONFIG_INFO_H_
#define MALVIREX_QUERY_SYNTH_LIB_CONFIG_INFO_H_

#include <cstdint>

#include "common/cu_string.h"
#include "malvirex/synth_lib_info.h"

class I_HostSynthLibConfig;

namespace malvirex {

class C_ChipItemProgramInfoObserver;

class C_SynthLibConfigInfo : public I_SynthLibInfo {
 public:
  C_SynthLibConfigInfo() = default;
  C_SynthLibConfigInfo(const C_SynthLibConfigInfo&) = delete;
  C_SynthLibConfigInfo& operator=(const C_SynthLibConfigInfo&) = delete;

  // I_SynthLibInfo, in slot order.
  int32_t GetMaxSpeechChannelNo() override;
  int32_t GetMaxMelodyChannelNo() override;
  // Always null: a project configuration names no speech formats.
  I_CUStringList* GetSupportSpeechFormats() override;
  I_CUStringList* GetSupportMelodyFormats() override;
  I_CUStringList* GetSupportImageFormats() override;
  // "<speech>S<melody>P" from this object's own channel counts.
  const char* GetAliasName() override;
  uint32_t GetUsedRAM() override;
  uint32_t GetUsedRAMBeforeUserRAM() override;
  uint32_t GetUsedRAMAfterUserRAM() override;
  I_CUStringList* GetSupportSpeakerTypes() override;
  uint32_t GetStackUsedRAM() override;
  uint32_t GetCapability() override;
  I_CUStringList* GetExtraLibFiles() override;
  uint32_t GetProjectValue1(uint32_t value) override;
  uint32_t GetProjectValue2(uint32_t value) override;
  int32_t GetMaxEVOChannelNo() override;
  uint32_t GetProjectValue3() override;
  uint32_t GetProjectValue4() override;
  // Slot 18: destroy.
  virtual ~C_SynthLibConfigInfo();

  // Replaces the three references; any of them may be null.
  void Set(C_ChipItemProgramInfoObserver* owner, I_HostSynthLibConfig* config,
           I_SynthLibInfo* library);

  I_HostSynthLibConfig* GetConfig() const { return config_; }
  I_SynthLibInfo* GetLibrary() const { return library_; }

 private:
  // Both RAM figures of the configuration's position 27, low 16 bits each;
  // 0 and 0 without a configuration.
  void ReadUsedRAM(uint32_t* before, uint32_t* after);

  C_CUString alias_name_;
  C_ChipItemProgramInfoObserver* owner_ = nullptr;
  I_HostSynthLibConfig* config_ = nullptr;
  I_SynthLibInfo* library_ = nullptr;
};

}  // namespace malvirex

#endif  // MALVIREX_QUERY_SYNTH_LIB_CONFIG_INFO_H_
