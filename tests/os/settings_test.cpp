/*
 * Checks that ReadSetting takes its values from the OS layer in force and falls back to the
 * caller's default, and that the native backend reports set and unset variables of the real
 * process. The first test installs a table-driven layer through a scoped override, so the
 * machine's own environment cannot change the outcome; the second calls the native backend
 * directly.
 */
#include "os/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "os/os.h"

namespace malvirex {

namespace {

// Answers environment reads from a table instead of the process environment.
class EnvironmentOs : public malvirex::OsWrapper {
 public:
  bool ReadEnvironment(const char* name, std::string* value) override {
    const auto found = variables.find(name);
    if (found == variables.end()) {
      // A miss clears the output as well as returning false, the same behaviour the native backend
      // is held to below.
      value->clear();
      return false;
    }
    *value = found->second;
    return true;
  }
  std::map<std::string, std::string> variables;
};

TEST(Settings, ComeFromTheEnvironmentThroughTheOsLayer) {
  EnvironmentOs os;
  os.variables = {{"MALVIREX_SET", "value"}, {"MALVIREX_EMPTY", ""}};
  malvirex::ScopedOsOverride scoped(os);
  EXPECT_EQ(malvirex::ReadSetting("MALVIREX_SET", "default"), "value");
  // Unset and empty variables both give the built-in default.
  EXPECT_EQ(malvirex::ReadSetting("MALVIREX_EMPTY", "default"), "default");
  EXPECT_EQ(malvirex::ReadSetting("MALVIREX_UNSET", "default"), "default");
  EXPECT_EQ(malvirex::ReadSetting(nullptr, nullptr), "");
}

TEST(Settings, TheNativeBackendReadsTheProcessEnvironment) {
  // Starts non-empty so that the check after the failed read proves the old text was cleared.
  std::string value = "stale";
  EXPECT_FALSE(malvirex::NativeOs().ReadEnvironment("MALVIREX_SURELY_NOT_SET_ANYWHERE", &value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(malvirex::NativeOs().ReadEnvironment("PATH", &value));
  EXPECT_FALSE(value.empty());
}

}  // namespace

}  // namespace malvirex
