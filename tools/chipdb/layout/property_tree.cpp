/*
 * Builds the search order of a property file and its includes with the core's own path and token
 * helpers, then answers key, value and inheritance queries from it. The constructor runs Add,
 * which recurses through the include lists and fills files_ with includes ahead of their includer.
 * Later queries scan files_ front to back, so the first file that has a key decides its value.
 * Inheritance is resolved on top of this by reading "ISA" through Find and recursing over the
 * parents, with a chain of names that stops cycles.
 */
#include "layout/property_tree.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_set>

#include "chipdb/key_schema.h"
#include "common/fields.h"
#include "config/multi_ini_file.h"
#include "malvirex/constants.h"
#include "os/path_logic.h"
#include "os/text.h"
#include "platform/file_path.h"

namespace chipdb {
namespace {

// What separates the item references of an "ISA" value.
constexpr std::string_view kItemSeparators = ", \t";

// The name under which the library's visited list knows a file.
std::string Identity(const char* file_name) {
  std::string identity;
  malvirex::PathIdentity(malvirex::TextView(file_name), &identity);
  return identity;
}

// Serves both the visited file identities and the chains of item names, so neither a file nor an
// item escapes the cycle check by a change of letter case.
bool ContainsNoCase(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& on) { return malvirex::EqualsNoCase(on, name); });
}

}  // namespace

PropertyTree::PropertyTree(const HostLibrary& library, const std::string& file,
                           const DatabaseFolder* trusted) {
  // Worked out once from the library's own path and handed down unchanged, so each level of
  // includes falls back on the same folder.
  const std::string module_folder(malvirex::ModuleFolderOf(library.file(), true));
  std::vector<std::string> visited;
  Add(library, file, module_folder, trusted, &visited);
}

void PropertyTree::Add(const HostLibrary& library, const std::string& path,
                       const std::string& module_folder, const DatabaseFolder* trusted,
                       std::vector<std::string>* visited) {
  I_CUIniFile* ini = library.GetIniFile(path);
  if (ini == nullptr) return;
  // The file's name is the one it was first loaded under, which may be
  // another spelling of `path`: the library goes by that name, and so does
  // this.
  const char* file_name = ini->GetFileName();
  const std::string identity = Identity(file_name);
  if (!ContainsNoCase(*visited, identity)) {
    // Recorded before the includes are followed and never removed, so a file that includes itself,
    // directly or through others, is expanded once. Each later meeting still reaches the push at
    // the end of Add.
    visited->push_back(identity);
    const char* list = ini->GetString(malvirex::kIncludeSection,
                                      malvirex::KeyName(malvirex::IncludeKey::kFileList),
                                      kCheckKindText, kReportModeSilent);
    const std::vector<std::string_view> names =
        malvirex::IncludeListNames(malvirex::TextView(list));
    // The folder is worked out only when the list names something. It comes from the name the file
    // was loaded under, not from the path it was asked for by.
    const std::string folder(names.empty()
                                 ? malvirex::C_CUString()
                                 : malvirex::IncludeFolder(file_name, module_folder.c_str()));
    for (std::string_view name : names) {
      std::string included;
      // A name that cannot be combined with the folder is skipped without an entry in outside_,
      // which holds only names refused by the trusted folder check.
      if (!malvirex::CombinePath(folder, name, &included)) continue;
      // The check is made on the combined path, the same text that Add would load, and before the
      // recursion, so a refused file's own includes are not followed either.
      if (trusted != nullptr && !trusted->Contains(included)) {
        outside_.push_back(OutsideIncludeText(path, std::string(name)));
        continue;
      }
      Add(library, included, module_folder, trusted, visited);
    }
  }
  // Comes last, so a file's own values yield to those of its includes: for main listing {a, b} the
  // order is a, b, main. A file met twice also stands here twice, which changes no lookup result,
  // as its first place decides.
  files_.push_back(ini);
}

// Asks each file for the section's first key, so a section that is present but holds no keys does
// not count.
bool PropertyTree::HasKeys(const std::string& section) const {
  return std::any_of(files_.begin(), files_.end(), [&](I_CUIniFile* ini) {
    return ini->GetKeyName(section.c_str(), 0) != nullptr;
  });
}

