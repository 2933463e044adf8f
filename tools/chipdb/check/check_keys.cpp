/*
 * Matches key names against rows of the key tables, exactly or by likeness. MatchKey accepts a
 * name by its exact spelling, while NearestKey builds one candidate spelling per row and ranks the
 * candidates with EditDistance, which ignores ASCII case. Nothing is kept between calls.
 */
#include "check/check_keys.h"

#include <algorithm>
#include <cstdint>

#include "check/check_text.h"

using malvirex::KeySchema;

namespace chipdb::check {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const KeySchema* MatchKey(const std::vector<const KeySchema*>& rows, std::string_view name,
                          int* number) {
  for (const KeySchema* row : rows) {
    const std::string_view prefix = row->name;
    if (!row->numbered) {
      if (prefix == name) return row;
      continue;
    }
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    const std::string_view digits = name.substr(prefix.size());
    // At most eight digits pass, so std::stoi cannot overflow an int. A failed numbered row moves
    // on, since a later row may still fit.
    if (digits.front() == '0' || digits.size() >= 9 || !IsDigits(digits)) continue;
    *number = std::stoi(std::string(digits));
    return row;
  }
  return nullptr;
}

std::string NearestKey(const std::vector<const KeySchema*>& rows, std::string_view name) {
  std::string best;
  size_t best_distance = SIZE_MAX;
  size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  // For SRF12 the suffix is 12, so a numbered row SFR is compared as SFR12 and the number adds no
  // distance.
  const std::string suffix = digits < name.size() ? std::string(name.substr(digits)) : "1";
  for (const KeySchema* row : rows) {
    const std::string candidate = row->numbered ? row->name + suffix : std::string(row->name);
    const size_t distance = EditDistance(name, candidate);
    if (distance < best_distance) {
      best_distance = distance;
      best = candidate;
    }
  }
  // A name of up to 11 characters may differ by 2 edits, one of 12 by 3.
  if (best.empty() || best_distance > std::max<size_t>(2, name.size() / 4)) return "";
  return best;
}

size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      // One row serves the whole table: row[j] still holds the value from above, and diagonal the
      // one before it.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + cost});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace chipdb::check
