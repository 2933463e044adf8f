/*
 * Checks how a list of name and value pairs is filled from the numbered keys of an INI section and
 * then searched in both directions. The fixture writes a short INI text into a temporary folder
 * and loads it into an ini object, which the tests hand to the list. Names and values come back as
 * two parallel lists, so position i in one belongs to position i in the other.
 */
#include "config/name_value_pair_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/ini_file.h"

namespace malvirex {

namespace {

class NameValuePairListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name in the folder name keeps tests of this fixture that run side by side from
    // overwriting each other's types.ini.
    folder_ = std::filesystem::temp_directory_path() /
              ("nvp_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes the text as an INI file and loads it into ini_.
  void LoadIni(const std::string& text) {
    const std::string path = (folder_ / "types.ini").string();
    // The stream is a temporary, so the text is flushed and the file closed when this statement
    // ends, before Load reads it.
    std::ofstream(path) << text;
    ini_.SetFileName(path.c_str());
    ASSERT_TRUE(ini_.Load());
  }

  std::filesystem::path folder_;
  C_CUIniFile ini_;
};

TEST_F(NameValuePairListTest, LoadsNumberedEntries) {
  LoadIni(
      "[Series]\n"
      "SpeakerType1 = Buzzer,3\n"
      "SpeakerType2 = Speaker , 7\n"
      "SpeakerType3 = NoValue\n"
      "SpeakerType4 = Hex,0x10\n"
      "SpeakerType5 = Digits,12abc\n"
      "SpeakerType6 = Again,3\n"
      "SpeakerType8 = AfterTheGap,9\n");
  C_CUNameValuePairList pairs;
  // Reading stops at the first missing number: there is no SpeakerType7, so SpeakerType8 is not
  // reached and six entries remain.
  EXPECT_EQ(pairs.Load(&ini_, "Series", "SpeakerType"), 1);

  C_CUStringList* names = pairs.GetNames();
  ASSERT_EQ(names->GetCount(), 6);
  ASSERT_EQ(pairs.GetValues()->GetCount(), 6);
  // Values are decimal digits up to the first other character: 12abc gives 12 and 0x10 gives 0. An
  // entry without a comma also gets 0.
  const struct {
    const char* name;
    uint32_t value;
  } expected[] = {{"Buzzer", 3}, {"Speaker", 7}, {"NoValue", 0},
                  {"Hex", 0},    {"Digits", 12}, {"Again", 3}};
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(names->GetAt(i), expected[i].name);
    uint32_t value = 99;
    ASSERT_EQ(pairs.GetValues()->GetAt(i, &value, nullptr), 1);
    EXPECT_EQ(value, expected[i].value);
  }

  uint32_t value = 99;
  EXPECT_EQ(pairs.GetValueByName("BUZZER", &value), 1);
  EXPECT_EQ(value, 3u);
  // Set again because a miss must leave the caller's variable as it was.
  value = 99;
  EXPECT_EQ(pairs.GetValueByName("Tweeter", &value), 0);
  EXPECT_EQ(value, 99u);
  EXPECT_EQ(pairs.GetValueByName(nullptr, &value), 0);
  EXPECT_EQ(pairs.GetValueByName("Buzzer", nullptr), 0);
  EXPECT_STREQ(pairs.GetNameByValue(3), "Buzzer");  // the first of two
  EXPECT_STREQ(pairs.GetNameByValue(12), "Digits");
  EXPECT_EQ(pairs.GetNameByValue(5), nullptr);
}

TEST_F(NameValuePairListTest, SecondLoadAppendsAndMissingKeysAddNothing) {
  LoadIni("[S]\nT1 = a,1\n");
  C_CUNameValuePairList pairs;
  EXPECT_EQ(pairs.Load(&ini_, "S", "T"), 1);
  EXPECT_EQ(pairs.LoadFrom(ini_, "S", "T"), 1);
  // A missing key or section still counts as a successful load that adds nothing; the null ini
  // object below gives 0.
  EXPECT_EQ(pairs.Load(&ini_, "S", "Missing"), 1);
  EXPECT_EQ(pairs.Load(&ini_, "NoSuchSection", "T"), 1);
  EXPECT_EQ(pairs.GetNames()->GetCount(), 2);
  EXPECT_EQ(pairs.GetValues()->GetCount(), 2);
  EXPECT_EQ(pairs.Load(nullptr, "S", "T"), 0);
}

TEST(NameValuePairList, EmptyListAnswersNothing) {
  C_CUNameValuePairList pairs;
  uint32_t value = 1;
  EXPECT_EQ(pairs.GetValueByName("", &value), 0);
  EXPECT_EQ(pairs.GetNameByValue(0), nullptr);
  pairs.ParseEntry(nullptr);  // a null entry becomes an empty name with 0
  EXPECT_EQ(pairs.GetValueByName("", &value), 1);
  EXPECT_EQ(value, 0u);
}

}  // namespace

}  // namespace malvirex
