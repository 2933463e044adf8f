#include "system/output_folder.h"

#include <filesystem>
#include <utility>

#include "system/files.h"

namespace chipdb {

namespace fs = std::filesystem;

OutputFolder::OutputFolder(std::string root, GeneratedTree tree)
    : root_(std::move(root)), tree_(std::move(tree)) {}

bool OutputFolder::Prepare(bool force, std::string* error) {
  const fs::path out = root_;
  std::error_code ec;
  fs::file_status status = fs::status(out, ec);
  if (!fs::exists(status)) {
    if (!fs::create_directories(out, ec) && ec) {
      *error = "cannot create '" + out.string() + "': " + ec.message();
      return false;
    }
  } else if (!fs::is_directory(status)) {
    *error = "'" + out.string() + "' is not a folder";
    return false;
  } else if (fs::exists(fs::symlink_status(out / tree_.marker))) {
    for (const std::string& folder : tree_.folders) fs::remove_all(out / folder, ec);
    for (const std::string& file : tree_.files) fs::remove(out / file, ec);
  } else if (!force && fs::directory_iterator(out, ec) != fs::directory_iterator()) {
    *error = "'" + out.string() + "' is not empty and was not written by " + tree_.writer +
             "; use --force to write into it";
    return false;
  }
  bool opened = false;
  const std::string why =
      WriteFileNoFollow((out / tree_.marker).string(), tree_.marker_text, &opened);
  if (!why.empty()) {
    *error = "cannot write into '" + out.string() + "'" + (opened ? "" : ": " + why);
    return false;
  }
  return true;
}

bool OutputFolder::MakeFolder(const std::string& relative, std::string* error) {
  const fs::path folder = fs::path(root_) / relative;
  std::error_code ec;
  fs::create_directory(folder, ec);
  if (ec || fs::is_symlink(folder) || !fs::is_directory(folder)) {
    *error = "cannot make the folder '" + folder.string() + "'";
    return false;
  }
  return true;
}

bool OutputFolder::Write(const std::string& relative, std::string_view content,
                         std::string* error) {
  const fs::path path = fs::path(root_) / relative;
  bool opened = false;
  const std::string why = WriteFileNoFollow(path.string(), content, &opened);
  if (!why.empty()) {
    *error = "cannot write '" + path.string() + "': " + why;
    return false;
  }
  return true;
}

}  // namespace chipdb
