// The kernel's own trees hold the state of processes and of the machine, not
// database files: the POSIX backend never opens their files for reading, by
// their path or through a link that a database may plant.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "os/os.h"
#include "support/temp_folder.h"

namespace malvirex {
namespace {

namespace fs = std::filesystem;
using malvirex::testing::TempFolder;

TEST(PosixKernelFilesTest, ProcSysAndDevFilesAreNotRead) {
  TempFolder tree;
  Os& os = NativeOs();
  std::ofstream(tree / "plain.cfg") << "[A]\nKey=1\n";
  fs::create_symlink("/proc/self/environ", tree / "environ.cfg");
  fs::create_directory_symlink("/proc/self", tree / "Self");
  std::vector<std::string> refused = {"/proc/self/status", "/proc/self/environ",
                                      "/sys/kernel/osrelease", tree / "environ.cfg",
                                      tree / "self/status"};
  const fs::path shm = "/dev/shm/malvirex_kernel_files_test.cfg";
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec)) {
    std::ofstream(shm) << "[A]\n";
    refused.push_back(shm.string());
  }
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    for (FileMode mode : {FileMode::kReadText, FileMode::kReadBinary}) {
      void* file = os.OpenFile(path.c_str(), mode);
      EXPECT_EQ(file, nullptr);
      if (file != nullptr) os.CloseFile(file);
    }
  }
  fs::remove(shm, ec);
  void* plain = os.OpenFile((tree / "plain.cfg").c_str(), FileMode::kReadText);
  EXPECT_NE(plain, nullptr);
  if (plain != nullptr) os.CloseFile(plain);
}

}  // namespace
}  // namespace malvirex
