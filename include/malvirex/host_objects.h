// Objects of the host that the library calls back, by slot position.
//
// The library uses only the positions that carry a named operation; the
// HostSlotNNN placeholders (NNN is the position, counted from 0) hold the
// other positions so that the named ones line up. A host implements them as it
// likes; the library never calls them. Every object here belongs to the host,
// which keeps it alive while the library may call it.
#ifndef MALVIREX_HOST_OBJECTS_H_
#define MALVIREX_HOST_OBJECTS_H_

#include <cstddef>
#include <cstdint>

class I_OptionalFunctionInfo;

// The host project, passed to I_ChipItemProgramInfo::GetSynthLibConfig.
class I_HostProject {
 public:
  virtual void HostSlot000() = 0;
  virtual void HostSlot001() = 0;
  virtual void HostSlot002() = 0;
  virtual void HostSlot003() = 0;
  virtual void HostSlot004() = 0;
  virtual void HostSlot005() = 0;
  virtual void HostSlot006() = 0;
  virtual void HostSlot007() = 0;
  virtual void HostSlot008() = 0;
  virtual void HostSlot009() = 0;
  virtual void HostSlot010() = 0;
  virtual void HostSlot011() = 0;
  virtual void HostSlot012() = 0;
  virtual void HostSlot013() = 0;
  virtual void HostSlot014() = 0;
  virtual void HostSlot015() = 0;
  virtual void HostSlot016() = 0;
  virtual void HostSlot017() = 0;
  virtual void HostSlot018() = 0;
  virtual void HostSlot019() = 0;
  virtual void HostSlot020() = 0;
  virtual void HostSlot021() = 0;
  // Identifier 3 yields the I_HostSynthLibDesc of the project's synthesis
  // library, 7 its I_HostSynthLibConfig. Nonzero on success.
  virtual int32_t QueryObject(int32_t id, void** out) = 0;
};

// The host's description of the project's synthesis library (QueryObject
// identifier 3).
class I_HostSynthLibDesc {
 public:
  virtual void HostSlot000() = 0;
  virtual void HostSlot001() = 0;
  virtual void HostSlot002() = 0;
  virtual void HostSlot003() = 0;
  virtual void HostSlot004() = 0;
  virtual void HostSlot005() = 0;
  virtual void HostSlot006() = 0;
  virtual void HostSlot007() = 0;
  virtual void HostSlot008() = 0;
  virtual void HostSlot009() = 0;
  virtual void HostSlot010() = 0;
  virtual void HostSlot011() = 0;
  virtual void HostSlot012() = 0;
  virtual void HostSlot013() = 0;
  virtual void HostSlot014() = 0;
  virtual void HostSlot015() = 0;
  virtual void HostSlot016() = 0;
  virtual void HostSlot017() = 0;
  virtual void HostSlot018() = 0;
  virtual void HostSlot019() = 0;
  virtual void HostSlot020() = 0;
  virtual void HostSlot021() = 0;
  virtual void HostSlot022() = 0;
  virtual void HostSlot023() = 0;
  virtual void HostSlot024() = 0;
  virtual void HostSlot025() = 0;
  virtual const char* GetSynthLibName() = 0;
};

