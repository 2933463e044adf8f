// The Win32 backend against the real system calls (under Wine in the cross
// build), in a fresh temporary tree.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "os/os.h"
#include "support/temp_folder.h"

namespace malvirex {

namespace {

using malvirex::testing::ReadWholeFile;
using malvirex::testing::TempFolder;

// Checks the backend by doing an operation through os_ and, where it can, confirming the outcome
// by a second route: the tree's files read back, std::filesystem or the Win32 call itself.
// GoogleTest builds a new fixture for each test, so each starts from the same small db folder. os_
// is only a reference to what NativeOs returns, so a process-wide setting changed by a test has to
// be put back there. Paths normally go through Path; the few calls that give the backend a path
// straight from tree_ check that it takes forward slashes as well.
class Win32OsTest : public ::testing::Test {
 protected:
  // The file holds 13 bytes, 8 for "[Main]\r\n" and 5 for "A=1\r\n". The tests of seeking and of
  // file information count on that size, and the replacement test counts the entries made here, so
  // a change to this tree must be carried over to them.
  Win32OsTest() {
    tree_.WriteFile("db/chip.ini", "[Main]\r\nA=1\r\n");
    tree_.MakeFolder("db/empty");
  }

  // Rewrites the whole path, the folder's own part included, so "db/chip.ini" ends in
  // "\db\chip.ini". Backslashes already in the argument stay as they are.
  std::string Path(const std::string& relative) const {
    std::string path = tree_ / relative;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path;
  }

