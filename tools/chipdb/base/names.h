// Finding what the user meant: names compared ignoring letter case, and the
// nearest known names for one that is not there.
#ifndef CHIPDB_NAMES_H_
#define CHIPDB_NAMES_H_

#include <string>
#include <vector>

namespace chipdb {

// ASCII letters compared without case.
bool EqualsIgnoreCase(const std::string& a, const std::string& b);

// `name` itself when `names` holds it; with `ignore_case`, else the first
// name equal to it ignoring case; else "".
std::string Resolve(const std::string& name, const std::vector<std::string>& names,
                    bool ignore_case);

// Up to `limit` names nearest to `name`, nearest first, names of equal
// distance in their given order: the same name in other letters first, then
// by edit distance (a change of letter case counting half), only names close
// enough to be a slip.
std::vector<std::string> Nearest(const std::string& name, const std::vector<std::string>& names,
                                 size_t limit = 3);

// " (did you mean 'A', 'B'?)" or "".
std::string DidYouMean(const std::string& name, const std::vector<std::string>& names);

}  // namespace chipdb

#endif  // CHIPDB_NAMES_H_
