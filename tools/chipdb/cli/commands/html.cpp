// `html`: the chip catalog as a static site written into a folder.
#include <iostream>
#include <memory>

#include "cli/command_line.h"
#include "cli/context.h"
#include "render/diff_snapshot.h"
#include "render/html_pages.h"
#include "system/output_folder.h"

namespace chipdb {
namespace {

struct HtmlOptions {
  std::string out_dir;
  std::string property_file, sfr_file, partno_file;
  bool force = false;  // write into a non-empty folder that no earlier run wrote
};

// The site's pages into the output folder, the first refusal kept.
class FolderSiteOutput : public SiteOutput {
 public:
  explicit FolderSiteOutput(OutputFolder* folder) : folder_(folder) {}
  bool MakeFolder(const std::string& relative) override {
    return folder_->MakeFolder(relative, &error_);
  }
  bool Write(const std::string& relative, std::string_view content) override {
    return folder_->Write(relative, content, &error_);
  }
  const std::string& error() const { return error_; }

 private:
  OutputFolder* folder_;
  std::string error_;
};

GeneratedTree SiteTree() {
  return GeneratedTree{".chipdb-html",
                       "Written by chipdb html; a new run replaces the generated files here.\n",
                       "chipdb html",
                       {std::begin(kSiteFolders), std::end(kSiteFolders)},
                       {std::begin(kSiteFiles), std::end(kSiteFiles)}};
}

int RunHtml(Context& context, const HtmlOptions& html) {
  const GlobalOptions& options = context.options();
  if (int status = context.OpenLibrary()) return status;
  std::string error;
  Snapshot snapshot;
  if (!TakeSnapshot(context.library(),
                    {MainFile(options), html.property_file, html.sfr_file,
                     html.partno_file.empty() ? DefaultPartNoFile(options) : html.partno_file,
                     options.allow_outside_includes},
                    context.decoder(), &snapshot, &error)) {
    return Fail(error, kExitDatabase);
  }
  OutputFolder folder(html.out_dir, SiteTree());
  if (!folder.Prepare(html.force, &error)) return Fail(error, kExitOutput);
  FolderSiteOutput output(&folder);
  if (!WriteSite(snapshot, &output)) return Fail(output.error(), kExitOutput);
  std::cout << "wrote " << snapshot.items.size() << " chip item pages to " << html.out_dir << '\n';
  return kExitOk;
}

}  // namespace

CLI::App* AddHtmlCommand(CLI::App* app, CommandLine* line) {
  auto args = std::make_shared<HtmlOptions>();
  CLI::App* html = app->add_subcommand(
      "html",
      "write a static chip catalog site into OUTDIR (created when missing; a non-empty folder "
      "that no earlier run wrote needs --force)");
  html->add_option("OUTDIR", args->out_dir, "folder of the site")->required();
  html->add_flag("--force", args->force, "write into a non-empty folder of other files");
  html->add_option("--property-file", args->property_file,
                   "property file (default: ChipProperty.cfg beside the main file)");
  html->add_option("--sfr-file", args->sfr_file,
                   "register file (default: ChipSFR.cfg beside the main file)");
  html->add_option("--partno-file", args->partno_file,
                   "part-number file (default: ChipSelectInfo.cfg beside the library, the one "
                   "the library reads)");
  AddAllowOutsideIncludesFlag(html, line);
  html->callback([line, args] {
    line->Run(true, [&] {
      Context context(line->global);
      return RunHtml(context, *args);
    });
  });
  return html;
}

}  // namespace chipdb
