#include "Kernel/common/src/Image/segmlcbyteimage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelops_internal.h"
#include "Kernel/common/src/Image/preimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

static_assert(sizeof(ebs_UV) == 2, "a chroma cell is two bytes, U then V");

// A ratio beyond this would shift a plane size out of the int32 range.
const int32 kMaxRatio = 30;

const char kRatioSig[] = "eim_SegmLCByteImage::log2SizeRatio( int32 )";
bool sharesPlanes(const eim_Image& imageA, const eim_SegmLCByteImage& imageB);
bool viewsPlanes(const eim_Image& imageA, const eim_SegmLCByteImage& imageB);
template <class F>
bool withCopyOf(const eim_Image& imageA, F fA);

// Follows "eim_SegmLCByteImage::" in the aligned paste's messages.
const char kAlignedSig[] =
    "copyAligned( int32, int32, const eim_SegmLCByteImage&, const ets_IntRect&, ets_IntRect& ): ";

bool isPicture(esm_IOType typeA) { return typeA >= esm_IO_TIFF && typeA <= esm_IO_PPM; }

bool validType(eim_YuvSampleType typeA) { return typeA == eim_UV_SAMPLE_FAST || typeA == eim_UV_SAMPLE_SMOOTH; }

// ceil( aA / 2^shiftA ) by arithmetic shifts; a ratio read from outside
// may be anything, so shifts stay within the int32 width.
int32 ceilShift(int64 aA, int32 shiftA) {
  shiftA = std::clamp(shiftA, 0, 31);
  int64 q = aA >> shiftA;
  return static_cast<int32>((q << shiftA) < aA ? q + 1 : q);
}

// The stored layout as the reader checks it: every later pixel access
// indexes the chroma plane through it, so a ratio that overflows the shift,
// an offset outside one chroma sample or a plane of another size than the
// layout gives would read past the plane.
void checkLayout(const char* sigA, int32 widthA, int32 heightA, int32 ratioA, int32 offsetXA, int32 offsetYA,
                 const eim_UVByteImage& uvA) {
  if (ratioA < 0 || ratioA > kMaxRatio) {
    throw ert_Error("%s: log2SizeRatio %d is outside 0 ... %d", sigA, ratioA, kMaxRatio);
  }
  if (offsetXA < 0 || offsetYA < 0 || offsetXA >= (1 << ratioA) || offsetYA >= (1 << ratioA)) {
    throw ert_Error("%s: uv offsets (%d,%d) are outside 0 ... %d", sigA, offsetXA, offsetYA, (1 << ratioA) - 1);
  }
  const int32 expectedW = ceilShift(static_cast<int64>(widthA) + offsetXA, ratioA);
  const int32 expectedH = ceilShift(static_cast<int64>(heightA) + offsetYA, ratioA);
  if (uvA.width() != expectedW || uvA.height() != expectedH) {
    throw ert_Error("%s: uv image size %dx%d is different from the expected %dx%d", sigA, uvA.width(), uvA.height(),
                    expectedW, expectedH);
  }
}

// The smallest k <= kMaxRatio with coverA << k >= needA, or -1.
int32 smallestCover(int64 coverA, int64 needA) {
  for (int32 k = 0; k <= kMaxRatio; ++k) {
    if ((coverA << k) >= needA) return k;
  }
  return -1;
}

template <class P>
uint8* bytesOf(eim_PixelStore<P>& planeA) {
  return reinterpret_cast<uint8*>(planeA.data);
}
template <class P>
const uint8* bytesOf(const eim_PixelStore<P>& planeA) {
  return reinterpret_cast<const uint8*>(planeA.data);
}

// Whether the pixels of storeA, of any pixel type, lie in planeA's block (a
// view borrowing it).
template <class P, class S>
bool pixelsInBlock(const eim_PixelStore<P>& planeA, const eim_PixelStore<S>& storeA) {
  if (planeA.data == nullptr || planeA.allocatedSize <= 0 || storeA.data == nullptr || storeA.sizeE <= 0) return false;
  const std::less<const uint8*> before;
  const uint8* begin = bytesOf(planeA);
  const uint8* from = bytesOf(storeA);
  return before(from, begin + static_cast<int64>(planeA.allocatedSize) * sizeof(P)) &&
         before(begin, from + static_cast<int64>(storeA.sizeE) * sizeof(S));
}

template <class P>
bool samePixels(const eim_PixelStore<P>& aA, const eim_PixelStore<P>& bA) {
  return &aA == &bA || (aA.data != nullptr && aA.data == bA.data);
}

int32 doubled(int32 nA, const char* sigA) {
  if (nA > INT32_MAX / 2) throw ert_RangeError("%s: a plane of %d samples cannot double", sigA, nA);
  return 2 * nA;
}

// The filters below work on the bytes of a plane: C channels a pixel (1 for
// luminance, 2 for U and V), every channel filtered alike.

// 2x2 box average, rounded down; a last odd column or row averages its
// pairs, the last odd corner is copied.
template <class P>
void halveFast(const eim_PixelImage<P>& srcA, eim_PixelImage<P>& dstA) {
  const int32 C = sizeof(P);
  const int32 w = srcA.widthE, h = srcA.heightE, hw = w >> 1, hh = h >> 1;
  dstA.size(w - hw, h - hh);
  const int64 ss = static_cast<int64>(w) * C, ds = static_cast<int64>(w - hw) * C;
  const uint8* s = bytesOf(srcA);
  uint8* d = bytesOf(dstA);
  for (int32 y = 0; y < hh; ++y) {
    const uint8* r0 = s + 2 * y * ss;
    const uint8* r1 = r0 + ss;
    uint8* o = d + y * ds;
    for (int32 x = 0; x < hw; ++x) {
      for (int32 c = 0; c < C; ++c) {
        int32 i = 2 * x * C + c;
        o[x * C + c] = static_cast<uint8>((r0[i] + r0[i + C] + r1[i] + r1[i + C]) >> 2);
      }
    }
    if (w & 1) {
      for (int32 c = 0; c < C; ++c) o[hw * C + c] = static_cast<uint8>((r0[2 * hw * C + c] + r1[2 * hw * C + c]) >> 1);
    }
  }
  if (h & 1) {
    const uint8* r0 = s + 2 * hh * ss;
    uint8* o = d + hh * ds;
    for (int32 x = 0; x < hw; ++x) {
      for (int32 c = 0; c < C; ++c) {
        int32 i = 2 * x * C + c;
        o[x * C + c] = static_cast<uint8>((r0[i] + r0[i + C]) >> 1);
      }
    }
    if (w & 1) {
      for (int32 c = 0; c < C; ++c) o[hw * C + c] = r0[2 * hw * C + c];
    }
  }
}

// The last sample of a [1 2 1] / 4 pass over an even count: the missing
// sample beyond b taken as ( a >> 1 ) + ( b >> 1 ).
inline uint8 extrapolated(int32 aA, int32 bA) { return static_cast<uint8>((aA + (aA >> 1) + 2 * bA + (bA >> 1)) >> 2); }

// [1 2 1] / 4 on the odd positions, horizontally into a scratch plane, then
// vertically; the source is read whole before the destination is sized, so
// both may be one plane. A plane without rows or columns reads nothing.
template <class P>
void halveSmooth(const eim_PixelImage<P>& srcA, eim_PixelImage<P>& dstA) {
  const int32 C = sizeof(P);
  const int32 w = srcA.widthE, h = srcA.heightE, w2 = w - (w >> 1), h2 = h - (h >> 1);
  const int64 ss = static_cast<int64>(w) * C, ts = static_cast<int64>(w2) * C;
  std::vector<uint8> t(static_cast<size_t>(ts * h));
  const uint8* s = bytesOf(srcA);
  for (int32 y = 0; y < h && w2 > 0; ++y) {
    const uint8* r = s + y * ss;
    uint8* o = t.data() + y * ts;
    for (int32 x = 0; x < w2 - 1; ++x) {
      for (int32 c = 0; c < C; ++c) {
        int32 i = 2 * x * C + c;
        o[x * C + c] = static_cast<uint8>((r[i] + 2 * r[i + C] + r[i + 2 * C]) >> 2);
      }
    }
    for (int32 c = 0; c < C; ++c) {
      o[(w2 - 1) * C + c] = (w & 1) ? r[(w - 1) * C + c] : extrapolated(r[(w - 2) * C + c], r[(w - 1) * C + c]);
    }
  }
  dstA.size(w2, h2);
  uint8* d = bytesOf(dstA);
  if (h2 == 0) return;
  for (int32 y = 0; y < h2 - 1; ++y) {
    const uint8* r0 = t.data() + 2 * y * ts;
    const uint8* r1 = r0 + ts;
    const uint8* r2 = r1 + ts;
    uint8* o = d + y * ts;
    for (int64 i = 0; i < ts; ++i) o[i] = static_cast<uint8>((r0[i] + 2 * r1[i] + r2[i]) >> 2);
  }
  uint8* o = d + (h2 - 1) * ts;
  if (h & 1) {
    if (ts > 0) memcpy(o, t.data() + (h - 1) * ts, static_cast<size_t>(ts));
  } else {
    const uint8* a = t.data() + (h - 2) * ts;
    const uint8* b = a + ts;
    for (int64 i = 0; i < ts; ++i) o[i] = extrapolated(a[i], b[i]);
  }
}

