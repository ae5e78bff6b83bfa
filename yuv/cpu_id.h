// Processor features for choosing row kernels at run time. The flag word is
// detected once (whichever thread asks first stores it; every detection stores
// the same value) and read with relaxed atomics, so any thread may call these
// at any time. RestrictCpuFlags is for tests and benchmarks that force a lower
// tier; production code never calls it.
#ifndef YUV_CPU_ID_H_
#define YUV_CPU_ID_H_

#include <atomic>
#include <cstdint>

namespace yuv {

// Flag values of the CPU flag word.
inline constexpr int kCpuHasNEON = 0x4;
inline constexpr int kCpuHasX86 = 0x10;
inline constexpr int kCpuHasSSE2 = 0x20;
inline constexpr int kCpuHasSSSE3 = 0x40;
inline constexpr int kCpuHasSSE41 = 0x80;
inline constexpr int kCpuHasSSE42 = 0x100;
inline constexpr int kCpuHasERMS = 0x800;
inline constexpr int kCpuHasFMA3 = 0x1000;

// The value of cpu_flags before detection; detection never yields it.
inline constexpr int kCpuFlagsUndetected = 1;

// The CPU flag word: kCpuFlagsUndetected, or the OR of the flags above.
extern std::atomic<int> cpu_flags;

// Detects the processor's features, stores them into cpu_flags and returns
// them; detects cpu_avx2 again as well.
int InitCpuFlags();

// cpu_flags AND mask, detecting first if nothing has been detected yet.
inline int TestCpuFlag(int mask) {
  int flags = cpu_flags.load(std::memory_order_relaxed);
  if (flags == kCpuFlagsUndetected) flags = InitCpuFlags();
  return flags & mask;
}

// The hand engine's AVX2 rows. No conversion of this library chooses a kernel
// by AVX2, so it is never a bit of cpu_flags; it has a word of its own,
// kCpuFlagsUndetected until first asked, then kCpuHasAVX2 or 0. The value is
// also the bit by which RestrictCpuFlags keeps those rows.
inline constexpr int kCpuHasAVX2 = 0x400;
extern std::atomic<int> cpu_avx2;

// Detects AVX2 (the processor's and the system's support for the wide
// registers) and stores kCpuHasAVX2 or 0 into cpu_avx2.
int InitCpuAVX2();

// kCpuHasAVX2 when the hand engine may run its AVX2 rows, else 0; detecting
// first if nothing has been detected yet.
inline int TestCpuAVX2() {
  int avx2 = cpu_avx2.load(std::memory_order_relaxed);
  if (avx2 == kCpuFlagsUndetected) avx2 = InitCpuAVX2();
  return avx2;
}

// Detects again and keeps only the flags in mask: a mask without a flag turns
// that flag's kernels off for every later choice (0 leaves only the portable
// kernels and does not trigger detection again). kCpuHasAVX2 in the mask
// keeps the hand engine's AVX2 rows (in cpu_avx2, never in cpu_flags), so a
// lower tier forced here holds for those rows too.
void RestrictCpuFlags(int mask);

// Executes CPUID with EAX = leaf, ECX = subleaf; stores EAX, EBX, ECX, EDX.
void QueryCpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);

// kCpuHasNEON when the Arm processor description file at path has a
// "Features" line listing " neon" as a whole word; 0 otherwise (also when the
// file cannot be opened).
int ArmNeonFromCpuInfo(const char* path);

}  // namespace yuv

#endif  // YUV_CPU_ID_H_