  Os& os_ = NativeOs();
  TempFolder tree_;
};

TEST_F(Win32OsTest, TextModeTranslatesLineEndsAndBinaryModeDoesNot) {
  void* text = os_.OpenFile(Path("db/chip.ini").c_str(), FileMode::kReadText);
  ASSERT_NE(text, nullptr);
  char line[64];
  ASSERT_TRUE(os_.ReadLine(text, line, sizeof line));
  // The carriage return is dropped on reading, so the line is 7 characters here and 8 in binary
  // mode below.
  EXPECT_STREQ(line, "[Main]\n");
  EXPECT_TRUE(os_.CloseFile(text));

  void* binary = os_.OpenFile(Path("db/chip.ini").c_str(), FileMode::kReadBinary);
  ASSERT_NE(binary, nullptr);
  ASSERT_TRUE(os_.ReadLine(binary, line, sizeof line));
  EXPECT_STREQ(line, "[Main]\r\n");
  EXPECT_TRUE(os_.Seek(binary, 0, SeekOrigin::kEnd));
  // The offset counts raw bytes, both carriage returns included: 8 + 5 = 13.
  EXPECT_EQ(os_.Tell(binary), 13);
  EXPECT_TRUE(os_.CloseFile(binary));

  void* written = os_.OpenFile(Path("db/new.txt").c_str(), FileMode::kWriteText);
  ASSERT_NE(written, nullptr);
  // The result counts the caller's bytes, not those on disk: 3 are reported, though the line end
  // grows to two and the file holds 4.
  EXPECT_EQ(os_.WriteBlock(written, "a\nb", 3), 3u);
  EXPECT_TRUE(os_.CloseFile(written));
  EXPECT_EQ(ReadWholeFile(tree_ / "db/new.txt"), "a\r\nb");

  // Binary append adds a lone "\n" with no carriage return, so the file ends up with one line end
  // of each kind.
  void* appended = os_.OpenFile(Path("db/new.txt").c_str(), FileMode::kAppendBinary);
  ASSERT_NE(appended, nullptr);
  EXPECT_EQ(os_.WriteBlock(appended, "\n", 1), 1u);
  EXPECT_TRUE(os_.CloseFile(appended));
  EXPECT_EQ(ReadWholeFile(tree_ / "db/new.txt"), "a\r\nb\n");
}

TEST_F(Win32OsTest, FailuresCarryTheSystemErrorAndItsText) {
  EXPECT_EQ(os_.OpenFile(Path("db/missing.ini").c_str(), FileMode::kReadText), nullptr);
  // The code belongs to the latest failure, so it is read before another backend call can change
  // it.
  EXPECT_EQ(os_.LastErrorCode(), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(os_.LastErrorText().empty());
  // A folder does not open as a file.
  EXPECT_EQ(os_.OpenFile(Path("db/empty").c_str(), FileMode::kReadBinary), nullptr);
  // Write mode would create a missing file but not its missing folder, hence a different error
  // code from the one for the missing file above.
  EXPECT_EQ(os_.OpenFile(Path("nowhere/x.ini").c_str(), FileMode::kWriteText), nullptr);
  EXPECT_EQ(os_.LastErrorCode(), static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(os_.OpenFile(nullptr, FileMode::kReadText), nullptr);
  EXPECT_FALSE(os_.CloseFile(nullptr));
}

TEST_F(Win32OsTest, ExistenceAndFileInformation) {
  EXPECT_TRUE(os_.FileExists(Path("db/chip.ini").c_str()));
  EXPECT_TRUE(os_.FileExists((tree_ / "DB/CHIP.INI").c_str()));  // either separator, any case
  EXPECT_FALSE(os_.FileExists(Path("db/empty").c_str()));
  EXPECT_FALSE(os_.FileExists(""));
  EXPECT_TRUE(os_.FolderExists(Path("db/empty").c_str()));
  // A trailing separator does not keep a folder from being found.
  EXPECT_TRUE(os_.FolderExists(Path("db\\").c_str()));
  EXPECT_FALSE(os_.FolderExists(Path("db/chip.ini").c_str()));

  FileInfo info;
  ASSERT_TRUE(os_.QueryFileInfo(Path("db/chip.ini").c_str(), &info));
  // The size on disk, with the carriage returns, as in the seek to the end.
  EXPECT_EQ(info.size, 13);
  EXPECT_NE(info.last_write_time, 0u);
  // Holds because the file was created and written in place; a copied file on Windows can carry a
  // write time older than its creation time.
  EXPECT_GE(info.last_write_time, info.creation_time);
  EXPECT_FALSE(os_.QueryFileInfo(Path("db/missing.ini").c_str(), &info));
}

TEST_F(Win32OsTest, RenameReplacesTheTargetAndRemoveDeletes) {
  tree_.WriteFile("a.txt", "new");
  tree_.WriteFile("b.txt", "old");
  EXPECT_TRUE(os_.RenameFile(Path("a.txt").c_str(), Path("b.txt").c_str()));
  EXPECT_EQ(ReadWholeFile(tree_ / "b.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(tree_ / "a.txt"));
  // The first rename has already moved a.txt away, so this one fails for want of a source.
  EXPECT_FALSE(os_.RenameFile(Path("a.txt").c_str(), Path("c.txt").c_str()));
  EXPECT_EQ(os_.LastErrorCode(), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(os_.RemoveFile(Path("b.txt").c_str()));
  // The second removal finds nothing, which proves that the first one deleted the file and that a
  // missing file counts as a failure.
  EXPECT_FALSE(os_.RemoveFile(Path("b.txt").c_str()));
}

TEST_F(Win32OsTest, TemporaryFilesKeepThreeCharactersOfThePrefix) {
  const std::string folder = os_.TempFolder();
  ASSERT_FALSE(folder.empty());
  // The folder comes with its separator, so a file name can be appended directly; CurrentFolder,
  // by contrast, comes without one.
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_TRUE(os_.FolderExists(folder.c_str()));

  std::string first;
  std::string second;
  // The file is created along with its name. That reserves the name, so the second call with the
  // same folder and prefix has to find another.
  ASSERT_TRUE(os_.CreateUniqueTempFile(Path("db").c_str(), "DecCi", &first));
  ASSERT_TRUE(os_.CreateUniqueTempFile(Path("db").c_str(), "DecCi", &second));
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    SCOPED_TRACE(path);
    const std::filesystem::path file(path);
    EXPECT_EQ(file.parent_path(), std::filesystem::path(Path("db")));
    // rfind with position 0 matches only at the start, so this asks whether the name begins with
    // "Dec", the part of "DecCi" that is kept.
    EXPECT_EQ(file.filename().string().rfind("Dec", 0), 0u);
    EXPECT_EQ(file.extension(), ".tmp");
    EXPECT_TRUE(os_.FileExists(path.c_str()));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
  }

  std::string path = "stale";
  // A prefix that could lead out of the folder is refused, and the output is cleared rather than
  // left at "stale", so a caller cannot take an old path for a new file.
  EXPECT_FALSE(os_.CreateUniqueTempFile(Path("db").c_str(), "..\\x", &path));
  EXPECT_EQ(path, "");
  EXPECT_FALSE(os_.CreateUniqueTempFile(Path("missing").c_str(), "Dec", &path));
  EXPECT_EQ(path, "");
}

TEST_F(Win32OsTest, DevicesAreNoFiles) {
  // The null device opens like a file but is none: refused for reading.
  EXPECT_EQ(os_.OpenFile("NUL", FileMode::kReadBinary), nullptr);
  // The refusal has an error of its own, so a caller can tell a device from a missing file.
  EXPECT_EQ(os_.LastErrorCode(), static_cast<uint32_t>(ERROR_BAD_FILE_TYPE));
  EXPECT_FALSE(os_.FileExists("NUL"));
  FileInfo info;
  EXPECT_FALSE(os_.QueryFileInfo("NUL", &info));
}

TEST_F(Win32OsTest, ReplacementsAndScratchFilesLeaveNothingBehind) {
  tree_.WriteFile("db/target.enc", "old");
  void* dropped = os_.CreateReplacement(Path("db/target.enc").c_str());
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(os_.WriteBlock(dropped, "never", 5), 5u);
  // Dropping the replacement ends the use of its handle; the target keeps its old content although
  // 5 bytes had been written.
  os_.AbandonReplacement(dropped);
  EXPECT_EQ(ReadWholeFile(tree_ / "db/target.enc"), "old");

  void* file = os_.CreateReplacement(Path("db/target.enc").c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(os_.WriteBlock(file, "new\n", 4), 4u);
  ASSERT_TRUE(os_.CommitReplacement(file));
  EXPECT_EQ(ReadWholeFile(tree_ / "db/target.enc"), "new\n");
  // A temporary file left by either the dropped or the committed replacement would show up as an
  // extra entry.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path("db"))) {
    ++entries;
  }
  EXPECT_EQ(entries, 3u);  // chip.ini, empty, target.enc

  void* scratch = os_.CreateScratchFile(Path("db/empty").c_str());
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(os_.WriteBlock(scratch, "[S]\nk=1\n", 8), 8u);
  // The same handle turns from writing to reading in text mode; the file is not reopened by name.
  ASSERT_TRUE(os_.RewindForReading(scratch, FileMode::kReadText));
  char line[16];
  ASSERT_TRUE(os_.ReadLine(scratch, line, sizeof line));
  EXPECT_STREQ(line, "[S]\n");
  EXPECT_TRUE(os_.CloseFile(scratch));
  // Checked after the close, since the scratch file need only be gone once its handle is.
  EXPECT_TRUE(std::filesystem::is_empty(Path("db/empty")));
}

// The lock of a change lets its holder commit a replacement of the file
// (a lock on the file itself would keep Windows from renaming over it) and
// nests within the thread that holds it.
TEST_F(Win32OsTest, LockedFilesCanBeReplacedByTheirHolder) {
  tree_.WriteFile("db/target.enc", "old");
  const std::string target = Path("db/target.enc");
  void* lock = os_.LockFile(target.c_str());
  ASSERT_NE(lock, nullptr);
  // Taking the lock again must not block the holder. Each successful LockFile is paired with its
  // own UnlockFile, the inner one first.
  void* nested = os_.LockFile(target.c_str());
  ASSERT_NE(nested, nullptr);
  void* file = os_.CreateReplacement(target.c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(os_.SetReplacementMode(file, 0644));
  EXPECT_EQ(os_.WriteBlock(file, "new", 3), 3u);
  ASSERT_TRUE(os_.CommitReplacement(file));
  // Once committed, the handle no longer stands for a replacement, so a mode is refused, while the
  // same call before the commit succeeded.
  EXPECT_FALSE(os_.SetReplacementMode(file, 0644));
  os_.UnlockFile(nested);
  os_.UnlockFile(lock);
  EXPECT_EQ(ReadWholeFile(tree_ / "db/target.enc"), "new");
  EXPECT_EQ(os_.LockFile(nullptr), nullptr);
}

TEST_F(Win32OsTest, CurrentFolder) {
  // The current folder belongs to the whole process. The results are gathered first and the old
  // folder is restored before they are checked, because Windows does not remove a folder that is a
  // process's current one.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(Path("db"));
  const std::string current = os_.CurrentFolder();
  const bool relative_opens = os_.FileExists("chip.ini");
  std::filesystem::current_path(previous);
  EXPECT_EQ(std::filesystem::path(current), std::filesystem::path(Path("db")));
  EXPECT_NE(current.back(), '\\');
  EXPECT_TRUE(relative_opens);
}

TEST_F(Win32OsTest, LargeBlocksAreZeroedWritableAndReleased) {
  // One byte, one byte past a 4 KiB page, and a size that is no multiple of kLargePageSize, so
  // that rounding up is exercised too.
  for (const size_t size : {size_t{1}, size_t{4097}, 3 * kLargePageSize + 5}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<unsigned char*>(os_.AllocateLargeBlock(size));
    ASSERT_NE(block, nullptr);
    // Samples the first, middle and last byte; OR gives 0 only if all three are 0. For size 1 all
    // three indexes are 0.
    EXPECT_EQ(block[0] | block[size / 2] | block[size - 1], 0);
    // Writing the full size would fault on a page that was reserved but not committed.
    std::memset(block, 0xA5, size);
    os_.FreeLargeBlock(block, size);
    MEMORY_BASIC_INFORMATION info;
    ASSERT_NE(VirtualQuery(block, &info, sizeof info), 0u);
    // MEM_FREE means that the address range itself was given back; pages merely decommitted would
    // be reported as MEM_RESERVE.
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_FREE));
  }
  EXPECT_EQ(os_.AllocateLargeBlock(0), nullptr);
  // More than a 32-bit process can hold.
  EXPECT_EQ(os_.AllocateLargeBlock(SIZE_MAX - 4096), nullptr);
  // Freeing null must do nothing, whatever size comes with it.
  os_.FreeLargeBlock(nullptr, 4096);
}

TEST_F(Win32OsTest, SharedBlockOfNobodyReadsAsZerosAndGoesWithItsHandle) {
  // The process id keeps test programs running at the same time from meeting in one block, as the
  // names of such mappings are shared between processes.
  const std::string name = "MalvirexTestBlock-" + std::to_string(GetCurrentProcessId());
  void* block = os_.OpenSharedBlock(name.c_str(), 24);
  ASSERT_NE(block, nullptr);
  const void* view = os_.MapSharedView(block);
  ASSERT_NE(view, nullptr);
  const unsigned char zeros[24] = {};
  EXPECT_EQ(std::memcmp(view, zeros, sizeof zeros), 0);
  // The view goes before the block it was mapped from. Windows keeps a named mapping alive while a
  // handle or a view of it remains, so both must be gone for the lookup below to find nothing.
  os_.UnmapSharedView(block, view);
  os_.CloseSharedBlock(block);

  HANDLE left = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
  EXPECT_EQ(left, nullptr);
  if (left != nullptr) CloseHandle(left);
  // An empty name and a size of zero are each refused, not opened as a block of zeros.
  EXPECT_EQ(os_.OpenSharedBlock("", 24), nullptr);
  EXPECT_EQ(os_.OpenSharedBlock(name.c_str(), 0), nullptr);
}

TEST_F(Win32OsTest, SharedBlockOfAnotherModuleIsSeenAsItChanges) {
  const std::string name = "MalvirexTestBlock2-" + std::to_string(GetCurrentProcessId());
  // INVALID_HANDLE_VALUE asks for memory backed by the paging file instead of a file on disk. This
  // handle plays the part of the other module that made the block first.
  HANDLE mapping =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 24, name.c_str());
  ASSERT_NE(mapping, nullptr);
  auto* bytes = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 24));
  ASSERT_NE(bytes, nullptr);
  std::memcpy(bytes, "QRVX", 4);

  void* block = os_.OpenSharedBlock(name.c_str(), 24);
  ASSERT_NE(block, nullptr);
  const auto* view = static_cast<const unsigned char*>(os_.MapSharedView(block));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::memcmp(view, "QRVX", 4), 0);
  // Written after the backend mapped its view: the new byte can show there only if both views
  // share the memory, not if the content was copied on opening.
  bytes[4] = 0x5A;
  EXPECT_EQ(view[4], 0x5A);
  os_.UnmapSharedView(block, view);
  os_.CloseSharedBlock(block);

