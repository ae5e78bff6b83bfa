// The table slot of a virtual member function, for tests that pin the order
// of a class's virtual operations (engines and plug-ins built elsewhere call
// through those slots). Under the Itanium C++ ABI (GCC and Clang on this
// platform) a pointer to a virtual member holds 1 plus the slot's byte
// offset; -1 for a member that is not virtual.
#ifndef TESTING_VTABLE_SLOT_H_
#define TESTING_VTABLE_SLOT_H_

#include <cstddef>
#include <cstring>

template <class Member>
std::ptrdiff_t VtableSlotOf(Member member) {
  struct {
    std::ptrdiff_t ptr;
    std::ptrdiff_t adj;
  } rep;
  static_assert(sizeof(member) == sizeof(rep));
  std::memcpy(&rep, &member, sizeof(rep));
  if ((rep.ptr & 1) == 0) return -1;
  return (rep.ptr - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

#endif  // TESTING_VTABLE_SLOT_H_
