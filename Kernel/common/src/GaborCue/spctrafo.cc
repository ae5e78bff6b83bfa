/*
 * Computes Gabor responses at a pixel as integer dot products of 8-bit image sections with
 * quantised kernels, at the pyramid level each kernel has picked. init builds the kernels and
 * padKernels lays them out in rows padded to eight; cue and amplitudes then go through
 * dotProducts, which copies a section when position, level or size changes. cue also turns the
 * level responses to the full-resolution pixel and fills jetE, which the next cue overwrites.
 * Cache slots are keyed by kernel and section corner, not by image, so a new image needs init or
 * resetCache first.
 */
#include "Kernel/common/src/GaborCue/spctrafo.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/phase_internal.h"
#include "Kernel/common/src/GaborCue/spcdot_internal.h"
#include "Kernel/common/src/Image/pixelimage.h"

namespace {

// Periodic wrap by modulo, on a non-empty extent only.
int32 wrap(int32 vA, int32 extentA) {
  // The remainder takes the sign of vA: -3 on an extent of 10 gives -3, then 7.
  int32 r = vA % extentA;
  return r < 0 ? r + extentA : r;
}

// The row stride of padded sections and kernels: whole groups of eight.
int32 paddedStride(int32 sizeA) { return (sizeA + 7) & ~7; }

typedef void (*DotPair)(const int16*, const int16*, const int16*, int32, int32&, int32&);

// The choice is made at the first call and kept. Both forms give the same bits, so it affects
// speed and not results.
DotPair dotPair() {
#if defined(__x86_64__)
  static const DotPair chosen = [] {
    // Fills the data that __builtin_cpu_supports reads; needed in case the first call comes from a
    // static initialiser that runs before the runtime has done so.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &egc_internal::spcDotPairAvx2 : &egc_internal::spcDotPair;
  }();
  return chosen;
#else
  return &egc_internal::spcDotPair;
#endif
}

// The 8-bit pixels of a section of srcA (checked by the caller: at most
// as large as the image) from (xA, yA) on, wrapping around the image, as
// int16 rows of strideA.
void copySection(const uint8* srcA, int32 wA, int32 hA, int32 xA, int32 yA, int32 widthA, int32 heightA,
                 int32 strideA, int16* outA) {
  int32 x0 = wrap(xA, wA);
  int32 y = wrap(yA, hA);
  // A width of 5 from x = -2 on a 10 pixel row gives x0 = 8 and first = 2: columns 0 and 1 come
  // from pixels 8 and 9, columns 2 to 4 from row[c - 10], pixels 0 to 2.
  int32 first = widthA < wA - x0 ? widthA : wA - x0;  // columns before the wrap
#if defined(__SSE2__)
  const int64 total = static_cast<int64>(wA) * hA;
  const __m128i zero = _mm_setzero_si128();
#endif
  for (int32 r = 0; r < heightA; ++r) {
    const uint8* row = srcA + static_cast<int64>(y) * wA + x0;
    int16* out = outA + static_cast<int64>(r) * strideA;
    int32 c = 0;
#if defined(__SSE2__)
    // Eight at a time while the read stays in the image and the write in
    // the row; lanes past the wrap are written again below, lanes past the
    // width land in the padding.
    const int64 rowStart = static_cast<int64>(y) * wA + x0;
    for (; c < first && c + 8 <= strideA && rowStart + c + 8 <= total; c += 8) {
      __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + c));
      // Interleaving with zero widens without a sign: a pixel of 200 stays 200 and does not become
      // -56.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), _mm_unpacklo_epi8(bytes, zero));
    }
#endif
    for (; c < first; ++c) out[c] = row[c];
    for (c = first; c < widthA; ++c) out[c] = row[c - wA];
    // A section is no higher than the image, so the rows pass the bottom edge at most once.
    if (++y == hA) y = 0;
  }
}

ebs_Complex times(const ebs_Complex& aA, const ebs_Complex& bA) {
  return ebs_Complex(aA.re * bA.re - aA.im * bA.im, aA.re * bA.im + aA.im * bA.re);
}

}  // namespace