// The host's synthesis library configuration (QueryObject identifier 7). The
// library uses the low 16 bits of the channel counts and RAM figures.
class I_HostSynthLibConfig {
 public:
  virtual void HostSlot000() = 0;
  virtual void HostSlot001() = 0;
  virtual void HostSlot002() = 0;
  virtual uint32_t GetMaxSpeechChannels() = 0;
  virtual void HostSlot004() = 0;
  virtual void HostSlot005() = 0;
  virtual uint32_t GetProjectValue1(uint32_t arg) = 0;
  virtual void HostSlot007() = 0;
  virtual void HostSlot008() = 0;
  virtual void HostSlot009() = 0;
  virtual void HostSlot010() = 0;
  virtual void HostSlot011() = 0;
  virtual uint32_t GetMaxMelodyChannels() = 0;
  virtual void HostSlot013() = 0;
  virtual void HostSlot014() = 0;
  virtual uint32_t GetProjectValue2(uint32_t arg) = 0;
  virtual void HostSlot016() = 0;
  virtual void HostSlot017() = 0;
  virtual void HostSlot018() = 0;
  virtual void HostSlot019() = 0;
  virtual void HostSlot020() = 0;
  virtual void HostSlot021() = 0;
  virtual void HostSlot022() = 0;
  virtual void HostSlot023() = 0;
  virtual void HostSlot024() = 0;
  virtual void HostSlot025() = 0;
  virtual void HostSlot026() = 0;
  // RAM used before the user RAM in *first, after it in *second.
  virtual void GetUsedRAM(uint32_t* first, uint32_t* second) = 0;
  virtual void HostSlot028() = 0;
  virtual uint32_t GetStackUsedRAM() = 0;
  virtual void HostSlot030() = 0;
  virtual uint32_t GetCapability() = 0;
  virtual void HostSlot032() = 0;
  virtual void HostSlot033() = 0;
  virtual void HostSlot034() = 0;
  virtual void HostSlot035() = 0;
  virtual void HostSlot036() = 0;
  virtual void HostSlot037() = 0;
  virtual void HostSlot038() = 0;
  virtual void HostSlot039() = 0;
  virtual void HostSlot040() = 0;
  virtual void HostSlot041() = 0;
  virtual void HostSlot042() = 0;
  virtual void HostSlot043() = 0;
  virtual void HostSlot044() = 0;
  virtual void HostSlot045() = 0;
  virtual void HostSlot046() = 0;
  virtual void HostSlot047() = 0;
  virtual void HostSlot048() = 0;
  virtual void HostSlot049() = 0;
  virtual void HostSlot050() = 0;
  virtual void HostSlot051() = 0;
  virtual void HostSlot052() = 0;
  virtual void HostSlot053() = 0;
  virtual void HostSlot054() = 0;
  virtual void HostSlot055() = 0;
  virtual void HostSlot056() = 0;
  virtual uint32_t GetMaxEVOChannels() = 0;
  virtual void HostSlot058() = 0;
  virtual void HostSlot059() = 0;
  virtual void HostSlot060() = 0;
  virtual void HostSlot061() = 0;
  virtual void HostSlot062() = 0;
  virtual void HostSlot063() = 0;
  virtual void HostSlot064() = 0;
  virtual void HostSlot065() = 0;
  virtual void HostSlot066() = 0;
  virtual void HostSlot067() = 0;
  virtual void HostSlot068() = 0;
  virtual void HostSlot069() = 0;
  virtual void HostSlot070() = 0;
  virtual void HostSlot071() = 0;
  virtual void HostSlot072() = 0;
  virtual void HostSlot073() = 0;
  virtual void HostSlot074() = 0;
  virtual void HostSlot075() = 0;
  virtual void HostSlot076() = 0;
  virtual void HostSlot077() = 0;
  virtual void HostSlot078() = 0;
  virtual void HostSlot079() = 0;
  virtual void HostSlot080() = 0;
  virtual void HostSlot081() = 0;
  virtual void HostSlot082() = 0;
  virtual void HostSlot083() = 0;
  virtual void HostSlot084() = 0;
  virtual void HostSlot085() = 0;
  virtual void HostSlot086() = 0;
  virtual void HostSlot087() = 0;
  virtual void HostSlot088() = 0;
  virtual void HostSlot089() = 0;
  virtual void HostSlot090() = 0;
  virtual void HostSlot091() = 0;
  virtual void HostSlot092() = 0;
  virtual void HostSlot093() = 0;
  virtual void HostSlot094() = 0;
  virtual void HostSlot095() = 0;
  virtual void HostSlot096() = 0;
  virtual void HostSlot097() = 0;
  virtual void HostSlot098() = 0;
  virtual void HostSlot099() = 0;
  virtual void HostSlot100() = 0;
  virtual void HostSlot101() = 0;
  virtual void HostSlot102() = 0;
  virtual void HostSlot103() = 0;
  virtual void HostSlot104() = 0;
  virtual void HostSlot105() = 0;
  virtual void HostSlot106() = 0;
  virtual void HostSlot107() = 0;
  virtual void HostSlot108() = 0;
  virtual void HostSlot109() = 0;
  virtual void HostSlot110() = 0;
  virtual void HostSlot111() = 0;
  virtual void HostSlot112() = 0;
  virtual void HostSlot113() = 0;
  virtual void HostSlot114() = 0;
  virtual void HostSlot115() = 0;
  virtual void HostSlot116() = 0;
  virtual void HostSlot117() = 0;
  virtual void HostSlot118() = 0;
  virtual void HostSlot119() = 0;
  virtual void HostSlot120() = 0;
  virtual void HostSlot121() = 0;
  virtual void HostSlot122() = 0;
  virtual void HostSlot123() = 0;
  virtual void HostSlot124() = 0;
  virtual void HostSlot125() = 0;
  virtual void HostSlot126() = 0;
  virtual void HostSlot127() = 0;
  virtual void HostSlot128() = 0;
  virtual void HostSlot129() = 0;
  virtual void HostSlot130() = 0;
  virtual void HostSlot131() = 0;
  virtual void HostSlot132() = 0;
  virtual void HostSlot133() = 0;
  virtual void HostSlot134() = 0;
  virtual void HostSlot135() = 0;
  virtual void HostSlot136() = 0;
  virtual void HostSlot137() = 0;
  virtual void HostSlot138() = 0;
  virtual void HostSlot139() = 0;
  virtual void HostSlot140() = 0;
  virtual void HostSlot141() = 0;
  virtual void HostSlot142() = 0;
  virtual void HostSlot143() = 0;
  virtual void HostSlot144() = 0;
  virtual void HostSlot145() = 0;
  virtual void HostSlot146() = 0;
  virtual void HostSlot147() = 0;
  virtual void HostSlot148() = 0;
  virtual void HostSlot149() = 0;
  virtual void HostSlot150() = 0;
  virtual void HostSlot151() = 0;
  virtual void HostSlot152() = 0;
  virtual void HostSlot153() = 0;
  virtual void HostSlot154() = 0;
  virtual void HostSlot155() = 0;
  virtual void HostSlot156() = 0;
  virtual void HostSlot157() = 0;
  virtual void HostSlot158() = 0;
  virtual void HostSlot159() = 0;
  virtual void HostSlot160() = 0;
  virtual void HostSlot161() = 0;
  virtual void HostSlot162() = 0;
  virtual void HostSlot163() = 0;
  virtual void HostSlot164() = 0;
  virtual void HostSlot165() = 0;
  virtual void HostSlot166() = 0;
  virtual void HostSlot167() = 0;
  virtual void HostSlot168() = 0;
  virtual void HostSlot169() = 0;
  virtual void HostSlot170() = 0;
  virtual void HostSlot171() = 0;
  virtual void HostSlot172() = 0;
  virtual void HostSlot173() = 0;
  virtual void HostSlot174() = 0;
  virtual void HostSlot175() = 0;
  virtual void HostSlot176() = 0;
  virtual void HostSlot177() = 0;
  virtual void HostSlot178() = 0;
  virtual void HostSlot179() = 0;
  virtual void HostSlot180() = 0;
  virtual void HostSlot181() = 0;
  virtual void HostSlot182() = 0;
  virtual void HostSlot183() = 0;
  virtual void HostSlot184() = 0;
  virtual void HostSlot185() = 0;
  virtual void HostSlot186() = 0;
  virtual void HostSlot187() = 0;
  virtual void HostSlot188() = 0;
  virtual void HostSlot189() = 0;
  virtual void HostSlot190() = 0;
  virtual void HostSlot191() = 0;
  virtual void HostSlot192() = 0;
  virtual void HostSlot193() = 0;
  virtual void HostSlot194() = 0;
  virtual void HostSlot195() = 0;
  virtual void HostSlot196() = 0;
  virtual void HostSlot197() = 0;
  virtual void HostSlot198() = 0;
  virtual void HostSlot199() = 0;
  virtual void HostSlot200() = 0;
  virtual void HostSlot201() = 0;
  virtual void HostSlot202() = 0;
  virtual void HostSlot203() = 0;
  virtual void HostSlot204() = 0;
  virtual void HostSlot205() = 0;
  virtual void HostSlot206() = 0;
  virtual void HostSlot207() = 0;
  virtual void HostSlot208() = 0;
  virtual void HostSlot209() = 0;
  virtual void HostSlot210() = 0;
  virtual void HostSlot211() = 0;
  virtual void HostSlot212() = 0;
  virtual void HostSlot213() = 0;
  virtual void HostSlot214() = 0;
  virtual void HostSlot215() = 0;
  virtual void HostSlot216() = 0;
  virtual void HostSlot217() = 0;
  virtual void HostSlot218() = 0;
  virtual void HostSlot219() = 0;
  virtual void HostSlot220() = 0;
  virtual void HostSlot221() = 0;
  virtual void HostSlot222() = 0;
  virtual void HostSlot223() = 0;
  virtual void HostSlot224() = 0;
  virtual void HostSlot225() = 0;
  virtual void HostSlot226() = 0;
  virtual void HostSlot227() = 0;
  virtual void HostSlot228() = 0;
  virtual void HostSlot229() = 0;
  virtual void HostSlot230() = 0;
  virtual void HostSlot231() = 0;
  virtual void HostSlot232() = 0;
  virtual void HostSlot233() = 0;
  virtual void HostSlot234() = 0;
  virtual uint32_t GetProjectValue3() = 0;
  virtual void HostSlot236() = 0;
  virtual uint32_t GetProjectValue4() = 0;
};

