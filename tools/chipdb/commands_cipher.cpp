// The file cipher's operations for people who prepare database files. These
// use the core directly: a host never encrypts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "commands.h"
#include "config/encrypt.h"
#include "config/ini_file.h"

namespace chipdb {
namespace {

// Problems go to standard error, which keeps standard output clean for a file written with "-" as
// the output.
void Fail(const std::string& message) { std::cerr << "chipdb: " << message << '\n'; }

// The password under which the library reads encrypted database files.
std::string DatabasePassword() { return IniFilePassword(); }

// A bar on standard error, drawn only when standard error is a terminal so
// that pipes and logs get nothing but the result.
class TerminalProgress : public I_EncryptProgress {
 public:
  explicit TerminalProgress(std::string label) : label_(std::move(label)) {}
  void OnBegin() override { Draw(0); }
  void OnProgress(int32_t percent) override { Draw(percent); }
  void OnEnd() override { std::fputc('\n', stderr); }
  virtual ~TerminalProgress() = default;

 private:
  void Draw(int32_t percent) {
    percent = std::clamp(percent, 0, 100);
    constexpr int kWidth = 40;
    int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", label_.c_str(), std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(), percent);
    std::fflush(stderr);
  }
  std::string label_;
};

std::unique_ptr<TerminalProgress> MakeProgress(const std::string& label) {
  if (isatty(STDERR_FILENO) == 0) return nullptr;
  return std::make_unique<TerminalProgress>(label);
}

std::string Describe(int32_t result, const std::string& input, const std::string& output) {
  switch (result) {
    case kEncryptCannotOpenInput:
      return "cannot open '" + input + "'";
    case kEncryptCannotCreateOutput:
      return "cannot create or write '" + output + "'";
    case kEncryptCannotCreateTemp:
      return "cannot write the rewritten file beside '" + input + "' (it is unchanged)";
    case kEncryptWrongPassword:
      return "wrong password for '" + input + "' (at most " + std::to_string(kEncryptMaxPassword) +
             " bytes)";
    case kEncryptPasswordNotFound:
      return "the password is not among the further passwords of '" + input +
             "' (the first one cannot be removed)";
    case kEncryptBadHeader:
      return "'" + input + "' is not an encrypted file (or its header is damaged)";
    default:
      return "cipher result " + std::to_string(result) + " for '" + input + "'";
  }
}

// Prints the reason and turns the cipher's result into the exit status, so that callers can return
// it directly. The result must not be kEncryptOk.
int CipherFailure(int32_t result, const std::string& input, const std::string& output) {
  Fail(Describe(result, input, output));
  return kExitCipherBase + result;
}

// Compares the files themselves, not the spelling of the paths, so links and relative names are
// recognised too. An output that does not exist yet gives false.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// The type is checked first so that a pipe is never opened here, which could block until a writer
// appears.
bool Readable(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) &&
         std::ifstream(path, std::ios::binary).is_open();
}

// The first line of a regular file (a link to one will do). Opened without
// waiting, so that a pipe or a device named by mistake fails at once instead
// of blocking or reading without end; checked on the open descriptor.
bool ReadFirstLine(const std::string& path, std::string* line) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  // The non-blocking flag served only the open; it is cleared before the stream reads.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return false;
  }
  // From here the stream owns the descriptor and fclose closes it; only when fdopen fails must it
  // be closed by hand.
  FILE* file = fdopen(fd, "r");
  if (file == nullptr) {
    close(fd);
    return false;
  }
  line->clear();
  for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
    line->push_back(static_cast<char>(c));
  }
  // fgetc returns EOF both at the end of the file and on an error, so the error flag has to be
  // read before fclose. An empty file succeeds with an empty line.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return !failed;
}

// False (message printed) when the password file cannot be read.
bool ResolvePassword(const PasswordSource& source, std::optional<std::string>* password) {
  if (source.value.has_value()) {
    *password = source.value;
    return true;
  }
  // With neither a value nor a file, this succeeds and leaves *password empty, so each command
  // chooses its own default. A value given directly wins over a file.
  if (source.file.empty()) return true;
  std::string line;
  if (source.file == "-") {
    std::getline(std::cin, line);
  } else if (!ReadFirstLine(source.file, &line)) {
    Fail("cannot read the password file '" + source.file + "'");
    return false;
  }
  // A password file with Windows line endings leaves a carriage return at the end of the line;
  // "secret\r\n" must give "secret".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  *password = line;
  return true;
}

