#include "common/cu_item.h"

#include <algorithm>

namespace malvirex {

C_UniqueIDGenerator::~C_UniqueIDGenerator() = default;

uint32_t C_UniqueIDGenerator::Allocate() {
  if (!freed_.empty()) {
    const uint32_t id = freed_.back();
    freed_.pop_back();
    return id;
  }
  return next_id_++;
}

void C_UniqueIDGenerator::Free(uint32_t id) {
  // 0 is never handed out: it marks an item that no list has numbered.
  if (id == 0 || id >= next_id_) return;
  if (std::find(freed_.begin(), freed_.end(), id) != freed_.end()) return;
  freed_.push_back(id);
}

void C_UniqueIDGenerator::Reset() {
  freed_.clear();
  next_id_ = 1;
}

}  // namespace malvirex
