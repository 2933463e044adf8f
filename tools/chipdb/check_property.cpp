// An item property file and the files it includes, checked as the library
// searches them: the include tree, keys hidden by a file searched first,
// inheritance through ISA, references to items, and register tables.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "check_checker.h"
#include "check_text.h"

using malvirex::IncludeKey;
using malvirex::KeyName;
using malvirex::KeySection;
using malvirex::kIncludeSection;
using malvirex::RegisterItemKey;

namespace chipdb::check {

namespace {

namespace fs = std::filesystem;

// Start of the text that ties findings to a missing include. The same string goes into `cause` of
// the include finding and `consequence_of` of the findings it explains, so both must come from
// tree->missing_include.
constexpr char kDanglingCause[] = "dangling-include:";

}  // namespace

// Walks the includes depth-first and appends a file after everything it includes. If A includes B
// and C, and B includes D, the order is D, B, C, A. `chain` holds the files from the root down to
// this one, `visited` all files entered so far. The tree keeps pointers to the scans, which stay
// put because files_ is a deque and grows at its end.
void Checker::BuildTree(const ScannedFile& file, std::vector<std::string>* chain,
                        std::set<std::string>* visited, PropertyTree* tree) {
  const std::string self = CanonicalKey(file.path);
  visited->insert(self);
  chain->push_back(self);
  const ScannedSection* include = file.Find(kIncludeSection);
  if (include != nullptr) {
    // The include section is marked and checked here, once per file of the tree; CheckRegisters
    // passes over it.
    Mark(include, KeySection::kInclude);
    CheckKeys(file, *include);
  }
  const ScannedKey* list =
      include == nullptr ? nullptr : include->Find(KeyName(IncludeKey::kFileList));
  if (list != nullptr) {
    const std::string value = Trim(list->value);
    // Without braces no name is looked at, but the file itself still enters the search order
    // below.
    if (!IsBraced(value)) {
      Report(file, *list, Severity::kError, "dangling-include",
             "FileList " + Quote(value) + " is not in braces {...}: nothing is included");
    } else {
      for (std::string name : Tokens(Inner(value), ", \t")) {
#ifndef _WIN32
        // Outside Windows a backslash is an ordinary character of a file name, so "inc\a.ini" has
        // to become "inc/a.ini" to reach the directory. The loop takes each name by value for this
        // change.
        std::replace(name.begin(), name.end(), '\\', '/');
#endif
        fs::path path = name;
        // A relative name starts from the directory of the including file, not the working
        // directory: "inc/a.ini" in /db/x.ini means /db/inc/a.ini.
        if (path.is_relative()) path = fs::path(file.path).parent_path() / path;
        std::string error;
        const ScannedFile* included = Load(path.string(), &error);
        if (included == nullptr) {
          // The reference points into findings_, and both Report and Load can append to that
          // vector, so it must not be used after the next call of either.
          Diagnostic& finding =
              Report(file, *list, Severity::kError, "dangling-include",
                     "FileList names " + Quote(name) + ", which cannot be read (" + error + ")");
          finding.column = ColumnOf(file, list->line, name);
          // The first unreadable include of the whole tree becomes the cause that later findings
          // refer to. Further ones are reported too, but without a cause of their own.
          if (tree->missing_include.empty()) {
            tree->missing_include = kDanglingCause + CanonicalKey(file.path) + ":" +
                                    std::to_string(list->line) + ":" + name;
            finding.cause = tree->missing_include;
          }
          continue;
        }
        const std::string key = CanonicalKey(included->path);
        // This test has to come before the one on `visited`: a file on the chain is also in
        // `visited`, so the other order would drop cycles without a finding.
        if (std::find(chain->begin(), chain->end(), key) != chain->end()) {
          Report(file, *list, Severity::kWarning, "include-cycle",
                 "FileList names " + Quote(name) +
                     ", which includes this file again; the library reads it once")
              .column = ColumnOf(file, list->line, name);
          continue;
        }
        // A file reached by two branches is no cycle. It keeps the place in the search order that
        // its first visit gave it.
        if (visited->count(key) != 0) continue;
        BuildTree(*included, chain, visited, tree);
      }
    }
  }
  // Taken off again so that a sibling include does not mistake this file for one of its ancestors.
  chain->pop_back();
  // Appending after the includes puts the file behind them, so an included file wins over the file
  // that includes it.
  tree->order.push_back(&file);
}

// The steps build on each other: the tree gives the search order, CheckShadowedKeys fills
// `winners` and `sections` from it, and the later checks only read them. Inheritance is checked
// even when `registers` is false, for its own findings.
void Checker::CheckPropertyTree(const ScannedFile& root, bool registers) {
  PropertyTree tree;
  std::vector<std::string> chain;
  std::set<std::string> visited;
  BuildTree(root, &chain, &visited, &tree);

  // The winners point into the scans, so no file of the tree may be released before the last check
  // here is done.
  Winners winners;
  std::map<std::string, std::string> sections;  // upper-cased -> first spelling
  CheckShadowedKeys(tree, &winners, &sections);
  const Parents parents = CheckInheritance(tree, winners, sections);
  CheckReferences(tree, winners, sections);
  if (registers) CheckRegisters(tree, winners, sections, parents);
}

// A lookup finds the first file in search order that has the key; the same
// key in a later file is never read.
void Checker::CheckShadowedKeys(const PropertyTree& tree, Winners* winners,
                                std::map<std::string, std::string>* sections) {
  for (const ScannedFile* file : tree.order) {
    for (const ScannedSection& section : file->sections) {
      const std::string upper = UpperAscii(section.name);
      sections->emplace(upper, section.name);
      for (const auto& [name, index] : section.keys) {
        const ScannedKey& key = section.lines[index];
        // emplace leaves an existing entry alone, so the first file in search order stays the
        // winner and `it` leads to it for the message. Section names compare upper-cased: [Timer]
        // in one file and [TIMER] in another are one item.
        auto [it, added] = winners->emplace(std::make_pair(upper, name), Winner{file, &key});
        if (!added) {
          Report(*file, key, Severity::kWarning, "shadowed-key",
                 name + " of " + Bracket(section.name) +
                     " is never read: " + it->second.file->path + " line " +
                     std::to_string(it->second.key->line) + " has it too and is searched first");
        }
      }
    }
  }
}

// The parents of every item, with parents that no section defines and
// inheritance cycles reported.
Checker::Parents Checker::CheckInheritance(const PropertyTree& tree, const Winners& winners,
                                           const std::map<std::string, std::string>& sections) {
  auto lookup = [&](const std::string& upper, const std::string& key) -> const Winner* {
    auto found = winners.find(std::make_pair(upper, key));
    return found == winners.end() ? nullptr : &found->second;
  };
  const std::string isa_key = KeyName(RegisterItemKey::kISA);
  Parents parents;
  for (const auto& [upper, spelling] : sections) {
    const Winner* isa = lookup(upper, isa_key);
    if (isa == nullptr) continue;
    for (const std::string& token : Tokens(isa->key->value, ", \t")) {
      if (!IsBracketed(token)) {
        Report(*isa->file, *isa->key, Severity::kWarning, "bad-reference",
               "ISA token " + Quote(token) + " is not in brackets [...]: it is ignored")
            .column = ColumnOf(*isa->file, isa->key->line, token);
        continue;
      }
      const std::string parent = Inner(token);
      // Parents without a section are reported and left out of the map, so every name in `parents`
      // has an entry in `sections`, which the at() in `display` relies on.
      if (sections.count(UpperAscii(parent)) == 0) {
        Diagnostic& finding = Report(*isa->file, *isa->key, Severity::kError, "dangling-isa",
                                     "ISA names " + Bracket(parent) +
                                         ", which no section of this property file or its "
                                         "includes defines");
        finding.column = ColumnOf(*isa->file, isa->key->line, token);
        // The unreadable file may be the one that defines this parent, so the finding is tied to
        // it. The text is empty when every include could be read.
        finding.consequence_of = tree.missing_include;
        continue;
      }
      // The parents keep the order of the ISA line, which is the order in which CheckRegisters
      // searches them.
      parents[upper].push_back(UpperAscii(parent));
    }
  }

  std::map<std::string, int> state;  // 1 on the current chain, 2 done
  std::set<const ScannedKey*> reported;
  auto display = [&](const std::string& upper) { return sections.at(upper); };
  // Depth-first walk over the parents; a std::function, so that the lambda can call itself. A
  // parent still in state 1 lies on the current path and closes a cycle, while one in state 2 was
  // merely reached by another branch.
  std::function<void(const std::string&, std::vector<std::string>&)> visit =
      [&](const std::string& node, std::vector<std::string>& path) {
        state[node] = 1;
        path.push_back(node);
        // The [] adds an empty list for an item without parents. That can happen while the loop
        // below iterates over the same map, which is fine for std::map: its iterators and
        // references survive insertion.
        for (const std::string& parent : parents[node]) {
          if (state[parent] == 1) {
            // Every ISA line of the cycle is reported, so that the finding
            // does not depend on where the walk entered the cycle.
            const auto first = std::find(path.begin(), path.end(), parent);
            // For A -> B -> C -> B the path is A, B, C and `first` stands at B, so the text is "B
            // -> C -> B" and the ISA line of A, which only leads into the cycle, is not reported.
            std::string cycle;
            for (auto it = first; it != path.end(); ++it) cycle += display(*it) + " -> ";
            cycle += display(parent);
            for (auto it = first; it != path.end(); ++it) {
              const Winner* isa = lookup(*it, isa_key);
              // `isa` cannot be null, since each item on the cycle has a parent that came from its
              // ISA line. A line that lies on two cycles is reported for the first one found.
              if (!reported.insert(isa->key).second) continue;
              Report(*isa->file, *isa->key, Severity::kError, "isa-cycle",
                     "ISA of " + Bracket(display(*it)) + " is part of an inheritance cycle (" +
                         cycle + "): lookups along it would never end");
            }
          } else if (state[parent] == 0) {
            visit(parent, path);
          }
        }
        path.pop_back();
        state[node] = 2;
      };
  for (const auto& [node, list] : parents) {
    std::vector<std::string> path;
    // Items that an earlier walk reached are in state 2 by now, so each is walked once.
    if (state[node] == 0) visit(node, path);
  }
  // Cycles stay in the returned map, so whoever follows it needs a guard of its own.
  return parents;
}

// Values "[Item]" and "{[Item], ...}" refer to items of the tree.
void Checker::CheckReferences(const PropertyTree& tree, const Winners& winners,
                              const std::map<std::string, std::string>& sections) {
  const std::string isa_key = KeyName(RegisterItemKey::kISA);
  // Looks at the winning lines only: a shadowed line is never read, so what it refers to does not
  // matter.
  for (const auto& [where, winner] : winners) {
    // CheckInheritance has already checked the ISA names and reports them under another code.
    if (where.second == isa_key) continue;
    const std::string value = Trim(winner.key->value);
    std::vector<std::string> names;
    if (IsBracketed(value)) {
      names.push_back(Inner(value));
    } else if (IsBraced(value)) {
      for (const std::string& token : Tokens(Inner(value), ", \t")) {
        // A list may mix references with plain values: "{[A], 5}" yields only A.
        if (IsBracketed(token)) names.push_back(Inner(token));
      }
    }
    for (const std::string& name : names) {
      if (sections.count(UpperAscii(name)) != 0) continue;
      Diagnostic& finding =
          Report(*winner.file, *winner.key, Severity::kError, "dangling-reference",
                 where.second + " refers to " + Bracket(name) +
                     ", which no section of this property file or its includes defines");
      finding.column = ColumnOf(*winner.file, winner.key->line, Bracket(name));
      finding.consequence_of = tree.missing_include;
    }
  }
}

// The register table of an item: SFR1, SFR2, ... looked up on the item and
// then its parents, up to the first number none of them has.
void Checker::CheckRegisters(const PropertyTree& tree, const Winners& winners,
                             const std::map<std::string, std::string>& sections,
                             const Parents& parents) {
  auto lookup = [&](const std::string& upper, const std::string& key) -> const Winner* {
    auto found = winners.find(std::make_pair(upper, key));
    return found == winners.end() ? nullptr : &found->second;
  };
  const std::string prefix = KeyName(RegisterItemKey::kSFR);
  // Several items can inherit one entry; this set makes sure its value is judged and reported
  // once.
  std::set<const ScannedKey*> checked;
  std::function<const Winner*(const std::string&, const std::string&, std::set<std::string>&)>
      resolve = [&](const std::string& item, const std::string& key,
                    std::set<std::string>& seen) -> const Winner* {
    // Ends the search at an item already tried for this number. Without it an ISA cycle would
    // recurse forever.
    if (!seen.insert(item).second) return nullptr;
    if (const Winner* own = lookup(item, key)) return own;
    auto found = parents.find(item);
    if (found == parents.end()) return nullptr;
    for (const std::string& parent : found->second) {
      if (const Winner* inherited = resolve(parent, key, seen)) return inherited;
    }
    return nullptr;
  };
  const std::string include_upper = UpperAscii(kIncludeSection);
  for (const auto& [upper, spelling] : sections) {
    if (upper == include_upper) continue;
    int end = 1;
    // With SFR1 in the item and SFR1 and SFR2 in its parent, number 1 comes from the item, 2 from
    // the parent, and the loop stops with `end` at 3. `seen` starts empty for each number, because
    // every lookup searches the parents anew.
    for (;; ++end) {
      std::set<std::string> seen;
      const Winner* entry = resolve(upper, prefix + std::to_string(end), seen);
      if (entry == nullptr) break;
      const std::string value = Trim(entry->key->value);
      const std::vector<std::string> fields =
          IsBraced(value) ? Tokens(Inner(value), ",") : std::vector<std::string>();
      if (fields.empty()) {
        if (checked.insert(entry->key).second) {
          Report(*entry->file, *entry->key, Severity::kError, "bad-value",
                 entry->key->name + ": " + Quote(value) +
                     " is no {name, address} list: the register table ends before it");
        }
        // Stands outside the test on `checked`, since the bad entry ends the table of every item
        // that inherits it, not just the one for which it was reported.
        break;
      }
      // An entry judged for another item still counts towards the length of this table, so the
      // loop goes on to the next number.
      if (!checked.insert(entry->key).second) continue;
      if (fields.size() < 2 || Trim(fields[1]).empty()) {
        Report(*entry->file, *entry->key, Severity::kWarning, "bad-number",
               entry->key->name + ": register " + Quote(Trim(fields[0])) +
                   " has no address; it reads as 0");
        continue;
      }
      std::string address = Trim(fields[1]);
      // Either spelling is reduced to its bare digits: "0x3F" and "3FH" both become "3F". A lone
      // "0x" is too short to be cut and fails the digit test on its 'x'.
      if (address.size() > 2 && address[0] == '0' && (address[1] == 'x' || address[1] == 'X')) {
        address = address.substr(2);
      }
      if (!address.empty() && (address.back() == 'H' || address.back() == 'h')) address.pop_back();
      // all_of is true for an empty range, so an address such as "H", with nothing left after the
      // cut, needs the separate test.
      if (address.empty() || !std::all_of(address.begin(), address.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
          })) {
        Report(*entry->file, *entry->key, Severity::kError, "bad-number",
               entry->key->name + ": address " + Quote(Trim(fields[1])) +
                   " is not a hexadecimal number such as 3FH")
            .column = ColumnOf(*entry->file, entry->key->line, Trim(fields[1]));
      }
    }
    // The item's own keys beyond the end of its table are never read.
    for (const ScannedFile* file : tree.order) {
      const ScannedSection* section = file->Find(upper);
      if (section == nullptr) continue;
      Mark(section, KeySection::kRegisterItem);
      for (const auto& [name, index] : section->keys) {
        // substr throws when the start lies beyond the end, so the prefix length is capped at the
        // length of the name.
        const std::string_view digits =
            std::string_view(name).substr(std::min(name.size(), prefix.size()));
        // The length test comes first because front() needs at least one character. Names such as
        // SFR01 are passed over, as the lookup asks for SFR1, and the limit of nine digits keeps
        // std::stoi within the range of int.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            digits.front() == '0' || !IsDigits(digits) || digits.size() > 9) {
          continue;
        }
        // The number `end` itself is left out: there the table stopped, either with no entry or
        // with one handled above. With `end` at 3, an SFR5 in this section is reported.
        if (std::stoi(std::string(digits)) > end) {
          Report(*file, section->lines[index], Severity::kWarning, "list-gap",
                 name + " of " + Bracket(section->name) +
                     " is not read: the register table ends at SFR" + std::to_string(end - 1) +
                     " because SFR" + std::to_string(end) +
                     " is missing here and in every item it inherits from");
        }
      }
      CheckKeys(*file, *section);
    }
  }
}

}  // namespace chipdb::check
