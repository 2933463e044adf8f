// `html`: the chip catalog as a static site written into a folder.
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "host/host_library.h"
#include "render/diff_snapshot.h"
#include "render/html_pages.h"
#include "system/output_folder.h"

namespace chipdb {
namespace {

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

}  // namespace

int RunHtml(const GlobalOptions& options, const HtmlOptions& html) {
  std::string error;
  std::unique_ptr<TextDecoder> decoder =
      TextDecoder::Open(html.encoding.empty() ? kDefaultEncoding : html.encoding, &error);
  if (decoder == nullptr) {
    std::cerr << "chipdb: " << error << '\n';
    return kExitUsage;
  }
  HostLibrary library;
  library.set_refusal_reason(LoadFailureReason);
  if (!library.Open(LibraryPath(options), &error)) {
    std::cerr << "chipdb: " << error << '\n';
    return kExitDatabase;
  }
  Snapshot snapshot;
  if (!TakeSnapshot(library,
                    {MainFile(options), html.property_file, html.sfr_file,
                     html.partno_file.empty() ? DefaultPartNoFile(options) : html.partno_file,
                     options.allow_outside_includes},
                    *decoder, &snapshot, &error)) {
    std::cerr << "chipdb: " << error << '\n';
    return kExitDatabase;
  }
  OutputFolder folder(html.out_dir, SiteTree());
  if (!folder.Prepare(html.force, &error)) {
    std::cerr << "chipdb: " << error << '\n';
    return kExitOutput;
  }
  FolderSiteOutput output(&folder);
  if (!WriteSite(snapshot, &output)) {
    std::cerr << "chipdb: " << output.error() << '\n';
    return kExitOutput;
  }
  std::cout << "wrote " << snapshot.items.size() << " chip item pages to " << html.out_dir << '\n';
  return kExitOk;
}

}  // namespace chipdb
