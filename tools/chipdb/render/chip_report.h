// What the library answers about one chip item, gathered into a JSON value
// whose keys always come in the same order. The texts are the library's
// bytes, in the database's code page; report_text.h and json_output.h render
// it.
#ifndef CHIPDB_CHIP_REPORT_H_
#define CHIPDB_CHIP_REPORT_H_

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "host/db_index.h"
#include "malvirex/malvirex.h"

namespace chipdb {

// The JSON library's ordered map keeps (const key, value) pairs in a vector
// and, since such a pair cannot be moved without the risk of a throw, copies
// every pair, its whole value with it, each time an object grows. This one
// grows by moving the values over and copying only the keys; otherwise it is
// the library's map, so objects keep their keys in the order they came.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct MovingOrderedMap : nlohmann::ordered_map<Key, T, IgnoredLess, Allocator> {
  using Base = nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>;
  using Base::Base;

  template <class K, class V>
  auto emplace(K&& key, V&& value) {
    if (this->size() == this->capacity()) {
      typename Base::Container grown;
      grown.reserve(this->capacity() < 4 ? 4 : this->capacity() * 2);
      for (auto& entry : *this) grown.emplace_back(entry.first, std::move(entry.second));
      static_cast<typename Base::Container&>(*this).swap(grown);
    }
    return Base::emplace(std::forward<K>(key), std::forward<V>(value));
  }
};

using Json = nlohmann::basic_json<MovingOrderedMap>;

class ReportSink;

// Everything the observer, its views and the manager's synthesis libraries
// give for the chip item; `series` (may be null) adds the series and lists
// that the main file names for it. WriteChipItemReport hands it to `out` a
// value at a time, ChipItemReport gathers it into one value.
void WriteChipItemReport(const std::string& name, I_ChipItemInfoObserver* observer,
                         I_ChipInfoMgr* manager, const SeriesEntry* series, ReportSink& out);
Json ChipItemReport(const std::string& name, I_ChipItemInfoObserver* observer,
                    I_ChipInfoMgr* manager, const SeriesEntry* series);

// An address or size as the reports print it: "0x" and at least four
// hexadecimal digits.
std::string Hex(uint64_t value);

}  // namespace chipdb

#endif  // CHIPDB_CHIP_REPORT_H_
