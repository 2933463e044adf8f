// The loader against a plain line-by-line reading of the file syntax, on
// random files: short lines take the loader's fast path, long ones its
// piece splitting, and both must agree with the plain reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "config/ini_file.h"
#include "config/symbol_table.h"
#include "os/os.h"

namespace malvirex {

namespace {

namespace fs = std::filesystem;

struct Parsed {
  std::vector<std::string> section_names;                // first spelling, file order
  std::vector<std::map<std::string, std::string>> keys;  // by section index
};

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void ParsePieceReference(std::string piece, int* current, Parsed* out) {
  piece = piece.substr(0, piece.find('\0'));
  piece = piece.substr(0, piece.find(';'));
  size_t begin = 0;
  size_t end = piece.size();
  while (begin < end && IsTrimmed(piece[begin])) ++begin;
  while (end > begin && IsTrimmed(piece[end - 1])) --end;
  const std::string line = piece.substr(begin, end - begin);
  if (line.empty()) return;
  if (line.front() == '[' && line.back() == ']') {
    size_t name_begin = line.find_first_not_of('[');
    size_t name_end = line.size();
    while (name_end > name_begin && line[name_end - 1] == ']') --name_end;
    const std::string name = line.substr(name_begin, name_end - name_begin);
    for (size_t i = 0; i < out->section_names.size(); ++i) {
      if (Upper(out->section_names[i]) == Upper(name)) {
        *current = static_cast<int>(i);
        return;
      }
    }
    out->section_names.push_back(name);
    out->keys.emplace_back();
    *current = static_cast<int>(out->section_names.size() - 1);
    return;
  }
  const size_t equals = line.find('=');
  if (equals == std::string::npos || *current < 0) return;
  size_t key_end = equals;
  while (key_end > 0 && IsBlank(line[key_end - 1])) --key_end;
  size_t value_begin = equals + 1;
  while (value_begin < line.size() && IsBlank(line[value_begin])) ++value_begin;
  out->keys[static_cast<size_t>(*current)][line.substr(0, key_end)] = line.substr(value_begin);
}

// Lines end at LF, a CR right before it being part of the line end; each
// line with its LF is read in pieces of at most 2079 bytes.
Parsed ParseReference(const std::string& written) {
#ifdef _WIN32
  // The engine opens files as text, and the Windows C runtime reads each CR
  // LF of a text file as LF (a CR before another CR stays): the reading sees
  // the file after that translation.
  std::string text;
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n') continue;
    text += written[i];
  }
#else
  const std::string& text = written;
#endif
  Parsed out;
  int current = -1;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t lf = text.find('\n', pos);
    std::string line;
    if (lf == std::string::npos) {
      line = text.substr(pos);
      pos = text.size();
    } else {
      line = text.substr(pos, lf - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      line += '\n';
      pos = lf + 1;
    }
    for (size_t at = 0; at < line.size(); at += 2079) {
      ParsePieceReference(line.substr(at, 2079), &current, &out);
    }
  }
  return out;
}

// Keys spelled in lower case only, so that the table's case rule (keys
// differing only in case may or may not be one key) does not come in.
std::string RandomText(std::mt19937& rng) {
  static const char kAlphabet[] = {'a', 'b',  'c',  '1',  '=', ' ', '\t', ';', '[',
                                   ']', '\r', '\n', '\0', 'x', 'y', '=',  ' ', 'A'};
  std::string text;
  const int lines = 1 + static_cast<int>(rng() % 60);
  for (int i = 0; i < lines; ++i) {
    const uint32_t kind = rng() % 10;
    if (kind == 0) {
      text += "[s" + std::to_string(rng() % 4) + "]";
    } else if (kind == 1) {
      text += std::string(rng() % 3 == 0 ? " [" : "[") + "S" + std::to_string(rng() % 4) + "]]\t";
    } else {
      size_t length = rng() % 70;
      if (rng() % 25 == 0) {
        // Long lines without comments, so that where pieces are cut shows
        // in the keys and values they give.
        static const char kLong[] = {'a', 'b', 'c', '=', ' ', 'x', '1', '['};
        length = 2060 + rng() % 2200;
        for (size_t j = 0; j < length; ++j) text += kLong[rng() % sizeof(kLong)];
        length = 0;
      }
      for (size_t j = 0; j < length; ++j) {
        char c = kAlphabet[rng() % sizeof(kAlphabet)];
        if (c == '\n' && rng() % 2 == 0) c = 'z';
        if (c == 'A') c = 'k';
        text += c;
      }
    }
    text += rng() % 3 == 0 ? "\r\n" : "\n";
  }
  if (rng() % 2 == 0) text.pop_back();
  return text;
}

// Reads files as a C runtime may deliver them: in short pieces, or (files
// opened as text, as the engine opens them) without their size being known
// before the reading starts.
class ReadingOs : public OsWrapper {
 public:
  void* OpenFile(const char* path, FileMode mode) override {
    void* file = OsWrapper::OpenFile(path, mode);
    text_file = mode == FileMode::kReadText ? file : nullptr;
    return file;
  }
  int64_t Tell(void* file) override {
    return unknown_size && file == text_file ? -1 : OsWrapper::Tell(file);
  }
  uint32_t ReadBlock(void* file, void* buffer, uint32_t size) override {
    return OsWrapper::ReadBlock(file, buffer, short_reads ? std::min<uint32_t>(size, 4093) : size);
  }

