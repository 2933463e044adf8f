// The file cipher's operations for people who prepare database files. These
// use the core directly: a host never encrypts.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/context.h"
#include "config/encrypt.h"
#include "config/ini_file.h"
#include "os/os.h"
#include "system/files.h"

using malvirex::C_EncryptNewPC1;
using malvirex::C_EncryptPC1;
using malvirex::I_EncryptProgress;
using malvirex::IniFilePassword;
using malvirex::kEncryptBadHeader;
using malvirex::kEncryptCannotCreateOutput;
using malvirex::kEncryptCannotCreateTemp;
using malvirex::kEncryptCannotOpenInput;
using malvirex::kEncryptMaxPassword;
using malvirex::kEncryptOk;
using malvirex::kEncryptPasswordNotFound;
using malvirex::kEncryptPathBufferSize;
using malvirex::kEncryptWrongPassword;

namespace chipdb {
namespace {

// The password under which the library reads encrypted database files.
std::string DatabasePassword() { return IniFilePassword(); }

std::string Size(double bytes) {
  const char* units[] = {"B", "KB", "MB", "GB", "TB"};
  int unit = 0;
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

// A bar on standard error, drawn only when standard error is a terminal so
// that pipes and logs get nothing but the result. The cipher's own
// percentages move in uneven steps on large files, so the bar follows the
// bytes the process has read of the input instead, a few times a second,
// with the rate and the time left.
class TerminalProgress : public I_EncryptProgress {
 public:
  TerminalProgress(std::string label, uint64_t total) : label_(std::move(label)), total_(total) {}
  void OnBegin() override {
    start_ = std::chrono::steady_clock::now();
    base_ = BytesReadByProcess();
    reported_ = 0;
    running_ = true;
    Draw();
    ticker_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return !running_; })) {
        Draw();
      }
    });
  }
  void OnProgress(int32_t percent) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reported_ = std::clamp(percent, 0, 100);
  }
  void OnEnd() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
      finished_ = true;
    }
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
    Draw();
    std::fputc('\n', stderr);
  }
  virtual ~TerminalProgress() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = false;
    }
    wake_.notify_all();
    if (ticker_.joinable()) {
      ticker_.join();
      // A run that failed half-way: its message goes on a line of its own.
      if (!finished_) std::fputc('\n', stderr);
    }
  }

 private:
  // Called with the mutex held, or before the ticker starts, or after it ended.
  void Draw() {
    uint64_t done = 0;
    int64_t now_read = BytesReadByProcess();
    if (finished_) {
      done = total_;
    } else if (base_ >= 0 && now_read >= base_) {
      done = std::min<uint64_t>(static_cast<uint64_t>(now_read - base_), total_);
    } else {
      done = total_ * static_cast<uint64_t>(reported_) / 100;
    }
    int percent = total_ == 0 ? (finished_ ? 100 : 0) : static_cast<int>(done * 100 / total_);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string tail;
    if (rate > 0) {
      tail = "  " + Size(rate) + "/s";
      if (!finished_) {
        long left = std::lround(static_cast<double>(total_ - done) / rate);
        char eta[32];
        std::snprintf(eta, sizeof eta, "  %ld:%02ld left", left / 60, left % 60);
        tail += eta;
      }
    }
    constexpr int kWidth = 40;
    int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r%s [%s%s] %3d%%%s\x1b[K", label_.c_str(),
                 std::string(filled, '#').c_str(), std::string(kWidth - filled, ' ').c_str(),
                 percent, tail.c_str());
    std::fflush(stderr);
  }

  std::string label_;
  uint64_t total_;
  std::chrono::steady_clock::time_point start_;
  int64_t base_ = -1;
  int32_t reported_ = 0;
  bool running_ = false;
  bool finished_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread ticker_;
};

