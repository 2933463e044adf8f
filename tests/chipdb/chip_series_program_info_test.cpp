#include "chipdb/chip_series_program_info.h"

#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chipdb_test_db.h"
#include "malvirex/host_objects.h"
#include "os/os.h"

namespace malvirex {

namespace {

using chipdb_test::TempDb;

// Loads the program information from section P holding `keys`.
class ProgramInfo {
 public:
  // The load result is checked with EXPECT because gtest's ASSERT macros return from the function
  // and cannot be used in a constructor. A failed load is therefore reported, but the test goes on
  // with whatever info_ holds.
  explicit ProgramInfo(const std::string& keys, int32_t expected_result = 1) {
    C_CUIniFile& file = db_.Load("[P]\n" + keys + "\n");
    EXPECT_EQ(info_.LoadProgramInfo(file, "P"), expected_result);
  }
  // The reference is valid only while this object lives, so tests keep the ProgramInfo in a named
  // variable when they use the info in several statements.
  C_ChipSeriesProgramInfo& info() { return info_; }

 private:
  // Declared before info_ and so destroyed after it: the database outlives the information loaded
  // from it.
  TempDb db_;
  C_ChipSeriesProgramInfo info_;
};

// Copies the entries into strings so that EXPECT_EQ compares contents rather than pointers. No
// entry may be null, since a std::string is built from each.
std::vector<std::string> Texts(I_CUStringList* list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list->GetCount(); ++i) texts.emplace_back(list->GetAt(i));
  return texts;
}

// A plain copy of one optional function. The defaulted operator== compares all four members, which
// lets a test compare whole vectors in one step.
struct Option {
  std::string name;
  uint32_t v1, v2, v3;
  bool operator==(const Option&) const = default;
};

std::vector<Option> Options(C_ChipSeriesProgramInfo& info) {
  std::vector<Option> options;
  for (uint32_t i = 0; i < info.GetOptionalFunctionCount(); ++i) {
    // The cast is unchecked and relies on the list holding C_OptionFunctionInfo objects. It gives
    // access to the stored second value, which is what the key set, without any amount a hook
    // would add.
    auto* option = static_cast<C_ChipSeriesProgramInfo::C_OptionFunctionInfo*>(
        info.GetOptionalFunction(static_cast<int32_t>(i)));
    options.push_back(
        {option->GetName(), option->GetValue1(), option->GetStoredValue2(), option->GetValue3()});
  }
  return options;
}

TEST(ChipSeriesProgramInfoTest, MissingSectionGivesTheDefaults) {
  TempDb db;
  C_CUIniFile& file = db.Load("[Other]\nPSUsedRAM=4\n");
  // Capturing starts before the load, because the test also demands that a missing section is
  // accepted without any output.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  C_ChipSeriesProgramInfo info;
  EXPECT_EQ(info.LoadProgramInfo(file, "P"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Starting at 9, which is none of the expected values, shows whether the getter really writes
  // both outputs.
  uint32_t a = 9, b = 9;
  info.GetStackStartAddr(&a, &b);
  EXPECT_EQ(a, 0u);
  // The second stack value is the one number here whose default is not 0.
  EXPECT_EQ(b, 255u);
  info.GetSampleRateRange(&a, &b);
  EXPECT_EQ(a + b + info.GetSampleRateRangeValue3(), 0u);
  EXPECT_EQ(info.GetPSUsedRAM(), 0u);
  EXPECT_EQ(info.GetSupportLRVolume(), 0);
  EXPECT_STREQ(info.GetKeyMatrixNamePrefix(), "");
  EXPECT_STREQ(info.GetDefaultEVOChannel(), "");
  // An absent timer text is reported as null, unlike the name prefixes and default channels above,
  // which give an empty string.
  EXPECT_EQ(info.GetLVDDetectDebounceTimer(), nullptr);
  EXPECT_EQ(info.GetOptionalFunctionCount(), 0u);
  EXPECT_EQ(info.GetRAMRangeList()->GetCount(), 0);
  EXPECT_EQ(info.GetADCConversionRateCount(), 0u);
  EXPECT_EQ(info.GetLVDDetectDebounceTimeCount(), 0u);
  EXPECT_EQ(info.GetSpeakerTypeNames()->GetCount(), 0);
  EXPECT_EQ(info.GetSpeechChannels()->GetCount(), 0);
  EXPECT_EQ(info.GetTimbreTables()->GetCount(), 0);
}

TEST(ChipSeriesProgramInfoTest, KeysFillTheirFields) {
  ProgramInfo loaded(
      "EventCount=1,2\nInstrumentCount=3,4\nSupportLRVolume=7 volumes\nVolumeRange=0,15,1\n"
      "VolumeMeterRange=1,2,3\nSampleRateRange=8000,16000,0x10\n"
      "KeyMatrixNamePrefix=KM\nModePinNamePrefix=MP\nDirectTriggerNamePrefix=DT\n"
      "OutputPinNamePrefix=OP\nPSUsedRAM=1\nPSDirectTriggerUsedRAM=2\n"
      "PSDirectTriggerInputPortUsedRAM=3\nPSDirectTriggerOutputPortUsedRAM=4\n"
      "PSKeyMatrixUsedRAM=5\nPSKeyMatrixOutputPinUsedRAM=6\nPSRandomUsedRAM=7\n"
      "SpeakerType1=BUZZER,2\nSpeakerType2=Speaker,5\n"
      "SpeechChannel=CH1,,CH3\nMelodyChannel=M1,M2\nEVOChannel=E1\nTimbreTable=T1,T2\n"
      "DefaultSpeechChannel=CH1\nDefaultMelodyChannel=M2\nDefaultEVOChannel=E1\n"
      "SupportSpeechFormat=A,B\nSupportMelodyFormat=C\nSupportImageFormat=D,E,F\n"
      "ADCConversionRate1=100,slow\nADCConversionRate2=0x200,fast\n"
      "EquationParserDll=eq.dll\nLVRRangeEnteringSleep=1,2,3\nLVDDetectDebounceTimer=FXF15\n"
      "SynthLibSizeBoundary=0x8000\nAvailableRAMSharedWithHWEngine=64\n");
  C_ChipSeriesProgramInfo& info = loaded.info();
  uint32_t a = 0, b = 0;
  EXPECT_EQ(info.GetEventCountValue1(), 1u);
  EXPECT_EQ(info.GetEventCountValue2(), 2u);
  EXPECT_EQ(info.GetInstrumentCountValue1(), 3u);
  EXPECT_EQ(info.GetInstrumentCountValue2(), 4u);
  // The text is "7 volumes": the leading digits count and the rest is ignored.
  EXPECT_EQ(info.GetSupportLRVolume(), 7);
  info.GetVolumeRange(&a, &b);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 15u);
  EXPECT_EQ(info.GetVolumeRangeValue3(), 1u);
  info.GetVolumeMeterRange(&a, &b);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(info.GetVolumeMeterRangeValue3(), 3u);
  info.GetSampleRateRange(&a, &b);
  EXPECT_EQ(a, 8000u);
  EXPECT_EQ(b, 16000u);
  EXPECT_EQ(info.GetSampleRateRangeValue3(), 16u);
  EXPECT_STREQ(info.GetKeyMatrixNamePrefix(), "KM");
  EXPECT_STREQ(info.GetModePinNamePrefix(), "MP");
  EXPECT_STREQ(info.GetDirectTriggerNamePrefix(), "DT");
  EXPECT_STREQ(info.GetOutputPinNamePrefix(), "OP");
  EXPECT_EQ(info.GetPSUsedRAM(), 1u);
  EXPECT_EQ(info.GetPSDirectTriggerUsedRAM(), 2u);
  EXPECT_EQ(info.GetPSDirectTriggerInputPortUsedRAM(), 3u);
  EXPECT_EQ(info.GetPSDirectTriggerOutputPortUsedRAM(), 4u);
  EXPECT_EQ(info.GetPSKeyMatrixUsedRAM(), 5u);
  EXPECT_EQ(info.GetPSKeyMatrixOutputPinUsedRAM(), 6u);
  EXPECT_EQ(info.GetPSRandomUsedRAM(), 7u);

  EXPECT_EQ(Texts(info.GetSpeakerTypeNames()), (std::vector<std::string>{"BUZZER", "Speaker"}));
  uint32_t value = 0;
  // Speaker names are found without regard to letter case: the key says BUZZER.
  EXPECT_EQ(info.GetSpeakerTypeValue("Buzzer", &value), 1);
  EXPECT_EQ(value, 2u);
  value = 42;
  // A failed lookup returns 0 and leaves the output alone, so the 42 set before must survive.
  EXPECT_EQ(info.GetSpeakerTypeValue("Piezo", &value), 0);
  EXPECT_EQ(value, 42u);
  EXPECT_STREQ(info.GetSpeakerTypeName(5), "Speaker");
  EXPECT_EQ(info.GetSpeakerTypeName(6), nullptr);

  // The key is "CH1,,CH3". The empty field ends the list, so CH3 is not read.
  EXPECT_EQ(Texts(info.GetSpeechChannels()), std::vector<std::string>{"CH1"});
  EXPECT_EQ(Texts(info.GetMelodyChannels()), (std::vector<std::string>{"M1", "M2"}));
  EXPECT_EQ(Texts(info.GetEVOChannels()), std::vector<std::string>{"E1"});
  EXPECT_EQ(Texts(info.GetTimbreTables()), (std::vector<std::string>{"T1", "T2"}));
  EXPECT_STREQ(info.GetDefaultSpeechChannel(), "CH1");
  EXPECT_STREQ(info.GetDefaultMelodyChannel(), "M2");
  EXPECT_STREQ(info.GetDefaultEVOChannel(), "E1");
  EXPECT_EQ(Texts(info.GetSupportSpeechFormats()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Texts(info.GetSupportMelodyFormats()), std::vector<std::string>{"C"});
  EXPECT_EQ(Texts(info.GetSupportImageFormats()), (std::vector<std::string>{"D", "E", "F"}));

  ASSERT_EQ(info.GetADCConversionRateCount(), 2u);
  // Indexes start at 0 while key numbers start at 1, so index 1 is ADCConversionRate2.
  EXPECT_STREQ(info.GetADCConversionRate(1, &value), "fast");
  EXPECT_EQ(value, 0x200u);
  value = 42;
  EXPECT_EQ(info.GetADCConversionRate(2, &value), nullptr);
  EXPECT_EQ(info.GetADCConversionRate(-1, &value), nullptr);
  EXPECT_EQ(value, 42u);

  EXPECT_STREQ(info.GetEquationParserDll(), "eq.dll");
  info.GetLVRRangeEnteringSleep(&a, &b);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(info.GetLVRRangeEnteringSleepValue3(), 3u);
  EXPECT_STREQ(info.GetLVDDetectDebounceTimer(), "FXF15");
  EXPECT_EQ(info.GetSynthLibSizeBoundary(), 0x8000u);
  EXPECT_EQ(info.GetAvailableRAMSharedWithHWEngine(), 64u);
}

// The fields are read from left to right and the first one that is no number ends the reading,
// leaving the rest at 0: "10,x,20" gives 10, 0, 0, and the empty first field of ",5,6" gives three
// zeros. Hexadecimal is accepted as 1Fh (31) or 0x1, and binary as 101b (5).
TEST(ChipSeriesProgramInfoTest, NumberFieldsStopAtTheFirstThatIsNoNumber) {
  const struct {
    const char* line;
    uint32_t first, second, third;
  } cases[] = {
      {"SampleRateRange=10,x,20", 10, 0, 0},
      {"SampleRateRange=10,20", 10, 20, 0},
      {"SampleRateRange=,5,6", 0, 0, 0},
      {"SampleRateRange=1Fh,101b,0x1", 31, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ProgramInfo loaded(c.line);
    uint32_t a = 9, b = 9;
    loaded.info().GetSampleRateRange(&a, &b);
    EXPECT_EQ(a, c.first);
    EXPECT_EQ(b, c.second);
    EXPECT_EQ(loaded.info().GetSampleRateRangeValue3(), c.third);
  }
}

// Unlike the sample rate range, a bad first field does not stop the second: "x,0x7F" gives 0 and
// 127. An empty or missing field keeps its default, 0 or 255, and "12x," gives 12 from the leading
// digits and 255 for the empty field.
TEST(ChipSeriesProgramInfoTest, StackStartFieldsAreParsedEachOnItsOwn) {
  const struct {
    const char* line;
    uint32_t first, second;
  } cases[] = {
      {"", 0, 255},
      {"StackStartAddr=", 0, 255},
      {"StackStartAddr=0x40", 64, 255},
      {"StackStartAddr=0x40,0x7F", 64, 127},
      {"StackStartAddr=,0x7F", 0, 127},
      {"StackStartAddr=x,0x7F", 0, 127},
      {"StackStartAddr=12x,", 12, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ProgramInfo loaded(c.line);
    uint32_t a = 9, b = 9;
    loaded.info().GetStackStartAddr(&a, &b);
    EXPECT_EQ(a, c.first);
    EXPECT_EQ(b, c.second);
  }
}

// An empty or missing number keeps the value of the function before it: Wake with ",,5" after
// Sleep 1, 2, 3 becomes 1, 5, 3. Text that is no number gives 0 instead, so B gets 0 and not the
// 16 before it. Names do not carry over. Reading stops at the first missing key number, so
// OptionalFunction3 without OptionalFunction2 is ignored.
TEST(ChipSeriesProgramInfoTest, OptionalFunctionNumbersCarryOver) {
  const struct {
    const char* lines;
    std::vector<Option> options;
  } cases[] = {
      {"OptionalFunction1=Sleep,1,2,3\nOptionalFunction2=Wake,,5\n",
       {{"Sleep", 1, 2, 3}, {"Wake", 1, 5, 3}}},
      {"OptionalFunction1=Sleep,1,2,3\nOptionalFunction3=Wake,,5\n", {{"Sleep", 1, 2, 3}}},
      {"OptionalFunction1=,0x10\nOptionalFunction2=B,x,12y,1b\n",
       {{"", 16, 0, 0}, {"B", 0, 12, 1}}},
      {"OptionalFunction1=A\n", {{"A", 0, 0, 0}}},
      {"OptionalFunction2=A,1,2,3\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    ProgramInfo loaded(c.lines);
    EXPECT_EQ(Options(loaded.info()), c.options);
    // Indexes just outside the list on either side give null.
    EXPECT_EQ(loaded.info().GetOptionalFunction(-1), nullptr);
    EXPECT_EQ(loaded.info().GetOptionalFunction(static_cast<int32_t>(c.options.size())), nullptr);
  }
}

// Each range starts from the numbers of the one before. The second key sets only its first number,
// giving 256, 255, 1, 2, and the third sets only its last, giving 256, 255, 1, 9.
TEST(ChipSeriesProgramInfoTest, RAMRangeNumbersCarryOver) {
  ProgramInfo loaded("RAMRange1=0x80,0xFF,1,2\nRAMRange2=0x100\nRAMRange3=,,,9\n");
  I_CUList<I_ChipItemAddrRange>* list = loaded.info().GetRAMRangeList();
  ASSERT_EQ(list->GetCount(), 3);
  const uint32_t expected[3][4] = {{128, 255, 1, 2}, {256, 255, 1, 2}, {256, 255, 1, 9}};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    I_ChipItemAddrRange* range = list->GetAt(i);
    EXPECT_EQ(range->GetValue1(), expected[i][0]);
    EXPECT_EQ(range->GetValue2(), expected[i][1]);
    EXPECT_EQ(range->GetValue3(), expected[i][2]);
    EXPECT_EQ(range->GetValue4(), expected[i][3]);
    // Ids follow the key numbers and start at 1, so the range at index 0 has id 1.
    EXPECT_EQ(list->FindById(static_cast<uint32_t>(i + 1)), range);
  }
}

// The known texts yield a power of two, such as FXF10 for 1024 and FXF13 for 8192. A longer text,
// a mere prefix, another letter case, an empty value and a missing key all return 0 and leave the
// caller's 7 in place.
TEST(ChipSeriesProgramInfoTest, LVDTimerTextsMatchOnlyTheExactLiterals) {
  const struct {
    const char* line;
    int32_t found;
    uint32_t value;
  } cases[] = {
      {"LVDDetectDebounceTimer=FXF10", 1, 1024},  {"LVDDetectDebounceTimer=FXF13", 1, 8192},
      {"LVDDetectDebounceTimer=FXF15", 1, 32768}, {"LVDDetectDebounceTimer=FXF130", 0, 7},
      {"LVDDetectDebounceTimer=fxf13", 0, 7},     {"LVDDetectDebounceTimer=FXF1", 0, 7},
      {"LVDDetectDebounceTimer=", 0, 7},          {"", 0, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ProgramInfo loaded(c.line);
    uint32_t value = 7;
    EXPECT_EQ(loaded.info().GetLVDDetectDebounceTimerValue(&value), c.found);
    EXPECT_EQ(value, c.value);
  }
}

TEST(ChipSeriesProgramInfoTest, LVDDebounceTimeCountIsAMinimum) {
  const std::string entries = "LVDDetectDebounceTime1=1,1ms\nLVDDetectDebounceTime2=2,2ms\n";
  const struct {
    const char* line;
    uint32_t count;
  } cases[] = {
      {"LVDDetectDebounceTimeCount=4", 4},
      {"LVDDetectDebounceTimeCount=256", 256},
      // Beyond the limit: malformed, no padding rather than billions of entries.
      {"LVDDetectDebounceTimeCount=257", 2},
      {"LVDDetectDebounceTimeCount=2147483647", 2},
      {"LVDDetectDebounceTimeCount=99999999999", 2},
      {"LVDDetectDebounceTimeCount=1", 2},
      {"LVDDetectDebounceTimeCount=0", 2},
      {"LVDDetectDebounceTimeCount=-3", 2},
      {"", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ProgramInfo loaded(std::string(c.line) + "\n" + entries);
    C_ChipSeriesProgramInfo& info = loaded.info();
    ASSERT_EQ(info.GetLVDDetectDebounceTimeCount(), c.count);
    uint32_t value = 9;
    EXPECT_STREQ(info.GetLVDDetectDebounceTime(1, &value), "2ms");
    EXPECT_EQ(value, 2u);
    for (uint32_t i = 2; i < c.count; ++i) {
      value = 9;
      EXPECT_STREQ(info.GetLVDDetectDebounceTime(static_cast<int32_t>(i), &value), "");
      EXPECT_EQ(value, 0u);
    }
    EXPECT_EQ(info.GetLVDDetectDebounceTime(static_cast<int32_t>(c.count), &value), nullptr);
  }
}

// --- The option value hook ---

class CountingHook : public I_OptionValueHook {
 public:
  explicit CountingHook(uint32_t amount) : amount_(amount) {}
  // Returns the amount for GetValue2 to add, not the final value. The call count and the function
  // passed in are kept for the tests to check.
  uint32_t AdjustValue(I_OptionalFunctionInfo* function) override {
    ++calls_;
    last_ = function;
    return amount_;
  }
  int calls_ = 0;
  // Not owned; the tests only compare this pointer.
  I_OptionalFunctionInfo* last_ = nullptr;

 private:
  uint32_t amount_;
};

// The block another module of the host process would create for this
// process; removed again when the object goes.
class HookBlock {
 public:
#if defined(_WIN32)
  // On Windows the block is a named paging-file mapping under the name
  // itself.
  HookBlock() {
    char name[128];
    // The name must come from the same format and process id that the reading side uses, or
    // GetValue2 would not find this block.
    std::snprintf(name, sizeof(name), malvirex::kOptionValueHookBlockNameFormat,
                  static_cast<unsigned>(GetCurrentProcessId()));
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  malvirex::kOptionValueHookBlockSize, name);
    EXPECT_NE(mapping_, nullptr);
    bytes_ = static_cast<unsigned char*>(
        MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, malvirex::kOptionValueHookBlockSize));
    EXPECT_NE(bytes_, nullptr);
  }
  ~HookBlock() {
    UnmapViewOfFile(bytes_);
    CloseHandle(mapping_);
  }
#else
  HookBlock() {
    char name[128];
    std::snprintf(name, sizeof(name), malvirex::kOptionValueHookBlockNameFormat,
                  static_cast<unsigned>(getpid()));
    // POSIX shared memory names start with a slash, which the shared format does not supply.
    object_name_ = std::string("/") + name;
    const int fd = shm_open(object_name_.c_str(), O_CREAT | O_RDWR, 0600);
    EXPECT_GE(fd, 0);
    // A new shared memory object has length 0. Without this step, touching the mapped bytes would
    // raise a bus error.
    EXPECT_EQ(ftruncate(fd, malvirex::kOptionValueHookBlockSize), 0);
    void* view = mmap(nullptr, malvirex::kOptionValueHookBlockSize, PROT_READ | PROT_WRITE,
                      MAP_SHARED, fd, 0);
    EXPECT_NE(view, MAP_FAILED);
    bytes_ = static_cast<unsigned char*>(view);
    // The mapping stays valid after the descriptor is closed.
    close(fd);
  }
  ~HookBlock() {
    munmap(bytes_, malvirex::kOptionValueHookBlockSize);
    // Unmapping alone would leave the named object behind after the test, where later reads could
    // still find it.
    shm_unlink(object_name_.c_str());
  }
#endif
  // A copy would release the same mapping a second time.
  HookBlock(const HookBlock&) = delete;
  HookBlock& operator=(const HookBlock&) = delete;

  // Writes the tag into the first four bytes, lowest byte first: 0x58565252 is stored as 52 52 56
  // 58. The block holds only the address, so the hook object has to outlive every read made while
  // the tag is set.
  void Set(uint32_t tag, const void* hook) {
    const auto address = reinterpret_cast<uintptr_t>(hook);
    for (size_t i = 0; i < 4; ++i) bytes_[i] = static_cast<unsigned char>(tag >> (8 * i));
    // The address is widened to 64 bits first, because shifting a 32-bit value by 32 or more is
    // undefined. On a 32-bit build the upper bytes become 0.
    for (size_t i = 0; i < malvirex::kOptionValueHookObjectSize; ++i) {
      bytes_[malvirex::kOptionValueHookObjectOffset + i] =
          static_cast<unsigned char>(static_cast<uint64_t>(address) >> (8 * i));
    }
  }

 private:
#if defined(_WIN32)
  HANDLE mapping_ = nullptr;
#else
  std::string object_name_;
#endif
  unsigned char* bytes_ = nullptr;
};

TEST(OptionValueHookTest, NoBlockGivesTheStoredValue) {
  C_ChipSeriesProgramInfo::C_OptionFunctionInfo option("Sleep", 1, 20, 3);
  EXPECT_EQ(option.GetValue2(), 20u);
  EXPECT_EQ(option.GetValue2(), 20u);
}

TEST(OptionValueHookTest, InstalledHookAddsOnEveryReadAndNeverStores) {
  C_ChipSeriesProgramInfo::C_OptionFunctionInfo option("Sleep", 1, 20, 3);
  // Declared outside the inner scope so that its call count can still be checked once the block is
  // gone.
  CountingHook hook(10);
  {
    HookBlock block;
    block.Set(malvirex::kOptionValueHookTag, &hook);
    EXPECT_EQ(option.GetValue2(), 30u);
    EXPECT_EQ(option.GetValue2(), 30u);
    EXPECT_EQ(hook.calls_, 2);
    EXPECT_EQ(hook.last_, static_cast<I_OptionalFunctionInfo*>(&option));
    EXPECT_EQ(option.GetStoredValue2(), 20u);
    EXPECT_EQ(option.GetValue1(), 1u);
    EXPECT_EQ(option.GetValue3(), 3u);

    // Removing the hook takes effect on the next read.
    block.Set(0x58565252u, &hook);
    // The address is still valid here, so only the different tag keeps the hook from being called.
    EXPECT_EQ(option.GetValue2(), 20u);
    // The reverse case: the right tag with a null address must also give the stored value.
    block.Set(malvirex::kOptionValueHookTag, nullptr);
    EXPECT_EQ(option.GetValue2(), 20u);
    EXPECT_EQ(hook.calls_, 2);
  }
  EXPECT_EQ(option.GetValue2(), 20u);
  EXPECT_EQ(hook.calls_, 2);
}

TEST(OptionValueHookTest, AmountWrapsAround) {
  C_ChipSeriesProgramInfo::C_OptionFunctionInfo option("Wake", 0, 0xFFFFFFF0u, 0);
  CountingHook hook(0x20);
  HookBlock block;
  block.Set(malvirex::kOptionValueHookTag, &hook);
  // 0xFFFFFFF0 + 0x20 is 0x100000010, and the lower 32 bits leave 0x10.
  EXPECT_EQ(option.GetValue2(), 0x10u);
}

TEST(OptionValueHookTest, LoadedOptionalFunctionsReachTheHook) {
  ProgramInfo loaded("OptionalFunction1=Sleep,1,2,3\n");
  CountingHook hook(5);
  HookBlock block;
  block.Set(malvirex::kOptionValueHookTag, &hook);
  I_OptionalFunctionInfo* option = loaded.info().GetOptionalFunction(0);
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(option->GetValue2(), 7u);
  EXPECT_EQ(hook.last_, option);
}

#if !defined(_WIN32)
// A block of this process's name, tag and all, that another local user
// made: its hook address is never called.
TEST(OptionValueHookTest, BlockOfAnotherUserIsNotCalled) {
  if (geteuid() != 0) GTEST_SKIP() << "making a block as another user needs root";
  char name[128];
  std::snprintf(name, sizeof(name), malvirex::kOptionValueHookBlockNameFormat,
                static_cast<unsigned>(getpid()));
  const std::string object = std::string("/") + name;
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    const int fd = shm_open(object.c_str(), O_CREAT | O_EXCL | O_RDWR, 0644);
    unsigned char bytes[malvirex::kOptionValueHookBlockSize] = {};
    for (size_t i = 0; i < 4; ++i) {
      bytes[i] = static_cast<unsigned char>(malvirex::kOptionValueHookTag >> (8 * i));
    }
    bytes[malvirex::kOptionValueHookObjectOffset] = 1;  // no object lives at 0x1
    _exit(fd >= 0 && write(fd, bytes, sizeof bytes) == sizeof bytes ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  C_ChipSeriesProgramInfo::C_OptionFunctionInfo option("Sleep", 1, 20, 3);
  EXPECT_EQ(option.GetValue2(), 20u);
  EXPECT_EQ(option.GetValue2(), 20u);
  shm_unlink(object.c_str());
}
#endif

// Records the block calls and fails the ones it is told to.
class BlockRecordingOs : public malvirex::OsWrapper {
 public:
  void* OpenSharedBlock(const char* name, uint32_t size) override {
    // The name and size are recorded before the failure check, so the failing case can be checked
    // for them too.
    names_.emplace_back(name != nullptr ? name : "");
    size_ = size;
    if (fail_open_) return nullptr;
    return target().OpenSharedBlock(name, size);
  }
  const void* MapSharedView(void* block) override {
    // Fails after a successful open, which leaves a block that still has to be closed.
    if (fail_map_) return nullptr;
    return target().MapSharedView(block);
  }
  void UnmapSharedView(void* block, const void* view) override {
    ++unmaps_;
    target().UnmapSharedView(block, view);
  }
  void CloseSharedBlock(void* block) override {
    ++closes_;
    target().CloseSharedBlock(block);
  }
  // A fixed id makes the block name predictable: it appears as AB12 in the name the test expects.
  uint32_t ProcessId() override { return 0xAB12u; }

  bool fail_open_ = false;
  bool fail_map_ = false;
  std::vector<std::string> names_;
  uint32_t size_ = 0;
  int unmaps_ = 0;
  int closes_ = 0;
};

TEST(OptionValueHookTest, BlockIsNamedAfterTheProcessAndAlwaysClosed) {
  C_ChipSeriesProgramInfo::C_OptionFunctionInfo option("Sleep", 1, 20, 3);
  const struct {
    bool fail_open, fail_map;
    int unmaps, closes;
  } cases[] = {{false, false, 1, 1}, {true, false, 0, 0}, {false, true, 0, 1}};
  // Each step that succeeded must be undone once: a failed open leaves nothing to release, a
  // failed mapping leaves only the close. The value stays 20 in all three cases, since no hook is
  // installed under this name.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fail_open << c.fail_map);
    BlockRecordingOs os;
    os.fail_open_ = c.fail_open;
    os.fail_map_ = c.fail_map;
    // Declared after os, so the override ends before the object it points to is destroyed.
    malvirex::ScopedOsOverride override_os(os);
    EXPECT_EQ(option.GetValue2(), 20u);
    // Exactly one name in the list also means that one read opens the block once.
    EXPECT_EQ(os.names_,
              std::vector<std::string>{"Quorvex~{E628A762-579F-4f88-AB12-9C03-F543E1097653}"});
    EXPECT_EQ(os.size_, 24u);
    EXPECT_EQ(os.unmaps_, c.unmaps);
    EXPECT_EQ(os.closes_, c.closes);
  }
}

}  // namespace

}  // namespace malvirex