egc_SpcTrafo::egc_SpcTrafo(const egc_SpcTrafo& trafoA) : ert_RefCounted(), ebs_Object() { operator=(trafoA); }

egc_SpcTrafo::egc_SpcTrafo(const ebs_Object& objectA) : ert_RefCounted(), ebs_Object() { operator=(objectA); }

ebs_Object& egc_SpcTrafo::operator=(const ebs_Object& objectA) {
  // Tested before the static_cast, so an object of another class throws and leaves the target
  // unchanged.
  if (!objectA.isA(classId())) {
    throw ert_Error("ebs_Object& egc_SpcTrafo::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, classId().name);
  }
  return operator=(static_cast<const egc_SpcTrafo&>(objectA));
}

egc_SpcTrafo& egc_SpcTrafo::operator=(const egc_SpcTrafo& trafoA) {
  if (&trafoA == this) return *this;
  imageWidthE = trafoA.imageWidthE;
  kernelArrE.size(trafoA.kernelArrE.size());
  for (int32 i = 0; i < kernelArrE.size(); ++i) kernelArrE[i] = trafoA.kernelArrE[i];
  // Must follow the kernel copies, since offsets and padded coefficients are derived from them.
  // jetE is not assigned here; init sizes it, and checkRange compares that size with the kernel
  // count.
  padKernels();
  // The cache is not taken over, and the responses it holds are of the
  // kernels just replaced: a slot hit answered with them.
  resetCache();
  return *this;
}

bool egc_SpcTrafo::operator==(const ebs_Object& objectA) const {
  return objectA.isA(classId()) && static_cast<const egc_SpcTrafo&>(objectA).imageWidthE == imageWidthE;
}

const ebs_ClassId& egc_SpcTrafo::classId() const { return egc_classIdOf(egc_CID_SpcTrafo); }

esm_OutStream& egc_SpcTrafo::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  throw ert_NotImplementedError("esm_OutStream& egc_SpcTrafo::write( esm_OutStream& ) const: function is not available");
}

esm_InStream& egc_SpcTrafo::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  throw ert_NotImplementedError("esm_InStream& egc_SpcTrafo::read( esm_InStream& ): function is not available");
}

void egc_SpcTrafo::free() {
  kernelArrE.free();
  // With no kernels left this empties the offsets and both padded buffers too.
  padKernels();
  imageWidthE = 0;
  cachePosArrE.free();
  cacheResponseArrE.free();
}

// Drops the width and the cache slots but keeps kernels and padded layout, so an init with the
// same arguments need not rebuild them. Caching stays off until cacheSize is called again.
void egc_SpcTrafo::reset() {
  imageWidthE = 0;
  cachePosArrE.free();
  cacheResponseArrE.free();
}

// Sets up one kernel per wave vector and sizes the jet to match. It has to succeed before cue or
// amplitudes can answer for these parameters.
void egc_SpcTrafo::init(const egc_GaborParam& gaborParamA, int32 imageWidthA, int32 maxLevelA) {
  int32 n = gaborParamA.size();
  if (gaborParamA.sigmaArrE.size() < n || gaborParamA.precisionArrE.size() < n) {
    throw ert_Error("void egc_SpcTrafo::init( const egc_GaborParam& gaborParamA, int32 imageWidthA, int32 maxLevelA "
                    "): the parameters hold %i wave vectors but %i sigmas and %i precisions",
                    n, gaborParamA.sigmaArrE.size(), gaborParamA.precisionArrE.size());
  }
  imageWidthE = imageWidthA;
  // The same family on the next image of the same width keeps its kernels
  // and their layout.
  bool rebuilt = n != kernelArrE.size() || static_cast<size_t>(n) != paddedOffsetArrE.size();
  kernelArrE.size(n);
  try {
    for (int32 i = 0; i < n; ++i) {
      // create returns true when it built something. The |= evaluates it for every kernel, where a
      // short-circuit || would skip the rest after the first rebuilt one.
      rebuilt |= kernelArrE[i].create(gaborParamA.kArrE[i], gaborParamA.sigmaArrE[i], gaborParamA.precisionArrE[i],
                                      imageWidthA, maxLevelA);
    }
  } catch (...) {
    // An offset count that differs from the kernel count makes checkRange throw, and makes the
    // next init count as rebuilt even if its create calls all return false.
    paddedOffsetArrE.clear();  // no jets from a half-built family; the next init lays it out anew
    throw;
  }
  jetE.gaborParamE = gaborParamA;
  jetE.size(n);
  if (rebuilt) padKernels();
  // Runs even when the kernels were kept: a cached response from the previous image would match by
  // position alone.
  resetCache();
}

