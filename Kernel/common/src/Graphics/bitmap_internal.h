// Native 16- and 32-bit pixel words at any byte address (an outside buffer
// handed to egr_Bitmap::create need not be aligned), and the byte-count and
// extent guards of the readers that size a bitmap from stream data, and the
// test for a source laid over a bitmap's own block. Shared by the
// Graphics library's sources only.
#ifndef KERNEL_COMMON_SRC_GRAPHICS_BITMAP_INTERNAL_H_
#define KERNEL_COMMON_SRC_GRAPHICS_BITMAP_INTERNAL_H_

#include <cstring>
#include <functional>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/types.h"
#include "Kernel/common/src/Graphics/bitmap.h"

inline uint16 egr_load16(const uint8* pA) {
  uint16 v;
  memcpy(&v, pA, 2);
  return v;
}

inline uint32 egr_load32(const uint8* pA) {
  uint32 v;
  memcpy(&v, pA, 4);
  return v;
}

inline void egr_store16(uint8* pA, uint16 vA) { memcpy(pA, &vA, 2); }
inline void egr_store32(uint8* pA, uint32 vA) { memcpy(pA, &vA, 4); }

// Whether the pixels of sourceA lie, in part, in the block bitmapA owns: a
// bitmap laid over another's rows (create with its pixels).
inline bool egr_inOwnBlock(const egr_Bitmap& bitmapA, const egr_Bitmap& sourceA) {
  const std::less<const void*> before;
  return bitmapA.ownData && bitmapA.data != nullptr && sourceA.data != nullptr && sourceA.sizeE > 0 &&
         before(sourceA.data, bitmapA.data + bitmapA.allocatedSize) &&
         before(bitmapA.data, sourceA.data + sourceA.sizeE);
}

// Largest pixel block a reader allocates from a stream that cannot tell how
// many bytes it has left (256 MB); sized streams are held to what they have.
const int64 egr_kMaxUnsizedStreamBytes = int64{1} << 28;

// Refuses, with the stream's parse error naming sigA, a reader's need of
// bytesA more bytes that the stream cannot hold.
inline void egr_checkStreamBytes(esm_InStream& inA, int64 bytesA, const char* sigA) {
  if (inA.remaining() < 0 && bytesA > egr_kMaxUnsizedStreamBytes) {
    inA.parseError("%s: %lli bytes of pixels exceed the %lli bytes a stream of unknown length may supply", sigA,
                   bytesA, egr_kMaxUnsizedStreamBytes);
  }
  // checkCount reads a text stream at one byte an element: count bytes.
  inA.checkCount(bytesA, 1, sigA);
}

// A picture without pixels in one direction takes no bytes for its rows (or
// columns), so nothing a file holds bounds the other extent, while every copy
// of the picture walks it: a 54-byte BMP of 0 x 1459879936 pixels took minutes.
// Such an extent is held to egr_kMaxPixellessExtent, by the readers before
// anything is created and by the writers before anything is written, so what
// a writer writes reads back.
const int32 egr_kMaxPixellessExtent = 1 << 16;

inline void egr_checkStoredExtents(int32 widthA, int32 heightA, const char* sigA) {
  if ((widthA == 0) != (heightA == 0) && (widthA > egr_kMaxPixellessExtent || heightA > egr_kMaxPixellessExtent)) {
    throw ert_Error("%s: a picture of %i x %i pixels has an extent without pixels beyond %i", sigA, widthA,
                    heightA, egr_kMaxPixellessExtent);
  }
}

#endif  // KERNEL_COMMON_SRC_GRAPHICS_BITMAP_INTERNAL_H_