const char* PropertyTree::Find(const std::string& section, const std::string& key) const {
  for (I_CUIniFile* ini : files_) {
    // A file without the section, or with the section but not the key, passes the question on to
    // the next file.
    if (ini->FindSection(section.c_str()) < 0) continue;
    if (const char* value =
            ini->GetString(section.c_str(), key.c_str(), kCheckKindText, kReportModeSilent)) {
      return value;
    }
  }
  return nullptr;
}

// Copies the text, so the result does not depend on the parsed file. A key whose value is empty
// text still yields a value; only a null from Find gives nullopt.
std::optional<std::string> PropertyTree::Value(const std::string& section,
                                               const std::string& key) const {
  const char* value = Find(section, key);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> PropertyTree::Parents(const std::string& item) const {
  std::vector<std::string> parents;
  // Kept in a local string because the tokens are views into it and must stay valid through the
  // loop.
  const std::string isa(
      malvirex::TextView(Find(item, malvirex::KeyName(malvirex::RegisterItemKey::kISA))));
  for (std::string_view token : malvirex::SplitTokens(isa, kItemSeparators)) {
    // The length test comes first because front() and back() need a non-empty token. Names without
    // brackets are ignored: "[Base] Other" gives only Base.
    if (token.size() >= 2 && token.front() == '[' && token.back() == ']') {
      parents.emplace_back(token.substr(1, token.size() - 2));
    }
  }
  return parents;
}

// A parent whose name is, ignoring case, one of the chain of items that
// inherit from it is left out, as the library leaves it out: the chain ends
// there.
void PropertyTree::CollectKeys(const std::string& item, std::vector<std::string>* chain,
                               std::unordered_set<std::string>* seen,
                               std::vector<std::string>* keys) const {
  chain->push_back(item);
  for (I_CUIniFile* ini : files_) {
    if (ini->FindSection(item.c_str()) < 0) continue;
    for (int32_t i = 0;; ++i) {
      const char* key = ini->GetKeyName(item.c_str(), i);
      if (key == nullptr) break;
      // The item's keys go in before its parents are visited, so a key that an ancestor repeats
      // keeps the item's place in the list.
      if (seen->insert(key).second) keys->emplace_back(key);
    }
  }
  for (const std::string& parent : Parents(item)) {
    if (!ContainsNoCase(*chain, parent)) CollectKeys(parent, chain, seen, keys);
  }
  chain->pop_back();
}

std::vector<std::string> PropertyTree::Keys(const std::string& item) const {
  std::vector<std::string> chain, keys;
  std::unordered_set<std::string> seen;
  CollectKeys(item, &chain, &seen, &keys);
  return keys;
}

// Tries the item itself, then each parent's whole ancestry before the next parent. The name
// returned is the one passed in, so an ancestor comes back as the "ISA" value spells it.
std::string PropertyTree::OriginOn(const std::string& item, const std::string& key,
                                   std::vector<std::string>* chain) const {
  if (Find(item, key) != nullptr) return item;
  chain->push_back(item);
  std::string origin;
  for (const std::string& parent : Parents(item)) {
    // A parent already on the chain has been asked for the key without success, so skipping it
    // loses nothing and ends the cycle.
    if (ContainsNoCase(*chain, parent)) continue;
    origin = OriginOn(parent, key, chain);
    if (!origin.empty()) break;
  }
  chain->pop_back();
  return origin;
}

std::string PropertyTree::Origin(const std::string& item, const std::string& key) const {
  std::vector<std::string> chain;
  return OriginOn(item, key, &chain);
}

std::vector<std::string> PropertyTree::Sections() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;  // sections are found ignoring case
  for (I_CUIniFile* ini : files_) {
    for (int32_t i = 0; i < ini->GetSectionCount(); ++i) {
      const char* name = ini->GetSectionName(i);
      if (name == nullptr) continue;
      std::string folded = name;
      // The cast to unsigned char is needed because tolower is undefined for negative values other
      // than EOF, which a plain char above 127 may become.
      for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (seen.insert(folded).second) names.push_back(name);
    }
  }
  return names;
}

}  // namespace chipdb
