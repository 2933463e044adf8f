// The digest `diff` compares answers by, against published BLAKE2b-256
// values (as Python's hashlib.blake2b(text, digest_size=32) gives them), at
// the lengths where the last block is empty, partial, full and one past.
#include "base/digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Hex(const chipdb::Digest& digest) {
  std::string text;
  for (uint8_t byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

TEST(DigestTest, MatchesBlake2b256) {
  std::string bytes;
  for (int copy = 0; copy < 3; ++copy) {
    for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  }
  struct Case {
    std::string text;
    const char* digest;
  } cases[] = {
      {"", "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8"},
      {"abc", "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319"},
      {std::string(127, 'a'), "59e2f1aba240f20aa591016f5ef429990bc9c2131dcd0d30f0ffd75ed18f317d"},
      {std::string(128, 'a'), "ae2aa48507885c4c950fb809b2076f959cde9f8ea6da260d9a3587df33dac450"},
      {std::string(129, 'a'), "2f64744a6de0d2c0b56e64cf6e29a5aaa255010d415d51c75ccc82f73dccd865"},
      {bytes, "b8007121274217790e2923e0ad7027986e5a99d5531ef6ae7d294140fc81615d"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(chipdb::TextDigest(c.text)), c.digest) << c.text.size() << " bytes";
  }
}

}  // namespace