// Gives each kernel two blocks in one array, the real part and then the imaginary part, with rows
// widened to a multiple of eight. A first kernel of size 5 has stride 8 and count 40: real at 0,
// imaginary at 40, next kernel at 80. Must run after a change of kernels, as dotProducts reads
// this copy and not the kernel images.
void egc_SpcTrafo::padKernels() {
  int32 n = kernelArrE.size();
  paddedOffsetArrE.resize(static_cast<size_t>(n));
  size_t total = 0;
  size_t largest = 0;
  for (int32 i = 0; i < n; ++i) {
    size_t count = static_cast<size_t>(kernelArrE[i].size()) * static_cast<size_t>(paddedStride(kernelArrE[i].size()));
    paddedOffsetArrE[static_cast<size_t>(i)] = static_cast<int32>(total);
    total += 2 * count;
    // Both parts are multiplied with the same section, so the shared section buffer needs the
    // largest single count, not twice that.
    if (count > largest) largest = count;
  }
  paddedKernelArrE.assign(total, 0);
  for (int32 i = 0; i < n; ++i) {
    const egc_SpcKernel& kernel = kernelArrE[i];
    int32 size = kernel.size();
    int32 stride = paddedStride(size);
    int16* re = paddedKernelArrE.data() + paddedOffsetArrE[static_cast<size_t>(i)];
    int16* im = re + static_cast<int64>(size) * stride;
    for (int32 r = 0; r < size; ++r) {
      for (int32 c = 0; c < size; ++c) {
        re[r * stride + c] = kernel.realImageE.data[r * size + c];
        im[r * stride + c] = kernel.imagImageE.data[r * size + c];
      }
    }
  }
  // Columns past a kernel's width are 0: whatever a section holds there adds nothing.
  paddedSectionE.assign(largest, 0);
}

// Sets the number of cache slots; a negative number counts as 0, which turns caching off. An
// unchanged number returns early and keeps the cached responses, while a new one empties every
// slot.
void egc_SpcTrafo::cacheSize(int32 sizeA) {
  if (sizeA < 0) sizeA = 0;
  if (sizeA == cachePosArrE.size()) return;
  cachePosArrE.size(sizeA);
  cacheResponseArrE.size(sizeA);
  resetCache();
}

void egc_SpcTrafo::resetCache() {
  for (int32 s = 0; s < cachePosArrE.size(); ++s) resetCache(s);
}

void egc_SpcTrafo::resetCache(int32 slotA) {
  if (slotA < 0 || slotA >= cachePosArrE.size()) return;
  ets_Int2DVecArr& positions = cachePosArrE[slotA];
  // Wrapped section corners are 0 or more, so (-1, -1) matches no request. The responses can stay,
  // as they are read after a position match.
  for (int32 i = 0; i < positions.size(); ++i) positions[i] = ets_Int2DVec(-1, -1);
}

// Fills sectionE with tightly packed rows, apart from the padded buffer that dotProducts uses. The
// source is checked before sectionE is resized, so a refused call leaves the old section in place.
void egc_SpcTrafo::copyImageSection(const eim_Image& srcImageA, int32 xA, int32 yA, int32 widthA, int32 heightA) {
  const uint8* src = sectionSource(srcImageA, widthA, heightA);
  sectionE.size(widthA, heightA);
  copySection(src, srcImageA.width(), srcImageA.height(), xA, yA, widthA, heightA, widthA, sectionE.data);
}

