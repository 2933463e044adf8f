// Synthesis libraries of the chip database and the process-wide manager that
// holds them.
//
// A library is read once, from the main file of whichever request first
// names it, and stays loaded until the library is unloaded; later requests
// for the same name (ignoring case), from any chip information manager, get
// the same object. Not thread-safe: the host serialises the calls that may
// load.
#ifndef MALVIREX_CHIPDB_SYNTH_LIB_INFO_H_
#define MALVIREX_CHIPDB_SYNTH_LIB_INFO_H_

#include <cstdint>

#include "common/cu_item.h"
#include "common/cu_list.h"
#include "common/cu_string.h"
#include "common/cu_string_list.h"
#include "malvirex/synth_lib_info.h"

namespace malvirex {

class C_CUIniFile;

class C_SynthLibInfo : public I_SynthLibInfo, public C_CUItem {
 public:
  explicit C_SynthLibInfo(const char* name);
  C_SynthLibInfo(const C_SynthLibInfo&) = delete;
  C_SynthLibInfo& operator=(const C_SynthLibInfo&) = delete;

  // I_SynthLibInfo, in slot order. Lists and texts belong to the library.
  int32_t GetMaxSpeechChannelNo() override;
  int32_t GetMaxMelodyChannelNo() override;
  I_CUStringList* GetSupportSpeechFormats() override;
  I_CUStringList* GetSupportMelodyFormats() override;
  I_CUStringList* GetSupportImageFormats() override;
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
  virtual ~C_SynthLibInfo();

  // Reads the section "SynthLib-<name>"; missing keys (or a missing section)
  // keep the defaults. Always 1.
  int32_t Load(C_CUIniFile& file);

  const C_CUString& GetName() const { return name_; }

 private:
  C_CUString name_;
  int32_t max_speech_channels_ = 0;
  int32_t max_melody_channels_ = 0;
  int32_t max_evo_channels_ = 0;
  C_CUStringList speech_formats_;
  C_CUStringList melody_formats_;
  C_CUStringList image_formats_;
  C_CUString alias_name_;
  uint32_t used_ram_before_user_ram_ = 0;
  uint32_t used_ram_after_user_ram_ = 0;
  uint32_t stack_used_ram_ = 0;
  uint32_t capability_ = 0;
  C_CUStringList speaker_types_;
  C_CUStringList extra_lib_files_;
};

class C_SynthLibInfoMgr : public C_CUList<C_SynthLibInfo, I_SynthLibInfo, 1> {
 public:
  C_SynthLibInfoMgr() = default;
  C_SynthLibInfoMgr(const C_SynthLibInfoMgr&) = delete;
  C_SynthLibInfoMgr& operator=(const C_SynthLibInfoMgr&) = delete;
  ~C_SynthLibInfoMgr() override;

  // The first loaded library whose name equals the argument ignoring case,
  // or null. Never loads.
  C_SynthLibInfo* FindByName(const char* name) const;
  // 1 at once when the name is loaded; otherwise reads a library of that
  // name from the file and appends it: 1, or 0 (nothing kept) when its load
  // fails.
  int32_t LoadByName(C_CUIniFile& file, const char* name);
};

// The one manager of the process; created on first use and destroyed when
// the library is unloaded.
C_SynthLibInfoMgr& ProcessSynthLibInfoMgr();

}  // namespace malvirex

#endif  // MALVIREX_CHIPDB_SYNTH_LIB_INFO_H_
