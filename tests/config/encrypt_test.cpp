#include "config/encrypt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "config/pc1.h"
#include "os/os.h"

namespace malvirex {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Returns an empty result for a missing file as well, which is why the fixture test checks its
// plain text for emptiness before comparing anything with it.
Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any existing content. The stream closes on return, so the data can be read by the calls
// that follow.
void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The same seed gives the same bytes on every run, so a failing case can be repeated from its
// trace alone. Each byte is the low 8 bits of one generator value.
Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

// Directory order is unspecified, so the names are sorted before they are compared. Comparing the
// whole listing also exposes a temporary file left behind under any name.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The decrypted text, read back through the copy's own handle.
Bytes ReadCopy(const DecryptedCopy& copy) {
  Bytes bytes;
  uint8_t block[4096];
  for (;;) {
    // Reads through the handle because the copy may have no path to open.
    const uint32_t got = malvirex::GetOs().ReadBlock(copy.file(), block, sizeof block);
    bytes.insert(bytes.end(), block, block + got);
    // A short block marks the end. A text of exactly 4096 bytes therefore takes a second read,
    // which returns 0 and adds nothing.
    if (got < sizeof block) return bytes;
  }
}

class EncryptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("malvirex_encrypt_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same seed and test name may have left, so that the
    // folder listings start from a known state.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Encrypts `plain` (stored as `name`) and returns the encrypted file's path.
  std::string Encrypted(C_EncryptPC1& cipher, const std::string& name, const Bytes& plain,
                        const char* password, const std::string& out_name) {
    WriteAll(Path(name), plain);
    // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(cipher.EncryptFile(Path(name).c_str(), Path(out_name).c_str(), password, nullptr),
              kEncryptOk);
    return Path(out_name);
  }

  fs::path dir_;
};

// --- The cipher -------------------------------------------------------------

TEST(Pc1Test, FastRunMatchesReferenceOnOddSizesAndSplits) {
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    size_t size = rng() % 3001;
    std::string key(rng() % 40, '\0');
    for (char& c : key) c = static_cast<char>(rng());
    Bytes plain = RandomBytes(size, static_cast<uint32_t>(round));
    SCOPED_TRACE("round " + std::to_string(round) + " size " + std::to_string(size));

    Pc1ReferenceRun reference_enc(key);
    Bytes expected(size);
    // The state advances with every byte, so the bytes must be passed in order and each exactly
    // once.
    for (size_t n = 0; n < size; ++n) expected[n] = reference_enc.EncryptByte(plain[n]);

    // The fast run keeps its state across calls of any size.
    Pc1Run fast(key);
    Bytes cipher(size);
    size_t done = 0;
    while (done < size) {
      // Pieces of 1 to 97 bytes. The pointers move on by `done` while the run object stays the
      // same, so any state lost between two calls shows up as a mismatch.
      size_t piece = std::min<size_t>(size - done, 1 + rng() % 97);
      fast.Encrypt(plain.data() + done, cipher.data() + done, piece);
      done += piece;
    }
    ASSERT_EQ(cipher, expected);

    Pc1ReferenceRun reference_dec(key);
    Bytes back(size);
    for (size_t n = 0; n < size; ++n) back[n] = reference_dec.DecryptByte(cipher[n]);
    ASSERT_EQ(back, plain);
    Pc1Run fast_dec(key);
    fast_dec.Decrypt(cipher.data(), cipher.data(), size);  // in place
    ASSERT_EQ(cipher, plain);
  }
}

TEST(Pc1Test, FastDecryptionMatchesReferenceAcrossSplitsAndLongRuns) {
  // Decryption threads its state through lanes that are rebuilt at every
  // call; each split pattern must resume exactly where the last call ended.
  std::mt19937 rng(11);
  // From a single byte up to a long run, each split in four ways. The one-byte pattern makes
  // 300000 calls for the largest size.
  const size_t sizes[] = {1, 2, 3, 17, 4099, 300000};
  for (size_t size : sizes) {
    for (int pattern = 0; pattern < 4; ++pattern) {
      SCOPED_TRACE("size " + std::to_string(size) + " pattern " + std::to_string(pattern));
      std::string key(rng() % 33, '\0');
      for (char& c : key) c = static_cast<char>(rng());
      // Any bytes can be deciphered, so random ones serve as cipher text. The seed is unique to
      // each pair because the pattern stays below 4: size 3 with pattern 2 gives 14.
      Bytes cipher = RandomBytes(size, static_cast<uint32_t>(size * 4 + pattern));
      Pc1ReferenceRun reference(key);
      Bytes expected(size);
      for (size_t n = 0; n < size; ++n) expected[n] = reference.DecryptByte(cipher[n]);

      Pc1Run fast(key);
      Bytes plain(size);
      size_t done = 0;
      while (done < size) {
        size_t piece = size - done;  // pattern 0: one call
        if (pattern == 1) piece = 1;
        if (pattern == 2) piece = std::min<size_t>(piece, 1 + rng() % 7);
        if (pattern == 3) piece = std::min<size_t>(piece, 1 + rng() % 5000);
        fast.Decrypt(cipher.data() + done, plain.data() + done, piece);
        // An empty call between two pieces must leave the state as it was, or the next piece
        // starts out of step.
        if (pattern == 2) fast.Decrypt(cipher.data() + done, plain.data() + done, 0);
        done += piece;
      }
      ASSERT_EQ(plain, expected);
    }
  }
}

