// Stateless pseudo-random steps: the caller keeps the number between calls.
// Minimal standard (x * 16807 mod 2^31-1) and a 16-bit shift register, each
// also on a value scaled to the unit interval. Safe from any thread.
#ifndef KERNEL_COMMON_SRC_BASIC_RANDOM_H_
#define KERNEL_COMMON_SRC_BASIC_RANDOM_H_

#include "Kernel/common/src/Basic/types.h"

int32 ebs_nextRandom(int32 xA);
double ebs_random(double vA);
uint16 ebs_nextRandom(uint16 xA);
float ebs_nextRandom(float vA);

#endif  // KERNEL_COMMON_SRC_BASIC_RANDOM_H_
