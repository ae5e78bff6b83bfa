#include "yuv/cpu_id.h"

#include <cpuid.h>

#include <cstdio>
#include <cstring>

namespace yuv {

std::atomic<int> cpu_flags{kCpuFlagsUndetected};

void QueryCpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, subleaf, a, b, c, d);
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
}

namespace {

// The one place where CPUID bits are named.
int DetectCpuFlags() {
  uint32_t leaf1[4];
  uint32_t leaf7[4];
  QueryCpuid(1, 0, leaf1);
  // Leaf 7 is asked without checking the highest supported leaf first; older
  // processors answer with the data of their highest leaf, whose EBX bit 9
  // is not set there in practice.
  QueryCpuid(7, 0, leaf7);
  const uint32_t ecx = leaf1[2];
  const uint32_t edx = leaf1[3];
  int flags = kCpuHasX86;
  if (edx & (1u << 26)) flags |= kCpuHasSSE2;
  if (ecx & (1u << 9)) flags |= kCpuHasSSSE3;
  if (ecx & (1u << 19)) flags |= kCpuHasSSE41;
  if (ecx & (1u << 20)) flags |= kCpuHasSSE42;
  if (ecx & (1u << 12)) flags |= kCpuHasFMA3;
  if (leaf7[1] & (1u << 9)) flags |= kCpuHasERMS;
  // AVX2 also needs the system to save the wide registers: OSXSAVE and AVX
  // set, and XCR0 holding the SSE and AVX state.
  if ((ecx & (1u << 27)) && (ecx & (1u << 28)) && (leaf7[1] & (1u << 5))) {
    uint32_t xcr0 = 0, xcr0_high = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
    if ((xcr0 & 6u) == 6u) flags |= kCpuHasAVX2;
  }
  return flags;
}

}  // namespace

int InitCpuFlags() {
  const int flags = DetectCpuFlags();
  cpu_flags.store(flags, std::memory_order_relaxed);
  return flags;
}

void RestrictCpuFlags(int mask) {
  cpu_flags.store(DetectCpuFlags() & mask, std::memory_order_relaxed);
}

int ArmNeonFromCpuInfo(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  char line[511];
  while (std::fgets(line, sizeof(line), f)) {
    if (std::strncmp(line, "Features", 8) != 0) continue;
    const char* p = std::strstr(line, " neon");
    if (p && (p[5] == ' ' || p[5] == '\n')) {
      std::fclose(f);
      return kCpuHasNEON;
    }
  }
  std::fclose(f);
  return 0;
}

}  // namespace yuv
