// The file cipher of the chip database: PC1 (128-bit key) over two encrypted
// file layouts, the current one that opens with "WENC" and the legacy one of
// ".wif" files.
//
// Ownership: callers create cipher objects with new and destroy them with
// delete or Release. An object keeps the password list, file name and plain
// size of the last header it read or wrote; it may serve several files in
// turn, one thread at a time. Paths and passwords are zero-terminated 8-bit
// texts; a null password means "none".
//
// Limits of the layouts: a password holds at most kEncryptMaxPassword bytes,
// a stored source name at most kEncryptMaxSourceName bytes, and a path buffer
// kEncryptPathBufferSize bytes including its terminator. A header that breaks
// a limit, or ends before its end record, is not valid (kEncryptBadHeader); a
// password argument over the limit is refused with kEncryptWrongPassword.
//
// The header key text and the default body key come from the setting
// MALVIREX_CIPHER_KEY (an environment variable read once per process); when it
// is unset, empty or longer than 255 bytes the built-in default applies, which
// is the key every existing database file was written with.
#ifndef MALVIREX_CONFIG_ENCRYPT_H_
#define MALVIREX_CONFIG_ENCRYPT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace malvirex {

class EncryptStream;  // config/encrypt_stream.h

// Result codes of the file operations.
inline constexpr int32_t kEncryptOk = 0;
// The input cannot be opened. AddPassword: also "new password already listed"
// and "file without password list re-encrypted under the new password".
inline constexpr int32_t kEncryptCannotOpenInput = 1;
// The output cannot be created or written. Password changes: the rewritten
// file could not replace the original (which is then left unchanged).
inline constexpr int32_t kEncryptCannotCreateOutput = 2;
// Password changes: the rewritten file could not be created or written next
// to the original (which is then left unchanged, and no temporary remains).
inline constexpr int32_t kEncryptCannotCreateTemp = 3;
inline constexpr int32_t kEncryptWrongPassword = 4;
// RemovePassword: the password is not among the entries after the first.
inline constexpr int32_t kEncryptPasswordNotFound = 5;
inline constexpr int32_t kEncryptBadHeader = 6;

inline constexpr int32_t kEncryptMaxPassword = 32;
inline constexpr int32_t kEncryptMaxSourceName = 255;
inline constexpr int32_t kEncryptPathBufferSize = 260;

// Optional progress sink of EncryptFile and DecryptFile: OnBegin once, then
// increasing percentages, then OnProgress(100) and OnEnd.
class I_EncryptProgress {
 public:
  virtual void OnBegin() = 0;
  virtual void OnProgress(int32_t percent) = 0;
  virtual void OnEnd() = 0;

 protected:
  ~I_EncryptProgress() = default;
};

class I_Encrypt {
 public:
  // Destroys the object.
  virtual void Release() = 0;
  // True when the file must be decrypted before it is read: a valid header
  // (count and list size filled: the sum of password lengths + 1, plus 2), or
  // a null path / a file that cannot be opened (outputs untouched). False for
  // a header that is not valid in the object's layout.
  virtual bool GetHeaderInfo(const char* path, uint16_t* password_count, uint32_t* list_size) = 0;
  // Writes each password followed by a zero byte, then one more zero byte;
  // `buffer` must hold the list size that GetHeaderInfo reported.
  virtual int32_t GetPasswordList(const char* path, char* buffer) = 0;
  // Encrypts `input_path` into `output_path` (truncated when it exists) with
  // `password` as the only list entry (none when null).
  virtual int32_t EncryptFile(const char* input_path, const char* output_path, const char* password,
                              I_EncryptProgress* progress) = 0;
  // `path_buffer` (kEncryptPathBufferSize bytes) holds the requested output
  // path; after kEncryptOk it holds the path actually written (see
  // MakeOutputPath). After a failure its content is unspecified.
  virtual int32_t DecryptFile(const char* input_path, char* path_buffer, const char* password,
                              I_EncryptProgress* progress) = 0;
  // Each call is one fresh run under the header key text; destination may be
  // the source. A negative length does nothing.
  virtual void EncryptBuffer(const void* source, void* destination, int32_t length) = 0;
  virtual void DecryptBuffer(const void* source, void* destination, int32_t length) = 0;
  virtual int32_t AddPassword(const char* path, const char* file_password,
                              const char* new_password) = 0;
  virtual int32_t RemovePassword(const char* path, const char* file_password,
                                 const char* password) = 0;

 protected:
  ~I_Encrypt() = default;
};

// The legacy ".wif" layout: scrambled password count, the passwords, the body.
class C_EncryptPC1 : public I_Encrypt {
 public:
  C_EncryptPC1();
  C_EncryptPC1(const C_EncryptPC1&) = delete;
  C_EncryptPC1& operator=(const C_EncryptPC1&) = delete;

  void Release() override;
  bool GetHeaderInfo(const char* path, uint16_t* password_count, uint32_t* list_size) override;
  int32_t GetPasswordList(const char* path, char* buffer) override;
  int32_t EncryptFile(const char* input_path, const char* output_path, const char* password,
                      I_EncryptProgress* progress) override;
  int32_t DecryptFile(const char* input_path, char* path_buffer, const char* password,
                      I_EncryptProgress* progress) override;
  void EncryptBuffer(const void* source, void* destination, int32_t length) override;
  void DecryptBuffer(const void* source, void* destination, int32_t length) override;
  int32_t AddPassword(const char* path, const char* file_password,
                      const char* new_password) override;
  int32_t RemovePassword(const char* path, const char* file_password,
                         const char* password) override;