  UnmapViewOfFile(bytes);
  CloseHandle(mapping);
}

// A mapping under the block's name that another user owns is read as no
// block at all. Making one owned by another account takes a privilege that
// a test rarely has outside Wine; the test is skipped without it.
TEST_F(Win32OsTest, SharedBlockOwnedByAnotherUserReadsAsZeros) {
  const std::string name = "MalvirexTestBlock3-" + std::to_string(GetCurrentProcessId());
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(
      AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  SECURITY_DESCRIPTOR descriptor;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  // The descriptor only points to the SID, so the SID may be freed only after the mapping has been
  // created from it.
  ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, everyone, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, FALSE, nullptr, FALSE));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  HANDLE mapping =
      CreateFileMappingA(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, 24, name.c_str());
  FreeSid(everyone);
  if (mapping == nullptr) GTEST_SKIP() << "no mapping of another owner: " << GetLastError();
  auto* bytes = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 24));
  ASSERT_NE(bytes, nullptr);
  // The content is not zero, so a view of the foreign mapping could not pass for the zeros
  // expected below.
  std::memcpy(bytes, "QRVX\x01", 5);

  void* block = os_.OpenSharedBlock(name.c_str(), 24);
  // Opening still succeeds: a block of another owner gives the caller the same result as a block
  // that nobody has made.
  ASSERT_NE(block, nullptr);
  const void* view = os_.MapSharedView(block);
  ASSERT_NE(view, nullptr);
  const unsigned char zeros[24] = {};
  EXPECT_EQ(std::memcmp(view, zeros, sizeof zeros), 0);
  os_.UnmapSharedView(block, view);
  os_.CloseSharedBlock(block);

  UnmapViewOfFile(bytes);
  CloseHandle(mapping);
}

