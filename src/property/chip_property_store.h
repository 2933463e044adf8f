// The cache of item property files and item property objects.
//
// Each file is parsed once and kept under its canonical path ("/" as "\",
// ASCII letters upper-cased, "." and ".." removed), so every spelling of one
// path shares one file object. Each item property object is kept under the
// key "<canonical path><item name>", the item name matched exactly as given.
// Entries are only ever added: a path or item is never reloaded, and a file
// changed on disk after its load is not seen.
//
// Everything the store returns belongs to it and lives until the store is
// destroyed: callers never release it. Items are destroyed before files.
// Not thread-safe.
#ifndef MALVIREX_PROPERTY_CHIP_PROPERTY_STORE_H_
#define MALVIREX_PROPERTY_CHIP_PROPERTY_STORE_H_

#include <map>
#include <memory>
#include <string>

#include "common/cu_string.h"
#include "config/ini_file.h"
#include "property/item_property.h"

namespace malvirex {

class C_ChipPropertyStore {
 public:
  C_ChipPropertyStore() = default;
  C_ChipPropertyStore(const C_ChipPropertyStore&) = delete;
  C_ChipPropertyStore& operator=(const C_ChipPropertyStore&) = delete;
  ~C_ChipPropertyStore();

  // The cached file of the path, or the file loaded now from the path as
  // given. Null when the file is missing ("Cannot find ini file <path>") or
  // does not load ("Fail to load ini from <path>"), with that text in
  // `error_text`, which is left alone on success. Nothing is shown and
  // nothing is cached for a failed path: the next call tries again.
  C_CUIniFile* LoadIniFile(const char* path, C_CUString& error_text);
  C_CUIniFile* LoadIniFile(const char* path);

  // The cached or new item property object of the item in the file; never
  // null. A file that does not load gives an object without a file (every
  // read a missing value); an item without keys gives its object, whose
  // Exists is 0. Either failure is shown once per path and item, in a
  // message box titled "Error", when the object is first created.
  C_ItemProperty* GetItemProperty(const char* path, const char* item_name);

  // The cache key of a path. A path whose canonical form does not fit in a
  // path buffer keeps its spelling after the slash and case changes.
  static std::string CanonicalPath(const char* path);

 private:
  std::map<std::string, std::unique_ptr<C_ItemProperty>> items_;
  std::map<std::string, std::unique_ptr<C_CUIniFile>> files_;
};

// The process-wide store, the second of the process-wide objects: created by
// its first call (the library makes that call at load, in its place in the
// order) and destroyed at exit.
C_ChipPropertyStore& ProcessChipPropertyStore();

}  // namespace malvirex

#endif  // MALVIREX_PROPERTY_CHIP_PROPERTY_STORE_H_
