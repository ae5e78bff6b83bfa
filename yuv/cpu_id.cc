#include "yuv/cpu_id.h"

#include <cpuid.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace yuv {

std::atomic<int> cpu_flags{kCpuFlagsUndetected};
std::atomic<int> cpu_avx2{kCpuFlagsUndetected};

void QueryCpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, subleaf, a, b, c, d);
  regs[0] = a;
  regs[1] = b;
  regs[2] = c;
  regs[3] = d;
}

namespace {

// CPUID leaves 1 and 7 (sub-leaf 0): EAX, EBX, ECX, EDX of each. Leaf 7 is
// asked without checking the highest supported leaf first; older processors
// answer with the data of their highest leaf, whose EBX bits 5 and 9 are not
// set there in practice.
struct CpuidLeaves {
  uint32_t leaf1[4];
  uint32_t leaf7[4];
};

CpuidLeaves QueryLeaves() {
  CpuidLeaves leaves;
  QueryCpuid(1, 0, leaves.leaf1);
  QueryCpuid(7, 0, leaves.leaf7);
  return leaves;
}

// DetectCpuFlags and DetectCpuAVX2 are the one place where CPUID bits are named.
int DetectCpuFlags() {
  const CpuidLeaves leaves = QueryLeaves();
  const uint32_t ecx = leaves.leaf1[2];
  const uint32_t edx = leaves.leaf1[3];
  int flags = kCpuHasX86;
  if (edx & (1u << 26)) flags |= kCpuHasSSE2;
  if (ecx & (1u << 9)) flags |= kCpuHasSSSE3;
  if (ecx & (1u << 19)) flags |= kCpuHasSSE41;
  if (ecx & (1u << 20)) flags |= kCpuHasSSE42;
  if (ecx & (1u << 12)) flags |= kCpuHasFMA3;
  if (leaves.leaf7[1] & (1u << 9)) flags |= kCpuHasERMS;
  return flags;
}

int DetectCpuAVX2() {
  const CpuidLeaves leaves = QueryLeaves();
  const uint32_t ecx = leaves.leaf1[2];
  // AVX2 also needs the system to save the wide registers: OSXSAVE and AVX
  // set, and XCR0 holding the SSE and AVX state.
  if (!(ecx & (1u << 27)) || !(ecx & (1u << 28)) || !(leaves.leaf7[1] & (1u << 5))) return 0;
  uint32_t xcr0 = 0, xcr0_high = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  return (xcr0 & 6u) == 6u ? kCpuHasAVX2 : 0;
}

}  // namespace

int InitCpuAVX2() {
  const int avx2 = DetectCpuAVX2();
  cpu_avx2.store(avx2, std::memory_order_relaxed);
  return avx2;
}

int InitCpuFlags() {
  const int flags = DetectCpuFlags();
  cpu_flags.store(flags, std::memory_order_relaxed);
  // Also undoes a RestrictCpuFlags of the AVX2 rows: one call restores all.
  InitCpuAVX2();
  return flags;
}

void RestrictCpuFlags(int mask) {
  cpu_flags.store(DetectCpuFlags() & mask, std::memory_order_relaxed);
  cpu_avx2.store(DetectCpuAVX2() & mask, std::memory_order_relaxed);
}

int ArmNeonFromCpuInfo(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  // Read in pieces of 510 characters: only a piece that starts a line may
  // start the "Features" line (the rest of a long line was taken for a line
  // of its own), and the last characters of a piece are searched again with
  // the next, so a word cut between two pieces is found.
  char piece[511];
  std::string text;
  bool line_start = true;
  bool features = false;
  bool found = false;
  while (!found && std::fgets(piece, sizeof(piece), f)) {
    const size_t n = std::strlen(piece);
    if (line_start) {
      features = std::strncmp(piece, "Features", 8) == 0;
      text.clear();
    }
    if (features) {
      text += piece;
      // Every match is tried: a first one that is a longer word ("neonx")
      // hid the word after it.
      for (size_t at = text.find(" neon"); at != std::string::npos && !found;
           at = text.find(" neon", at + 1)) {
        found = at + 5 < text.size() &&
                (text[at + 5] == ' ' || text[at + 5] == '\n');
      }
      if (text.size() > 5) text.erase(0, text.size() - 5);
    }
    line_start = n > 0 && piece[n - 1] == '\n';
  }
  std::fclose(f);
  return found ? kCpuHasNEON : 0;
}

}  // namespace yuv
