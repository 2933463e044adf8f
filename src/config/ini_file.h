// The INI engine: a configuration file parsed once into memory, its sections
// kept in file order with an index by name and the keys of each section in a
// C_IniSymbolTab.
//
// The syntax is the reader's (config/ini_reader.h): sections found ignoring
// ASCII case, the last line of a key winning, key lines before the first
// header dropped; a load reports no parse errors.
//
// Not thread-safe: one thread at a time. Texts returned (GetFileName,
// GetSectionName, GetKeyName, GetErrorText) stay valid until what they name
// changes or the object dies; GetString's text until the next GetString;
// GetStringList's list until the next GetStringList.
//
// Report modes (see malvirex/ini_file.h): 0 silent, 1 message box titled
// "Error", 2 notification to the owner window, 3 standard output. Reports go
// through the process-wide message handler.
#ifndef MALVIREX_CONFIG_INI_FILE_H_
#define MALVIREX_CONFIG_INI_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/cu_string.h"
#include "common/cu_string_list.h"
#include "config/ini_store.h"
#include "config/symbol_table.h"
#include "malvirex/ini_file.h"

namespace malvirex {

// Values of GetErrorCode.
inline constexpr int32_t kIniNoError = 0;
inline constexpr int32_t kIniSectionNotFound = 1;
inline constexpr int32_t kIniKeyNotFound = 2;
inline constexpr int32_t kIniNotAFile = 3;
inline constexpr int32_t kIniNotAFolder = 4;

// The password under which encrypted database files are stored and read: the
// setting MALVIREX_INI_PASSWORD, read once, or the value every existing
// database was written with. Valid for the life of the process.
const char* IniFilePassword();

// A section name and a key read from many files in turn (the files of an
// include tree): measured once, and each hashed once, the first time a file
// could hold it. Null texts read as empty ones. The texts must outlive the
// probe.
class IniProbe {
 public:
  IniProbe(const char* section, const char* key);

  const char* section() const { return section_; }
  const char* key() const { return key_; }
  size_t section_length() const { return section_length_; }
  uint32_t SectionHash();
  uint32_t KeyHash();

 private:
  const char* section_;
  const char* key_;
  size_t section_length_;
  uint32_t section_hash_ = 0;
  uint32_t key_hash_ = 0;
  bool section_hashed_ = false;
  bool key_hashed_ = false;
};

class C_CUIniFile : public I_CUIniFile {
 public:
  C_CUIniFile();
  explicit C_CUIniFile(const char* file_name);
  C_CUIniFile(const C_CUIniFile&) = delete;
  C_CUIniFile& operator=(const C_CUIniFile&) = delete;

  // I_CUIniFile, in slot order; contracts in malvirex/ini_file.h.
  const char* GetFileName() override;
  const char* GetString(const char* section, const char* key, int32_t check_kind,
                        int32_t report_mode) override;
  I_CUStringList* GetStringList(const char* section, const char* key_prefix, int32_t check_kind,
                                int32_t report_mode) override;
  int32_t GetInt(const char* section, const char* key, int32_t default_value) override;
  double GetDouble(const char* section, const char* key, double default_value) override;
  int32_t SetString(const char* section, const char* key, const char* value, int32_t create_flag,
                    int32_t path_flag, int32_t unused) override;
  int32_t SetStringList(const char* section, const char* key_prefix, I_CUStringList* list,
                        int32_t create_flag, int32_t path_flag, int32_t ignored) override;
  int32_t SetInt(const char* section, const char* key, int32_t value, int32_t create_flag) override;
  int32_t SetDouble(const char* section, const char* key, double value,
                    int32_t create_flag) override;
  int32_t GetErrorCode() override;
  const char* GetErrorText() override;
  int32_t GetSectionCount() override;
  const char* GetSectionName(int32_t index) override;
  int32_t ClearKey(const char* section, const char* key) override;
  int32_t DeleteSection(const char* section) override;
  const char* GetKeyName(const char* section, int32_t index) override;
  int32_t FindSection(const char* section) override;
  void Release() override;

  // Slot 18: Clear, then the members go.
  virtual ~C_CUIniFile();

