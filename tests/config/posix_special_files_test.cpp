// The INI engine and the cipher given paths that are no plain readable file:
// each fails at once, exactly like a file that cannot be opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "config/encrypt.h"
#include "config/ini_file.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace malvirex {

namespace {

using malvirex::testing::RunInChild;
using malvirex::testing::TempFolder;

// What every reading entry answers for one path, as one text to compare.
std::string Outcome(const std::string& path, const std::string& output) {
  std::string out;
  C_CUIniFile ini(path.c_str());
  out += "load=" + std::to_string(ini.Load()) + " text=" + ini.GetErrorText();
  C_EncryptNewPC1 cipher;
  out += " header=" + std::to_string(cipher.GetHeaderInfo(path.c_str(), nullptr, nullptr));
  out +=
      " encrypt=" + std::to_string(cipher.EncryptFile(path.c_str(), output.c_str(), "pw", nullptr));
  char buffer[kEncryptPathBufferSize] = {};
  out += " decrypt=" + std::to_string(cipher.DecryptFile(path.c_str(), buffer, "pw", nullptr));
  out += " add=" + std::to_string(cipher.AddPassword(path.c_str(), "pw", "new"));
  out += " remove=" + std::to_string(cipher.RemovePassword(path.c_str(), "pw", "new"));
  DecryptedCopy copy;
  out += " copy=" + std::to_string(DecryptConfigToTempFile(path.c_str(), "pw", &copy));
  return out;
}

TEST(SpecialFilesTest, ReadLikeAFileThatCannotBeOpened) {
  TempFolder tree;
  ASSERT_EQ(mkfifo((tree / "pipe").c_str(), 0600), 0);
  tree.MakeFolder("folder");
  tree.WriteFile("sparse", "");
  ASSERT_EQ(truncate((tree / "sparse").c_str(), off_t{3} << 30), 0);

  const std::string expected = Outcome(tree / "missing", tree / "out");
  for (const std::string& path :
       {tree / "pipe", std::string("/dev/zero"), tree / "folder", tree / "sparse"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(RunInChild([&] {
                const std::string got = Outcome(path, tree / "out");
                return got == expected ? std::string() : got + " instead of " + expected;
              }),
              "");
  }
}

// A regular file under the limit that the memory left cannot hold: the load
// fails with its documented result instead of throwing into the host.
TEST(SpecialFilesTest, ExhaustedMemoryFailsTheLoad) {
  if (!malvirex::testing::kCanLimitAddressSpace) GTEST_SKIP() << "no address-space limit here";
  TempFolder tree;
  tree.WriteFile("huge.ini", "[S]\nk=1\n");
  ASSERT_EQ(truncate((tree / "huge.ini").c_str(), (off_t{1} << 31) - 1), 0);
  EXPECT_EQ(RunInChild(
                [&] {
                  C_CUIniFile ini((tree / "huge.ini").c_str());
                  return ini.Load() ? std::string("loaded") : std::string();
                },
                rlim_t{512} << 20),
            "");
}

}  // namespace

}  // namespace malvirex
