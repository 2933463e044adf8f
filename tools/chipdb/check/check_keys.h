// Key names of a section against the key tables: which table row a key line
// is, and the nearest row for a key that none is.
#ifndef CHIPDB_CHECK_KEYS_H_
#define CHIPDB_CHECK_KEYS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "chipdb/key_schema.h"

using malvirex::KeySchema;

namespace chipdb::check {

// The row the key is (exact spelling; a numbered row takes Name1 up to
// Name99999999, without a leading 0), or null. `*number` receives the
// number of a numbered key.
const KeySchema* MatchKey(const std::vector<const KeySchema*>& rows, std::string_view name,
                          int* number);

// The row nearest to `name` spelled as a key (a numbered row with the number
// written, else 1), within a distance small enough to be a typing slip;
// empty when there is none.
std::string NearestKey(const std::vector<const KeySchema*>& rows, std::string_view name);

// Levenshtein distance ignoring ASCII case.
size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace chipdb::check

#endif  // CHIPDB_CHECK_KEYS_H_
