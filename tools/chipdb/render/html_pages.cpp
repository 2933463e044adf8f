// The chip catalog's pages. Every page is made from one snapshot of the
// library's answers; nothing on a page comes from the machine (no paths, no
// times), so the same database gives the same bytes.
//
// Database texts are hostile input: every text goes through EscapeMarkup() on its
// way into markup and through ScriptJson() into scripts, and file names are
// slugs of [A-Za-z0-9_] plus a hash of the full name, so no name can reach
// outside the output folder or collide with another.
#include "render/html_pages.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "base/markup.h"
#include "render/diff_compare.h"
#include "render/html_assets.h"
#include "render/html_markup.h"
#include "render/memory_map.h"

namespace chipdb {
namespace {

// Reads a number without throwing: null, text, fractions and negative values all give 0. An answer
// that is null therefore shows as zero unless the caller tests for it first.
uint64_t U(const Json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() > 0)
    return static_cast<uint64_t>(value.get<int64_t>());
  return 0;
}

// Anything that is not a string reads as empty text, so a null name or value does not throw.
std::string S(const Json& value) { return value.is_string() ? value.get<std::string>() : ""; }

// Whole kilobytes are shortened, the rest is shown exactly in hexadecimal: 32768 gives "32K",
// while 33280 is 32.5K and goes through Hex. Zero is handled first because it would otherwise read
// "0K".
std::string SizeText(uint64_t size) {
  if (size == 0) return "0";
  if (size % 1024 == 0) return std::to_string(size / 1024) + "K";
  return Hex(size);
}

// The figures of one chip item that the index rows, facets, cards and item tables share. The
// defaults stand for an item the library could not give: zero sizes, no lists and an empty bank
// type.
struct Facts {
  std::string name, series, page;
  uint64_t rom = 0;
  std::string bank_type;
  bool ext_rom = false;
  uint64_t io_pins = 0;
  std::vector<std::string> ports, speakers, libraries;
  size_t speech = 0, melody = 0, evo = 0;
  std::string project_types;
};

// The site under construction: what there is to link to, and the writer.
class Site {
 public:
  // Builds all lookup tables and then the file names, so that any page can link to any other
  // before either is written. The tables hold pointers into the snapshot, which must outlive the
  // site and stay unchanged. Should a section or list name occur twice, the later entry replaces
  // the earlier one in its map.
  Site(const Snapshot& snapshot, SiteOutput* output) : snapshot_(snapshot), output_(output) {
    for (const ItemSnapshot& item : snapshot.items) items_[item.name] = &item;
    for (const Json& series : snapshot.layout["series"]) series_[S(series["section"])] = &series;
    for (const Json& list : snapshot.layout["chip_item_lists"]) lists_[S(list["name"])] = &list;
    for (const Json& module : snapshot.layout["modules"]) {
      modules_[S(module["section"])] = &module;
      for (const Json& list : module["chip_item_lists"]) {
        // The reverse of the module's own list: from a chip item list to the sections of the
        // modules naming it, in layout order. ListLink relies on the first entry.
        modules_of_list_[S(list)].push_back(S(module["section"]));
      }
    }
    for (const ItemSnapshot& item : snapshot.items) {
      // Items that were not loaded carry no such key and are passed over. A null value needs no
      // test, since iterating over null yields nothing.
      auto libs = item.answers.find("synthesis_libraries");
      if (libs == item.answers.end()) continue;
      for (const Json& lib : *libs) {
        std::string name = S(lib["name"]);
        // emplace succeeds only for the first item naming a library, so its description is the one
        // kept and library_order_ holds each name once. The user list on the next line grows for
        // every item.
        if (libraries_.emplace(name, &lib).second) library_order_.push_back(name);
        users_[name].push_back(item.name);
      }
    }
    // Sorting comes before the file names are handed out, because the order decides which of two
    // clashing slugs gets a number. It is also the order of the index page's library table.
    std::sort(library_order_.begin(), library_order_.end());
    // Each item gets a file, even one without answers, since its page is still written and linked.
    // The maps below are walked in key order, which keeps the numbering the same from run to run.
    for (const ItemSnapshot& item : snapshot.items) AddFile(kItemPage, item.name);
    for (const auto& entry : series_) AddFile(kSeriesPage, entry.first);
    for (const auto& entry : modules_) AddFile(kModulePage, entry.first);
    for (const std::string& name : library_order_) AddFile(kLibraryPage, name);
  }

  // One value per output folder of pages. kPageKinds is the count and sizes files_ and used_, so a
  // new kind has to go in front of it.
  enum PageKind { kItemPage, kSeriesPage, kModulePage, kLibraryPage, kPageKinds };

  // False when the output refused a folder or a file; nothing is written
  // after that.
  bool WriteAll();

 private:
  // The file name (without extension) of a page. Two names whose slugs
  // meet anyway, even in letter case only, get numbered apart.
  void AddFile(PageKind kind, const std::string& name) {
    // A name seen before keeps the file it already has; without this test a repeat would find its
    // own slug taken and get a second file.
    if (files_[kind].count(name) != 0) return;
    std::string base = Slug(name), file = base;
    // insert reports false while the name is taken. If three names shared the slug "X-0000002a",
    // they would get "X-0000002a", "X-0000002a-2" and "X-0000002a-3". Comparing in lower case
    // keeps files apart on file systems that ignore case.
    for (int n = 2; !used_[kind].insert(Lower(file)).second; ++n) {
      file = base + "-" + std::to_string(n);
    }
    files_[kind][name] = file;
  }
  // The slug is a fallback for a name without a registered file. The link helpers test their map
  // first, so they do not link to a page that has none.
  std::string File(PageKind kind, const std::string& name) const {
    auto found = files_[kind].find(name);
    return found != files_[kind].end() ? found->second : Slug(name);
  }

