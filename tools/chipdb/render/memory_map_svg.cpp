// The memory map as a picture. Everything is laid out in whole tenths of a
// pixel and written without the C library's number formatting, so the bytes
// depend on the report alone, never on the locale.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "base/markup.h"
#include "render/memory_map.h"

namespace chipdb {
namespace {

constexpr const char* kCommonFill = "#9ecae1";
constexpr const char* kWindowFill = "#a1d99b";
constexpr const char* kExternalFill = "#fdae6b";
constexpr const char* kUnusedFill = "#f2f2f2";
// Drawing code compares fill pointers with this constant and with kCodeStart to pick a style, so
// pass the constants themselves and not an equal string.
constexpr const char* kReservedFill = "#d62728";
constexpr const char* kOutline = "#444444";
constexpr const char* kLeader = "#888888";
constexpr const char* kCodeStart = "#7b1fa2";

// Looks up a key without failing: a missing key, or a parent that is not an object, gives a shared
// null. Calls can therefore be chained through absent levels, and U or ReportText turns the final
// null into 0 or an empty text. The result refers into `object`, which must outlive it.
const Json& At(const Json& object, const char* key) {
  static const Json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

// Stricter than a plain number test: negative numbers, fractions and integers stored as signed
// read as 0.
uint64_t U(const Json& value) { return value.is_number_unsigned() ? value.get<uint64_t>() : 0; }

// Rounds to tenths and drops a zero fraction: 12.34 gives 12.3 and 12.0 gives 12. The sign is
// taken after rounding, so -0.04 becomes 0 and not -0, and it is written apart because the
// quotient of -0.5 would lose it.
std::string Num(double value) {
  long long tenths = std::llround(value * 10);
  std::string text = tenths < 0 ? "-" : "";
  tenths = std::llabs(tenths);
  text += std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text;
}

std::string Range(uint64_t start, uint64_t end) { return Hex(start) + "-" + Hex(end); }

// Megabytes are tested before kilobytes, since a whole number of MB is a whole number of KB as
// well. 65536 gives 64 KB, 1048576 gives 1 MB, and 1536 fits neither and is written exactly
// through Hex. Zero comes out as 0 B.
std::string SizeText(uint64_t size) {
  constexpr uint64_t kKb = 1024, kMb = 1024 * 1024;
  if (size < kKb) return std::to_string(size) + " B";
  if (size % kMb == 0) return std::to_string(size / kMb) + " MB";
  if (size % kKb == 0) return std::to_string(size / kKb) + " KB";
  return Hex(size) + " bytes";
}

// A text of the report, which the tool has decoded to UTF-8 as it gathered it.
std::string ReportText(const Json& value) {
  return value.is_string() ? value.get<std::string>() : "";
}

// Callers fill this by position, for example size, bold, italic, end_anchor, fill, class, so a new
// field belongs at the end. A null fill or class leaves the attribute out.
struct TextStyle {
  double size = 10;
  bool bold = false;
  bool italic = false;
  bool end_anchor = false;
  const char* fill = nullptr;
  const char* css_class = nullptr;
};

// Collects shapes as SVG text in the order they are drawn. SVG paints in document order, so a
// later call covers an earlier one, and the drawing code relies on this for layers. Titles and
// texts are escaped here; colours, classes, dashes and opacities are written as given and must be
// plain attribute values.
class Canvas {
 public:
  // `title` (may be empty) becomes the shape's tooltip.
  void Rect(double x, double y, double w, double h, const char* fill, const char* stroke,
            const char* css_class = nullptr, const std::string& title = "",
            const char* opacity = nullptr) {
    body_ << "<rect";
    if (css_class != nullptr) body_ << " class=\"" << css_class << "\"";
    body_ << " x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" width=\"" << Num(w) << "\" height=\""
          << Num(h) << "\" fill=\"" << fill << "\"";
    if (opacity != nullptr) body_ << " fill-opacity=\"" << opacity << "\"";
    body_ << " stroke=\"" << stroke << "\"";
    // A tooltip is a child element, so the rectangle can close itself only without one.
    if (title.empty()) {
      body_ << "/>\n";
    } else {
      body_ << "><title>" << EscapeMarkup(title) << "</title></rect>\n";
    }
  }
  void Line(double x1, double y1, double x2, double y2, const char* stroke, double width = 1,
            const char* dash = nullptr) {
    body_ << "<line x1=\"" << Num(x1) << "\" y1=\"" << Num(y1) << "\" x2=\"" << Num(x2)
          << "\" y2=\"" << Num(y2) << "\" stroke=\"" << stroke << "\"";
    if (width != 1) body_ << " stroke-width=\"" << Num(width) << "\"";
    if (dash != nullptr) body_ << " stroke-dasharray=\"" << dash << "\"";
    body_ << "/>\n";
  }
  // `text` is UTF-8 and escaped here.
  void Text(double x, double y, const std::string& text, const TextStyle& style = {}) {
    body_ << "<text";
    if (style.css_class != nullptr) body_ << " class=\"" << style.css_class << "\"";
    body_ << " x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" font-size=\"" << Num(style.size)
          << "\"";
    if (style.end_anchor) body_ << " text-anchor=\"end\"";
    if (style.bold) body_ << " font-weight=\"bold\"";
    if (style.italic) body_ << " font-style=\"italic\"";
    if (style.fill != nullptr) body_ << " fill=\"" << style.fill << "\"";
    body_ << ">" << EscapeMarkup(text) << "</text>\n";
  }
  // Wraps the collected shapes at the end, because the height is known only after the last section
  // is laid out. The white background goes in ahead of the body and so lies beneath it.
  std::string Element(double width, double height) const {
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Num(width) << "\" height=\""
        << Num(height) << "\" viewBox=\"0 0 " << Num(width) << " " << Num(height)
        << "\" font-family=\"monospace\">\n"
        << "<rect x=\"0\" y=\"0\" width=\"" << Num(width) << "\" height=\"" << Num(height)
        << "\" fill=\"white\"/>\n"
        << body_.str() << "</svg>\n";
    return svg.str();
  }

 private:
  std::ostringstream body_;
};

// Text widths are estimated from the monospace advance, 0.6 em.
double TextWidth(const std::string& text, double size) {
  size_t chars = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so an en dash of three
  // bytes counts as one character.
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  return static_cast<double>(chars) * size * 0.6;
}

// A label beside a bar with a leader line to the point it names. `ideal` is
// where the leader starts on the bar; labels are placed in address order, so
// their rows are monotone and no two leaders cross.
struct Label {
  // Sorting key together with `order`; the height on the bar is kept apart in `ideal`.
  uint64_t address;
  int order;  // among labels at the same address
  double ideal;
  std::string text;
  const char* fill = nullptr;
  // Set by PlaceLabels, which has to run before DrawLabels.
  double y = 0;
};

constexpr double kLabelRow = 12;

// Places the labels no closer than one row apart, each as near its ideal
// height as that allows, inside [low, high] when they fit there; the rows
// that do not fit run on below `high`. Returns the lowest row.
double PlaceLabels(std::vector<Label>* labels, double low, double high) {
  std::stable_sort(labels->begin(), labels->end(), [](const Label& a, const Label& b) {
    return a.address != b.address ? a.address < b.address : a.order < b.order;
  });
  // Starting one row above `low` lets the first label sit at `low` itself. This pass only moves
  // labels down: with `high` at 100, ideals of 95, 98 and 100 become 95, 107 and 119.
  double previous = low - kLabelRow;
  for (Label& label : *labels) {
    label.y = std::max(label.ideal, previous + kLabelRow);
    previous = label.y;
  }
  if (labels->empty()) return low;
  // The extra 1 is there because n rows span only n - 1 gaps.
  double fits = (high - low) / kLabelRow + 1;
  if (static_cast<double>(labels->size()) <= fits) {
    double next = high + kLabelRow;
    // The second pass runs upward from the bottom and lifts what went past `high`: 95, 107 and 119
    // become 76, 88 and 100. It runs only when all rows fit, since otherwise it would push the
    // first labels above `low`.
    for (auto it = labels->rbegin(); it != labels->rend(); ++it) {
      it->y = std::min(it->y, next - kLabelRow);
      next = it->y;
    }
  }
  return labels->back().y;
}

enum class Side { kLeft, kRight };

// Each leader is a short level tick at the true height, then a slanted line to the row PlaceLabels
// chose, so a label that was moved still points at its address. The extra 3.5 on the text's y
// lowers the baseline so that the leader meets the middle of the letters.
void DrawLabels(Canvas* canvas, const std::vector<Label>& labels, double bar_edge, Side side,
                const char* css_class) {
  const double reach = 26;
  for (const Label& label : labels) {
    double x_end = side == Side::kLeft ? bar_edge - reach : bar_edge + reach;
    double x_tick = side == Side::kLeft ? bar_edge - 6 : bar_edge + 6;
    canvas->Line(bar_edge, label.ideal, x_tick, label.ideal, kLeader);
    canvas->Line(x_tick, label.ideal, x_end, label.y, kLeader);
    TextStyle style;
    style.css_class = css_class;
    style.fill = label.fill;
    style.end_anchor = side == Side::kLeft;
    canvas->Text(side == Side::kLeft ? x_end - 3 : x_end + 3, label.y + 3.5, label.text, style);
  }
}

// One entry of a report's windows: one bank, or a run of banks with the same
// window from `bank` to `last` (the report collapses them where a ROM has
// very many banks).
struct Window {
  // The range from `start` to `end` is inclusive, and `last` equals `bank` for a single bank.
  uint64_t bank;
  uint64_t start;
  uint64_t end;
  bool external;
  uint64_t last;
};

// Once an entry stands for several banks, a position in the list no longer matches a bank's slot
// in the image, so ImageSlots and Image then give up pairing the two by index.
bool AnyRunEntry(const std::vector<Window>& windows) {
  return std::any_of(windows.begin(), windows.end(),
                     [](const Window& w) { return w.last != w.bank; });
}

// Consecutive banks with the same window; `first` and `last` index `windows`.
struct Run {
  size_t first;
  size_t last;
};

// Groups neighbouring entries into runs that cover the list without gaps, in its order. Bank 0 at
// 0x0000-0x7FFF followed by banks 1 to 15 at 0x8000-0xFFFF gives the runs 0-0 and 1-15.
std::vector<Run> Runs(const std::vector<Window>& windows) {
  std::vector<Run> runs;
  for (size_t i = 0; i < windows.size(); ++i) {
    if (!runs.empty()) {
      const Window& previous = windows[runs.back().last];
      const Window& window = windows[i];
      // Comparing with previous.last and not previous.bank lets an entry that already covers
      // several banks be extended by the next one. A gap in the numbering, a different range or
      // the change to external ROM starts a new run.
      if (window.external == previous.external && window.bank == previous.last + 1 &&
          window.start == previous.start && window.end == previous.end) {
        runs.back().last = i;
        continue;
      }
    }
    runs.push_back(Run{i, i});
  }
  return runs;
}

// Runs this long or longer show their first and last bank and a line for the
// whole run in between.
constexpr size_t kCollapse = 3;

// Counts banks and not entries, so a single entry for banks 1 to 3 is collapsed as well: 3 - 1 + 1
// = 3.
bool Collapsed(const std::vector<Window>& windows, const Run& run) {
  return windows[run.last].last - windows[run.first].bank + 1 >= kCollapse;
}

std::string BanksText(const std::vector<Window>& windows, const Run& run) {
  const Window& first = windows[run.first];
  // The escaped bytes are an en dash in UTF-8. The size of the first window holds for the whole
  // run, since Runs groups equal ranges only.
  return "banks " + std::to_string(first.bank) + "\xE2\x80\x93" +
         std::to_string(windows[run.last].last) + ", " + SizeText(first.end - first.start + 1) +
         " each";
}

// Where one bank lies in a linear ROM image: its slot, and inside it the copy
// of the common bank that leads it (0 where the image carries none) and the
// part that holds the window's contents; what remains of the slot is unused.
struct Slot {
  uint64_t bank = 0;
  // False for a slot that is not one particular bank: the leading common bank of type 1, or a
  // whole ROM that could not be divided.
  bool numbered = true;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t common = 0;
  uint64_t content = 0;
};

// The slots of one ROM image, in image order. Bank types 2 and 3 give every
// bank a slot of the common bank's size plus the window's, the last one
// shortened to the remainder, with bank 0 of type 3 holding the common bank
// only; the other types lay the ROM out as it is, the common bank first and
// then one window's worth per bank. Whatever does not add up to the image
// size the report gives, or a ROM whose report collapses runs of banks,
// becomes one slot of that size.
std::vector<Slot> ImageSlots(uint64_t type, uint64_t common_size, uint64_t window_size,
                             uint64_t image_size, const std::vector<Window>& windows,
                             bool external) {
  std::vector<Slot> slots;
  // Any other size yields at least one slot, and the slots together cover the image from 0 to its
  // end without gaps.
  if (image_size == 0) return slots;
  const uint64_t n = windows.size();
  const bool per_bank = !AnyRunEntry(windows);
  if (per_bank && (type == 2 || type == 3) && window_size != 0 && n != 0) {
    const uint64_t step = common_size + window_size;
    // The last slot may be short, but it must hold at least the common bank and be no longer than
    // a full slot. With a common bank and window of 0x8000 each and 4 banks, 0x3C000 passes and
    // leaves 0xC000 for the last slot, 0x4000 of it content. The first comparison has to stay
    // first, as it keeps the unsigned subtractions after it from wrapping.
    if (image_size > (n - 1) * step && image_size - (n - 1) * step <= step &&
        image_size - (n - 1) * step >= common_size) {
      for (uint64_t i = 0; i < n; ++i) {
        Slot slot;
        // The number comes from the entry, not from the index, because external banks can begin at
        // a higher number.
        slot.bank = windows[i].bank;
        slot.offset = i * step;
        slot.size = i + 1 == n ? image_size - (n - 1) * step : step;
        slot.common = common_size;
        bool common_only = type == 3 && !external && windows[i].bank == 0;
        // With no content, the part of the slot behind the common bank is later drawn as unused.
        slot.content = common_only ? 0 : slot.size - common_size;
        slots.push_back(slot);
      }
      return slots;
    }
  } else if (per_bank && type == 1 && window_size != 0 && n != 0) {
    // An external image has no common bank in front, so its first bank begins at offset 0.
    const uint64_t lead = external ? 0 : common_size;
    // The last bank must hold at least one byte and at most a full window. For a lead and window
    // of 0x8000 each and 3 banks, that allows sizes from 0x18001 to 0x20000. As above, the first
    // comparison guards the subtraction.
    if (image_size > lead + (n - 1) * window_size &&
        image_size - lead - (n - 1) * window_size <= window_size) {
      if (lead != 0) {
        Slot common;
        // This slot shifts the banks by one place against `windows`; Image makes up for it with
        // slot_base.
        common.numbered = false;
        common.size = lead;
        common.common = lead;
        slots.push_back(common);
      }
      for (uint64_t i = 0; i < n; ++i) {
        Slot slot;
        slot.bank = windows[i].bank;
        slot.offset = lead + i * window_size;
        slot.size = i + 1 == n ? image_size - lead - (n - 1) * window_size : window_size;
        slot.content = slot.size;
        slots.push_back(slot);
      }
      return slots;
    }
  }
  Slot whole;
  // The single slot carries a bank number only if the list is one entry for one bank; otherwise it
  // is labelled as ROM.
  whole.numbered = n == 1 && windows[0].last == windows[0].bank;
  whole.bank = whole.numbered ? windows[0].bank : 0;
  whole.size = image_size;
  whole.content = image_size;
  slots.push_back(whole);
  return slots;
}

struct Interval {
  uint64_t start;
  uint64_t end;  // inclusive
};

// A size of 0 means that the chip has no such area, so test it before using the matching start and
// end.
struct Memory {
  uint64_t type = 0;
  uint64_t common_start = 0, common_end = 0, common_size = 0;
  uint64_t window_start = 0, window_end = 0, window_size = 0;
  uint64_t rom_size = 0;  // internal
};

// Where a range of internal ROM offsets lands in the internal image.
std::vector<Interval> ImageIntervals(const Memory& m, const std::vector<Slot>& slots,
                                     Interval rom) {
  std::vector<Interval> out;
  bool copies = m.type == 2 || m.type == 3;
  // Without copies of the common bank an image offset equals the ROM offset, so the range is only
  // clipped to the image's end. A type 2 or 3 image that was not split into slots is treated in
  // the same way.
  if (!copies || slots.size() < 2 || m.window_size == 0) {
    if (!slots.empty()) {
      uint64_t image_end = slots.back().offset + slots.back().size - 1;
      if (rom.start <= image_end) out.push_back({rom.start, std::min(rom.end, image_end)});
    }
    return out;
  }
  if (rom.start < m.common_size) {
    uint64_t end = std::min(rom.end, m.common_size - 1);
    // The part in the common bank appears at the same place in each slot, which gives one piece
    // per bank.
    for (const Slot& slot : slots) out.push_back({slot.offset + rom.start, slot.offset + end});
  }
  if (rom.end < m.common_size) return out;
  // From here on offsets count from the end of the common bank, and the return above keeps the
  // second subtraction from wrapping. For type 3 with 0x8000 for both sizes, ROM offsets
  // 0x9000-0x90FF become 0x1000-0x10FF, land in slot 1 at 0x10000, and come out as
  // 0x19000-0x190FF.
  uint64_t from = std::max(rom.start, m.common_size) - m.common_size;
  uint64_t to = rom.end - m.common_size;
  // Slot 0 of type 3 has no window contents, so the first window's worth of ROM behind the common
  // bank is found in slot 1.
  size_t skip = m.type == 3 ? 1 : 0;
  for (uint64_t k = from / m.window_size; k <= to / m.window_size; ++k) {
    if (k + skip >= slots.size()) break;
    const Slot& slot = slots[k + skip];
    // Both limits are relative to the start of this window's worth, so a range across several
    // banks gives one piece for each.
    uint64_t lo = std::max(from, k * m.window_size) - k * m.window_size;
    uint64_t hi = std::min(to, (k + 1) * m.window_size - 1) - k * m.window_size;
    // Stops at a shortened last slot. It also catches a content of 0, for which the subtraction
    // below would wrap.
    if (lo >= slot.content) break;
    hi = std::min(hi, slot.content - 1);
    out.push_back({slot.offset + m.common_size + lo, slot.offset + m.common_size + hi});
  }
  return out;
}

// The bank and processor address of an internal ROM offset; "no bank" where
// the bank type gives none.
std::string RomPlace(const Memory& m, uint64_t offset) {
  if ((m.type == 1 || m.type == 2 || m.type == 3) && m.window_size != 0) {
    if (offset < m.common_size) return "common bank " + Hex(m.common_start + offset);
    uint64_t k = (offset - m.common_size) / m.window_size;
    // Matches the skipped slot in ImageIntervals, so that a note and the shading name the same
    // bank.
    uint64_t bank = m.type == 3 ? k + 1 : k;
    return "bank " + std::to_string(bank) + " " +
           Hex(m.window_start + (offset - m.common_size) % m.window_size);
  }
  if (m.type == 0) return "bank 0 " + Hex(m.window_start + offset);
  return "no bank";
}

struct Legend {
  const char* fill;
  const char* text;
  bool line = false;
};

// Lays the picture out from top to bottom: each section draws onto the shared canvas and returns
// the lowest height it used, from which the next one starts. Read comes first, as it fills the
// numbers the sections work from, and AddressSpace must come before Images because it collects the
// ROM ranges that are shaded there. Windows, notes and shapes accumulate, so an object serves for
// one Draw only.
class MapDrawer {
 public:
  explicit MapDrawer(const Json& report) : report_(report) {}

  std::string Draw() {
    Read();
    double y = Header();
    y = AddressSpace(y + 24);
    y = Images(y + 28);
    y = DrawLegend(y + 24);
    return canvas_.Element(kWidth, y + 16);
  }

 private:
  static constexpr double kWidth = 980;
  static constexpr double kBarX = 160;
  static constexpr double kBarW = 120;

  void Read() {
    const Json& banks = At(report_, "banks");
    const Json& common = At(banks, "common_bank");
    const Json& general = At(banks, "general_bank");
    m_.type = U(At(banks, "bank_type"));
    m_.common_size = U(At(common, "size"));
    m_.common_start = U(At(common, "start"));
    m_.common_end = U(At(common, "end"));
    m_.window_size = U(At(general, "size"));
    m_.window_start = U(At(general, "start"));
    m_.window_end = U(At(general, "end"));
    internal_ = At(banks, "internal");
    external_ = At(banks, "external");
    m_.rom_size = U(At(internal_, "rom_size"));
    // Internal windows go in first, so the external ones form the tail of windows_. Header and
    // BankList rely on this when they look only at the last entry to learn whether there are
    // external banks.
    for (const char* side : {"internal", "external"}) {
      const Json& windows = At(At(banks, side), "windows");
      if (!windows.is_array()) continue;
      for (const Json& w : windows) {
        const uint64_t bank = U(At(w, "bank"));
        // A `last_bank` below the entry's own bank is raised to it, so `last` is at least `bank`
        // and bank counts cannot wrap.
        const bool run = w.is_object() && w.contains("last_bank");
        windows_.push_back(Window{bank, U(At(w, "start")), U(At(w, "end")), side[0] == 'e',
                                  run ? std::max(bank, U(At(w, "last_bank"))) : bank});
      }
    }
    // top_ is one past the highest address, so a last address of 0xFFFF gives 0x10000. Starting at
    // 1 keeps the division in Y and the `top_ - 1` in the texts valid for a report with no windows
    // at all.
    top_ = 1;
    for (const Window& w : windows_) top_ = std::max(top_, w.end + 1);
    if (m_.window_size != 0) top_ = std::max(top_, m_.window_end + 1);
    if (m_.common_size != 0) top_ = std::max(top_, m_.common_end + 1);
  }

  double Header() {
    TextStyle title;
    title.size = 16;
    title.bold = true;
    std::string item = ReportText(At(report_, "chip_item"));
    canvas_.Text(20, 30, item + " program memory", title);
    std::string line = "bank type " + std::to_string(m_.type);
    const Json& series = At(report_, "series");
    if (series.is_object()) line = "series " + ReportText(At(series, "name")) + ", " + line;
    canvas_.Text(20, 50, line, {11});
    canvas_.Text(20, 66, RomText("internal ROM", internal_), {11});
    double y = 66;
    // External windows are enough to show this line, even when the report gives the ROM a size of
    // 0.
    if (U(At(external_, "rom_size")) != 0 || (!windows_.empty() && windows_.back().external)) {
      std::string text = RomText("external ROM", external_);
      uint64_t first = U(At(external_, "first_bank"));
      if (first != 0) text += ", from bank " + std::to_string(first);
      y += 16;
      canvas_.Text(20, y, text, {11});
    }
    uint64_t max_external = U(At(At(report_, "program_memory"), "max_ext_rom_size"));
    if (max_external != 0) {
      y += 16;
      canvas_.Text(20, y, "largest external ROM " + SizeText(max_external), {11});
    }
    return y;
  }

  static std::string RomText(const char* name, const Json& rom) {
    uint64_t count = U(At(rom, "bank_count"));
    return std::string(name) + " " + SizeText(U(At(rom, "rom_size"))) + ", " +
           std::to_string(count) + (count == 1 ? " bank" : " banks") + ", image " +
           SizeText(U(At(rom, "image_size")));
  }

  // Scales an address to a height on the bar: with top_ at 0x10000 and a height of 420, address
  // 0x8000 lies 210 below y0. Addresses past the map are clamped to the lower edge, so no shape
  // leaves the bar. To find the lower edge of an inclusive range, pass its end plus 1.
  double Y(uint64_t address, double y0, double height) const {
    double a = static_cast<double>(std::min(address, top_));
    return y0 + height * a / static_cast<double>(top_);
  }

  static TextStyle Heading() {
    TextStyle style;
    style.size = 12;
    style.bold = true;
    return style;
  }

  // The processor's address space with its regions, reserved ranges and code
  // start addresses, and beside it the list of banks.
  double AddressSpace(double top) {
    const double y0 = top + 16, height = 420;
    canvas_.Text(20, top, "address space " + Range(0, top_ - 1) + " (" + SizeText(top_) + ")",
                 Heading());
    canvas_.Rect(kBarX, y0, kBarW, height, kUnusedFill, kOutline);
    std::vector<Label> left;
    auto boundary = [&](uint64_t address, bool end) {
      // The label of an end names the last address inside but points at the edge behind it. Labels
      // for 0x7FFF and 0x8000 thus share a height and are kept apart by their addresses.
      double y = Y(end ? address + 1 : address, y0, height);
      left.push_back(Label{address, end ? 1 : 0, y, Hex(address)});
    };
    boundary(0, false);
    boundary(top_ - 1, true);
    auto region = [&](uint64_t start, uint64_t end, const char* fill, const std::string& name) {
      if (end < start) return;
      double y1 = Y(start, y0, height), y2 = Y(end + 1, y0, height);
      // A region too small for the scale still gets a height of 1 so that it can be seen.
      canvas_.Rect(kBarX, y1, kBarW, std::max(1.0, y2 - y1), fill, kOutline);
      std::string text = name + ", " + SizeText(end - start + 1);
      // The name is written inside only if it fits in both directions. "bank window, 32 KB" has 18
      // characters and is estimated at 108, within the 112 available; a name left out can still be
      // read from the colour and the legend.
      if (y2 - y1 >= 14 && TextWidth(text, 10) <= kBarW - 8) {
        canvas_.Text(kBarX + 4, y1 + 12, text);
      }
      boundary(start, false);
      boundary(end, true);
    };
    if (m_.common_size != 0) {
      region(m_.common_start, m_.common_end, kCommonFill, "common bank");
    }
    if (m_.window_size != 0) {
      // A chip with neither a window nor a common bank shows its first bank as one block.
      region(m_.window_start, m_.window_end, kWindowFill, "bank window");
    } else if (m_.common_size == 0 && !windows_.empty()) {
      region(windows_[0].start, windows_[0].end, kWindowFill, "program ROM");
    }

    std::vector<Label> right;
    const Json& memory = At(report_, "program_memory");
    // Code starts at the same address keep the order of the key table; Reserved numbers its own
    // labels from 100 and so lists them after these.
    int order = 0;
    for (const CodeStartKey& key : kCodeStartKeys) {
      const Json& value = At(memory, key.key);
      uint64_t address = U(At(value, "address"));
      std::string text = std::string(key.label) + " " + Hex(address) + ", bank " +
                         std::to_string(U(At(value, "bank")));
      // Y has put this label at the lower edge, so the text says that the address itself lies
      // further on.
      if (address >= top_) text += " (past the map)";
      right.push_back(Label{address, order++, Y(address, y0, height), text, kCodeStart});
    }
    // Draws the shading and adds its labels to `right`, and so has to run before the labels are
    // placed and before the code start ticks that lie on top.
    Reserved(y0, height, &right);
    // Over the shading, since code often starts inside a reserved range.
    for (const Label& label : right) {
      // Compares pointers, which picks out the code starts, since reserved ranges carry
      // kReservedFill.
      if (label.fill == kCodeStart) {
        canvas_.Line(kBarX + kBarW - 14, label.ideal, kBarX + kBarW, label.ideal, kCodeStart, 2);
      }
    }
    std::sort(left.begin(), left.end(), [](const Label& a, const Label& b) {
      return a.address != b.address ? a.address < b.address : a.order < b.order;
    });
    // Regions often share a boundary with the map, such as a common bank that starts at 0.
    // Duplicates must be neighbours for unique to drop them, hence the sort. The start and the end
    // of a range of one byte differ in `order` and both stay.
    left.erase(std::unique(left.begin(), left.end(),
                           [](const Label& a, const Label& b) {
                             return a.address == b.address && a.order == b.order;
                           }),
               left.end());
    double bottom =
        std::max(PlaceLabels(&left, y0, y0 + height), PlaceLabels(&right, y0, y0 + height));
    DrawLabels(&canvas_, left, kBarX, Side::kLeft, "addr");
    DrawLabels(&canvas_, right, kBarX + kBarW, Side::kRight, "mark");
    // The bank list stands to the right of the map at the same top, so the taller of the two
    // decides where the notes begin.
    bottom = std::max({bottom, y0 + height, BankList(top)});
    return Notes(bottom + 24);
  }

  // Shades the reserved ranges that lie in the address space; the others are
  // noted below the map with the memory they belong to.
  void Reserved(double y0, double height, std::vector<Label>* right) {
    const Json& ranges = At(report_, "reserved_ranges");
    if (!ranges.is_array()) return;
    // Sorts these labels behind the code starts, which use small numbers, when both have the same
    // address.
    int order = 100;
    for (const Json& range : ranges) {
      uint64_t start = U(At(range, "start")), end = U(At(range, "end"));
      std::string name = "reserved " + Range(start, end);
      // Has to come before the size is computed, since the unsigned difference would wrap for a
      // reversed range.
      if (start > end) {
        notes_.push_back(name + ": starts after it ends, so it reserves nothing");
        continue;
      }
      std::string sized = name + ", " + SizeText(end - start + 1);
      // A range is read as processor addresses if it ends inside the map, or if it starts there
      // and ends past the internal ROM as well. With top_ at 0x10000, the range 0xFF00-0x100FF
      // counts as ROM offsets in a ROM of 0x20000 bytes, but is drawn here, cut off at the edge,
      // when the ROM has only 0x10000.
      if (end < top_ || (start < top_ && end >= m_.rom_size)) {
        double y1 = Y(start, y0, height), y2 = Y(end + 1, y0, height);
        canvas_.Rect(kBarX, y1, kBarW, std::max(2.0, y2 - y1), kReservedFill, kReservedFill,
                     "reserved", name, "0.55");
        right->push_back(Label{start, order++, y1, sized, kReservedFill});
        // The ROM holds the common bank, and a flat chip's only bank, as the
        // processor sees it: such a range is in the image too.
        if (m_.common_size != 0 && start >= m_.common_start && end <= m_.common_end) {
          // Stored as a ROM offset, counted from the start of the common bank, so that Image can
          // shade it in each bank's copy.
          rom_reserved_.push_back({{start - m_.common_start, end - m_.common_start}, name});
        } else if (m_.type == 0 && !windows_.empty() && !windows_[0].external &&
                   start >= windows_[0].start && end <= windows_[0].end) {
          rom_reserved_.push_back({{start - windows_[0].start, end - windows_[0].start}, name});
        }
        // Only a range that also ends past the internal ROM gets here, which is why the note can
        // name both.
        if (end >= top_) {
          notes_.push_back(sized + " runs past the end of the address space drawn (" +
                           Range(0, top_ - 1) + ") and of the internal ROM");
        }
      } else if (end < m_.rom_size) {
        // Nothing is drawn yet: the range is kept for Image, and the note tells the reader where
        // it went.
        rom_reserved_.push_back({{start, end}, name});
        std::string from = RomPlace(m_, start), to = RomPlace(m_, end);
        std::string place;
        // Whether RomPlace finds a bank depends on the bank type and the window size, not on the
        // offset, so testing one end covers both.
        if (from == "no bank") {
          place = "in no bank of bank type " + std::to_string(m_.type);
        } else if (from.substr(0, from.rfind(' ')) == to.substr(0, to.rfind(' '))) {
          place = from + "-" + to.substr(to.rfind(' ') + 1);
        } else {
          place = from + " to " + to;
        }
        notes_.push_back(sized + " lies outside the address space drawn: an internal ROM offset, " +
                         place + "; shaded in the internal ROM image");
      } else {
        notes_.push_back(sized + " lies outside the address space drawn (" + Range(0, top_ - 1) +
                         ") and past the internal ROM (" + SizeText(m_.rom_size) +
                         "): it belongs to no memory of this chip");
      }
    }
  }

  // WindowFill compares the returned text to choose a colour, so change the wording in both
  // places. Bank type 0 gives a plain window even where it begins at the common bank.
  std::string WindowKind(const Window& w) const {
    if (w.external) return "external ROM";
    if (m_.common_size != 0 && m_.type != 0 && w.start == m_.common_start) {
      return w.end <= m_.common_end ? "common bank only" : "common bank + window";
    }
    return "window";
  }

  const char* WindowFill(const Window& w) const {
    if (w.external) return kExternalFill;
    return WindowKind(w) == "common bank only" ? kCommonFill : kWindowFill;
  }

  double BankList(double top) {
    const double x = 580;
    canvas_.Text(x, top, "banks", Heading());
    double y = top + 16;
    bool external = false;
    if (windows_.empty()) {
      canvas_.Text(x, y + 10, "(no banks)");
      return y + 10;
    }
    // The heading is needed only when both kinds are present; a list of internal banks alone goes
    // without it.
    if (windows_.back().external && !windows_.front().external) {
      canvas_.Text(x, y + 10, "internal ROM banks", {10, true});
      y += 16;
    }
    for (const Run& run : Runs(windows_)) {
      const Window& first = windows_[run.first];
      // The flag makes this heading appear once, ahead of the first external run.
      if (first.external && !external) {
        external = true;
        y += 8;
        canvas_.Text(x, y + 10, "external ROM banks", {10, true});
        y += 16;
      }
      // Writes one line and moves `y` on through the capture, so the calls below need no
      // positions. The bank number is a separate argument because an entry may stand for several
      // banks.
      auto row = [&](const Window& w, uint64_t bank) {
        canvas_.Rect(x, y, 14, 11, WindowFill(w), kOutline);
        canvas_.Text(x + 20, y + 9, "bank " + std::to_string(bank),
                     {10, false, false, false, nullptr, "bank"});
        canvas_.Text(x + 86, y + 9, Range(w.start, w.end));
        canvas_.Text(x + 176, y + 9, SizeText(w.end - w.start + 1));
        canvas_.Text(x + 236, y + 9, WindowKind(w));
        y += 15;
      };
      row(first, first.bank);
      // A collapsed run takes three lines however long it is: its first bank, the summary and its
      // last bank. This also holds for a run made of one entry, where both rows use the same
      // window.
      if (Collapsed(windows_, run)) {
        canvas_.Line(x + 7, y - 2, x + 7, y + 12, kOutline, 1, "2,2");
        canvas_.Text(x + 20, y + 9, BanksText(windows_, run),
                     {10, false, true, false, nullptr, "run"});
        y += 15;
        row(windows_[run.last], windows_[run.last].last);
      } else {
        // Fewer than kCollapse banks in all.
        for (size_t i = run.first; i <= run.last; ++i) {
          const Window& w = windows_[i];
          // The first bank already has its row, so the first entry continues at the next number. A
          // single entry for banks 4 and 5 thus adds a row for bank 5.
          for (uint64_t bank = i == run.first ? w.bank + 1 : w.bank; bank <= w.last; ++bank) {
            row(w, bank);
          }
        }
      }
    }
    return y;
  }

  double Notes(double y) {
    // AddressSpace has already added a gap of 24 for this section; it is taken back when there is
    // nothing to write.
    if (notes_.empty()) return y - 24;
    canvas_.Text(20, y, "reserved ranges outside the address space", Heading());
    for (const std::string& note : notes_) {
      y += 15;
      canvas_.Rect(20, y - 9, 10, 10, kReservedFill, kReservedFill, nullptr, "", "0.55");
      canvas_.Text(36, y, note, {10, false, false, false, nullptr, "note"});
    }
    return y;
  }

  // The internal and the external ROM image side by side, each to its own
  // scale, with every bank's image offset.
  double Images(double top) {
    canvas_.Text(20, top, "ROM image", Heading());
    std::vector<Window> internal, external;
    // Separate lists keep each window at the index of its slot, which ImageSlots and Image depend
    // on.
    for (const Window& w : windows_) (w.external ? external : internal).push_back(w);
    uint64_t internal_size = U(At(internal_, "image_size"));
    uint64_t external_size = U(At(external_, "image_size"));
    std::vector<Slot> internal_slots =
        ImageSlots(m_.type, m_.common_size, m_.window_size, internal_size, internal, false);
    double bottom =
        Image(top + 20, 160, "internal ROM image", internal_size, internal, internal_slots, false);
    // An external image of size 0 is left out entirely, while an empty internal one is still named
    // and marked as empty.
    if (external_size != 0) {
      std::vector<Slot> slots =
          ImageSlots(m_.type, m_.common_size, m_.window_size, external_size, external, true);
      bottom = std::max(
          bottom, Image(top + 20, 660, "external ROM image", external_size, external, slots, true));
    }
    return bottom;
  }

  double Image(double top, double bar_x, const std::string& name, uint64_t size,
               const std::vector<Window>& windows, const std::vector<Slot>& slots, bool external) {
    const double bar_w = 90, y0 = top + 24, height = 360;
    canvas_.Text(bar_x - 140, top, name + " " + SizeText(size), {11, true});
    // Past this point `size` is not 0, so y_of can divide by it, and there is a first slot to look
    // at.
    if (size == 0 || slots.empty()) {
      canvas_.Text(bar_x - 140, top + 16, "(empty)");
      return top + 16;
    }
    // A numbered first slot with a common part occurs only in images that repeat the common bank
    // per bank; the leading slot of type 1 has no number.
    if (slots.size() > 1 && slots[0].numbered && slots[0].common != 0) {
      canvas_.Text(bar_x - 140, top + 14, "each bank: a copy of the common bank, then its window",
                   {10});
    }
    auto y_of = [&](uint64_t offset) {
      return y0 + height * static_cast<double>(std::min(offset, size)) / static_cast<double>(size);
    };
    canvas_.Rect(bar_x, y0, bar_w, height, kUnusedFill, kOutline);
    std::vector<Label> left, right;
    const char* content_fill = external ? kExternalFill : kWindowFill;
    // Between the first and the last bank of a collapsed run only the run is
    // labelled; its slots are drawn one by one while they stay tall enough
    // to tell apart, else as one block.
    std::vector<Run> runs = Runs(windows);
    std::vector<bool> labelled(slots.size(), true), drawn(slots.size(), true);
    // 1 if an unnumbered slot comes before the banks and 0 if not, so window i belongs to slot i +
    // slot_base.
    size_t slot_base = !slots.empty() && !slots[0].numbered && slots.size() > windows.size();
    // Skipped when the ROM became one undivided slot for several banks, as the indices below would
    // not match.
    if (slots.size() == windows.size() + slot_base && !AnyRunEntry(windows)) {
      for (const Run& run : runs) {
        if (!Collapsed(windows, run)) continue;
        // With one bank per entry, a collapsed run has at least three entries, so these two slots
        // lie between its first and last bank and the first of them does not come after the
        // second.
        const Slot& a = slots[run.first + 1 + slot_base];
        const Slot& b = slots[run.last - 1 + slot_base];
        double y1 = y_of(a.offset), y2 = y_of(b.offset + b.size);
        // Slots less than 4 high are merged. At a height of 360, an image of 128 equal banks gives
        // 2.8 each and is drawn as one block, while 64 banks give 5.6 each and stay separate.
        bool merge = y_of(a.offset + a.size) - y1 < 4;
        for (size_t i = run.first + 1; i < run.last; ++i) {
          labelled[i + slot_base] = false;
          drawn[i + slot_base] = !merge;
        }
        if (merge) canvas_.Rect(bar_x, y1, bar_w, y2 - y1, content_fill, kOutline);
        // The label sorts by the offset of the first hidden slot but points at the middle of the
        // block. That still lies between its neighbours, so the leaders do not cross.
        right.push_back(Label{a.offset, 1, (y1 + y2) / 2, BanksText(windows, run)});
      }
    }
    for (size_t i = 0; i < slots.size(); ++i) {
      const Slot& slot = slots[i];
      if (!drawn[i]) continue;
      double y1 = y_of(slot.offset), y2 = y_of(slot.offset + slot.size);
      // Paints the whole slot as unused first; the common bank and the contents then cover their
      // parts, and what remains visible is the unused rest.
      canvas_.Rect(bar_x, y1, bar_w, std::max(1.0, y2 - y1), kUnusedFill, kOutline);
      if (slot.common != 0) {
        canvas_.Rect(bar_x, y1, bar_w, y_of(slot.offset + slot.common) - y1, kCommonFill, kOutline);
      }
      if (slot.content != 0) {
        double c1 = y_of(slot.offset + slot.common);
        canvas_.Rect(bar_x, c1, bar_w, y_of(slot.offset + slot.common + slot.content) - c1,
                     content_fill, kOutline);
      }
      // Inner banks of a collapsed run are drawn but share the one label added for the run.
      if (!labelled[i]) continue;
      left.push_back(Label{slot.offset, 0, y1, Hex(slot.offset)});
      std::string text = slot.numbered ? "bank " + std::to_string(slot.bank)
                                       : std::string(slot.common != 0 ? "common bank" : "ROM");
      text += " at " + Hex(slot.offset) + ", " + SizeText(slot.size);
      if (slot.numbered && slot.common != 0 && slot.content == 0) text += ", common bank only";
      right.push_back(Label{slot.offset, 0, y1, text});
    }
    // Names the last offset of the image at its lower edge; order 1 puts it after the label of a
    // slot that starts at that same offset.
    left.push_back(Label{size - 1, 1, y_of(size), Hex(size - 1)});
    // The collected ranges are offsets in the internal ROM and have no meaning in the external
    // image.
    if (!external) {
      // A range in the common bank is in every bank's copy of it; only the
      // first copy is labelled.
      for (const RomReserved& reserved : rom_reserved_) {
        bool first = true;
        // Each piece is shaded with a height of at least 2, so that even a range of a few bytes
        // can be seen. A range across several banks also gives several pieces, of which the first
        // alone gets a label.
        for (const Interval& piece : ImageIntervals(m_, slots, reserved.rom)) {
          double y1 = y_of(piece.start), y2 = y_of(piece.end + 1);
          canvas_.Rect(bar_x, y1, bar_w, std::max(2.0, y2 - y1), kReservedFill, kReservedFill,
                       "reserved", reserved.name, "0.55");
          if (!first) continue;
          first = false;
          std::string text = Hex(piece.start) + ": " + reserved.name;
          // A first piece inside slot 0's common part means that the range repeats in each bank.
          if (slots.size() > 1 && slots[0].numbered && piece.start < slots[0].common) {
            text += ", all copies";
          }
          right.push_back(Label{piece.start, 2, y1, text, kReservedFill});
        }
      }
    }
    double bottom =
        std::max(PlaceLabels(&left, y0, y0 + height), PlaceLabels(&right, y0, y0 + height));
    DrawLabels(&canvas_, left, bar_x, Side::kLeft, external ? "ext-offset" : "offset");
    DrawLabels(&canvas_, right, bar_x + bar_w, Side::kRight, external ? "ext-slot" : "slot");
    // Labels can end above the bar's lower edge or run on past it, so the larger value keeps the
    // next section clear of both.
    return std::max(bottom, y0 + height);
  }

  double DrawLegend(double top) {
    canvas_.Text(20, top, "legend", Heading());
    static constexpr Legend kItems[] = {
        {kCommonFill, "common bank"},    {kWindowFill, "bank window"},
        {kExternalFill, "external ROM"}, {kReservedFill, "reserved range"},
        {kUnusedFill, "not used"},       {kCodeStart, "code start", true},
    };
    double x = 20, y = top + 14;
    for (const Legend& item : kItems) {
      if (item.line) {
        canvas_.Line(x, y + 5, x + 14, y + 5, kCodeStart, 2);
      } else if (item.fill == kReservedFill) {
        canvas_.Rect(x, y, 14, 11, item.fill, item.fill, nullptr, "", "0.55");
      } else {
        canvas_.Rect(x, y, 14, 11, item.fill, kOutline);
      }
      canvas_.Text(x + 20, y + 9, item.text, {10, false, false, false, nullptr, "legend"});
      // Six items 150 apart put the last one at 770, which leaves it 210 of the picture's width of
      // 980.
      x += 150;
    }
    return y + 11;
  }

  // Held by reference, so the report has to outlive the drawer.
  const Json& report_;
  Canvas canvas_;
  Memory m_;
  Json internal_, external_;
  std::vector<Window> windows_;
  uint64_t top_ = 1;
  // Filled by Reserved and written out by Notes once the height of the map is known.
  std::vector<std::string> notes_;
  struct RomReserved {
    Interval rom;  // internal ROM offsets
    std::string name;
  };
  // Filled by Reserved and read by Image, which turns the offsets into places in the image.
  std::vector<RomReserved> rom_reserved_;
};

}  // namespace

// Uses a new drawer for each call, so nothing collected for one report reaches the next picture.
std::string MemoryMapSvgElement(const Json& report) { return MapDrawer(report).Draw(); }

// The XML declaration is valid only at the very start of a document, so it is added here and kept
// out of the inline element.
std::string MemoryMapSvg(const Json& report) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + MemoryMapSvgElement(report);
}

}  // namespace chipdb
