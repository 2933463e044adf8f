// The POSIX backend against a real file system, in a fresh temporary tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "os/os.h"
#include "support/temp_folder.h"

namespace malvirex {

namespace {

using malvirex::testing::ReadWholeFile;
using malvirex::testing::TempFolder;

// The path comes in by value, so the caller's string keeps its slashes. The leading slash turns as
// well: "/tmp/t" becomes "\tmp\t".
std::string ToBackslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// GoogleTest builds this fixture anew for each test, so a test may rename or delete entries
// freely. Only os_ outlives a test: it refers to one backend for the whole process, and whatever
// that remembers carries over.
class PosixOsTest : public ::testing::Test {
 protected:
  PosixOsTest() {
    tree_.WriteFile("Home/Ann/db/chip.ini", "[Main]\n");
    // The two names differ only in case, which needs a case-sensitive file system. 'A' (0x41)
    // sorts before 'a' (0x61), so Abc comes first in byte order although it is written second.
    tree_.WriteFile("dup/aBC", "second");
    tree_.WriteFile("dup/Abc", "first");
    tree_.MakeFolder("Home/Ann/Empty");
  }

  // Reads one block of at most 256 bytes, enough for the short texts used here. A file that does
  // not open yields a marker instead of an empty string, so a failed lookup cannot pass for an
  // empty file.
  std::string ReadAll(const std::string& path) {
    void* file = os_.OpenFile(path.c_str(), FileMode::kReadBinary);
    if (file == nullptr) return "<not opened>";
    char buffer[256];
    const uint32_t read = os_.ReadBlock(file, buffer, sizeof buffer);
    os_.CloseFile(file);
    return std::string(buffer, read);
  }

