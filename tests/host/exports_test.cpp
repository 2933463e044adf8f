// Drives the shared library as a host does: loaded at run time, reached only
// through its two exports and the public headers.
#if !defined(_WIN32)
#include <elf.h>
#endif
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host_library.h"
#include "malvirex/malvirex.h"

namespace {

// Opens the library and looks up both entry points once for the suite. SetUp checks them before
// each test, so a missing export is reported as a failure instead of being called through null.
class LibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = host_test::OpenLibrary(MALVIREX_LIBRARY_PATH);
    ASSERT_NE(handle_, nullptr) << host_test::LibraryError();
    create_ = reinterpret_cast<CreateServiceInstanceFn>(
        host_test::FindSymbol(handle_, "CreateServiceInstance"));
    get_ = reinterpret_cast<GetServiceInstanceFn>(
        host_test::FindSymbol(handle_, "GetServiceInstance"));
  }
  static void TearDownTestSuite() {
    host_test::CloseLibrary(handle_);
    handle_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(create_, nullptr);
    ASSERT_NE(get_, nullptr);
  }

  static void* handle_;
  static CreateServiceInstanceFn create_;
  static GetServiceInstanceFn get_;
};

void* LibraryTest::handle_ = nullptr;
CreateServiceInstanceFn LibraryTest::create_ = nullptr;
GetServiceInstanceFn LibraryTest::get_ = nullptr;

// A recognizable non-null value that is compared but never dereferenced. It fits in 32 bits, so
// the cast keeps it whole on both pointer sizes.
void* const kUntouched = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5A5A5A5A));

TEST_F(LibraryTest, IdsOutsideTheServicesReturnZeroAndLeaveOutAlone) {
  void* out = kUntouched;
  EXPECT_EQ(create_(2, &out), 0);
  EXPECT_EQ(out, kUntouched);
  for (int32_t id : {7, 13}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(get_(id, "a", "b", &out), 0);
    EXPECT_EQ(out, kUntouched);
  }
}

// The manager is found by a normalized path: upper and lower case, slash and backslash, and a "."
// step make no difference, so the second call must return the pointer of the first.
TEST_F(LibraryTest, ServiceEightAnswersEverySpellingOfOnePathWithOneManager) {
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(get_(8, "d:/db/chip.ini", nullptr, &first), 1);
  ASSERT_EQ(get_(8, "D:\\DB\\.\\CHIP.INI", nullptr, &second), 1);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(first, second);
}

// The manager's table as a host written from it, never having seen our
// headers, declares it: one function per slot, the object first, in the
// platform's member call convention.
struct HostChipInfoMgr {
  // The order of the members is the contract. Calls go by position, so moving, adding or dropping
  // one would send every later call to the wrong function: load is the third slot and
  // get_synth_lib_info the ninth.
  struct Table {
    void(MALVIREX_HOST_SLOT_CALL* add_ref)(void* self);
    void(MALVIREX_HOST_SLOT_CALL* release)(void* self);
    int32_t(MALVIREX_HOST_SLOT_CALL* load)(void* self, const char* path);
    void*(MALVIREX_HOST_SLOT_CALL* get_chip_item_info)(void* self, const char* name);
    int32_t(MALVIREX_HOST_SLOT_CALL* get_module_chip_items)(void* self, const char* module,
                                                            void* out, uint32_t first,
                                                            uint32_t second);
    const char*(MALVIREX_HOST_SLOT_CALL* get_module_caption)(void* self, const char* module);
    int32_t(MALVIREX_HOST_SLOT_CALL* get_interchange_group)(void* self, const char* name, void* out,
                                                            uint32_t first, uint32_t second);
    int32_t(MALVIREX_HOST_SLOT_CALL* get_part_no_group)(void* self, const char* name, void* out,
                                                        uint32_t first, uint32_t second);
    void*(MALVIREX_HOST_SLOT_CALL* get_synth_lib_info)(void* self, const char* name);
  };
  // Must stay the first member: the table pointer sits at the start of the object, and the cast
  // from the created instance relies on that.
  const Table* table;
};

