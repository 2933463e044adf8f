// The virtual-table position of a pointer to a virtual operation, for the
// tests that pin slot layouts. The representation read here is that of the
// Itanium C++ ABI on x86, where such a pointer holds 1 plus the operation's
// byte offset in the virtual table; MALVIREX_HAVE_SLOT_OF says whether this
// compiler uses it.
#ifndef MALVIREX_TESTS_SUPPORT_SLOT_OF_H_
#define MALVIREX_TESTS_SUPPORT_SLOT_OF_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(_MSC_VER)
#define MALVIREX_HAVE_SLOT_OF 1

namespace slot_of {

// The slot of `member`; SIZE_MAX for a pointer to an operation that is not
// virtual.
template <class Member>
size_t SlotOf(Member member) {
  struct {
    uintptr_t ptr;
    ptrdiff_t adj;
  } raw;
  static_assert(sizeof(Member) == sizeof(raw));
  std::memcpy(&raw, &member, sizeof raw);
  if ((raw.ptr & 1) == 0) return static_cast<size_t>(-1);
  return (raw.ptr - 1) / sizeof(void*);
}

}  // namespace slot_of

#endif

#endif  // MALVIREX_TESTS_SUPPORT_SLOT_OF_H_