  // Links from a page `depth` folders below the root.
  static std::string Up(int depth) {
    // Depth 0 gives an empty prefix and depth 1 gives "../". Links stay relative so that the site
    // works from any folder.
    std::string up;
    for (int i = 0; i < depth; ++i) up += "../";
    return up;
  }
  std::string ItemLink(const std::string& name, int depth) const {
    // Lists and properties can name items that the snapshot does not hold; these appear as plain
    // text instead of a dead link. The file name in the address needs no escaping, because slugs
    // consist of letters, digits, underscores and hyphens.
    if (items_.count(name) == 0) return EscapeMarkup(name);
    return "<a href=\"" + Up(depth) + "items/" + File(kItemPage, name) + ".html\">" +
           EscapeMarkup(name) + "</a>";
  }
  std::string SeriesLink(const std::string& section, int depth) const {
    if (series_.count(section) == 0) return EscapeMarkup(section);
    return "<a href=\"" + Up(depth) + "series/" + File(kSeriesPage, section) + ".html\">" +
           EscapeMarkup(section) + "</a>";
  }
  // Modules are looked up by section, which is their key, but the link shows the module's name. An
  // unknown section is shown as it is.
  std::string ModuleLink(const std::string& section, int depth) const {
    auto found = modules_.find(section);
    if (found == modules_.end()) return EscapeMarkup(section);
    return "<a href=\"" + Up(depth) + "modules/" + File(kModulePage, section) + ".html\">" +
           EscapeMarkup(S((*found->second)["name"])) + "</a>";
  }
  std::string LibraryLink(const std::string& name, int depth) const {
    if (libraries_.count(name) == 0) return EscapeMarkup(name);
    return "<a href=\"" + Up(depth) + "libraries/" + File(kLibraryPage, name) + ".html\">" +
           EscapeMarkup(name) + "</a>";
  }
  // A chip item list: its series page, or the page of the first module
  // that names it.
  std::string ListLink(const std::string& name, int depth) const {
    // Scans every series on each call, in order of section name, and the first one naming the list
    // wins. Modules are asked only when no series has it.
    for (const auto& [section, series] : series_) {
      for (const Json& list : (*series)["chip_item_lists"]) {
        if (S(list) == name) {
          // The fragment must equal the heading id that SeriesPage and ModulePage write, "list-"
          // plus the plain slug. Changing one side breaks the jumps on the other.
          return "<a href=\"" + Up(depth) + "series/" + File(kSeriesPage, section) + ".html#list-" +
                 Slug(name) + "\">" + EscapeMarkup(name) + "</a>";
        }
      }
    }
    auto module = modules_of_list_.find(name);
    if (module != modules_of_list_.end()) {
      return "<a href=\"" + Up(depth) + "modules/" + File(kModulePage, module->second.front()) +
             ".html#list-" + Slug(name) + "\">" + EscapeMarkup(name) + "</a>";
    }
    return EscapeMarkup(name);
  }

  // A property value with its item references ("[Name]") linked where
  // they name a chip item.
  std::string PropertyValue(const Json& value, int depth) const {
    std::string text = S(value);
    // Null, empty text and values that are not text all arrive here as "", and Cell is given the
    // original value so it can still tell them apart.
    if (text.empty()) return Cell("", value);
    std::string html;
    size_t at = 0;
    while (at < text.size()) {
      size_t open = text.find('[', at);
      size_t close = open == std::string::npos ? std::string::npos : text.find(']', open);
      // Covers both a missing "[" and one that is never closed; the rest of the text is then added
      // unchanged after the loop.
      if (close == std::string::npos) break;
      // For "use [X1] now", open is 4 and close is 7, so the name is the 2 characters from 5. The
      // loop goes on at 8 and " now" follows as the tail. Text and name are escaped separately, so
      // the search runs on the raw text.
      std::string name = text.substr(open + 1, close - open - 1);
      html += EscapeMarkup(text.substr(at, open - at)) + "[" + ItemLink(name, depth) + "]";
      at = close + 1;
    }
    return html + EscapeMarkup(text.substr(at));
  }

  // The interchange and part-number groups that hold one of the lists.
  std::string GroupsOf(const Json& lists, int depth) const {
    // Takes the list objects of an item's answers, while a group holds bare names; hence the
    // comparison with list["name"]. A group gets one row however many of the item's lists it
    // contains, and the row shows all lists of the group, not just the matching ones.
    std::vector<std::vector<std::string>> rows;
    for (const char* kind : {"interchange_groups", "part_number_groups"}) {
      for (const Json& group : snapshot_.layout[kind]) {
        bool holds = false;
        for (const Json& list : lists) {
          for (const Json& name : group["chip_item_lists"]) holds = holds || name == list["name"];
        }
        if (!holds) continue;
        std::vector<std::string> links;
        for (const Json& name : group["chip_item_lists"]) links.push_back(ListLink(S(name), depth));
        rows.push_back({kind[0] == 'i' ? "interchange" : "part number",
                        std::to_string(U(group["project_type"][0])) + "," +
                            std::to_string(U(group["project_type"][1])),
                        Joined(links, ", ")});
      }
    }
    // Without a matching group the heading is left out as well.
    if (rows.empty()) return "";
    return "<h3>Groups</h3>\n" +
           Table({"Group", "Project type", "Chip item lists"}, rows, "groups");
  }

  std::string Page(const std::string& title, int depth, const std::string& body,
                   const std::string& scripts = "") const;
  void Write(const std::string& relative, const std::string& content);

  Facts FactsOf(const ItemSnapshot& item) const;
  std::string ProjectTypes(const Json& list) const;
  std::string Generic(const std::string& key, const Json& value, int depth) const;
  std::string ItemPage(const ItemSnapshot& item) const;
  std::string IndexPage() const;
  std::string SeriesPage(const Json& series) const;
  std::string ModulePage(const Json& module) const;
  std::string LibraryPage(const std::string& name) const;
  std::string ItemTable(const std::vector<std::string>& names, int depth) const;
  std::string ComparePage() const;

