// The formats the tool writes its reports in, each name spelled here once.
#ifndef CHIPDB_BASE_OUTPUT_FORMAT_H_
#define CHIPDB_BASE_OUTPUT_FORMAT_H_

#include <string>
#include <string_view>
#include <vector>

namespace chipdb {

enum class OutputFormat { kText, kJson, kSarif };

struct OutputFormatName {
  OutputFormat format;
  const char* name;
};

inline constexpr OutputFormatName kOutputFormatNames[] = {
    {OutputFormat::kText, "text"}, {OutputFormat::kJson, "json"}, {OutputFormat::kSarif, "sarif"}};

// The names of `formats`, in their order: what an option offers.
std::vector<std::string> OutputFormatNames(const std::vector<OutputFormat>& formats);

// False, `*format` untouched, for a name no format has.
bool ParseOutputFormat(std::string_view name, OutputFormat* format);

}  // namespace chipdb

#endif  // CHIPDB_BASE_OUTPUT_FORMAT_H_