// Two runs that agree could still have changed together, so two table entries are also compared
// with literal values. The pinned fixture files further down do the same for whole outputs.
TEST(Pc1Test, KnownKeystreamIsPinned) {
  // Guards the key table: any change would make every stored file unreadable.
  Pc1ReferenceRun run("QxTrvLmaPoKez");
  Bytes out;
  for (uint8_t b : TextBytes("[Chip]")) out.push_back(run.EncryptByte(b));
  Pc1Run fast("QxTrvLmaPoKez");
  Bytes fast_out(6);
  Bytes plain = TextBytes("[Chip]");
  fast.Encrypt(plain.data(), fast_out.data(), plain.size());
  EXPECT_EQ(fast_out, out);
  EXPECT_EQ(kPc1KeyTable[0], 0x5A);
  EXPECT_EQ(kPc1KeyTable[15], 0xA6);
}

// Each buffer call starts its own run, so equal input gives equal output and a buffer can be
// decrypted without regard to earlier calls on the object. A caller that splits data over several
// calls therefore gets a different result than with one call.
TEST(EncryptBufferTest, FreshRunPerCallAndRoundTrip) {
  C_EncryptNewPC1 cipher;
  Bytes plain = RandomBytes(1001, 3);
  Bytes first(plain.size()), second(plain.size());
  cipher.EncryptBuffer(plain.data(), first.data(), static_cast<int32_t>(plain.size()));
  cipher.EncryptBuffer(plain.data(), second.data(), static_cast<int32_t>(plain.size()));
  EXPECT_EQ(first, second);
  EXPECT_NE(first, plain);
  // Source and destination are the same buffer, which must work because the header code of these
  // tests encrypts its records in place too.
  cipher.DecryptBuffer(first.data(), first.data(), static_cast<int32_t>(first.size()));
  EXPECT_EQ(first, plain);

  Pc1ReferenceRun reference("QxTrvLmaPoKez");
  for (size_t n = 0; n < plain.size(); ++n) ASSERT_EQ(second[n], reference.EncryptByte(plain[n]));

  Bytes untouched = plain;
  // A negative length counts as nothing to do: the destination keeps its old content.
  cipher.EncryptBuffer(plain.data(), untouched.data(), -5);
  EXPECT_EQ(untouched, plain);
}

// --- Whole files --------------------------------------------------------------

TEST_F(EncryptTest, RoundTripBothLayouts) {
  struct Case {
    bool legacy;
    const char* password;
    size_t size;
  };
  const Case cases[] = {{false, nullptr, 0},   {false, "A", 1},        {false, "secret", 200001},
                        {false, "", 17},       {true, nullptr, 0},     {true, "pw", 70000},
                        {true, nullptr, 4095}, {false, nullptr, 65537}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.legacy ? "legacy " : "current ") +
                 (c.password ? c.password : "(none)") + " " + std::to_string(c.size));
    // The object is used and deleted through the base type, so one test body serves both layouts.
    std::unique_ptr<C_EncryptPC1> cipher(c.legacy ? new C_EncryptPC1 : new C_EncryptNewPC1);
    Bytes plain = RandomBytes(c.size, static_cast<uint32_t>(c.size));
    std::string enc = Encrypted(*cipher, "data.ini", plain, c.password, "data.wif");
    size_t header = c.password ? std::strlen(c.password) : 0;
    // Current layout: magic 4, name record 8 plus the 8 letters of "data.ini", count record 8 + 2,
    // end record 8, which makes 38. A password adds 8 + 2 plus its length, so "A" gives 49 and ""
    // gives 48. The legacy header with "pw" is 2 + 2 + 2 = 6.
    size_t expected_header = c.legacy ? 2 + (c.password ? 2 + header : 0)
                                      : 4 + 8 + 8 + 8 + 2 + (c.password ? 8 + 2 + header : 0) + 8;
    EXPECT_EQ(fs::file_size(enc), expected_header + c.size);

    C_EncryptNewPC1 reader;  // the current class falls back for ".wif"
    char buffer[kEncryptPathBufferSize] = "";
    std::snprintf(buffer, sizeof buffer, "%s", Path("out.txt").c_str());
    ASSERT_EQ(reader.DecryptFile(enc.c_str(), buffer, c.password, nullptr), kEncryptOk);
    // The layout decides the output path here, not the input's extension: the current-layout files
    // are also named "data.wif", yet they go to the requested "out.txt".
    std::string expected_out = c.legacy ? Path("data.wmd") : Path("out.txt");
    EXPECT_EQ(std::string(buffer), expected_out);
    EXPECT_EQ(ReadAll(expected_out), plain);
  }
}