  bool unknown_size = false;
  bool short_reads = false;
  void* text_file = nullptr;
};

void ExpectLoadedAs(const std::string& path, const Parsed& expected) {
  C_CUIniFile ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  ASSERT_EQ(ini.GetSectionCount(), static_cast<int32_t>(expected.section_names.size()));
  for (size_t s = 0; s < expected.section_names.size(); ++s) {
    const std::string& name = expected.section_names[s];
    EXPECT_EQ(ini.GetSectionName(static_cast<int32_t>(s)), name);
    EXPECT_EQ(ini.GetKeyCount(name.c_str()), static_cast<int32_t>(expected.keys[s].size()))
        << "section [" << name << "]";
    for (const auto& [key, value] : expected.keys[s]) {
      const char* read = ini.GetString(name.c_str(), key.c_str(), 0, 0);
      ASSERT_NE(read, nullptr) << "[" << name << "] " << key;
      EXPECT_EQ(read, value) << "[" << name << "] " << key;
    }
  }
}

TEST(IniParseDifferentialTest, RandomFilesReadAsThePlainLineReadingDoes) {
  const fs::path dir = fs::temp_directory_path() /
                       ("ini_parse_differential_" +
                        std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(dir);
  const std::string path = (dir / "random.ini").string();
  ReadingOs os;
  ScopedOsOverride override(os);
  std::mt19937 rng(2024);
  for (int round = 0; round < 308; ++round) {
    std::string text = RandomText(rng);
    // The last rounds are large enough to be read in several parts, with
    // lines and pieces cut at their ends; the last two are held in blocks
    // of the system's own.
    const size_t large = round >= 306 ? size_t{2300} << 10 : size_t{900} << 10;
    while (round >= 300 && text.size() < large) text += RandomText(rng);
    {
      std::ofstream file(path, std::ios::binary);
      file << text;
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const Parsed expected = ParseReference(text);
    ExpectLoadedAs(path, expected);
    if (round < 300) continue;
    // The same file read in short pieces, then in blocks of a guessed size
    // that each start with the line the one before cut off.
    for (const bool unknown_size : {false, true}) {
      SCOPED_TRACE(unknown_size ? "size unknown" : "short reads");
      os.unknown_size = unknown_size;
      os.short_reads = !unknown_size;
      ExpectLoadedAs(path, expected);
    }
    os.unknown_size = os.short_reads = false;
  }
  fs::remove_all(dir);
}

TEST(IniParseDifferentialTest, PaddedHashEqualsThePlainHash) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    const size_t length = rng() % 40;
    std::string text(length + 12, '\0');
    for (char& c : text) c = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : 'a' + rng() % 26);
    if (rng() % 2 == 0) {
      for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(text[i] & 0x7F);
    }
    SCOPED_TRACE("length " + std::to_string(length));
    ASSERT_EQ(SymbolHashPadded(text.data(), length), SymbolHash(text.data(), length));
  }
}

