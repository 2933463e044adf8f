/*
 * Renders one chip's memory report in two forms: PrintMemoryMap writes text to a stream, and
 * MemoryMapSvg returns a drawing. Both read the same report sections and share the number and
 * range helpers, and both take the code start addresses from one table. The drawing scales its
 * addresses to the highest one in use, collects its shapes in an Svg object, and fixes the page
 * height only when everything has been placed.
 */
#include "memory_map.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

namespace chipdb {
namespace {

// Pairs a member name under the report's "program_memory" with the label shown for it.
struct CodeStart {
  const char* key;
  const char* label;
};

// The order here is the order of output in both forms. The text form pads labels to 24 characters,
// and the longest one here has 22, so a longer label would push its columns out of line.
constexpr CodeStart kCodeStarts[] = {
    {"rom_code_start", "ROM code"},
    {"isr_start", "ISR"},
    {"user_code_start", "user code"},
    {"test_code_start", "test code"},
    {"writer_code_start_internal", "writer code (internal)"},
    {"writer_code_start_external", "writer code (external)"},
};

// Anything that is not a number, null included, reads as 0, which the callers treat as "not there"
// for sizes and for the first external bank.
uint64_t U(const Json& value) { return value.is_number() ? value.get<uint64_t>() : 0; }

// The end is the last address inside the range, not the one after it, so a length is end - start +
// 1.
std::string Range(uint64_t start, uint64_t end) { return Hex(start) + "-" + Hex(end); }

// Whole multiples of 1024 are shortened, so 32768 gives "32K". Others, such as 1536, and zero are
// given in hex.
std::string Size(uint64_t size) {
  if (size != 0 && size % 1024 == 0) return std::to_string(size / 1024) + "K";
  return Hex(size);
}

// Tells whether a bank's window takes in the common bank. With a common bank at 0x0000-0x7FFF and
// a nonzero bank type, a window 0x0000-0x7FFF is "common bank only", 0x0000-0xFFFF is "common bank
// + window", and 0x8000-0xFFFF is "window".
std::string WindowKind(const Json& banks, const Json& window) {
  uint64_t start = U(window["start"]);
  const Json& common = banks["common_bank"];
  if (U(common["size"]) != 0 && start == U(common["start"]) && U(banks["bank_type"]) != 0) {
    return U(window["end"]) <= U(common["end"]) ? "common bank only" : "common bank + window";
  }
  return "window";
}

// Works character by character from the input, so the "&" of an entity it has just written is not
// escaped again.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Collects shapes as markup in the order they are drawn, and a later shape covers an earlier one.
// Only Text escapes its argument; colours are written as given, so they must be plain attribute
// values.
class Svg {
 public:
  void Rect(double x, double y, double w, double h, const char* fill, const char* stroke) {
    body_ << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\"" << h
          << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\"/>\n";
  }
  void Line(double x1, double y1, double x2, double y2, const char* stroke) {
    body_ << "<line x1=\"" << x1 << "\" y1=\"" << y1 << "\" x2=\"" << x2 << "\" y2=\"" << y2
          << "\" stroke=\"" << stroke << "\"/>\n";
  }
  // In SVG, y is the baseline of the text, not its top, which is why callers place labels some
  // units below the edge they belong to.
  void Text(double x, double y, const std::string& text, int size = 12, bool bold = false) {
    body_ << "<text x=\"" << x << "\" y=\"" << y << "\" font-size=\"" << size << "\""
          << (bold ? " font-weight=\"bold\"" : "") << ">" << Escape(text) << "</text>\n";
  }
  // Takes the page size at the end because the height depends on what was drawn. The white
  // background goes in before the body, or it would cover the shapes.
  std::string Finish(double width, double height) const {
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"monospace\">\n"
        << "<rect x=\"0\" y=\"0\" width=\"" << width << "\" height=\"" << height
        << "\" fill=\"white\"/>\n"
        << body_.str() << "</svg>\n";
    return svg.str();
  }