// Compares with files kept in the source tree, which catches a change that encryption and
// decryption make alike and a round trip cannot see.
TEST_F(EncryptTest, PinnedFixturesDecryptAndReencryptByteForByte) {
  const fs::path fixtures = fs::path(MALVIREX_TEST_FIXTURES) / "cipher";
  const Bytes plain = ReadAll(fixtures / "pinned.ini");
  ASSERT_FALSE(plain.empty());
  if (std::getenv("MALVIREX_CIPHER_KEY") != nullptr) {
    GTEST_SKIP() << "the fixtures were written under the default key";
  }

  struct Case {
    const char* file;
    const char* password;
  };
  for (const Case& c : {Case{"pinned.wenc", "Malvirex"}, Case{"pinned.wenc", "second"},
                        Case{"pinned.wif", "Legacy"}, Case{"nopass.wenc", nullptr}}) {
    SCOPED_TRACE(c.file);
    // Works on copies so that nothing is written among the fixtures. Overwriting is needed because
    // "pinned.wenc" appears twice in the list.
    fs::copy_file(fixtures / c.file, dir_ / c.file, fs::copy_options::overwrite_existing);
    DecryptedCopy copy;
    ASSERT_EQ(DecryptConfigToTempFile(Path(c.file).c_str(), c.password, &copy), kEncryptOk);
    EXPECT_EQ(ReadCopy(copy), plain);
  }

  // Encryption is deterministic: the same text, name and passwords give the
  // same bytes.
  fs::copy_file(fixtures / "pinned.ini", dir_ / "pinned.ini");
  C_EncryptNewPC1 current;
  ASSERT_EQ(current.EncryptFile(Path("pinned.ini").c_str(), Path("again.wenc").c_str(), "Malvirex",
                                nullptr),
            kEncryptOk);
  // The order of the two passwords is part of the expected bytes: the first one encrypts the body,
  // and the entries are stored in the order they were added. The source must also keep the name
  // "pinned.ini", since the header holds it.
  ASSERT_EQ(current.AddPassword(Path("again.wenc").c_str(), "Malvirex", "second"), kEncryptOk);
  EXPECT_EQ(ReadAll(Path("again.wenc")), ReadAll(fixtures / "pinned.wenc"));
  C_EncryptPC1 legacy;
  ASSERT_EQ(
      legacy.EncryptFile(Path("pinned.ini").c_str(), Path("again.wif").c_str(), "Legacy", nullptr),
      kEncryptOk);
  EXPECT_EQ(ReadAll(Path("again.wif")), ReadAll(fixtures / "pinned.wif"));
  ASSERT_EQ(current.EncryptFile(Path("pinned.ini").c_str(), Path("again2.wenc").c_str(), nullptr,
                                nullptr),
            kEncryptOk);
  EXPECT_EQ(ReadAll(Path("again2.wenc")), ReadAll(fixtures / "nopass.wenc"));
}

