// The layout of a main chip information file that the manager keeps to
// itself: which series exist, which chip item lists they name (with their
// project types), which modules and groups there are. Read from the parsed
// file of service 12 with the core's own key names and value rules, so that
// every list, project type and group reads as the library reads it.
#ifndef CHIPDB_DB_INDEX_H_
#define CHIPDB_DB_INDEX_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class I_ChipInfoMgr;
class I_CUIniFile;

namespace chipdb {

using ProjectType = std::pair<uint32_t, uint32_t>;

struct ChipItemList {
  std::string name;
  // Empty: the list is offered for every project type.
  std::vector<ProjectType> project_types;
  std::vector<std::string> chip_items;
};

struct SeriesEntry {
  std::string section;
  std::string name;  // its "Name"
  std::vector<ChipItemList> lists;
};

struct ModuleEntry {
  std::string section;
  std::string name;     // its "ModuleName"
  std::string caption;  // as the manager gives it
  std::vector<std::string> lists;
};

// An entry of an interchange or part-number group section.
struct GroupEntry {
  ProjectType project_type;
  std::vector<std::string> lists;
};

struct DatabaseIndex {
  std::vector<SeriesEntry> series;
  std::vector<ModuleEntry> modules;
  // Chip item name to the position in `series` of the first series that
  // lists it.
  std::unordered_map<std::string, size_t> series_of_item;
};

// The modules' captions come from the manager; without one they are empty.
DatabaseIndex ReadDatabaseIndex(I_CUIniFile* ini, I_ChipInfoMgr* manager);

// The chip item list of that section (also one that only a module names).
ChipItemList ReadChipItemList(I_CUIniFile* ini, const std::string& section);

// The interchange groups and the part-number groups.
std::vector<GroupEntry> ReadInterchangeGroups(I_CUIniFile* ini);
std::vector<GroupEntry> ReadPartNumberGroups(I_CUIniFile* ini);

// The first series that lists the chip item, or null.
const SeriesEntry* FindSeriesOf(const DatabaseIndex& index, const std::string& item);

// Every chip item name the series list, each once, in the order of the file.
std::vector<std::string> ChipItemNames(const DatabaseIndex& index);

// A manager keeps every series it has loaded for its lifetime, so a walk over
// the whole database hands its stretches to a few managers in turn, one alive
// at a time: what it holds stays a fraction of the database. Each new manager
// parses the main file again, so their number is bounded (at most
// `managers`), which keeps the walk linear in the size of the database; small
// databases use one. The number of series one manager serves:
size_t SeriesPerManager(size_t series_count, size_t managers);

// "*" any run of characters, "?" one character; case-sensitive unless
// `ignore_case` (ASCII letters).
bool WildcardMatch(const std::string& pattern, const std::string& text, bool ignore_case = false);

// "A,B" as two decimal numbers; false when it is not that.
bool ParseProjectType(const std::string& text, ProjectType* type);

std::string FormatProjectTypes(const std::vector<ProjectType>& types);

}  // namespace chipdb

#endif  // CHIPDB_DB_INDEX_H_
