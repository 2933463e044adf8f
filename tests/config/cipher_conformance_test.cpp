// Checks the encrypted layouts byte for byte against an independent decoder
// built on the step-by-step cipher, and the result codes, output paths,
// password rules and progress calls of the file operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/encrypt.h"
#include "config/pc1.h"

namespace malvirex {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Deciphers record headers, stored names, password texts and the body of a file without a
// password. It must equal the library's default header key, so SetUp skips these tests when
// MALVIREX_CIPHER_KEY is set.
constexpr char kHeaderKey[] = "QxTrvLmaPoKez";
// Mask for the 16-bit counts and lengths, stored as NOT value XOR mask. The value 2 becomes 0xFFFD
// ^ 0x6C3B = 0x93C6, written low byte first as C6 93.
constexpr uint16_t kMask = 0x6C3B;

// A file that cannot be opened reads as empty, just like a file of zero bytes, so an empty result
// does not prove that the file exists.
Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Starts a new run on each call, because every encrypted field begins with a fresh cipher state.
// Two fields passed in one call would leave the second deciphered with the wrong state.
Bytes Decipher(const std::string& key, const uint8_t* data, size_t length) {
  Pc1ReferenceRun run(key);
  Bytes plain;
  for (size_t i = 0; i < length; ++i) plain.push_back(run.DecryptByte(data[i]));
  return plain;
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Undoes the scrambling in reverse order: 0x93C6 ^ 0x6C3B = 0xFFFD, and NOT gives 2. The cast
// drops the upper bits that ~ sets after promotion to int.
uint16_t Unscramble(const uint8_t* p) { return static_cast<uint16_t>(~(Word(p) ^ kMask)); }

class CipherConformance : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty variable counts as unset. Skipping in SetUp also keeps the test body from running.
    if (const char* key = std::getenv("MALVIREX_CIPHER_KEY"); key != nullptr && *key != '\0') {
      GTEST_SKIP() << "the decoder assumes the default header key";
    }
    dir_ = fs::temp_directory_path() /
           ("cipher_conf_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The test name keeps the tests of this fixture apart, but the seed can repeat between runs,
    // so leftovers of an earlier run are removed first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// For the end tag 0x0101, `length` is the size of the body behind the header; for the other tags
// read here it is the size of the record's own data.
struct Record {
  uint16_t tag;
  uint32_t length;
};

// Reads one record header at `pos` and checks its sum.
Record ReadRecord(const Bytes& file, size_t* pos) {
  // At least 8 bytes must remain at `*pos`. They form one cipher run holding four words, low byte
  // first: check, tag, low half and high half of the length.
  Bytes plain = Decipher(kHeaderKey, file.data() + *pos, 8);
  *pos += 8;
  // The check word makes the 16-bit sum wrap to zero. For tag 0x0100 and length 8 it is 0xFEF8,
  // and 0xFEF8 + 0x0100 + 0x0008 = 0x10000, cut to 0.
  uint16_t sum =
      static_cast<uint16_t>(Word(&plain[0]) + Word(&plain[2]) + Word(&plain[4]) + Word(&plain[6]));
  EXPECT_EQ(sum, 0);
  return Record{Word(&plain[2]), static_cast<uint32_t>(Word(&plain[4]) | (Word(&plain[6]) << 16))};
}

// Moves `pos` through the file in stored order: magic, name, count, one record per password, end
// record, body. The header here takes 4 + 16 + 10 + 13 + 16 + 8 = 67 bytes and the body 17, so the
// file has 84.
TEST_F(CipherConformance, CurrentLayoutFieldByField) {
  const std::string plain = "[Main]\nKey=Value\n";
  WriteAll(Path("chip.cfg"), plain);
  C_EncryptNewPC1 cipher;
  ASSERT_EQ(cipher.EncryptFile(Path("chip.cfg").c_str(), Path("chip.enc").c_str(), "pw1", nullptr),
            kEncryptOk);
  ASSERT_EQ(cipher.AddPassword(Path("chip.enc").c_str(), "pw1", "second"), kEncryptOk);
  const Bytes file = ReadAll(Path("chip.enc"));
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "WENC");
  size_t pos = 4;
  Record name = ReadRecord(file, &pos);
  EXPECT_EQ(name.tag, 0x0100);
  ASSERT_EQ(name.length, 8u);
  Bytes stored = Decipher(kHeaderKey, file.data() + pos, name.length);
  EXPECT_EQ(std::string(stored.begin(), stored.end()), "chip.cfg");
  pos += name.length;
  Record count = ReadRecord(file, &pos);
  EXPECT_EQ(count.tag, 0x0200);
  EXPECT_EQ(count.length, 2u);
  EXPECT_EQ(Unscramble(&file[pos]), 2);
  pos += 2;
  for (const std::string expected : {"pw1", "second"}) {
    SCOPED_TRACE(expected);
    Record password = ReadRecord(file, &pos);
    EXPECT_EQ(password.tag, 0x0201);
    // The data of a password record is a scrambled length word followed by the text, hence the 2
    // extra bytes: 5 for "pw1" and 8 for "second".
    EXPECT_EQ(password.length, expected.size() + 2);
    EXPECT_EQ(Unscramble(&file[pos]), expected.size());
    pos += 2;
    Bytes text = Decipher(kHeaderKey, file.data() + pos, expected.size());
    EXPECT_EQ(std::string(text.begin(), text.end()), expected);
    pos += expected.size();
  }
  Record end = ReadRecord(file, &pos);
  EXPECT_EQ(end.tag, 0x0101);
  EXPECT_EQ(end.length, plain.size());
  ASSERT_EQ(file.size() - pos, plain.size());
  // The body still deciphers under "pw1" after a second password was added: the first entry is the
  // body key, and later entries do not change it.
  Bytes body = Decipher("pw1", file.data() + pos, plain.size());
  EXPECT_EQ(std::string(body.begin(), body.end()), plain);
}

// The legacy layout has no magic, no stored name and no records: a count word, then a length word
// and text per password, then the body. With "pass" and "abc" that is 2 + 2 + 4 + 3 = 11 bytes, so
// the body starts at offset 8.
TEST_F(CipherConformance, LegacyLayoutFieldByFieldAndDefaultBodyKey) {
  const std::string plain = "abc";
  WriteAll(Path("old.txt"), plain);
  C_EncryptPC1 legacy;
  ASSERT_EQ(legacy.EncryptFile(Path("old.txt").c_str(), Path("old.wif").c_str(), "pass", nullptr),
            kEncryptOk);
  Bytes file = ReadAll(Path("old.wif"));
  ASSERT_EQ(file.size(), 2u + 2u + 4u + plain.size());
  EXPECT_EQ(Unscramble(&file[0]), 1);
  EXPECT_EQ(Unscramble(&file[2]), 4);
  Bytes text = Decipher(kHeaderKey, file.data() + 4, 4);
  EXPECT_EQ(std::string(text.begin(), text.end()), "pass");
  Bytes body = Decipher("pass", file.data() + 8, plain.size());
  EXPECT_EQ(std::string(body.begin(), body.end()), plain);

  // No password: empty list, body under the default key text.
  ASSERT_EQ(legacy.EncryptFile(Path("old.txt").c_str(), Path("open.wif").c_str(), nullptr, nullptr),
            kEncryptOk);
  file = ReadAll(Path("open.wif"));
  ASSERT_EQ(file.size(), 2u + plain.size());
  EXPECT_EQ(Unscramble(&file[0]), 0);
  body = Decipher(kHeaderKey, file.data() + 2, plain.size());
  EXPECT_EQ(std::string(body.begin(), body.end()), plain);
}

TEST_F(CipherConformance, PasswordRulesAndResultCodes) {
  WriteAll(Path("p.cfg"), "x=1\n");
  C_EncryptNewPC1 cipher;
  const std::string enc = Path("p.enc");
  ASSERT_EQ(cipher.EncryptFile(Path("p.cfg").c_str(), enc.c_str(), "A", nullptr), kEncryptOk);
  ASSERT_EQ(cipher.AddPassword(enc.c_str(), "A", "B"), kEncryptOk);
  const Bytes before = ReadAll(enc);
  // Only the first entry may change the list.
  EXPECT_EQ(cipher.AddPassword(enc.c_str(), "B", "C"), kEncryptWrongPassword);
  EXPECT_EQ(cipher.RemovePassword(enc.c_str(), "B", "B"), kEncryptWrongPassword);
  // Adding a password that is already listed gives the same code as a file that cannot be opened,
  // so the code alone does not tell a caller which of the two happened.
  EXPECT_EQ(cipher.AddPassword(enc.c_str(), "A", "B"), kEncryptCannotOpenInput);
  EXPECT_EQ(cipher.AddPassword(enc.c_str(), "A", "A"), kEncryptCannotOpenInput);
  // The first entry is reported as not found even though it is listed. Removing it would take away
  // the key of the body.
  EXPECT_EQ(cipher.RemovePassword(enc.c_str(), "A", "A"), kEncryptPasswordNotFound);
  EXPECT_EQ(cipher.RemovePassword(enc.c_str(), "A", "Z"), kEncryptPasswordNotFound);
  EXPECT_EQ(ReadAll(enc), before);
  EXPECT_EQ(cipher.AddPassword(Path("missing.enc").c_str(), "A", "B"), kEncryptCannotOpenInput);
  EXPECT_EQ(cipher.RemovePassword(Path("p.cfg").c_str(), "A", "B"), kEncryptBadHeader);

  // Either password decrypts; the body key is always the first entry.
  for (const char* password : {"A", "B"}) {
    SCOPED_TRACE(password);
    char buffer[kEncryptPathBufferSize];
    // The buffer carries the requested path in and the path really written out. "out_A" has no
    // extension, so ".cfg" is taken from the stored name "p.cfg".
    std::snprintf(buffer, sizeof buffer, "%s", Path(std::string("out_") + password).c_str());
    ASSERT_EQ(cipher.DecryptFile(enc.c_str(), buffer, password, nullptr), kEncryptOk);
    EXPECT_EQ(std::string(buffer), Path(std::string("out_") + password + ".cfg"));
    const Bytes out = ReadAll(buffer);
    EXPECT_EQ(std::string(out.begin(), out.end()), "x=1\n");
  }
  // Wrong, missing or differently cased password: 4, and no output.
  for (const char* password : {"a", "C", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(password == nullptr ? "none" : password);
    char buffer[kEncryptPathBufferSize];
    std::snprintf(buffer, sizeof buffer, "%s", Path("denied.txt").c_str());
    EXPECT_EQ(cipher.DecryptFile(enc.c_str(), buffer, password, nullptr), kEncryptWrongPassword);
    EXPECT_FALSE(fs::exists(Path("denied.txt")));
  }
  ASSERT_EQ(cipher.RemovePassword(enc.c_str(), "A", "B"), kEncryptOk);
  uint16_t count = 99;
  uint32_t size = 99;
  EXPECT_TRUE(cipher.GetHeaderInfo(enc.c_str(), &count, &size));
  EXPECT_EQ(count, 1);
  // The reported size is 2 plus length + 1 for each password, so 4 for "A". GetPasswordList fills
  // three of those bytes: the text, its terminator and a closing zero.
  EXPECT_EQ(size, 2u + 2u);
  char list[8];
  std::memset(list, 'x', sizeof list);
  EXPECT_EQ(cipher.GetPasswordList(enc.c_str(), list), kEncryptOk);
  EXPECT_EQ(std::string(list, 3), std::string("A\0\0", 3));
}

TEST_F(CipherConformance, HeaderInfoOfUnreadableAndPlainFiles) {
  C_EncryptNewPC1 cipher;
  uint16_t count = 7;
  uint32_t size = 9;
  // A null path and a missing file both answer true but leave the outputs alone, so true does not
  // mean that a header was read.
  EXPECT_TRUE(cipher.GetHeaderInfo(nullptr, &count, &size));
  EXPECT_TRUE(cipher.GetHeaderInfo(Path("none.cfg").c_str(), &count, &size));
  EXPECT_EQ(count, 7);
  EXPECT_EQ(size, 9u);
  WriteAll(Path("plain.cfg"), "[A]\nk=v\n");
  EXPECT_FALSE(cipher.GetHeaderInfo(Path("plain.cfg").c_str(), &count, &size));
  char list[4];
  EXPECT_EQ(cipher.GetPasswordList(Path("plain.cfg").c_str(), list), kEncryptBadHeader);
  EXPECT_EQ(cipher.GetPasswordList(Path("none.cfg").c_str(), list), kEncryptCannotOpenInput);
  char buffer[kEncryptPathBufferSize] = "";
  EXPECT_EQ(cipher.DecryptFile(Path("none.cfg").c_str(), buffer, nullptr, nullptr),
            kEncryptCannotOpenInput);
  EXPECT_EQ(cipher.DecryptFile(Path("plain.cfg").c_str(), buffer, nullptr, nullptr),
            kEncryptBadHeader);
  // Empty list: two zero bytes.
  C_EncryptNewPC1 writer;
  ASSERT_EQ(
      writer.EncryptFile(Path("plain.cfg").c_str(), Path("open.enc").c_str(), nullptr, nullptr),
      kEncryptOk);
  EXPECT_TRUE(cipher.GetHeaderInfo(Path("open.enc").c_str(), &count, &size));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(size, 2u);
  std::memset(list, 'x', sizeof list);
  EXPECT_EQ(cipher.GetPasswordList(Path("open.enc").c_str(), list), kEncryptOk);
  EXPECT_EQ(std::string(list, 2), std::string("\0\0", 2));
  // With no passwords stored there is nothing to match, and both arguments are accepted as they
  // come.
  EXPECT_EQ(cipher.RemovePassword(Path("open.enc").c_str(), "x", "y"), kEncryptOk);
}

// The encrypted file lies in "sub" while its source lies one level up, so a result beside the
// input can be told from one beside the source.
TEST_F(CipherConformance, OutputPaths) {
  WriteAll(Path("src.dat"), "payload");
  fs::create_directories(dir_ / "sub");
  C_EncryptNewPC1 cipher;
  ASSERT_EQ(
      cipher.EncryptFile(Path("src.dat").c_str(), Path("sub/e.bin").c_str(), nullptr, nullptr),
      kEncryptOk);
  const std::string input = Path("sub/e.bin");
  struct Case {
    std::string requested;
    std::string expected;
  } cases[] = {
      {"plain", Path("sub/plain.dat")},                   // no folder: beside the input, stored ext
      {"plain.txt", Path("sub/plain.txt")},               // requested extension wins
      {dir_.string() + "/", dir_.string() + "/src.dat"},  // no name: the stored name
      {"", Path("sub/src.dat")},                          // nothing: input's folder, stored name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    char buffer[kEncryptPathBufferSize];
    std::snprintf(buffer, sizeof buffer, "%s", c.requested.c_str());
    ASSERT_EQ(cipher.DecryptFile(input.c_str(), buffer, nullptr, nullptr), kEncryptOk);
    EXPECT_EQ(std::string(buffer), c.expected);
    EXPECT_TRUE(fs::exists(c.expected));
  }
  // Legacy: always the input's name with ".wmd".
  C_EncryptPC1 legacy;
  ASSERT_EQ(legacy.EncryptFile(Path("src.dat").c_str(), Path("l.wif").c_str(), nullptr, nullptr),
            kEncryptOk);
  char buffer[kEncryptPathBufferSize];
  // This request has a folder, a name and an extension, and none of them is used for a legacy
  // input.
  std::snprintf(buffer, sizeof buffer, "%s", Path("other.txt").c_str());
  ASSERT_EQ(cipher.DecryptFile(Path("l.wif").c_str(), buffer, nullptr, nullptr), kEncryptOk);
  EXPECT_EQ(std::string(buffer), Path("l.wmd"));
  // The same extension in capitals is not legacy.
  fs::copy_file(Path("l.wif"), Path("L2.WIF"));
  EXPECT_EQ(cipher.DecryptFile(Path("L2.WIF").c_str(), buffer, nullptr, nullptr),
            kEncryptBadHeader);
}

// Keeps all three kinds of call in one list so that their order can be compared too. The markers
// -1 and -2 cannot be mistaken for a percentage.
class RecordingProgress : public I_EncryptProgress {
 public:
  void OnBegin() override { calls.push_back(-1); }
  void OnProgress(int32_t percent) override { calls.push_back(percent); }
  void OnEnd() override { calls.push_back(-2); }
  std::vector<int32_t> calls;
};

// Models the calls for a body of `bytes` bytes: a report whenever the whole percentage grows, then
// a closing 100. One byte gives -1, 100, 100, -2, with 100 twice; no bytes give -1, 100, -2.
std::vector<int32_t> ExpectedProgress(size_t bytes) {
  std::vector<int32_t> calls{-1};
  const float step = bytes == 0 ? 0.0f : 100.0f / static_cast<float>(bytes);
  float sum = 0.0f;
  int32_t reported = 0;
  for (size_t i = 0; i < bytes; ++i) {
    // The float sum is built byte by byte because its rounding errors decide at which byte a
    // percentage is reached. For 250 bytes the step is 0.4, so the first report, 1, comes at the
    // third byte.
    sum += step;
    if (static_cast<int32_t>(sum) > reported) {
      reported = static_cast<int32_t>(sum);
      calls.push_back(reported);
    }
  }
  calls.push_back(100);
  calls.push_back(-2);
  return calls;
}

TEST_F(CipherConformance, ProgressSinkCalls) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{250}}) {
    SCOPED_TRACE(size);
    WriteAll(Path("in.bin"), std::string(size, 'q'));
    C_EncryptNewPC1 cipher;
    RecordingProgress encrypting;
    ASSERT_EQ(cipher.EncryptFile(Path("in.bin").c_str(), Path("in.enc").c_str(), "k", &encrypting),
              kEncryptOk);
    EXPECT_EQ(encrypting.calls, ExpectedProgress(size));
    RecordingProgress decrypting;
    char buffer[kEncryptPathBufferSize];
    std::snprintf(buffer, sizeof buffer, "%s", Path("out.bin").c_str());
    ASSERT_EQ(cipher.DecryptFile(Path("in.enc").c_str(), buffer, "k", &decrypting), kEncryptOk);
    EXPECT_EQ(decrypting.calls, ExpectedProgress(size));
  }
}

}  // namespace

}  // namespace malvirex
