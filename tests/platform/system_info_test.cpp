/*
 * Checks the sentence that GetOSVersionText builds from the version numbers, the service pack and
 * the product type in the registry. VersionOs supplies these inputs, so one machine can stand for
 * many systems. The tests also cover cutting to the buffer, null outputs and a version that cannot
 * be read, and the last one asks the native backend.
 */
#include "platform/system_info.h"

#include <gtest/gtest.h>

#include <cstring>

#include "os/os.h"

namespace malvirex {

namespace {

class VersionOs : public malvirex::OsWrapper {
 public:
  bool QueryVersion(malvirex::OsVersion* out) override {
    // Leaves *out untouched, as a failed query would.
    if (!available) return false;
    *out = version;
    return true;
  }
  bool ReadRegistryValue(const char* key, const char* name, std::string* value) override {
    // Any other key or name fails like a missing value, so the expected text appears only if the
    // right one is read. An empty product_type also means that the value is missing.
    if (std::strcmp(key, "SYSTEM\\CurrentControlSet\\Control\\ProductOptions") != 0 ||
        std::strcmp(name, "ProductType") != 0 || product_type.empty()) {
      value->clear();
      return false;
    }
    *value = product_type;
    return true;
  }

  bool available = true;
  malvirex::OsVersion version;
  std::string product_type;
};

TEST(SystemInfoTest, VersionTexts) {
  struct Case {
    uint32_t platform;
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    const char* service_pack;
    const char* product_type;
    const char* text;
  };
  // On platform 2, WinNT adds "Workstation", SERVERNT adds "Server" and LanmanNT adds nothing; 6.1
  // gets no product name at all. The service pack stands between two spaces, so an empty one
  // leaves both. For platform 1 only the low 16 bits of the build count: 0x040A0BB8 gives 0x0BB8,
  // which is 3000.
  const Case cases[] = {
      {2, 4, 0, 1381, "Service Pack 6", "WinNT",
       "Microsoft Windows NT Workstation version 4.0 Service Pack 6 (Build 1381)\n"},
      {2, 5, 0, 2195, "", "SERVERNT", "Microsoft Windows 2000 Server version 5.0  (Build 2195)\n"},
      {2, 5, 1, 2600, "Service Pack 3", "LanmanNT",
       "Microsoft Windows 2000 version 5.1 Service Pack 3 (Build 2600)\n"},
      {2, 6, 1, 7601, "Service Pack 1", "", "version 6.1 Service Pack 1 (Build 7601)\n"},
      {1, 4, 10, 0x040A0BB8, " A ", "", "Microsoft Windows 98 version 4.10  A  (Build 3000)\n"},
      {1, 4, 0, 950, "", "", "Microsoft Windows 95 version 4.0  (Build 950)\n"},
      {1, 5, 0, 1, "", "", "Microsoft Windows 98 version 5.0  (Build 1)\n"},
      {0, 1, 30, 0, "", "", "Microsoft Win32s version 1.30  (Build 0)\n"},
      {3, 10, 0, 0, "", "", "version 10.0  (Build 0)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VersionOs os;
    os.version = {c.platform, c.major, c.minor, c.build, c.service_pack};
    os.product_type = c.product_type;
    malvirex::ScopedOsOverride override(os);
    // 99 occurs in no case, so an output that was not written is noticed.
    uint32_t platform = 99;
    uint32_t major = 99;
    uint32_t minor = 99;
    char buffer[100];
    ASSERT_EQ(GetOSVersionText(&platform, buffer, sizeof buffer, &major, &minor), 1);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(platform, c.platform);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
  }
}

TEST(SystemInfoTest, TextIsCutToTheBufferAndOptionalOutputsMayBeNull) {
  VersionOs os;
  os.version = {2, 6, 2, 9200, std::string(300, 's')};
  malvirex::ScopedOsOverride override(os);
  uint32_t platform = 0;
  char buffer[100];
  // Filled so that a missing terminator would not be hidden by zero bytes already in the buffer.
  std::memset(buffer, '#', sizeof buffer);
  ASSERT_EQ(GetOSVersionText(&platform, buffer, sizeof buffer, nullptr, nullptr), 1);
  // 100 bytes hold 99 characters and the terminator; the text is cut at its end.
  EXPECT_EQ(std::strlen(buffer), 99u);
  EXPECT_EQ(std::string(buffer, 12), "version 6.2 ");
  // Without a buffer the call still succeeds, so a caller can ask for the numbers alone.
  EXPECT_EQ(GetOSVersionText(&platform, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(platform, 2u);
}

TEST(SystemInfoTest, UnreadableVersionWritesNothing) {
  VersionOs os;
  os.available = false;
  malvirex::ScopedOsOverride override(os);
  uint32_t platform = 7;
  uint32_t major = 7;
  char buffer[16] = "unchanged";
  // The query fails before anything is stored, so each output keeps its earlier value.
  EXPECT_EQ(GetOSVersionText(&platform, buffer, sizeof buffer, &major, nullptr), 0);
  EXPECT_EQ(platform, 7u);
  EXPECT_EQ(major, 7u);
  EXPECT_STREQ(buffer, "unchanged");
}

TEST(SystemInfoTest, NativeVersion) {
  uint32_t platform = 0;
  char buffer[100];
  ASSERT_EQ(GetOSVersionText(&platform, buffer, sizeof buffer, nullptr, nullptr), 1);
  EXPECT_EQ(platform, malvirex::kPlatformWindowsNt);
  const std::string text = buffer;
#if defined(_WIN32)
  // The system's own numbers, after the product type from the registry when
  // it is a known one.
  const size_t version = text.find("version ");
  EXPECT_TRUE(version == 0 || text.rfind("Workstation ", 0) == 0 || text.rfind("Server ", 0) == 0)
      << text;
  EXPECT_NE(text.find(" (Build ", version), std::string::npos) << text;
#else
  // Away from Windows there is no product name or service pack and the build is 0, hence the two
  // spaces before the bracket.
  EXPECT_EQ(text.rfind("version ", 0), 0u) << text;
  EXPECT_NE(text.find("  (Build 0)\n"), std::string::npos) << text;
#endif
}

}  // namespace

}  // namespace malvirex
