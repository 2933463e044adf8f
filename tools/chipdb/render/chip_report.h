// What the library answers about one chip item, gathered into a JSON value
// whose keys always come in the same order. The texts are the library's
// bytes, in the database's code page; report_text.h and json_output.h render
// it.
#ifndef CHIPDB_CHIP_REPORT_H_
#define CHIPDB_CHIP_REPORT_H_

#include <cstdint>
#include <string>

#include "base/json.h"
#include "layout/db_index.h"
#include "malvirex/malvirex.h"

namespace chipdb {

class ReportSink;

// The port kinds that have a list, each with the name of its list in the
// report: the main file's pin key that fills it.
struct PortKindName {
  int32_t kind;
  const char* name;
};
inline constexpr int kPortKindNameCount = 26;
extern const PortKindName kPortKindNames[kPortKindNameCount];

// Everything the observer, its views and the manager's synthesis libraries
// give for the chip item; `series` (may be null) adds the series and lists
// that the main file names for it. WriteChipItemReport hands it to `out` a
// value at a time, ChipItemReport gathers it into one value.
void WriteChipItemReport(const std::string& name, I_ChipItemInfoObserver* observer,
                         I_ChipInfoMgr* manager, const SeriesEntry* series, ReportSink& out);
Json ChipItemReport(const std::string& name, I_ChipItemInfoObserver* observer,
                    I_ChipInfoMgr* manager, const SeriesEntry* series);

// An address or size as the reports print it: "0x" and at least four
// hexadecimal digits.
std::string Hex(uint64_t value);

}  // namespace chipdb

#endif  // CHIPDB_CHIP_REPORT_H_
