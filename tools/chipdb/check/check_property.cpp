// An item property file and the files it includes, checked as the library
// searches them: the include tree, keys hidden by a file searched first,
// inheritance through ISA, references to items, and register tables.
#include <algorithm>
#include <cctype>
#include <functional>

#include "check/check_checker.h"
#include "check/check_text.h"

using malvirex::IncludeKey;
using malvirex::KeyName;
using malvirex::KeySection;
using malvirex::kIncludeSection;
using malvirex::RegisterItemKey;

namespace chipdb::check {

namespace {

// Start of the text that ties findings together: the first unreadable include stores it as its
// cause, and later findings about undefined items carry the same text in consequence_of.
constexpr char kDanglingCause[] = "dangling-include:";

}  // namespace

// The folder limit starts from the main file and is widened by the property and SFR files given in
// the options. BuildTree asks it before it opens an include.
Checker::Checker(const CheckOptions& options)
    : options_(options), database_folder_(options.main_file) {
  if (!options.property_file.empty()) database_folder_.Admit(options.property_file);
  if (!options.sfr_file.empty()) database_folder_.Admit(options.sfr_file);
}

// Walks the includes depth first and appends each file after the files it includes, so tree->order
// is the search order with included files ahead of their includer. If the root includes A and B,
// and A includes C, the order is C, A, B, root. The tree keeps bare pointers to the loaded files,
// so their sections must stay in memory while it is used.
void Checker::BuildTree(const ScannedFile& file, std::vector<std::string>* chain,
                        std::set<std::string>* visited, PropertyTree* tree) {
  const std::string self = CanonicalKey(file.path);
  // visited keeps every file entered so far, while chain holds just the path from the root to this
  // file. Both use canonical keys, so two spellings of one path count as one file.
  visited->insert(self);
  chain->push_back(self);
  const ScannedSection* include = file.Find(kIncludeSection);
  if (include != nullptr) {
    Mark(file, include, KeySection::kInclude);
    CheckKeys(file, *include);
  }
  const ScannedKey* list =
      include == nullptr ? nullptr : include->Find(KeyName(IncludeKey::kFileList));
  if (list != nullptr) {
    const std::optional<std::vector<std::string>> names = IncludeNames(list->value);
    if (!names.has_value()) {
      Report(
          file, *list, Severity::kError, "dangling-include",
          "FileList " + Quote(Trim(list->value)) + " is not in braces {...}: nothing is included");
    } else {
      for (const std::string& name : *names) {
        const std::string path = IncludePath(file.path, name);
        // Tested before Load, so a file outside the folder is not opened. It does not set
        // missing_include either, so items it might define are reported without a cause.
        if (!database_folder_.Contains(path)) {
          Report(file, *list, Severity::kWarning, "include-outside-database",
                 "FileList names " + Quote(name) +
                     ", which lies outside the database's folder: the library reads it, the "
                     "checker does not")
              .column = ColumnOf(file, list->line, name);
          continue;
        }
        std::string error;
        const ScannedFile* included = Load(path, &error);
        if (included == nullptr) {
          Diagnostic& finding =
              Report(file, *list, Severity::kError, "dangling-include",
                     "FileList names " + Quote(name) + ", which cannot be read (" + error + ")");
          finding.column = ColumnOf(file, list->line, name);
          // Just the first unreadable include of the tree becomes the cause. Later ones are still
          // reported, but findings can point to one cause at most.
          if (tree->missing_include.empty()) {
            tree->missing_include = kDanglingCause + CanonicalKey(file.path) + ":" +
                                    std::to_string(list->line) + ":" + name;
            finding.cause = tree->missing_include;
          }
          continue;
        }
        const std::string key = CanonicalKey(included->path);
        // The chain has to be tested before visited: a file on the chain is in visited too, and
        // the other order would skip a cycle without reporting it.
        if (std::find(chain->begin(), chain->end(), key) != chain->end()) {
          Report(file, *list, Severity::kWarning, "include-cycle",
                 "FileList names " + Quote(name) +
                     ", which includes this file again; the library reads it once")
              .column = ColumnOf(file, list->line, name);
          continue;
        }
        // A file reached by a second route keeps its first position in the order. If the root
        // includes A and B, and B includes A as well, A is searched once and no cycle is reported.
        if (visited->count(key) != 0) continue;
        BuildTree(*included, chain, visited, tree);
      }
    }
  }
  // Leaving the chain here lets a sibling include this file again without being taken for a cycle.
  chain->pop_back();
  tree->order.push_back(&file);
}

// Numbers the distinct section names in the order they are first met, then groups all sections of
// one name with a counting sort. For sections X, Y, X the counts are 2 and 1, starts_ is 0, 2, 3,
// places_ holds X, X, Y, and search_order_ is 0, 2, 1. Sections of one item stay in search order,
// which Lookup and the shadowing check depend on.
TreeItems::TreeItems(const std::vector<const ScannedFile*>& order) {
  std::vector<uint32_t> counts;
  std::vector<Place> added;
  for (const ScannedFile* file : order) {
    for (const ScannedSection& section : file->sections) {
      const auto next = static_cast<uint32_t>(spellings_.size());
      // Insert gives back `next` for a new name and the existing number otherwise. The first
      // spelling met is the one shown in messages for the item.
      const uint32_t item = index_.Insert(FoldedHash(section.name()), next, [&](uint32_t at) {
        return EqualIgnoringCase(spellings_[at], section.name());
      });
      if (item == next) {
        spellings_.push_back(section.name());
        counts.push_back(0);
      }
      ++counts[item];
      added.push_back(Place{file, &section, item});
    }
  }
  // The places of each item together, in search order.
  starts_.assign(spellings_.size() + 1, 0);
  for (size_t n = 0; n < counts.size(); ++n) starts_[n + 1] = starts_[n] + counts[n];
  // A write cursor for each item, starting at its first slot. The last entry of starts_ is just
  // the end mark and has no cursor.
  std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
  places_.resize(added.size());
  search_order_.reserve(added.size());
  for (const Place& place : added) {
    const uint32_t at = next[place.item]++;
    places_[at] = place;
    search_order_.push_back(at);
  }
  // Gives every key line of the tree its own number, so that a flat array can hold a state for
  // each. Sections with 3, 0 and 2 lines start at 0, 3 and 3, and line_count_ ends at 5.
  line_starts_.reserve(places_.size());
  for (const Place& place : places_) {
    line_starts_.push_back(line_count_);
    line_count_ += place.section->lines().size();
  }
}

uint32_t TreeItems::Find(std::string_view name) const {
  return index_.Find(FoldedHash(name),
                     [&](uint32_t at) { return EqualIgnoringCase(spellings_[at], name); });
}

// The first section of the item that has the key wins, as in the library's search. When none has
// it, the result is false and *winner is left as it was, so callers must test the result before
// using it.
bool TreeItems::Lookup(uint32_t item, std::string_view name, Winner* winner) const {
  for (const Place* place = begin(item); place != end(item); ++place) {
    if (const ScannedKey* key = place->section->Find(name)) {
      *winner = Winner{place->file, key, static_cast<uint32_t>(place - places_.data())};
      return true;
    }
  }
  return false;
}

size_t TreeItems::LineOf(const Winner& winner) const {
  const ScannedSection& section = *places_[winner.place].section;
  // The subtraction is valid just for a winner filled by Lookup on this same object, whose key
  // points into the lines of the section at winner.place.
  return line_starts_[winner.place] + static_cast<size_t>(winner.key - section.lines().data());
}

std::vector<uint32_t> TreeItems::SortedByName() const {
  return SortedIndices(
      size(), [this](uint32_t item) { return spellings_[item]; }, true);
}

// The order of the steps matters. BuildTree must finish first, because it fills both the search
// order and missing_include, which the later checks attach to their findings. CheckInheritance
// gives the parents that CheckRegisters follows. Without `registers`, the marking and key checks
// of the item sections, which CheckRegisters does, are left out as well.
void Checker::CheckPropertyTree(const ScannedFile& root, bool registers) {
  PropertyTree tree;
  std::vector<std::string> chain;
  std::set<std::string> visited;
  BuildTree(root, &chain, &visited, &tree);

  const TreeItems items(tree.order);
  // Findings that several items lead to come in the order of the items'
  // names, whatever the order of the files.
  const std::vector<uint32_t> sorted = items.SortedByName();
  CheckShadowedKeys(items);
  const TreeParents parents = CheckInheritance(tree, items, sorted);
  CheckReferences(tree, items, sorted);
  if (registers) CheckRegisters(items, sorted, parents);
}

// A lookup finds the first file in search order that has the key; the same
// key in a later file is never read.
void Checker::CheckShadowedKeys(const TreeItems& items) {
  for (const uint32_t at : items.search_order()) {
    const TreeItems::Place& place = items.place(at);
    const TreeItems::Place* first = items.begin(place.item);
    // Nothing is searched before the first section of an item, so none of its keys can be hidden.
    if (first == &place) continue;
    const ScannedSection& section = *place.section;
    for (const auto& [name, index] : section.keys()) {
      for (const TreeItems::Place* earlier = first; earlier != &place; ++earlier) {
        const ScannedKey* winner = earlier->section->Find(name);
        if (winner == nullptr) continue;
        Report(*place.file, section.lines()[index], Severity::kWarning, "shadowed-key",
               std::string(name) + " of " + Bracket(section.name()) +
                   " is never read: " + earlier->file->path + " line " +
                   std::to_string(winner->line) + " has it too and is searched first");
        // The earliest section with the key is the one a lookup reads, so the finding names that
        // one and a key hidden by several files is reported once.
        break;
      }
    }
  }
}

// The parents of every item, with parents that no section defines and
// inheritance cycles reported.
TreeParents Checker::CheckInheritance(const PropertyTree& tree, const TreeItems& items,
                                      const std::vector<uint32_t>& sorted) {
  const std::string isa_key = KeyName(RegisterItemKey::kISA);
  std::vector<std::pair<uint32_t, uint32_t>> named;  // item, parent
  for (const uint32_t item : sorted) {
    TreeItems::Winner isa;
    // Just the ISA line that a lookup would find counts. One hidden by an earlier file adds no
    // parents, and its tokens are not checked.
    if (!items.Lookup(item, isa_key, &isa)) continue;
    for (const std::string& token : Tokens(isa.key->value, ", \t")) {
      if (!IsBracketed(token)) {
        Report(*isa.file, *isa.key, Severity::kWarning, "bad-reference",
               "ISA token " + Quote(token) + " is not in brackets [...]: it is ignored")
            .column = ColumnOf(*isa.file, isa.key->line, token);
        continue;
      }
      const std::string parent = Inner(token);
      const uint32_t found = items.Find(parent);
      if (found == TreeItems::kNone) {
        Diagnostic& finding = Report(*isa.file, *isa.key, Severity::kError, "dangling-isa",
                                     "ISA names " + Bracket(parent) +
                                         ", which no section of this property file or its "
                                         "includes defines");
        finding.column = ColumnOf(*isa.file, isa.key->line, token);
        // Empty when every include could be read. Otherwise the undefined parent may be in the
        // file that could not be read, so the finding is tied to that one.
        finding.consequence_of = tree.missing_include;
        continue;
      }
      named.emplace_back(item, found);
    }
  }
  TreeParents parents;
  // Packs the pairs into one array: the parents of item n lie from starts[n] up to starts[n + 1].
  // Pairs (0,2), (0,1), (2,1) over three items give starts 0, 2, 2, 3 and parents 2, 1, 1. The
  // parents of an item keep the order of its ISA line, which decides the register lookup.
  parents.starts.assign(items.size() + 1, 0);
  for (const auto& [item, parent] : named) ++parents.starts[item + 1];
  for (size_t n = 0; n < items.size(); ++n) parents.starts[n + 1] += parents.starts[n];
  std::vector<uint32_t> next(parents.starts.begin(), parents.starts.end() - 1);
  parents.parents.resize(named.size());
  for (const auto& [item, parent] : named) parents.parents[next[item]++] = parent;

  // A walk up the parents from every item that has some, in the order of
  // their names; an item met again on the current chain closes a cycle.
  enum : uint8_t { kUnseen, kOnChain, kDone };
  // kOnChain marks items whose parents are still being followed, kDone those with no parent left
  // to follow. Each item is entered once, so the walk ends even when the inheritance does not.
  std::vector<uint8_t> state(items.size(), kUnseen);
  std::vector<bool> reported(items.size(), false);
  struct Step {
    uint32_t item;
    // An index into parents.parents, not an item number.
    uint32_t next;  // the next of its parents to follow
  };
  std::vector<Step> chain;
  std::vector<uint32_t> path;  // the items of `chain`
  for (const uint32_t root : sorted) {
    // Items without parents cannot start a cycle. One that is reached later as a parent is pushed
    // and popped again at once.
    if (state[root] != kUnseen || parents.starts[root] == parents.starts[root + 1]) continue;
    state[root] = kOnChain;
    chain.push_back(Step{root, parents.starts[root]});
    path.push_back(root);
    while (!chain.empty()) {
      Step& step = chain.back();
      if (step.next == parents.starts[step.item + 1]) {
        state[step.item] = kDone;
        // chain and path grow and shrink together; the search below needs path to match the chain
        // exactly.
        chain.pop_back();
        path.pop_back();
        continue;
      }
      // The cursor must move before anything is pushed: push_back on chain may move its storage
      // and leave `step` dangling.
      const uint32_t parent = parents.parents[step.next++];
      if (state[parent] == kOnChain) {
        // Every ISA line of the cycle is reported, so that the finding
        // does not depend on where the walk entered the cycle.
        const auto first = std::find(path.begin(), path.end(), parent);
        std::string cycle;
        // The items before `first` lead into the cycle but are not part of it. With A -> B -> C ->
        // B the path is A, B, C and the text becomes "B -> C -> B", so A gets no finding.
        for (auto it = first; it != path.end(); ++it) {
          cycle += std::string(items.spelling(*it)) + " -> ";
        }
        cycle += items.spelling(parent);
        for (auto it = first; it != path.end(); ++it) {
          // An item that lies on several cycles is reported once, with the first cycle found
          // through it.
          if (reported[*it]) continue;
          reported[*it] = true;
          TreeItems::Winner isa;
          // The result needs no test: each item from `first` on has had a parent followed, which
          // came from an ISA line that this same lookup found.
          items.Lookup(*it, isa_key, &isa);
          Report(*isa.file, *isa.key, Severity::kError, "isa-cycle",
                 "ISA of " + Bracket(items.spelling(*it)) + " is part of an inheritance cycle (" +
                     cycle + "): lookups along it would never end");
        }
      } else if (state[parent] == kUnseen) {
        state[parent] = kOnChain;
        chain.push_back(Step{parent, parents.starts[parent]});
        path.push_back(parent);
      }
    }
  }
  return parents;
}

// Values "[Item]" and "{[Item], ...}" refer to items of the tree.
void Checker::CheckReferences(const PropertyTree& tree, const TreeItems& items,
                              const std::vector<uint32_t>& sorted) {
  const std::string isa_key = KeyName(RegisterItemKey::kISA);
  auto check = [&](std::string_view name, const ScannedFile& file, const ScannedKey& key) {
    // CheckInheritance has already reported undefined names in ISA, so checking them here would
    // report them twice.
    if (name == isa_key) return;
    const std::string value = Trim(key.value);
    std::vector<std::string> names;
    if (IsBracketed(value)) {
      names.push_back(Inner(value));
    } else if (IsBraced(value)) {
      // In a mixed list such as {[A], 5, [B]} the targets are A and B; tokens without brackets are
      // taken as plain values.
      for (const std::string& token : Tokens(Inner(value), ", \t")) {
        if (IsBracketed(token)) names.push_back(Inner(token));
      }
    }
    for (const std::string& target : names) {
      if (items.Find(target) != TreeItems::kNone) continue;
      Diagnostic& finding =
          Report(file, key, Severity::kError, "dangling-reference",
                 std::string(name) + " refers to " + Bracket(target) +
                     ", which no section of this property file or its includes defines");
      finding.column = ColumnOf(file, key.line, Bracket(target));
      finding.consequence_of = tree.missing_include;
    }
  };
  // The keys of each item as a lookup finds them, in byte order of their
  // names.
  struct Found {
    std::string_view name;
    const ScannedFile* file;
    const ScannedKey* key;
  };
  std::vector<Found> found;
  for (const uint32_t item : sorted) {
    const TreeItems::Place* first = items.begin(item);
    const TreeItems::Place* last = items.end(item);
    // An item with one section has no earlier section that could hide a key, so its keys are
    // checked without collecting and sorting them.
    if (last - first == 1) {
      const ScannedSection& section = *first->section;
      for (const auto& [name, index] : section.keys())
        check(name, *first->file, section.lines()[index]);
      continue;
    }
    found.clear();
    for (const TreeItems::Place* place = first; place != last; ++place) {
      const ScannedSection& section = *place->section;
      for (const auto& [name, index] : section.keys()) {
        const TreeItems::Place* earlier = first;
        while (earlier != place && earlier->section->Find(name) == nullptr) ++earlier;
        // Kept just when no earlier section of the item has the key, so references in a shadowed
        // value, which is not read, give no finding.
        if (earlier == place) found.push_back(Found{name, place->file, &section.lines()[index]});
      }
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.name < b.name; });
    for (const Found& key : found) check(key.name, *key.file, *key.key);
  }
}