// Establishes what copySection relies on: 8-bit pixels, a section no larger than the image, so
// that one wrap per direction is enough, and a non-empty image, so that wrap does not divide by 0.
const uint8* egc_SpcTrafo::sectionSource(const eim_Image& srcImageA, int32 widthA, int32 heightA) {
  const eim_PixelStore<uint8>* src = eim_pixelStoreOf<uint8>(srcImageA);
  if (src == nullptr) throw ert_Error("egc_SpcTrafo::copyImageSection(): srcImage must be an 8-bit image");
  int32 w = srcImageA.width();
  int32 h = srcImageA.height();
  if (heightA > h || widthA > w) {
    throw ert_Error("egc_SpcTrafo::copyImageSection(): dstImage must not be larger than srcImage");
  }
  if (w < 1 || h < 1 || widthA < 0 || heightA < 0) {
    throw ert_Error("egc_SpcTrafo::copyImageSection(): empty source or negative section");
  }
  return src->data;
}

// Requires jet, padded layout and kernels to agree in number, which keeps the later indexing in
// bounds. A countA of 0 passes.
void egc_SpcTrafo::checkRange(const eim_PyramidalImage& pyramidA, int32 beginA, int32 countA,
                              const char* sigA) const {
  int32 n = kernelArrE.size();
  if (beginA < 0 || countA < 0 || static_cast<int64>(beginA) + countA > n || jetE.size() != n ||
      paddedOffsetArrE.size() != static_cast<size_t>(n)) {
    // The last kernel is formed in int64: at the ends of int32 it overflowed.
    throw ert_RangeError("%s: kernels %i .. %lld outside the %i kernels set up", sigA, beginA,
                         static_cast<long long>(beginA) + countA - 1, n);
  }
  if (pyramidA.width() < 1 || pyramidA.height() < 1) throw ert_Error("%s: the pyramid is empty", sigA);
}

// lastA names the corner, level and size of the section now in paddedSectionE, so successive
// kernels that share them reuse one copy. The buffer belongs to the object: two threads must not
// run this on the same transform at once.
void egc_SpcTrafo::dotProducts(int32 iA, int32 x0A, int32 y0A, const eim_PyramidalImage& pyramidA, int32 (&lastA)[4],
                               int32& reA, int32& imA) {
  const egc_SpcKernel& kernel = kernelArrE[iA];
  int32 level = kernel.levelE;
  int32 size = kernel.size();
  int32 stride = paddedStride(size);
  if (!(lastA[0] == x0A && lastA[1] == y0A && lastA[2] == level && lastA[3] == size)) {
    const eim_Image& image = pyramidA.image(level);
    copySection(sectionSource(image, size, size), image.width(), image.height(), x0A, y0A, size, size, stride,
                paddedSectionE.data());
    lastA[0] = x0A;
    lastA[1] = y0A;
    lastA[2] = level;
    lastA[3] = size;
  }
  const int16* re = paddedKernelArrE.data() + paddedOffsetArrE[static_cast<size_t>(iA)];
  // The stride is a multiple of 8, and so is count, as the dot product requires; the imaginary
  // block starts count entries after the real one.
  int32 count = size * stride;
  // Pixels reach 255 and create keeps coefficients within 8388608 / samples, so a sum stays within
  // 255 * 8388608 = 2139095040, below 2^31.
  dotPair()(paddedSectionE.data(), re, re + count, count, reA, imA);
}

