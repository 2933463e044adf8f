// `show`: everything the library answers about a chip item.
#include "cli/command_line.h"
#include "cli/context.h"
#include "render/report_text.h"

namespace chipdb {
namespace {

struct ShowArgs {
  std::string item;
};

int RunShow(Context& context, const std::string& item) {
  if (int status = context.LoadDatabase()) return status;
  Json report;
  if (!context.ReportOf(context.ItemName(item), &report)) return context.NoSuchItem(item);
  return context.Emit(report,
                      [](const Json& shown, std::ostream& out) { PrintReport(shown, out); });
}

}  // namespace

CLI::App* AddShowCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<ShowArgs>();
  CLI::App* show = app->add_subcommand("show", "everything the library answers about a chip item");
  show->add_option("ITEM", args->item, "chip item name")->required();
  AddJsonFlag(show, line);
  AddIgnoreCaseFlag(show, line, kItemCaseHelp);
  show->callback([line, args] {
    line->Run(!line->global.json, [&] {
      Context context(line->global, QueryFormat(line->global));
      return RunShow(context, args->item);
    });
  });
  return show;
}

}  // namespace chipdb
