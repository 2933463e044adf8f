/*
 * Resolves and compares paths as plain text, cutting each into a root and the components after it.
 * CanonicalizePath does the resolving; CombinePath, RelativePathTo and PathIdentity arrange their
 * input and pass it through there, so they share its treatment of dots and roots. SplitRoot
 * settles what counts as a root for canonicalising, comparing and trimming alike. The helpers hand
 * around views into existing text, so that text must stay alive and unchanged while they are in
 * use.
 */
#include "os/path_logic.h"

#include <vector>

#include "os/text.h"

namespace malvirex {
namespace {

struct Rooted {
  std::string_view root;  // "", "C:", "\", "C:\", "\\"
  std::string_view rest;  // after the root and any further separators
};

Rooted SplitRoot(std::string_view path) {
  size_t i = HasDriveLetter(path) ? 2 : 0;
  // Two leading separators form a root only without a drive. After a drive one separator joins the
  // root and the loop below skips the others: "C:\\a" gives root "C:\" and rest "a".
  if (i == 0 && path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    i = 2;
  } else if (i < path.size() && IsPathSeparator(path[i])) {
    ++i;
  }
  const std::string_view root = path.substr(0, i);
  while (i < path.size() && IsPathSeparator(path[i])) ++i;
  return {root, path.substr(i)};
}

// Root texts that name the same root: drive letters ignore case, either
// separator counts.
std::string NormalizedRoot(std::string_view root) {
  std::string result = AsciiUpper(root);
  for (char& c : result) {
    if (c == '/') c = '\\';
  }
  return result;
}

std::vector<std::string_view> Components(std::string_view rest) {
  std::vector<std::string_view> result;
  size_t pos = 0;
  while (pos < rest.size()) {
    while (pos < rest.size() && IsPathSeparator(rest[pos])) ++pos;
    size_t end = pos;
    while (end < rest.size() && !IsPathSeparator(rest[end])) ++end;
    // Nothing is left to add when trailing separators used up the text, so no component is ever
    // empty.
    if (end > pos) result.push_back(rest.substr(pos, end - pos));
    pos = end;
  }
  return result;
}

char SeparatorStyle(std::string_view a, std::string_view b = {}) {
  const bool backslash = a.find('\\') != a.npos || b.find('\\') != b.npos;
  const bool slash = a.find('/') != a.npos || b.find('/') != b.npos;
  return (slash && !backslash) ? '/' : '\\';
}

// Exactly kMaxPathLength characters still fit.
bool Fits(std::string* out, std::string&& result) {
  if (result.size() > kMaxPathLength) {
    out->clear();
    return false;
  }
  *out = std::move(result);
  return true;
}

}  // namespace

bool HasDriveLetter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  if (HasDriveLetter(path)) {
    parts.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  const size_t last_separator = path.find_last_of("\\/");
  if (last_separator != path.npos) {
    parts.folder = path.substr(0, last_separator + 1);
    path.remove_prefix(last_separator + 1);
  }
  // Drive and folder are already cut off, so a dot in a folder name cannot start the extension:
  // "C:\a.b\c" has the name "c" and no extension.
  const size_t dot = path.rfind('.');
  if (dot != path.npos) {
    parts.extension = path.substr(dot);
    path = path.substr(0, dot);
  }
  parts.name = path;
  return parts;
}

bool IsRelativePath(std::string_view path) {
  return !(HasDriveLetter(path) || (!path.empty() && IsPathSeparator(path[0])));
}

// The result is built apart and stored last, so `path` may view the text of `*out`.
bool CanonicalizePath(std::string_view path, std::string* out) {
  const Rooted rooted = SplitRoot(path);
  struct Kept {
    char separator;  // the separator written before the component
    std::string_view name;
  };
  std::vector<Kept> kept;
  char separator = SeparatorStyle(path);
  size_t pos = 0;
  const std::string_view rest = rooted.rest;
  while (pos < rest.size()) {
    size_t start = pos;
    while (pos < rest.size() && IsPathSeparator(rest[pos])) ++pos;
    // The first separator stands for its whole run. This comes before the end test so that a
    // trailing run also sets the separator written at the end.
    if (pos > start) separator = rest[start];
    if (pos == rest.size()) break;
    size_t end = pos;
    while (end < rest.size() && !IsPathSeparator(rest[end])) ++end;
    const std::string_view name = rest.substr(pos, end - pos);
    pos = end;
    if (name == ".") continue;
    if (name == "..") {
      // A kept ".." cannot be cancelled by another: "a\..\..\b" drops "a", keeps the second ".."
      // and gives "..\b".
      if (!kept.empty() && kept.back().name != "..") {
        kept.pop_back();
      } else if (rooted.root.empty()) {
        kept.push_back({separator, name});
      }
      continue;
    }
    kept.push_back({separator, name});
  }
  const bool trailing_separator = !rest.empty() && IsPathSeparator(rest.back());

  std::string result(rooted.root);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += kept[i].separator;
    result += kept[i].name;
  }
  // Without the test for kept components, "a\..\" would become the rooted "\" instead of ".".
  if (!kept.empty() && trailing_separator) result += separator;
  if (result.empty() && !path.empty()) result = ".";
  return Fits(out, std::move(result));
}