std::unique_ptr<TerminalProgress> MakeProgress(const std::string& label, const std::string& input) {
  if (!StandardErrorIsTerminal()) return nullptr;
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(input, ec);
  return std::make_unique<TerminalProgress>(label, ec ? 0 : static_cast<uint64_t>(size));
}

// The files of one cipher run written as the tool wants them, through the
// library's own calls for the duration of the run:
// - what a replacement may replace: a regular file the user may write, of
//   one name unless forced (the new content would part it from the others);
// - the permission bits of the new content, as cp gives them (those of the
//   file it replaces, or of the input under the umask for a new file), set
//   on the new content before it takes the target's place: set by name
//   afterwards, they would land wherever the name leads by then;
// - standard output as the target, written as the cipher goes, so that no
//   copy of the text waits in a file for a reader that may never come.
class CipherRun : public malvirex::OsWrapper {
 public:
  struct Options {
    bool force = false;
    bool to_stdout = false;
    // A new target takes this file's bits under the umask; none when empty.
    std::string mode_source;
  };
  explicit CipherRun(Options options)
      : OsWrapper(malvirex::GetOs()), options_(std::move(options)), override_(*this) {}

  // Why the target was refused; empty when it was not.
  const std::string& refusal() const { return refusal_; }

  void* CreateReplacement(const char* target) override {
    if (options_.to_stdout) return &standard_output_;
    std::optional<uint32_t> mode;
    if (!Admit(target, &mode)) return nullptr;
    void* file = OsWrapper::CreateReplacement(target);
    if (file != nullptr && mode.has_value() && !OsWrapper::SetReplacementMode(file, *mode)) {
      OsWrapper::AbandonReplacement(file);
      return nullptr;
    }
    return file;
  }
  uint32_t WriteBlock(void* file, const void* data, uint32_t size) override {
    if (file != &standard_output_) return OsWrapper::WriteBlock(file, data, size);
    return static_cast<uint32_t>(std::fwrite(data, 1, size, stdout));
  }
  bool CommitReplacement(void* file) override {
    if (file != &standard_output_) return OsWrapper::CommitReplacement(file);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  }
  void AbandonReplacement(void* file) override {
    if (file != &standard_output_) OsWrapper::AbandonReplacement(file);
  }

 private:
  // False, with the reason kept, when `target` must not be replaced; sets
  // `*mode` to the bits the new content takes. The checks are made on the
  // file itself, opened once, wherever its name (or a link) leads.
  bool Admit(const char* target, std::optional<uint32_t>* mode) {
    const TargetFile file(target);
    if (!file.known()) {
      // Anything but a missing file is the library's to report.
      if (file.missing() && !options_.mode_source.empty()) {
        if (std::optional<uint32_t> bits = PermissionBits(options_.mode_source)) {
          *mode = *bits & 0777 & ~CreationMask();
        }
      }
      return true;
    }
    if (!file.regular()) {
      refusal_ = "'" + std::string(target) + "' is not a regular file; it is left as it is";
      return false;
    }
    if (file.links() > 1 && !options_.force) {
      refusal_ = "'" + std::string(target) + "' has " + std::to_string(file.links()) +
                 " hard links, which replacing it would part (--force replaces it all the same)";
      return false;
    }
    if (!file.Writable()) {
      refusal_ = "you may not write '" + std::string(target) + "'; it is left as it is";
      return false;
    }
    *mode = file.bits();
    return true;
  }

  Options options_;
  malvirex::ScopedOsOverride override_;
  std::string refusal_;
  char standard_output_ = 0;  // the handle that stands for standard output
};

bool IsStandardOutput(const std::string& path) { return path == "-"; }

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

int CipherFailure(int32_t result, const std::string& input, const std::string& output) {
  return Fail(Describe(result, input, output), kExitCipherBase + result);
}