// Pixel replication.
template <class P>
void doubleFast(const eim_PixelImage<P>& srcA, eim_PixelImage<P>& dstA, const char* sigA) {
  const int32 w = srcA.widthE, h = srcA.heightE;
  dstA.size(doubled(w, sigA), doubled(h, sigA));
  for (int32 y = 0; y < h; ++y) {
    const P* r = srcA.row(y);
    P* o = dstA.row(2 * y);
    for (int32 x = 0; x < w; ++x) o[2 * x] = o[2 * x + 1] = r[x];
    std::copy(o, o + 2 * static_cast<int64>(w), dstA.row(2 * y + 1));
  }
}

// Linear interpolation with the source samples on odd positions: rows into
// a scratch plane (row 0 repeats row 0, even rows average their
// neighbours, rounded down), then columns the same way; the source is read
// whole before the destination is sized.
template <class P>
void doubleSmooth(const eim_PixelImage<P>& srcA, eim_PixelImage<P>& dstA, const char* sigA) {
  const int32 C = sizeof(P);
  const int32 w = srcA.widthE, h = srcA.heightE, w2 = doubled(w, sigA), h2 = doubled(h, sigA);
  const int64 ss = static_cast<int64>(w) * C;
  std::vector<uint8> t(static_cast<size_t>(ss * h2));
  const uint8* s = bytesOf(srcA);
  for (int32 k = 0; k < h; ++k) {
    const uint8* r = s + k * ss;
    uint8* odd = t.data() + (2 * k + 1) * ss;
    uint8* even = t.data() + 2 * k * ss;
    if (ss > 0) memcpy(odd, r, static_cast<size_t>(ss));
    if (k == 0) {
      if (ss > 0) memcpy(even, r, static_cast<size_t>(ss));
    } else {
      const uint8* above = r - ss;
      for (int64 i = 0; i < ss; ++i) even[i] = static_cast<uint8>((above[i] + r[i]) >> 1);
    }
  }
  dstA.size(w2, h2);
  uint8* d = bytesOf(dstA);
  const int64 ds = static_cast<int64>(w2) * C;
  for (int32 y = 0; y < h2 && w > 0; ++y) {
    const uint8* r = t.data() + y * ss;
    uint8* o = d + y * ds;
    for (int32 c = 0; c < C; ++c) o[c] = o[C + c] = r[c];
    for (int32 k = 1; k < w; ++k) {
      for (int32 c = 0; c < C; ++c) {
        o[(2 * k + 1) * C + c] = r[k * C + c];
        o[2 * k * C + c] = static_cast<uint8>((r[(k - 1) * C + c] + r[k * C + c]) >> 1);
      }
    }
  }
}

template <class P>
void halvePlane(const eim_PixelImage<P>& srcA, eim_PixelImage<P>& dstA, eim_YuvSampleType typeA, const char* sigA) {
  if (!validType(typeA)) throw ert_Error("%s: undefined UV sample type", sigA);
  if (typeA == eim_UV_SAMPLE_SMOOTH) {
    halveSmooth(srcA, dstA);
    return;
  }
  if (samePixels(srcA, dstA)) throw ert_Error("%s: dst and src image are identical", sigA);
  // A source viewing the destination's block: the sizing freed it (a new
  // block) or the halves overwrote it while still to be read. From a copy.
  if (pixelsInBlock(dstA, srcA)) {
    std::conditional_t<std::is_same_v<P, uint8>, eim_ByteImage, eim_UVByteImage> aside;
    static_cast<eim_Image&>(aside) = srcA;
    halveFast(aside, dstA);
    return;
  }
  halveFast(srcA, dstA);
}

template <class P>
void doublePlane(const eim_PixelImage<P>& srcA, eim_PixelImage<P>& dstA, eim_YuvSampleType typeA, const char* sigA) {
  if (!validType(typeA)) throw ert_Error("%s: undefined UV sample type", sigA);
  if (typeA == eim_UV_SAMPLE_SMOOTH) {
    doubleSmooth(srcA, dstA, sigA);
    return;
  }
  if (samePixels(srcA, dstA)) throw ert_Error("%s: dst and src image are identical", sigA);
  if (pixelsInBlock(dstA, srcA)) {
    std::conditional_t<std::is_same_v<P, uint8>, eim_ByteImage, eim_UVByteImage> aside;
    static_cast<eim_Image&>(aside) = srcA;
    doubleFast(aside, dstA, sigA);
    return;
  }
  doubleFast(srcA, dstA, sigA);
}

// nA halvings or doublings (stepA) of a plane back into it: one step
// in place (smooth) or through a new plane (fast); more steps through
// scratch planes, the first and last with typeA, those between fast.
template <class Step>
void resampleChain(eim_UVByteImage& planeA, int32 nA, eim_YuvSampleType typeA, Step stepA) {
  eim_UVByteImage a, b;
  if (nA == 1 && typeA == eim_UV_SAMPLE_SMOOTH) {
    stepA(planeA, planeA, typeA);
    return;
  }
  if (nA == 1) {
    stepA(planeA, a, typeA);
    planeA = a;
    return;
  }
  eim_UVByteImage* last = &a;
  eim_UVByteImage* next = &b;
  stepA(planeA, *last, typeA);
  for (int32 i = 1; i < nA - 1; ++i) {
    stepA(*last, *next, eim_UV_SAMPLE_FAST);
    std::swap(last, next);
  }
  stepA(*last, planeA, typeA);
}

const char kDownUvSig[] =
    "eim_SegmLCByteImage::downsampleBy2( const eim_UVByteImage&, eim_UVByteImage&, const eim_YuvSampleType& )";
const char kUpUvSig[] =
    "eim_SegmLCByteImage::upsampleBy2( const eim_UVByteImage&, eim_UVByteImage&, const eim_YuvSampleType& )";

// Y, U, V of every pixel of a colour store into two planes of its size.
__attribute__((always_inline)) inline void convertPixels(const ebs_RGB* fromA, uint8* yA, ebs_UV* uvA, int32 nA) {
  for (int32 i = 0; i < nA; ++i) eim_rgbToYuv(fromA[i], yA[i], uvA[i]);
}

#if defined(__x86_64__) || defined(__i386__)
// The same loop where SSE4.1 is there: its 32-bit multiplies let the rule
// run across pixels in vector lanes (SSE2 would emulate them). Integer
// arithmetic: the same bytes either way.
__attribute__((target("sse4.1"))) void convertPixelsSse41(const ebs_RGB* fromA, uint8* yA, ebs_UV* uvA, int32 nA) {
  convertPixels(fromA, yA, uvA, nA);
}

bool hasSse41() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.1");
}
#endif

void convertColour(const eim_PixelStore<ebs_RGB>& colourA, eim_ByteImage& yA, eim_UVByteImage& uvA) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool sse41 = hasSse41();
  if (sse41) {
    convertPixelsSse41(colourA.data, yA.data, uvA.data, yA.size());
    return;
  }
#endif
  convertPixels(colourA.data, yA.data, uvA.data, yA.size());
}

// The chroma cell of pixel (xA, yA) of an image known to be consistent.
const ebs_UV& chromaAt(const eim_SegmLCByteImage& imageA, int32 xA, int32 yA) {
  int32 r = imageA.log2SizeRatio();
  return imageA.uvImage().at((xA + imageA.uvOffsetX()) >> r, (yA + imageA.uvOffsetY()) >> r);
}

// True when every pixel's chroma cell, through the image's own ratio and
// offsets, lies inside its chroma plane.
bool chromaCovers(const eim_SegmLCByteImage& imageA) {
  const int32 r = imageA.log2SizeRatio();
  if (r < 0 || r > kMaxRatio || imageA.uvOffsetX() < 0 || imageA.uvOffsetY() < 0) return false;
  if (imageA.width() == 0 || imageA.height() == 0) return true;
  const int64 lastX = (static_cast<int64>(imageA.width()) - 1 + imageA.uvOffsetX()) >> r;
  const int64 lastY = (static_cast<int64>(imageA.height()) - 1 + imageA.uvOffsetY()) >> r;
  return lastX < imageA.uvImage().width() && lastY < imageA.uvImage().height();
}

// The 2:1 averaging steps work on full-size chroma only; both images must
// have it, and the sizes must pair the destination's samples with the
// source's: otherwise the row loops read or write past a plane.
void checkFullChroma(const eim_SegmLCByteImage& imageA, const char* sigA, const char* roleA) {
  if (imageA.log2SizeRatio() != 0 || imageA.uvOffsetX() != 0 || imageA.uvOffsetY() != 0 ||
      imageA.uvImage().width() != imageA.width() || imageA.uvImage().height() != imageA.height()) {
    throw ert_RangeError("%s: the %s image has no full-size chrominance plane", sigA, roleA);
  }
}


// The image the steps are called on must have no subsampling either.
void checkFullChroma(const eim_SegmLCByteImage& selfA, const eim_SegmLCByteImage& srcA,
                     const eim_SegmLCByteImage& dstA, const char* sigA) {
  if (selfA.log2SizeRatio() != 0 || selfA.uvOffsetX() != 0 || selfA.uvOffsetY() != 0) {
    throw ert_Error("%s: uvOffsets and logSizeRatio must be zero\n", sigA);
  }
  checkFullChroma(srcA, sigA, "source");
  checkFullChroma(dstA, sigA, "destination");
}

