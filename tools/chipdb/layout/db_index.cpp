#include "layout/db_index.h"

#include <cctype>

#include "chipdb/chip_item_list_info.h"
#include "chipdb/interchange_group.h"
#include "chipdb/key_schema.h"
#include "host/host_lists.h"
#include "malvirex/chip_info_mgr.h"
#include "malvirex/ini_file.h"

namespace chipdb {
namespace {

using malvirex::KeyName;

std::string ReadString(I_CUIniFile* ini, const std::string& section, const char* key) {
  const char* value = ini->GetString(section.c_str(), key, 0, 0);
  return value != nullptr ? value : "";
}

std::vector<std::string> ReadList(I_CUIniFile* ini, const std::string& section,
                                  const char* prefix) {
  return CopyStrings(ini->GetStringList(section.c_str(), prefix, 0, 0));
}

}  // namespace

ChipItemList ReadChipItemList(I_CUIniFile* ini, const std::string& section) {
  ChipItemList list;
  list.name = section;
  for (const std::string& entry :
       ReadList(ini, section, KeyName(malvirex::ItemListKey::kSupportProjectType))) {
    ProjectType type;
    // An entry without both numbers fails the manager's load, so a database
    // that loads has none.
    if (malvirex::ReadProjectType(entry.c_str(), &type.first, &type.second)) {
      list.project_types.push_back(type);
    }
  }
  list.chip_items = ReadList(ini, section, KeyName(malvirex::ItemListKey::kChipItem));
  return list;
}

namespace {

std::vector<GroupEntry> ReadGroups(I_CUIniFile* ini, const char* section) {
  std::vector<GroupEntry> groups;
  for (const std::string& entry : ReadList(ini, section, KeyName(malvirex::GroupKey::kGroup))) {
    malvirex::C_InterchangeGroup group;
    if (group.ParseEntry(entry.c_str()) != 1) continue;  // fails the load likewise
    GroupEntry read;
    read.project_type = ProjectType(group.GetProjectTypeFirst(), group.GetProjectTypeSecond());
    const malvirex::C_CUStringList& lists = group.GetMemberListNames();
    for (int32_t i = 0; i < lists.Count(); ++i) read.lists.emplace_back(lists.StringAt(i));
    groups.push_back(std::move(read));
  }
  return groups;
}

// The user's project type argument, blanks and tabs around its numbers.
std::string TrimArgument(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

char Fold(char c, bool ignore_case) {
  return ignore_case ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
}

bool MatchFrom(const char* pattern, const char* text, bool ignore_case) {
  for (; *pattern != '\0'; ++pattern, ++text) {
    if (*pattern == '*') {
      while (pattern[1] == '*') ++pattern;
      if (pattern[1] == '\0') return true;
      for (const char* rest = text; *rest != '\0'; ++rest) {
        if (MatchFrom(pattern + 1, rest, ignore_case)) return true;
      }
      return false;
    }
    if (*text == '\0') return false;
    if (*pattern != '?' && Fold(*pattern, ignore_case) != Fold(*text, ignore_case)) return false;
  }
  return *text == '\0';
}

}  // namespace

DatabaseIndex ReadDatabaseIndex(I_CUIniFile* ini, I_ChipInfoMgr* manager) {
  DatabaseIndex index;
  for (const std::string& section : ReadList(ini, malvirex::kSeriesIndexSection,
                                             KeyName(malvirex::SeriesIndexKey::kChipSeries))) {
    SeriesEntry series;
    series.section = section;
    series.name = ReadString(ini, series.section, KeyName(malvirex::SeriesKey::kName));
    for (const std::string& list :
         ReadList(ini, series.section, KeyName(malvirex::SeriesKey::kChipItemList))) {
      series.lists.push_back(ReadChipItemList(ini, list));
    }
    for (const ChipItemList& list : series.lists) {
      for (const std::string& item : list.chip_items) {
        index.series_of_item.emplace(item, index.series.size());
      }
    }
    index.series.push_back(std::move(series));
  }
  for (const std::string& section :
       ReadList(ini, malvirex::kModuleListSection, KeyName(malvirex::ModuleListKey::kModule))) {
    ModuleEntry module;
    module.section = section;
    module.name = ReadString(ini, module.section, KeyName(malvirex::ModuleKey::kModuleName));
    const char* caption =
        manager != nullptr ? manager->GetModuleCaption(module.name.c_str()) : nullptr;
    module.caption = caption != nullptr ? caption : "";
    module.lists = ReadList(ini, module.section, KeyName(malvirex::ModuleKey::kChipItemList));
    index.modules.push_back(std::move(module));
  }
  return index;
}

std::vector<GroupEntry> ReadInterchangeGroups(I_CUIniFile* ini) {
  return ReadGroups(ini, malvirex::kInterchangeGroupSection);
}

std::vector<GroupEntry> ReadPartNumberGroups(I_CUIniFile* ini) {
  return ReadGroups(ini, malvirex::kPartNoGroupSection);
}

size_t SeriesPerManager(size_t series_count, size_t managers) {
  constexpr size_t kMinSeriesPerManager = 128;
  const size_t stretch = (series_count + managers - 1) / managers;
  return stretch > kMinSeriesPerManager ? stretch : kMinSeriesPerManager;
}

const SeriesEntry* FindSeriesOf(const DatabaseIndex& index, const std::string& item) {
  auto found = index.series_of_item.find(item);
  return found != index.series_of_item.end() ? &index.series[found->second] : nullptr;
}

std::vector<std::string> ChipItemNames(const DatabaseIndex& index) {
  std::vector<std::string> names;
  std::unordered_map<std::string, bool> seen;
  for (const SeriesEntry& series : index.series) {
    for (const ChipItemList& list : series.lists) {
      for (const std::string& item : list.chip_items) {
        if (seen.emplace(item, true).second) names.push_back(item);
      }
    }
  }
  return names;
}

bool WildcardMatch(const std::string& pattern, const std::string& text, bool ignore_case) {
  return MatchFrom(pattern.c_str(), text.c_str(), ignore_case);
}

bool ParseProjectType(const std::string& text, ProjectType* type) {
  size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  std::string parts[2] = {TrimArgument(text.substr(0, comma)),
                          TrimArgument(text.substr(comma + 1))};
  uint64_t values[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    if (parts[i].empty() || parts[i].size() > 10) return false;
    for (char c : parts[i]) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      values[i] = values[i] * 10 + static_cast<uint64_t>(c - '0');
    }
    if (values[i] > 0xFFFFFFFFu) return false;
  }
  *type = ProjectType(static_cast<uint32_t>(values[0]), static_cast<uint32_t>(values[1]));
  return true;
}

std::string FormatProjectTypes(const std::vector<ProjectType>& types) {
  if (types.empty()) return "all";
  std::string text;
  for (const ProjectType& type : types) {
    if (!text.empty()) text += "  ";
    text += std::to_string(type.first) + "," + std::to_string(type.second);
  }
  return text;
}

}  // namespace chipdb
