#include "os/posix/posix_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <optional>
#include <string>
#include <unordered_map>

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

// What a folder held when it was last read: for each name upper-cased, the
// entry of that name without regard to ASCII case that comes first in byte
// order, so the choice does not depend on the order in which the file system
// happens to list its entries.
struct Listing {
  dev_t device;
  ino_t inode;
  timespec modified;
  std::unordered_map<std::string, std::string> by_upper_name;
};

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A folder's entries change its modification time, so a listing stays right
// while the folder's time (and identity) is what it was. A time with no
// fraction of a second may come from a file system that keeps whole seconds,
// where an entry added within the same second would not show: such a listing
// is trusted only once that second has passed.
bool Reusable(const Listing& listing, const struct stat& st) {
  if (listing.device != st.st_dev || listing.inode != st.st_ino ||
      !SameTime(listing.modified, st.st_mtim)) {
    return false;
  }
  if (st.st_mtim.tv_nsec != 0) return true;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec > st.st_mtim.tv_sec + 1;
}

std::string UpperAscii(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Folders read without regard to case are asked again and again (the
// library keys files by upper-cased paths), so their listings are kept. The
// library is used from one thread at a time.
class ListingCache {
 public:
  const Listing* Get(const std::string& folder) {
    const char* path = folder.empty() ? "." : folder.c_str();
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto found = listings_.find(folder);
    if (found != listings_.end() && Reusable(found->second, st)) return &found->second;
    DIR* dir = opendir(path);
    if (dir == nullptr) return nullptr;
    Listing listing{st.st_dev, st.st_ino, st.st_mtim, {}};
    while (const dirent* entry = readdir(dir)) {
      std::string_view name(entry->d_name);
      auto [slot, added] = listing.by_upper_name.try_emplace(UpperAscii(name), name);
      if (!added && CompareBytes(name, slot->second) < 0) slot->second = std::string(name);
    }
    closedir(dir);
    if (listings_.size() >= kMaxFolders) listings_.clear();
    return &(listings_[folder] = std::move(listing));
  }

 private:
  static constexpr size_t kMaxFolders = 4096;
  std::unordered_map<std::string, Listing> listings_;
};

std::optional<std::string> FindNoCase(const std::string& folder, std::string_view name) {
  static ListingCache cache;
  const Listing* listing = cache.Get(folder);
  if (listing == nullptr) return std::nullopt;
  auto found = listing->by_upper_name.find(UpperAscii(name));
  if (found == listing->by_upper_name.end()) return std::nullopt;
  return found->second;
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
