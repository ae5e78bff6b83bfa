// Fixed-width integer names of the face-analysis library. Stored sizes never
// depend on `long`: where a stream holds a long it is 4 bytes (see the stream
// classes), and int64 is spelt `long long` so that overloads for `long` stay
// distinct from those for int64 on LP64 platforms.
#ifndef KERNEL_COMMON_SRC_BASIC_TYPES_H_
#define KERNEL_COMMON_SRC_BASIC_TYPES_H_

#include <cstdint>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef long long int64;
typedef unsigned long long uint64;

static_assert(sizeof(int64) == 8 && sizeof(uint64) == 8, "int64 must be 8 bytes");
static_assert(sizeof(wchar_t) == 4, "the library's wide strings use 4-byte characters");

#endif  // KERNEL_COMMON_SRC_BASIC_TYPES_H_
