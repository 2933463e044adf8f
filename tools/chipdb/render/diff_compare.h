// Comparison of two answer trees (a chip item's answers, a database layout)
// at the level of their keys: objects by key, lists of named entries by the
// entry's name (a port by its name, a bank window by its bank number), other
// lists of objects by position, lists of plain values as sets.
#ifndef CHIPDB_DIFF_COMPARE_H_
#define CHIPDB_DIFF_COMPARE_H_

#include <string>
#include <utility>
#include <vector>

#include "render/chip_report.h"

namespace chipdb {

struct Change {
  enum Kind { kChanged, kAdded, kRemoved };
  // "banks.internal.windows[3].end", "ports.IRPinPort[P1.2]"
  std::string path;
  Kind kind;
  // The key the value sits under (what decides how a number is shown).
  std::string key;
  Json old_value;  // null for kAdded
  Json new_value;  // null for kRemoved
};

// Appends the differences between `old_tree` and `new_tree` below `path`.
void CompareTrees(const Json& old_tree, const Json& new_tree, const std::string& path,
                  std::vector<Change>* changes);

// A value as people read it: addresses in hexadecimal, sizes in hexadecimal
// and K, lists comma-separated, null as "-", texts quoted.
std::string DisplayValue(const std::string& key, const Json& value);

// "old → new" or "a, b added; c removed" for one change.
std::string DescribeChange(const Change& change);

// Every leaf of a tree as (path, shown value) in tree order, with the same
// paths the comparison uses; lists of plain values are one leaf.
void FlattenTree(const Json& tree, const std::string& path,
                 std::vector<std::pair<std::string, std::string>>* leaves);

}  // namespace chipdb

#endif  // CHIPDB_DIFF_COMPARE_H_
