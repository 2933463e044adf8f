#include "config/encrypt.h"

#include <algorithm>
#include <cstring>

#include "config/encrypt_stream.h"
#include "config/pc1.h"
#include "os/os.h"
#include "os/path_logic.h"
#include "os/settings.h"

namespace malvirex {

namespace {

// Counts and lengths are stored as (NOT value) XOR kScrambleMask. Fixed for
// good: files written with another mask cannot be read.
constexpr uint16_t kScrambleMask = 0x6C3B;

constexpr uint16_t kTagName = 0x0100;
constexpr uint16_t kTagEnd = 0x0101;
constexpr uint16_t kTagCount = 0x0200;
constexpr uint16_t kTagPassword = 0x0201;
constexpr char kMagic[4] = {'W', 'E', 'N', 'C'};
constexpr size_t kMaxKeyText = 255;

// The key every existing database file was written with.
constexpr char kDefaultKeyText[] = "QxTrvLmaPoKez";

// Read once: the key may come from the process environment so that it need
// not live in the binary, but it must not change under files already open.
const std::string& ConfiguredKeyText() {
  static const std::string key = [] {
    std::string value = malvirex::ReadSetting("MALVIREX_CIPHER_KEY", kDefaultKeyText);
    return value.size() > kMaxKeyText ? std::string(kDefaultKeyText) : value;
  }();
  return key;
}

size_t Length(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

bool PasswordTooLong(const char* text) {
  return Length(text) > static_cast<size_t>(kEncryptMaxPassword);
}

using malvirex::PathParts;

PathParts SplitPath(const char* path) {
  return malvirex::SplitPath(path == nullptr ? std::string_view() : std::string_view(path));
}

bool CopyToBuffer(const std::string& text, char* buffer) {
  if (text.size() >= static_cast<size_t>(kEncryptPathBufferSize)) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

void PutWord(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetWord(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }

uint16_t Scramble(uint16_t value) { return static_cast<uint16_t>(~value ^ kScrambleMask); }
uint16_t Unscramble(uint16_t stored) { return static_cast<uint16_t>(~(stored ^ kScrambleMask)); }

// Progress as the cipher has always reported it: a single-precision running
// sum of 100 / R per byte, reported whenever its whole part grows.
class ProgressMeter {
 public:
  ProgressMeter(I_EncryptProgress* sink, uint64_t total) : sink_(sink) {
    if (sink_ == nullptr) return;
    if (total > 0) step_ = 100.0f / static_cast<float>(total);
    sink_->OnBegin();
  }

  void Advance(size_t bytes) {
    if (sink_ == nullptr) return;
    for (size_t n = 0; n < bytes; ++n) {
      sum_ += step_;
      // Compared as float: the sum never exceeds a few hundred, so the
      // conversion is exact and cannot overflow.
      if (sum_ >= static_cast<float>(reported_ + 1)) {
        reported_ = static_cast<int32_t>(sum_);
        sink_->OnProgress(reported_);
      }
    }
  }

  void Finish() {
    if (sink_ == nullptr) return;
    sink_->OnProgress(100);
    sink_->OnEnd();
  }

 private:
  I_EncryptProgress* sink_;
  float step_ = 0.0f;
  float sum_ = 0.0f;
  int32_t reported_ = 0;
};

// A copy of a text argument. Callers may pass this object's own password or
// file name, which reading a header replaces; every operation works on copies.
class TextArg {
 public:
  explicit TextArg(const char* text) : given_(text != nullptr), text_(given_ ? text : "") {}
  const char* get() const { return given_ ? text_.c_str() : nullptr; }

 private:
  bool given_;
  std::string text_;
};

// Bodies move in blocks several times the stream's own buffer: the first read
// drains what the header left buffered and every later one goes straight from
// the file into the block. A block the size of that buffer would be copied
// through it on every read, the header's leftover shifting each one.
constexpr size_t kBodyBlock = 256 * 1024;

enum class BodyWork { kEncipher, kDecipher };

// Runs the rest of `in` through the cipher into `out` block by block.
void ProcessBody(EncryptStream& in, EncryptStream& out, BodyWork work, const std::string& key,
                 I_EncryptProgress* progress) {
  ProgressMeter meter(progress, in.Remaining());
  Pc1Run run(key);
  std::vector<uint8_t> block(kBodyBlock);
  for (;;) {
    size_t got = in.Read(block.data(), block.size());
    if (got == 0) break;
    if (work == BodyWork::kEncipher) {
      run.Encrypt(block.data(), block.data(), got);
    } else {
      run.Decrypt(block.data(), block.data(), got);
    }
    out.Write(block.data(), got);
    meter.Advance(got);
    if (out.failed()) return;
  }
  meter.Finish();
}

// Deciphers under one key and enciphers under another, without the plain
// text ever reaching a file.
void RecipherBody(EncryptStream& in, EncryptStream& out, const std::string& old_key,
                  const std::string& new_key) {
  Pc1Run decipher(old_key);
  Pc1Run encipher(new_key);
  std::vector<uint8_t> block(kBodyBlock);
  for (;;) {
    size_t got = in.Read(block.data(), block.size());
    if (got == 0) break;
    decipher.Decrypt(block.data(), block.data(), got);
    encipher.Encrypt(block.data(), block.data(), got);
    out.Write(block.data(), got);
    if (out.failed()) break;
  }
  std::fill(block.begin(), block.end(), uint8_t{0});
}

void CopyBody(EncryptStream& in, EncryptStream& out) {
  std::vector<uint8_t> block(kBodyBlock);
  for (;;) {
    size_t got = in.Read(block.data(), block.size());
    if (got == 0) break;
    out.Write(block.data(), got);
    if (out.failed()) break;
  }
}

// Every file the cipher writes over is replaced as a whole: the new content
// goes to a file of its own and takes the target's place only once complete.
// The target may be the very file being read (a file encrypted in place), and
// an existing target must survive a failed run, or a killed process, byte
// for byte.
class ReplacementFile {
 public:
  explicit ReplacementFile(const char* target) : target_(target != nullptr ? target : "") {}
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() {
    stream_.reset();
    if (handle_ != nullptr) malvirex::GetOs().AbandonReplacement(handle_);
  }

  // Null when no new content can be started for the target.
  EncryptStream* Open() {
    if (target_.empty()) return nullptr;
    handle_ = malvirex::GetOs().CreateReplacement(target_.c_str());
    if (handle_ == nullptr) return nullptr;
    stream_ = EncryptStream::WritingTo(handle_);
    return stream_.get();
  }

  // False, and the target untouched, when a write failed.
  bool Written() { return stream_->Close(); }

  // Puts the new content in the target's place. Every stream on the target
  // must be closed first: Windows renames over no open file.
  bool Commit() {
    stream_.reset();
    void* handle = handle_;
    handle_ = nullptr;
    return malvirex::GetOs().CommitReplacement(handle);
  }

 private:
  std::string target_;
  void* handle_ = nullptr;
  std::unique_ptr<EncryptStream> stream_;
};

}  // namespace

// ---------------------------------------------------------------------------
// C_EncryptPC1

C_EncryptPC1::C_EncryptPC1() : header_key_(ConfiguredKeyText()) {}

C_EncryptPC1::~C_EncryptPC1() = default;

void C_EncryptPC1::Release() { delete this; }

void C_EncryptPC1::EncipherField(uint8_t* data, size_t length) const {
  Pc1Run(header_key_).Encrypt(data, data, length);
}

void C_EncryptPC1::DecipherField(uint8_t* data, size_t length) const {
  Pc1Run(header_key_).Decrypt(data, data, length);
}

void C_EncryptPC1::EncryptBuffer(const void* source, void* destination, int32_t length) {
  if (length <= 0 || source == nullptr || destination == nullptr) return;
  Pc1Run(header_key_)
      .Encrypt(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination),
               static_cast<size_t>(length));
}

void C_EncryptPC1::DecryptBuffer(const void* source, void* destination, int32_t length) {
  if (length <= 0 || source == nullptr || destination == nullptr) return;
  Pc1Run(header_key_)
      .Decrypt(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination),
               static_cast<size_t>(length));
}

int32_t C_EncryptPC1::OpenAndReadHeader(const char* path, std::unique_ptr<EncryptStream>* file) {
  *file = EncryptStream::OpenForReading(path);
  if (*file == nullptr) return kEncryptCannotOpenInput;
  if (!ReadHeader(**file)) {
    file->reset();
    return kEncryptBadHeader;
  }
  return kEncryptOk;
}

bool C_EncryptPC1::ReadHeader(EncryptStream& file) {
  uint8_t word[2];
  if (!file.ReadExact(word, 2)) return false;
  uint16_t count = Unscramble(GetWord(word));
  // A file without passwords clears the list too, so that one object can
  // read several files in turn without carrying passwords over.
  passwords_.clear();
  for (uint16_t n = 0; n < count; ++n) {
    if (!file.ReadExact(word, 2)) return false;
    uint16_t length = Unscramble(GetWord(word));
    if (length > kEncryptMaxPassword) return false;
    uint8_t text[kEncryptMaxPassword];
    if (!file.ReadExact(text, length)) return false;
    DecipherField(text, length);
    passwords_.emplace_back(reinterpret_cast<const char*>(text), length);
  }
  return true;
}

void C_EncryptPC1::WritePasswordCount(EncryptStream& file, uint16_t count) {
  uint8_t word[2];
  PutWord(word, Scramble(count));
  file.Write(word, 2);
}

void C_EncryptPC1::WritePassword(EncryptStream& file, const char* text) {
  // Callers check the limit first; the cut only keeps a stray call in bounds.
  size_t length = std::min(Length(text), static_cast<size_t>(kEncryptMaxPassword));
  uint8_t field[2 + kEncryptMaxPassword];
  PutWord(field, Scramble(static_cast<uint16_t>(length)));
  if (length > 0) std::memcpy(field + 2, text, length);
  EncipherField(field + 2, length);
  file.Write(field, 2 + length);
}

bool C_EncryptPC1::WriteHeader(EncryptStream& file) {
  WritePasswordCount(file, static_cast<uint16_t>(passwords_.size()));
  for (const std::string& password : passwords_) WritePassword(file, password.c_str());
  return true;
}

void C_EncryptPC1::MakeOutputPath(const char* input_path, const char* /*requested_path*/,
                                  char* result) {
  PathParts input = SplitPath(input_path);
  CopyToBuffer(input.drive + input.folder + input.name + ".wmd", result);
}

bool C_EncryptPC1::GetHeaderInfo(const char* path, uint16_t* password_count, uint32_t* list_size) {
  TextArg path_copy(path);
  path = path_copy.get();
  std::unique_ptr<EncryptStream> file = EncryptStream::OpenForReading(path);
  if (file == nullptr) return true;
  if (!ReadHeader(*file)) return false;
  uint32_t size = 2;
  for (const std::string& password : passwords_) size += static_cast<uint32_t>(password.size()) + 1;
  if (password_count != nullptr) *password_count = static_cast<uint16_t>(passwords_.size());
  if (list_size != nullptr) *list_size = size;
  return true;
}

int32_t C_EncryptPC1::GetPasswordList(const char* path, char* buffer) {
  TextArg path_copy(path);
  path = path_copy.get();
  std::unique_ptr<EncryptStream> file;
  int32_t result = OpenAndReadHeader(path, &file);
  if (result != kEncryptOk) return result;
  if (buffer == nullptr) return kEncryptOk;
  for (const std::string& password : passwords_) {
    std::memcpy(buffer, password.data(), password.size());
    buffer += password.size();
    *buffer++ = '\0';
  }
  *buffer++ = '\0';
  if (passwords_.empty()) *buffer = '\0';
  return kEncryptOk;
}

int32_t C_EncryptPC1::EncryptFile(const char* input_path, const char* output_path,
                                  const char* password, I_EncryptProgress* progress) {
  TextArg input_path_copy(input_path);
  input_path = input_path_copy.get();
  TextArg output_path_copy(output_path);
  output_path = output_path_copy.get();
  TextArg password_copy(password);
  password = password_copy.get();
  file_name_ = input_path == nullptr ? std::string() : std::string(input_path);
  std::unique_ptr<EncryptStream> in = EncryptStream::OpenForReading(input_path);
  if (in == nullptr) return kEncryptCannotOpenInput;
  PathParts parts = SplitPath(input_path);
  if (parts.name.size() + parts.extension.size() > static_cast<size_t>(kEncryptMaxSourceName)) {
    return kEncryptCannotOpenInput;
  }
  if (PasswordTooLong(password)) return kEncryptWrongPassword;
  ReplacementFile replacement(output_path);
  EncryptStream* out = replacement.Open();
  if (out == nullptr) return kEncryptCannotCreateOutput;
  passwords_.clear();
  if (password != nullptr) passwords_.emplace_back(password);
  plain_size_ = static_cast<uint32_t>(in->Remaining());
  WriteHeader(*out);
  std::string key = password != nullptr ? std::string(password) : ConfiguredKeyText();
  ProcessBody(*in, *out, BodyWork::kEncipher, key, progress);
  in->Close();
  // Better no new file than one that decrypts to a cut-off text.
  return replacement.Written() && replacement.Commit() ? kEncryptOk : kEncryptCannotCreateOutput;
}

int32_t C_EncryptPC1::DecryptFile(const char* input_path, char* path_buffer, const char* password,
                                  I_EncryptProgress* progress) {
  TextArg input_path_copy(input_path);
  input_path = input_path_copy.get();
  TextArg password_copy(password);
  password = password_copy.get();
  if (path_buffer == nullptr) return kEncryptCannotCreateOutput;
  std::unique_ptr<EncryptStream> probe;
  int32_t result = OpenAndReadHeader(input_path, &probe);
  if (result != kEncryptOk) return result;
  probe.reset();
  // Read the requested path out of the buffer before it is overwritten.
  const char* end = std::find(path_buffer, path_buffer + kEncryptPathBufferSize - 1, '\0');
  std::string requested(static_cast<const char*>(path_buffer), end);
  char output[kEncryptPathBufferSize];
  MakeOutputPath(input_path, requested.c_str(), output);
  result = DecryptFileTo(input_path, output, password, progress);
  if (result == kEncryptOk) std::memcpy(path_buffer, output, std::strlen(output) + 1);
  return result;
}

int32_t C_EncryptPC1::DecryptFileTo(const char* input_path, const char* output_path,
                                    const char* password, I_EncryptProgress* progress) {
  TextArg input_path_copy(input_path);
  input_path = input_path_copy.get();
  TextArg output_path_copy(output_path);
  output_path = output_path_copy.get();
  TextArg password_copy(password);
  password = password_copy.get();
  std::unique_ptr<EncryptStream> in;
  std::string key;
  int32_t result = OpenForDecryption(input_path, password, &in, &key);
  if (result != kEncryptOk) return result;
  file_name_ = output_path == nullptr ? std::string() : std::string(output_path);
  ReplacementFile replacement(output_path);
  EncryptStream* out = replacement.Open();
  if (out == nullptr) return kEncryptCannotCreateOutput;
  ProcessBody(*in, *out, BodyWork::kDecipher, key, progress);
  in->Close();
  return replacement.Written() && replacement.Commit() ? kEncryptOk : kEncryptCannotCreateOutput;
}

int32_t C_EncryptPC1::DecryptFileInto(const char* input_path, void* file, const char* password) {
  TextArg input_path_copy(input_path);
  input_path = input_path_copy.get();
  TextArg password_copy(password);
  password = password_copy.get();
  std::unique_ptr<EncryptStream> in;
  std::string key;
  int32_t result = OpenForDecryption(input_path, password, &in, &key);
  if (result != kEncryptOk) return result;
  std::unique_ptr<EncryptStream> out = EncryptStream::WritingTo(file);
  if (out == nullptr) return kEncryptCannotCreateOutput;
  ProcessBody(*in, *out, BodyWork::kDecipher, key, nullptr);
  in->Close();
  return out->Close() ? kEncryptOk : kEncryptCannotCreateOutput;
}

int32_t C_EncryptPC1::OpenForDecryption(const char* input_path, const char* password,
                                        std::unique_ptr<EncryptStream>* in, std::string* key) {
  int32_t result = OpenAndReadHeader(input_path, in);
  if (result != kEncryptOk) return result;
  if (PasswordTooLong(password)) return kEncryptWrongPassword;
  if (passwords_.empty()) {
    *key = password != nullptr ? std::string(password) : ConfiguredKeyText();
    return kEncryptOk;
  }
  if (password == nullptr) return kEncryptWrongPassword;
  if (std::find(passwords_.begin(), passwords_.end(), password) == passwords_.end()) {
    return kEncryptWrongPassword;
  }
  *key = passwords_.front().empty() ? std::string(password) : passwords_.front();
  return kEncryptOk;
}

int32_t C_EncryptPC1::RewriteFile(const char* path, EncryptStream& body,
                                  const std::string* old_body_key,
                                  const std::string* new_body_key) {
  // Until the new file takes the original's place in one step, the original
  // is untouched, and a failure only ever drops our own file.
  ReplacementFile replacement(path);
  EncryptStream* out = replacement.Open();
  if (out == nullptr) return kEncryptCannotCreateTemp;
  WriteHeader(*out);
  if (old_body_key != nullptr && new_body_key != nullptr) {
    RecipherBody(body, *out, *old_body_key, *new_body_key);
  } else {
    CopyBody(body, *out);
  }
  body.Close();
  if (!replacement.Written()) return kEncryptCannotCreateTemp;
  return replacement.Commit() ? kEncryptOk : kEncryptCannotCreateOutput;
}

int32_t C_EncryptPC1::AddPassword(const char* path, const char* file_password,
                                  const char* new_password) {
  TextArg path_copy(path);
  path = path_copy.get();
  TextArg file_password_copy(file_password);
  file_password = file_password_copy.get();
  TextArg new_password_copy(new_password);
  new_password = new_password_copy.get();
  // The lock lets changes made at the same time by other processes all
  // survive; without it this change could undo another one, so it is
  // refused like a file that cannot be opened.
  ScopedFileLock lock(path);
  if (!lock.held()) return kEncryptCannotOpenInput;
  std::unique_ptr<EncryptStream> file;
  int32_t result = OpenAndReadHeader(path, &file);
  if (result != kEncryptOk) return result;
  std::string added = new_password == nullptr ? std::string() : std::string(new_password);
  if (PasswordTooLong(new_password)) return kEncryptWrongPassword;
  if (passwords_.empty()) {
    // The body was enciphered under the default key; it is re-enciphered
    // under the new password, which becomes the only entry. The stored
    // source name stays as it was.
    std::string old_key = ConfiguredKeyText();
    plain_size_ = static_cast<uint32_t>(file->Remaining());
    passwords_.push_back(added);
    result = RewriteFile(path, *file, &old_key, &added);
    return result == kEncryptOk ? kEncryptCannotOpenInput : result;
  }
  std::string given = file_password == nullptr ? std::string() : std::string(file_password);
  if (given != passwords_.front()) return kEncryptWrongPassword;
  if (std::find(passwords_.begin(), passwords_.end(), added) != passwords_.end() ||
      passwords_.size() >= UINT16_MAX) {
    return kEncryptCannotOpenInput;
  }
  passwords_.push_back(added);
  return RewriteFile(path, *file, nullptr, nullptr);
}

int32_t C_EncryptPC1::RemovePassword(const char* path, const char* file_password,
                                     const char* password) {
  TextArg path_copy(path);
  path = path_copy.get();
  TextArg file_password_copy(file_password);
  file_password = file_password_copy.get();
  TextArg password_copy(password);
  password = password_copy.get();
  // The lock lets changes made at the same time by other processes all
  // survive; without it this change could undo another one, so it is
  // refused like a file that cannot be opened.
  ScopedFileLock lock(path);
  if (!lock.held()) return kEncryptCannotOpenInput;
  std::unique_ptr<EncryptStream> file;
  int32_t result = OpenAndReadHeader(path, &file);
  if (result != kEncryptOk) return result;
  if (passwords_.empty()) return kEncryptOk;
  std::string given = file_password == nullptr ? std::string() : std::string(file_password);
  if (given != passwords_.front()) return kEncryptWrongPassword;
  std::string removed = password == nullptr ? std::string() : std::string(password);
  auto found = std::find(passwords_.begin() + 1, passwords_.end(), removed);
  if (found == passwords_.end()) return kEncryptPasswordNotFound;
  passwords_.erase(found);
  return RewriteFile(path, *file, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// C_EncryptNewPC1

C_EncryptNewPC1::C_EncryptNewPC1() : legacy_(new C_EncryptPC1) {}

C_EncryptNewPC1::~C_EncryptNewPC1() = default;

namespace {

bool IsLegacyPath(const char* path) { return SplitPath(path).extension == ".wif"; }

}  // namespace

bool C_EncryptNewPC1::GetHeaderInfo(const char* path, uint16_t* password_count,
                                    uint32_t* list_size) {
  TextArg path_copy(path);
  path = path_copy.get();
  if (C_EncryptPC1::GetHeaderInfo(path, password_count, list_size)) return true;
  if (IsLegacyPath(path)) return legacy_->GetHeaderInfo(path, password_count, list_size);
  return false;
}

int32_t C_EncryptNewPC1::DecryptFile(const char* input_path, char* path_buffer,
                                     const char* password, I_EncryptProgress* progress) {
  TextArg input_path_copy(input_path);
  input_path = input_path_copy.get();
  TextArg password_copy(password);
  password = password_copy.get();
  int32_t result = C_EncryptPC1::DecryptFile(input_path, path_buffer, password, progress);
  if (result == kEncryptBadHeader && IsLegacyPath(input_path)) {
    return legacy_->DecryptFile(input_path, path_buffer, password, progress);
  }
  return result;
}

void C_EncryptNewPC1::WriteRecordHeader(EncryptStream& file, uint16_t tag, uint32_t length) {
  uint16_t low = static_cast<uint16_t>(length);
  uint16_t high = static_cast<uint16_t>(length >> 16);
  uint16_t check = static_cast<uint16_t>(0u - tag - low - high);
  uint8_t record[8];
  PutWord(record, check);
  PutWord(record + 2, tag);
  PutWord(record + 4, low);
  PutWord(record + 6, high);
  EncipherField(record, sizeof record);
  file.Write(record, sizeof record);
}

bool C_EncryptNewPC1::ReadHeader(EncryptStream& file) {
  char magic[4];
  if (!file.ReadExact(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) return false;
  passwords_.clear();
  for (;;) {
    uint8_t record[8];
    if (!file.ReadExact(record, sizeof record)) return false;
    DecipherField(record, sizeof record);
    uint16_t check = GetWord(record);
    uint16_t tag = GetWord(record + 2);
    uint16_t low = GetWord(record + 4);
    uint16_t high = GetWord(record + 6);
    if (static_cast<uint16_t>(check + tag + low + high) != 0) return false;
    uint32_t length = low | (static_cast<uint32_t>(high) << 16);
    switch (tag) {
      case kTagEnd:
        plain_size_ = length;
        return true;
      case kTagName: {
        if (length > static_cast<uint32_t>(kEncryptMaxSourceName)) return false;
        uint8_t name[kEncryptMaxSourceName];
        if (!file.ReadExact(name, length)) return false;
        DecipherField(name, length);
        file_name_.assign(reinterpret_cast<const char*>(name), length);
        break;
      }
      case kTagCount: {
        uint8_t word[2];
        if (!file.ReadExact(word, 2)) return false;
        break;
      }
      case kTagPassword: {
        uint8_t word[2];
        if (!file.ReadExact(word, 2)) return false;
        uint16_t password_length = Unscramble(GetWord(word));
        if (password_length > kEncryptMaxPassword) return false;
        uint8_t text[kEncryptMaxPassword];
        if (!file.ReadExact(text, password_length)) return false;
        DecipherField(text, password_length);
        passwords_.emplace_back(reinterpret_cast<const char*>(text), password_length);
        break;
      }
      default:
        if (!file.Skip(length)) return false;
        break;
    }
  }
}

void C_EncryptNewPC1::WritePasswordCount(EncryptStream& file, uint16_t count) {
  WriteRecordHeader(file, kTagCount, 2);
  C_EncryptPC1::WritePasswordCount(file, count);
}

void C_EncryptNewPC1::WritePassword(EncryptStream& file, const char* text) {
  size_t length = std::min(Length(text), static_cast<size_t>(kEncryptMaxPassword));
  WriteRecordHeader(file, kTagPassword, static_cast<uint32_t>(length + 2));
  C_EncryptPC1::WritePassword(file, text);
}

bool C_EncryptNewPC1::WriteHeader(EncryptStream& file) {
  file.Write(kMagic, sizeof kMagic);
  PathParts parts = SplitPath(file_name_.c_str());
  std::string name = parts.name + parts.extension;
  if (name.size() > static_cast<size_t>(kEncryptMaxSourceName)) {
    name.resize(kEncryptMaxSourceName);  // EncryptFile refuses such names first
  }
  WriteRecordHeader(file, kTagName, static_cast<uint32_t>(name.size()));
  std::vector<uint8_t> field(name.begin(), name.end());
  EncipherField(field.data(), field.size());
  file.Write(field.data(), field.size());
  C_EncryptPC1::WriteHeader(file);
  WriteRecordHeader(file, kTagEnd, plain_size_);
  return true;
}

void C_EncryptNewPC1::MakeOutputPath(const char* input_path, const char* requested_path,
                                     char* result) {
  PathParts requested = SplitPath(requested_path);
  PathParts stored = SplitPath(file_name_.c_str());
  std::string path = requested.drive + requested.folder;
  if (path.empty()) {
    PathParts input = SplitPath(input_path);
    path = input.drive + input.folder;
  }
  if (!requested.name.empty()) {
    path += requested.name;
    path += requested.extension.empty() ? stored.extension : requested.extension;
  } else {
    path += stored.name + stored.extension;
  }
  CopyToBuffer(path, result);
}

// ---------------------------------------------------------------------------
// The INI engine's entry

bool IsEncryptedConfigFile(const char* path) {
  C_EncryptNewPC1 cipher;
  return cipher.GetHeaderInfo(path, nullptr, nullptr);
}

DecryptedCopy::~DecryptedCopy() {
  if (file_ != nullptr) malvirex::GetOs().CloseFile(file_);
}

int32_t DecryptConfigToTempFile(const char* path, const char* password, DecryptedCopy* copy) {
  malvirex::Os& os = malvirex::GetOs();
  // A scratch file of the temporary folder that has no name and goes with
  // the process however it ends: the plain text must not outlive the load. Always the file itself:
  // letting the cipher pick a name (the source name's extension, or ".wmd" beside a legacy file)
  // would put the plain text where other users can see it or over an existing file.
  const std::string folder = os.TempFolder();
  if (folder.empty()) return kEncryptCannotCreateOutput;
  copy->file_ = os.CreateScratchFile(folder.c_str());
  if (copy->file_ == nullptr) return kEncryptCannotCreateOutput;
  C_EncryptNewPC1 cipher;
  int32_t result = cipher.DecryptFileInto(path, copy->file_, password);
  if (result == kEncryptBadHeader && IsLegacyPath(path)) {
    // Nothing was written: the current layout's header was refused first.
    result = cipher.legacy().DecryptFileInto(path, copy->file_, password);
  }
  if (result == kEncryptOk && !os.RewindForReading(copy->file_, malvirex::FileMode::kReadText)) {
    result = kEncryptCannotCreateOutput;
  }
  return result;
}

}  // namespace malvirex
