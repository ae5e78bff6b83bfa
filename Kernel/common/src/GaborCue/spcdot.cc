#include "Kernel/common/src/GaborCue/spcdot_internal.h"

namespace egc_internal {

void spcDotPair(const int16* sectionA, const int16* realA, const int16* imagA, int32 countA, int32& reA,
                int32& imA) {
#if defined(__SSE2__)
  __m128i re = _mm_setzero_si128();
  __m128i im = _mm_setzero_si128();
  for (int32 i = 0; i < countA; i += 8) spcDotStep8(sectionA + i, realA + i, imagA + i, re, im);
  spcDotFold(re, im, reA, imA);
#else
  // Unsigned sums wrap without undefined behaviour.
  uint32 re = 0;
  uint32 im = 0;
  for (int32 i = 0; i < countA; ++i) {
    re += static_cast<uint32>(static_cast<int32>(sectionA[i]) * realA[i]);
    im += static_cast<uint32>(static_cast<int32>(sectionA[i]) * imagA[i]);
  }
  reA = static_cast<int32>(re);
  imA = static_cast<int32>(im);
#endif
}

}  // namespace egc_internal
