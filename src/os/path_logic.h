// Windows-style path logic, written once and shared by every backend.
//
// Paths are 8-bit texts; "\" and "/" both separate components and names
// compare without regard to ASCII case. Nothing here touches the file
// system. A result path never exceeds kMaxPathLength characters (the 260-byte
// buffers of the platform, terminator included): an operation whose result
// would not fit fails, leaving its output empty, instead of cutting it.
#ifndef MALVIREX_OS_PATH_LOGIC_H_
#define MALVIREX_OS_PATH_LOGIC_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace malvirex {

inline constexpr size_t kMaxPath = 260;                 // buffer size, terminator included
inline constexpr size_t kMaxPathLength = kMaxPath - 1;  // characters of a path
inline constexpr size_t kMaxPathComponent = 255;        // characters of a drive, folder, name

constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// A letter and a colon at the start ("C:").
bool HasDriveLetter(std::string_view path);

// The split of a path: drive ("C:"), folder (from after the drive to the last
// separator, both separators kept), file name (without extension) and
// extension (from the last dot of the name, dot included). Joined in this
// order they give back the path.
struct PathParts {
  std::string drive;
  std::string folder;
  std::string name;
  std::string extension;
};
PathParts SplitPath(std::string_view path);

// Relative unless it starts with a separator or a drive letter; the empty
// path is relative.
bool IsRelativePath(std::string_view path);

// Removes "." and ".." components and repeated separators. ".." never climbs
// above the root of a rooted path; in a relative path a leading ".." that has
// nothing to remove stays. A trailing separator stays; a path that resolves
// to nothing becomes "." when relative. The separators of the input are kept
// as they are. False when the result would exceed kMaxPathLength.
bool CanonicalizePath(std::string_view path, std::string* out);

// `file` taken from `folder`, then canonicalised: a relative `file` is
// appended to `folder` (with a "\" between them, or "/" when the folder uses
// only forward slashes); a `file` with a drive letter or two leading
// separators stands alone; one that starts with a single separator is
// placed at the root of the folder's drive. An empty `folder` or `file`
// gives the other one canonicalised. False when the result would not fit.
bool CombinePath(std::string_view folder, std::string_view file, std::string* out);

// The path of `file` relative to the folder `folder`, such as "sub\x.bin" or
// "..\x.bin" (never with a leading ".\"); components compare ignoring case.
// Both are canonicalised first. False, with `*out` empty, when the two have
// no root and no first component in common, when they name the same place, or
// when the result would not fit. The result separates with "\" unless both
// inputs use only forward slashes.
bool RelativePathTo(std::string_view folder, std::string_view file, std::string* out);

// The identity under which caches know a file: the path with every "/" made
// a "\", ASCII upper-cased, then canonicalised, so that spellings of one file
// share an entry. False when the canonical form would exceed kMaxPathLength;
// *identity then holds the path unified and upper-cased but not
// canonicalised.
bool PathIdentity(std::string_view path, std::string* identity);

// Removes the last component and the separator before it; a root ("\",
// "C:\", "C:") stays. Returns whether anything was removed.
bool RemoveLastComponent(std::string* path);

}  // namespace malvirex

#endif  // MALVIREX_OS_PATH_LOGIC_H_