// Refused also on empty planes: a negative ratio would later size the
// chroma plane through negative shifts, and one beyond the layout's bound
// halved a plane of one cell once for every step up to it (2^31 times for
// the largest int32), leaving a ratio the later shifts run past.
void checkRatio(int32 ratioA) {
  if (ratioA < 0) throw ert_Error("%s: log2( size ratio ) must be >= 0", kRatioSig);
  if (ratioA > kMaxRatio) throw ert_Error("%s: log2( size ratio ) %d is above %d", kRatioSig, ratioA, kMaxRatio);
}

}  // namespace

// ---- construction, layout and stream form

eim_SegmLCByteImage::eim_SegmLCByteImage() : log2SizeRatioE(0), uvOffsetXE(0), uvOffsetYE(0) {
  yImagePtrE.adopt(new eim_ByteImage());
  uvImagePtrE.adopt(new eim_UVByteImage());
}

eim_SegmLCByteImage::eim_SegmLCByteImage(int32 widthA, int32 heightA, int32 log2SizeRatioA, bool fitMemoryA)
    : eim_SegmLCByteImage() {
  log2SizeRatioE = log2SizeRatioA;
  yImagePtrE->size(widthA, heightA);
  yImagePtrE->fitMemory(fitMemoryA);
  uvImagePtrE->size(ceilShift(width(), log2SizeRatioE), ceilShift(height(), log2SizeRatioE));
  uvImagePtrE->fitMemory(fitMemoryA);
}

eim_SegmLCByteImage::eim_SegmLCByteImage(const eim_Image& imageA) : eim_SegmLCByteImage() { operator=(imageA); }

eim_SegmLCByteImage::eim_SegmLCByteImage(const ebs_Object& objectA) : eim_SegmLCByteImage() { operator=(objectA); }

eim_SegmLCByteImage::eim_SegmLCByteImage(const eim_SegmLCByteImage& imageA)
    : ert_RefCounted(), eim_Image(imageA), log2SizeRatioE(0), uvOffsetXE(0), uvOffsetYE(0) {
  yImagePtrE.adopt(new eim_ByteImage());
  uvImagePtrE.adopt(new eim_UVByteImage());
  operator=(imageA);
}

eim_SegmLCByteImage::eim_SegmLCByteImage(const eim_ByteImage& yImageA, const eim_UVByteImage& uvImageA)
    : eim_SegmLCByteImage() {
  static_cast<eim_Image&>(*yImagePtrE) = yImageA;
  static_cast<eim_Image&>(*uvImagePtrE) = uvImageA;
  determineLog2SizeRatio();
}

// The members release the work image, the UV plane and the Y plane in this
// order.
eim_SegmLCByteImage::~eim_SegmLCByteImage() {}

const ebs_ClassId& eim_SegmLCByteImage::classId() const { return eim_classIdOf(eim_CID_SegmLCByteImage); }

void eim_SegmLCByteImage::free() {
  yImagePtrE.adopt(new eim_ByteImage());
  uvImagePtrE.adopt(new eim_UVByteImage());
  uvOffsetXE = 0;
  uvOffsetYE = 0;
}

bool eim_SegmLCByteImage::ownData() const {
  throw ert_NotImplementedError("bool eim_SegmLCByteImage::ownData() const: not implemented, use yOwnData() or "
                                "uvOwnData() instead");
}

int32 eim_SegmLCByteImage::allocatedSize() const {
  throw ert_NotImplementedError("int32 eim_SegmLCByteImage::allocatedSize() const: not implemented, doesn't make much "
                                "sense here");
}

void eim_SegmLCByteImage::size(int32 widthA, int32 heightA) {
  yImagePtrE->size(widthA, heightA);
  uvImagePtrE->size(uvWidth(), uvHeight());
}

int32 eim_SegmLCByteImage::uvWidth() const {
  return ceilShift(static_cast<int64>(width()) + uvOffsetXE, log2SizeRatioE);
}

int32 eim_SegmLCByteImage::uvHeight() const {
  return ceilShift(static_cast<int64>(height()) + uvOffsetYE, log2SizeRatioE);
}

bool eim_SegmLCByteImage::isConsistent() const {
  return log2SizeRatioE >= 0 && log2SizeRatioE <= kMaxRatio && uvOffsetXE >= 0 && uvOffsetYE >= 0 &&
         uvImagePtrE->width() == uvWidth() && uvImagePtrE->height() == uvHeight();
}

bool eim_SegmLCByteImage::isSameType(const eim_Image& imageA) const {
  if (!eim_Image::isSameType(imageA)) return false;
  const eim_SegmLCByteImage* other = dynamic_cast<const eim_SegmLCByteImage*>(&imageA);
  if (other == nullptr || log2SizeRatioE != other->log2SizeRatioE || uvOffsetXE != other->uvOffsetXE ||
      uvOffsetYE != other->uvOffsetYE) {
    return false;
  }
  return yImagePtrE->isSameType(*other->yImagePtrE) && uvImagePtrE->isSameType(*other->uvImagePtrE);
}

void eim_SegmLCByteImage::resetLayout() {
  log2SizeRatioE = 0;
  uvOffsetXE = 0;
  uvOffsetYE = 0;
}

void eim_SegmLCByteImage::size(int32 widthA, int32 heightA, int32 log2SizeRatioA) {
  log2SizeRatioE = log2SizeRatioA;
  uvOffsetXE = 0;
  uvOffsetYE = 0;
  size(widthA, heightA);
}

void eim_SegmLCByteImage::fill(uint8 yA, const ebs_UV& uvA) {
  yImagePtrE->fill(yA);
  uvImagePtrE->fill(uvA);
}

void eim_SegmLCByteImage::determineLog2SizeRatio() {
  int32 yW = width(), yH = height(), uvW = uvImagePtrE->width(), uvH = uvImagePtrE->height();
  int32 rX = -1, rY = -1;
  if (!((uvW <= 0 && yW != 0) || (uvH <= 0 && yH != 0))) {
    rX = smallestCover(uvW, static_cast<int64>(yW) + uvOffsetXE);
    rY = smallestCover(uvH, static_cast<int64>(yH) + uvOffsetYE);
  }
  // An empty chroma plane under offsets, or planes no ratio relates, have
  // no ratio: the search is bounded and refuses them.
  if (rX < 0 || rY < 0) {
    throw ert_Error("void eim_SegmLCByteImage::determineLog2SizeRatio(): Y image size %dx%d / UV image size %dx%d is "
                    "inconsistent",
                    yW, yH, uvW, uvH);
  }
  log2SizeRatioE = std::max(rX, rY);
}

void eim_SegmLCByteImage::imagePtr(const ebs_ObjectPtr& yImagePtrA, const ebs_ObjectPtr& uvImagePtrA) {
  const char* sig = "eim_SegmLCByteImage::imagePtr( const ebs_ObjectPtr&, const ebs_ObjectPtr& ): ";
  if (yImagePtrA.isNull() || !yImagePtrA->isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("%syImagePtrA is 0 or invalid", sig);
  }
  if (uvImagePtrA.isNull() || !uvImagePtrA->isA(eim_classIdOf(eim_CID_UVByteImage))) {
    throw ert_Error("%suvImagePtrA is 0 or invalid", sig);
  }
  eim_ByteImage* y = dynamic_cast<eim_ByteImage*>(yImagePtrA.get());
  eim_UVByteImage* uv = dynamic_cast<eim_UVByteImage*>(uvImagePtrA.get());
  if (y == nullptr) throw ert_Error("%syImagePtrA is 0 or invalid", sig);
  if (uv == nullptr) throw ert_Error("%suvImagePtrA is 0 or invalid", sig);
  int32 r = smallestCover(uv->width(), y->width());
  if (r < 0 || static_cast<int64>(uv->width()) << r != y->width() ||
      static_cast<int64>(uv->height()) << r != y->height()) {
    throw ert_Error("%sfailed to determine a consistent log2SizeRatio", sig);
  }
  uvOffsetXE = 0;
  uvOffsetYE = 0;
  log2SizeRatioE = r;
  yImagePtrE.take(y);
  uvImagePtrE.take(uv);
}

void eim_SegmLCByteImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) {
  eim_RGBByteImage colour(static_cast<const eim_Image&>(*this));
  colour.paint(graphicsA, xA, yA);
}

void eim_SegmLCByteImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) {
  eim_RGBByteImage colour(static_cast<const eim_Image&>(*this));
  colour.paint(graphicsA, xA, yA, widthA, heightA);
}

void eim_SegmLCByteImage::mirrorX() {
  yImagePtrE->mirrorX();
  uvImagePtrE->mirrorX();
}

void eim_SegmLCByteImage::mirrorY() {
  yImagePtrE->mirrorY();
  uvImagePtrE->mirrorY();
}