  // A null name gives the empty name. Sections already loaded stay.
  void SetFileName(const char* file_name);

  // Reads and parses the file named by the file name, decrypting it first
  // into a temporary file (owner-only, removed before Load returns whatever
  // the outcome) when it is stored encrypted. Adds to the sections already
  // held. False when decryption fails (error code and text unchanged) or the
  // file cannot be opened (error text "Unable to open ini file!!", code
  // unchanged); there are no parse errors.
  bool Load();

  // The core read. out is emptied first and holds the value on success.
  // Returns 1 on success, 0 on failure with the error code set (1 section,
  // 2 key, 3/4 failed check of kind 5/6). A missing section is reported
  // with report_mode as "No section [<name>] found!<source>:302"; a missing
  // key is never reported. Loaders call it with check kind 0, report mode 0.
  int32_t ReadValue(const char* section, const char* key, C_CUString& out, int32_t check_kind,
                    int32_t report_mode);
  // GetString(section, key, 0, 0) and GetKeyName(section, 0) of the probe's
  // texts: the same results and the same error state.
  const char* GetStringProbed(IniProbe& probe);
  const char* GetFirstKeyProbed(IniProbe& probe);

  // The numbered list key_prefix1, key_prefix2, ... into out (emptied
  // first) up to the first missing number. Always 1. A missing section gives
  // an empty list silently (the inner reads use report mode 0); an entry that
  // fails a check of kind 5 or 6 is left out and its error text reported with
  // report_mode, and the list goes on.
  int32_t ReadList(const char* section, const char* key_prefix, C_CUStringList& out,
                   int32_t check_kind, int32_t report_mode);

  // The index of the section of that name, appended (with an empty table)
  // when there is none; leaves error code 1 behind when it creates one.
  int32_t AddSection(const char* name);
  // The record of key in the section at index, or null: error code 1 and
  // error section "Section Index(<index>)" for a bad index, error code 2 for
  // a missing key, 0 when found. The record belongs to the section.
  SymbolRecord* FindKey(int32_t section_index, const char* key);
  // The section's key count, -1 when there is no such section.
  int32_t GetKeyCount(const char* section);
  // Stores value under key (as "relative,value" with path_flag). 1 when
  // stored (also when an existing key is replaced); 0 when the key is missing
  // and create_flag is 0 or the index is bad, with FindKey's error code, and
  // also 0 (code 2) when the section's table refuses to grow any further.
  int32_t SetValue(int32_t section_index, const char* key, const char* value, int32_t create_flag,
                   int32_t path_flag);
  // Drops every section, empties the file name, zeroes the error code and
  // the temporary-file flag.
  void Clear();

 private:
  class Loader;

  bool IsLastFound(const char* name, size_t length) const;
  IniStore::Section* SectionByName(const char* name);
  IniStore::Section* SectionByProbe(IniProbe& probe);
  // The section at index (-1: none) as the last one found.
  IniStore::Section* Remember(int32_t index);
  // ReadValue in the section already looked up as `found` (null when
  // missing); `section` is its name as the caller gave it.
  int32_t ReadValueIn(IniStore::Section* found, const char* section, const char* key,
                      C_CUString& out, int32_t check_kind, int32_t report_mode);
  int32_t AddSection(const char* name, size_t length);
  void ParseFile(void* file);
  void SetBadIndexError(int32_t section_index);

  int32_t error_code_ = kIniNoError;
  C_CUString error_text_;
  C_CUString error_section_;
  C_CUString error_key_;
  C_CUString error_value_;
  C_CUString file_name_;
  IniStore store_;
  C_CUString value_buffer_;
  // The section the last lookup by name found: the keys of a section are
  // mostly read one after another, and a name spelled as that section's is
  // that section without hashing and probing again. A section keeps its
  // address until it is deleted or the store cleared, which forget it.
  IniStore::Section* last_found_ = nullptr;
  int32_t last_found_index_ = -1;
  C_CUStringList list_buffer_;
  int32_t temp_file_flag_ = 0;
  C_CUString temp_file_path_;
  // The section that key lines go to while a file loads.
  int32_t current_section_ = -1;
};

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_INI_FILE_H_
