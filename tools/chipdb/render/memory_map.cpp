/*
 * Writes a report's memory map to a stream as plain text: a summary line, the common bank and
 * general window, the internal and external bank lists, the reserved ranges and the code start
 * addresses. PrintMemoryMap walks the report once from top to bottom and keeps no state. Small
 * helpers turn JSON values into numbers, ranges, sizes and bank labels. The table of code start
 * keys is defined here too and fixes which entries are printed and in what order.
 */
#include "render/memory_map.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

namespace chipdb {
namespace {

// A value that is not a number, null included, reads as 0, and the callers take a size of 0 as
// absent.
uint64_t U(const Json& value) { return value.is_number() ? value.get<uint64_t>() : 0; }

std::string Range(uint64_t start, uint64_t end) { return Hex(start) + "-" + Hex(end); }

// Whole multiples of 1024 print in K, so 32768 gives 32K, while 1536 goes to Hex. Zero is a
// multiple too and is kept out, so it prints through Hex and not as 0K.
std::string Size(uint64_t size) {
  if (size != 0 && size % 1024 == 0) return std::to_string(size / 1024) + "K";
  return Hex(size);
}

std::string WindowKind(const Json& banks, const Json& window) {
  uint64_t start = U(window["start"]);
  const Json& common = banks["common_bank"];
  // Only a window that begins where the common bank begins can contain it. With a common bank of
  // 0x0000-0x7FFF, a window ending at 0x7FFF is the common bank alone and one ending at 0xFFFF
  // holds both. Bank type 0 is left out, so its windows are plain ones.
  if (U(common["size"]) != 0 && start == U(common["start"]) && U(banks["bank_type"]) != 0) {
    return U(window["end"]) <= U(common["end"]) ? "common bank only" : "common bank + window";
  }
  return "window";
}

// "bank   3", or "banks 1-4294967294" for an entry that stands for a run of
// banks with the same window.
std::string BankLabel(const Json& window) {
  // Two 20-digit numbers with the words around them take 47 characters, so any pair of 64-bit
  // values fits.
  char text[64];
  if (window.contains("last_bank")) {
    std::snprintf(text, sizeof text, "banks %llu-%llu",
                  static_cast<unsigned long long>(U(window["bank"])),
                  static_cast<unsigned long long>(U(window["last_bank"])));
  } else {
    std::snprintf(text, sizeof text, "bank %3llu",
                  static_cast<unsigned long long>(U(window["bank"])));
  }
  return text;
}

}  // namespace

const CodeStartKey kCodeStartKeys[6] = {
    {"rom_code_start", "ROM code"},
    {"isr_start", "ISR"},
    {"user_code_start", "user code"},
    {"test_code_start", "test code"},
    {"writer_code_start_internal", "writer code (internal)"},
    {"writer_code_start_external", "writer code (external)"},
};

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
    std::snprintf(line, sizeof line, "  %s  %s  %s\n", BankLabel(window).c_str(),
                  Range(U(window["start"]), U(window["end"])).c_str(),
                  WindowKind(banks, window).c_str());
    out << line;
  }
  // This section depends on the window list, whereas the summary line above tests the ROM size.
  if (!external["windows"].empty()) {
    out << "external banks (from bank " << U(external["first_bank"]) << ", code at "
        << Hex(U(memory["ext_rom_code_start"]["address"])) << ")\n";
    for (const Json& window : external["windows"]) {
      char line[128];
      std::snprintf(line, sizeof line, "  %s  %s  external ROM\n", BankLabel(window).c_str(),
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
  for (const CodeStartKey& start : kCodeStartKeys) {
    const Json& value = memory[start.key];
    char line[128];
    // The longest label has 22 characters, so a column of 24 keeps the addresses aligned.
    std::snprintf(line, sizeof line, "  %-24s %s  bank %llu\n", start.label,
                  Hex(U(value["address"])).c_str(),
                  static_cast<unsigned long long>(U(value["bank"])));
    out << line;
  }
}

}  // namespace chipdb