esm_OutStream& eim_SegmLCByteImage::write(esm_OutStream& outA) const {
  if (isPicture(outA.ioType())) {
    eim_RGBByteImage colour(static_cast<const eim_Image&>(*this));
    colour.write(outA);
    return outA;
  }
  // The layout its reader takes, before anything is written: a version-1.00
  // form reads a chroma plane larger than the layout needs (its ratio is the
  // smallest that covers the luminance), and a plane may be resized in place,
  // so an image could write a form that did not read back.
  checkLayout("esm_OutStream& eim_SegmLCByteImage::write( esm_OutStream& outA ) const", width(), height(),
              log2SizeRatioE, uvOffsetXE, uvOffsetYE, *uvImagePtrE);
  eim_Image::write(outA);
  ebs_Version(101).write(outA);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("luminance image (y):\n");
  yImagePtrE->write(outA);
  if (text) {
    outA.write("log2SizeRatio = ");
    outA.write(log2SizeRatioE);
    outA.write("\nuvOffsetX = ");
    outA.write(uvOffsetXE);
    outA.write("\nuvOffsetY = ");
    outA.write(uvOffsetYE);
    outA.write("\nchrominance image (uv):\n");
  } else {
    outA.write(log2SizeRatioE);
    outA.write(uvOffsetXE);
    outA.write(uvOffsetYE);
  }
  uvImagePtrE->write(outA);
  return outA;
}

esm_InStream& eim_SegmLCByteImage::read(esm_InStream& inA) {
  // Read into a fresh image and taken whole (the read sets every field): a
  // refused or cut form left the planes read before the refusal, a
  // luminance plane of a new size beside the old chroma plane, which the
  // image then could not write.
  eim_SegmLCByteImage stored;
  stored.readInPlace(inA);
  *this = stored;
  return inA;
}

esm_InStream& eim_SegmLCByteImage::readInPlace(esm_InStream& inA) {
  if (isPicture(inA.ioType())) {
    eim_RGBByteImage colour;
    colour.read(inA);
    operator=(static_cast<const eim_Image&>(colour));
    return inA;
  }
  eim_Image::read(inA);
  ebs_Version stored;
  stored.read(inA);
  ebs_Version(101).checkNewer(stored, classId());
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("luminance image (y):");
  yImagePtrE->read(inA);
  if (stored.version < 101) {
    resetLayout();
    if (text) inA.expect("chrominance image (uv):");
    uvImagePtrE->read(inA);
    determineLog2SizeRatio();
    return inA;
  }
  int32 r = 0, offsetX = 0, offsetY = 0;
  if (text) inA.expect("log2SizeRatio = ");
  inA.read(r);
  if (text) inA.expect("uvOffsetX = ");
  inA.read(offsetX);
  if (text) inA.expect("uvOffsetY = ");
  inA.read(offsetY);
  if (text) inA.expect("chrominance image (uv):");
  uvImagePtrE->read(inA);
  // Stored layouts are outside input: one that would read past the chroma
  // plane is refused here.
  checkLayout("esm_InStream& eim_SegmLCByteImage::read( esm_InStream& inA )", width(), height(), r, offsetX, offsetY,
              *uvImagePtrE);
  log2SizeRatioE = r;
  uvOffsetXE = offsetX;
  uvOffsetYE = offsetY;
  return inA;
}

// ---- conversions

eim_SegmLCByteImage& eim_SegmLCByteImage::operator=(const eim_SegmLCByteImage& imageA) {
  // Planes viewing this image's blocks (one plane in the other's block, or
  // in a block a resize frees): read from a copy.
  if (viewsPlanes(imageA, *this)) {
    const eim_SegmLCByteImage aside(imageA);
    return operator=(aside);
  }
  ebs_Object::operator=(imageA);
  static_cast<eim_Image&>(*yImagePtrE) = *imageA.yImagePtrE;
  static_cast<eim_Image&>(*uvImagePtrE) = *imageA.uvImagePtrE;
  log2SizeRatioE = imageA.log2SizeRatioE;
  uvOffsetXE = imageA.uvOffsetXE;
  uvOffsetYE = imageA.uvOffsetYE;
  return *this;
}

ebs_Object& eim_SegmLCByteImage::operator=(const ebs_Object& objectA) {
  if (objectA.isA(eim_classIdOf(eim_CID_Image))) {
    operator=(static_cast<const eim_Image&>(objectA));
    return *this;
  }
  if (objectA.isA(eim_classIdOf(eim_CID_PreImage))) {
    static_cast<const eim_PreImage&>(objectA).getSegmLCByteImage(*this);
    return *this;
  }
  throw ert_Error("%s:\ncannot convert %s into %s", "ebs_Object& eim_SegmLCByteImage::operator=( const ebs_Object& objectA )",
                  objectA.classId().name, classId().name);
}

eim_Image& eim_SegmLCByteImage::operator=(const eim_Image& imageA) {
  if (&imageA == this) return *this;
  // A gray or colour image viewing a plane's block: the sizing freed its
  // pixels, or the conversion overwrote them, while still to be read.
  if (viewsPlanes(imageA, *this) &&
      withCopyOf(imageA, [&](const eim_Image& asideA) { operator=(asideA); })) {
    return *this;
  }
  if (imageA.isA(eim_classIdOf(eim_CID_SegmLCByteImage))) {
    const eim_SegmLCByteImage* other = dynamic_cast<const eim_SegmLCByteImage*>(&imageA);
    if (other != nullptr) return operator=(*other);
  } else if (imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
    if (const eim_PixelStore<uint8>* gray = eim_pixelStoreOf<uint8>(imageA)) {
      assignGray(*gray);
      return *this;
    }
  } else if (imageA.isA(eim_classIdOf(eim_CID_RGBByteImage))) {
    if (const eim_PixelStore<ebs_RGB>* colour = eim_pixelStoreOf<ebs_RGB>(imageA)) {
      eim_Image::operator=(imageA);
      assignColour(*colour);
      return *this;
    }
  }
  throw ert_Error("eim_Image& eim_SegmLCByteImage::operator=( const eim_Image& imageA ): attempt to copy an unhandled "
                  "type '%s'",
                  imageA.classId().name);
}

void eim_SegmLCByteImage::assignGray(const eim_PixelStore<uint8>& grayA) {
  resetLayout();
  size(grayA.widthE, grayA.heightE);
  if (grayA.sizeE > 0) memcpy(yImagePtrE->data, grayA.data, static_cast<size_t>(grayA.sizeE));
  uvImagePtrE->fill(ebs_UV(128, 128));
}

void eim_SegmLCByteImage::assignColour(const eim_PixelStore<ebs_RGB>& colourA) {
  resetLayout();
  size(colourA.widthE, colourA.heightE);
  convertColour(colourA, *yImagePtrE, *uvImagePtrE);
}

eim_SegmLCByteImage& eim_SegmLCByteImage::import(const eim_ByteImage& yImageA) {
  if (yImageA.width() != width() || yImageA.height() != height()) {
    throw ert_RangeError("eim_SegmLCByteImage& eim_SegmLCByteImage::import( const eim_ByteImage& yImageA ): image has "
                         "different size: ( %d, %d ), *this: ( %d, %d )",
                         yImageA.width(), yImageA.height(), width(), height());
  }
  static_cast<eim_Image&>(*yImagePtrE) = yImageA;
  return *this;
}

eim_SegmLCByteImage& eim_SegmLCByteImage::import(const eim_UVByteImage& uvImageA) {
  if (uvImageA.width() != uvImagePtrE->width() || uvImageA.height() != uvImagePtrE->height()) {
    throw ert_RangeError("eim_SegmLCByteImage& eim_SegmLCByteImage::import( const eim_UVByteImage& uvImageA ): image "
                         "has different size: ( %d, %d ), *uvImagePtrE: ( %d, %d )",
                         uvImageA.width(), uvImageA.height(), uvImagePtrE->width(), uvImagePtrE->height());
  }
  static_cast<eim_Image&>(*uvImagePtrE) = uvImageA;
  return *this;
}

eim_SegmLCByteImage& eim_SegmLCByteImage::import(const eim_ByteImage& yImageA, const eim_UVByteImage& uvImageA) {
  // A plane viewing this image's other plane's block was overwritten by
  // the first assignment while still to be read: both from copies.
  if (viewsPlanes(yImageA, *this) || viewsPlanes(uvImageA, *this)) {
    const eim_ByteImage y(yImageA);
    const eim_UVByteImage uv(uvImageA);
    return import(y, uv);
  }
  resetLayout();
  static_cast<eim_Image&>(*yImagePtrE) = yImageA;
  static_cast<eim_Image&>(*uvImagePtrE) = uvImageA;
  determineLog2SizeRatio();
  return *this;
}

eim_SegmLCByteImage& eim_SegmLCByteImage::import(const eim_RGBByteImage& rgbA, const eim_YuvSampleType& sampleTypeA) {
  if (viewsPlanes(rgbA, *this)) {
    const eim_RGBByteImage aside(rgbA);
    return import(aside, sampleTypeA);
  }
  int32 remembered = log2SizeRatioE;
  assignColour(rgbA);
  log2SizeRatio(remembered, sampleTypeA);
  return *this;
}

