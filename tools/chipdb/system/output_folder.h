// A folder that a command fills with files it generates, and claims with a
// marker file so that a later run may replace what it wrote there.
#ifndef CHIPDB_SYSTEM_OUTPUT_FOLDER_H_
#define CHIPDB_SYSTEM_OUTPUT_FOLDER_H_

#include <string>
#include <string_view>
#include <vector>

namespace chipdb {

// What a run writes at the folder's root: the marker, its text, who writes
// (for messages: "chipdb html"), and the folders and files a new run
// removes before it writes them again.
struct GeneratedTree {
  std::string marker;
  std::string marker_text;
  std::string writer;
  std::vector<std::string> folders;
  std::vector<std::string> files;
};

class OutputFolder {
 public:
  OutputFolder(std::string root, GeneratedTree tree);

  // Makes the root ready: created when missing; an empty folder or one an
  // earlier run claimed (its generated folders and files are removed
  // first); any other folder only with `force`. Then claims it. False with
  // the reason in `*error`.
  bool Prepare(bool force, std::string* error);

  // A folder or a file below the root; names are relative to it. Neither
  // follows a link planted there. False with the reason in `*error`.
  bool MakeFolder(const std::string& relative, std::string* error);
  bool Write(const std::string& relative, std::string_view content, std::string* error);

 private:
  std::string root_;
  GeneratedTree tree_;
};

}  // namespace chipdb

#endif  // CHIPDB_SYSTEM_OUTPUT_FOLDER_H_