// Returns the response before the phase factors are applied. Pixels of one block of 2^level share
// it, so the cache may serve them all: at level 2, x = 12 to 15 all give level column 3.
ebs_Complex egc_SpcTrafo::levelResponse(int32 iA, int32 xA, int32 yA, const eim_PyramidalImage& pyramidA,
                                        int32 slotA, int32 (&lastA)[4]) {
  static const char kSig[] = "egc_SpcTrafo::cue()";
  const egc_SpcKernel& kernel = kernelArrE[iA];
  int32 level = kernel.levelE;
  int32 size = kernel.size();
  int32 half = size / 2;
  int32 wl = pyramidA.width() >> level;
  int32 hl = pyramidA.height() >> level;
  if (wl < 1 || hl < 1) throw ert_Error("%s: the image is less than a pixel wide at level %i", kSig, level);
  // Centres the odd square on the level pixel: size 5 at column 0 starts at -2, which wraps to 8
  // on a level 10 wide.
  int32 x0 = wrap((xA >> level) - half, wl);
  int32 y0 = wrap((yA >> level) - half, hl);
  bool cached = slotA >= 0 && slotA < cachePosArrE.size();
  if (cached) {
    ets_Int2DVecArr& positions = cachePosArrE[slotA];
    ebs_ComplexArr& responses = cacheResponseArrE[slotA];
    // On the first use of a slot, or after the number of kernels changed, both arrays are resized
    // together and the positions marked empty.
    if (positions.size() != kernelArrE.size()) {
      positions.size(kernelArrE.size());
      responses.size(kernelArrE.size());
      for (int32 i = 0; i < positions.size(); ++i) positions[i] = ets_Int2DVec(-1, -1);
    }
    if (positions[iA].x == x0 && positions[iA].y == y0) return responses[iA];
    positions[iA] = ets_Int2DVec(x0, y0);
  }
  int32 re = 0;
  int32 im = 0;
  dotProducts(iA, x0, y0, pyramidA, lastA, re, im);
  // factorE undoes the quantisation of the coefficients.
  ebs_Complex response(static_cast<float>(re) * kernel.factorE, static_cast<float>(im) * kernel.factorE);
  if (cached) cacheResponseArrE[slotA][iA] = response;
  return response;
}

const egc_APhCue& egc_SpcTrafo::cue(int32 xA, int32 yA, const eim_PyramidalImage& pyramidA, int32 beginA,
                                    int32 countA, int32 slotA) {
  checkRange(pyramidA, beginA, countA,
             "const egc_APhCue& egc_SpcTrafo::cue( int32 xA, int32 yA, const eim_PyramidalImage& pyramidA, int32 "
             "beginA, int32 countA, int32 slotA )");
  // Wrapping first makes the position non-negative, which the shifts and the masks below rely on.
  int32 x = wrap(xA, pyramidA.width());
  int32 y = wrap(yA, pyramidA.height());
  int32 n = kernelArrE.size();
  // Entries outside the requested range are cleared here and after the main loop, so no values of
  // an earlier call remain in the jet.
  for (int32 i = 0; i < beginA; ++i) jetE[i] = ebs_AbsPhase();
  // Built kernels have a size of at least 1, so the 0 in the last place forces the first copy.
  // Being local, the key cannot match a section from an earlier call or image.
  int32 last[4] = {0, 0, 0, 0};
  for (int32 i = beginA; i < beginA + countA; ++i) {
    const egc_SpcKernel& kernel = kernelArrE[i];
    ebs_Complex response = levelResponse(i, x, y, pyramidA, slotA, last);
    int32 m = (1 << kernel.levelE) - 1;
    // Turns the response from the block centre to the pixel. At level 2, x = 13 has offset 1 in
    // its block, -0.5 from the centre 1.5, so this factor turns by -0.5 * k.x; the y table turns
    // the opposite way.
    response = times(response, kernel.xPhaseArrE[x & m]);
    response = times(response, kernel.yPhaseArrE[y & m]);
    jetE[i] = ebs_AbsPhase(ebs_magnitude(response), ebs_Phase(response));
  }
  for (int32 i = beginA + countA; i < n; ++i) jetE[i] = ebs_AbsPhase();
  return jetE;
}

