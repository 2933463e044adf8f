// Where an item's properties come from. The item property interface answers
// values but neither lists an item's keys nor says which item a value was
// inherited from; both follow from the property file the way the library
// reads it: the included files first (depth-first, in list order), the file
// itself last, and whatever an item lacks from the items its "ISA" key names,
// depth-first in order.
#ifndef CHIPDB_PROPERTY_SOURCES_H_
#define CHIPDB_PROPERTY_SOURCES_H_

#include <string>
#include <unordered_set>
#include <vector>

#include "host/host_library.h"
#include "layout/include_list.h"

namespace chipdb {

class PropertySources {
 public:
  // The property file and every file its include lists pull in, through
  // service 12; a file that does not load contributes nothing. With
  // `trusted`, an included file outside it is neither asked for nor
  // searched: outside() names it.
  PropertySources(const HostLibrary& library, const std::string& file,
                  const DatabaseFolder* trusted);

  // OutsideIncludeText of every include left out, in search order.
  const std::vector<std::string>& outside() const { return outside_; }

  // The item's own keys and, after them, its ancestors' keys that it does not
  // have itself, each once, in search order.
  std::vector<std::string> Keys(const std::string& item) const;

  // The item whose section gives the key's value: `item` itself, an
  // ancestor, or "" when none has the key.
  std::string Origin(const std::string& item, const std::string& key) const;

  // The names of every section in the files, each once.
  std::vector<std::string> Sections() const;

 private:
  void Add(const HostLibrary& library, const std::string& file, const DatabaseFolder* trusted,
           std::vector<std::string>* chain);
  const char* Find(const std::string& section, const std::string& key) const;
  std::vector<std::string> Parents(const std::string& item) const;
  void CollectKeys(const std::string& item, std::vector<std::string>* chain,
                   std::unordered_set<std::string>* seen, std::vector<std::string>* keys) const;
  std::string OriginOn(const std::string& item, const std::string& key,
                       std::vector<std::string>* chain) const;

  std::vector<I_CUIniFile*> files_;  // in search order
  std::vector<std::string> outside_;
};

}  // namespace chipdb

#endif  // CHIPDB_PROPERTY_SOURCES_H_