  Os& os_ = NativeOs();
  TempFolder tree_;
};

TEST_F(PosixOsTest, WindowsStylePathsMatchComponentsIgnoringCase) {
  const std::string root = ToBackslashes(tree_.path());
  EXPECT_EQ(ReadAll(root + "\\HOME\\ANN\\DB\\CHIP.INI"), "[Main]\n");
  // Both separators may be mixed within one path.
  EXPECT_EQ(ReadAll(tree_.path() + "/home/ann/DB\\Chip.Ini"), "[Main]\n");
  // Several spellings match: the first in byte order wins.
  EXPECT_EQ(ReadAll(root + "\\DUP\\ABC"), "first");
  EXPECT_EQ(ReadAll(root + "\\dup\\aBC"), "second");  // exact spelling first

  EXPECT_TRUE(os_.FileExists((root + "\\HOME\\ANN\\DB\\CHIP.INI").c_str()));
  EXPECT_FALSE(os_.FileExists((root + "\\HOME\\ANN\\DB").c_str()));
  // A trailing separator does not stop a folder from being found.
  EXPECT_TRUE(os_.FolderExists((root + "\\home\\ann\\db\\").c_str()));
  EXPECT_FALSE(os_.FolderExists((root + "\\HOME\\ANN\\DB\\CHIP.INI").c_str()));
  // One component that matches nothing, here BOB, is enough to make the whole path missing.
  EXPECT_FALSE(os_.FileExists((root + "\\HOME\\BOB\\DB\\CHIP.INI").c_str()));
  EXPECT_FALSE(os_.FileExists(""));
}

// Listings of folders read without regard to case are kept while the folder
// is unchanged; each entry that comes, goes or is renamed shows at once.
TEST_F(PosixOsTest, CaseBlindLookupsSeeEveryChangeOfTheFolder) {
  // The folders are spelled differently from those on disk too, so each lookup below depends on
  // matching without regard to case.
  const std::string db = ToBackslashes(tree_.path()) + "\\HOME\\ANN\\DB\\";
  // Asking before the file exists gives the backend the chance to keep a listing without it; the
  // next check fails if that listing is used again.
  EXPECT_FALSE(os_.FileExists((db + "LATER.INI").c_str()));
  tree_.WriteFile("Home/Ann/db/later.ini", "x");
  EXPECT_TRUE(os_.FileExists((db + "LATER.INI").c_str()));
  // A spelling that comes first in byte order now wins.
  tree_.WriteFile("Home/Ann/db/Later.ini", "y");
  // 'L' (0x4C) sorts before 'l' (0x6C), so Later.ini hides later.ini and its "y" is read.
  EXPECT_EQ(ReadAll(db + "LATER.INI"), "y");
  std::filesystem::rename(tree_ / "Home/Ann/db/Later.ini", tree_ / "Home/Ann/db/gone.ini");
  // With Later.ini renamed away, the same request falls back to later.ini, which still holds "x".
  EXPECT_EQ(ReadAll(db + "LATER.INI"), "x");
  std::filesystem::remove(tree_ / "Home/Ann/db/later.ini");
  EXPECT_FALSE(os_.FileExists((db + "LATER.INI").c_str()));
  EXPECT_TRUE(os_.FileExists((db + "GONE.INI").c_str()));
  // A folder put in the place of another is read afresh.
  std::filesystem::rename(tree_ / "Home/Ann/db", tree_ / "Home/Ann/old");
  // The rename took db away, so this write makes the folder again: the same path, but another
  // directory.
  tree_.WriteFile("Home/Ann/db/other.ini", "z");
  EXPECT_FALSE(os_.FileExists((db + "GONE.INI").c_str()));
  EXPECT_EQ(ReadAll(db + "OTHER.INI"), "z");
}

TEST_F(PosixOsTest, DrivePrefixNamesNothing) {
  // What follows the prefix names a file that exists, so a backend that merely dropped "C:" would
  // find it and fail this test.
  const std::string path = "C:" + tree_.path() + "/Home/Ann/db/chip.ini";
  EXPECT_FALSE(os_.FileExists(path.c_str()));
  EXPECT_EQ(os_.OpenFile(path.c_str(), FileMode::kReadText), nullptr);
  // The code belongs to the latest failure, so it is checked before the next open fails in turn.
  EXPECT_EQ(os_.LastErrorCode(), static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(os_.OpenFile(path.c_str(), FileMode::kWriteText), nullptr);
}

TEST_F(PosixOsTest, RelativePathsStartAtTheCurrentFolder) {
  const std::filesystem::path previous = std::filesystem::current_path();
  // The current folder belongs to the whole process; it is put back before the checks so that
  // later tests start where they expect.
  std::filesystem::current_path(tree_.path());
  const std::string text = ReadAll("HOME\\ANN\\DB\\CHIP.INI");
  const std::string current = os_.CurrentFolder();
  std::filesystem::current_path(previous);
  EXPECT_EQ(text, "[Main]\n");
  // Both sides are made canonical because the temporary folder may be reached through a symbolic
  // link, which would make equal folders differ as text.
  EXPECT_EQ(std::filesystem::canonical(current), std::filesystem::canonical(tree_.path()));
}

TEST_F(PosixOsTest, NewFilesKeepTheirSpellingInExistingFolders) {
  const std::string root = ToBackslashes(tree_.path());
  // The folder components resolve to Home/Ann/db. The last one matches no entry, so the file is
  // created under the name exactly as given.
  void* file = os_.OpenFile((root + "\\HOME\\ann\\DB\\New.Txt").c_str(), FileMode::kWriteText);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(os_.WriteBlock(file, "abc", 3), 3u);
  // The file is closed before it is read back, so that no written bytes can still be waiting in a
  // buffer.
  EXPECT_TRUE(os_.CloseFile(file));
  EXPECT_EQ(ReadWholeFile(tree_ / "Home/Ann/db/New.Txt"), "abc");

  // An existing file in another spelling is the one written.
  file = os_.OpenFile((root + "\\HOME\\ANN\\DB\\CHIP.INI").c_str(), FileMode::kWriteBinary);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(os_.CloseFile(file));
  // Opening for writing cuts the file to nothing: the seven bytes of "[Main]\n" are gone though no
  // block was written.
  EXPECT_EQ(ReadWholeFile(tree_ / "Home/Ann/db/chip.ini"), "");
  EXPECT_FALSE(std::filesystem::exists(tree_ / "Home/Ann/db/CHIP.INI"));

  // A missing folder is not created.
  EXPECT_EQ(os_.OpenFile((root + "\\NoSuch\\x.txt").c_str(), FileMode::kWriteText), nullptr);
}

TEST_F(PosixOsTest, FoldersDoNotOpenAsFiles) {
  // On Linux a read-only open of a folder succeeds and only reading it fails, so the backend has
  // to detect the folder at the open to answer null here.
  EXPECT_EQ(os_.OpenFile((tree_ / "Home").c_str(), FileMode::kReadText), nullptr);
  EXPECT_EQ(os_.LastErrorCode(), static_cast<uint32_t>(EISDIR));
  // The folder is empty on purpose: the C library's remove would delete it, so the refusal cannot
  // come from its contents.
  EXPECT_FALSE(os_.RemoveFile((tree_ / "Home/Ann/Empty").c_str()));
  EXPECT_TRUE(std::filesystem::exists(tree_ / "Home/Ann/Empty"));
  FileInfo info;
  EXPECT_FALSE(os_.QueryFileInfo((tree_ / "Home").c_str(), &info));
}

TEST_F(PosixOsTest, ReadLineTakesPiecesOfTheBufferSize) {
  tree_.WriteFile("lines.txt", "abcdef\r\nxy");
  void* file = os_.OpenFile((tree_ / "LINES.TXT").c_str(), FileMode::kReadText);
  ASSERT_NE(file, nullptr);
  // Five bytes hold four characters and the terminator. The first line, eight characters with its
  // CR LF, therefore comes as "abcd" and "ef\r\n"; "xy" ends at the end of the file without a line
  // break.
  char buffer[5];
  std::vector<std::string> pieces;
  while (os_.ReadLine(file, buffer, sizeof buffer)) pieces.push_back(buffer);
  // The call that finds the end of the file also empties the buffer, so the last piece does not
  // linger in it.
  EXPECT_STREQ(buffer, "");
  os_.CloseFile(file);
  EXPECT_EQ(pieces, (std::vector<std::string>{"abcd", "ef\r\n", "xy"}));
  EXPECT_FALSE(os_.ReadLine(nullptr, buffer, sizeof buffer));
}

TEST_F(PosixOsTest, BlocksSeekAndTell) {
  void* file = os_.OpenFile((tree_ / "data.bin").c_str(), FileMode::kWriteBinary);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(os_.WriteBlock(file, "0123456789", 10), 10u);
  EXPECT_EQ(os_.Tell(file), 10);
  ASSERT_TRUE(os_.CloseFile(file));

  file = os_.OpenFile((tree_ / "DATA.BIN").c_str(), FileMode::kUpdateBinary);
  ASSERT_NE(file, nullptr);
  // Four bytes back from the end of ten is offset 6, where "6789" starts.
  ASSERT_TRUE(os_.Seek(file, -4, SeekOrigin::kEnd));
  EXPECT_EQ(os_.Tell(file), 6);
  // Zeroing the buffer gives the string comparison its terminator: eight bytes are asked for, but
  // only four are left to read.
  char buffer[8] = {};
  EXPECT_EQ(os_.ReadBlock(file, buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "6789");
  // C streams opened for update need a positioning call between a read and a write. This one also
  // sets the place: "xy" replaces the "23" at offsets 2 and 3, and the length stays 10.
  ASSERT_TRUE(os_.Seek(file, 2, SeekOrigin::kBegin));
  EXPECT_EQ(os_.WriteBlock(file, "xy", 2), 2u);
  ASSERT_TRUE(os_.CloseFile(file));
  EXPECT_EQ(ReadWholeFile(tree_ / "data.bin"), "01xy456789");

  FileInfo info;
  ASSERT_TRUE(os_.QueryFileInfo((tree_ / "Data.Bin").c_str(), &info));
  EXPECT_EQ(info.size, 10);
  // 2001-01-01 in 100 ns units since 1601: any file written now is later.
  EXPECT_GT(info.last_write_time, 126227808000000000ULL);
  EXPECT_GT(info.creation_time, 0u);
}

TEST_F(PosixOsTest, RenameReplacesTheTargetAndRemoveDeletes) {
  tree_.WriteFile("a.tmp", "new");
  tree_.WriteFile("Target.ini", "old");
  // Source and target are both matched without regard to case, so A.TMP finds a.tmp, and the
  // replaced file keeps its spelling Target.ini.
  ASSERT_TRUE(os_.RenameFile((tree_ / "A.TMP").c_str(), (tree_ / "TARGET.INI").c_str()));
  EXPECT_EQ(ReadWholeFile(tree_ / "Target.ini"), "new");
  EXPECT_FALSE(std::filesystem::exists(tree_ / "a.tmp"));
  EXPECT_FALSE(os_.RenameFile((tree_ / "a.tmp").c_str(), (tree_ / "b.tmp").c_str()));

  EXPECT_TRUE(os_.RemoveFile((tree_ / "target.INI").c_str()));
  EXPECT_FALSE(std::filesystem::exists(tree_ / "Target.ini"));
  EXPECT_FALSE(os_.RemoveFile((tree_ / "target.INI").c_str()));
}

TEST_F(PosixOsTest, TemporaryFilesArePrivateAndUnique) {
  std::string first;
  std::string second;
  ASSERT_TRUE(os_.CreateUniqueTempFile(tree_.path().c_str(), "DecCi", &first));
  ASSERT_TRUE(os_.CreateUniqueTempFile(tree_.path().c_str(), "DecCi", &second));
  EXPECT_NE(first, second);
  // A search backwards from position 0 can match only at the start, so this checks that the path
  // begins with the folder and the prefix.
  EXPECT_EQ(first.rfind(tree_.path() + "/DecCi", 0), 0u) << first;
  struct stat st;
  ASSERT_EQ(stat(first.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);

  // The old text shows that a failed call clears the output instead of leaving it as it was.
  std::string path = "stale";
  EXPECT_FALSE(os_.CreateUniqueTempFile((tree_ / "missing").c_str(), "DecCi", &path));
  EXPECT_EQ(path, "");
  // A prefix with a separator could place the file outside the given folder, so it is refused.
  EXPECT_FALSE(os_.CreateUniqueTempFile(tree_.path().c_str(), "../escape", &path));
}

TEST_F(PosixOsTest, TempFolderFollowsTmpdir) {
  const char* saved = std::getenv("TMPDIR");
  // The value is copied because the pointer from getenv may no longer be valid once setenv changes
  // the variable.
  const std::string saved_value = saved != nullptr ? saved : "";
  setenv("TMPDIR", tree_.path().c_str(), 1);
  EXPECT_EQ(os_.TempFolder(), tree_.path() + "/");
  unsetenv("TMPDIR");
  EXPECT_EQ(os_.TempFolder(), "/tmp/");
  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (saved != nullptr) setenv("TMPDIR", saved_value.c_str(), 1);
}

// Zero-filled and writable to the last byte; a large one on a large page's
// boundary. A small block's mapping goes once it is given back; a large one
// may be kept for the next request of its size, which gets it cleared.
TEST_F(PosixOsTest, LargeBlocksAreZeroedAlignedAndUnmapped) {
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_GT(page, 0);
  // mincore fails when part of the range is not mapped, so true means that every page is. It fills
  // one byte per page, hence the rounding up: with pages of 4096 bytes, a length of 4097 gives 1 +
  // 1 = 2 entries.
  const auto mapped = [page](const void* start, size_t length) {
    std::vector<unsigned char> pages(length / static_cast<size_t>(page) + 1);
    return mincore(const_cast<void*>(start), length, pages.data()) == 0;
  };
  // The sizes are a single byte, one byte past 4 KiB, exactly one large page, and a length that is
  // no multiple of a page.
  for (const size_t size : {size_t{1}, size_t{4097}, kLargePageSize, 3 * kLargePageSize + 5}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<unsigned char*>(os_.AllocateLargeBlock(size));
    ASSERT_NE(block, nullptr);
    if (size >= kLargePageSize) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kLargePageSize, 0u);
    }
    EXPECT_EQ(block[0] | block[size / 2] | block[size - 1], 0);
    // Filling the block tests that it is writable to its end, and leaves bytes that would show if
    // a later request got it back uncleared.
    std::memset(block, 0xA5, size);
    os_.FreeLargeBlock(block, size);
    if (size < kLargePageSize) {
      EXPECT_FALSE(mapped(block, size));
      continue;
    }
    // The first round follows the 0xA5 fill and the second the 0x5A fill, so a kept block must be
    // cleared on each reuse. Here every byte is counted, not just three.
    for (int again = 0; again < 2; ++again) {
      block = static_cast<unsigned char*>(os_.AllocateLargeBlock(size));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kLargePageSize, 0u);
      EXPECT_EQ(std::count(block, block + size, 0), static_cast<std::ptrdiff_t>(size));
      std::memset(block, 0x5A, size);
      os_.FreeLargeBlock(block, size);
    }
  }
  EXPECT_EQ(os_.AllocateLargeBlock(0), nullptr);
  EXPECT_EQ(os_.AllocateLargeBlock(SIZE_MAX / 2), nullptr);
  // Rounding this size up to whole pages would wrap round to a small number; the request must fail
  // instead of yielding a tiny block.
  EXPECT_EQ(os_.AllocateLargeBlock(SIZE_MAX), nullptr);
  os_.FreeLargeBlock(nullptr, 4096);
}

TEST_F(PosixOsTest, MissingSharedBlockReadsAsZerosAndLeavesNothing) {
  // The process id in the name keeps test runs at the same time from meeting in one object.
  const std::string name = "malvirex_test_missing_" + std::to_string(getpid());
  void* block = os_.OpenSharedBlock(name.c_str(), 24);
  ASSERT_NE(block, nullptr);
  const void* view = os_.MapSharedView(block);
  ASSERT_NE(view, nullptr);
  const unsigned char zeros[24] = {};
  EXPECT_EQ(std::memcmp(view, zeros, sizeof zeros), 0);
  os_.UnmapSharedView(block, view);
  os_.CloseSharedBlock(block);
  // Opening without O_CREAT finds only an existing object, so a failure here proves that the
  // backend made none while it served the zeros.
  const int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
  EXPECT_LT(fd, 0);
  if (fd >= 0) close(fd);
}

TEST_F(PosixOsTest, ExistingSharedBlockIsMappedReadOnly) {
  const std::string name = "malvirex_test_block_" + std::to_string(getpid());
  const int fd = shm_open(("/" + name).c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(fd, 0);
  unsigned char content[24];
  // The bytes run from 1 to 24, none of them zero, so the real content cannot be mistaken for the
  // zeros of a missing block.
  for (int i = 0; i < 24; ++i) content[i] = static_cast<unsigned char>(i + 1);
  ASSERT_EQ(write(fd, content, 12), 12);

  // Too small for the requested view: refused rather than faulting later.
  void* block = os_.OpenSharedBlock(name.c_str(), 24);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(os_.MapSharedView(block), nullptr);
  os_.CloseSharedBlock(block);

  // The descriptor still stands at offset 12 after the first write, so this one completes the
  // object to the 24 bytes that the view needs.
  ASSERT_EQ(write(fd, content + 12, 12), 12);
  block = os_.OpenSharedBlock(name.c_str(), 24);
  ASSERT_NE(block, nullptr);
  const void* view = os_.MapSharedView(block);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::memcmp(view, content, sizeof content), 0);
  os_.UnmapSharedView(block, view);
  os_.CloseSharedBlock(block);
  close(fd);
  shm_unlink(("/" + name).c_str());
  EXPECT_EQ(os_.ProcessId(), static_cast<uint32_t>(getpid()));
}

// Misses are remembered, yet a block made or removed at any moment, however
// soon after the last open, is seen by the next one.
TEST_F(PosixOsTest, SharedBlockMadeOrRemovedIsSeenAtOnce) {
  const std::string name = "malvirex_test_toggle_" + std::to_string(getpid());
  const std::string object = "/" + name;
  auto first_byte = [&]() -> int {
    void* block = os_.OpenSharedBlock(name.c_str(), 24);
    if (block == nullptr) return -1;
    const void* view = os_.MapSharedView(block);
    // The value -1 stands for a failed open or mapping, which keeps it apart from a first byte
    // that is really 0.
    const int byte = view != nullptr ? *static_cast<const unsigned char*>(view) : -1;
    if (view != nullptr) os_.UnmapSharedView(block, view);
    os_.CloseSharedBlock(block);
    return byte;
  };
  unsigned char content[24] = {};
  for (int round = 1; round <= 300; ++round) {
    SCOPED_TRACE(round);
    // The first call must notice the removal at the end of the previous round; the second may be
    // answered from a remembered miss.
    ASSERT_EQ(first_byte(), 0);
    ASSERT_EQ(first_byte(), 0);
    const int fd = shm_open(object.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    content[0] = static_cast<unsigned char>(round);
    ASSERT_EQ(write(fd, content, sizeof content), static_cast<ssize_t>(sizeof content));
    close(fd);
    // The stored byte keeps only the low eight bits of the round: round 300 is read as 300 - 256 =
    // 44.
    EXPECT_EQ(first_byte(), round % 256);
    ASSERT_EQ(shm_unlink(object.c_str()), 0);
    // Every few rounds the clock gets to move on, so that misses are kept.
    if (round % 50 == 0) usleep(20000);
  }
  EXPECT_EQ(first_byte(), 0);
}

// The first byte of the named block as the backend reads it; -1 when it
// cannot be opened or mapped.
int FirstByteOfBlock(Os& os, const std::string& name) {
  void* block = os.OpenSharedBlock(name.c_str(), 24);
  if (block == nullptr) return -1;
  const void* view = os.MapSharedView(block);
  // The byte is copied out before the view is unmapped, since the pointer is invalid afterwards.
  const int byte = view != nullptr ? *static_cast<const unsigned char*>(view) : -1;
  if (view != nullptr) os.UnmapSharedView(block, view);
  os.CloseSharedBlock(block);
  return byte;
}

// Runs `body` in a child process that has become the user nobody; true when
// the child ended with status 0.
template <typename Body>
bool AsNobody(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    // The group is changed first, because after setuid the process no longer has the right to
    // change it.
    const bool ok = setgid(65534) == 0 && setuid(65534) == 0 && body();
    // _exit skips destructors and exit handlers, which would otherwise act in the child on state
    // copied from the parent.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  // A failed fork returns -1, and the first test stops there: waitpid with -1 would wait for any
  // child at all.
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Any local user can make an object under a block's name: only the
// process's own user's blocks that no one else may write are read.
TEST_F(PosixOsTest, SharedBlockOfAnotherUserReadsAsZeros) {
  if (geteuid() != 0) GTEST_SKIP() << "making a block as another user needs root";
  const std::string name = "malvirex_test_foreign_" + std::to_string(getpid());
  const std::string object = "/" + name;
  ASSERT_TRUE(AsNobody([&] {
    // Mode 0644 lets everyone read the object and only its owner write it, so the zeros expected
    // below can only be due to the owner.
    const int fd = shm_open(object.c_str(), O_CREAT | O_EXCL | O_RDWR, 0644);
    const unsigned char content[24] = {0x51};
    const bool ok = fd >= 0 && write(fd, content, sizeof content) == 24;
    if (fd >= 0) close(fd);
    return ok;
  }));
  EXPECT_EQ(FirstByteOfBlock(os_, name), 0);
  // The second open checks that a remembered answer is the same as the first.
  EXPECT_EQ(FirstByteOfBlock(os_, name), 0);

  // Handed to this user, the same object is read at once.
  ASSERT_EQ(chown(("/dev/shm/" + name).c_str(), geteuid(), getegid()), 0);
  EXPECT_EQ(FirstByteOfBlock(os_, name), 0x51);
  ASSERT_EQ(shm_unlink(object.c_str()), 0);
}

TEST_F(PosixOsTest, SharedBlockOthersMayWriteReadsAsZeros) {
  const std::string name = "malvirex_test_writable_" + std::to_string(getpid());
  const std::string object = "/" + name;
  const int fd = shm_open(object.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
  ASSERT_GE(fd, 0);
  const unsigned char content[24] = {0x51};
  ASSERT_EQ(write(fd, content, sizeof content), 24);
  // What decides is a write bit for group or others (mask 0022): 0620 leaves 0020 and reads as
  // zeros, while 0644 leaves 0 and the byte 0x51 is read.
  const struct {
    mode_t mode;
    int first_byte;
  } cases[] = {{0666, 0}, {0620, 0}, {0602, 0}, {0644, 0x51}, {0400, 0x51}, {0600, 0x51}};
  // Each mode is seen by the next open, without the folder changing.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.mode);
    // fchmod is not subject to the umask, so the object gets exactly the listed mode.
    ASSERT_EQ(fchmod(fd, c.mode), 0);
    EXPECT_EQ(FirstByteOfBlock(os_, name), c.first_byte);
  }
  close(fd);
  ASSERT_EQ(shm_unlink(object.c_str()), 0);
}

// A FIFO under the name would block a read-only open until a writer came.
TEST_F(PosixOsTest, FifoUnderABlockNameReadsAsZerosAtOnce) {
  const std::string name = "malvirex_test_fifo_" + std::to_string(getpid());
  const std::string path = "/dev/shm/" + name;
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const pid_t child = fork();
  if (child == 0) {
    // If the open blocks, SIGALRM ends the child after ten seconds. It then did not exit normally,
    // WIFEXITED is false, and the test fails instead of hanging.
    alarm(10);
    _exit(FirstByteOfBlock(os_, name) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  unlink(path.c_str());
}

TEST_F(PosixOsTest, MessageBoxIsOneRecordOnStandardError) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(os_.ShowMessageBox(nullptr, "Load 'x' failed !\r\nError Code 2: gone", "Title", 0x30),
            kMessageBoxResultOk);
  // A null title and a null text count as empty, but the record keeps its brackets, space and line
  // end.
  os_.ShowMessageBox(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Title] Load 'x' failed !\r\nError Code 2: gone\n[] \n");

  // Names from a database end up in these texts; on a terminal their
  // control bytes would be commands, so they show escaped. The CR LF pair
  // of the library's own two-line texts stays.
  ::testing::internal::CaptureStderr();
  // The CR before B has no LF after it and shows as \x0d, while the CR LF pair and the tab pass
  // unchanged. The byte 0x7f is escaped too, although it lies above the printable range.
  os_.ShowMessageBox(nullptr, "Fail [A\x1b[2J\x07\rB\x7f]\r\nnext\tcol", "T\x1b]0;x\x07", 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[T\\x1b]0;x\\x07] Fail [A\\x1b[2J\\x07\\x0dB\\x7f]\r\nnext\tcol\n");

  ::testing::internal::CaptureStdout();
  // The text holds "% d", which printf would take as a conversion; it must come out as plain
  // bytes.
  os_.WriteStdout("100% done", 9);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "100% done");
  char record[520] = {};
  EXPECT_EQ(os_.SendWindowMessage(nullptr, 0x464, 0, reinterpret_cast<intptr_t>(record)), 0);
}

TEST_F(PosixOsTest, SystemInformationAndOwnModule) {
  OsVersion version;
  ASSERT_TRUE(os_.QueryVersion(&version));
  // Callers are told of a Windows NT platform even on this backend.
  EXPECT_EQ(version.platform_id, kPlatformWindowsNt);
  EXPECT_GE(version.major, 2u);
  EXPECT_EQ(version.build, 0u);
  EXPECT_EQ(version.service_pack, "");

  std::string value = "stale";
  EXPECT_FALSE(os_.ReadRegistryValue("SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                                     "ProductType", &value));
  EXPECT_EQ(value, "");

  EXPECT_NE(os_.OwnModule(), nullptr);
  const std::string own = os_.OwnModulePath();
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.front(), '/');
  EXPECT_TRUE(os_.FileExists(own.c_str()));
  // The path found from the handle and the one asked for directly must be the same text.
  EXPECT_EQ(os_.ModulePath(os_.OwnModule()), own);
  EXPECT_EQ(os_.ModulePath(nullptr), "");
  EXPECT_TRUE(os_.FileExists(os_.ExecutablePath().c_str()));

  std::string text = "stale";
  EXPECT_FALSE(os_.LoadStringResource(40960, &text));
  EXPECT_EQ(text, "");
}

TEST_F(PosixOsTest, DynamicLibraries) {
  // A name without a slash is looked up along the loader's own search path, so the test needs no
  // folder.
  void* library = os_.LoadDynamicLibrary("libm.so.6");
  ASSERT_NE(library, nullptr);
  EXPECT_NE(os_.FindExport(library, "cos"), nullptr);
  EXPECT_EQ(os_.FindExport(library, "no_such_export"), nullptr);
  EXPECT_NE(os_.LastErrorText().find("no_such_export"), std::string::npos);
  EXPECT_NE(os_.ModulePath(library).find("libm"), std::string::npos);
  os_.FreeDynamicLibrary(library);

  EXPECT_EQ(os_.LoadDynamicLibrary((tree_ / "NoSuch\\libx.so").c_str()), nullptr);
  EXPECT_FALSE(os_.LastErrorText().empty());
  // For dlsym a null handle can mean a search through everything loaded, where "cos" might be
  // found; the backend must answer null instead.
  EXPECT_EQ(os_.FindExport(nullptr, "cos"), nullptr);
}

// Tests replace single calls of the backend to inject faults.
class FullDiskOs : public OsWrapper {
 public:
  // Reports half of the bytes as written and passes none on: a request for 4 returns 2. The calls
  // not overridden here still reach the real backend, so files do open and close.
  uint32_t WriteBlock(void*, const void*, uint32_t size) override { return size / 2; }
};

TEST_F(PosixOsTest, OverridesReplaceTheBackendAndNest) {
  EXPECT_EQ(&GetOs(), &NativeOs());
  FullDiskOs full_disk;
  {
    ScopedOsOverride outer(full_disk);
    EXPECT_EQ(&GetOs(), &full_disk);
    void* file = GetOs().OpenFile((tree_ / "out.bin").c_str(), FileMode::kWriteBinary);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetOs().WriteBlock(file, "abcd", 4), 2u);
    GetOs().CloseFile(file);
    {
      OsWrapper plain;
      // Declared after the wrapper it installs, the override is destroyed first, so GetOs() does
      // not refer to a wrapper that is gone.
      ScopedOsOverride inner(plain);
      EXPECT_EQ(&GetOs(), &plain);
    }
    // The end of the inner override brings back the outer one, not the native backend.
    EXPECT_EQ(&GetOs(), &full_disk);
  }
  EXPECT_EQ(&GetOs(), &NativeOs());
}

}  // namespace

}  // namespace malvirex
