// Paths that name no plain readable file, handed to the chip information
// manager's Load and to services 9, 11 and 12 as a host hands them: a pipe
// without a writer, a device without end, a folder, a sparse file past the
// 2 GiB limit. Each call returns at once with the answer for a file that
// cannot be read; a hang or a runaway read fails in the child process.
#if !defined(_WIN32)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "../support/child_process.h"
#include "host_library.h"
#include "malvirex/malvirex.h"

namespace {

namespace fs = std::filesystem;
using malvirex::testing::RunInChild;

// The boxes name the path canonicalised; only their wording counts here.
std::string WithoutPaths(const std::string& boxes) {
  static const std::regex kPath("(ini file |ini from )[^\n]*");
  return std::regex_replace(boxes, kPath, "$1<path>");
}

class SpecialFilesHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        host_test::MakeFreshFolder((fs::temp_directory_path() / "malvirex_special_").string());
    ASSERT_FALSE(folder_.empty());
    library_ = host_test::OpenLibrary(MALVIREX_LIBRARY_PATH);
    ASSERT_NE(library_, nullptr) << host_test::LibraryError();
    create_ = reinterpret_cast<CreateServiceInstanceFn>(
        host_test::FindSymbol(library_, "CreateServiceInstance"));
    get_ = reinterpret_cast<GetServiceInstanceFn>(
        host_test::FindSymbol(library_, "GetServiceInstance"));
    ASSERT_NE(create_, nullptr);
    ASSERT_NE(get_, nullptr);
  }
  void TearDown() override {
    if (library_ != nullptr) host_test::CloseLibrary(library_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string Path(const char* name) const { return folder_ + "/" + name; }

  // The answers of every entry for `path`, with the boxes shown on the way,
  // as one text.
  std::string Outcome(const std::string& path) {
    const std::string boxes = Path("boxes.txt");
    std::fflush(stderr);
    const int fd = open(boxes.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);

    std::string out;
    void* object = nullptr;
    create_(1, &object);
    auto* manager = static_cast<I_ChipInfoMgr*>(object);
    out += "load=" + std::to_string(manager->Load(path.c_str()));
    manager->Release();
    void* result = nullptr;
    get_(12, path.c_str(), nullptr, &result);
    out += " ini=" + std::string(result == nullptr ? "null" : "object");
    get_(9, path.c_str(), "CHIP", &result);
    out += " item=" + std::to_string(static_cast<I_ItemProperty*>(result)->Exists());
    get_(11, path.c_str(), "CHIP", &result);
    out += " sfr=" + std::to_string(static_cast<I_SFRInfo*>(result)->HasRegister("PA"));

    std::fflush(stderr);
    std::ifstream in(boxes, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return out + "\n" + WithoutPaths(text.str());
  }

  std::string folder_;
  void* library_ = nullptr;
  CreateServiceInstanceFn create_ = nullptr;
  GetServiceInstanceFn get_ = nullptr;
};

TEST_F(SpecialFilesHostTest, LoadAndServicesAnswerAsForAnUnreadableFile) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  std::ofstream(Path("sparse")).close();
  ASSERT_EQ(truncate(Path("sparse").c_str(), off_t{3} << 30), 0);

  // A missing file and a file that is there but cannot be read: the two
  // answers that a path of each kind must give.
  const std::string missing = RunInChild([&] { return Outcome(Path("missing.cfg")); });
  ASSERT_NE(missing.find("load="), std::string::npos) << missing;
  const std::string unreadable_answers = missing.substr(0, missing.find('\n'));

  for (const std::string& path : {Path("pipe"), std::string("/dev/zero"), Path("folder")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(RunInChild([&] { return Outcome(path); }), missing);
  }
  // A file too large is a file all the same: found, then not loaded.
  const std::string sparse = RunInChild([&] { return Outcome(Path("sparse")); });
  EXPECT_EQ(sparse.substr(0, sparse.find('\n')), unreadable_answers);
  EXPECT_NE(sparse.find("[Error] Fail to load ini from <path>"), std::string::npos) << sparse;
}

}  // namespace
#endif  // !defined(_WIN32)
