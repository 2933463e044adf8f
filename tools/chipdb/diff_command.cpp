// `diff`: what changed between two releases of a chip database, asked of the
// library for both, each through a chip information manager of its own.
#include <iostream>
#include <map>
#include <unordered_map>

#include "commands.h"
#include "diff_compare.h"
#include "diff_snapshot.h"

namespace chipdb {
namespace {

constexpr int kDiffSame = 0;
constexpr int kDiffDifferent = 1;
constexpr int kDiffTrouble = 2;

struct ItemChange {
  std::string name;
  std::string old_series;
  std::string new_series;
  std::vector<Change> changes;
};

struct Report {
  std::vector<Change> layout;
  std::vector<ItemChange> added, removed, moved, changed;
  size_t answer_changes = 0;
};

Json ChangeJson(const Change& change) {
  static const char* const kKinds[] = {"changed", "added", "removed"};
  return Json{{"path", change.path},
              {"change", kKinds[change.kind]},
              {"old", change.old_value},
              {"new", change.new_value}};
}

Json ChangesJson(const std::vector<Change>& changes) {
  Json list = Json::array();
  for (const Change& change : changes) list.push_back(ChangeJson(change));
  return list;
}

Json OrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json SummaryJson(const Report& report) {
  return Json{
      {"layout_changes", report.layout.size()},      {"chip_items_added", report.added.size()},
      {"chip_items_removed", report.removed.size()}, {"chip_items_moved", report.moved.size()},
      {"chip_items_changed", report.changed.size()}, {"answer_changes", report.answer_changes}};
}

Json ReportJson(const Report& report) {
  Json items{{"added", Json::array()},
             {"removed", Json::array()},
             {"moved", Json::array()},
             {"changed", Json::array()}};
  for (const ItemChange& item : report.added) {
    items["added"].push_back(Json{{"name", item.name}, {"series", OrNull(item.new_series)}});
  }
  for (const ItemChange& item : report.removed) {
    items["removed"].push_back(Json{{"name", item.name}, {"series", OrNull(item.old_series)}});
  }
  for (const ItemChange& item : report.moved) {
    items["moved"].push_back(Json{{"name", item.name},
                                  {"old_series", OrNull(item.old_series)},
                                  {"new_series", OrNull(item.new_series)}});
  }
  for (const ItemChange& item : report.changed) {
    items["changed"].push_back(Json{{"name", item.name},
                                    {"series", OrNull(item.new_series)},
                                    {"changes", ChangesJson(item.changes)}});
  }
  return Json{{"layout", ChangesJson(report.layout)},
              {"chip_items", items},
              {"summary", SummaryJson(report)}};
}

std::string SeriesTitle(const std::string& series) {
  return series.empty() ? "(no series)" : series;
}

void PrintText(const Report& report, const Snapshot& old_db, const Snapshot& new_db,
               std::ostream& out) {
  if (!report.layout.empty()) {
    out << "Database layout\n";
    for (const Change& change : report.layout) {
      out << "  " << change.path << ": " << DescribeChange(change) << '\n';
    }
  }
  // Chip items under their series: the new series, or the old one for an
  // item that is gone; series in the new order, then the ones that are gone.
  std::vector<std::string> order;
  std::map<std::string, bool> known;
  for (const Snapshot* db : {&new_db, &old_db}) {
    for (const Json& series : db->layout["series"]) {
      std::string section = series["section"].get<std::string>();
      if (known.emplace(section, true).second) order.push_back(section);
    }
  }
  if (known.emplace("", true).second) order.push_back("");
  std::map<std::string, std::vector<std::string>> lines;
  for (const ItemChange& item : report.added) {
    lines[item.new_series].push_back("  + " + item.name + "  added");
  }
  for (const ItemChange& item : report.removed) {
    lines[item.old_series].push_back("  - " + item.name + "  removed");
  }
  for (const ItemChange& item : report.moved) {
    lines[item.new_series].push_back("  > " + item.name + "  moved from " +
                                     SeriesTitle(item.old_series));
  }
  for (const ItemChange& item : report.changed) {
    std::vector<std::string>& block = lines[item.new_series];
    block.push_back("  ~ " + item.name);
    for (const Change& change : item.changes) {
      block.push_back("      " + change.path + ": " + DescribeChange(change));
    }
  }
  for (const std::string& series : order) {
    auto found = lines.find(series);
    if (found == lines.end()) continue;
    out << SeriesTitle(series) << '\n';
    for (const std::string& line : found->second) out << line << '\n';
  }
}

void PrintSummary(const Report& report, std::ostream& out) {
  out << "layout changes: " << report.layout.size() << '\n'
      << "chip items added: " << report.added.size() << '\n'
      << "chip items removed: " << report.removed.size() << '\n'
      << "chip items moved: " << report.moved.size() << '\n'
      << "chip items changed: " << report.changed.size() << " (" << report.answer_changes
      << " answers)\n";
}

}  // namespace

int RunDiff(const GlobalOptions& options, const DiffOptions& diff) {
  std::string error;
  std::unique_ptr<TextDecoder> decoder =
      TextDecoder::Open(diff.encoding.empty() ? kDefaultEncoding : diff.encoding, &error);
  if (decoder == nullptr) {
    std::cerr << "chipdb: " << error << '\n';
    return kDiffTrouble;
  }
  HostLibrary library;
  if (!library.Open(options.library.empty() ? FindLibrary() : options.library, &error)) {
    std::cerr << "chipdb: " << error << '\n';
    return kDiffTrouble;
  }
  Snapshot old_db, new_db;
  if (!TakeSnapshot(library, {diff.old_main, diff.old_property, diff.old_sfr, diff.old_partno},
                    *decoder, &old_db, &error) ||
      !TakeSnapshot(library, {diff.new_main, diff.new_property, diff.new_sfr, diff.new_partno},
                    *decoder, &new_db, &error)) {
    std::cerr << "chipdb: " << error << '\n';
    return kDiffTrouble;
  }

  Report report;
  CompareTrees(old_db.layout, new_db.layout, "", &report.layout);
  std::unordered_map<std::string, const ItemSnapshot*> new_items;
  for (const ItemSnapshot& item : new_db.items) new_items.emplace(item.name, &item);
  std::unordered_map<std::string, const ItemSnapshot*> old_items;
  for (const ItemSnapshot& item : old_db.items) {
    old_items.emplace(item.name, &item);
    auto found = new_items.find(item.name);
    if (found == new_items.end()) {
      report.removed.push_back(ItemChange{item.name, item.series, "", {}});
      continue;
    }
    const ItemSnapshot& now = *found->second;
    if (item.series != now.series) {
      report.moved.push_back(ItemChange{item.name, item.series, now.series, {}});
    }
    if (item.answers == now.answers) continue;
    ItemChange changed{item.name, item.series, now.series, {}};
    CompareTrees(item.answers, now.answers, "", &changed.changes);
    report.answer_changes += changed.changes.size();
    report.changed.push_back(std::move(changed));
  }
  for (const ItemSnapshot& item : new_db.items) {
    if (old_items.count(item.name) == 0) {
      report.added.push_back(ItemChange{item.name, "", item.series, {}});
    }
  }

  bool different = !report.layout.empty() || !report.added.empty() || !report.removed.empty() ||
                   !report.moved.empty() || !report.changed.empty();
  if (diff.json) {
    std::cout << (diff.summary ? SummaryJson(report) : ReportJson(report)).dump(2) << '\n';
  } else if (diff.summary) {
    PrintSummary(report, std::cout);
  } else {
    PrintText(report, old_db, new_db, std::cout);
  }
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "chipdb: cannot write the comparison\n";
    return kDiffTrouble;
  }
  return different ? kDiffDifferent : kDiffSame;
}

}  // namespace chipdb
