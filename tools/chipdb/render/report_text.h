// A gathered report (chip_report.h) as indented "key: value" text for
// people: addresses and sizes in hexadecimal, flat lists on one line.
#ifndef CHIPDB_REPORT_TEXT_H_
#define CHIPDB_REPORT_TEXT_H_

#include <ostream>
#include <string>

#include "render/chip_report.h"

namespace chipdb {

void PrintReport(const Json& report, std::ostream& out, int indent = 0);

// Whether the numbers under `key` are addresses or sizes, which people read
// in hexadecimal.
bool IsHexKey(const std::string& key);

}  // namespace chipdb

#endif  // CHIPDB_REPORT_TEXT_H_