  // Borrowed, not copied; the pointers in the maps below point into the same object.
  const Snapshot& snapshot_;
  SiteOutput* output_;
  std::map<std::string, const ItemSnapshot*> items_;
  std::map<std::string, const Json*> series_;
  std::map<std::string, const Json*> lists_;
  std::map<std::string, const Json*> modules_;
  std::map<std::string, std::vector<std::string>> modules_of_list_;
  std::map<std::string, const Json*> libraries_;
  std::vector<std::string> library_order_;
  std::map<std::string, std::vector<std::string>> users_;
  // Per page kind, the file name without extension for each full name. It is filled in the
  // constructor and only read afterwards, so links and written files agree.
  std::map<std::string, std::string> files_[kPageKinds];
  // The names already taken, in lower case, per page kind. Two kinds may use the same name because
  // they go to different folders.
  std::set<std::string> used_[kPageKinds];
  // Turns false at the first refused file and never goes back.
  bool ok_ = true;
};

// The frame shared by all pages. Only the title is escaped here; body and scripts must be markup
// already. Scripts go after the main element because they look up its elements while they run.
// `depth` must be the number of folders between the page and the root, or the style sheet and the
// header links miss.
std::string Site::Page(const std::string& title, int depth, const std::string& body,
                       const std::string& scripts) const {
  std::string up = Up(depth);
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         EscapeMarkup(title) + " \u2013 chip catalog</title>\n<link rel=\"stylesheet\" href=\"" +
         up + "style.css\">\n</head>\n<body>\n<header class=\"top\"><a class=\"brand\" href=\"" +
         up + "index.html\">Chip catalog</a><a href=\"" + up +
         "index.html#series\">Series</a><a href=\"" + up +
         "index.html#modules\">Modules</a><a href=\"" + up +
         "index.html#libraries\">Synthesis libraries</a><a href=\"" + up +
         "compare.html\">Compare</a></header>\n<main>\n" + body + "</main>\n" + scripts +
         "</body>\n</html>\n";
}

void Site::Write(const std::string& relative, const std::string& content) {
  // After a refusal the remaining calls do nothing, so WriteAll can run through without testing
  // each file. The pages passed in are still built.
  if (ok_) ok_ = output_->Write(relative, content);
}

// Pairs are joined by a comma and separated by spaces, as in "1,2 1,3". The all_project_types flag
// takes precedence over the pairs. The flag may be absent, but project_types must then be there.
std::string Site::ProjectTypes(const Json& list) const {
  if (list.value("all_project_types", false)) return "all";
  std::string text;
  for (const Json& type : list["project_types"]) {
    text +=
        (text.empty() ? "" : " ") + std::to_string(U(type[0])) + "," + std::to_string(U(type[1]));
  }
  return text;
}

Facts Site::FactsOf(const ItemSnapshot& item) const {
  const Json& a = item.answers;
  Facts facts;
  facts.name = item.name;
  facts.series = item.series;
  facts.page = "items/" + File(kItemPage, item.name) + ".html";
  // An item that was not loaded has no "banks"; the facts keep their defaults, and nothing below
  // is asked of answers that do not exist.
  if (!a.contains("banks")) return facts;
  facts.rom = U(a["banks"]["internal"]["rom_size"]);
  facts.bank_type = std::to_string(U(a["banks"]["bank_type"]));
  facts.ext_rom = U(a["banks"]["external"]["rom_size"]) != 0;
  // Pins, ports and program information can each be null. Indexing null by key throws on a const
  // value, so each one is tested before its members are read.
  if (a["pins"].is_object()) {
    facts.io_pins = U(a["pins"]["input"]) + U(a["pins"]["output"]) + U(a["pins"]["io"]);
  }
  if (a["ports"].is_object()) {
    // The facet needs only the kinds of ports, which are the keys of this object; the ports
    // themselves are shown on the item page.
    for (const auto& entry : a["ports"].items()) facts.ports.push_back(entry.key());
  }
  const Json& info = a["program_info"];
  if (info.is_object()) {
    facts.speech = info["speech_channels"].size();
    facts.melody = info["melody_channels"].size();
    facts.evo = info["evo_channels"].size();
    for (const Json& speaker : info["speaker_types"]) facts.speakers.push_back(S(speaker["name"]));
    for (const Json& lib : info["synthesis_libraries"]) facts.libraries.push_back(S(lib));
  }
  // The set drops repeats and fixes the order. Lists with the types "all", "1,2" and "1,2" give
  // "1,2; all".
  std::set<std::string> types;
  for (const Json& list : a.value("chip_item_lists", Json::array())) {
    types.insert(ProjectTypes(list));
  }
  for (const std::string& type : types)
    facts.project_types += (facts.project_types.empty() ? "" : "; ") + type;
  return facts;
}

// Chooses a form by the shape of the value: an object becomes a table of keys and values, a list
// of objects one table with a row each, anything else a single cell. It calls itself for the
// nested values, so tables can stand inside tables. The key travels along because Cell formats
// values by it.
std::string Site::Generic(const std::string& key, const Json& value, int depth) const {
  if (value.is_object()) {
    if (value.empty()) return "<span class=\"none\">(none)</span>";
    std::string html = "<table class=\"kv\">";
    for (const auto& entry : value.items()) {
      html += "<tr><th>" + EscapeMarkup(entry.key()) + "</th><td>" +
              Generic(entry.key(), entry.value(), depth) + "</td></tr>";
    }
    return html + "</table>";
  }
  // The first entry decides for the whole list. An empty list falls through to Cell, which shows
  // it as "(none)".
  if (value.is_array() && !value.empty() && value[0].is_object()) {
    // The columns are the union of all rows' keys in the order they first appear: rows with a, b
    // and a, c give a, b, c. A row without a column gets an empty cell there.
    std::vector<std::string> columns;
    for (const Json& row : value) {
      for (const auto& entry : row.items()) {
        if (std::find(columns.begin(), columns.end(), entry.key()) == columns.end()) {
          columns.push_back(entry.key());
        }
      }
    }
    std::string html = "<table><thead><tr>";
    for (const std::string& column : columns) html += "<th>" + EscapeMarkup(column) + "</th>";
    html += "</tr></thead><tbody>";
    for (const Json& row : value) {
      html += "<tr>";
      for (const std::string& column : columns) {
        html +=
            "<td>" + (row.contains(column) ? Generic(column, row[column], depth) : "") + "</td>";
      }
      html += "</tr>";
    }
    return html + "</tbody></table>";
  }
  // Here the libraries are bare names, as in the program information; a list of library objects
  // was handled by the table above. No links means an empty list, left to Cell.
  if (key == "synthesis_libraries" && value.is_array()) {
    std::vector<std::string> links;
    for (const Json& name : value) links.push_back(LibraryLink(S(name), depth));
    return links.empty() ? Cell(key, value) : Joined(links, ", ");
  }
  return Cell(key, value);
}

// Start addresses as one table of address and bank; the other program
// memory answers below it.
std::string CodeStarts(const Json& memory) {
  std::vector<std::vector<std::string>> starts, others;
  for (const auto& entry : memory.items()) {
    const Json& value = entry.value();
    if (value.is_object() && value.contains("address")) {
      // An entry with an address must hold either "bank" or "first_bank", because indexing a const
      // object does not supply a missing key. "bank" is preferred when both are there.
      const Json& bank = value.contains("bank") ? value["bank"] : value["first_bank"];
      starts.push_back({EscapeMarkup(entry.key()), "<code>" + Hex(U(value["address"])) + "</code>",
                        std::to_string(U(bank))});
    } else {
      others.push_back({EscapeMarkup(entry.key()), Cell(entry.key(), value)});
    }
  }
  return Table({"Code", "Address", "Bank"}, starts, "code-starts") +
         Table({"Answer", "Value"}, others);
}

// Fits a stand-alone SVG document into an HTML page. The XML declaration belongs to the
// stand-alone form, and inside HTML it would be read as a comment. The drawing is placed as
// markup, without escaping at this point.
std::string InlineSvg(const Json& report) {
  std::string svg = MemoryMapSvg(report);
  if (svg.compare(0, 5, "<?xml") == 0) {
    // The search finds the end of the declaration, and the 2 skips the "?>" itself. A declaration
    // that is never closed leaves no drawing at all.
    size_t end = svg.find("?>");
    svg = end == std::string::npos ? "" : svg.substr(end + 2);
    while (!svg.empty() && (svg.front() == '\n' || svg.front() == '\r')) svg.erase(0, 1);
  }
  return svg;
}

// Writes the sections from top to bottom into one stream. Several answers may be null when their
// source is absent, and each such section tests for that and prints a line saying so instead of a
// table.
std::string Site::ItemPage(const ItemSnapshot& item) const {
  const Json& a = item.answers;
  // Item pages lie one folder below the root, and every link made here gets this depth.
  const int d = 1;
  std::ostringstream h;
  h << "<h1>" << EscapeMarkup(item.name) << "</h1>\n<p class=\"sub\">";
  if (!item.series.empty()) h << "Series " << SeriesLink(item.series, d);
  if (a.contains("chip_item_id"))
    h << " \u00b7 chip item ID <code>" << Hex(U(a["chip_item_id"])) << "</code>";
  // Encoded twice for two readers: UriEncode for the fragment that compare.js decodes,
  // EscapeMarkup for the attribute around it. With a single name in the fragment the compare page
  // preselects this item and asks for more.
  h << " \u00b7 <a href=\"../compare.html#items=" << EscapeMarkup(UriEncode(item.name))
    << "\">compare\u2026</a></p>\n";
  // Everything further down indexes answers that only a loaded item has, so an item without them
  // ends here with a short page. The page must still exist, because lists and the index link to
  // it.
  if (!a.contains("banks")) {
    h << "<p class=\"none\">The library gives no chip item of this name.</p>\n";
    return Page(item.name, d, h.str());
  }
  Facts facts = FactsOf(item);
  const Json& banks = a["banks"];
  const Json& info = a["program_info"];
  h << "<div class=\"cards\">" << Card("Internal ROM", SizeText(facts.rom))
    << Card("External ROM", facts.ext_rom ? SizeText(U(banks["external"]["rom_size"])) : "none")
    << Card("Bank type", facts.bank_type)
    << Card("Banks",
            std::to_string(U(banks["internal"]["bank_count"])) +
                (facts.ext_rom ? " + " + std::to_string(U(banks["external"]["bank_count"])) : ""))
    << Card("RAM", info.is_object() ? Hex(U(info["ram_size"])) : "-")
    << Card("I/O pins", std::to_string(facts.io_pins))
    << Card("Speech / melody / EVO", std::to_string(facts.speech) + " / " +
                                         std::to_string(facts.melody) + " / " +
                                         std::to_string(facts.evo))
    << "</div>\n";

  // Lists, modules, groups.
  std::vector<std::vector<std::string>> list_rows;
  // The item's answers name its lists but not the modules, which come from the reverse table built
  // in the constructor. A list that no module names gets an empty cell.
  for (const Json& list : a["chip_item_lists"]) {
    std::string name = S(list["name"]);
    std::vector<std::string> modules;
    auto found = modules_of_list_.find(name);
    if (found != modules_of_list_.end()) {
      for (const std::string& module : found->second) modules.push_back(ModuleLink(module, d));
    }
    list_rows.push_back(
        {ListLink(name, d), EscapeMarkup(ProjectTypes(list)), Joined(modules, ", ")});
  }
  h << "<h2 id=\"lists\">Chip item lists</h2>\n"
    << Table({"List", "Project types", "Modules"}, list_rows, "lists-table");

  h << GroupsOf(a["chip_item_lists"], d);
  h << "<h2 id=\"memory\">Program memory</h2>\n<div class=\"map\">" << InlineSvg(a) << "</div>\n";
  std::vector<std::vector<std::string>> bank_rows;
  // The strings serve both as keys into the answers and as the text of the ROM column.
  for (const char* where : {"internal", "external"}) {
    for (const Json& window : banks[where]["windows"]) {
      uint64_t start = U(window["start"]), end = U(window["end"]);
      std::string bank = std::to_string(U(window["bank"]));
      // A window that serves several banks is shown as a range, such as 4–7; without "last_bank"
      // the single number stands alone.
      if (window.contains("last_bank"))
        bank += "\xE2\x80\x93" + std::to_string(U(window["last_bank"]));
      // Both ends belong to the window, hence the 1: 0x8000 to 0xFFFF is 32768 bytes, shown as
      // "32K". An end below the start gives 0, as the unsigned difference would wrap to a huge
      // size.
      bank_rows.push_back({bank, where, "<code>" + Hex(start) + "</code>",
                           "<code>" + Hex(end) + "</code>",
                           SizeText(end >= start ? end - start + 1 : 0)});
    }
  }
  h << "<h3>Banks</h3>\n" << Table({"Bank", "ROM", "Start", "End", "Size"}, bank_rows, "banks");
  // A smaller object is put together for Generic, because passing the banks whole would repeat the
  // windows of the table above. The empty key at the top has no effect, since objects are rendered
  // by their own keys.
  h << "<div class=\"columns\"><div><h3>Bank layout</h3>"
    << Generic("",
               Json{{"common_bank", banks["common_bank"]},
                    {"general_bank", banks["general_bank"]},
                    {"internal", Json{{"rom_size", banks["internal"]["rom_size"]},
                                      {"image_size", banks["internal"]["image_size"]},
                                      {"bank_count", banks["internal"]["bank_count"]}}},
                    {"external", Json{{"rom_size", banks["external"]["rom_size"]},
                                      {"image_size", banks["external"]["image_size"]},
                                      {"bank_count", banks["external"]["bank_count"]},
                                      {"first_bank", banks["external"]["first_bank"]}}}},
               d)
    << "</div><div><h3>Code start addresses</h3>" << CodeStarts(a["program_memory"])
    << "</div><div><h3>Reserved ranges</h3>" << Generic("", a["reserved_ranges"], d)
    << "</div></div>\n";

  h << "<h2 id=\"pins\">Pins and ports</h2>\n";
  // Without pin information the ports, the key matrix and the debounce answers are skipped too;
  // they are read on the assumption that pins are present.
  if (a["pins"].is_object()) {
    std::vector<std::vector<std::string>> pin_rows;
    for (const auto& entry : a["pins"].items()) {
      pin_rows.push_back({EscapeMarkup(entry.key()), std::to_string(U(entry.value()))});
    }
    h << Table({"Pins", "Count"}, pin_rows, "pin-counts");
    for (const auto& kind : a["ports"].items()) {
      std::vector<std::vector<std::string>> rows;
      // The numbered fields get their meaning from the column heads of the table below, so cells
      // and heads must stay in the same order.
      for (const Json& port : kind.value()) {
        rows.push_back({EscapeMarkup(S(port["name"])), std::to_string(U(port["number1"])),
                        std::to_string(U(port["number2"])),
                        "<code>" + Hex(U(port["number3"])) + "</code>",
                        std::to_string(U(port["number4"])), EscapeMarkup(S(port["direction"])),
                        EscapeMarkup(S(port["text"]))});
      }
      h << "<h3>" << EscapeMarkup(kind.key()) << "</h3>\n"
        << Table({"Port", "First bit", "Bits", "Mask", "First pin", "Direction", "Description"},
                 rows);
    }
    const Json& matrix = a["key_matrix"];
    uint64_t inputs = U(matrix["input_pins"]), outputs = U(matrix["output_pins"]);
    h << "<h3 id=\"key-matrix\">Key matrix</h3>\n";
    // A grid needs both counts. The upper limit of 64 each keeps it to 4096 cells at most; beyond
    // that, or with a zero, only the counts are printed.
    if (inputs == 0 || outputs == 0 || inputs > 64 || outputs > 64) {
      h << "<p>" << inputs << " input pins \u00d7 " << outputs << " output pins</p>\n";
    } else {
      h << "<p>" << inputs << " input pins \u00d7 " << outputs << " output pins: up to "
        << inputs * outputs << " keys"
        << (U(matrix["limited_combination"]) != 0 ? ", in the shapes listed" : "")
        << ".</p>\n<table class=\"grid\" id=\"key-grid\"><thead><tr><th></th>";
      for (uint64_t i = 0; i < inputs; ++i) h << "<th>in " << i << "</th>";
      h << "</tr></thead><tbody>";
      for (uint64_t o = 0; o < outputs; ++o) {
        h << "<tr><th>out " << o << "</th>";
        // Keys are numbered from 1 along the inputs, one output after the other. With 4 inputs,
        // output 1 and input 2 give 1 * 4 + 2 + 1 = 7.
        for (uint64_t i = 0; i < inputs; ++i)
          h << "<td class=\"key\">" << o * inputs + i + 1 << "</td>";
        h << "</tr>";
      }
      h << "</tbody></table>\n";
    }
    // Each shape is a pair of input and output pins, and the key count is their product: 3 and 5
    // give 15. This table does not depend on the grid, so it also appears when the matrix was too
    // large to draw.
    if (!matrix["combinations"].empty()) {
      std::vector<std::vector<std::string>> rows;
      for (const Json& shape : matrix["combinations"]) {
        rows.push_back({std::to_string(U(shape[0])), std::to_string(U(shape[1])),
                        std::to_string(U(shape[0]) * U(shape[1]))});
      }
      h << Table({"Input pins", "Output pins", "Keys"}, rows);
    }
    h << "<h3>Debounce</h3>" << Generic("", a["debounce"], d);
  } else {
    h << "<p class=\"none\">No pin information.</p>\n";
  }

  h << "<h2 id=\"program-info\">Program information</h2>\n" << Generic("", info, d);

  h << "<h2 id=\"synthesis-libraries\">Synthesis libraries</h2>\n";
  std::vector<std::vector<std::string>> lib_rows;
  for (const Json& lib : a["synthesis_libraries"]) {
    std::string name = S(lib["name"]);
    // A missing alias marks a library that the item names but the database does not describe;
    // LibraryPage uses the same test. The row is filled up to five cells because Table does not
    // pad.
    if (!lib.contains("alias")) {
      lib_rows.push_back(
          {LibraryLink(name, d), "<span class=\"none\">not in the database</span>", "", "", ""});
      continue;
    }
    lib_rows.push_back({LibraryLink(name, d), Cell("alias", lib["alias"]),
                        std::to_string(U(lib["max_speech_channels"])) + " / " +
                            std::to_string(U(lib["max_melody_channels"])) + " / " +
                            std::to_string(U(lib["max_evo_channels"])),
                        Cell("used_ram", lib["used_ram"]),
                        Cell("x", lib["support_speech_formats"])});
  }
  h << Table({"Library", "Alias", "Speech / melody / EVO", "Used RAM", "Speech formats"}, lib_rows,
             "libraries");

  h << "<h2 id=\"part-numbers\">Part numbers</h2>\n";
  const Json& parts = a["part_numbers"];
  // Three cases in an order that matters: not an object means there was no part-number file, an
  // object with "listed" false means the file does not know the item, and the rest are shown.
  // Calling value() on a null would throw, so the type is tested first.
  if (!parts.is_object()) {
    h << "<p class=\"none\">No part-number file.</p>\n";
  } else if (!parts.value("listed", false)) {
    h << "<p class=\"none\">Not in the part-number file.</p>\n";
  } else {
    h << "<table class=\"kv\"><tr><th>Production name</th><td>"
      << Cell("", parts["production_name"]) << "</td></tr><tr><th>Stands for</th><td>"
      << (parts["map_to"].is_string() ? ItemLink(S(parts["map_to"]), d) : "itself")
      << "</td></tr></table>\n";
    std::vector<std::vector<std::string>> rows;
    for (const Json& variant : parts["variants"]) {
      rows.push_back({EscapeMarkup(S(variant["name"])), Cell("", variant["production_name"])});
    }
    if (!rows.empty())
      h << "<h3>Variants</h3>" << Table({"Variant", "Production name"}, rows, "variants");
  }

  h << "<h2 id=\"properties\">Properties</h2>\n";
  if (!a["properties"].is_array()) {
    h << "<p class=\"none\">No properties.</p>\n";
  } else {
    h << "<table "
         "id=\"properties-table\"><thead><tr><th>Key</th><th>Value</th><th>From</th></tr></"
         "thead><tbody>";
    for (const Json& property : a["properties"]) {
      // "from" holds the name of the item a property is inherited from, and is not a string for
      // the item's own properties. The flag sets both the muted row style and the text of the last
      // column.
      bool inherited = property["from"].is_string();
      h << "<tr" << (inherited ? " class=\"inherited\"" : "") << "><td><code>"
        << EscapeMarkup(S(property["key"])) << "</code></td><td>"
        << PropertyValue(property["value"], d) << "</td><td>"
        << (inherited ? "<span class=\"from\">inherited from " + ItemLink(S(property["from"]), d) +
                            "</span>"
                      : "own")
        << "</td></tr>";
    }
    h << "</tbody></table>\n";
  }

  h << "<h2 id=\"registers\">Registers</h2>\n";
  // No register answers and an empty list of them read the same on the page.
  if (!a["registers"].is_array() || a["registers"].empty()) {
    h << "<p class=\"none\">No registers.</p>\n";
  } else {
    std::vector<std::vector<std::string>> rows;
    for (const Json& reg : a["registers"]) {
      rows.push_back({"<code>" + EscapeMarkup(S(reg["name"])) + "</code>",
                      "<code>" + Hex(U(reg["address"])) + "</code>"});
    }
    h << Table({"Register", "Address"}, rows, "registers-table");
  }

  // The two answers are wrapped in one object so that Generic labels each with its key in a common
  // table.
  h << "<h2 id=\"debugger\">ICE and debugger</h2>\n"
    << Generic("", Json{{"ice", a["ice"]}, {"debugger", a["debugger"]}}, d);
  return Page(item.name, d, h.str());
}

// Used by the series, module and library pages. The facts are worked out anew for every row, so an
// item that appears in several lists is evaluated for each of them.
std::string Site::ItemTable(const std::vector<std::string>& names, int depth) const {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& name : names) {
    auto found = items_.find(name);
    if (found == items_.end()) {
      // An item named by a list but absent from the snapshot still gets a row, with its name as
      // plain text and three empty cells to match the head.
      rows.push_back({EscapeMarkup(name), "", "", ""});
      continue;
    }
    Facts facts = FactsOf(*found->second);
    std::vector<std::string> libraries;
    for (const std::string& library : facts.libraries) {
      libraries.push_back(LibraryLink(library, depth));
    }
    rows.push_back({ItemLink(name, depth), SizeText(facts.rom), std::to_string(facts.io_pins),
                    Joined(libraries, ", ")});
  }
  return Table({"Chip item", "ROM", "I/O pins", "Synthesis libraries"}, rows);
}

