// The host's view of a parsed INI file (service 12).
//
// The operations below are virtual slots 0 to 17 in this exact order; the
// implementation adds its virtual destructor after them. The host never
// deletes the object: Release destroys it at once (no reference count), and
// objects handed out by service 12 belong to the library and must not be
// released at all.
//
// Section names and keys are 8-bit texts; a null text counts as the empty
// text. Section names compare ignoring ASCII case. Keys are found by their
// exact bytes (two keys that differ only in case are one key only when they
// share a hash bucket).
//
// Check kind (reads of path values): 0 reads the value as it stands. Any other
// kind takes the value as "field1,field2", resolves field 1 and then field 2
// against the folder of the INI file and checks the result: kinds 3 and 5
// need an existing file, 4 and 6 an existing folder. Only kinds 5 and 6 make a
// failed check fail the read (error codes 3 and 4); the other kinds then give
// the resolved field 2.
//
// Report mode: 0 silent, 1 message box titled "Error", 2 notification record
// to the owner window, 3 text on the standard output; other values are silent.
//
// Error codes (GetErrorCode): 0 none, 1 section not found, 2 key not found,
// 3 key value is not an existing file, 4 key value is not an existing folder.
#ifndef MALVIREX_INI_FILE_H_
#define MALVIREX_INI_FILE_H_

#include <cstdint>

class I_CUStringList;

class I_CUIniFile {
 public:
  // The INI file's path as given; valid until the name changes.
  virtual const char* GetFileName() = 0;
  // The value of a key, held in a buffer that stays valid until the next
  // GetString. Null on failure (missing section or key, failed check of kind
  // 5 or 6); an existing key with an empty value gives "". A missing section
  // is reported with report_mode; a missing key never is.
  virtual const char* GetString(const char* section, const char* key, int32_t check_kind,
                                int32_t report_mode) = 0;
  // The values of key_prefix1, key_prefix2, ... up to the first missing
  // number, in number order. Never null: a missing section gives an empty
  // list, silently. Entries that fail a check of kind 5 or 6 are left out
  // and reported with report_mode. The list stays valid until the next
  // GetStringList.
  virtual I_CUStringList* GetStringList(const char* section, const char* key_prefix,
                                        int32_t check_kind, int32_t report_mode) = 0;
  // The value's leading decimal integer (0 when it has no digit, as for an
  // empty value); default_value only when the section or key is missing.
  // Silent.
  virtual int32_t GetInt(const char* section, const char* key, int32_t default_value) = 0;
  // The value's leading decimal floating-point number (0 when there is none);
  // default_value only when the section or key is missing. Silent.
  virtual double GetDouble(const char* section, const char* key, double default_value) = 0;
  // Sets a key in memory (no file is written). Without create_flag a missing
  // section or key fails with 0. With path_flag the value is stored as
  // "relative-path,value" against the INI file's folder. The last argument
  // is not used.
  virtual int32_t SetString(const char* section, const char* key, const char* value,
                            int32_t create_flag, int32_t path_flag, int32_t unused) = 0;
  // Writes the list's texts to key_prefix1, key_prefix2, ... and then clears
  // the values of the numbered keys that follow, up to the first missing one.
  // A failed write returns 0 at once, keeping the keys already written. The
  // last argument is ignored.
  virtual int32_t SetStringList(const char* section, const char* key_prefix, I_CUStringList* list,
                                int32_t create_flag, int32_t path_flag, int32_t ignored) = 0;
  // Stores the number formatted with "%d".
  virtual int32_t SetInt(const char* section, const char* key, int32_t value,
                         int32_t create_flag) = 0;
  // Stores the number formatted with "%e" (as 1.500000e+00).
  virtual int32_t SetDouble(const char* section, const char* key, double value,
                            int32_t create_flag) = 0;
  virtual int32_t GetErrorCode() = 0;
  // Rebuilds the message of the current error code; valid until the next
  // call that changes the error text.
  virtual const char* GetErrorText() = 0;
  virtual int32_t GetSectionCount() = 0;
  // The name as spelled in the header that created the section; null for an
  // index outside 0 .. count-1.
  virtual const char* GetSectionName(int32_t index) = 0;
  // Drops a key's value but keeps the key; 1 when the key exists, else 0.
  virtual int32_t ClearKey(const char* section, const char* key) = 0;
  // 1 when the section existed and is gone; later sections move down by one.
  virtual int32_t DeleteSection(const char* section) = 0;
  // The index-th key of the section in the table's order (by hash bucket,
  // then by insertion), not the order of the file; null when out of range.
  virtual const char* GetKeyName(const char* section, int32_t index) = 0;
  // The section's index, or -1 (error code 1).
  virtual int32_t FindSection(const char* section) = 0;
  // Destroys the object at once.
  virtual void Release() = 0;

 protected:
  I_CUIniFile() = default;
  I_CUIniFile(const I_CUIniFile&) = default;
  I_CUIniFile& operator=(const I_CUIniFile&) = default;
  // Not virtual: hosts destroy through Release only.
  ~I_CUIniFile() = default;
};

#endif  // MALVIREX_INI_FILE_H_
