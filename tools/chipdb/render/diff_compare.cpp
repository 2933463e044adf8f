/*
 * Compares two JSON trees recursively and turns the differences into short texts. CompareTrees
 * appends one Change per difference to the caller's vector, and DescribeChange later words a
 * Change from the key and values it carries, so no state is kept between calls. Comparison,
 * flattening and the wording of added or removed lists depend on IdentityKey to decide how list
 * entries are named. IsPlain separates values that are shown whole from those that are taken
 * apart.
 */
#include "render/diff_compare.h"

#include <map>
#include <set>

#include "render/report_text.h"

namespace chipdb {
namespace {

// Keys that name an entry of a list, in the order they are tried.
constexpr const char* kIdentityKeys[] = {"chip_item", "section", "name", "key", "bank"};

bool IsSizeKey(const std::string& key) {
  static const std::set<std::string> kSizes = {
      "size", "rom_size", "image_size", "max_ext_rom_size", "test_code_size", "ram_size"};
  return kSizes.count(key) != 0;
}

// Anything without an object at any depth is plain, so scalars, null, nested number tuples and an
// empty list all pass.
bool IsPlain(const Json& value) {
  if (value.is_object()) return false;
  if (value.is_array()) {
    for (const Json& entry : value) {
      if (!IsPlain(entry)) return false;
    }
  }
  return true;
}

bool IsPlainList(const Json& value) { return value.is_array() && IsPlain(value); }

// Lists of names read as sets ("SP3 added"); number tuples as values.
bool IsNameList(const Json& value) {
  if (!value.is_array()) return false;
  for (const Json& entry : value) {
    if (!entry.is_string()) return false;
  }
  return true;
}

// A number and a string with the same digits give the same text, so 3 and "3" match across two
// lists and count as duplicates within one.
std::string IdText(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

// The key whose value names each entry of both lists once, or "" when the
// entries are matched by position.
std::string IdentityKey(const Json& a, const Json& b) {
  for (const char* key : kIdentityKeys) {
    bool usable = true;
    for (const Json* list : {&a, &b}) {
      // Starts anew for each list: a repeated name within one list rules the key out, while the
      // same name in both lists is what makes a match.
      std::set<std::string> seen;
      for (const Json& entry : *list) {
        auto found = entry.is_object() ? entry.find(key) : entry.end();
        if (!entry.is_object() || found == entry.end() ||
            !(found->is_string() || found->is_number()) || !seen.insert(IdText(*found)).second) {
          usable = false;
          break;
        }
      }
      if (!usable) break;
    }
    // With one list empty the other alone decides, which EntryNames and FlattenTree rely on when
    // they pass an empty array. Two empty lists would pass with the first key, hence the extra
    // test.
    if (usable && !(a.empty() && b.empty())) return key;
  }
  return "";
}

void Add(std::vector<Change>* changes, const std::string& path, Change::Kind kind,
         const std::string& key, const Json& old_value, const Json& new_value) {
  changes->push_back(Change{path, kind, key, old_value, new_value});
}

void Compare(const Json& a, const Json& b, const std::string& path, const std::string& key,
             std::vector<Change>* changes) {
  if (a == b) return;
  if (a.is_object() && b.is_object()) {
    for (const auto& entry : a.items()) {
      std::string below = path.empty() ? entry.key() : path + "." + entry.key();
      auto other = b.find(entry.key());
      // Presence is judged by the key, not the value: a key that holds null on one side and a
      // number on the other becomes a kChanged through the recursion.
      if (other == b.end()) {
        Add(changes, below, Change::kRemoved, entry.key(), entry.value(), nullptr);
      } else {
        Compare(entry.value(), *other, below, entry.key(), changes);
      }
    }
    for (const auto& entry : b.items()) {
      if (a.find(entry.key()) == a.end()) {
        std::string below = path.empty() ? entry.key() : path + "." + entry.key();
        Add(changes, below, Change::kAdded, entry.key(), nullptr, entry.value());
      }
    }
    return;
  }
  // A plain list on either side, even an empty one, skips this branch, and the two lists are
  // recorded whole as one kChanged.
  if (a.is_array() && b.is_array() && !IsPlainList(a) && !IsPlainList(b)) {
    std::string id = IdentityKey(a, b);
    if (!id.empty()) {
      // The pointers refer into b, which outlives the map, and IdentityKey has ruled out repeated
      // names, so no entry overwrites another. Order plays no part here: lists that differ only in
      // the order of their entries yield no change.
      std::map<std::string, const Json*> in_b;
      for (const Json& entry : b) in_b[IdText(entry[id])] = &entry;
      std::set<std::string> in_a;
      for (const Json& entry : a) {
        std::string name = IdText(entry[id]);
        in_a.insert(name);
        std::string below = path + "[" + name + "]";
        auto other = in_b.find(name);
        if (other == in_b.end()) {
          Add(changes, below, Change::kRemoved, key, entry, nullptr);
        } else {
          Compare(entry, *other->second, below, key, changes);
        }
      }
      for (const Json& entry : b) {
        std::string name = IdText(entry[id]);
        if (in_a.count(name) == 0) {
          Add(changes, path + "[" + name + "]", Change::kAdded, key, nullptr, entry);
        }
      }
      return;
    }
    // With 3 old and 5 new entries, 0 to 2 are compared in pairs and [3] and [4] are added. An
    // entry inserted at the front shifts every pair after it.
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
      Compare(a[i], b[i], path + "[" + std::to_string(i) + "]", key, changes);
    }
    for (size_t i = common; i < a.size(); ++i) {
      Add(changes, path + "[" + std::to_string(i) + "]", Change::kRemoved, key, a[i], nullptr);
    }
    for (size_t i = common; i < b.size(); ++i) {
      Add(changes, path + "[" + std::to_string(i) + "]", Change::kAdded, key, nullptr, b[i]);
    }
    return;
  }
  // Reached by differing scalars, plain lists and values of unlike types, such as an object
  // replaced by a string.
  Add(changes, path, Change::kChanged, key, a, b);
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : ", ") + text;
  return joined;
}

}  // namespace