TEST_F(EncryptTest, HeaderInfoAndPasswordList) {
  WriteAll(Path("plain.ini"), TextBytes("[Chip]\nA=1\n"));
  // Legacy files carry no magic: any bytes read as a legacy header unless a
  // count or length breaks a limit. C4 93 is a scrambled count of 0.
  WriteAll(Path("plain.wif"), TextBytes("\xC4\x93[Chip]\nA=1\n"));
  // The first two bytes, "[C", unscramble to a count of 53407 and the next two, "hi", to a length
  // of 64172. Neither fits a file of 11 bytes, so this is no legacy header.
  WriteAll(Path("text.wif"), TextBytes("[Chip]\nA=1\n"));
  // Not "plain.WIF": on a file system that ignores case it is plain.wif.
  WriteAll(Path("upper.WIF"), TextBytes("[Chip]\nA=1\n"));
  C_EncryptNewPC1 cipher;
  std::string enc = Encrypted(cipher, "x.ini", TextBytes("body"), "first", "x.enc");
  ASSERT_EQ(cipher.AddPassword(enc.c_str(), "first", "2nd"), kEncryptOk);

  struct Case {
    std::string path;
    bool answer;
    uint16_t count;
    uint32_t size;
  };
  // A missing file answers true and leaves both outputs at 99, while a readable file without a
  // header answers false. Capital ".WIF" gets no legacy reading. For `enc` the size is 6 for
  // "first", 4 for "2nd" and 2 more.
  const Case cases[] = {
      {Path("plain.ini"), false, 99, 99},  {Path("plain.wif"), true, 0, 2},
      {Path("upper.WIF"), false, 99, 99},  {Path("text.wif"), false, 99, 99},
      {Path("missing.ini"), true, 99, 99}, {enc, true, 2, 6 + 4 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new object per case, so that no list from an earlier header can supply the answer.
    C_EncryptNewPC1 fresh;
    uint16_t count = 99;
    uint32_t size = 99;
    EXPECT_EQ(fresh.GetHeaderInfo(c.path.c_str(), &count, &size), c.answer);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(size, c.size);
  }
  EXPECT_TRUE(IsEncryptedConfigFile(enc.c_str()));
  EXPECT_FALSE(IsEncryptedConfigFile(Path("plain.ini").c_str()));
  // Follows GetHeaderInfo, which also answers true for a path it cannot read. Callers must not
  // take true as proof that the file exists.
  EXPECT_TRUE(IsEncryptedConfigFile(nullptr));

  char list[16];
  // The filler shows where writing stops.
  std::memset(list, 'z', sizeof list);
  ASSERT_EQ(cipher.GetPasswordList(enc.c_str(), list), kEncryptOk);
  // The literal is split because \0 followed by the digit 2 would be read as the single octal
  // escape \02. Eleven bytes are written, 6 + 4 + 1, one fewer than the 12 that GetHeaderInfo
  // reports, so the twelfth keeps its filler.
  EXPECT_EQ(std::string(list, 12), std::string("first\0"
                                               "2nd\0\0z",
                                               12));
  EXPECT_EQ(cipher.GetPasswordList(Path("plain.ini").c_str(), list), kEncryptBadHeader);
  EXPECT_EQ(cipher.GetPasswordList(Path("missing").c_str(), list), kEncryptCannotOpenInput);

  C_EncryptNewPC1 none;
  std::string open = Encrypted(none, "y.ini", TextBytes("b"), nullptr, "y.enc");
  std::memset(list, 'z', sizeof list);
  ASSERT_EQ(none.GetPasswordList(open.c_str(), list), kEncryptOk);
  EXPECT_EQ(std::string(list, 3), std::string("\0\0z", 3));
}

// Pairs each requested path with the path that comes back in the buffer. Passwords are compared
// with regard to case, a password of 33 characters is treated as wrong, and a missing output
// folder is an error and not created.
TEST_F(EncryptTest, DecryptResultsAndOutputPaths) {
  C_EncryptNewPC1 cipher;
  std::string enc = Encrypted(cipher, "source.ini", TextBytes("[S]\n"), "pw", "stored.bin");
  fs::create_directories(dir_ / "sub");
  struct Case {
    std::string requested;
    const char* password;
    int32_t result;
    std::string written;
  };
  const Case cases[] = {
      {"plain.txt", "pw", kEncryptOk, Path("plain.txt")},  // no folder: next to the input
      {"noext", "pw", kEncryptOk, Path("noext.ini")},      // the stored extension
      {Path("sub") + "/", "pw", kEncryptOk, Path("sub") + "/source.ini"},
      {Path("sub/named.cfg"), "pw", kEncryptOk, Path("sub/named.cfg")},
      {"", "pw", kEncryptOk, Path("source.ini")},
      {"x.txt", "PW", kEncryptWrongPassword, ""},
      {"x.txt", nullptr, kEncryptWrongPassword, ""},
      {"x.txt", "123456789012345678901234567890123", kEncryptWrongPassword, ""},
      {Path("missing/x.txt"), "pw", kEncryptCannotCreateOutput, ""},
      {std::string(300, 'a'), "pw", kEncryptCannotCreateOutput, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    char buffer[kEncryptPathBufferSize];
    std::snprintf(buffer, sizeof buffer, "%s", c.requested.c_str());
    EXPECT_EQ(cipher.DecryptFile(enc.c_str(), buffer, c.password, nullptr), c.result);
    if (c.result == kEncryptOk) {
      EXPECT_EQ(std::string(buffer), c.written);
      EXPECT_EQ(ReadAll(c.written), TextBytes("[S]\n"));
      // After a successful decryption the object's file name is the output path, no longer the
      // input or the stored source name.
      EXPECT_EQ(cipher.file_name(), c.written);
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.txt"));
  char buffer[kEncryptPathBufferSize] = "out";
  EXPECT_EQ(cipher.DecryptFile(Path("missing.enc").c_str(), buffer, "pw", nullptr),
            kEncryptCannotOpenInput);
  WriteAll(Path("plain.ini"), TextBytes("[Chip]\n"));
  EXPECT_EQ(cipher.DecryptFile(Path("plain.ini").c_str(), buffer, "pw", nullptr),
            kEncryptBadHeader);
}

// Builds current-layout headers record by record, to damage them at will.
class HeaderBuilder {
 public:
  HeaderBuilder() : bytes_{'W', 'E', 'N', 'C'} {}

  HeaderBuilder& Record(uint16_t tag, uint32_t length, int16_t check_error = 0) {
    uint16_t low = static_cast<uint16_t>(length), high = static_cast<uint16_t>(length >> 16);
    // Chosen so that the four words add up to `check_error` modulo 65536. Tag 0x0101 with length 0
    // gives 0xFEFF, which is valid; an error of 1 gives 0xFF00 and a sum of 1.
    uint16_t check = static_cast<uint16_t>(0u - tag - low - high + check_error);
    uint8_t r[8] = {uint8_t(check), uint8_t(check >> 8), uint8_t(tag),  uint8_t(tag >> 8),
                    uint8_t(low),   uint8_t(low >> 8),   uint8_t(high), uint8_t(high >> 8)};
    C_EncryptPC1 header_cipher;
    // A buffer call starts a fresh run, so each record header is encrypted by itself, as the
    // reader expects. The bytes are changed in place.
    header_cipher.EncryptBuffer(r, r, 8);
    bytes_.insert(bytes_.end(), r, r + 8);
    return *this;
  }
  // Writes text under the header key as a run of its own and adds no length. The caller states the
  // length in the record before it, which lets the two disagree on purpose.
  HeaderBuilder& Field(const std::string& text) {
    Bytes b = TextBytes(text);
    C_EncryptPC1 header_cipher;
    header_cipher.EncryptBuffer(b.data(), b.data(), static_cast<int32_t>(b.size()));
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  // Takes a value that is already scrambled and just splits it, low byte first. The caller applies
  // NOT and the mask: 33 becomes 0xFFDE ^ 0x6C3B = 0x93E5, stored as E5 93.
  HeaderBuilder& Scrambled(uint16_t stored) {
    bytes_.push_back(uint8_t(stored));
    bytes_.push_back(uint8_t(stored >> 8));
    return *this;
  }
  HeaderBuilder& Raw(const Bytes& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  Bytes bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

TEST_F(EncryptTest, DamagedHeadersAreNotValid) {
  // A real header to cut short at every length.
  C_EncryptNewPC1 writer;
  std::string enc = Encrypted(writer, "n.ini", TextBytes("body"), "pw", "n.enc");
  Bytes good = ReadAll(enc);
  // Without the 4 bytes of "body" the header is 47 bytes long. The cuts stop one short of that,
  // since a file cut right behind the end record would still have a whole header.
  const size_t header_size = good.size() - 4;

  struct Case {
    std::string name;
    Bytes bytes;
    bool valid;
  };
  // The cases sit on both sides of the limits: a name may have 255 bytes but not 256, and a
  // password of 33 is too long. Unknown tags are skipped by their length, provided that this stays
  // within the file. A password record counts its own length word, so 33 letters need 35.
  std::vector<Case> cases = {
      {"unknown tag skipped",
       HeaderBuilder().Record(0x0777, 3).Raw({1, 2, 3}).Record(0x0101, 0).bytes(), true},
      {"bad check", HeaderBuilder().Record(0x0101, 0, 1).bytes(), false},
      {"skip past end", HeaderBuilder().Record(0x0777, 1000).Record(0x0101, 0).bytes(), false},
      {"name of 256",
       HeaderBuilder().Record(0x0100, 256).Field(std::string(256, 'n')).Record(0x0101, 0).bytes(),
       false},
      {"name of 255",
       HeaderBuilder().Record(0x0100, 255).Field(std::string(255, 'n')).Record(0x0101, 0).bytes(),
       true},
      {"name beyond file", HeaderBuilder().Record(0x0100, 200).Field("short").bytes(), false},
      // Stored length 33: NOT 33 XOR mask.
      {"password of 33",
       HeaderBuilder()
           .Record(0x0201, 35)
           .Scrambled(uint16_t(~33 ^ 0x6C3B))
           .Field(std::string(33, 'p'))
           .Record(0x0101, 0)
           .bytes(),
       false},
      {"password beyond file",
       HeaderBuilder().Record(0x0201, 12).Scrambled(uint16_t(~10 ^ 0x6C3B)).Field("abc").bytes(),
       false},
      {"no end record", HeaderBuilder().Record(0x0200, 2).Scrambled(0).bytes(), false},
      {"magic only", HeaderBuilder().bytes(), false},
      {"lowercase magic", TextBytes("wenc"), false},
  };
  for (size_t cut = 0; cut < header_size; ++cut) {
    cases.push_back(
        {"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut), false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(Path("d.enc"), c.bytes);
    C_EncryptNewPC1 cipher;
    EXPECT_EQ(cipher.GetHeaderInfo(Path("d.enc").c_str(), nullptr, nullptr), c.valid);
    // The requested name has its own extension, so the 255-letter stored name plays no part in the
    // output path.
    char buffer[kEncryptPathBufferSize] = "d.out";
    // The valid headers list no password, and then the "pw" passed here is accepted without a
    // match.
    EXPECT_EQ(cipher.DecryptFile(Path("d.enc").c_str(), buffer, "pw", nullptr),
              c.valid ? kEncryptOk : kEncryptBadHeader);
  }

  // Legacy: a count larger than what follows, or a password over the limit.
  C_EncryptPC1 legacy;
  // In order: nothing at all, half a count word, a count of 3 with no entries behind it, and one
  // entry of length 40, above the limit of 32. Small values have a high byte of 0, which NOT turns
  // into 0xFF, hence 0xFF ^ 0x6C.
  for (const Bytes& bad : {Bytes{}, Bytes{0x11}, Bytes{uint8_t(~3 ^ 0x3B), uint8_t(0xFF ^ 0x6C)},
                           Bytes{uint8_t(~1 ^ 0x3B), uint8_t(0xFF ^ 0x6C), uint8_t(~40 ^ 0x3B),
                                 uint8_t(0xFF ^ 0x6C)}}) {
    WriteAll(Path("l.wif"), bad);
    EXPECT_FALSE(legacy.GetHeaderInfo(Path("l.wif").c_str(), nullptr, nullptr));
  }
}

// The first file leaves "pw" in the reader's list. Reading the second must replace that list with
// an empty one, so that the body is decrypted under the default key and not under "pw".
TEST_F(EncryptTest, LegacyObjectReusedForAFileWithoutPasswords) {
  C_EncryptPC1 cipher;
  std::string with = Encrypted(cipher, "a.ini", TextBytes("with"), "pw", "a.wif");
  std::string without = Encrypted(cipher, "b.ini", TextBytes("without"), nullptr, "b.wif");
  C_EncryptPC1 reader;
  char buffer[kEncryptPathBufferSize] = "";
  ASSERT_EQ(reader.DecryptFile(with.c_str(), buffer, "pw", nullptr), kEncryptOk);
  ASSERT_EQ(reader.DecryptFile(without.c_str(), buffer, nullptr, nullptr), kEncryptOk);
  EXPECT_EQ(ReadAll(Path("b.wmd")), TextBytes("without"));
}

TEST_F(EncryptTest, ArgumentsMayPointIntoTheObjectsOwnState) {
  // Reading a header replaces the list and the name that these point into.
  C_EncryptNewPC1 cipher;
  std::string enc = Encrypted(cipher, "own.ini", TextBytes("own"), "pw", "own.enc");
  ASSERT_TRUE(cipher.GetHeaderInfo(enc.c_str(), nullptr, nullptr));
  ASSERT_EQ(cipher.passwords().size(), 1u);
  char buffer[kEncryptPathBufferSize];
  std::snprintf(buffer, sizeof buffer, "%s", Path("own.out").c_str());
  // The password argument points into the list that reading the header replaces, so DecryptFile
  // has to copy it before it touches the file. The calls below need the same care for the input
  // path and for both passwords.
  EXPECT_EQ(cipher.DecryptFile(enc.c_str(), buffer, cipher.passwords()[0].c_str(), nullptr),
            kEncryptOk);
  // DecryptFile left the output path as the file name.
  EXPECT_EQ(cipher.EncryptFile(cipher.file_name().c_str(), Path("again.enc").c_str(),
                               cipher.passwords()[0].c_str(), nullptr),
            kEncryptOk);
  EXPECT_EQ(cipher.AddPassword(enc.c_str(), cipher.passwords()[0].c_str(), "second"), kEncryptOk);
  // Index 1 exists here because AddPassword leaves the object's own list with the new entry behind
  // the first.
  EXPECT_EQ(cipher.RemovePassword(enc.c_str(), cipher.passwords()[0].c_str(),
                                  cipher.passwords()[1].c_str()),
            kEncryptOk);
  EXPECT_EQ(ReadAll(Path("own.out")), TextBytes("own"));
}

// --- Password changes -----------------------------------------------------------

TEST_F(EncryptTest, AddAndRemovePasswords) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "current");
    std::unique_ptr<C_EncryptPC1> cipher(legacy ? new C_EncryptPC1 : new C_EncryptNewPC1);
    Bytes plain = RandomBytes(5000, 11);
    std::string enc = Encrypted(*cipher, "p.ini", plain, "A", "p.enc");
    // Decrypts and removes the result again, so that the folder listing at the end shows just the
    // files the test set up. `buffer` names the file to remove, because the legacy class ignores
    // "check.out".
    auto decrypts_with = [&](const char* password) {
      char buffer[kEncryptPathBufferSize];
      std::snprintf(buffer, sizeof buffer, "%s", Path("check.out").c_str());
      int32_t result = cipher->DecryptFile(enc.c_str(), buffer, password, nullptr);
      bool same = result == kEncryptOk && ReadAll(buffer) == plain;
      if (result == kEncryptOk) fs::remove(buffer);  // legacy files go to ".wmd"
      return same;
    };
    EXPECT_EQ(cipher->AddPassword(enc.c_str(), "B", "C"), kEncryptWrongPassword);
    EXPECT_EQ(cipher->AddPassword(enc.c_str(), "A", "B"), kEncryptOk);
    EXPECT_TRUE(decrypts_with("A"));
    EXPECT_TRUE(decrypts_with("B"));
    Bytes before = ReadAll(enc);
    // A refused duplicate must not rewrite the file, so its bytes are compared before and after.
    EXPECT_EQ(cipher->AddPassword(enc.c_str(), "A", "B"), kEncryptCannotOpenInput);
    EXPECT_EQ(ReadAll(enc), before);
    EXPECT_EQ(cipher->RemovePassword(enc.c_str(), "A", "A"), kEncryptPasswordNotFound);
    EXPECT_EQ(cipher->RemovePassword(enc.c_str(), "B", "B"), kEncryptWrongPassword);
    EXPECT_EQ(cipher->RemovePassword(enc.c_str(), "A", "B"), kEncryptOk);
    EXPECT_FALSE(decrypts_with("B"));
    EXPECT_TRUE(decrypts_with("A"));
    // Once removed, "B" is reported as unknown, which shows that the change reached the file.
    EXPECT_EQ(cipher->RemovePassword(enc.c_str(), "A", "B"), kEncryptPasswordNotFound);
    EXPECT_EQ(cipher->AddPassword(Path("missing").c_str(), "A", "B"), kEncryptCannotOpenInput);
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"p.enc", "p.ini"}));
  }
}

TEST_F(EncryptTest, AddPasswordToAFileWithoutPasswordReencryptsIt) {
  C_EncryptNewPC1 cipher;
  Bytes plain = RandomBytes(3000, 5);
  std::string enc = Encrypted(cipher, "chip.ini", plain, nullptr, "chip.enc");
  EXPECT_EQ(cipher.RemovePassword(enc.c_str(), "x", "y"), kEncryptOk);
  // The first argument is not checked, as there is no password to compare it with. The call
  // returns kEncryptCannotOpenInput although the file is re-encrypted under "New", which the next
  // two decryptions show.
  EXPECT_EQ(cipher.AddPassword(enc.c_str(), "ignored", "New"), kEncryptCannotOpenInput);
  char buffer[kEncryptPathBufferSize];
  // Joining an empty name adds a trailing separator, so the path counts as a folder and the stored
  // source name fills in the rest.
  std::snprintf(buffer, sizeof buffer, "%s", (dir_ / "").string().c_str());
  // The same buffer goes into the next call, so a refused decryption must leave the requested
  // folder in it.
  EXPECT_EQ(cipher.DecryptFile(enc.c_str(), buffer, nullptr, nullptr), kEncryptWrongPassword);
  ASSERT_EQ(cipher.DecryptFile(enc.c_str(), buffer, "New", nullptr), kEncryptOk);
  // The stored source name survives the re-encryption.
  EXPECT_EQ(std::string(buffer), Path("chip.ini"));
  EXPECT_EQ(ReadAll(buffer), plain);
  EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"chip.enc", "chip.ini"}));
}