// A refused target, or the cipher's result.
// `kind` names what goes to standard output.
int Outcome(const CipherRun& run, int32_t result, const std::string& input,
            const std::string& output, const char* kind = "") {
  if (!run.refusal().empty()) {
    return Fail(run.refusal(), kExitOutput);
  }
  if (result == kEncryptCannotCreateOutput && IsStandardOutput(output)) {
    return Fail("cannot write the " + std::string(kind) + " file to standard output", kExitOutput);
  }
  return result == kEncryptOk ? kExitOk : CipherFailure(result, input, output);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

bool Readable(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) &&
         std::ifstream(path, std::ios::binary).is_open();
}

// False (message printed) when the password file cannot be read.
bool ResolvePassword(const PasswordSource& source, std::optional<std::string>* password) {
  if (source.value.has_value()) {
    *password = source.value;
    return true;
  }
  if (source.file.empty()) return true;
  std::string line;
  if (source.file == "-") {
    std::getline(std::cin, line);
  } else if (!ReadFirstLine(source.file, &line)) {
    Fail("cannot read the password file '" + source.file + "'");
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  *password = line;
  return true;
}

bool IsLegacyPath(const std::string& path) {
  return std::filesystem::path(path).extension().string() == ".wif";
}

// The passwords of an encrypted file's header; false when the header is not
// valid. The header is read once: its size read first and the list after it
// could come from two different files, when another run replaces it between
// the two reads.
bool ReadPasswords(const std::string& file, std::vector<std::string>* passwords) {
  C_EncryptNewPC1 cipher;
  if (cipher.GetPasswordList(file.c_str(), nullptr) == kEncryptOk) {
    *passwords = cipher.passwords();
    return true;
  }
  // A legacy file answers through its own layout.
  if (IsLegacyPath(file) && cipher.legacy().GetPasswordList(file.c_str(), nullptr) == kEncryptOk) {
    *passwords = cipher.legacy().passwords();
    return true;
  }
  return false;
}

}  // namespace

int RunEncrypt(const std::string& input, const std::string& output,
               const PasswordSource& password_source, bool no_password, bool legacy, bool force) {
  if (!Readable(input)) return CipherFailure(kEncryptCannotOpenInput, input, output);
  if (SameFile(input, output)) {
    return Fail("refusing to encrypt '" + input + "' onto itself", kExitUsage);
  }
  bool to_stdout = IsStandardOutput(output);
  if (legacy && !to_stdout && !IsLegacyPath(output)) {
    Fail("encrypt: the legacy layout is read only from a file whose name ends in \".wif\"; '" +
         output + "' would be unreadable (name OUT *.wif)");
    return kExitUsage;
  }
  std::optional<std::string> password;
  if (!ResolvePassword(password_source, &password)) return kExitUsage;
  if (!password.has_value() && !no_password) password = DatabasePassword();
  std::unique_ptr<C_EncryptPC1> cipher =
      legacy ? std::make_unique<C_EncryptPC1>() : std::make_unique<C_EncryptNewPC1>();
  auto progress = MakeProgress("encrypting", input);
  int32_t result;
  int status;
  {
    CipherRun run({force, to_stdout, input});
    result = cipher->EncryptFile(input.c_str(), output.c_str(),
                                 no_password ? nullptr : password->c_str(), progress.get());
    progress.reset();
    status = Outcome(run, result, input, output, "encrypted");
  }
  if (status != kExitOk || to_stdout) return status;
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
  auto progress = MakeProgress("decrypting", input);
  std::string written = output;
  const bool to_stdout = IsStandardOutput(output);
  if (!to_stdout && !output.empty() && SameFile(input, output)) {
    return Fail("refusing to decrypt '" + input + "' onto itself", kExitUsage);
  }
  if (output.empty()) {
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
    written = target;
  }
  int32_t result;
  int status;
  {
    CipherRun run({force, to_stdout, input});
    if (output.empty()) {
      char buffer[kEncryptPathBufferSize] = {};
      result = cipher.DecryptFile(input.c_str(), buffer, password_text, progress.get());
      if (result == kEncryptOk) written = buffer;
    } else {
      result = cipher.DecryptFileTo(input.c_str(), output.c_str(), password_text, progress.get());
      if (result == kEncryptBadHeader && IsLegacyPath(input)) {
        result = cipher.legacy().DecryptFileTo(input.c_str(), output.c_str(), password_text,
                                               progress.get());
      }
    }
    progress.reset();
    status = Outcome(run, result, input, written, "decrypted");
  }
  if (status != kExitOk || to_stdout) return status;
  std::cout << "decrypted " << input << " -> " << written << '\n';
  return kExitOk;
}

