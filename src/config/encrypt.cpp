#include "config/encrypt.h"

// Interim: every file reads as plain until the cipher lands.
bool IsEncryptedConfigFile(const char*) { return false; }

int32_t DecryptConfigToTempFile(const char*, const char*, std::string* temp_path) {
  if (temp_path != nullptr) temp_path->clear();
  return kEncryptCannotOpenInput;
}