void eim_SegmLCByteImage::copyAligned(int32 xA, int32 yA, const eim_SegmLCByteImage& yuvImageA,
                                      const ets_IntRect& sectionA, ets_IntRect& outRectA) {
  if (&yuvImageA == this) throw ert_Error("eim_SegmLCByteImage::%s destination and source is the same image", kAlignedSig);
  const int32 r = log2SizeRatioE;
  if (yuvImageA.log2SizeRatioE != r) {
    throw ert_Error("eim_SegmLCByteImage::%s log2SizeRatios of src and dst image are different, %d versus %d",
                    kAlignedSig, yuvImageA.log2SizeRatioE, r);
  }
  for (const eim_SegmLCByteImage* image : {&yuvImageA, static_cast<const eim_SegmLCByteImage*>(this)}) {
    if (!image->isConsistent()) {
      throw ert_Error("eim_SegmLCByteImage::%s size of uvImage is not consistent with size of yImage: %dx%d versus "
                      "%dx%d",
                      kAlignedSig, image->uvImagePtrE->width(), image->uvImagePtrE->height(), image->width(),
                      image->height());
    }
  }
  if (((xA >> r) << r) != xA || ((yA >> r) << r) != yA) {
    throw ert_Error("eim_SegmLCByteImage::%s (%d,%d) is not an aligned position, it is not a starting position for a "
                    "color pixel, but is a position somewhere inside of a color pixel. Pasting to this position would "
                    "result in a loss of color information. For this you must use the copy function. ",
                    kAlignedSig, xA, yA);
  }
  const int32 rx1 = std::max(sectionA.vecMin.x, 0), ry1 = std::max(sectionA.vecMin.y, 0);
  const int32 rx2 = std::min(sectionA.vecMax.x, yuvImageA.width()), ry2 = std::min(sectionA.vecMax.y, yuvImageA.height());
  if (rx2 <= rx1 || ry2 <= ry1) {
    throw ert_Error("eim_SegmLCByteImage::%s intersection of rectangle with image is empty: sectionA [%d,%d,%d,%d], "
                    "yuvImageA %dx%d ",
                    kAlignedSig, sectionA.vecMin.x, sectionA.vecMin.y, sectionA.vecMax.x, sectionA.vecMax.y,
                    yuvImageA.width(), yuvImageA.height());
  }
  const int64 sx1 = static_cast<int64>(rx1) + yuvImageA.uvOffsetXE, sy1 = static_cast<int64>(ry1) + yuvImageA.uvOffsetYE;
  const int32 ux1 = static_cast<int32>(sx1 >> r), uy1 = static_cast<int32>(sy1 >> r);
  const int32 uw = ceilShift(static_cast<int64>(rx2) + yuvImageA.uvOffsetXE, r) - ux1;
  const int32 uh = ceilShift(static_cast<int64>(ry2) + yuvImageA.uvOffsetYE, r) - uy1;
  const int32 cx1 = xA >> r, cy1 = yA >> r;
  const int64 cx2 = static_cast<int64>(cx1) + uw, cy2 = static_cast<int64>(cy1) + uh;
  if (cx1 < 0 || cy1 < 0 || cx2 > uvImagePtrE->width() || cy2 > uvImagePtrE->height()) {
    throw ert_Error("eim_SegmLCByteImage::%s uv-rectangle is [%d,%d,%lld,%lld] but uv-image has size %dx%d", kAlignedSig,
                    cx1, cy1, static_cast<long long>(cx2), static_cast<long long>(cy2), uvImagePtrE->width(),
                    uvImagePtrE->height());
  }
  // A source attached to this image's planes had its chroma rows read
  // after the rows above them were pasted over: it is pasted from an own
  // copy.
  if (sharesPlanes(yuvImageA, *this)) {
    copyAligned(xA, yA, eim_SegmLCByteImage(yuvImageA), sectionA, outRectA);
    return;
  }
  for (int32 j = 0; j < uh; ++j) {
    const ebs_UV* src = yuvImageA.uvImagePtrE->row(uy1 + j) + ux1;
    std::copy(src, src + uw, uvImagePtrE->row(cy1 + j) + cx1);
  }
  const int64 x1 = xA + (sx1 - (static_cast<int64>(ux1) << r)), y1 = yA + (sy1 - (static_cast<int64>(uy1) << r));
  outRectA = ets_IntRect(static_cast<int32>(x1), static_cast<int32>(y1), static_cast<int32>(x1 + (rx2 - rx1)),
                         static_cast<int32>(y1 + (ry2 - ry1)));
  yImagePtrE->copy(outRectA.vecMin.x, outRectA.vecMin.y, *yuvImageA.yImagePtrE, ets_IntRect(rx1, ry1, rx2, ry2));
}

// ---- chroma resampling

void eim_SegmLCByteImage::downsampleBy2(const eim_UVByteImage& srcA, eim_UVByteImage& dstA,
                                        const eim_YuvSampleType& typeA) {
  halvePlane(srcA, dstA, typeA, kDownUvSig);
}

void eim_SegmLCByteImage::upsampleBy2(const eim_UVByteImage& srcA, eim_UVByteImage& dstA,
                                      const eim_YuvSampleType& typeA) {
  doublePlane(srcA, dstA, typeA, kUpUvSig);
}

void eim_SegmLCByteImage::downsampleBy2(const eim_ByteImage& srcA, eim_ByteImage& dstA, const eim_YuvSampleType& typeA) {
  halvePlane(srcA, dstA, typeA,
             "eim_SegmLCByteImage::downsampleBy2( const eim_ByteImage&, eim_ByteImage&, const eim_YuvSampleType& )");
}

void eim_SegmLCByteImage::upsampleBy2(const eim_ByteImage& srcA, eim_ByteImage& dstA, const eim_YuvSampleType& typeA) {
  doublePlane(srcA, dstA, typeA,
              "eim_SegmLCByteImage::upsampleBy2( const eim_ByteImage&, eim_ByteImage&, const eim_YuvSampleType& )");
}

void eim_SegmLCByteImage::log2SizeRatio(int32 ratioA, const eim_YuvSampleType& sampleTypeA) {
  checkRatio(ratioA);
  eim_UVByteImage& uv = *uvImagePtrE;
  if (size() == 0 || uv.size() == 0) {
    log2SizeRatioE = ratioA;
    return;
  }
  const int32 current = log2SizeRatioE;
  determineLog2SizeRatio();
  const int32 r = log2SizeRatioE;
  if (ratioA == r) return;
  const int32 n = ratioA > r ? ratioA - r : r - ratioA;
  if (!validType(sampleTypeA)) {
    log2SizeRatioE = current;
    if (n == 1) {
      throw ert_Error("eim_SegmLCByteImage::log2SizeRatio( int32, const eim_YuvSampleType& ): undefined UV sample type");
    }
    throw ert_Error("%s: undefined UV sample type", ratioA > r ? kDownUvSig : kUpUvSig);
  }
  // Offsets below 0 would drop cells before the doubled plane's start: the
  // new plane would be filled from before it. Refused before anything
  // changes. (Offsets of 0 or more always find their cells: the ratio just
  // recomputed makes the plane cover the offset luminance.)
  if (ratioA < r && (uvOffsetXE < 0 || uvOffsetYE < 0)) {
    log2SizeRatioE = current;
    throw ert_Error("%s: uv offsets (%d,%d) below 0", kRatioSig, uvOffsetXE, uvOffsetYE);
  }
  log2SizeRatioE = ratioA;
  const int32 oldW = uv.width(), oldH = uv.height();
  typedef void (*Step)(const eim_UVByteImage&, eim_UVByteImage&, const eim_YuvSampleType&);
  const Step halve = &eim_SegmLCByteImage::downsampleBy2;
  const Step twice = &eim_SegmLCByteImage::upsampleBy2;
  if (ratioA > r) {
    resampleChain(uv, n, sampleTypeA, halve);
    if (uv.width() != uvWidth() || uv.height() != uvHeight()) {
      throw ert_Error("%s: downsampled uv image size %dx%d is different from %dx%d : something is wrong ", kRatioSig,
                      uv.width(), uv.height(), uvWidth(), uvHeight());
    }
    return;
  }
  const int64 wantW = static_cast<int64>(oldW) << n, wantH = static_cast<int64>(oldH) << n;
  auto checkDoubled = [&](const eim_UVByteImage& planeA) {
    if (planeA.width() != wantW || planeA.height() != wantH) {
      throw ert_Error("%s: upsampled uv image size %dx%d is different from %lldx%lld : something is wrong ", kRatioSig,
                      planeA.width(), planeA.height(), static_cast<long long>(wantW), static_cast<long long>(wantH));
    }
  };
  const bool exact = uvOffsetXE == 0 && uvOffsetYE == 0 && (static_cast<int64>(oldW) << r) == width() &&
                     (static_cast<int64>(oldH) << r) == height();
  if (exact) {
    resampleChain(uv, n, sampleTypeA, twice);
    checkDoubled(uv);
    return;
  }
  // Offsets or a plane larger than the luminance: doubled whole, every step
  // with the given filter, then the cells before the new phase are dropped.
  eim_UVByteImage a, b;
  eim_UVByteImage* last = &a;
  eim_UVByteImage* next = &b;
  upsampleBy2(uv, *last, sampleTypeA);
  for (int32 i = 1; i < n; ++i) {
    upsampleBy2(*last, *next, sampleTypeA);
    std::swap(last, next);
  }
  const eim_UVByteImage& doubledPlane = *last;
  checkDoubled(doubledPlane);
  const int32 dropX = uvOffsetXE >> ratioA, dropY = uvOffsetYE >> ratioA;
  uvOffsetXE &= (1 << ratioA) - 1;
  uvOffsetYE &= (1 << ratioA) - 1;
  const int32 w = uvWidth(), h = uvHeight();
  uv.size(w, h);
  for (int32 j = 0; j < h; ++j) {
    const ebs_UV* from = doubledPlane.row(j + dropY) + dropX;
    std::copy(from, from + w, uv.row(j));
  }
}

