/*
 * Flattens a property file and its includes into files_, the parsed files in search order, then
 * answers questions by scanning that list. The constructor fills it once through the recursive
 * Add, and the queries only read it. Find gives the first file's value for a key; Parents uses it
 * to read an item's "ISA" list, and CollectKeys and OriginOn walk those parents depth-first.
 */
#include "layout/property_sources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unordered_set>

namespace chipdb {
namespace {

// Tokens separated by runs of ",", blanks and tabs.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t at = 0;
  while ((at = text.find_first_not_of(", \t", at)) != std::string::npos) {
    size_t end = text.find_first_of(", \t", at);
    tokens.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // After the last token this is npos, from which the next search finds nothing, so the loop
    // ends.
    at = end;
  }
  return tokens;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

PropertySources::PropertySources(const HostLibrary& library, const std::string& file,
                                 const DatabaseFolder* trusted) {
  std::vector<std::string> chain;
  Add(library, file, trusted, &chain);
}

void PropertySources::Add(const HostLibrary& library, const std::string& file,
                          const DatabaseFolder* trusted, std::vector<std::string>* chain) {
  I_CUIniFile* ini = library.GetIniFile(file);
  if (ini == nullptr) return;
  // A file met again in the same tree is searched but not expanded again.
  std::string key = std::filesystem::path(file).lexically_normal().string();
  // In Add the chain is never popped, so it records each file loaded so far, not just the
  // includers of this one. If main and a include each other, files_ becomes main, a, main: the
  // inner main is added unexpanded, which ends the cycle.
  bool expand = !Contains(*chain, key);
  chain->push_back(key);
  const char* list = expand ? ini->GetString(kIncludeListSection, kIncludeListKey, 0, 0) : nullptr;
  if (std::optional<std::vector<std::string>> names = IncludeNames(list != nullptr ? list : "")) {
    for (const std::string& name : *names) {
      const std::string path = IncludePath(file, name);
      if (trusted != nullptr && !trusted->Contains(path)) {
        outside_.push_back(OutsideIncludeText(file, name));
        continue;
      }
      Add(library, path, trusted, chain);
    }
  }
  // Added after its includes, so their values win over its own. If main lists {a, b} and a lists
  // {c}, the order is c, a, b, main.
  files_.push_back(ini);
}

const char* PropertySources::Find(const std::string& section, const std::string& key) const {
  for (I_CUIniFile* ini : files_) {
    if (ini->FindSection(section.c_str()) < 0) continue;
    // A section may be spread over several files: one that has the section but not the key is
    // passed over.
    if (const char* value = ini->GetString(section.c_str(), key.c_str(), 0, 0)) return value;
  }
  return nullptr;
}

// Only the first "ISA" value found counts; lists from different files are not merged. "[Base],
// Other [Common]" gives Base and Common, since a token without brackets is dropped.
std::vector<std::string> PropertySources::Parents(const std::string& item) const {
  std::vector<std::string> parents;
  const char* isa = Find(item, "ISA");
  for (const std::string& token : Tokens(isa != nullptr ? isa : "")) {
    if (token.size() >= 2 && token.front() == '[' && token.back() == ']') {
      parents.push_back(token.substr(1, token.size() - 2));
    }
  }
  return parents;
}

// The chain holds only the current line of descent and is popped on return, while seen lasts for
// the whole walk. An ancestor reached by two routes is therefore walked twice, but its keys are
// listed once, at their first place.
void PropertySources::CollectKeys(const std::string& item, std::vector<std::string>* chain,
                                  std::unordered_set<std::string>* seen,
                                  std::vector<std::string>* keys) const {
  chain->push_back(item);
  for (I_CUIniFile* ini : files_) {
    if (ini->FindSection(item.c_str()) < 0) continue;
    for (int32_t i = 0;; ++i) {
      const char* key = ini->GetKeyName(item.c_str(), i);
      if (key == nullptr) break;
      if (seen->insert(key).second) keys->push_back(key);
    }
  }
  for (const std::string& parent : Parents(item)) {
    // A chain that comes back to an item on it stops there, as in the library.
    if (!Contains(*chain, parent)) CollectKeys(parent, chain, seen, keys);
  }
  chain->pop_back();
}

std::vector<std::string> PropertySources::Keys(const std::string& item) const {
  std::vector<std::string> chain, keys;
  std::unordered_set<std::string> seen;
  CollectKeys(item, &chain, &seen, &keys);
  return keys;
}

// An item's own key wins over any ancestor's. If the item names [A] [B] and A names [C], the
// search goes item, A, C, B and stops at the first hit; an empty result sends it on to the next
// parent.
std::string PropertySources::OriginOn(const std::string& item, const std::string& key,
                                      std::vector<std::string>* chain) const {
  if (Find(item, key) != nullptr) return item;
  chain->push_back(item);
  std::string origin;
  for (const std::string& parent : Parents(item)) {
    if (Contains(*chain, parent)) continue;
    origin = OriginOn(parent, key, chain);
    if (!origin.empty()) break;
  }
  chain->pop_back();
  return origin;
}

std::string PropertySources::Origin(const std::string& item, const std::string& key) const {
  std::vector<std::string> chain;
  return OriginOn(item, key, &chain);
}

std::vector<std::string> PropertySources::Sections() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;  // sections are found ignoring case
  for (I_CUIniFile* ini : files_) {
    for (int32_t i = 0; i < ini->GetSectionCount(); ++i) {
      const char* name = ini->GetSectionName(i);
      if (name == nullptr) continue;
      // The folded copy serves only to spot duplicates; the list keeps the spelling met first.
      std::string folded = name;
      for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (seen.insert(folded).second) names.push_back(name);
    }
  }
  return names;
}

}  // namespace chipdb