  virtual ~C_EncryptPC1();
  // `file` is positioned at its start; on true it is left at the first body
  // byte. On false the object's list, name and size are unspecified.
  virtual bool ReadHeader(EncryptStream& file);
  virtual bool WriteHeader(EncryptStream& file);
  virtual void WritePasswordCount(EncryptStream& file, uint16_t count);
  virtual void WritePassword(EncryptStream& file, const char* text);
  // Fills `result` (kEncryptPathBufferSize bytes) with the path DecryptFile
  // writes: here the input's drive, folder and name with ".wmd". A path that
  // would not fit leaves `result` empty.
  virtual void MakeOutputPath(const char* input_path, const char* requested_path, char* result);

  // Decrypts into exactly `output_path`, bypassing MakeOutputPath. The output
  // is replaced as a whole once complete (see Os::CreateReplacement): an
  // existing file keeps its permissions, a new one is the owner's only. Same
  // result codes as DecryptFile; after a failure no partial output remains.
  int32_t DecryptFileTo(const char* input_path, const char* output_path, const char* password,
                        I_EncryptProgress* progress);
  // Decrypts into an open file (an OS layer handle opened for writing) at
  // its current position; the file stays open. Same result codes.
  int32_t DecryptFileInto(const char* input_path, void* file, const char* password);

  // The state of the last header read or written; references stay valid
  // until the next operation that reads or writes a header.
  const std::vector<std::string>& passwords() const { return passwords_; }
  const std::string& file_name() const { return file_name_; }
  uint32_t plain_size() const { return plain_size_; }

 protected:
  // Deciphers an enciphered header field as a run of its own.
  void DecipherField(uint8_t* data, size_t length) const;
  void EncipherField(uint8_t* data, size_t length) const;
  // Opens `path` and reads its header: kEncryptOk, kEncryptCannotOpenInput or
  // kEncryptBadHeader; on kEncryptOk `*file` is at the first body byte.
  int32_t OpenAndReadHeader(const char* path, std::unique_ptr<EncryptStream>* file);

  std::vector<std::string> passwords_;
  std::string file_name_;
  uint32_t plain_size_ = 0;
  std::string header_key_;

 private:
  // Writes the object's header and the rest of `body` into a new file next to
  // `path` and renames it over `path`. The body is copied as it is, or, with
  // both keys given, deciphered under one and enciphered under the other.
  int32_t RewriteFile(const char* path, EncryptStream& body, const std::string* old_body_key,
                      const std::string* new_body_key);
  // Opens the input, reads its header and checks the password: on kEncryptOk
  // `*in` is at the first body byte and `*key` deciphers the body.
  int32_t OpenForDecryption(const char* input_path, const char* password,
                            std::unique_ptr<EncryptStream>* in, std::string* key);
};

// The current "WENC" layout: enciphered, self-checking records ahead of the
// body. Falls back to a legacy cipher for ".wif" files in GetHeaderInfo and
// DecryptFile.
class C_EncryptNewPC1 : public C_EncryptPC1 {
 public:
  C_EncryptNewPC1();

  bool GetHeaderInfo(const char* path, uint16_t* password_count, uint32_t* list_size) override;
  int32_t DecryptFile(const char* input_path, char* path_buffer, const char* password,
                      I_EncryptProgress* progress) override;

  ~C_EncryptNewPC1() override;
  bool ReadHeader(EncryptStream& file) override;
  bool WriteHeader(EncryptStream& file) override;
  void WritePasswordCount(EncryptStream& file, uint16_t count) override;
  void WritePassword(EncryptStream& file, const char* text) override;
  // The requested drive and folder (else the input's), then the requested
  // name with its extension or the stored name's, or else the stored name.
  void MakeOutputPath(const char* input_path, const char* requested_path, char* result) override;

  C_EncryptPC1& legacy() { return *legacy_; }

 private:
  void WriteRecordHeader(EncryptStream& file, uint16_t tag, uint32_t length);

  std::unique_ptr<C_EncryptPC1> legacy_;
};

// For the INI engine. True when `path` must go through
// DecryptConfigToTempFile before it is read: a file in either encrypted layout
// (".wif" extension for the legacy one), or one that cannot be opened.
bool IsEncryptedConfigFile(const char* path);

// The decrypted text of an encrypted database file, in a scratch file of the
// OS temporary folder that only the current user can read. Where the system
// allows, the file has no name and cannot outlive the process; otherwise
// path() names it. The copy closes the file, and removes a named one, when
// it is destroyed, whatever the outcome of the load.
class DecryptedCopy {
 public:
  DecryptedCopy() = default;
  ~DecryptedCopy();
  DecryptedCopy(const DecryptedCopy&) = delete;
  DecryptedCopy& operator=(const DecryptedCopy&) = delete;

  // The open file (an OS layer handle), or null; owned by the copy. It has
  // no name (see Os::CreateScratchFile).
  void* file() const { return file_; }

 private:
  friend int32_t DecryptConfigToTempFile(const char*, const char*, DecryptedCopy*);
  void* file_ = nullptr;
};

// Decrypts `path` (either layout) with `password` into `*copy`, which must be
// empty. On kEncryptOk the copy's file is positioned at its start for reading
// as text. Failing to create the scratch file gives
// kEncryptCannotCreateOutput; after any failure the copy's destructor still
// cleans up.
int32_t DecryptConfigToTempFile(const char* path, const char* password, DecryptedCopy* copy);

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_ENCRYPT_H_