std::string Site::SeriesPage(const Json& series) const {
  const int d = 1;
  std::ostringstream h;
  h << "<h1>" << EscapeMarkup(S(series["section"])) << "</h1>\n<p class=\"sub\">Series name "
    << EscapeMarkup(S(series["name"])) << "</p>\n";
  for (const Json& list_name : series["chip_item_lists"]) {
    std::string name = S(list_name);
    // The heading with its id comes before the test below, so links from ListLink find their
    // target even when the list is not described. Only the project types and the items are missing
    // then.
    h << "<h2 id=\"list-" << Slug(name) << "\">" << EscapeMarkup(name) << "</h2>\n";
    auto list = lists_.find(name);
    if (list == lists_.end()) continue;
    h << "<p>Project types: " << EscapeMarkup(ProjectTypes(*list->second)) << "</p>\n";
    std::vector<std::string> items;
    for (const Json& item : (*list->second)["chip_items"]) items.push_back(S(item));
    h << ItemTable(items, d);
  }
  return Page(S(series["section"]), d, h.str());
}

// Titled by the module's name but filed under its section. Each list heading is itself a link from
// ListLink: to the series page if a series has the list, otherwise to the first module naming it,
// which may be this page.
std::string Site::ModulePage(const Json& module) const {
  const int d = 1;
  std::ostringstream h;
  h << "<h1>" << EscapeMarkup(S(module["name"])) << "</h1>\n<p class=\"sub\">"
    << EscapeMarkup(S(module["caption"])) << " \u00b7 section "
    << EscapeMarkup(S(module["section"])) << "</p>\n";
  for (const Json& list_name : module["chip_item_lists"]) {
    std::string name = S(list_name);
    h << "<h2 id=\"list-" << Slug(name) << "\">" << ListLink(name, d) << "</h2>\n";
    auto list = lists_.find(name);
    if (list == lists_.end()) continue;
    h << "<p>Project types: " << EscapeMarkup(ProjectTypes(*list->second)) << "</p>\n";
    std::vector<std::string> items;
    for (const Json& item : (*list->second)["chip_items"]) items.push_back(S(item));
    h << ItemTable(items, d);
  }
  return Page(S(module["name"]), d, h.str());
}