void eim_SegmLCByteImage::downsampleBy2(const eim_SegmLCByteImage& srcA, const eim_YuvSampleType& sampleTypeA) {
  // Source planes viewing this image's blocks: read from a copy.
  if (viewsPlanes(srcA, *this)) {
    const eim_SegmLCByteImage aside(srcA);
    downsampleBy2(aside, sampleTypeA);
    return;
  }
  const int32 r = srcA.log2SizeRatioE;
  log2SizeRatioE = r;
  uvOffsetXE = srcA.uvOffsetXE;
  uvOffsetYE = srcA.uvOffsetYE;
  if (uvOffsetXE == 0 && uvOffsetYE == 0) {
    downsampleBy2(*srcA.yImagePtrE, *yImagePtrE, sampleTypeA);
    downsampleBy2(*srcA.uvImagePtrE, *uvImagePtrE, sampleTypeA);
    return;
  }
  // A chroma phase cannot be halved: the chroma goes to full size first
  // and comes back to the source's ratio with offsets 0.
  static_cast<eim_Image&>(*yImagePtrE) = *srcA.yImagePtrE;
  static_cast<eim_Image&>(*uvImagePtrE) = *srcA.uvImagePtrE;
  log2SizeRatio(0, eim_UV_SAMPLE_FAST);
  downsampleBy2(*srcA.yImagePtrE, *yImagePtrE, sampleTypeA);
  if (sampleTypeA == eim_UV_SAMPLE_FAST) {
    eim_UVByteImage half;
    downsampleBy2(*uvImagePtrE, half, sampleTypeA);
    *uvImagePtrE = half;
  } else {
    downsampleBy2(*uvImagePtrE, *uvImagePtrE, sampleTypeA);
  }
  log2SizeRatio(r, eim_UV_SAMPLE_FAST);
}

void eim_SegmLCByteImage::upsampleBy2(const eim_SegmLCByteImage& srcA, const eim_YuvSampleType& sampleTypeA) {
  if (viewsPlanes(srcA, *this)) {
    const eim_SegmLCByteImage aside(srcA);
    upsampleBy2(aside, sampleTypeA);
    return;
  }
  const int32 r = srcA.log2SizeRatioE, offsetX = srcA.uvOffsetXE, offsetY = srcA.uvOffsetYE;
  // The ratio change at the end refuses a source ratio outside its bound;
  // refused here, before the ratio above it (r + 1 overflowed on the
  // largest int32) is formed and before anything changes.
  checkRatio(r);
  upsampleBy2(*srcA.yImagePtrE, *yImagePtrE, sampleTypeA);
  log2SizeRatioE = r + 1;
  uvOffsetXE = 2 * offsetX;
  uvOffsetYE = 2 * offsetY;
  static_cast<eim_Image&>(*uvImagePtrE) = *srcA.uvImagePtrE;
  log2SizeRatio(r, sampleTypeA);
}

void eim_SegmLCByteImage::sampleHeightDownBy2(const eim_SegmLCByteImage& srcA, eim_SegmLCByteImage& dstA) const {
  const char* sig = "eim_SegmLCByteImage::sampleHeightDownBy2( const eim_SegmLCByteImage&, eim_SegmLCByteImage& )";
  checkFullChroma(*this, srcA, dstA, sig);
  if (dstA.width() != srcA.width() || 2 * static_cast<int64>(dstA.height()) > srcA.height()) {
    throw ert_RangeError("%s: destination %dx%d does not take pairs of rows of source %dx%d", sig, dstA.width(),
                         dstA.height(), srcA.width(), srcA.height());
  }
  auto rows = [&](const auto& srcPlaneA, auto& dstPlaneA) {
    const int64 n = static_cast<int64>(srcPlaneA.widthE) * sizeof(*srcPlaneA.data);
    for (int32 y = 0; y < dstPlaneA.heightE; ++y) {
      const uint8* a = reinterpret_cast<const uint8*>(srcPlaneA.row(2 * y));
      const uint8* b = reinterpret_cast<const uint8*>(srcPlaneA.row(2 * y + 1));
      uint8* o = reinterpret_cast<uint8*>(dstPlaneA.row(y));
      for (int64 i = 0; i < n; ++i) o[i] = static_cast<uint8>((a[i] + b[i] + 1) >> 1);
    }
  };
  rows(*srcA.yImagePtrE, *dstA.yImagePtrE);
  rows(*srcA.uvImagePtrE, *dstA.uvImagePtrE);
}

void eim_SegmLCByteImage::sampleWidthDownBy2(const eim_SegmLCByteImage& srcA, eim_SegmLCByteImage& dstA) const {
  const char* sig = "eim_SegmLCByteImage::sampleWidthDownBy2( const eim_SegmLCByteImage&, eim_SegmLCByteImage& )";
  checkFullChroma(*this, srcA, dstA, sig);
  if (dstA.height() != srcA.height() || 2 * static_cast<int64>(dstA.width()) > srcA.width()) {
    throw ert_RangeError("%s: destination %dx%d does not take pairs of columns of source %dx%d", sig, dstA.width(),
                         dstA.height(), srcA.width(), srcA.height());
  }
  auto columns = [&](const auto& srcPlaneA, auto& dstPlaneA) {
    const int32 C = sizeof(*srcPlaneA.data);
    for (int32 y = 0; y < dstPlaneA.heightE; ++y) {
      const uint8* s = reinterpret_cast<const uint8*>(srcPlaneA.row(y));
      uint8* o = reinterpret_cast<uint8*>(dstPlaneA.row(y));
      for (int32 x = 0; x < dstPlaneA.widthE; ++x) {
        for (int32 c = 0; c < C; ++c) {
          o[x * C + c] = static_cast<uint8>((s[2 * x * C + c] + s[(2 * x + 1) * C + c] + 1) >> 1);
        }
      }
    }
  };
  columns(*srcA.yImagePtrE, *dstA.yImagePtrE);
  columns(*srcA.uvImagePtrE, *dstA.uvImagePtrE);
}

int32 eim_maxUVDiff(const eim_SegmLCByteImage& aA, const eim_SegmLCByteImage& bA, ets_Int2DVec& posA) {
  const char* sig = "int32 eim_maxUVDiff( const eim_SegmLCByteImage&, const eim_SegmLCByteImage&, ets_Int2DVec& )";
  if (aA.width() != bA.width() || aA.height() != bA.height()) {
    throw ert_Error("%s: image sizes must be equal, but they are %dx%d versus %dx%d", sig, aA.width(), aA.height(),
                    bA.width(), bA.height());
  }
  // Each pixel reads its chroma cell through the image's own layout: a
  // layout whose last cell lies outside the plane (a plane smaller than the
  // layout asks, a negative offset, a ratio beyond the shift) would read past
  // it. A larger plane is only read in part, as the layout says.
  for (const eim_SegmLCByteImage* image : {&aA, &bA}) {
    if (!chromaCovers(*image)) {
      throw ert_Error("%s: uv image size %dx%d does not cover image size %dx%d", sig, image->uvImage().width(),
                      image->uvImage().height(), image->width(), image->height());
    }
  }
  int32 best = 0;
  ets_Int2DVec pos(0, 0);
  for (int32 y = 0; y < aA.height(); ++y) {
    for (int32 x = 0; x < aA.width(); ++x) {
      const ebs_UV& a = chromaAt(aA, x, y);
      const ebs_UV& b = chromaAt(bA, x, y);
      int32 d = std::abs(a.u - b.u) + std::abs(a.v - b.v);
      if (d > best) {
        best = d;
        pos = ets_Int2DVec(x, y);
      }
    }
  }
  posA = pos;
  return best;
}

// ---- section copy, paste and rescaling