int RunPasswdList(const std::string& file) {
  if (!Readable(file)) return CipherFailure(kEncryptCannotOpenInput, file, "");
  std::vector<std::string> passwords;
  if (!ReadPasswords(file, &passwords)) return CipherFailure(kEncryptBadHeader, file, "");
  if (passwords.empty()) {
    std::cout << "(no password list: enciphered under the default key)\n";
    return kExitOk;
  }
  for (size_t i = 0; i < passwords.size(); ++i) {
    std::cout << passwords[i] << (i == 0 ? "  (file password)" : "") << '\n';
  }
  return kExitOk;
}

int RunPasswdAdd(const std::string& file, const PasswordSource& new_password_source,
                 const PasswordSource& file_password_source, bool force) {
  if (!Readable(file)) return CipherFailure(kEncryptCannotOpenInput, file, "");
  std::vector<std::string> before;
  if (!ReadPasswords(file, &before)) return CipherFailure(kEncryptBadHeader, file, "");
  std::optional<std::string> new_password_value;
  if (!ResolvePassword(new_password_source, &new_password_value)) return kExitUsage;
  const std::string new_password = new_password_value.value_or("");
  std::optional<std::string> file_password;
  if (!ResolvePassword(file_password_source, &file_password)) return kExitUsage;
  if (!file_password.has_value()) file_password = DatabasePassword();
  // What the list held is read again under the lock that the change holds
  // too (the library's lock is the same one): another run may have changed
  // it since.
  // Runs side by side wait for one another instead of undoing one another's
  // changes.
  malvirex::ScopedFileLock lock(file.c_str());
  if (!lock.held()) return CipherFailure(kEncryptCannotOpenInput, file, "");
  if (!ReadPasswords(file, &before)) return CipherFailure(kEncryptBadHeader, file, "");
  if (std::find(before.begin(), before.end(), new_password) != before.end()) {
    std::cout << "the password is already listed in " << file << "; nothing changed\n";
    return kExitOk;
  }
  C_EncryptNewPC1 cipher;
  CipherRun run({force, false, ""});
  int32_t result = cipher.AddPassword(file.c_str(), file_password->c_str(), new_password.c_str());
  if (result == kEncryptCannotOpenInput && before.empty() && run.refusal().empty()) {
    std::cout << file << " had no password list; re-encrypted under the new password\n";
    return kExitOk;
  }
  if (int status = Outcome(run, result, file, ""); status != kExitOk) return status;
  std::cout << "added a password to " << file << '\n';
  return kExitOk;
}

int RunPasswdRemove(const std::string& file, const std::string& password,
                    const PasswordSource& file_password_source, bool force) {
  if (!Readable(file)) return CipherFailure(kEncryptCannotOpenInput, file, "");
  std::optional<std::string> file_password;
  if (!ResolvePassword(file_password_source, &file_password)) return kExitUsage;
  if (!file_password.has_value()) file_password = DatabasePassword();
  C_EncryptNewPC1 cipher;
  CipherRun run({force, false, ""});
  int32_t result = cipher.RemovePassword(file.c_str(), file_password->c_str(), password.c_str());
  if (int status = Outcome(run, result, file, ""); status != kExitOk) return status;
  std::cout << "removed a password from " << file << '\n';
  return kExitOk;
}

}  // namespace chipdb