// The match is case-sensitive: "a.wif" is legacy, "a.WIF" is not. The legacy layout is tried only
// for such names, so RunEncrypt insists on one.
bool IsLegacyPath(const std::string& path) {
  return std::filesystem::path(path).extension().string() == ".wif";
}

// The passwords of an encrypted file's header; false when the header is not
// valid.
bool ReadPasswords(const std::string& file, std::vector<std::string>* passwords) {
  C_EncryptNewPC1 cipher;
  uint16_t count = 0;
  uint32_t size = 0;
  if (!cipher.GetHeaderInfo(file.c_str(), &count, &size)) return false;
  // Zero-filled and two bytes longer than the header's size, so that the last entry ends in a null
  // even if the list itself does not.
  std::vector<char> buffer(size + 2, '\0');
  if (cipher.GetPasswordList(file.c_str(), buffer.data()) != kEncryptOk) {
    // A legacy file answers through its own layout.
    if (!IsLegacyPath(file) ||
        cipher.legacy().GetPasswordList(file.c_str(), buffer.data()) != kEncryptOk) {
      return false;
    }
  }
  passwords->clear();
  // The entries lie one after another, each ended by a null. With a count of 2 and "ab", "cd" in
  // the buffer, the entries start at 0 and 3. The loop ends at the count or at the end of the
  // buffer, whichever comes first. A count of 0 gives an empty list and still returns true, which
  // callers read as "no password list".
  for (uint16_t i = 0, at = 0; i < count && at < buffer.size(); ++i) {
    std::string entry(buffer.data() + at);
    at = static_cast<uint16_t>(at + entry.size() + 1);
    passwords->push_back(entry);
  }
  return true;
}

}  // namespace

int RunEncrypt(const std::string& input, const std::string& output,
               const PasswordSource& password_source, bool no_password, bool legacy) {
  if (!Readable(input)) return CipherFailure(kEncryptCannotOpenInput, input, output);
  if (SameFile(input, output)) {
    Fail("refusing to encrypt '" + input + "' onto itself");
    return kExitUsage;
  }
  std::optional<std::string> password;
  if (!ResolvePassword(password_source, &password)) return kExitUsage;
  if (!password.has_value() && !no_password) password = DatabasePassword();
  std::unique_ptr<C_EncryptPC1> cipher =
      legacy ? std::make_unique<C_EncryptPC1>() : std::make_unique<C_EncryptNewPC1>();
  auto progress = MakeProgress("encrypting");
  int32_t result = cipher->EncryptFile(input.c_str(), output.c_str(),
                                       no_password ? nullptr : password->c_str(), progress.get());
  if (result != kEncryptOk) return CipherFailure(result, input, output);
  std::cout << "encrypted " << input << " -> " << output << '\n';
  return kExitOk;
}

