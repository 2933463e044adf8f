// The identifier base of every object kept in a list, and the generator
// that hands identifiers out.
#ifndef MALVIREX_COMMON_CU_ITEM_H_
#define MALVIREX_COMMON_CU_ITEM_H_

#include <cstdint>
#include <vector>

namespace malvirex {

// Carries the identifier a list gave the object: 0 until a list assigns one.
// Deliberately not polymorphic; lists destroy items through their own type.
class C_CUItem {
 public:
  uint32_t GetId() const { return id_; }
  void SetId(uint32_t id) { id_ = id; }

 private:
  uint32_t id_ = 0;
};

// Hands out 1, 2, 3 ... in order, reusing given-back identifiers first (the
// one given back last is reused first).
class C_UniqueIDGenerator {
 public:
  C_UniqueIDGenerator() = default;
  C_UniqueIDGenerator(const C_UniqueIDGenerator&) = default;
  C_UniqueIDGenerator& operator=(const C_UniqueIDGenerator&) = default;
  virtual ~C_UniqueIDGenerator();

  uint32_t Allocate();
  // Ignores identifiers never handed out (0, or not below the next one) and
  // identifiers already waiting, so an identifier cannot be handed out twice.
  void Free(uint32_t id);
  // Forgets the given-back identifiers; the next identifier becomes 1.
  void Reset();

 private:
  uint32_t next_id_ = 1;
  std::vector<uint32_t> freed_;
};

}  // namespace malvirex

#endif  // MALVIREX_COMMON_CU_ITEM_H_