void CompareTrees(const Json& old_tree, const Json& new_tree, const std::string& path,
                  std::vector<Change>* changes) {
  // The root sits under no key; the empty one is passed down until an object's member supplies its
  // own.
  Compare(old_tree, new_tree, path, "", changes);
}

std::string DisplayValue(const std::string& key, const Json& value) {
  if (value.is_null()) return "-";
  if (value.is_string()) return "\"" + value.get<std::string>() + "\"";
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  if (value.is_number_unsigned() && IsHexKey(key)) {
    uint64_t number = value.get<uint64_t>();
    std::string text = Hex(number);
    // K is added only to whole multiples of 1024: 65536 gives "0x10000 (64K)", but 1536 gives just
    // "0x0600".
    if (IsSizeKey(key) && number != 0 && number % 1024 == 0) {
      text += " (" + std::to_string(number / 1024) + "K)";
    }
    return text;
  }
  if (value.is_array()) {
    if (value.empty()) return "(none)";
    std::vector<std::string> parts;
    for (const Json& entry : value) {
      // Parentheses keep inner tuples apart: [[1, 2], [3, 4]] under a key not shown in hexadecimal
      // reads "(1, 2), (3, 4)".
      parts.push_back(entry.is_array() ? "(" + DisplayValue(key, entry) + ")"
                                       : DisplayValue(key, entry));
    }
    return Joined(parts);
  }
  if (value.is_object()) {
    std::vector<std::string> parts;
    for (const auto& entry : value.items()) {
      if (entry.value().is_object()) {
        parts.push_back(entry.key() + "={" + DisplayValue(entry.key(), entry.value()) + "}");
      } else {
        parts.push_back(entry.key() + "=" + DisplayValue(entry.key(), entry.value()));
      }
    }
    return Joined(parts);
  }
  return value.dump();
}