// --- Faults ---------------------------------------------------------------------

class FaultyOs : public malvirex::OsWrapper {
 public:
  bool fail_rename = false;
  bool fail_temp = false;
  // Writes fail once this many bytes have gone through (a full disk).
  int64_t write_budget = -1;
  std::string temp_folder;

  bool CommitReplacement(void* file) override {
    if (!fail_rename) return OsWrapper::CommitReplacement(file);
    OsWrapper::AbandonReplacement(file);
    return false;
  }
  void* CreateReplacement(const char* target) override {
    return fail_temp ? nullptr : OsWrapper::CreateReplacement(target);
  }
  void* CreateScratchFile(const char* folder) override {
    return fail_temp ? nullptr : OsWrapper::CreateScratchFile(folder);
  }
  uint32_t WriteBlock(void* file, const void* data, uint32_t size) override {
    if (write_budget < 0) return OsWrapper::WriteBlock(file, data, size);
    uint32_t allowed = static_cast<uint32_t>(std::min<int64_t>(size, write_budget));
    write_budget -= allowed;
    return allowed == 0 ? 0 : OsWrapper::WriteBlock(file, data, allowed);
  }
  std::string TempFolder() override {
    return temp_folder.empty() ? OsWrapper::TempFolder() : temp_folder;
  }
};