// Takes the responses at the nearest pixel and accounts for the fractional rest in the phases
// alone; amplitudes remain those of that pixel.
const egc_APhCue& egc_SpcTrafo::cue(const eim_PyramidalImage& pyramidA, float xA, float yA, int32 beginA,
                                    int32 countA, int32 slotA) {
  if (!std::isfinite(xA) || !std::isfinite(yA)) {
    throw ert_Error("const egc_APhCue& egc_SpcTrafo::cue( const eim_PyramidalImage& pyramidA, float xA, float yA, "
                    "int32 beginA, int32 countA, int32 slotA ): position ( %g, %g ) is not finite",
                    xA, yA);
  }
  int32 ix = egc_internal::nearestPixel16(xA);
  int32 iy = egc_internal::nearestPixel16(yA);
  float dx = xA - static_cast<float>(ix);
  float dy = yA - static_cast<float>(iy);
  cue(ix, iy, pyramidA, beginA, countA, slotA);
  if (dx == 0.0f && dy == 0.0f) return jetE;
  for (int32 i = beginA; i < beginA + countA; ++i) {
    const ets_Float2DVec& k = kernelArrE[i].kE;
    // The minus sign before k.y follows the direction of the y phase table.
    uint16 shift = egc_internal::phaseUnits(k.x * dx - k.y * dy);
    // The cast keeps the sum modulo 65536: 65000 + 1000 gives 464.
    jetE[i].phase.code = static_cast<uint16>(jetE[i].phase.code + shift);
  }
  return jetE;
}

const egc_APhCue& egc_SpcTrafo::normCue(const eim_PyramidalImage& pyramidA, float xA, float yA, int32 slotA) {
  cue(pyramidA, xA, yA, 0, kernelArrE.size(), slotA);
  float s = jetE.absEnergy();
  // Amplitudes whose float energy overflows (a family of tiny sigma and large
  // precision) were all zeroed by the scale 1 / inf: the jet's own
  // normalisation sums them in double there.
  if (std::isinf(s)) {
    jetE.normalize();
    return jetE;
  }
  // An energy of 0 leaves the jet as it is, since the scale would divide by 0. An energy of 4
  // gives a scale of 0.5.
  if (s > 0.0f) {
    float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(s)));
    for (int32 i = 0; i < jetE.size(); ++i) jetE[i].abs *= scale;
  }
  return jetE;
}

// Writes countA values, with ampsA[0] for kernel beginA, and leaves jetE and the cache slots
// untouched. The phase steps of cue are left out because factors of unit length do not change a
// magnitude.
void egc_SpcTrafo::amplitudes(float* ampsA, const eim_PyramidalImage& pyramidA, int32 beginA, int32 countA, float xA,
                              float yA) {
  static const char kSig[] =
      "void egc_SpcTrafo::amplitudes( float* ampsA, const eim_PyramidalImage& pyramidA, int32 beginA, int32 countA, "
      "float xA, float yA )";
  checkRange(pyramidA, beginA, countA, kSig);
  if (!std::isfinite(xA) || !std::isfinite(yA)) throw ert_Error("%s: position ( %g, %g ) is not finite", kSig, xA, yA);
  int32 x = wrap(egc_internal::nearestPixel16(xA), pyramidA.width());
  int32 y = wrap(egc_internal::nearestPixel16(yA), pyramidA.height());
  int32 last[4] = {0, 0, 0, 0};
  for (int32 j = 0; j < countA; ++j) {
    const egc_SpcKernel& kernel = kernelArrE[beginA + j];
    int32 level = kernel.levelE;
    int32 half = kernel.size() / 2;
    int32 wl = pyramidA.width() >> level;
    int32 hl = pyramidA.height() >> level;
    if (wl < 1 || hl < 1) throw ert_Error("%s: the image is less than a pixel wide at level %i", kSig, level);
    int32 re = 0;
    int32 im = 0;
    dotProducts(beginA + j, wrap((x >> level) - half, wl), wrap((y >> level) - half, hl), pyramidA, last, re, im);
    float fr = static_cast<float>(re);
    float fi = static_cast<float>(im);
    double root = std::sqrt(static_cast<double>(fr) * fr + static_cast<double>(fi) * fi);
    ampsA[j] = static_cast<float>(root) * kernel.factorE;
  }
}