namespace {

const char kPasteSig[] = "copy( int32, int32, const eim_Image&, const ets_IntRect&, const eim_YuvSampleType& ): ";

// A rectangle clipped to 0 ... widthA x 0 ... heightA, in int64 so that
// shifted corners of far sections cannot overflow; inverted ones are empty.
struct Span {
  Span(int64 x1A, int64 y1A, int64 x2A, int64 y2A, int64 widthA, int64 heightA)
      : x1(std::max<int64>(x1A, 0)),
        y1(std::max<int64>(y1A, 0)),
        x2(std::min<int64>(x2A, widthA)),
        y2(std::min<int64>(y2A, heightA)) {}
  bool empty() const { return x2 <= x1 || y2 <= y1; }
  int32 width() const { return static_cast<int32>(x2 - x1); }
  int32 height() const { return static_cast<int32>(y2 - y1); }
  ets_IntRect rect() const {
    return ets_IntRect(static_cast<int32>(x1), static_cast<int32>(y1), static_cast<int32>(x2), static_cast<int32>(y2));
  }
  int64 x1, y1, x2, y2;
};

Span clipped(const ets_IntRect& rectA, const eim_Image& imageA) {
  return Span(rectA.vecMin.x, rectA.vecMin.y, rectA.vecMax.x, rectA.vecMax.y, imageA.width(), imageA.height());
}

const eim_SegmLCByteImage* asLumaChroma(const eim_Image& imageA) {
  if (!imageA.isA(eim_classIdOf(eim_CID_SegmLCByteImage))) return nullptr;
  return dynamic_cast<const eim_SegmLCByteImage*>(&imageA);
}

// Whether imageA is one of the planes imageB holds, or an image holding one
// of them (attached to the same planes), or one whose planes view their
// blocks.
bool sharesPlanes(const eim_Image& imageA, const eim_SegmLCByteImage& imageB) {
  const eim_Image* y = &imageB.yImage();
  const eim_Image* uv = &imageB.uvImage();
  if (&imageA == y || &imageA == uv) return true;
  const eim_SegmLCByteImage* other = asLumaChroma(imageA);
  return other != nullptr && (&other->yImage() == y || &other->uvImage() == uv || viewsPlanes(imageA, imageB));
}

// Whether pixels of imageA (either plane of a luminance-chrominance image,
// or a gray, chroma or colour image's pixels) lie in the block of one of
// imageB's planes, imageA not being imageB: a view borrowing them, which
// sizing imageB frees and writing it overwrites while still to be read.
bool viewsPlanes(const eim_Image& imageA, const eim_SegmLCByteImage& imageB) {
  if (&imageA == &imageB) return false;
  auto inB = [&](const auto& storeA) {
    return pixelsInBlock(imageB.yImage(), storeA) || pixelsInBlock(imageB.uvImage(), storeA);
  };
  if (const eim_SegmLCByteImage* lc = asLumaChroma(imageA)) return inB(lc->yImage()) || inB(lc->uvImage());
  bool in = false;
  eim_withPixels<uint8, ebs_UV, ebs_RGB>(imageA, [&](const auto& storeA) { in = inB(storeA); });
  return in;
}

// Calls fA with a copy of imageA, a gray, colour or luminance-chrominance
// image; false (fA not called) for other images.
template <class F>
bool withCopyOf(const eim_Image& imageA, F fA) {
  if (eim_pixelStoreOf<uint8>(imageA) != nullptr) {
    eim_ByteImage aside;
    static_cast<eim_Image&>(aside) = imageA;
    fA(aside);
    return true;
  }
  if (eim_pixelStoreOf<ebs_RGB>(imageA) != nullptr) {
    const eim_RGBByteImage aside(imageA);
    fA(aside);
    return true;
  }
  if (const eim_SegmLCByteImage* lc = asLumaChroma(imageA)) {
    const eim_SegmLCByteImage aside(*lc);
    fA(aside);
    return true;
  }
  return false;
}

// The paste writes chroma cell for pixel: both planes must be of one size.
void checkFullSize(const eim_SegmLCByteImage& imageA) {
  if (imageA.uvImage().width() != imageA.width() || imageA.uvImage().height() != imageA.height()) {
    throw ert_Error("eim_SegmLCByteImage::%s uvImage has different size than yImage: %dx%d versus %dx%d", kPasteSig,
                    imageA.uvImage().width(), imageA.uvImage().height(), imageA.width(), imageA.height());
  }
}

// One axis of the bilinear pass: the first neighbour, its partner's weight,
// and whether the first stands alone (the last sample, or the only one).
struct Tap {
  int32 index;
  float weight;
  bool alone;
};

// Positions from 0 by repeated addition of the step; a neighbour beyond
// the last sample is never read: the last sample is used alone, as the
// weight 1 on it would give.
std::vector<Tap> taps(int32 countA, int32 sourceA) {
  std::vector<Tap> out(static_cast<size_t>(countA));
  float step = eim_internal::rescaleStep(countA, sourceA);
  float f = 0;
  for (int32 i = 0; i < countA; ++i, f += step) {
    int32 i0 = ebs_truncToInt32(f);
    float next = f + 1;
    int32 i1 = ebs_truncToInt32(next);
    float weight = i0 != i1 ? next - static_cast<float>(i1) : 0.0f;
    bool alone = static_cast<int64>(i0) + 1 >= sourceA;
    out[static_cast<size_t>(i)] = Tap{std::clamp(i0, 0, sourceA - 1), weight, alone};
  }
  return out;
}

// value = ( 1 − wy )( a ( 1 − wx ) + b wx ) + wy ( c ( 1 − wx ) + d wx ) in
// single precision, truncated and clamped, per channel of each pixel.
template <class P>
void bilinearPlane(const eim_PixelStore<P>& srcA, eim_PixelStore<P>& dstA, const std::vector<Tap>& xsA,
                   const std::vector<Tap>& ysA) {
  const int32 C = sizeof(P);
  for (int32 j = 0; j < dstA.heightE; ++j) {
    const Tap& ty = ysA[static_cast<size_t>(j)];
    const uint8* top = reinterpret_cast<const uint8*>(srcA.row(ty.index));
    const uint8* bottom = ty.alone ? top : reinterpret_cast<const uint8*>(srcA.row(ty.index + 1));
    uint8* out = reinterpret_cast<uint8*>(dstA.row(j));
    for (int32 i = 0; i < dstA.widthE; ++i) {
      const Tap& tx = xsA[static_cast<size_t>(i)];
      const int64 at = static_cast<int64>(tx.index) * C;
      for (int32 c = 0; c < C; ++c) {
        auto along = [&](const uint8* rowA) {
          if (tx.alone) return static_cast<float>(rowA[at + c]);
          return static_cast<float>(rowA[at + c]) * (1 - tx.weight) + static_cast<float>(rowA[at + C + c]) * tx.weight;
        };
        float value = ty.alone ? along(top) : (1 - ty.weight) * along(top) + ty.weight * along(bottom);
        out[static_cast<int64>(i) * C + c] = static_cast<uint8>(std::clamp(ebs_truncToInt32(value), 0, 255));
      }
    }
  }
}

}  // namespace

void eim_SegmLCByteImage::copy(const eim_Image& imageA, const ets_IntRect& sectionA) {
  const char* sig = "eim_SegmLCByteImage::copy( const eim_Image&, const ets_IntRect& )";
  if (&imageA == this) throw ert_Error("%s: destination and source is the same image", sig);
  // A source on this image's own planes (attached to them too, or one of
  // them) was resized by this image's sizing before its section was read:
  // the copy held rows of the reshaped planes. The section comes from an
  // own copy of the source.
  if (const eim_SegmLCByteImage* lumaChroma = asLumaChroma(imageA); lumaChroma && sharesPlanes(imageA, *this)) {
    copy(eim_SegmLCByteImage(*lumaChroma), sectionA);
    return;
  }
  if (&imageA == &yImage()) {
    copy(eim_ByteImage(*yImagePtrE), sectionA);
    return;
  }
  // A gray or colour image viewing a plane's block: the same.
  if (viewsPlanes(imageA, *this) && withCopyOf(imageA, [&](const eim_Image& asideA) { copy(asideA, sectionA); })) {
    return;
  }
  const Span section = clipped(sectionA, imageA);
  const eim_SegmLCByteImage* source = asLumaChroma(imageA);
  // A source ratio outside the layout's bound has no consistent chroma:
  // below 0 it sent the paste below back into this copy without end, and
  // above 63 the cell phase shifted past int64. Refused before any write.
  auto refuseInconsistent = [&] {
    throw ert_Error("%s: size of uvImage is not consistent with size of yImage: %dx%d versus %dx%d", sig,
                    source->uvImagePtrE->width(), source->uvImagePtrE->height(), source->width(), source->height());
  };
  if (source != nullptr && (source->log2SizeRatioE < 0 || source->log2SizeRatioE > kMaxRatio)) refuseInconsistent();
  if (source != nullptr && source->log2SizeRatioE > 0) {
    // A section that misses a subsampled source has no first chroma cell
    // to move (its cell indices would come from an empty rectangle, outside
    // the source): it gives an empty image. Every other source reaches the
    // paste below, which refuses a section sharing nothing with it.
    if (section.empty()) {
      resetLayout();
      size(0, 0);
      return;
    }
    const int32 r = source->log2SizeRatioE;
    const int64 startX = section.x1 + source->uvOffsetXE, startY = section.y1 + source->uvOffsetYE;
    log2SizeRatioE = r;
    uvOffsetXE = static_cast<int32>(startX & ((int64(1) << r) - 1));
    uvOffsetYE = static_cast<int32>(startY & ((int64(1) << r) - 1));
    size(section.width(), section.height());
    for (int32 j = 0; j < section.height(); ++j) {
      const uint8* from = source->yImagePtrE->row(static_cast<int32>(section.y1) + j) + section.x1;
      std::copy(from, from + section.width(), yImagePtrE->row(j));
    }
    // The chroma cells below rest on the source's chroma size; the luminance
    // (read from the source's own luminance bounds) is already copied, and
    // stays so on this refusal.
    if (!source->isConsistent()) refuseInconsistent();
    const int32 cellX = static_cast<int32>(startX >> r), cellY = static_cast<int32>(startY >> r);
    eim_UVByteImage& uv = *uvImagePtrE;
    for (int32 j = 0; j < uv.height(); ++j) {
      const ebs_UV* from = source->uvImagePtrE->row(cellY + j) + cellX;
      std::copy(from, from + uv.width(), uv.row(j));
    }
    return;
  }
  resetLayout();
  // An empty section sizes the image 0 x 0 before the paste refuses it.
  int32 w = section.empty() ? 0 : section.width(), h = section.empty() ? 0 : section.height();
  // The paste may refuse before it writes: a plane that takes a new block
  // (uninitialised memory) is set to black first, a kept plane keeps its
  // pixels. With the layout reset both planes are w x h.
  bool freshY = yImagePtrE->takesNewBlock(w, h), freshUV = uvImagePtrE->takesNewBlock(w, h);
  size(w, h);
  if (freshY) yImagePtrE->fill(0);
  if (freshUV) uvImagePtrE->fill(ebs_UV(128, 128));
  copy(0, 0, imageA, section.rect(), eim_UV_SAMPLE_FAST);
}