// The option value hook object, installed by another module of the host
// process through the option value hook block below. Called on the thread that
// reads an optional function's second value.
class I_OptionValueHook {
 public:
  // Returns the amount added to the value being read.
  virtual uint32_t AdjustValue(I_OptionalFunctionInfo* function) = 0;
};

namespace malvirex {

// The option value hook block: a named, read-only block of shared memory, one
// per host process, created and filled by the module that installs the hook.
// Its name is kOptionValueHookBlockNameFormat with the process identifier in
// upper-case hexadecimal without leading zeros in place of %X; on POSIX the
// shared memory object is named "/" followed by that name. Little-endian.
inline constexpr char kOptionValueHookBlockNameFormat[] =
    "Quorvex~{E628A762-579F-4f88-%X-9C03-F543E1097653}";
inline constexpr std::size_t kOptionValueHookBlockSize = 24;
inline constexpr std::size_t kOptionValueHookTagOffset = 0;
// "QRVX"; any other tag means that no hook is installed.
inline constexpr uint32_t kOptionValueHookTag = 0x58565251u;
// The address of the I_OptionValueHook in the host process; 0 means no hook.
// Pointer-sized: bytes 4 to 7 on 32-bit targets, 4 to 11 on 64-bit targets.
inline constexpr std::size_t kOptionValueHookObjectOffset = 4;
inline constexpr std::size_t kOptionValueHookObjectSize = sizeof(void*);

static_assert(kOptionValueHookObjectOffset + kOptionValueHookObjectSize <=
              kOptionValueHookBlockSize);

}  // namespace malvirex

#endif  // MALVIREX_HOST_OBJECTS_H_
