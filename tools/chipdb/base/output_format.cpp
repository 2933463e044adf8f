/*
 * Maps formats to their names and back by searching kOutputFormatNames, so a format added to that
 * table is offered and parsed without a change here; names must match exactly, case included.
 */
#include "base/output_format.h"

namespace chipdb {

std::vector<std::string> OutputFormatNames(const std::vector<OutputFormat>& formats) {
  std::vector<std::string> names;
  for (OutputFormat format : formats) {
    for (const OutputFormatName& entry : kOutputFormatNames) {
      if (entry.format == format) names.push_back(entry.name);
    }
  }
  return names;
}

bool ParseOutputFormat(std::string_view name, OutputFormat* format) {
  for (const OutputFormatName& entry : kOutputFormatNames) {
    if (name == entry.name) {
      *format = entry.format;
      return true;
    }
  }
  return false;
}

}  // namespace chipdb