 private:
  std::ostringstream body_;
};

}  // namespace

// Zero sizes leave out the external ROM, common bank and general window parts. The list of
// external banks depends instead on whether the report has external windows.
void PrintMemoryMap(const Json& report, std::ostream& out) {
  const Json& banks = report["banks"];
  const Json& memory = report["program_memory"];
  const Json& internal = banks["internal"];
  const Json& external = banks["external"];
  out << report["chip_item"].get<std::string>() << ": bank type " << U(banks["bank_type"])
      << ", internal ROM " << Size(U(internal["rom_size"])) << " (" << U(internal["bank_count"])
      << " banks, image " << Size(U(internal["image_size"])) << ")";
  if (U(external["rom_size"]) != 0) {
    out << ", external ROM " << Size(U(external["rom_size"])) << " (" << U(external["bank_count"])
        << " banks, image " << Size(U(external["image_size"])) << ")";
  }
  out << '\n';
  const Json& common = banks["common_bank"];
  const Json& general = banks["general_bank"];
  if (U(common["size"]) != 0) {
    out << "  common bank     " << Range(U(common["start"]), U(common["end"])) << "  "
        << Size(U(common["size"])) << '\n';
  }
  if (U(general["size"]) != 0) {
    out << "  general window  " << Range(U(general["start"]), U(general["end"])) << "  "
        << Size(U(general["size"])) << '\n';
  }
  out << "internal banks\n";
  for (const Json& window : internal["windows"]) {
    char line[128];
    // The casts make the arguments match %llu on platforms where uint64_t is unsigned long.
    // snprintf cuts a line that would not fit the buffer.
    std::snprintf(line, sizeof line, "  bank %3llu  %s  %s\n",
                  static_cast<unsigned long long>(U(window["bank"])),
                  Range(U(window["start"]), U(window["end"])).c_str(),
                  WindowKind(banks, window).c_str());
    out << line;
  }
  if (!external["windows"].empty()) {
    out << "external banks (from bank " << U(external["first_bank"]) << ", code at "
        << Hex(U(memory["ext_rom_code_start"]["address"])) << ")\n";
    for (const Json& window : external["windows"]) {
      char line[128];
      std::snprintf(line, sizeof line, "  bank %3llu  %s  external ROM\n",
                    static_cast<unsigned long long>(U(window["bank"])),
                    Range(U(window["start"]), U(window["end"])).c_str());
      out << line;
    }
  }
  out << "reserved ranges\n";
  if (report["reserved_ranges"].empty()) out << "  (none)\n";
  for (const Json& range : report["reserved_ranges"]) {
    out << "  " << Range(U(range["start"]), U(range["end"])) << "  "
        << Size(U(range["end"]) - U(range["start"]) + 1) << '\n';
  }
  out << "code start addresses\n";
  for (const CodeStart& start : kCodeStarts) {
    const Json& value = memory[start.key];
    char line[128];
    std::snprintf(line, sizeof line, "  %-24s %s  bank %llu\n", start.label,
                  Hex(U(value["address"])).c_str(),
                  static_cast<unsigned long long>(U(value["bank"])));
    out << line;
  }
}

// Draws from top to bottom in three parts: the address bar with its labels on the left, the bank
// rows on the right, and the reserved ranges under whichever of the two reaches lower.
std::string MemoryMapSvg(const Json& report) {
  const Json& banks = report["banks"];
  const Json& memory = report["program_memory"];
  const Json& common = banks["common_bank"];
  const Json& general = banks["general_bank"];
  // Internal windows go first, so the external banks follow them in the rows on the right.
  std::vector<Json> windows;
  for (const Json& w : banks["internal"]["windows"]) windows.push_back(w);
  for (const Json& w : banks["external"]["windows"]) windows.push_back(w);

  Svg svg;
  const double margin = 20, row = 18, bar_x = 110, bar_w = 150, bar_h = 400;
  svg.Text(margin, 28, report["chip_item"].get<std::string>() + " program memory", 16, true);

  // Left: the processor's address space with the common bank, the window and
  // the code start addresses.
  uint64_t top = 1;
  for (const Json& w : windows) top = std::max(top, U(w["end"]) + 1);
  top = std::max(top, U(general["end"]) + 1);
  // Maps an address to a height on the bar: with top at 65536, address 32768 lands at 50 + 400 / 2
  // = 250. Addresses beyond top are held at the bar's lower edge.
  auto y_of = [&](uint64_t address) {
    return 50 + bar_h * static_cast<double>(std::min(address, top)) / static_cast<double>(top);
  };
  svg.Text(margin, 46, "address space", 12, true);
  svg.Rect(bar_x, 50, bar_w, bar_h, "#f4f4f4", "#444");
  svg.Text(margin, 62, Hex(0));
  svg.Text(margin, 50 + bar_h, Hex(top - 1));
  if (U(common["size"]) != 0) {
    // The lower edge is taken at end + 1, so bands that adjoin in memory also touch in the
    // drawing.
    double y1 = y_of(U(common["start"])), y2 = y_of(U(common["end"]) + 1);
    // At least 2 units high, so that a small bank in a large address space stays visible.
    svg.Rect(bar_x, y1, bar_w, std::max(2.0, y2 - y1), "#9ecae1", "#444");
    svg.Text(bar_x + 4, y1 + 14, "common " + Range(U(common["start"]), U(common["end"])), 10);
  }
  if (U(general["size"]) != 0) {
    double y1 = y_of(U(general["start"])), y2 = y_of(U(general["end"]) + 1);
    svg.Rect(bar_x, y1, bar_w, std::max(2.0, y2 - y1), "#a1d99b", "#444");
    svg.Text(bar_x + 4, y1 + 14, "window " + Range(U(general["start"]), U(general["end"])), 10);
  }
  double label_y = 70;
  for (const CodeStart& start : kCodeStarts) {
    const Json& value = memory[start.key];
    double y = y_of(U(value["address"]));
    // Labels stand at a fixed 14-unit spacing so that close addresses do not print over each
    // other; the slanted line ties each label to its true place on the bar.
    svg.Line(bar_x + bar_w, y, bar_x + bar_w + 20, label_y - 4, "#d62728");
    svg.Text(bar_x + bar_w + 24, label_y,
             std::string(start.label) + " " + Hex(U(value["address"])) + " bank " +
                 std::to_string(U(value["bank"])),
             10);
    label_y += 14;
  }

  // Right: one row per bank, its window and whether it is external ROM.
  // Past the longest code start label, so the columns never overlap.
  const double list_x = 530;
  svg.Text(list_x, 46, "banks", 12, true);
  double y = 54;
  uint64_t first_external = U(banks["external"]["first_bank"]);
  for (const Json& w : windows) {
    // A first external bank of 0 means there is none; without that test each bank would count as
    // external.
    bool is_external = first_external != 0 && U(w["bank"]) >= first_external;
    // A window that fills the whole address space is 140 units wide, and half of it gives 70.
    // Since no window ends beyond top, the bar stays clear of the text that starts at 150.
    double width = 140.0 * static_cast<double>(U(w["end"]) - U(w["start"]) + 1) /
                   static_cast<double>(std::max<uint64_t>(1, top));
    svg.Rect(list_x, y, std::max(4.0, width), row - 4, is_external ? "#fdae6b" : "#a1d99b", "#444");
    svg.Text(list_x + 150, y + 11,
             "bank " + std::to_string(U(w["bank"])) + "  " + Range(U(w["start"]), U(w["end"])) +
                 (is_external ? "  external" : ""),
             10);
    y += row;
  }

  // Below: the reserved ranges of the ROM image.
  double bottom = std::max(y, 50 + bar_h) + 30;
  svg.Text(margin, bottom, "reserved ranges", 12, true);
  bottom += 16;
  if (report["reserved_ranges"].empty()) {
    svg.Text(margin, bottom, "(none)", 10);
    bottom += 14;
  }
  for (const Json& range : report["reserved_ranges"]) {
    svg.Rect(margin, bottom - 10, 10, 10, "#de2d26", "#444");
    svg.Text(margin + 16, bottom, Range(U(range["start"]), U(range["end"])), 10);
    bottom += 14;
  }
  // The width is fixed, while the height follows the last reserved range plus a margin of 20.
  return svg.Finish(900, bottom + 20);
}

}  // namespace chipdb
