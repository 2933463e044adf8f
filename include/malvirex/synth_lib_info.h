// A synthesis library: the speech and melody playback library a chip item's
// program links, as the chip database describes it or as a host project has
// configured it.
//
// The operations are called through their virtual slots; their order below is
// part of the binary contract and must never change. The interface has no
// virtual destructor: the implementation adds its own after these slots, and
// the host never destroys a library. A library of the chip database belongs to
// the library's process-wide manager and lives until the library is unloaded.
//
// Lists and texts handed out belong to the object that returned them and stay
// valid while it lives.
#ifndef MALVIREX_SYNTH_LIB_INFO_H_
#define MALVIREX_SYNTH_LIB_INFO_H_

#include <cstdint>

#include "malvirex/cu_list.h"

class I_SynthLibInfo {
 public:
  virtual int32_t GetMaxSpeechChannelNo() = 0;
  virtual int32_t GetMaxMelodyChannelNo() = 0;
  virtual I_CUStringList* GetSupportSpeechFormats() = 0;
  virtual I_CUStringList* GetSupportMelodyFormats() = 0;
  virtual I_CUStringList* GetSupportImageFormats() = 0;
  virtual const char* GetAliasName() = 0;
  // GetUsedRAMBeforeUserRAM() + GetUsedRAMAfterUserRAM().
  virtual uint32_t GetUsedRAM() = 0;
  virtual uint32_t GetUsedRAMBeforeUserRAM() = 0;
  virtual uint32_t GetUsedRAMAfterUserRAM() = 0;
  virtual I_CUStringList* GetSupportSpeakerTypes() = 0;
  virtual uint32_t GetStackUsedRAM() = 0;
  virtual uint32_t GetCapability() = 0;
  virtual I_CUStringList* GetExtraLibFiles() = 0;
  // Values only a project configuration has; a database library gives 0.
  virtual uint32_t GetProjectValue1(uint32_t value) = 0;
  virtual uint32_t GetProjectValue2(uint32_t value) = 0;
  virtual int32_t GetMaxEVOChannelNo() = 0;
  virtual uint32_t GetProjectValue3() = 0;
  virtual uint32_t GetProjectValue4() = 0;

 protected:
  ~I_SynthLibInfo() = default;
};

#endif  // MALVIREX_SYNTH_LIB_INFO_H_
