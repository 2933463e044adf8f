// An item property file and the files its include lists pull in, read the
// way the library's item property objects read them, with the core's own
// rules: the included files first (depth-first, in list order), the file
// itself last, a file met again searched where it appears but not expanded
// again, and whatever an item lacks taken from the items its "ISA" key
// names, depth-first in order. The item property interface answers values
// but neither lists an item's keys nor says which item a value was inherited
// from; both follow from this tree.
#ifndef CHIPDB_PROPERTY_TREE_H_
#define CHIPDB_PROPERTY_TREE_H_

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/host_library.h"
#include "layout/include_list.h"

namespace chipdb {

class PropertyTree {
 public:
  // The property file and every file its include lists pull in, through
  // service 12; a file that does not load contributes nothing. A relative
  // name in the list of a file named by a relative path is looked for in
  // the library's own folder, as the library does. With `trusted`, an
  // included file outside it is neither asked for nor searched: outside()
  // names it.
  PropertyTree(const HostLibrary& library, const std::string& file, const DatabaseFolder* trusted);

  // OutsideIncludeText of every include left out, in search order.
  const std::vector<std::string>& outside() const { return outside_; }

  // No file of the tree loaded.
  bool empty() const { return files_.empty(); }

  // Whether any file of the tree gives the section a key.
  bool HasKeys(const std::string& section) const;

  // The key of the section in the first file of the tree that has it.
  std::optional<std::string> Value(const std::string& section, const std::string& key) const;

  // The item's own keys and, after them, its ancestors' keys that it does not
  // have itself, each once, in search order.
  std::vector<std::string> Keys(const std::string& item) const;

  // The item whose section gives the key's value: `item` itself, an
  // ancestor as its inheritor's "ISA" key spells it, or "" when none has the
  // key.
  std::string Origin(const std::string& item, const std::string& key) const;

  // The names of every section in the files, each once.
  std::vector<std::string> Sections() const;

 private:
  void Add(const HostLibrary& library, const std::string& path, const std::string& module_folder,
           const DatabaseFolder* trusted, std::vector<std::string>* visited);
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

#endif  // CHIPDB_PROPERTY_TREE_H_