// A change is written to a separate file that takes the original's place at the end, so a fault at
// any earlier point leaves the old file whole. A failed start or write gives
// kEncryptCannotCreateTemp, and a failed final step gives kEncryptCannotCreateOutput.
TEST_F(EncryptTest, FailedPasswordChangesKeepTheOriginal) {
  struct Case {
    const char* name;
    bool rename;
    bool temp;
    int64_t budget;
    bool file_has_password;
    int32_t result;
  };
  const Case cases[] = {
      {"rename fails", true, false, -1, true, kEncryptCannotCreateOutput},
      {"no temporary file", false, true, -1, true, kEncryptCannotCreateTemp},
      {"disk full in header", false, false, 10, true, kEncryptCannotCreateTemp},
      {"disk full in body", false, false, 70000, true, kEncryptCannotCreateTemp},
      {"rename fails, re-encryption", true, false, -1, false, kEncryptCannotCreateOutput},
      {"disk full, re-encryption", false, false, 100, false, kEncryptCannotCreateTemp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C_EncryptNewPC1 cipher;
    std::string enc = Encrypted(cipher, "f.ini", RandomBytes(200000, 9),
                                c.file_has_password ? "A" : nullptr, "f.enc");
    Bytes before = ReadAll(enc);
    FaultyOs os;
    os.fail_rename = c.rename;
    os.fail_temp = c.temp;
    os.write_budget = c.budget;
    {
      // The faults apply inside this block alone; the encrypted file was already written through
      // the real wrapper.
      malvirex::ScopedOsOverride override_os(os);
      EXPECT_EQ(cipher.AddPassword(enc.c_str(), "A", "B"), c.result);
      if (c.file_has_password) {
        // An unknown password is noticed before anything is written, so the faults do not affect
        // the result. A file without a password would answer kEncryptOk, hence the condition.
        EXPECT_EQ(cipher.RemovePassword(enc.c_str(), "A", "A2"), kEncryptPasswordNotFound);
      }
    }
    EXPECT_EQ(ReadAll(enc), before);
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"f.enc", "f.ini"}));
  }
}

