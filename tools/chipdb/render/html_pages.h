// The chip catalog as a static site: every page, script and style sheet of
// it made from one snapshot of the library's answers.
#ifndef CHIPDB_RENDER_HTML_PAGES_H_
#define CHIPDB_RENDER_HTML_PAGES_H_

#include <string>
#include <string_view>

#include "render/diff_snapshot.h"

namespace chipdb {

// The folders and the files at the root that a site consists of, beside
// what the folders hold: what a new site replaces of an old one.
inline constexpr const char* kSiteFolders[] = {"items", "series", "modules", "libraries", "data"};
inline constexpr const char* kSiteFiles[] = {"index.html", "compare.html", "style.css", "index.js",
                                             "compare.js"};

// Where the site goes. Names are relative to the site's root, "/" between
// folders; the folders of kSiteFolders are made before anything is written
// into them. A false answer ends the site: nothing more is asked.
class SiteOutput {
 public:
  virtual ~SiteOutput() = default;
  virtual bool MakeFolder(const std::string& relative) = 0;
  virtual bool Write(const std::string& relative, std::string_view content) = 0;
};

// False when `output` refused a folder or a file (it knows why).
bool WriteSite(const Snapshot& snapshot, SiteOutput* output);

}  // namespace chipdb

#endif  // CHIPDB_RENDER_HTML_PAGES_H_