int RunDecrypt(const std::string& input, const std::string& output,
               const PasswordSource& password_source, bool force) {
  if (!Readable(input)) return CipherFailure(kEncryptCannotOpenInput, input, output);
  std::vector<std::string> listed;
  if (!ReadPasswords(input, &listed)) return CipherFailure(kEncryptBadHeader, input, output);
  std::optional<std::string> password;
  if (!ResolvePassword(password_source, &password)) return kExitUsage;
  // A file without a password list was enciphered under the default key,
  // which the cipher uses when it is given no password.
  if (!password.has_value() && !listed.empty()) password = DatabasePassword();
  const char* password_text = password.has_value() ? password->c_str() : nullptr;

  C_EncryptNewPC1 cipher;
  auto progress = MakeProgress("decrypting");
  int32_t result;
  std::string written = output;
  if (!output.empty()) {
    if (SameFile(input, output)) {
      Fail("refusing to decrypt '" + input + "' onto itself");
      return kExitUsage;
    }
    result = cipher.DecryptFileTo(input.c_str(), output.c_str(), password_text, progress.get());
    if (result == kEncryptBadHeader && IsLegacyPath(input)) {
      result = cipher.legacy().DecryptFileTo(input.c_str(), output.c_str(), password_text,
                                             progress.get());
    }
  } else {
    // The cipher names the output itself (the stored source name beside the
    // input, or ".wmd" for a legacy file); that name may be taken, even by
    // the plain original, so it is never overwritten unasked.
    char target[kEncryptPathBufferSize] = {};
    C_EncryptNewPC1 probe;
    uint16_t count = 0;
    uint32_t size = 0;
    if (probe.C_EncryptPC1::GetHeaderInfo(input.c_str(), &count, &size)) {
      probe.MakeOutputPath(input.c_str(), "", target);
    } else {
      probe.legacy().MakeOutputPath(input.c_str(), "", target);
    }
    if (target[0] == '\0') {
      Fail("cannot form an output name for '" + input + "'; give OUT");
      return kExitUsage;
    }
    if (SameFile(input, target)) {
      Fail("'" + input + "' would be decrypted onto itself; give OUT");
      return kExitUsage;
    }
    if (Exists(target) && !force) {
      Fail("'" + std::string(target) + "' exists; give OUT or --force");
      return kExitOutput;
    }
    char buffer[kEncryptPathBufferSize] = {};
    result = cipher.DecryptFile(input.c_str(), buffer, password_text, progress.get());
    if (result == kEncryptOk) written = buffer;
  }
  if (result != kEncryptOk) return CipherFailure(result, input, written);
  std::cout << "decrypted " << input << " -> " << written << '\n';
  return kExitOk;
}

int RunPasswdList(const std::string& file) {
  if (!Readable(file)) return CipherFailure(kEncryptCannotOpenInput, file, "");
  std::vector<std::string> passwords;
  if (!ReadPasswords(file, &passwords)) return CipherFailure(kEncryptBadHeader, file, "");
  // An empty list is a valid state, not an error, so the exit status is still 0.
  if (passwords.empty()) {
    std::cout << "(no password list: enciphered under the default key)\n";
    return kExitOk;
  }
  for (size_t i = 0; i < passwords.size(); ++i) {
    std::cout << passwords[i] << (i == 0 ? "  (file password)" : "") << '\n';
  }
  return kExitOk;
}

int RunPasswdAdd(const std::string& file, const std::string& new_password,
                 const PasswordSource& file_password_source) {
  if (!Readable(file)) return CipherFailure(kEncryptCannotOpenInput, file, "");
  std::vector<std::string> before;
  if (!ReadPasswords(file, &before)) return CipherFailure(kEncryptBadHeader, file, "");
  std::optional<std::string> file_password;
  if (!ResolvePassword(file_password_source, &file_password)) return kExitUsage;
  if (!file_password.has_value()) file_password = DatabasePassword();
  if (std::find(before.begin(), before.end(), new_password) != before.end()) {
    std::cout << "the password is already listed in " << file << "; nothing changed\n";
    return kExitOk;
  }
  C_EncryptNewPC1 cipher;
  int32_t result = cipher.AddPassword(file.c_str(), file_password->c_str(), new_password.c_str());
  if (result == kEncryptCannotOpenInput && before.empty()) {
    std::cout << file << " had no password list; re-encrypted under the new password\n";
    return kExitOk;
  }
  if (result != kEncryptOk) return CipherFailure(result, file, "");
  std::cout << "added a password to " << file << '\n';
  return kExitOk;
}

int RunPasswdRemove(const std::string& file, const std::string& password,
                    const PasswordSource& file_password_source) {
  if (!Readable(file)) return CipherFailure(kEncryptCannotOpenInput, file, "");
  std::optional<std::string> file_password;
  if (!ResolvePassword(file_password_source, &file_password)) return kExitUsage;
  if (!file_password.has_value()) file_password = DatabasePassword();
  C_EncryptNewPC1 cipher;
  int32_t result = cipher.RemovePassword(file.c_str(), file_password->c_str(), password.c_str());
  if (result != kEncryptOk) return CipherFailure(result, file, "");
  std::cout << "removed a password from " << file << '\n';
  return kExitOk;
}

}  // namespace chipdb