// `name` must come from library_order_, since at() throws for unknown names. libraries_ and users_
// are filled in the same loop, so a name found in one is in the other.
std::string Site::LibraryPage(const std::string& name) const {
  const int d = 1;
  std::ostringstream h;
  h << "<h1>" << EscapeMarkup(name) << "</h1>\n<p class=\"sub\">Synthesis library</p>\n";
  const Json& lib = *libraries_.at(name);
  if (lib.contains("alias")) {
    h << Generic("", lib, d);
  } else {
    h << "<p class=\"none\">Named by chip items but not described in the database.</p>\n";
  }
  h << "<h2>Chip items</h2>\n" << ItemTable(users_.at(name), d);
  return Page(name, d, h.str());
}

std::string Site::IndexPage() const {
  // The facts are taken once per item and used twice, first to collect the facet values and then
  // to write the rows. That keeps every option in step with what the rows say.
  std::vector<Facts> all;
  for (const ItemSnapshot& item : snapshot_.items) all.push_back(FactsOf(item));
  // One value per item, or several for lists; repeats do not matter because Facet sorts and drops
  // them.
  std::vector<std::string> roms, banks, ext, pins, ports, speech, melody, evo, speakers, libs,
      series;
  for (const Facts& f : all) {
    roms.push_back(SizeText(f.rom));
    banks.push_back(f.bank_type);
    ext.push_back(f.ext_rom ? "yes" : "no");
    pins.push_back(std::to_string(f.io_pins));
    ports.insert(ports.end(), f.ports.begin(), f.ports.end());
    speech.push_back(std::to_string(f.speech));
    melody.push_back(std::to_string(f.melody));
    evo.push_back(std::to_string(f.evo));
    speakers.insert(speakers.end(), f.speakers.begin(), f.speakers.end());
    libs.insert(libs.end(), f.libraries.begin(), f.libraries.end());
    series.push_back(f.series);
  }
  std::ostringstream h;
  h << "<h1>Chip catalog</h1>\n<p class=\"sub\">" << all.size() << " chip items in "
    << snapshot_.layout["series"].size() << " series, " << snapshot_.layout["modules"].size()
    << " modules, " << library_order_.size() << " synthesis libraries.</p>\n";
  // The second argument of each Facet is the name behind "data-" on the rows below, and index.js
  // compares the values as text. A facet and its attribute must therefore format a value alike,
  // such as SizeText for ROM and "yes" or "no" for external ROM. Facets flagged multi belong to
  // attributes joined with "|".
  h << "<div class=\"filters\">\n<label>Filter<input id=\"filter\" type=\"search\" "
       "placeholder=\"name, series, project type\" autocomplete=\"off\"></label>\n"
    << Facet("Series", "series", series, false, false) << Facet("ROM", "rom", roms, false, true)
    << Facet("Bank type", "bank", banks, false, true)
    << Facet("External ROM", "ext", ext, false, false)
    << Facet("I/O pins", "pins", pins, false, true)
    << Facet("Port kind", "ports", ports, true, false)
    << Facet("Speech ch.", "speech", speech, false, true)
    << Facet("Melody ch.", "melody", melody, false, true)
    << Facet("EVO ch.", "evo", evo, false, true)
    << Facet("Speaker", "speakers", speakers, true, false)
    << Facet("Synthesis library", "libs", libs, true, false)
    << "<button id=\"compare\" type=\"button\" disabled>Compare selected</button>\n</div>\n"
    << "<p class=\"count\"><span id=\"shown\">" << all.size() << "</span> of " << all.size()
    << " chip items shown.</p>\n";
  h << "<table id=\"items\"><thead><tr><th></th><th>Chip item</th><th>Series</th><th>Project "
       "types</th>"
       "<th class=\"num\">ROM</th><th class=\"num\">Bank type</th><th>Ext. ROM</th><th "
       "class=\"num\">I/O pins</th>"
       "<th class=\"num\">Speech / melody / EVO</th><th>Speakers</th><th>Synthesis "
       "libraries</th></tr></thead>"
       "<tbody>\n";
  for (const Facts& f : all) {
    // Lowered here because index.js lowers only the typed words and compares them as they are; a
    // capital left in this text could never be found.
    std::string search = Lower(f.name + " " + f.series + " " + f.project_types);
    auto series_it = series_.find(f.series);
    // The row shows the section, but the series' own name can differ from it, so both can be
    // searched for.
    if (series_it != series_.end()) search += " " + Lower(S((*series_it->second)["name"]));
    std::vector<std::string> lib_links;
    for (const std::string& lib : f.libraries) lib_links.push_back(LibraryLink(lib, 0));
    std::string speaker_tags;
    for (const std::string& s : f.speakers)
      speaker_tags += "<span class=\"tag\">" + EscapeMarkup(s) + "</span>";
    h << "<tr data-name=\"" << EscapeMarkup(f.name) << "\" data-search=\"" << EscapeMarkup(search)
      << "\" data-series=\"" << EscapeMarkup(f.series) << "\" data-rom=\"" << SizeText(f.rom)
      << "\" data-bank=\"" << f.bank_type << "\" data-ext=\"" << (f.ext_rom ? "yes" : "no")
      << "\" data-pins=\"" << f.io_pins << "\" data-ports=\"" << EscapeMarkup(Joined(f.ports, "|"))
      << "\" data-speech=\"" << f.speech << "\" data-melody=\"" << f.melody << "\" data-evo=\""
      << f.evo << "\" data-speakers=\"" << EscapeMarkup(Joined(f.speakers, "|"))
      << "\" data-libs=\"" << EscapeMarkup(Joined(f.libraries, "|")) << "\">"
      << "<td><input type=\"checkbox\" class=\"pick\" data-name=\"" << EscapeMarkup(f.name)
      << "\" aria-label=\"pick " << EscapeMarkup(f.name) << "\"></td><td>" << ItemLink(f.name, 0)
      << "</td><td>" << SeriesLink(f.series, 0) << "</td><td>" << EscapeMarkup(f.project_types)
      << "</td><td class=\"num\">" << SizeText(f.rom) << "</td><td class=\"num\">" << f.bank_type
      << "</td><td>" << (f.ext_rom ? "yes" : "") << "</td><td class=\"num\">" << f.io_pins
      << "</td><td class=\"num\">" << f.speech << " / " << f.melody << " / " << f.evo << "</td><td>"
      << speaker_tags << "</td><td>" << Joined(lib_links, ", ") << "</td></tr>\n";
  }
  h << "</tbody></table>\n";

  h << "<h2 id=\"series\">Series</h2>\n";
  // A row per series or module: its link, a text of its own and its lists.
  auto list_rows = [this](const char* part, const char* text, auto link) {
    std::vector<std::vector<std::string>> rows;
    for (const Json& entry : snapshot_.layout[part]) {
      std::vector<std::string> lists;
      for (const Json& list : entry["chip_item_lists"]) lists.push_back(ListLink(S(list), 0));
      rows.push_back(
          {link(S(entry["section"])), EscapeMarkup(S(entry[text])), Joined(lists, ", ")});
    }
    return rows;
  };
  h << Table({"Series", "Name", "Chip item lists"},
             list_rows("series", "name", [this](const std::string& s) { return SeriesLink(s, 0); }),
             "series-table");
  h << "<h2 id=\"modules\">Modules</h2>\n";
  h << Table(
      {"Module", "Caption", "Chip item lists"},
      list_rows("modules", "caption", [this](const std::string& s) { return ModuleLink(s, 0); }),
      "modules-table");
  h << "<h2 id=\"libraries\">Synthesis libraries</h2>\n";
  std::vector<std::vector<std::string>> rows;
  for (const std::string& name : library_order_) {
    rows.push_back({LibraryLink(name, 0),
                    Cell("alias", libraries_.at(name)->value("alias", Json())),
                    std::to_string(users_.at(name).size())});
  }
  h << Table({"Library", "Alias", "Chip items"}, rows, "libraries-table");
  // The script goes in after the body because it reads the item rows and the filter controls as
  // soon as it runs.
  return Page("Chip catalog", 0, h.str(), "<script src=\"index.js\"></script>\n");
}

