// Test helper: host objects as a host writes them, by deriving from the
// placeholder-slot classes of the public header so that the used positions
// line up. Only public headers, so host tests can use it too.
#ifndef MALVIREX_TESTS_SUPPORT_HOST_FAKES_H_
#define MALVIREX_TESTS_SUPPORT_HOST_FAKES_H_

#include <cstdint>

#include "malvirex/host_objects.h"

namespace host_fakes {

// Stands in for a library description whose one useful answer is its name. Each override takes the
// table position that the base class gave it, so reordering the lines here moves nothing, while a
// changed name or signature stops the build.
class FakeSynthLibDesc : public I_HostSynthLibDesc {
 public:
  // Borrowed text, handed out as it is: whatever a test assigns must live as long as the fake is
  // in use. The default is an empty string rather than null.
  const char* name = "";

  void HostSlot000() override {}
  void HostSlot001() override {}
  void HostSlot002() override {}
  void HostSlot003() override {}
  void HostSlot004() override {}
  void HostSlot005() override {}
  void HostSlot006() override {}
  void HostSlot007() override {}
  void HostSlot008() override {}
  void HostSlot009() override {}
  void HostSlot010() override {}
  void HostSlot011() override {}
  void HostSlot012() override {}
  void HostSlot013() override {}
  void HostSlot014() override {}
  void HostSlot015() override {}
  void HostSlot016() override {}
  void HostSlot017() override {}
  void HostSlot018() override {}
  void HostSlot019() override {}
  void HostSlot020() override {}
  void HostSlot021() override {}
  void HostSlot022() override {}
  void HostSlot023() override {}
  void HostSlot024() override {}
  void HostSlot025() override {}
  // Takes the position after HostSlot025, so it is entry 26 when the operations are counted from
  // zero.
  const char* GetSynthLibName() override { return name; }
};

// A project configuration whose answers are plain public fields: a test sets them before the call
// and reads the `seen_` fields after it. The numbers missing from the HostSlot sequence, such as
// 003 and 006, are the positions of the named operations.
class FakeSynthLibConfig : public I_HostSynthLibConfig {
 public:
  uint32_t speech = 0;
  uint32_t melody = 0;
  // These two are what GetUsedRAM writes through its first and second pointer, and only while
  // `writes_ram` is true.
  uint32_t before = 0;
  uint32_t after = 0;
  // Set to false to play a host that returns without filling in the results, so that the caller is
  // left with whatever it put there beforehand.
  bool writes_ram = true;
  // Holds what the caller's variables contained on entry to GetUsedRAM. The unlikely start value
  // keeps "never called" apart from "called with zeros", which a default of 0 would hide.
  uint32_t seen_before = 0xDEAD;
  uint32_t seen_after = 0xDEAD;
  uint32_t stack = 0;
  uint32_t capability = 0;
  uint32_t evo = 0;
  // Bases for the four project values. The first two have the call's argument added to them; the
  // last two are returned unchanged.
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  uint32_t value3 = 0;
  uint32_t value4 = 0;

