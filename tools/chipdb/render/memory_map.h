// The program-memory map of one chip item, drawn from its report (see
// chip_report.h): banks and their windows, the common bank, external ROM,
// reserved ranges and code start addresses.
#ifndef CHIPDB_MEMORY_MAP_H_
#define CHIPDB_MEMORY_MAP_H_

#include <ostream>
#include <string>

#include "render/chip_report.h"

namespace chipdb {

// One line per bank, window and range, with addresses.
void PrintMemoryMap(const Json& report, std::ostream& out);

// The picture of the map: the processor's address space with the common bank,
// the bank window, reserved ranges and code start addresses; the list of banks
// (runs of identical banks collapsed); the linear ROM images with each bank's
// image offset; a legend. Texts of the database in `report` (chip item and
// series names) are UTF-8, as the tool decodes what it gathers, and are
// escaped; the same report always gives the same bytes. Self-contained: no
// scripts, fonts, ids or references outside the picture.
//
// MemoryMapSvg is a whole SVG file (with its XML declaration);
// MemoryMapSvgElement is the bare <svg> element, to be placed inline in an
// HTML5 page.
std::string MemoryMapSvg(const Json& report);
std::string MemoryMapSvgElement(const Json& report);

// The code start addresses of a report, in the order both maps list them:
// the key in report["program_memory"] and its label.
struct CodeStartKey {
  const char* key;
  const char* label;
};
extern const CodeStartKey kCodeStartKeys[6];

}  // namespace chipdb

#endif  // CHIPDB_MEMORY_MAP_H_
