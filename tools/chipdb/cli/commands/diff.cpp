// `diff`: what changed between two releases of a chip database, asked of the
// library for both, each through chip information managers of its own. The
// chip items are walked one at a time, asked of both and dropped once
// compared: only the differences are kept.
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/digest.h"
#include "cli/command_line.h"
#include "cli/context.h"
#include "render/diff_compare.h"
#include "render/diff_snapshot.h"
#include "system/allocator.h"

namespace chipdb {
namespace {

// Two releases of a database compared; exit 0 same, 1 different, 2 trouble.
struct DiffOptions {
  std::string old_main, new_main;
  std::string old_property, new_property, old_sfr, new_sfr, old_partno, new_partno;
  bool json = false;
  bool summary = false;
};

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

// Series sections in the new layout's order, then the old layout's that are
// gone, then "" for chip items that no series lists.
std::vector<std::string> SeriesOrder(const Json& old_layout, const Json& new_layout) {
  std::vector<std::string> order;
  std::unordered_set<std::string> known;
  for (const Json* layout : {&new_layout, &old_layout}) {
    for (const Json& series : (*layout)["series"]) {
      std::string section = series["section"].get<std::string>();
      if (known.insert(section).second) order.push_back(std::move(section));
    }
  }
  if (known.insert("").second) order.push_back("");
  return order;
}

// Chip items under their series: the new series, or the old one for an item
// that is gone.
void PrintText(const Report& report, const std::vector<std::string>& order, std::ostream& out) {
  if (!report.layout.empty()) {
    out << "Database layout\n";
    for (const Change& change : report.layout) {
      out << "  " << change.path << ": " << DescribeChange(change) << '\n';
    }
  }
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

// The comparison in the context's format; `summary`: its counts only.
void WriteReport(const Context& context, const Report& report,
                 const std::vector<std::string>& series_order, bool summary) {
  switch (context.format()) {
    case OutputFormat::kJson:
      std::cout << (summary ? SummaryJson(report) : ReportJson(report)).dump(2) << '\n';
      break;
    case OutputFormat::kText:
    case OutputFormat::kSarif:
      if (summary) {
        PrintSummary(report, std::cout);
      } else {
        PrintText(report, series_order, std::cout);
      }
      break;
  }
}

int RunDiff(Context& context, const DiffOptions& diff) {
  const GlobalOptions& options = context.options();
  KeepFreedMemory();
  if (context.OpenLibrary() != kExitOk) return kDiffTrouble;
  std::string error;
  DatabaseReader old_db(context.library(), context.decoder()),
      new_db(context.library(), context.decoder());
  bool opened = old_db.Open({diff.old_main, diff.old_property, diff.old_sfr, diff.old_partno,
                             options.allow_outside_includes},
                            &error);
  if (opened) {
    old_db.Release();
    opened = new_db.Open({diff.new_main, diff.new_property, diff.new_sfr, diff.new_partno,
                          options.allow_outside_includes},
                         &error);
  }
  if (!opened) return Fail(error, kDiffTrouble);

  Report report;
  std::vector<std::string> series_order;
  {
    // Only the order of the series is wanted after this.
    Json old_layout = old_db.TakeLayout(), new_layout = new_db.TakeLayout();
    CompareTrees(old_layout, new_layout, "", &report.layout);
    series_order = SeriesOrder(old_layout, new_layout);
  }
  const std::vector<ItemEntry>& old_items = old_db.items();
  const std::vector<ItemEntry>& new_items = new_db.items();
  std::unordered_map<std::string, size_t> new_at;
  for (size_t at = 0; at < new_items.size(); ++at) new_at.emplace(new_items[at].name, at);
  std::unordered_set<std::string> old_names;
  std::vector<bool> first_of_name(old_items.size());
  for (size_t at = 0; at < old_items.size(); ++at) {
    first_of_name[at] = old_names.insert(old_items[at].name).second;
  }
  // A stretch at a time: the new database's answers for the stretch's items
  // as the digests of their texts, then the old database's, compared as they
  // come. Each side asks its items right after its own manager loaded, while
  // the library's chip item lists are its own, and lets it go after: one
  // manager is alive at a time. The items whose answers differ are asked
  // once more, as values: the new side's kept in their compact form, then
  // the old side's compared with them. The new side's manager of Open serves
  // the first stretch.
  try {
    for (size_t begin = 0, end = 0; begin < old_items.size(); begin = end) {
      end = begin;
      while (end < old_items.size() && old_items[end].stretch == old_items[begin].stretch) ++end;
      if (begin > 0) new_db.Reload();
      std::vector<Digest> pending(end - begin);
      for (size_t at = begin; at < end; ++at) {
        if (!first_of_name[at]) continue;
        auto found = new_at.find(old_items[at].name);
        if (found != new_at.end()) pending[at - begin] = new_db.AnswerDigest(found->second);
      }
      new_db.Release();
      old_db.Reload();
      std::vector<size_t> differing;  // old positions, in order
      for (size_t at = begin; at < end; ++at) {
        if (!first_of_name[at]) continue;
        const ItemEntry& item = old_items[at];
        auto found = new_at.find(item.name);
        if (found == new_at.end()) {
          report.removed.push_back(ItemChange{item.name, item.series, "", {}});
          continue;
        }
        const ItemEntry& now = new_items[found->second];
        if (item.series != now.series) {
          report.moved.push_back(ItemChange{item.name, item.series, now.series, {}});
        }
        if (old_db.AnswerDigest(at) != pending[at - begin]) differing.push_back(at);
      }
      old_db.Release();
      if (differing.empty()) continue;
      new_db.Reload();
      std::vector<std::vector<uint8_t>> packed(differing.size());
      for (size_t n = 0; n < differing.size(); ++n) {
        packed[n] =
            Json::to_cbor(new_db.Answers(new_at.find(old_items[differing[n]].name)->second));
      }
      new_db.Release();
      old_db.Reload();
      for (size_t n = 0; n < differing.size(); ++n) {
        const ItemEntry& item = old_items[differing[n]];
        const ItemEntry& now = new_items[new_at.find(item.name)->second];
        Json old_answers = old_db.Answers(differing[n]);
        Json new_answers = Json::from_cbor(packed[n]);
        std::vector<uint8_t>().swap(packed[n]);
        if (old_answers == new_answers) continue;
        ItemChange changed{item.name, item.series, now.series, {}};
        CompareTrees(old_answers, new_answers, "", &changed.changes);
        report.answer_changes += changed.changes.size();
        report.changed.push_back(std::move(changed));
      }
      old_db.Release();
    }
  } catch (const std::runtime_error& failure) {
    return Fail(failure.what(), kDiffTrouble);
  }
  for (const ItemEntry& item : new_items) {
    if (old_names.count(item.name) == 0) {
      report.added.push_back(ItemChange{item.name, "", item.series, {}});
    }
  }

  bool different = !report.layout.empty() || !report.added.empty() || !report.removed.empty() ||
                   !report.moved.empty() || !report.changed.empty();
  WriteReport(context, report, series_order, diff.summary);
  std::cout.flush();
  if (!std::cout) return Fail("cannot write the comparison", kDiffTrouble);
  return different ? kDiffDifferent : kDiffSame;
}

}  // namespace

CLI::App* AddDiffCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<DiffOptions>();
  DiffOptions& diff_options = *args;
  CLI::App* diff = app->add_subcommand(
      "diff",
      "what changed between two databases (exit 0 no difference, 1 differences, 2 trouble)");
  diff->add_option("OLD", diff_options.old_main, "main chip information file of the old release")
      ->required();
  diff->add_option("NEW", diff_options.new_main, "main chip information file of the new release")
      ->required();
  diff->add_flag("--json", diff_options.json, "JSON for scripts, in a stable order");
  diff->add_flag("--summary", diff_options.summary, "counts only");
  for (auto [flag, target, what] :
       {std::tuple{"--old-property-file", &diff_options.old_property, "old property file"},
        std::tuple{"--new-property-file", &diff_options.new_property, "new property file"},
        std::tuple{"--old-sfr-file", &diff_options.old_sfr, "old register file"},
        std::tuple{"--new-sfr-file", &diff_options.new_sfr, "new register file"},
        std::tuple{"--old-partno-file", &diff_options.old_partno, "old part-number file"},
        std::tuple{"--new-partno-file", &diff_options.new_partno, "new part-number file"}}) {
    diff->add_option(flag, *target, std::string(what) + " (default: beside its main file)");
  }
  AddAllowOutsideIncludesFlag(diff, line);
  diff->callback([line, args] {
    line->Run(!args->json, [&] {
      Context context(line->global, args->json ? OutputFormat::kJson : OutputFormat::kText);
      return RunDiff(context, *args);
    });
  });
  return diff;
}

}  // namespace chipdb