TEST_F(LibraryTest, ChipInfoMgrAnswersByPosition) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "malvirex_host_exports_test";
  std::filesystem::create_directories(folder);
  const std::string main_file = (folder / "chip.ini").string();
  // A section header alone is enough for a successful load, and it leaves a database in which the
  // names asked for below are unknown.
  std::ofstream(main_file) << "[Chip_Info]\n";

  void* out = nullptr;
  ASSERT_EQ(create_(1, &out), 1);
  auto* manager = static_cast<HostChipInfoMgr*>(out);
  const HostChipInfoMgr::Table& slots = *manager->table;

  // The failed load comes first on purpose: the same manager must still accept a good file
  // afterwards.
  EXPECT_EQ(slots.load(manager, (folder / "missing.ini").string().c_str()), 0);
  EXPECT_EQ(slots.load(manager, main_file.c_str()), 1);
  EXPECT_EQ(slots.get_chip_item_info(manager, "NOSUCHITEM"), nullptr);
  // With an unknown module there is nothing to put into the list, so the null list is accepted and
  // the answer is 0.
  EXPECT_EQ(slots.get_module_chip_items(manager, "NOSUCHMODULE", nullptr, 0, 0), 0);
  EXPECT_EQ(slots.get_module_caption(manager, "NOSUCHMODULE"), nullptr);
  EXPECT_EQ(slots.get_interchange_group(manager, "NOSUCHITEM", nullptr, 0, 0), 0);
  EXPECT_EQ(slots.get_part_no_group(manager, "NOSUCHITEM", nullptr, 0, 0), 0);
  // The library belongs to the process-wide manager: asked again, the same.
  void* synth_lib = slots.get_synth_lib_info(manager, "NOSUCHLIB");
  // The two spellings differ only in case and must lead to the same pointer. What that pointer is
  // does not matter to the test.
  EXPECT_EQ(slots.get_synth_lib_info(manager, "nosuchlib"), synth_lib);

  // One extra reference and two Releases: the second destroys the manager
  // (the leak checker of the sanitizer build sees it if it does not).
  slots.add_ref(manager);
  slots.release(manager);
  slots.release(manager);
  std::filesystem::remove_all(folder);
}

// The DLL's export table is checked by the win32_dll_exports test (objdump);
// this one reads the ELF dynamic symbol table.
#if !defined(_WIN32)

// The names of the defined symbols that the library's dynamic symbol table
// exports.
template <class Ehdr, class Shdr, class Sym, int kBind(unsigned char)>
std::set<std::string> ExportedSymbols(const std::vector<char>& image) {
  std::set<std::string> names;
  Ehdr header;
  // Copied out instead of cast, because a position in a char buffer need not be aligned for the
  // structure. The section and symbol entries below are read the same way.
  std::memcpy(&header, image.data(), sizeof header);
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Shdr section;
    // Section headers form an array at e_shoff whose step is e_shentsize, the size recorded in the
    // file.
    std::memcpy(&section, image.data() + header.e_shoff + i * header.e_shentsize, sizeof section);
    if (section.sh_type != SHT_DYNSYM) continue;
    Shdr strings;
    // For a symbol table, sh_link is the index of the section that holds its names.
    std::memcpy(&strings, image.data() + header.e_shoff + section.sh_link * header.e_shentsize,
                sizeof strings);
    // The bound makes sure a whole symbol still fits, so a trailing partial entry is not read.
    for (size_t offset = 0; offset + sizeof(Sym) <= section.sh_size; offset += sizeof(Sym)) {
      Sym symbol;
      std::memcpy(&symbol, image.data() + section.sh_offset + offset, sizeof symbol);
      const int bind = kBind(symbol.st_info);
      // Undefined symbols are ones the library imports, and local ones cannot be linked to from
      // outside, so neither counts as an export.
      if (symbol.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
      // st_name is an offset into the string section, where each name ends with a zero byte.
      names.insert(image.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

// ELF64_ST_BIND and its 32-bit counterpart are macros and cannot be template arguments, so each is
// wrapped in a function.
int Bind64(unsigned char info) { return ELF64_ST_BIND(info); }
int Bind32(unsigned char info) { return ELF32_ST_BIND(info); }

TEST(LibrarySymbolsTest, OnlyTheTwoEntryPointsAreExported) {
  std::ifstream file(MALVIREX_LIBRARY_PATH, std::ios::binary);
  ASSERT_TRUE(file) << MALVIREX_LIBRARY_PATH;
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::vector<char> image((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  // Comes before the magic bytes and the class byte are read. The 64-bit header is the larger of
  // the two, so the size is enough for either class.
  ASSERT_GE(image.size(), sizeof(Elf64_Ehdr));
  ASSERT_EQ(std::memcmp(image.data(), ELFMAG, SELFMAG), 0);

  // The class byte picks the structures, since field sizes and offsets differ between 32-bit and
  // 64-bit files.
  const std::set<std::string> names =
      image[EI_CLASS] == ELFCLASS64
          ? ExportedSymbols<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, Bind64>(image)
          : ExportedSymbols<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym, Bind32>(image);
  // Comparing whole sets catches both a lost entry point and an extra symbol that became visible.
  EXPECT_EQ(names, (std::set<std::string>{"CreateServiceInstance", "GetServiceInstance"}));
}

#endif  // !defined(_WIN32)

}  // namespace
