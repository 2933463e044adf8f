/*
 * Matches a name against a list of known ones and suggests the closest when it is missing. Nearest
 * scores each candidate with EqualsIgnoreCase and Distance, sorts by score and returns a few;
 * DidYouMean turns that list into a phrase for a message.
 */
#include "base/names.h"

#include <algorithm>
#include <cctype>

namespace chipdb {
namespace {

// std::tolower is undefined for negative values other than EOF, so a char of 0x80 or above goes
// through unsigned char first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Levenshtein distance in half steps: a change of letter case alone costs 1,
// any other edit 2.
size_t Distance(const std::string& a, const std::string& b) {
  // Two rows of the edit table are enough: row[j] is the cost of turning the first i - 1 letters
  // of a into the first j of b. "Abc" to "abd" costs 1 + 0 + 2 = 3.
  std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = 2 * j;
  for (size_t i = 1; i <= a.size(); ++i) {
    next[0] = 2 * i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t change = a[i - 1] == b[j - 1] ? 0 : Lower(a[i - 1]) == Lower(b[j - 1]) ? 1 : 2;
      next[j] = std::min({row[j] + 2, next[j - 1] + 2, row[j - 1] + change});
    }
    std::swap(row, next);
  }
  return row[b.size()];
}

}  // namespace

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string Resolve(const std::string& name, const std::vector<std::string>& names,
                    bool ignore_case) {
  if (std::find(names.begin(), names.end(), name) != names.end()) return name;
  if (!ignore_case) return "";
  for (const std::string& candidate : names) {
    if (EqualsIgnoreCase(candidate, name)) return candidate;
  }
  return "";
}

std::vector<std::string> Nearest(const std::string& name, const std::vector<std::string>& names,
                                 size_t limit) {
  // A third of the name's length in edits, at least one, counts as a slip.
  size_t threshold = 2 * std::max<size_t>(1, name.size() / 3);
  std::vector<std::pair<size_t, size_t>> scored;  // distance, position
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) continue;
    // The same name in other letters is always the nearest.
    size_t distance = EqualsIgnoreCase(names[i], name) ? 0 : Distance(name, names[i]);
    // For a 7-letter name the threshold is 2 * 2 = 4 half steps: two full edits or four case
    // changes still pass.
    if (distance <= threshold) scored.emplace_back(distance, i);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> nearest;
  for (const auto& entry : scored) {
    if (nearest.size() == limit) break;
    // A spelling that names holds twice is taken once, so that it does not use up two places of
    // the limit.
    if (std::find(nearest.begin(), nearest.end(), names[entry.second]) == nearest.end()) {
      nearest.push_back(names[entry.second]);
    }
  }
  return nearest;
}

std::string DidYouMean(const std::string& name, const std::vector<std::string>& names) {
  std::vector<std::string> nearest = Nearest(name, names);
  if (nearest.empty()) return "";
  std::string text = " (did you mean ";
  for (size_t i = 0; i < nearest.size(); ++i) {
    text += (i == 0 ? "'" : ", '") + nearest[i] + "'";
  }
  return text + "?)";
}

}  // namespace chipdb
