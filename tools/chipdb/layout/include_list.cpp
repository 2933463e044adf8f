#include "layout/include_list.h"

#include <algorithm>
#include <system_error>

namespace chipdb {
namespace {

namespace fs = std::filesystem;

std::string Slashes(std::string path) {
#ifndef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  return path;
}

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// The entry of `folder` that the library opens for `name`: its exact
// spelling, else the first in byte order that matches ignoring ASCII case.
fs::path Entry(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  fs::path exact = folder / name;
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  std::string best;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (EqualIgnoringAsciiCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  return best.empty() ? exact : folder / best;
}

// The file a path names on disk, every link resolved; empty when it cannot be
// told. With `lexical_dots`, ".." is taken out of the text first, as the
// library's own path canonicalisation does; without, it leads out of where
// the links so far have led, as the file system takes it.
fs::path Resolve(const std::string& path, bool lexical_dots) {
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(Slashes(path)), ec);
  if (ec) return {};
  if (lexical_dots) absolute = absolute.lexically_normal();
  fs::path at = absolute.root_path();
  for (const fs::path& part : absolute.relative_path()) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = at.parent_path();
      continue;
    }
    // Resolved at every step: a link's target decides where the next names
    // lead.
    fs::path real = fs::weakly_canonical(Entry(at, part.string()), ec);
    if (ec) return {};
    at = real;
  }
  return at;
}

bool IsWithin(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // the trailing separator of a folder
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

std::string OutsideIncludeText(const std::string& including, const std::string& name) {
  return "'" + including + "' includes '" + name +
         "', which lies outside the database's folder (--allow-outside-includes reads it)";
}

std::optional<std::vector<std::string>> IncludeNames(std::string_view value) {
  const size_t begin = value.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return std::nullopt;
  value = value.substr(begin, value.find_last_not_of(" \t\r\n") - begin + 1);
  if (value.size() < 2 || value.front() != '{' || value.back() != '}') return std::nullopt;
  value = value.substr(1, value.size() - 2);
  std::vector<std::string> names;
  size_t at = 0;
  while ((at = value.find_first_not_of(", \t", at)) != std::string_view::npos) {
    const size_t end = value.find_first_of(", \t", at);
    names.emplace_back(value.substr(at, end == std::string_view::npos ? end : end - at));
    at = end;
  }
  return names;
}

std::string IncludePath(const std::string& including, const std::string& name) {
  const fs::path included(Slashes(name));
  if (included.is_absolute()) return included.string();
  return (fs::path(Slashes(including)).parent_path() / included).string();
}

DatabaseFolder::DatabaseFolder(const std::string& main_file) { Admit(main_file); }

void DatabaseFolder::Admit(const std::string& file) {
  const fs::path resolved = Resolve(file, true);
  if (!resolved.empty()) roots_.push_back(resolved.parent_path());
}

bool DatabaseFolder::Contains(const std::string& path) const {
  for (bool lexical_dots : {true, false}) {
    const fs::path resolved = Resolve(path, lexical_dots);
    if (resolved.empty()) return false;
    if (std::none_of(roots_.begin(), roots_.end(),
                     [&](const fs::path& root) { return IsWithin(resolved, root); })) {
      return false;
    }
  }
  return true;
}

}  // namespace chipdb