// Only the empty frame: compare.js fills the selects with the items, and builds the table from the
// fragment. The four selects match the limit of four names in both scripts.
std::string Site::ComparePage() const {
  std::ostringstream h;
  h << "<h1>Compare chip items</h1>\n<div class=\"filters\">";
  for (int i = 1; i <= 4; ++i)
    h << "<label>Chip item " << i << "<select class=\"pick\"></select></label>";
  h << "<button id=\"go\" type=\"button\">Compare</button><label><span>&nbsp;</span><span><input "
       "type=\"checkbox\" id=\"only\"> only differences</span></label></div>\n"
       "<p class=\"count\" id=\"status\"></p>\n<table id=\"answers\"></table>\n";
  return Page("Compare", 0, h.str(),
              "<script src=\"data/index.js\"></script>\n<script src=\"compare.js\"></script>\n");
}

// Makes the folders, then writes the fixed files, and finally one page per item, series, module
// and library. index_items is gathered during the item loop, so data/index.js can be written only
// after it.
bool Site::WriteAll() {
  for (const char* folder : kSiteFolders) {
    // Leaves at once, since a refused folder is not recorded in ok_ and the files meant for it
    // would have nowhere to go.
    if (!output_->MakeFolder(folder)) return false;
  }
  Write("style.css", kSiteCss);
  Write("index.js", kIndexJs);
  Write("compare.js", kCompareJs);
  Write("index.html", IndexPage());
  Write("compare.html", ComparePage());
  Json index_items = Json::array();
  for (const ItemSnapshot& item : snapshot_.items) {
    // The same file name serves the page in items/ and the script in data/, and the index entry
    // below records both paths.
    std::string slug = File(kItemPage, item.name);
    Write("items/" + slug + ".html", ItemPage(item));
    std::vector<std::pair<std::string, std::string>> leaves;
    // Turns the tree of answers into pairs of path and text, one per leaf. The compare page lines
    // items up by these paths.
    FlattenTree(item.answers, "", &leaves);
    Json answers = Json::array();
    for (auto& [path, value] : leaves) {
      // Texts come with quotes around them, which are taken off for display. The length test keeps
      // a lone quote character from counting as both ends, where size() - 2 would wrap.
      bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
      answers.push_back(Json::array({path, quoted ? value.substr(1, value.size() - 2) : value}));
    }
    // Written as a script that assigns to a global object, so that a script tag can load it from
    // the file system. The first statement keeps entries already there, so item files may arrive
    // in any order. The key is the full name, which is what compare.js asks for.
    Write("data/" + slug + ".js",
          "window.CHIPDB_ITEMS = window.CHIPDB_ITEMS || {};\nwindow.CHIPDB_ITEMS[" +
              ScriptJson(item.name) + "] = " + ScriptJson(answers) + ";\n");
    // Both paths start at the root, where compare.html lies; that page uses them as they are.
    index_items.push_back(Json{{"name", item.name},
                               {"series", item.series},
                               {"page", "items/" + slug + ".html"},
                               {"data", "data/" + slug + ".js"}});
  }
  // Shares the folder with the item scripts but cannot meet one of them, because a slug contains a
  // hyphen and a hash while "index" does not.
  Write("data/index.js",
        "window.CHIPDB_INDEX = " + ScriptJson(Json{{"items", index_items}}) + ";\n");
  for (const Json& series : snapshot_.layout["series"]) {
    Write("series/" + File(kSeriesPage, S(series["section"])) + ".html", SeriesPage(series));
  }
  for (const Json& module : snapshot_.layout["modules"]) {
    Write("modules/" + File(kModulePage, S(module["section"])) + ".html", ModulePage(module));
  }
  for (const std::string& name : library_order_)
    Write("libraries/" + File(kLibraryPage, name) + ".html", LibraryPage(name));
  // True only if no file was refused. Files written before a refusal are left in place.
  return ok_;
}

}  // namespace

// The site object lives for this one call and keeps only references, so the caller continues to
// own both arguments. `output` must not be null.
bool WriteSite(const Snapshot& snapshot, SiteOutput* output) {
  return Site(snapshot, output).WriteAll();
}

}  // namespace chipdb
