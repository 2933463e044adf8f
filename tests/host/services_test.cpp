// The process-wide services 9 to 12 as a host meets them: a private copy of
// the shared library in a folder of its own, next to its part-number file,
// reached only through GetServiceInstance and the public interfaces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_library.h"
#include "malvirex/malvirex.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the code between construction and Take writes to standard error,
// where the library records its message boxes.
class StderrCapture {
 public:
  explicit StderrCapture(const fs::path& file) : file_(file) {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
#if defined(_WIN32)
    // Untranslated, as the records are written and as ReadFile reads them.
    const int fd = open(file_.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0600);
#else
    const int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
#endif
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~StderrCapture() { Restore(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string Take() {
    Restore();
    return ReadFile(file_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }

  fs::path file_;
  int saved_ = -1;
};

// The property files include each other in a cycle: main -> common -> extra
// -> main.
constexpr char kMainProperties[] = R"([ItemPropInclude]
FileList={common.cfg}

[CHIP]
ISA=[Base]
Package=SOP16
)";
constexpr char kCommonProperties[] = R"([ItemPropInclude]
FileList={extra.cfg}

[Base]
Family=VX
)";
constexpr char kExtraProperties[] = R"([ItemPropInclude]
FileList={main.cfg}

[Base]
Vendor=Acme
)";

// CHIP inherits a block and adds to it; SFR5 is malformed, SFR7 is past a
// gap.
constexpr char kRegisters[] = R"([BLOCK]
SFR1={PA, 10H}
SFR2={PB, 0x11}
SFR3={PA_DIR, 12H}

[CHIP]
ISA=[BLOCK]
SFR4={TMR, 0F0H}
SFR5={BAD, XYZ}
SFR7={LOST, 1H}
)";

class ServicesHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string templ =
        host_test::MakeFreshFolder((fs::temp_directory_path() / "malvirex_services_").string());
    ASSERT_FALSE(templ.empty());
    folder_ = new fs::path(templ);
    const fs::path library = *folder_ / host_test::kLibraryFileName;
    fs::copy_file(MALVIREX_LIBRARY_PATH, library);
    fs::copy_file(fs::path(MALVIREX_SAMPLE_DB) / "ChipSelectInfo.cfg",
                  *folder_ / "ChipSelectInfo.cfg");
    WriteFile(*folder_ / "main.cfg", kMainProperties);
    WriteFile(*folder_ / "common.cfg", kCommonProperties);
    WriteFile(*folder_ / "extra.cfg", kExtraProperties);
    WriteFile(*folder_ / "sfr.cfg", kRegisters);

    // A copy, not the built file: the library looks for its part-number file
    // beside itself, and a copy is a library instance of its own.
    handle_ = host_test::OpenLibrary(library.string());
    ASSERT_NE(handle_, nullptr) << host_test::LibraryError();
    get_ = reinterpret_cast<GetServiceInstanceFn>(
        host_test::FindSymbol(handle_, "GetServiceInstance"));
  }
  static void TearDownTestSuite() {
    // Unloading runs the library's detach step; the sanitizer build checks
    // that it leaves nothing behind.
    host_test::CloseLibrary(handle_);
    handle_ = nullptr;
    std::error_code ignored;
    if (folder_ != nullptr) fs::remove_all(*folder_, ignored);
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(get_, nullptr); }

  static std::string Path(const char* name) { return (*folder_ / name).string(); }

  template <typename T>
  static T* Service(int32_t id, const std::string& a1, const char* a2) {
    void* out = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5A5A5A5A));
    EXPECT_EQ(get_(id, a1.c_str(), a2, &out), 1);
    return static_cast<T*>(out);
  }

  static fs::path* folder_;
  static void* handle_;
  static GetServiceInstanceFn get_;
};

fs::path* ServicesHostTest::folder_ = nullptr;
void* ServicesHostTest::handle_ = nullptr;
GetServiceInstanceFn ServicesHostTest::get_ = nullptr;

std::vector<std::string> Names(const char* const* names, uint32_t count) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < count; ++i) out.emplace_back(names[i]);
  return out;
}

TEST_F(ServicesHostTest, PartNumbersComeFromTheFileBesideTheLibraryReadOnce) {
  auto* manager = Service<I_PartNoInfoMgr>(10, "", nullptr);
  ASSERT_NE(manager, nullptr);
  uint32_t count = 0;
  ASSERT_NE(manager->GetAllItems(&count), nullptr);
  EXPECT_EQ(count, 26u);

  // Later requests neither reload nor see the file go.
  const fs::path file = *folder_ / "ChipSelectInfo.cfg";
  const std::string saved = ReadFile(file);
  fs::remove(file);
  EXPECT_EQ(Service<I_PartNoInfoMgr>(10, "x", "y"), manager);
  WriteFile(file, saved);

  manager->GetAllItems(&count);
  EXPECT_EQ(count, 26u);
  const char* const* group = manager->GetMappedItems("VX1010", &count);
  EXPECT_EQ(Names(group, count), (std::vector<std::string>{"VX1010", "VX1010_COB", "VX1010_DIE"}));
  EXPECT_STREQ(manager->GetMapTo("VX1010_DIE"), "VX1010");
  EXPECT_STREQ(manager->GetProductionName("VX1010_DIE"), "VX1010-D8");
  EXPECT_STREQ(manager->GetProductionName("VX1010_COB"), "VX1010-C0");
  EXPECT_STREQ(manager->GetProductionName("VX2008"), "VX2008");
  EXPECT_STREQ(manager->GetProductionName("vx1010_cob"), "vx1010_cob");
  EXPECT_STREQ(manager->GetItemByProductionName("am5160e-b64"), "AM5160_EXT_BGA");
  EXPECT_STREQ(manager->GetBaseName("AM5160_EXT_BGA"), "AM5160");
  EXPECT_EQ(manager->GetMapTo(nullptr), nullptr);
}

