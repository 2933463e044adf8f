// `check`: the whole database read by the checker, every problem reported.
#include "check/check.h"

#include <iostream>
#include <memory>
#include <vector>

#include "cli/command_line.h"
#include "cli/context.h"
#include "host/host_library.h"

namespace chipdb {
namespace {

struct CheckArgs {
  CheckOptions options;
  std::vector<std::string> ignore;
  std::string format = "text";
};

constexpr OutputFormat kCheckFormats[] = {OutputFormat::kText, OutputFormat::kJson,
                                          OutputFormat::kSarif};

int RunCheckCommand(const GlobalOptions& global, CheckArgs& args, bool text_output,
                    CommandLine* line) {
  std::string error;
  std::unique_ptr<TextDecoder> decoder = TextDecoder::Open(global.encoding, &error);
  if (decoder == nullptr) return Fail(error, kExitUsage, "chipdb check");
  CheckOptions& options = args.options;
  options.to_utf8 = [&decoder](std::string_view bytes) { return decoder->ToUtf8(bytes); };
  options.ignore.insert(args.ignore.begin(), args.ignore.end());
  options.main_file = MainFile(global);
  options.library = LibraryPath(global);
  line->Run(text_output, [&] { return RunCheck(options, std::cout, std::cerr); });
  return line->status;
}

}  // namespace

CLI::App* AddCheckCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<CheckArgs>();
  CheckOptions& check_options = args->options;
  CLI::App* check = app->add_subcommand(
      "check",
      "read the whole database and report every problem (exit 0 clean, 1 warnings, "
      "2 errors)");
  check->add_flag("--werror", check_options.werror, "count warnings as errors");
  check->add_option("--property-file", check_options.property_file,
                    "property file (default: ChipProperty.cfg beside the main file)");
  check->add_option("--sfr-file", check_options.sfr_file,
                    "register file (default: ChipSFR.cfg beside the main file)");
  check->add_option("--partno-file", check_options.partno_file,
                    "part-number file (default: ChipSelectInfo.cfg beside the library, the one "
                    "the library reads)");
  check->add_option("--ignore", args->ignore, "leave these codes out of the report")
      ->delimiter(',')
      ->check(CLI::Validator(
          [](const std::string& code) {
            return check::IsKnownCode(code) ? "" : "no finding has the code '" + code + "'";
          },
          "CODE"));
  check->add_option("--format", args->format, "output format")
      ->check(
          CLI::IsMember(OutputFormatNames({std::begin(kCheckFormats), std::end(kCheckFormats)})));
  check->callback([line, args] {
    ParseOutputFormat(args->format, &args->options.format);
    line->status =
        RunCheckCommand(line->global, *args, args->options.format == OutputFormat::kText, line);
  });
  return check;
}

}  // namespace chipdb
