#include "render/diff_snapshot.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "host/host_lists.h"
#include "layout/db_index.h"
#include "layout/include_list.h"
#include "layout/part_numbers.h"
#include "render/json_output.h"
#include "render/report_sink.h"

namespace chipdb {
namespace {

namespace fs = std::filesystem;

std::string Absolute(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

std::string Beside(const std::string& main, const char* name) {
  return (fs::path(main).parent_path() / name).string();
}

// Tokens of a text separated by ",", blanks and tabs.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

std::optional<std::string> Read(I_CUIniFile* ini, const std::string& section, const char* key) {
  const char* value = ini->GetString(section.c_str(), key, 0, 0);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// An item property file and the files its include lists pull in, in the
// order the library searches them for a key: included files first, depth
// first, the file itself last. A file met again is searched but not
// expanded again.
class FileTree {
 public:
  // With `trusted`, an included file outside it is neither asked for nor
  // searched: outside() names it.
  FileTree(const HostLibrary& library, const std::string& path, const DatabaseFolder* trusted) {
    std::set<std::string> visited;
    Add(library, Absolute(path), trusted, &visited);
  }

  // OutsideIncludeText of every include left out, in search order.
  const std::vector<std::string>& outside() const { return outside_; }

  bool empty() const { return files_.empty(); }

  // Whether any file of the tree gives the section a key.
  bool HasKeys(const std::string& section) const {
    for (I_CUIniFile* file : files_) {
      if (file->GetKeyName(section.c_str(), 0) != nullptr) return true;
    }
    return false;
  }

  std::optional<std::string> Value(const std::string& section, const char* key) const {
    for (I_CUIniFile* file : files_) {
      if (std::optional<std::string> value = Read(file, section, key)) return value;
    }
    return std::nullopt;
  }

  // The section's keys over every file, each once, in search order.
  std::vector<std::string> Keys(const std::string& section) const {
    std::vector<std::string> keys;
    std::unordered_set<std::string> seen;
    for (I_CUIniFile* file : files_) {
      for (int32_t i = 0;; ++i) {
        const char* key = file->GetKeyName(section.c_str(), i);
        if (key == nullptr) break;
        if (seen.insert(key).second) keys.emplace_back(key);
      }
    }
    return keys;
  }

 private:
  void Add(const HostLibrary& library, const std::string& path, const DatabaseFolder* trusted,
           std::set<std::string>* visited) {
    I_CUIniFile* file = library.GetIniFile(path);
    if (file == nullptr) return;
    std::string canonical = path;
    std::transform(canonical.begin(), canonical.end(), canonical.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (visited->insert(canonical).second) {
      const std::optional<std::vector<std::string>> names =
          IncludeNames(Read(file, kIncludeListSection, kIncludeListKey).value_or(""));
      for (const std::string& name : names.value_or(std::vector<std::string>())) {
        const std::string included = IncludePath(path, name);
        if (trusted != nullptr && !trusted->Contains(included)) {
          outside_.push_back(OutsideIncludeText(path, name));
          continue;
        }
        Add(library, fs::path(included).lexically_normal().string(), trusted, visited);
      }
    }
    files_.push_back(file);
  }

  std::vector<I_CUIniFile*> files_;
  std::vector<std::string> outside_;
};

// Parents named by the section's "ISA" key, in order.
std::vector<std::string> Parents(const FileTree& tree, const std::string& section) {
  std::vector<std::string> parents;
  for (const std::string& token : Tokens(tree.Value(section, "ISA").value_or(""))) {
    if (token.size() >= 2 && token.front() == '[' && token.back() == ']') {
      parents.push_back(token.substr(1, token.size() - 2));
    }
  }
  return parents;
}

// Which section every key of the item comes from: the item itself, then its
// parents depth first, as the library looks inherited keys up. A parent
// already on the chain is left out, so an inheritance cycle ends.
void CollectKeys(const FileTree& tree, const std::string& section, std::vector<std::string>* chain,
                 std::vector<std::pair<std::string, std::string>>* keys,
                 std::unordered_set<std::string>* seen) {
  if (std::find(chain->begin(), chain->end(), section) != chain->end()) return;
  if (chain->size() > 64) return;
  chain->push_back(section);
  for (const std::string& key : tree.Keys(section)) {
    if (seen->insert(key).second) keys->emplace_back(key, section);
  }
  for (const std::string& parent : Parents(tree, section)) {
    CollectKeys(tree, parent, chain, keys, seen);
  }
  chain->pop_back();
}

// The item's property object of the file, asked of a clone of the library's
// own: the library keeps its object, and every answer that object has given,
// for as long as it is loaded, while the clone and its answers go as soon as
// the item has been read. The library is asked only for items whose section
// has keys: it reports a missing item to the user.
class ItemPropertyCopy {
 public:
  ItemPropertyCopy(const HostLibrary& library, const FileTree& tree, const std::string& path,
                   const std::string& item) {
    if (tree.empty() || !tree.HasKeys(item)) return;
    if (I_ItemProperty* kept = library.GetItemProperty(path, item)) property_ = kept->Clone();
  }
  ItemPropertyCopy(const ItemPropertyCopy&) = delete;
  ItemPropertyCopy& operator=(const ItemPropertyCopy&) = delete;
  ~ItemPropertyCopy() {
    if (property_ != nullptr) property_->Release();
  }
  I_ItemProperty* get() const { return property_; }

 private:
  I_ItemProperty* property_ = nullptr;
};

// The item's properties: null without a property object, else every key it
// has, each once, with its value and the section it is inherited from (null
// for the item's own).
void WriteProperties(ReportSink& sink, const HostLibrary& library, const FileTree& tree,
                     const std::string& path, const std::string& item) {
  ItemPropertyCopy copy(library, tree, path, item);
  I_ItemProperty* property = copy.get();
  if (property == nullptr) {
    sink.Null();
    return;
  }
  std::vector<std::string> chain;
  std::vector<std::pair<std::string, std::string>> keys;
  std::unordered_set<std::string> seen;
  CollectKeys(tree, item, &chain, &keys, &seen);
  sink.BeginArray();
  for (const auto& [key, section] : keys) {
    const char* value = property->GetValue(key.c_str());
    if (value == nullptr) continue;
    sink.BeginObject();
    sink.Field("key", key);
    sink.Field("value", value);
    sink.Key("from");
    section == item ? sink.Null() : sink.Put(section);
    sink.EndObject();
  }
  sink.EndArray();
}

// Register addresses read the way the register table reads them: blanks and
// an optional "0x" skipped, hexadecimal digits up to the first other
// character, 0 when there are none.
uint32_t RegisterAddress(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) at += 2;
  uint32_t address = 0;
  for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
    address = address * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return address;
}

// The register table is cached by the library under the chip item name
// alone, so two register files cannot both be asked through it; the
// registers are read from the item property of this file instead.
void WriteRegisters(ReportSink& sink, const HostLibrary& library, const FileTree& tree,
                    const std::string& path, const std::string& item) {
  ItemPropertyCopy copy(library, tree, path, item);
  I_ItemProperty* property = copy.get();
  if (property == nullptr) {
    sink.Null();
    return;
  }
  // Each name once, where it first comes, with the last address given.
  std::vector<std::pair<std::string, uint32_t>> registers;
  std::unordered_map<std::string, size_t> at;
  for (int n = 1;; ++n) {
    const std::string key = "SFR" + std::to_string(n);
    int32_t count = 0;
    const char* const* fields = property->GetListValue(key.c_str(), &count);
    if (fields == nullptr || count <= 0) break;
    std::string name = fields[0] != nullptr ? fields[0] : "";
    const uint32_t address = count > 1 && fields[1] != nullptr ? RegisterAddress(fields[1]) : 0;
    auto [found, added] = at.try_emplace(name, registers.size());
    if (added) {
      registers.emplace_back(std::move(name), address);
    } else {
      registers[found->second].second = address;
    }
  }
  sink.BeginArray();
  for (const auto& [name, address] : registers) {
    sink.BeginObject();
    sink.Field("name", name);
    sink.Field("address", address);
    sink.EndObject();
  }
  sink.EndArray();
}

// The part-number answers of a chip item, from the library's own manager of
// the file: whether the file lists the item, its target, its production name
// (of a listed item) and the items that map to it. The manager answers with
// its argument where it has no entry, so a production name that is the very
// text asked with is none.
class PartNumbers {
 public:
  explicit PartNumbers(const std::string& path) {
    // The file is read once, by the manager; the library's own parse of it
    // would stay for the whole process beside the manager's tables.
    file_ = std::make_unique<PartNumberFile>(Absolute(path));
    if (!file_->loaded()) {
      file_.reset();
      return;
    }
    uint32_t count = 0;
    const char* const* all = file_->manager()->GetAllItems(&count);
    for (uint32_t i = 0; all != nullptr && i < count; ++i) listed_.insert(all[i]);
  }

  void Write(ReportSink& sink, const std::string& item) const {
    if (file_ == nullptr) {
      sink.Null();
      return;
    }
    I_PartNoInfoMgr* parts = file_->manager();
    const bool listed = listed_.count(item) != 0;
    const std::string target = listed ? parts->GetMapTo(item.c_str()) : item;
    sink.BeginObject();
    sink.Field("listed", listed);
    sink.Key("map_to");
    target != item ? sink.Put(target) : sink.Null();
    sink.Key("production_name");
    listed ? PutProduction(sink, item.c_str()) : sink.Null();
    sink.Array("variants", [&] {
      uint32_t count = 0;
      const char* const* mapped = parts->GetMappedItems(item.c_str(), &count);
      for (uint32_t i = 0; mapped != nullptr && i < count; ++i) {
        // A variant of itself is never shown among its variants.
        if (item == mapped[i]) continue;
        sink.BeginObject();
        sink.Field("name", mapped[i]);
        sink.Key("production_name");
        PutProduction(sink, mapped[i]);
        sink.EndObject();
      }
    });
    sink.EndObject();
  }

 private:
  void PutProduction(ReportSink& sink, const char* item) const {
    const char* production = file_->manager()->GetProductionName(item);
    production == item ? sink.Null() : sink.Put(production);
  }

  std::unique_ptr<PartNumberFile> file_;
  std::unordered_set<std::string> listed_;
};

Json ProjectTypesJson(const std::vector<ProjectType>& types) {
  Json list = Json::array();
  for (const ProjectType& type : types) list.push_back(Json::array({type.first, type.second}));
  return list;
}

Json GroupsJson(const std::vector<GroupEntry>& groups) {
  Json list = Json::array();
  for (const GroupEntry& group : groups) {
    list.push_back(
        Json{{"project_type", Json::array({group.project_type.first, group.project_type.second})},
             {"chip_item_lists", group.lists}});
  }
  return list;
}

// The item's own report as the manager answers it, or that it does not load.
void WriteItem(ReportSink& sink, const std::string& item, I_ChipInfoMgr* manager,
               const SeriesEntry* entry) {
  ObserverHolder observer(manager->GetChipItemInfo(item.c_str()));
  if (observer.get() == nullptr) {
    sink.BeginObject();
    sink.Field("chip_item", item);
    sink.Field("loaded", false);
    sink.EndObject();
  } else {
    WriteChipItemReport(item, observer.get(), manager, entry, sink);
  }
}

}  // namespace

struct DatabaseReader::State {
  State(const HostLibrary& host, const TextDecoder& texts) : library(host), decoder(texts) {}

  const HostLibrary& library;
  const TextDecoder& decoder;
  std::string main;
  std::unique_ptr<ChipDatabase> database;
  DatabaseIndex index;
  Json layout;
  std::vector<ItemEntry> items;
  std::vector<std::string> names;  // as the file spells them
  std::vector<const SeriesEntry*> series;
  std::string property_path, sfr_path;
  std::unique_ptr<FileTree> property_tree, sfr_tree;
  std::unique_ptr<PartNumbers> part_numbers;
  size_t series_per_manager = 0;
  std::string answer_text;  // AnswerDigest's, kept so that each text reuses its room
};

// Each side loads one manager per stretch, and twice more for a stretch with
// differences, so the number of stretches is what the main file's parses
// cost; it stays the same at every size above the smallest. Fewer stretches
// hold more of each database at once: with four, `diff` of a database
// against itself took 300 MiB where six take 265 MiB (the 1000-copy scaled
// database, 4 x both databases + 50 MB being 308 MiB).
constexpr size_t kDiffManagers = 6;

DatabaseReader::DatabaseReader(const HostLibrary& library, const TextDecoder& decoder)
    : state_(std::make_unique<State>(library, decoder)) {}

DatabaseReader::~DatabaseReader() = default;

Json DatabaseReader::TakeLayout() { return std::exchange(state_->layout, nullptr); }

const std::vector<ItemEntry>& DatabaseReader::items() const { return state_->items; }

void DatabaseReader::Release() { state_->database.reset(); }

void DatabaseReader::Reload() {
  state_->database.reset();  // only one manager at a time
  auto fresh = std::make_unique<ChipDatabase>(state_->library);
  std::string error;
  if (!fresh->Load(state_->main, &error)) throw std::runtime_error(error);
  state_->database = std::move(fresh);
}

bool DatabaseReader::Open(const DatabaseFiles& files, std::string* error) {
  State& state = *state_;
  const HostLibrary& library = state.library;
  const TextDecoder& decoder = state.decoder;
  state.main = Absolute(files.main);
  const std::string& main = state.main;
  state.database = std::make_unique<ChipDatabase>(library);
  if (!state.database->Load(main, error)) return false;
  I_CUIniFile* ini = state.database->ini();
  state.index = ReadDatabaseIndex(ini, state.database->manager());
  const DatabaseIndex& index = state.index;
  state.series_per_manager = SeriesPerManager(index.series.size(), kDiffManagers);

  // Lists in the order series and then modules first name them.
  std::vector<ChipItemList> lists;
  std::unordered_map<std::string, size_t> list_at;
  std::unordered_map<std::string, const SeriesEntry*> series_of;
  std::unordered_set<std::string> listed;
  auto add_list = [&](const ChipItemList& list, const SeriesEntry* series) {
    for (const std::string& item : list.chip_items) {
      if (series != nullptr) series_of.emplace(item, series);
      if (listed.insert(item).second) state.names.push_back(item);
    }
    if (list_at.emplace(list.name, lists.size()).second) lists.push_back(list);
  };
  Json series_json = Json::array();
  for (const SeriesEntry& series : index.series) {
    Json names = Json::array();
    for (const ChipItemList& list : series.lists) {
      names.push_back(list.name);
      add_list(list, &series);
    }
    series_json.push_back(
        Json{{"section", series.section}, {"name", series.name}, {"chip_item_lists", names}});
  }
  Json modules_json = Json::array();
  for (const ModuleEntry& module : index.modules) {
    for (const std::string& name : module.lists) {
      if (list_at.count(name) == 0) add_list(ReadChipItemList(ini, name), nullptr);
    }
    modules_json.push_back(Json{{"section", module.section},
                                {"name", module.name},
                                {"caption", module.caption},
                                {"chip_item_lists", module.lists}});
  }
  Json lists_json = Json::array();
  for (const ChipItemList& list : lists) {
    lists_json.push_back(Json{{"name", list.name},
                              {"all_project_types", list.project_types.empty()},
                              {"project_types", ProjectTypesJson(list.project_types)},
                              {"chip_items", list.chip_items}});
  }
  lists.clear();
  Json layout{{"series", series_json},
              {"chip_item_lists", lists_json},
              {"modules", modules_json},
              {"interchange_groups", GroupsJson(ReadInterchangeGroups(ini))},
              {"part_number_groups", GroupsJson(ReadPartNumberGroups(ini))}};
  DecodeInPlace(&layout, decoder);
  state.layout = std::move(layout);

  state.items.reserve(state.names.size());
  state.series.reserve(state.names.size());
  for (const std::string& item : state.names) {
    auto series = series_of.find(item);
    const SeriesEntry* entry = series != series_of.end() ? series->second : nullptr;
    state.series.push_back(entry);
    // Items that no series lists come last and go with the last stretch.
    size_t position = entry != nullptr ? static_cast<size_t>(entry - index.series.data())
                                       : index.series.size() - (index.series.empty() ? 0 : 1);
    state.items.push_back(ItemEntry{decoder.ToUtf8(item),
                                    entry != nullptr ? decoder.ToUtf8(entry->section) : "",
                                    position / state.series_per_manager});
  }

  // The reader finds an item's series through `series`, never by name.
  std::unordered_map<std::string, size_t>().swap(state.index.series_of_item);

  state.property_path =
      Absolute(files.property.empty() ? Beside(main, "ChipProperty.cfg") : files.property);
  state.sfr_path = Absolute(files.sfr.empty() ? Beside(main, "ChipSFR.cfg") : files.sfr);
  DatabaseFolder trusted(main);
  if (!files.property.empty()) trusted.Admit(files.property);
  if (!files.sfr.empty()) trusted.Admit(files.sfr);
  const DatabaseFolder* limit = files.allow_outside_includes ? nullptr : &trusted;
  state.property_tree = std::make_unique<FileTree>(library, state.property_path, limit);
  state.sfr_tree = std::make_unique<FileTree>(library, state.sfr_path, limit);
  for (const FileTree* tree : {state.property_tree.get(), state.sfr_tree.get()}) {
    if (!tree->outside().empty()) {
      *error = tree->outside().front();
      return false;
    }
  }
  state.part_numbers = std::make_unique<PartNumbers>(
      files.partno.empty() ? Beside(main, "ChipSelectInfo.cfg") : files.partno);
  return true;
}

Json DatabaseReader::Answers(size_t at) {
  State& state = *state_;
  const std::string& item = state.names[at];
  const SeriesEntry* entry = state.series[at];
  I_ChipInfoMgr* manager = state.database->manager();
  Json answers = Gathered([&](ReportSink& sink) { WriteItem(sink, item, manager, entry); });
  answers["part_numbers"] =
      Gathered([&](ReportSink& sink) { state.part_numbers->Write(sink, item); });
  answers["properties"] = Gathered([&](ReportSink& sink) {
    WriteProperties(sink, state.library, *state.property_tree, state.property_path, item);
  });
  answers["registers"] = Gathered([&](ReportSink& sink) {
    WriteRegisters(sink, state.library, *state.sfr_tree, state.sfr_path, item);
  });
  DecodeInPlace(&answers, state.decoder);
  return answers;
}

Digest DatabaseReader::AnswerDigest(size_t at) {
  State& state = *state_;
  const std::string& item = state.names[at];
  const SeriesEntry* entry = state.series[at];
  I_ChipInfoMgr* manager = state.database->manager();
  std::string& text = state.answer_text;
  text.clear();
  JsonTextSink sink(&text, state.decoder);
  WriteItem(sink, item, manager, entry);
  // The rest as Answers adds it, each part after a separator no text holds
  // unescaped.
  text += '\x01';
  state.part_numbers->Write(sink, item);
  text += '\x01';
  WriteProperties(sink, state.library, *state.property_tree, state.property_path, item);
  text += '\x01';
  WriteRegisters(sink, state.library, *state.sfr_tree, state.sfr_path, item);
  return TextDigest(text);
}

bool TakeSnapshot(const HostLibrary& library, const DatabaseFiles& files,
                  const TextDecoder& decoder, Snapshot* snapshot, std::string* error) {
  DatabaseReader reader(library, decoder);
  if (!reader.Open(files, error)) return false;
  snapshot->layout = reader.TakeLayout();
  snapshot->items.clear();
  snapshot->items.reserve(reader.items().size());
  try {
    for (size_t at = 0; at < reader.items().size(); ++at) {
      const ItemEntry& item = reader.items()[at];
      if (at > 0 && item.stretch != reader.items()[at - 1].stretch) reader.Reload();
      snapshot->items.push_back(ItemSnapshot{item.name, item.series, reader.Answers(at)});
    }
  } catch (const std::runtime_error& failure) {
    *error = failure.what();
    return false;
  }
  return true;
}

}  // namespace chipdb