  void HostSlot000() override {}
  void HostSlot001() override {}
  void HostSlot002() override {}
  // Entry 3 counted from zero, which is why HostSlot003 is absent.
  uint32_t GetMaxSpeechChannels() override { return speech; }
  void HostSlot004() override {}
  void HostSlot005() override {}
  // Adding the argument makes it visible in the answer: with value1 = 100, a call with 3 gives
  // 103, so a caller that passes the wrong argument gets a different number. The sum is unsigned
  // and wraps past 32 bits.
  uint32_t GetProjectValue1(uint32_t arg) override { return value1 + arg; }
  void HostSlot007() override {}
  void HostSlot008() override {}
  void HostSlot009() override {}
  void HostSlot010() override {}
  void HostSlot011() override {}
  // Entry 12, between HostSlot011 and HostSlot013.
  uint32_t GetMaxMelodyChannels() override { return melody; }
  void HostSlot013() override {}
  void HostSlot014() override {}
  // Works like GetProjectValue1 but from its own base, so giving the two bases different values
  // also shows which of the operations was called.
  uint32_t GetProjectValue2(uint32_t arg) override { return value2 + arg; }
  void HostSlot016() override {}
  void HostSlot017() override {}
  void HostSlot018() override {}
  void HostSlot019() override {}
  void HostSlot020() override {}
  void HostSlot021() override {}
  void HostSlot022() override {}
  void HostSlot023() override {}
  void HostSlot024() override {}
  void HostSlot025() override {}
  void HostSlot026() override {}
  // Treats both parameters as input and output. With before = 5 and after = 9, a caller that
  // passes two zeros leaves 0 and 0 in the `seen_` fields and gets 5 and 9 back. Both pointers are
  // read on every call, so neither may be null, even when nothing is to be written.
  void GetUsedRAM(uint32_t* first, uint32_t* second) override {
    // The incoming values have to be saved before the writes below, or the fake would record its
    // own answers instead of the caller's. A second call overwrites what the first one recorded.
    seen_before = *first;
    seen_after = *second;
    // When this is skipped the caller's variables keep their incoming values; nothing is reset to
    // zero.
    if (writes_ram) {
      *first = before;
      *second = after;
    }
  }
  void HostSlot028() override {}
  // Entry 29. The value is independent of the pair from GetUsedRAM; the fake does not add them up
  // or check one against the other.
  uint32_t GetStackUsedRAM() override { return stack; }
  void HostSlot030() override {}
  // Entry 31. The whole 32-bit value is passed on untouched, so a test can set whichever bits it
  // needs.
  uint32_t GetCapability() override { return capability; }
  void HostSlot032() override {}
  void HostSlot033() override {}
  void HostSlot034() override {}
  void HostSlot035() override {}
  void HostSlot036() override {}
  void HostSlot037() override {}
  void HostSlot038() override {}
  void HostSlot039() override {}
  void HostSlot040() override {}
  void HostSlot041() override {}
  void HostSlot042() override {}
  void HostSlot043() override {}
  void HostSlot044() override {}
  void HostSlot045() override {}
  void HostSlot046() override {}
  void HostSlot047() override {}
  void HostSlot048() override {}
  void HostSlot049() override {}
  void HostSlot050() override {}
  void HostSlot051() override {}
  void HostSlot052() override {}
  void HostSlot053() override {}
  void HostSlot054() override {}
  void HostSlot055() override {}
  void HostSlot056() override {}
  // Entry 57, far from the speech and melody counts at 3 and 12, although the three fields sit
  // together in spirit.
  uint32_t GetMaxEVOChannels() override { return evo; }
  void HostSlot058() override {}
  void HostSlot059() override {}
  void HostSlot060() override {}
  void HostSlot061() override {}
  void HostSlot062() override {}
  void HostSlot063() override {}
  void HostSlot064() override {}
  void HostSlot065() override {}
  void HostSlot066() override {}
  void HostSlot067() override {}
  void HostSlot068() override {}
  void HostSlot069() override {}
  void HostSlot070() override {}
  void HostSlot071() override {}
  void HostSlot072() override {}
  void HostSlot073() override {}
  void HostSlot074() override {}
  void HostSlot075() override {}
  void HostSlot076() override {}
  void HostSlot077() override {}
  void HostSlot078() override {}
  void HostSlot079() override {}
  void HostSlot080() override {}
  void HostSlot081() override {}
  void HostSlot082() override {}
  void HostSlot083() override {}
  void HostSlot084() override {}
  void HostSlot085() override {}
  void HostSlot086() override {}
  void HostSlot087() override {}
  void HostSlot088() override {}
  void HostSlot089() override {}
  void HostSlot090() override {}
  void HostSlot091() override {}
  void HostSlot092() override {}
  void HostSlot093() override {}
  void HostSlot094() override {}
  void HostSlot095() override {}
  void HostSlot096() override {}
  void HostSlot097() override {}
  void HostSlot098() override {}
  void HostSlot099() override {}
  void HostSlot100() override {}
  void HostSlot101() override {}
  void HostSlot102() override {}
  void HostSlot103() override {}
  void HostSlot104() override {}
  void HostSlot105() override {}
  void HostSlot106() override {}
  void HostSlot107() override {}
  void HostSlot108() override {}
  void HostSlot109() override {}
  void HostSlot110() override {}
  void HostSlot111() override {}
  void HostSlot112() override {}
  void HostSlot113() override {}
  void HostSlot114() override {}
  void HostSlot115() override {}
  void HostSlot116() override {}
  void HostSlot117() override {}
  void HostSlot118() override {}
  void HostSlot119() override {}
  void HostSlot120() override {}
  void HostSlot121() override {}
  void HostSlot122() override {}
  void HostSlot123() override {}
  void HostSlot124() override {}
  void HostSlot125() override {}
  void HostSlot126() override {}
  void HostSlot127() override {}
  void HostSlot128() override {}
  void HostSlot129() override {}
  void HostSlot130() override {}
  void HostSlot131() override {}
  void HostSlot132() override {}
  void HostSlot133() override {}
  void HostSlot134() override {}
  void HostSlot135() override {}
  void HostSlot136() override {}
  void HostSlot137() override {}
  void HostSlot138() override {}
  void HostSlot139() override {}
  void HostSlot140() override {}
  void HostSlot141() override {}
  void HostSlot142() override {}
  void HostSlot143() override {}
  void HostSlot144() override {}
  void HostSlot145() override {}
  void HostSlot146() override {}
  void HostSlot147() override {}
  void HostSlot148() override {}
  void HostSlot149() override {}
  void HostSlot150() override {}
  void HostSlot151() override {}
  void HostSlot152() override {}
  void HostSlot153() override {}
  void HostSlot154() override {}
  void HostSlot155() override {}
  void HostSlot156() override {}
  void HostSlot157() override {}
  void HostSlot158() override {}
  void HostSlot159() override {}
  void HostSlot160() override {}
  void HostSlot161() override {}
  void HostSlot162() override {}
  void HostSlot163() override {}
  void HostSlot164() override {}
  void HostSlot165() override {}
  void HostSlot166() override {}
  void HostSlot167() override {}
  void HostSlot168() override {}
  void HostSlot169() override {}
  void HostSlot170() override {}
  void HostSlot171() override {}
  void HostSlot172() override {}
  void HostSlot173() override {}
  void HostSlot174() override {}
  void HostSlot175() override {}
  void HostSlot176() override {}
  void HostSlot177() override {}
  void HostSlot178() override {}
  void HostSlot179() override {}
  void HostSlot180() override {}
  void HostSlot181() override {}
  void HostSlot182() override {}
  void HostSlot183() override {}
  void HostSlot184() override {}
  void HostSlot185() override {}
  void HostSlot186() override {}
  void HostSlot187() override {}
  void HostSlot188() override {}
  void HostSlot189() override {}
  void HostSlot190() override {}
  void HostSlot191() override {}
  void HostSlot192() override {}
  void HostSlot193() override {}
  void HostSlot194() override {}
  void HostSlot195() override {}
  void HostSlot196() override {}
  void HostSlot197() override {}
  void HostSlot198() override {}
  void HostSlot199() override {}
  void HostSlot200() override {}
  void HostSlot201() override {}
  void HostSlot202() override {}
  void HostSlot203() override {}
  void HostSlot204() override {}
  void HostSlot205() override {}
  void HostSlot206() override {}
  void HostSlot207() override {}
  void HostSlot208() override {}
  void HostSlot209() override {}
  void HostSlot210() override {}
  void HostSlot211() override {}
  void HostSlot212() override {}
  void HostSlot213() override {}
  void HostSlot214() override {}
  void HostSlot215() override {}
  void HostSlot216() override {}
  void HostSlot217() override {}
  void HostSlot218() override {}
  void HostSlot219() override {}
  void HostSlot220() override {}
  void HostSlot221() override {}
  void HostSlot222() override {}
  void HostSlot223() override {}
  void HostSlot224() override {}
  void HostSlot225() override {}
  void HostSlot226() override {}
  void HostSlot227() override {}
  void HostSlot228() override {}
  void HostSlot229() override {}
  void HostSlot230() override {}
  void HostSlot231() override {}
  void HostSlot232() override {}
  void HostSlot233() override {}
  void HostSlot234() override {}
  // Entry 235. Unlike the first two project values it takes no argument, so the field is the
  // complete answer.
  uint32_t GetProjectValue3() override { return value3; }
  void HostSlot236() override {}
  // Entry 237, the last one overridden here; HostSlot236 separates it from the third value.
  uint32_t GetProjectValue4() override { return value4; }
};

// Answers identifier 3 with `desc` and 7 with `config` (either may be null)
// and the given results; counts the queries: [0] identifier 3 and others,
// [1] identifier 7.
class FakeProject : public I_HostProject {
 public:
  // Both objects are borrowed and carry no type: the caller casts the pointer back, so store the
  // address of the matching host interface. The fake never deletes them.
  void* desc = nullptr;
  void* config = nullptr;
  // Returned as given when it is not 0, so a test can also try answers other than 1. An answer of
  // 0 means refusal and leaves the caller's pointer unwritten.
  int32_t desc_answer = 1;
  int32_t config_answer = 1;
  // Refused queries count too, because the counter goes up before any answer is chosen. The counts
  // are never reset, so reuse of one fake across steps adds up.
  int32_t queries[2] = {0, 0};