bool CombinePath(std::string_view folder, std::string_view file, std::string* out) {
  if (file.empty()) return CanonicalizePath(folder, out);
  if (folder.empty()) return CanonicalizePath(file, out);
  if (HasDriveLetter(file) ||
      (file.size() >= 2 && IsPathSeparator(file[0]) && IsPathSeparator(file[1]))) {
    return CanonicalizePath(file, out);
  }
  std::string joined;
  if (IsPathSeparator(file[0])) {
    // Only the drive survives: "C:\a" with "\b" gives "C:\b".
    if (HasDriveLetter(folder)) joined = folder.substr(0, 2);
    joined += file;
  } else {
    joined = folder;
    if (!IsPathSeparator(folder.back())) joined += SeparatorStyle(folder);
    joined += file;
  }
  return CanonicalizePath(joined, out);
}

bool RelativePathTo(std::string_view folder, std::string_view file, std::string* out) {
  // Clearing first covers every early return, but it means neither input may view `*out`.
  out->clear();
  std::string from;
  std::string to;
  if (!CanonicalizePath(folder, &from) || !CanonicalizePath(file, &to)) return false;
  const Rooted from_rooted = SplitRoot(from);
  const Rooted to_rooted = SplitRoot(to);
  if (NormalizedRoot(from_rooted.root) != NormalizedRoot(to_rooted.root)) return false;
  std::vector<std::string_view> from_parts = Components(from_rooted.rest);
  std::vector<std::string_view> to_parts = Components(to_rooted.rest);
  if (from_parts.size() == 1 && from_parts[0] == ".") from_parts.clear();
  size_t common = 0;
  while (common < from_parts.size() && common < to_parts.size() &&
         EqualsNoCase(from_parts[common], to_parts[common])) {
    ++common;
  }
  // Under a shared root, ".." can lead from one branch to another; without a root, a common first
  // component is required.
  if (from_rooted.root.empty() && common == 0) return false;

  const char separator = SeparatorStyle(folder, file);
  std::string result;
  for (size_t i = common; i < from_parts.size(); ++i) {
    result += "..";
    result += separator;
  }
  for (size_t i = common; i < to_parts.size(); ++i) {
    result += to_parts[i];
    result += separator;
  }
  // Each component brought a separator, so one is surplus. From "C:\a\b" to "C:\a\c\x", one
  // component is common and "..\c\x" remains.
  if (!result.empty()) result.pop_back();
  if (result.empty()) return false;
  return Fits(out, std::move(result));
}

bool RemoveLastComponent(std::string* path) {
  const Rooted rooted = SplitRoot(*path);
  if (rooted.rest.empty()) return false;
  const size_t rest_start = static_cast<size_t>(rooted.rest.data() - path->data());
  std::string_view rest = rooted.rest;
  if (IsPathSeparator(rest.back())) {
    // A trailing separator ends an empty last component.
    while (!rest.empty() && IsPathSeparator(rest.back())) rest.remove_suffix(1);
  } else {
    const size_t last = rest.find_last_of("\\/");
    rest = last == rest.npos ? std::string_view() : rest.substr(0, last);
    while (!rest.empty() && IsPathSeparator(rest.back())) rest.remove_suffix(1);
  }
  // With nothing left, the cut falls at the root's end, not at rest_start, which would keep
  // surplus separators. For "C:\a\b", rest_start 3 plus the one character of "a" leaves "C:\a".
  path->resize(rest.empty() ? rooted.root.size() : rest_start + rest.size());
  return true;
}

bool PathIdentity(std::string_view path, std::string* identity) {
  std::string working(path);
  for (char& c : working) {
    if (c == '/') c = '\\';
  }
  AsciiUpperInPlace(working);
  // A failed call empties *identity but leaves the working copy intact for use as the fallback.
  if (CanonicalizePath(working, identity)) return true;
  *identity = std::move(working);
  return false;
}

}  // namespace malvirex