void eim_SegmLCByteImage::copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA,
                               const eim_YuvSampleType& sampleTypeA) {
  if (imageA.size() == 0) return;
  if (&imageA == this) throw ert_Error("eim_SegmLCByteImage::%s destination and source is the same image", kPasteSig);
  if (log2SizeRatioE != 0) {
    throw ert_Error("eim_SegmLCByteImage::%s log2SizeRatioE != 0, do 'log2SizeRatio( 0 )' first!", kPasteSig);
  }
  checkFullSize(*this);
  // A source attached to this image's planes had its chroma rows read
  // after the rows above them were pasted over (a paste a few rows down
  // repeated the first rows): it is pasted from an own copy.
  if (asLumaChroma(imageA) != nullptr && sharesPlanes(imageA, *this)) {
    copy(xA, yA, eim_SegmLCByteImage(*asLumaChroma(imageA)), sectionA, sampleTypeA);
    return;
  }
  // A gray or colour image viewing a plane's block: pasted over pixels
  // still to be read. From a copy.
  if (viewsPlanes(imageA, *this) &&
      withCopyOf(imageA, [&](const eim_Image& asideA) { copy(xA, yA, asideA, sectionA, sampleTypeA); })) {
    return;
  }
  const int64 dx = static_cast<int64>(sectionA.vecMin.x) - xA, dy = static_cast<int64>(sectionA.vecMin.y) - yA;
  const Span target(xA, yA, static_cast<int64>(sectionA.vecMax.x) - dx, static_cast<int64>(sectionA.vecMax.y) - dy,
                    width(), height());
  Span source = clipped(sectionA, imageA);
  source.x1 = std::max(source.x1, target.x1 + dx);
  source.y1 = std::max(source.y1, target.y1 + dy);
  source.x2 = std::min(source.x2, target.x2 + dx);
  source.y2 = std::min(source.y2, target.y2 + dy);
  if (source.empty()) {
    throw ert_Error("eim_SegmLCByteImage::%s no section shared by destination and source rectangle", kPasteSig);
  }
  const int32 toX = static_cast<int32>(source.x1 - dx), toY = static_cast<int32>(source.y1 - dy);
  const int32 w = source.width(), h = source.height();
  const int32 fromX = static_cast<int32>(source.x1), fromY = static_cast<int32>(source.y1);
  const eim_SegmLCByteImage* lumaChroma = asLumaChroma(imageA);
  if (imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
    yImagePtrE->copy(toX, toY, imageA, source.rect());
    for (int32 j = 0; j < h; ++j) std::fill_n(uvImagePtrE->row(toY + j) + toX, w, ebs_UV(128, 128));
    return;
  }
  if (imageA.isA(eim_classIdOf(eim_CID_RGBByteImage))) {
    if (const eim_PixelStore<ebs_RGB>* colour = eim_pixelStoreOf<ebs_RGB>(imageA)) {
      for (int32 j = 0; j < h; ++j) {
        const ebs_RGB* from = colour->row(fromY + j) + fromX;
        uint8* y = yImagePtrE->row(toY + j) + toX;
        ebs_UV* uv = uvImagePtrE->row(toY + j) + toX;
        for (int32 i = 0; i < w; ++i) eim_rgbToYuv(from[i], y[i], uv[i]);
      }
      return;
    }
  } else if (lumaChroma != nullptr && lumaChroma->log2SizeRatioE == 0) {
    checkFullSize(*lumaChroma);
    yImagePtrE->copy(toX, toY, *lumaChroma->yImagePtrE, source.rect());
    for (int32 j = 0; j < h; ++j) {
      const ebs_UV* from = lumaChroma->uvImagePtrE->row(fromY + j) + fromX;
      std::copy(from, from + w, uvImagePtrE->row(toY + j) + toX);
    }
    return;
  } else if (lumaChroma != nullptr) {
    // Subsampled chroma: the section keeps its cells, then comes to full
    // size by the caller's filter.
    eim_SegmLCByteImage section;
    section.copy(imageA, source.rect());
    section.log2SizeRatio(0, sampleTypeA);
    copy(toX, toY, section, ets_IntRect(0, 0, section.width(), section.height()), eim_UV_SAMPLE_FAST);
    return;
  }
  throw ert_Error("eim_SegmLCByteImage::%s instance of imageA '%s' is not handled", kPasteSig, imageA.classId().name);
}

eim_SegmLCByteImage& eim_SegmLCByteImage::work(const char* sigA) {
  eim_SegmLCByteImage* work = dynamic_cast<eim_SegmLCByteImage*>(workImagePtrE.get());
  if (work == nullptr) throw ert_Error("%s: there is no luminance-chrominance work image (rescale makes it)", sigA);
  return *work;
}

int32 eim_SegmLCByteImage::sampleHeightDown(int32 heightA) {
  return sampleDown(heightA, true, "eim_SegmLCByteImage::sampleHeightDown( int32 )");
}

int32 eim_SegmLCByteImage::sampleWidthDown(int32 widthA) {
  return sampleDown(widthA, false, "eim_SegmLCByteImage::sampleWidthDown( int32 )");
}

int32 eim_SegmLCByteImage::sampleDown(int32 leastA, bool rowsA, const char* sigA) {
  if (log2SizeRatioE != 0 || uvOffsetXE != 0 || uvOffsetYE != 0) {
    throw ert_Error("%s: uvOffsets and logSizeRatio must be zero\n", sigA);
  }
  eim_SegmLCByteImage& w = work(sigA);
  // A target below 1 would halve a plane of no rows without end.
  const int64 least = std::max(leastA, 1);
  int32 n = rowsA ? w.height() : w.width();
  if (n < 2 * least) return 0;
  // The halvings alternate between the work image and this one.
  int32 dropped = 0, bit = 1, k = 0;
  for (;;) {
    if (n & 1) dropped += bit;
    n >>= 1;
    eim_SegmLCByteImage& from = k % 2 == 0 ? w : *this;
    eim_SegmLCByteImage& to = k % 2 == 0 ? *this : w;
    if (rowsA) {
      to.size(w.width(), n);
      sampleHeightDownBy2(from, to);
    } else {
      to.size(n, w.height());
      sampleWidthDownBy2(from, to);
    }
    ++k;
    if (2 * least > n) break;
    bit *= 2;
  }
  if (k & 1) w = *this;
  return dropped;
}

ets_IntRect eim_SegmLCByteImage::rescale(const eim_Image& imageA, int32 widthA, int32 heightA) {
  return rescale(imageA, ets_IntRect(0, 0, imageA.width(), imageA.height()), widthA, heightA);
}

ets_IntRect eim_SegmLCByteImage::rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA,
                                         int32 heightA) {
  const char* sig = "eim_SegmLCByteImage::rescale( const eim_Image&, const ets_IntRect&, int32, int32 )";
  if (imageA.imageType() != eim_SEGM_LC_BYTE_IMAGE) throw ert_Error("%s: only color image types are supported", sig);
  const int64 sectionW = static_cast<int64>(sectionA.vecMax.x) - sectionA.vecMin.x;
  const int64 sectionH = static_cast<int64>(sectionA.vecMax.y) - sectionA.vecMin.y;
  // Negative targets would halve without end; an inverted section has no
  // pixels.
  if (widthA < 0 || heightA < 0 || sectionW < 0 || sectionH < 0) {
    throw ert_RangeError("%s: negative target size %d x %d or inverted section", sig, widthA, heightA);
  }
  // The halvings and the bilinear pass work on full chroma: this image
  // is sized with ratio and offsets 0, the work image brought to them.
  if (sectionW == 0 || sectionH == 0 || widthA == 0 || heightA == 0) {
    resetLayout();
    size(0, 0);
    return sectionA;
  }
  ets_IntRect result(sectionA);
  if (workImagePtrE.isNull() || workImagePtrE->imageType() != eim_SEGM_LC_BYTE_IMAGE) {
    workImagePtrE.create(eim_SEGM_LC_BYTE_IMAGE);
  }
  eim_SegmLCByteImage& w = work(sig);
  // The section is taken before this image's layout changes: a subsampled
  // image rescaled onto itself was read with ratio 0 over its smaller
  // chroma plane, refused, and left with that inconsistent layout.
  w.copy(imageA, sectionA);
  w.log2SizeRatio(0, eim_UV_SAMPLE_FAST);
  resetLayout();
  // Only a subsampled source copies a section that misses it, as an empty
  // image; the copy refuses that section of any other source.
  if (w.size() == 0) {
    size(0, 0);
    return sectionA;
  }
  if (widthA < sectionW) result.vecMax.x = sectionA.vecMax.x - sampleWidthDown(widthA);
  if (heightA < sectionH) result.vecMax.y = sectionA.vecMax.y - sampleHeightDown(heightA);
  if (w.width() == widthA && w.height() == heightA) {
    *this = w;
    return result;
  }
  bilinear(w, widthA, heightA);
  return result;
}

void eim_SegmLCByteImage::bilinear(const eim_SegmLCByteImage& workA, int32 widthA, int32 heightA) {
  size(widthA, heightA);
  const std::vector<Tap> xs = taps(widthA, workA.width()), ys = taps(heightA, workA.height());
  bilinearPlane(*workA.yImagePtrE, *yImagePtrE, xs, ys);
  bilinearPlane(*workA.uvImagePtrE, *uvImagePtrE, xs, ys);
}
