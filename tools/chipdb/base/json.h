// The JSON value of the tool's reports: the JSON library's value with a map
// that keeps an object's keys in the order they came.
#ifndef CHIPDB_BASE_JSON_H_
#define CHIPDB_BASE_JSON_H_

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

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

}  // namespace chipdb

#endif  // CHIPDB_BASE_JSON_H_