TEST_F(EncryptTest, DiskFullWhileEncryptingOrDecrypting) {
  C_EncryptNewPC1 cipher;
  WriteAll(Path("big.ini"), RandomBytes(300000, 1));
  std::string enc = Encrypted(cipher, "big.ini", ReadAll(Path("big.ini")), "pw", "big.enc");
  FaultyOs os;
  os.write_budget = 1000;
  malvirex::ScopedOsOverride override_os(os);
  EXPECT_EQ(cipher.EncryptFile(Path("big.ini").c_str(), Path("new.enc").c_str(), "pw", nullptr),
            kEncryptCannotCreateOutput);
  // The previous run used up the budget. It is set again so that decryption also fails partway and
  // not at its first write.
  os.write_budget = 1000;
  char buffer[kEncryptPathBufferSize];
  std::snprintf(buffer, sizeof buffer, "%s", Path("big.out").c_str());
  EXPECT_EQ(cipher.DecryptFile(enc.c_str(), buffer, "pw", nullptr), kEncryptCannotCreateOutput);
  // Neither "new.enc" nor "big.out" exists: a run that fails partway leaves no partial output.
  EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"big.enc", "big.ini"}));
}

TEST_F(EncryptTest, InPlaceRunsAndFailedRunsKeepTheirFiles) {
  // Encrypting a file onto itself reads it whole before it is replaced.
  C_EncryptNewPC1 cipher;
  const Bytes plain = RandomBytes(70000, 7);
  WriteAll(Path("same.ini"), plain);
  ASSERT_EQ(cipher.EncryptFile(Path("same.ini").c_str(), Path("same.ini").c_str(), "pw", nullptr),
            kEncryptOk);
  EXPECT_NE(ReadAll(Path("same.ini")), plain);
  // DecryptFileTo takes the exact output path as constant text, so no stored name or extension is
  // applied and nothing is written back to the caller.
  ASSERT_EQ(cipher.DecryptFileTo(Path("same.ini").c_str(), Path("same.ini").c_str(), "pw", nullptr),
            kEncryptOk);
  EXPECT_EQ(ReadAll(Path("same.ini")), plain);
  EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"same.ini"}));

  // A run that fails on the way leaves an existing target as it was.
  WriteAll(Path("old.enc"), Bytes{1, 2, 3});
  FaultyOs os;
  os.write_budget = 1000;
  malvirex::ScopedOsOverride override_os(os);
  EXPECT_EQ(cipher.EncryptFile(Path("same.ini").c_str(), Path("old.enc").c_str(), "pw", nullptr),
            kEncryptCannotCreateOutput);
  EXPECT_EQ(ReadAll(Path("old.enc")), (Bytes{1, 2, 3}));
  EXPECT_EQ(ReadAll(Path("same.ini")), plain);
  EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"old.enc", "same.ini"}));
}

