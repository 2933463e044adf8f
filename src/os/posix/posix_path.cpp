#include "os/posix/posix_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

#include "os/text.h"

namespace malvirex::posix {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrivePrefix(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` equal to `name` without regard to ASCII case that
// comes first in byte order, so the choice does not depend on the order in
// which the file system happens to list its entries.
std::optional<std::string> FindNoCase(const std::string& folder, std::string_view name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (!EqualsNoCase(candidate, name)) continue;
    if (!best || CompareBytes(candidate, *best) < 0) best = std::string(candidate);
  }
  closedir(dir);
  return best;
}

}  // namespace

bool ToNativePath(std::string_view path, PathUse use, std::string* native) {
  native->clear();
  if (path.empty() || HasDrivePrefix(path)) return false;

  std::string result = IsSeparator(path.front()) ? "/" : "";
  const bool trailing_separator = IsSeparator(path.back());
  size_t pos = 0;
  while (pos < path.size()) {
    while (pos < path.size() && IsSeparator(path[pos])) ++pos;
    if (pos == path.size()) break;
    size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view component = path.substr(pos, end - pos);
    const bool last = end == path.size() || path.find_first_not_of("\\/", end) == path.npos;
    pos = end;

    std::string candidate = result + std::string(component);
    if (!Exists(candidate)) {
      std::optional<std::string> match = FindNoCase(result, component);
      if (match) {
        candidate = result + *match;
      } else if (!(last && use == PathUse::kCreate)) {
        return false;
      }
    }
    result = std::move(candidate);
    if (!last) result += '/';
  }
  if (trailing_separator && !result.empty() && result.back() != '/') result += '/';
  if (result.empty()) result = ".";
  *native = std::move(result);
  return true;
}

}  // namespace malvirex::posix