  void HostSlot000() override {}
  void HostSlot001() override {}
  void HostSlot002() override {}
  void HostSlot003() override {}
  void HostSlot004() override {}
  void HostSlot005() override {}
  void HostSlot006() override {}
  void HostSlot007() override {}
  void HostSlot008() override {}
  void HostSlot009() override {}
  void HostSlot010() override {}
  void HostSlot011() override {}
  void HostSlot012() override {}
  void HostSlot013() override {}
  void HostSlot014() override {}
  void HostSlot015() override {}
  void HostSlot016() override {}
  void HostSlot017() override {}
  void HostSlot018() override {}
  void HostSlot019() override {}
  void HostSlot020() override {}
  void HostSlot021() override {}
  // Entry 22. There are three outcomes: a known identifier with a nonzero answer stores the object
  // and returns that answer, a known one with answer 0 returns 0, and any other identifier returns
  // 0. Only the first writes `*out`, so a caller cannot rely on it after a 0.
  int32_t QueryObject(int32_t id, void** out) override {
    // For example, queries for 3, 7 and 5 leave the counts at {2, 1}: the unknown 5 lands beside
    // 3.
    ++queries[id == 7 ? 1 : 0];
    if (id == 3) {
      // Differs from a null `desc` with a nonzero answer, which reports success and stores a null
      // pointer.
      if (desc_answer == 0) return 0;
      *out = desc;
      return desc_answer;
    }
    if (id == 7) {
      if (config_answer == 0) return 0;
      *out = config;
      return config_answer;
    }
    // Unknown identifiers are turned down without touching `*out`.
    return 0;
  }
};

}  // namespace host_fakes

#endif  // MALVIREX_TESTS_SUPPORT_HOST_FAKES_H_