// --- The INI engine's entry -----------------------------------------------------

TEST_F(EncryptTest, DecryptToTemporaryFile) {
  fs::create_directories(dir_ / "tmp");
  FaultyOs os;
  os.temp_folder = Path("tmp") + "/";
  malvirex::ScopedOsOverride override_os(os);
  C_EncryptNewPC1 cipher;
  std::string enc = Encrypted(cipher, "db.ini", TextBytes("[DB]\nK=1\n"), "KQ", "db.enc");
  C_EncryptPC1 legacy;
  std::string wif = Encrypted(legacy, "old.ini", TextBytes("[OLD]\n"), "KQ", "old.wif");
  WriteAll(Path("plain.ini"), TextBytes("[P]\n"));

  struct Case {
    std::string path;
    const char* password;
    int32_t result;
    std::string text;
  };
  const Case cases[] = {
      {enc, "KQ", kEncryptOk, "[DB]\nK=1\n"},
      {wif, "KQ", kEncryptOk, "[OLD]\n"},
      {enc, "wrong", kEncryptWrongPassword, ""},
      {Path("missing.ini"), "KQ", kEncryptCannotOpenInput, ""},
      {Path("plain.ini"), "KQ", kEncryptBadHeader, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    {
      DecryptedCopy copy;
      EXPECT_EQ(DecryptConfigToTempFile(c.path.c_str(), c.password, &copy), c.result);
      if (c.result == kEncryptOk) {
        // Unnamed (Windows: delete-on-close), so that no plain text can
        // outlive the process.
#if !defined(_WIN32)
        EXPECT_TRUE(FolderEntries(dir_ / "tmp").empty());
#endif
        EXPECT_EQ(ReadCopy(copy), TextBytes(c.text));
      }
    }
    EXPECT_TRUE(FolderEntries(dir_ / "tmp").empty());
  }
  // Nothing lands beside the database files (no ".wmd" next to a legacy file).
  EXPECT_FALSE(fs::exists(dir_ / "old.wmd"));

  os.fail_temp = true;
  DecryptedCopy copy;
  EXPECT_EQ(DecryptConfigToTempFile(enc.c_str(), "KQ", &copy), kEncryptCannotCreateOutput);
}

// Stores begin, percentages and end in a single list, with -1 and -2 as markers, so that the order
// of the calls can be tested.
class RecordingProgress : public I_EncryptProgress {
 public:
  void OnBegin() override { events.push_back(-1); }
  void OnProgress(int32_t percent) override { events.push_back(percent); }
  void OnEnd() override { events.push_back(-2); }
  std::vector<int32_t> events;
};

TEST_F(EncryptTest, ProgressReports) {
  for (size_t size : {size_t{0}, size_t{7}, size_t{100000}}) {
    SCOPED_TRACE(size);
    C_EncryptNewPC1 cipher;
    WriteAll(Path("p.ini"), RandomBytes(size, 2));
    RecordingProgress enc_progress;
    ASSERT_EQ(
        cipher.EncryptFile(Path("p.ini").c_str(), Path("p.enc").c_str(), nullptr, &enc_progress),
        kEncryptOk);
    RecordingProgress dec_progress;
    char buffer[kEncryptPathBufferSize];
    std::snprintf(buffer, sizeof buffer, "%s", Path("p.out").c_str());
    ASSERT_EQ(cipher.DecryptFile(Path("p.enc").c_str(), buffer, nullptr, &dec_progress),
              kEncryptOk);
    for (const std::vector<int32_t>& events : {enc_progress.events, dec_progress.events}) {
      // ASSERT stops here because the index `events.size() - 2` below needs at least two entries.
      ASSERT_GE(events.size(), 3u);
      EXPECT_EQ(events.front(), -1);
      EXPECT_EQ(events[events.size() - 2], 100);
      EXPECT_EQ(events.back(), -2);
      // Percentages must grow strictly, but the loop leaves out the closing 100, which may repeat
      // a 100 already reported for the last byte.
      for (size_t n = 2; n + 2 < events.size(); ++n) EXPECT_GT(events[n], events[n - 1]);
      if (size == 0) {
        EXPECT_EQ(events, (std::vector<int32_t>{-1, 100, -2}));
      }
      if (size == 100000) {
        // A body this long passes through nearly every whole percentage. The bound is a little
        // below the full number of events, as float rounding may lose one.
        EXPECT_GE(events.size(), 100u);
      }
    }
  }
}

}  // namespace

}  // namespace malvirex
