// The program-memory map of one chip item, drawn from its report (see
// chip_report.h): banks and their windows, the common bank, external ROM,
// reserved ranges and code start addresses.
#ifndef CHIPDB_MEMORY_MAP_H_
#define CHIPDB_MEMORY_MAP_H_

#include <ostream>
#include <string>

#include "chip_report.h"

namespace chipdb {

// One line per bank, window and range, with addresses.
void PrintMemoryMap(const Json& report, std::ostream& out);

// A self-contained SVG document (no scripts, fonts or external references).
std::string MemoryMapSvg(const Json& report);

}  // namespace chipdb

#endif  // CHIPDB_MEMORY_MAP_H_