// Keys as the loader hands them over: each followed by exactly the 16 bytes
// the batch may read (holding garbage with high bits set, which must not
// leak into a hash), in separate allocations so that a read past them is
// caught.
TEST(IniParseDifferentialTest, PaddedBatchEqualsThePlainHash) {
  constexpr size_t kPadding = 16;
  std::mt19937 rng(11);
  struct Kind {
    const char* name;
    int high_one_in;  // one byte in so many is random (any of 256); 0: none
    bool with_nul;
  };
  const Kind kinds[] = {{"letters", 0, false},
                        {"some high bytes", 4, false},
                        {"all random", 1, false},
                        {"letters and NUL", 0, true},
                        {"high bytes and NUL", 3, true}};
  auto make_key = [&](size_t length, const Kind& kind) {
    std::vector<char> text(length + kPadding);
    for (size_t i = 0; i < length; ++i) {
      text[i] = static_cast<char>(
          kind.high_one_in != 0 && rng() % kind.high_one_in == 0 ? rng() % 256 : 'A' + rng() % 58);
      if (kind.with_nul && rng() % 5 == 0) text[i] = '\0';
    }
    for (size_t i = length; i < text.size(); ++i) text[i] = static_cast<char>(0x80 | rng());
    return text;
  };
  auto check = [](const std::vector<std::vector<char>>& texts, const std::vector<size_t>& lengths) {
    std::vector<const char*> keys;
    for (const auto& text : texts) keys.push_back(text.data());
    std::vector<uint32_t> hashes(keys.size() + 1, 0xDEADBEEFu);
    SymbolHashPaddedBatch(keys.data(), lengths.data(), keys.size(), hashes.data());
    for (size_t i = 0; i < keys.size(); ++i) {
      SCOPED_TRACE("key " + std::to_string(i) + " of length " + std::to_string(lengths[i]));
      EXPECT_EQ(hashes[i], SymbolHash(keys[i], lengths[i]));
    }
    EXPECT_EQ(hashes.back(), 0xDEADBEEFu) << "written past the batch";
  };

  // Every length up to 64 in every lane of a full batch of eight and of a
  // half one.
  for (const Kind& kind : kinds) {
    for (size_t length = 0; length <= 64; ++length) {
      SCOPED_TRACE(std::string(kind.name) + ", length " + std::to_string(length));
      for (const size_t count : {size_t{8}, size_t{3}}) {
        std::vector<std::vector<char>> texts;
        for (size_t i = 0; i < count; ++i) texts.push_back(make_key(length, kind));
        check(texts, std::vector<size_t>(count, length));
      }
    }
  }

  // Batches of 0 to 20 keys of mixed lengths and kinds, long ones included.
  const size_t long_lengths[] = {47, 48, 49, 100, 1000, 4099};
  for (int round = 0; round < 400; ++round) {
    const size_t count = static_cast<size_t>(round % 21);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(count) + " keys");
    std::vector<std::vector<char>> texts;
    std::vector<size_t> lengths;
    for (size_t i = 0; i < count; ++i) {
      const size_t length = rng() % 8 == 0 ? long_lengths[rng() % 6] : rng() % 30;
      texts.push_back(make_key(length, kinds[rng() % 5]));
      lengths.push_back(length);
    }
    check(texts, lengths);
  }

  // Keys inside one block of text, as the loader keeps them: each key's
  // padding is the text of the next ones.
  std::string block;
  std::vector<size_t> offsets;
  std::vector<size_t> lengths;
  for (int i = 0; i < 40; ++i) {
    const std::string key = "Key" + std::string(rng() % 20, static_cast<char>('a' + i % 26)) +
                            (i % 3 == 0 ? "\xE9\xFF" : "") + std::to_string(i);
    offsets.push_back(block.size());
    lengths.push_back(key.size());
    block += key + '\0';
  }
  block.append(kPadding, '\x80');
  std::vector<const char*> keys;
  for (size_t offset : offsets) keys.push_back(block.data() + offset);
  std::vector<uint32_t> hashes(keys.size());
  SymbolHashPaddedBatch(keys.data(), lengths.data(), keys.size(), hashes.data());
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE("block key " + std::to_string(i));
    EXPECT_EQ(hashes[i], SymbolHash(keys[i], lengths[i]));
  }
}

}  // namespace

}  // namespace malvirex