// The register table of an item: SFR1, SFR2, ... looked up on the item and
// then its parents, up to the first number none of them has.
void Checker::CheckRegisters(const TreeItems& items, const std::vector<uint32_t>& sorted,
                             const TreeParents& parents) {
  const std::string prefix = KeyName(RegisterItemKey::kSFR);
  // The items a lookup has been to, by the number of the lookup.
  std::vector<uint32_t> seen(items.size(), 0);
  // Each lookup stamps the items it visits with its own number, which spares clearing `seen`
  // before every lookup. Stamp 0 means not visited, so when the counter wraps to 0 the old stamps
  // are cleared and numbering starts again at 1.
  uint32_t lookup = 0;
  std::vector<uint32_t> pending;
  // Depth first through the parents in their order, each item once: the
  // first that has the key gives it.
  auto resolve = [&](uint32_t item, std::string_view key, TreeItems::Winner* winner) {
    if (++lookup == 0) {
      std::fill(seen.begin(), seen.end(), 0);
      lookup = 1;
    }
    pending.assign(1, item);
    while (!pending.empty()) {
      const uint32_t at = pending.back();
      pending.pop_back();
      // Stops a parent reached by two routes from being searched twice, and makes the lookup end
      // on an inheritance cycle too.
      if (seen[at] == lookup) continue;
      seen[at] = lookup;
      if (items.Lookup(at, key, winner)) return true;
      // Pushed in reverse, so that the first parent is popped first. With bounds 0 and 2, n takes
      // 1 and then 0; the comparison comes before the decrement, so an empty range runs no step.
      for (uint32_t n = parents.starts[at + 1]; n-- > parents.starts[at];) {
        pending.push_back(parents.parents[n]);
      }
    }
    return false;
  };
  // Each table entry is checked once, however many items reach it.
  enum : uint8_t { kUnchecked, kEndsTable, kChecked };
  // Indexed by LineOf, so an entry inherited by many items shares one state and its findings are
  // given once.
  std::vector<uint8_t> entries(items.line_count(), kUnchecked);
  const uint32_t include = items.Find(kIncludeSection);
  std::string key = prefix;
  for (const uint32_t item : sorted) {
    // The include section is not an item, and BuildTree has already marked it and checked its
    // keys.
    if (item == include) continue;
    // After the loop `end` is the first number that the table does not reach; the check of
    // leftover keys below relies on it.
    int end = 1;
    for (;; ++end) {
      key.resize(prefix.size());
      key += std::to_string(end);
      TreeItems::Winner entry;
      if (!resolve(item, key, &entry)) break;
      uint8_t& checked = entries[items.LineOf(entry)];
      // An entry already found to be no list ends the table of this item as well, without a second
      // finding.
      if (checked == kEndsTable) break;
      if (checked == kChecked) continue;
      const std::string value = Trim(entry.key->value);
      const std::vector<std::string> fields =
          IsBraced(value) ? Tokens(Inner(value), ",") : std::vector<std::string>();
      if (fields.empty()) {
        checked = kEndsTable;
        Report(*entry.file, *entry.key, Severity::kError, "bad-value",
               std::string(entry.key->name) + ": " + Quote(value) +
                   " is no {name, address} list: the register table ends before it");
        break;
      }
      checked = kChecked;
      if (fields.size() < 2 || Trim(fields[1]).empty()) {
        Report(*entry.file, *entry.key, Severity::kWarning, "bad-number",
               std::string(entry.key->name) + ": register " + Quote(Trim(fields[0])) +
                   " has no address; it reads as 0");
        // An entry without an address still counts as a register, so the walk goes on to the next
        // number.
        continue;
      }
      std::string address = Trim(fields[1]);
      // Prefix and suffix are both optional: 0x3F, 3FH and 3F all leave 3F. A bare "0x" is too
      // short to lose its prefix and fails below on the x, and a bare "H" is left empty and fails
      // as well.
      if (address.size() > 2 && address[0] == '0' && (address[1] == 'x' || address[1] == 'X')) {
        address = address.substr(2);
      }
      if (!address.empty() && (address.back() == 'H' || address.back() == 'h')) address.pop_back();
      if (address.empty() || !std::all_of(address.begin(), address.end(), [](char c) {
            // The cast is needed because isxdigit is undefined for negative values, which a byte
            // above 127 gives where char is signed.
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
          })) {
        Report(*entry.file, *entry.key, Severity::kError, "bad-number",
               std::string(entry.key->name) + ": address " + Quote(Trim(fields[1])) +
                   " is not a hexadecimal number such as 3FH")
            .column = ColumnOf(*entry.file, entry.key->line, Trim(fields[1]));
      }
    }
    // The item's own keys beyond the end of its table are never read.
    for (const TreeItems::Place* place = items.begin(item); place != items.end(item); ++place) {
      const ScannedFile& file = *place->file;
      const ScannedSection& section = *place->section;
      Mark(file, &section, KeySection::kRegisterItem);
      for (const auto& [name, index] : section.keys()) {
        // The min keeps substr from throwing on a name shorter than the prefix. The length test
        // below then comes before digits.front(), which must not be called on an empty view.
        const std::string_view digits =
            std::string_view(name).substr(std::min(name.size(), prefix.size()));
        // Up to nine digits are let through, and 999999999 still fits an int, so std::stoi below
        // cannot throw.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            digits.front() == '0' || !IsDigits(digits) || digits.size() > 9) {
          continue;
        }
        // With SFR1, SFR2 and SFR4 on an item and no SFR3 anywhere among its parents, `end` is 3,
        // so SFR4 is reported and the table is said to end at SFR2.
        if (std::stoi(std::string(digits)) > end) {
          Report(file, section.lines()[index], Severity::kWarning, "list-gap",
                 std::string(name) + " of " + Bracket(section.name()) +
                     " is not read: the register table ends at SFR" + std::to_string(end - 1) +
                     " because SFR" + std::to_string(end) +
                     " is missing here and in every item it inherits from");
        }
      }
      CheckKeys(file, section);
    }
  }
}

}  // namespace chipdb::check
