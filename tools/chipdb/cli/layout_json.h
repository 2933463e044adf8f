// The database layout's parts as the query commands report them.
#ifndef CHIPDB_CLI_LAYOUT_JSON_H_
#define CHIPDB_CLI_LAYOUT_JSON_H_

#include <vector>

#include "base/json.h"
#include "layout/db_index.h"

namespace chipdb {

Json ProjectTypesJson(const std::vector<ProjectType>& types);
Json ListJson(const ChipItemList& list);
Json ModulesJson(const DatabaseIndex& index);

}  // namespace chipdb

#endif  // CHIPDB_CLI_LAYOUT_JSON_H_
