/*
 * Holds the limits, formats, RAM figures and extra files of synthesis libraries, each filled from
 * one INI section and then served through plain getters. LoadByName is the way in: it looks the
 * name up and, when no match is loaded, creates a library, lets Load fill it and hands it to the
 * manager's list, which then owns it. Getters called before Load see the defaults, zeros and empty
 * lists. The lists handed out are the library's own objects, so everyone who walks one shares its
 * cursor.
 */
#include "chipdb/synth_lib_info.h"

#include "chipdb/key_readers.h"
#include "chipdb/key_schema.h"
#include "common/fields.h"
#include "config/ini_file.h"
#include "malvirex/constants.h"

namespace malvirex {

namespace {

// A list key: its fields up to the first empty one. A missing key leaves the
// list empty.
void ReadTextList(C_CUIniFile& file, const char* section, const char* key, C_CUStringList& out) {
  C_CUString text;
  if (file.ReadValue(section, key, text, kCheckKindText, kReportModeSilent) == 1)
    SplitToList(text.c_str(), out);
}

}  // namespace

C_SynthLibInfo::C_SynthLibInfo(const char* name) : name_(name) {}

C_SynthLibInfo::~C_SynthLibInfo() = default;

int32_t C_SynthLibInfo::GetMaxSpeechChannelNo() { return max_speech_channels_; }
int32_t C_SynthLibInfo::GetMaxMelodyChannelNo() { return max_melody_channels_; }
I_CUStringList* C_SynthLibInfo::GetSupportSpeechFormats() { return &speech_formats_; }
I_CUStringList* C_SynthLibInfo::GetSupportMelodyFormats() { return &melody_formats_; }
I_CUStringList* C_SynthLibInfo::GetSupportImageFormats() { return &image_formats_; }
const char* C_SynthLibInfo::GetAliasName() { return alias_name_.c_str(); }
uint32_t C_SynthLibInfo::GetUsedRAM() {
  // The stack figure is not part of this sum and has to be asked for separately. With 16 before
  // and 32 after the user RAM the result is 48; the addition is unsigned and wraps at 32 bits.
  return GetUsedRAMBeforeUserRAM() + GetUsedRAMAfterUserRAM();
}
uint32_t C_SynthLibInfo::GetUsedRAMBeforeUserRAM() { return used_ram_before_user_ram_; }
uint32_t C_SynthLibInfo::GetUsedRAMAfterUserRAM() { return used_ram_after_user_ram_; }
I_CUStringList* C_SynthLibInfo::GetSupportSpeakerTypes() { return &speaker_types_; }
uint32_t C_SynthLibInfo::GetStackUsedRAM() { return stack_used_ram_; }
uint32_t C_SynthLibInfo::GetCapability() { return capability_; }
I_CUStringList* C_SynthLibInfo::GetExtraLibFiles() { return &extra_lib_files_; }
uint32_t C_SynthLibInfo::GetProjectValue1(uint32_t /*value*/) { return 0; }
uint32_t C_SynthLibInfo::GetProjectValue2(uint32_t /*value*/) { return 0; }
int32_t C_SynthLibInfo::GetMaxEVOChannelNo() { return max_evo_channels_; }
uint32_t C_SynthLibInfo::GetProjectValue3() { return 0; }
uint32_t C_SynthLibInfo::GetProjectValue4() { return 0; }

int32_t C_SynthLibInfo::Load(C_CUIniFile& file) {
  C_CUString section;
  // Assembled without the shared formatting buffer, so a long name is never
  // cut.
  section = kSynthLibSectionPrefix + name_;
  // s points into section, so section must stay alive and unchanged until the last read below.
  const char* s = section.c_str();
  max_speech_channels_ =
      file.GetInt(s, KeyName(SynthLibKey::kMaxSpeechChannelNo), max_speech_channels_);
  max_melody_channels_ =
      file.GetInt(s, KeyName(SynthLibKey::kMaxMelodyChannelNo), max_melody_channels_);
  max_evo_channels_ = file.GetInt(s, KeyName(SynthLibKey::kMaxEVOChannelNo), max_evo_channels_);
  ReadTextList(file, s, KeyName(SynthLibKey::kSupportSpeechFormat), speech_formats_);
  ReadTextList(file, s, KeyName(SynthLibKey::kSupportMelodyFormat), melody_formats_);
  ReadTextList(file, s, KeyName(SynthLibKey::kSupportImageFormat), image_formats_);
  C_CUString alias;
  if (file.ReadValue(s, KeyName(SynthLibKey::kAliasName), alias, kCheckKindText,
                     kReportModeSilent) == 1)
    alias_name_ = alias;
  ReadNumber(file, s, SynthLibKey::kUsedRAMBeforeUserRAM, &used_ram_before_user_ram_);
  ReadNumber(file, s, SynthLibKey::kUsedRAMAfterUserRAM, &used_ram_after_user_ram_);
  ReadNumber(file, s, SynthLibKey::kStackUsedRAM, &stack_used_ram_);
  ReadNumber(file, s, SynthLibKey::kCapability, &capability_);
  ReadTextList(file, s, KeyName(SynthLibKey::kSupportSpeakerType), speaker_types_);
  // Read with the message box report mode, where the other texts use the silent one.
  file.ReadList(s, KeyName(SynthLibKey::kExtraLibFile), extra_lib_files_, kCheckKindText,
                kReportModeMessageBox);
  return 1;
}

C_SynthLibInfoMgr::~C_SynthLibInfoMgr() = default;

C_SynthLibInfo* C_SynthLibInfoMgr::FindByName(const char* name) const {
  for (C_SynthLibInfo* library : *this) {
    // Range iteration leaves the list's cursor alone, so a lookup does not disturb a walk in
    // progress.
    if (library->GetName().EqualsNoCase(name)) return library;
  }
  return nullptr;
}

int32_t C_SynthLibInfoMgr::LoadByName(C_CUIniFile& file, const char* name) {
  if (FindByName(name) != nullptr) return 1;
  auto* library = new C_SynthLibInfo(name);
  if (library->Load(file) != 1) {
    delete library;
    return 0;
  }
  Add(library);
  return 1;
}

C_SynthLibInfoMgr& ProcessSynthLibInfoMgr() {
  // Static storage: callers must balance each Release with an AddRef, since the count starts at 1
  // and an extra Release would run delete this on an object not made with new.
  static C_SynthLibInfoMgr manager;
  return manager;
}

}  // namespace malvirex