TEST_F(ServicesHostTest, RegisterTablesAreCachedPerChipItemName) {
  StderrCapture capture(*folder_ / "stderr.txt");
  auto* info = Service<I_SFRInfo>(11, Path("sfr.cfg"), "CHIP");
  ASSERT_NE(info, nullptr);
  const struct {
    const char* name;
    int32_t present;
    uint32_t address;
  } rows[] = {{"PA", 1, 0x10}, {"PB", 1, 0x11}, {"PA_DIR", 1, 0x12}, {"TMR", 1, 0xF0},
              {"BAD", 1, 0},   {"LOST", 0, 0},  {"pa", 0, 0},        {"", 0, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(info->HasRegister(row.name), row.present);
    uint32_t address = 0xDEADBEEF;
    EXPECT_EQ(info->GetRegisterAddress(row.name, &address), row.present);
    EXPECT_EQ(address, row.present ? row.address : 0xDEADBEEF);
    EXPECT_EQ(info->GetAddress(row.name), row.address);
  }
  EXPECT_STREQ(info->GetName(), "");
  EXPECT_EQ(info->Reserved1(1, 2, 3, 4, 5), -1);
  EXPECT_EQ(info->Reserved2(1, 2, 3, 4, 5, 6), -1);

  // The name alone is the key: another file gives the first table.
  EXPECT_EQ(Service<I_SFRInfo>(11, Path("main.cfg"), "CHIP"), info);
  EXPECT_EQ(Service<I_SFRInfo>(11, "/no/such/file.cfg", "CHIP"), info);

  // An item the file lacks: the store's box, then an empty table for good.
  auto* missing = Service<I_SFRInfo>(11, Path("sfr.cfg"), "NO_CHIP");
  ASSERT_NE(missing, nullptr);
  EXPECT_NE(missing, info);
  EXPECT_EQ(missing->HasRegister("PA"), 0);
  EXPECT_EQ(missing->GetAddress("PA"), 0u);
  EXPECT_EQ(Service<I_SFRInfo>(11, Path("sfr.cfg"), "NO_CHIP"), missing);
  EXPECT_EQ(capture.Take(),
            "[Error] Fail to load chip item [NO_CHIP] from file " + Path("sfr.cfg") + "\n");
}

TEST_F(ServicesHostTest, ItemPropertiesReadThroughAnIncludeCycle) {
  StderrCapture capture(*folder_ / "stderr.txt");
  auto* chip = Service<I_ItemProperty>(9, Path("main.cfg"), "CHIP");
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->Exists(), 1);
  EXPECT_STREQ(chip->GetValue("Package"), "SOP16");
  EXPECT_STREQ(chip->GetValue("Family"), "VX");    // inherited, from common.cfg
  EXPECT_STREQ(chip->GetValue("Vendor"), "Acme");  // inherited, from extra.cfg
  EXPECT_EQ(chip->GetValue("Nothing"), nullptr);
  EXPECT_EQ(chip->IsA("Base"), 1);
  EXPECT_EQ(Service<I_ItemProperty>(9, Path("main.cfg"), "CHIP"), chip);
  EXPECT_EQ(capture.Take(), "");
}

TEST_F(ServicesHostTest, ItemPropertyOfAMissingFileIsAnEmptyObjectAfterABox) {
  StderrCapture capture(*folder_ / "stderr.txt");
  const std::string missing = Path("missing.cfg");
  auto* item = Service<I_ItemProperty>(9, missing, "CHIP");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Exists(), 0);
  EXPECT_EQ(item->GetValue("Package"), nullptr);
  const std::string boxes = capture.Take();
  EXPECT_EQ(boxes.rfind("[Error] Cannot find ini file ", 0), 0u) << boxes;
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1);
}

TEST_F(ServicesHostTest, IniFilesAreParsedOnceOrNullWhenMissing) {
  StderrCapture capture(*folder_ / "stderr.txt");
  auto* file = Service<I_CUIniFile>(12, Path("common.cfg"), nullptr);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->GetString("Base", "Family", 0, 0), "VX");
  EXPECT_EQ(Service<I_CUIniFile>(12, Path("common.cfg"), "ignored"), file);

  EXPECT_EQ(Service<I_CUIniFile>(12, Path("missing.ini"), nullptr), nullptr);
  EXPECT_EQ(Service<I_CUIniFile>(12, "", nullptr), nullptr);
  // Its failure text is not for the host: nothing is shown.
  EXPECT_EQ(capture.Take(), "");
}

}  // namespace