// The names of the entries of a list of named entries, or "".
std::string EntryNames(const Json& value) {
  if (!value.is_array() || IsPlainList(value)) return "";
  std::string id = IdentityKey(value, Json::array());
  if (id.empty()) return "";
  std::vector<std::string> names;
  for (const Json& entry : value) names.push_back(IdText(entry[id]));
  return Joined(names);
}

std::string DescribeChange(const Change& change) {
  switch (change.kind) {
    case Change::kAdded: {
      // A value that holds objects is not spelled out: a list gives its entries' names if it has a
      // usable key, a single object just "added".
      if (IsPlain(change.new_value)) return "added " + DisplayValue(change.key, change.new_value);
      std::string names = EntryNames(change.new_value);
      return names.empty() ? "added" : "added (" + names + ")";
    }
    case Change::kRemoved: {
      if (IsPlain(change.old_value)) {
        return "removed (was " + DisplayValue(change.key, change.old_value) + ")";
      }
      std::string names = EntryNames(change.old_value);
      return names.empty() ? "removed" : "removed (" + names + ")";
    }
    case Change::kChanged:
      break;
  }
  // ["SP1", "SP2"] against ["SP2", "SP3"] gives "SP3 added; SP1 removed". An empty list passes
  // IsNameList too, so names put into a formerly empty list read as added.
  if (IsNameList(change.old_value) && IsNameList(change.new_value) &&
      !(change.old_value.empty() && change.new_value.empty())) {
    std::set<std::string> old_set, new_set;
    for (const Json& entry : change.old_value) old_set.insert(entry.dump());
    for (const Json& entry : change.new_value) new_set.insert(entry.dump());
    std::vector<std::string> added, removed;
    for (const Json& entry : change.new_value) {
      if (old_set.count(entry.dump()) != 0) continue;
      added.push_back(entry.get<std::string>());
      // Marks the name as handled, so one repeated in the new list is reported once.
      old_set.insert(entry.dump());
    }
    for (const Json& entry : change.old_value) {
      if (new_set.count(entry.dump()) != 0) continue;
      removed.push_back(entry.get<std::string>());
      new_set.insert(entry.dump());
    }
    // Both are empty when the lists differ only in order or repetition; the full old and new lists
    // are shown then.
    if (!added.empty() || !removed.empty()) {
      std::string text;
      if (!added.empty()) text = Joined(added) + " added";
      if (!removed.empty()) text += (text.empty() ? "" : "; ") + Joined(removed) + " removed";
      return text;
    }
  }
  return DisplayValue(change.key, change.old_value) + " \u2192 " +
         DisplayValue(change.key, change.new_value);
}

void FlattenTree(const Json& tree, const std::string& path,
                 std::vector<std::pair<std::string, std::string>>* leaves) {
  // The key is cut from the path to choose the number format: "banks.internal.windows[3].end"
  // gives "end", and "banks.internal.windows[3]" gives "windows".
  std::string key =
      path.substr(path.find_last_of('.') == std::string::npos ? 0 : path.find_last_of('.') + 1);
  key = key.substr(0, key.find('['));
  if (tree.is_object()) {
    // Without this an empty object would leave no leaf; an empty list is plain and gets its
    // "(none)" from DisplayValue.
    if (tree.empty()) leaves->emplace_back(path, "(none)");
    for (const auto& entry : tree.items()) {
      FlattenTree(entry.value(), path.empty() ? entry.key() : path + "." + entry.key(), leaves);
    }
    return;
  }
  if (tree.is_array() && !IsPlainList(tree)) {
    std::string id = IdentityKey(tree, Json::array());
    for (size_t i = 0; i < tree.size(); ++i) {
      std::string name = id.empty() ? std::to_string(i) : IdText(tree[i][id]);
      FlattenTree(tree[i], path + "[" + name + "]", leaves);
    }
    return;
  }
  leaves->emplace_back(path, DisplayValue(key, tree));
}

}  // namespace chipdb
