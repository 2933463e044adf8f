// Where multi-file INI include lists obtain their included files.
//
// The configuration layer cannot reach the service layer that owns the
// process-wide cache of parsed property files, so the service layer installs
// a source here when the library is loaded and removes it when it goes away.
// Without an installed source no included file can be obtained and include
// lists contribute nothing.
//
// Not synchronised: the source is installed and used from one thread at a
// time, like every other process-wide object.
#ifndef MALVIREX_CONFIG_PROPERTY_FILE_SOURCE_H_
#define MALVIREX_CONFIG_PROPERTY_FILE_SOURCE_H_

#include "malvirex/ini_file.h"

namespace malvirex {

class PropertyFileSource {
 public:
  // The shared parsed file for the path, or null when it is missing or does
  // not load. The file belongs to the source (or to the cache behind it) and
  // outlives every reader of it; callers never release it.
  virtual I_CUIniFile* GetPropertyFile(const char* path) = 0;

 protected:
  PropertyFileSource() = default;
  PropertyFileSource(const PropertyFileSource&) = default;
  PropertyFileSource& operator=(const PropertyFileSource&) = default;
  ~PropertyFileSource() = default;
};

// Installs `source` (null removes the current one). The source must stay
// alive while it is installed.
void SetPropertyFileSource(PropertyFileSource* source);
// The installed source, or null.
PropertyFileSource* GetPropertyFileSource();

// Installs a source for its own lifetime, then puts back the one before. For
// tests.
class ScopedPropertyFileSource {
 public:
  explicit ScopedPropertyFileSource(PropertyFileSource* source)
      : previous_(GetPropertyFileSource()) {
    SetPropertyFileSource(source);
  }
  ~ScopedPropertyFileSource() { SetPropertyFileSource(previous_); }
  ScopedPropertyFileSource(const ScopedPropertyFileSource&) = delete;
  ScopedPropertyFileSource& operator=(const ScopedPropertyFileSource&) = delete;

 private:
  PropertyFileSource* previous_;
};

}  // namespace malvirex

#endif  // MALVIREX_CONFIG_PROPERTY_FILE_SOURCE_H_