TEST_F(Win32OsTest, DynamicLibrariesAndTheirErrors) {
  void* library = os_.LoadDynamicLibrary("kernel32.dll");
  ASSERT_NE(library, nullptr);
  // Compared with the address that the system itself reports, so a result that is merely not null
  // would not be enough.
  EXPECT_EQ(
      os_.FindExport(library, "GetTickCount"),
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount")));
  EXPECT_EQ(os_.FindExport(library, "NoSuchExport"), nullptr);
  EXPECT_EQ(os_.LastErrorCode(), static_cast<uint32_t>(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(os_.ModulePath(library).find("kernel32"), std::string::npos) << os_.ModulePath(library);
  os_.FreeDynamicLibrary(library);

  EXPECT_EQ(os_.LoadDynamicLibrary(Path("db/NoSuch.dll").c_str()), nullptr);
  // Windows reports a missing library as a missing module, not as ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(os_.LastErrorCode(), static_cast<uint32_t>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(os_.LastErrorText().empty());
  // Forward slashes reach the loader as backslashes.
  EXPECT_EQ(os_.LoadDynamicLibrary((tree_ / "db/NoSuch.dll").c_str()), nullptr);
  EXPECT_EQ(os_.LastErrorCode(), static_cast<uint32_t>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(os_.FindExport(nullptr, "GetTickCount"), nullptr);
}

TEST_F(Win32OsTest, OwnModuleIsTheEntryRoutinesOrTheOneHoldingTheCode) {
  // Linked into the test program, the library's code lives in the program.
  EXPECT_EQ(os_.OwnModule(), GetModuleHandleA(nullptr));
  EXPECT_EQ(os_.OwnModulePath(), os_.ExecutablePath());
  EXPECT_EQ(std::filesystem::path(os_.ExecutablePath()).extension(), ".exe");
  // Null gives an empty path here, although GetModuleFileName takes a null module to mean the
  // program itself.
  EXPECT_EQ(os_.ModulePath(nullptr), "");

  // The program has no string table of ours.
  std::string text = "stale";
  // A failed load clears the text, so "stale" cannot be mistaken for a string that was found.
  EXPECT_FALSE(os_.LoadStringResource(40960, &text));
  EXPECT_EQ(text, "");

  void* kernel = GetModuleHandleA("kernel32.dll");
  // An explicitly set module wins over the one found from the code's address, and OwnModulePath
  // follows it.
  os_.SetOwnModule(kernel);
  EXPECT_EQ(os_.OwnModule(), kernel);
  EXPECT_EQ(os_.OwnModulePath(), os_.ModulePath(kernel));
  // Null brings back the default. Without this step the setting could reach tests that run later
  // in the same process.
  os_.SetOwnModule(nullptr);
  EXPECT_EQ(os_.OwnModule(), GetModuleHandleA(nullptr));
}

TEST_F(Win32OsTest, VersionAndRegistryAreTheSystemsOwn) {
  OSVERSIONINFOA expected = {};
  // GetVersionExA fails unless the structure's size is filled in first.
  expected.dwOSVersionInfoSize = sizeof expected;
  ASSERT_TRUE(GetVersionExA(&expected));
  OsVersion version;
  ASSERT_TRUE(os_.QueryVersion(&version));
  // Compared with the same system call, not with fixed numbers, because Windows may report a
  // version that depends on the program's manifest.
  EXPECT_EQ(version.platform_id, expected.dwPlatformId);
  EXPECT_EQ(version.major, expected.dwMajorVersion);
  EXPECT_EQ(version.minor, expected.dwMinorVersion);
  EXPECT_EQ(version.build, expected.dwBuildNumber);
  EXPECT_EQ(version.service_pack, expected.szCSDVersion);

  std::string value = "stale";
  ASSERT_TRUE(os_.ReadRegistryValue("SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                                    "ProductType", &value));
  EXPECT_FALSE(value.empty());
  // The registry stores a string's closing zero as part of its data; it must not end up inside the
  // returned string.
  EXPECT_EQ(value.find('\0'), std::string::npos);
  // value still holds the product type from the successful read, so the empty result shows that a
  // failure clears it.
  EXPECT_FALSE(os_.ReadRegistryValue("SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                                     "NoSuchValue", &value));
  EXPECT_EQ(value, "");
  value = "stale";
  // Here the key itself is missing, not just the value, and the output is cleared in the same way.
  EXPECT_FALSE(os_.ReadRegistryValue("SOFTWARE\\NoSuchKeyOfOurs", "X", &value));
  EXPECT_EQ(value, "");
  EXPECT_EQ(os_.ProcessId(), GetCurrentProcessId());
}

TEST_F(Win32OsTest, WindowMessagesToNoWindowAreDropped) {
  // Sending to a null window returns 0 at once.
  EXPECT_EQ(os_.SendWindowMessage(nullptr, 0x464, 0, 0), 0);
}

// The test programs record MessageBoxA on standard error (see
// tests/win32/message_box_hook.h): the backend reaches it with the texts as
// given.
TEST_F(Win32OsTest, MessageBoxReachesTheSystemCall) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(os_.ShowMessageBox(nullptr, "Load 'x' failed !", "Load Dll Library", kMessageBoxOk),
            kMessageBoxResultOk);
  // A null text and a null caption both arrive as empty strings, which gives the "[] " line of the
  // expected output.
  EXPECT_EQ(os_.ShowMessageBox(nullptr, nullptr, nullptr, kMessageBoxOk), kMessageBoxResultOk);
  // Each box is recorded as "[caption] text", the reverse of the argument order. Fetching the text
  // also ends the capture, so it comes after both calls.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Load Dll Library] Load 'x' failed !\n[] \n");
}

}  // namespace

}  // namespace malvirex
