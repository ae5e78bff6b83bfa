/*
 * Stores each kernel's amplitudes at a reduced resolution and assembles a jet on demand by
 * interpolating at the requested position. init sets the sizes and parameters, the caller then
 * fills the kernel images, and initLevels must follow before cue may be used. Both cue overloads
 * walk the levels from fine to coarse, fill one shared work jet and normalise it, so the next call
 * overwrites the jet returned before. Copying and reading rebuild the levels instead of
 * transferring them.
 */
#include "Kernel/common/src/GaborCue/abspyrcueimg.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/phase_internal.h"
#include "Kernel/common/src/GaborCue/pyramid_internal.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kAbsPyrCueImgVersion = 100;

// Bilinear in single precision with the image's grouping.
inline float bilinear(const float* pA, int32 wA, int32 x0A, int32 y0A, int32 x1A, int32 y1A, float fxA, float fyA) {
  // The fractions weight the x1 column and the y1 row, so with both at zero the result is the
  // value at (x0, y0).
  return (pA[y1A * wA + x1A] * fxA + pA[y1A * wA + x0A] * (1.0f - fxA)) * fyA +
         (pA[y0A * wA + x1A] * fxA + pA[y0A * wA + x0A] * (1.0f - fxA)) * (1.0f - fyA);
}

// round(vA * 256) (ties to even) modulo periodA, in double: no undefined
// conversion for any finite position.
int32 fixed256(float vA, int32 periodA) {
  double r = std::fmod(std::nearbyint(static_cast<double>(vA) * 256.0), static_cast<double>(periodA));
  // fmod keeps the sign of its first argument. For -0.5 and a period of 2048 it yields -128, which
  // becomes 1920, that is pixel 7.5 of an image 8 wide.
  if (r < 0) r += periodA;
  return static_cast<int32>(r);
}

}  // namespace

egc_AbsPyrCueImg::egc_AbsPyrCueImg(const egc_AbsPyrCueImg& imageA) : ert_RefCounted(), evc_CueImage() {
  operator=(imageA);
}

egc_AbsPyrCueImg::egc_AbsPyrCueImg(const ebs_Object& objectA) : ert_RefCounted(), evc_CueImage() {
  operator=(objectA);
}

ebs_Object& egc_AbsPyrCueImg::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_AbsPyrCueImg);
  return operator=(static_cast<const egc_AbsPyrCueImg&>(objectA));
}

evc_CueImage& egc_AbsPyrCueImg::operator=(const evc_CueImage& cueImageA) {
  operator=(static_cast<const ebs_Object&>(cueImageA));
  return *this;
}

egc_AbsPyrCueImg& egc_AbsPyrCueImg::operator=(const egc_AbsPyrCueImg& imageA) {
  if (&imageA == this) return *this;
  init(imageA.widthE, imageA.heightE, imageA.gaborParam());
  // init sized the array from the parameters, but the source's array is public and may have
  // another length, so its own count is taken.
  imageArrE.size(imageA.imageArrE.size());
  for (int32 i = 0; i < imageArrE.size(); ++i) imageArrE[i] = imageA.imageArrE[i];
  subPixelE = imageA.subPixelE;
  if (imageA.readyE) initLevels();
  return *this;
}

const ebs_ClassId& egc_AbsPyrCueImg::classId() const { return egc_classIdOf(egc_CID_AbsPyrCueImg); }

void egc_AbsPyrCueImg::init(int32 widthA, int32 heightA, const egc_GaborParam& gaborParamA) {
  // A set without kernels (a new image's) counts as sorted, so such images
  // can be copied and read back.
  if (!gaborParamA.sortedE && gaborParamA.size() > 0) {
    throw ert_Error("void egc_AbsPyrCueImg::init( int32 widthA, int32 heightA, const egc_GaborParam& gaborParamA ): "
                    "gabor parameters must be sorted for this cue image");
  }
  // Reads stay refused until initLevels has run on the new kernel images.
  readyE = false;
  widthE = widthA;
  heightE = heightA;
  workCueE.gaborParamE = gaborParamA;
  workCueE.size(gaborParamA.size());
  imageArrE.size(gaborParamA.size());
  // Masking wraps correctly for a power-of-two width only: with width 8, -1 becomes 7 and 8
  // becomes 0. The same mask serves y, so the image has to be square.
  maskE = widthA - 1;
}

// Groups the kernel images by level; entry l counts those with side width >> l. Counts of 2, 0 and
// 3 mean images 0 and 1 are full size and images 2 to 4 quarter size. Readers run one index
// through all levels, which is why the parameters must be sorted. An image without kernels raises
// no error here but stays unreadable.
void egc_AbsPyrCueImg::initLevels() {
  static const char kSig[] = "void egc_AbsPyrCueImg::initLevels()";
  readyE = false;
  int32 n = imageArrE.size();
  if (n == 0) {
    levelSizeArrE.size(0);
    return;
  }
  egc_internal::buildLevels(kSig, widthE, heightE, imageArrE, levelSizeArrE);
  // Reads write one jet entry per kernel image.
  if (workCueE.size() != n) {
    throw ert_Error("%s: %i kernel images for %i jet entries cannot be read", kSig, n, workCueE.size());
  }
  // Remembered so that requireLevels can notice a width changed after this point.
  levelsWidthE = widthE;
  readyE = true;
}

void egc_AbsPyrCueImg::requireLevels(const char* sigA) const {
  // The width and its mask are public: set after initLevels past the
  // width its kernel images were laid out for, the reads went past them
  // (and 256 x width passed int32).
  // So are the kernel images, the level counts and the jet: one resized or
  // dropped after initLevels was read past its end.
  if (!readyE || widthE < 1 || widthE != levelsWidthE || maskE != widthE - 1 ||
      !egc_internal::levelsHold(widthE, imageArrE, levelSizeArrE, workCueE.size())) {
    throw ert_Error("%s: the image holds no jets", sigA);
  }
}

// Without sub-pixel precision the position is rounded and passed to the integer overload.
// Otherwise it is wrapped in units of 1/256 pixel and interpolated at every level that holds
// kernels.
const evc_Cue& egc_AbsPyrCueImg::cue(float xA, float yA) const {
  static const char kSig[] = "const evc_Cue& egc_AbsPyrCueImg::cue( float xA, float yA ) const";
  requireLevels(kSig);
  if (!std::isfinite(xA) || !std::isfinite(yA)) throw ert_Error("%s: position ( %g, %g ) is not finite", kSig, xA, yA);
  if (!subPixelE) {
    return cue(static_cast<int16>(egc_internal::nearestPixel16(xA)), static_cast<int16>(egc_internal::nearestPixel16(yA)));
  }
  int32 x = fixed256(xA, 256 * widthE);
  int32 y = fixed256(yA, 256 * widthE);
  int32 j = 0;
  for (int32 l = 0; l < levelSizeArrE.size(); ++l) {
    if (levelSizeArrE[l] == 0) continue;
    // A pixel of level l covers 2^(l + 8) units. Position 5.5 is 1408 units; at level 1 the shift
    // is 9, so x0 = 2 with remainder 384 and fx = 0.75, which matches 5.5 / 2 = 2.75.
    int32 shift = l + 8;
    int32 scale = 1 << shift;
    float inv = 1.0f / static_cast<float>(scale);
    float fx = static_cast<float>(x & (scale - 1)) * inv;
    float fy = static_cast<float>(y & (scale - 1)) * inv;
    int32 wl = widthE >> l;
    int32 x0 = x >> shift;
    int32 y0 = y >> shift;
    int32 x1 = (x0 + 1) & (wl - 1);
    int32 y1 = (y0 + 1) & (wl - 1);
    for (int32 g = 0; g < levelSizeArrE[l]; ++g, ++j) {
      workCueE[j] = bilinear(imageArrE[j].data, wl, x0, y0, x1, y1, fx, fy);
    }
  }
  workCueE.normalize();
  return workCueE;
}

const evc_Cue& egc_AbsPyrCueImg::cue(int16 xA, int16 yA) const {
  requireLevels("const evc_Cue& egc_AbsPyrCueImg::cue( int16 xA, int16 yA ) const");
  int32 x = xA & maskE;
  int32 y = yA & maskE;
  int32 levels = levelSizeArrE.size();
  // Neighbours wrap only when the position lies in the last column or row
  // of the coarsest level; otherwise level 1 takes the parity shortcut.
  int32 coarse = levels - 1;
  int32 wc = widthE >> coarse;
  // The test at the coarsest level also covers the finer ones. With width 8 and three levels, x
  // from 4 upwards counts as wrapping, which includes x = 6 and 7, where level 1 has no right
  // neighbour in its row.
  bool wraps = ((x >> coarse) == wc - 1) || ((y >> coarse) == wc - 1);
  int32 j = 0;
  for (int32 g = 0; g < levelSizeArrE[0]; ++g, ++j) workCueE[j] = imageArrE[j].data[y * widthE + x];
  for (int32 l = 1; l < levels; ++l) {
    if (levelSizeArrE[l] == 0) continue;
    int32 wl = widthE >> l;
    int32 x0 = x >> l;
    int32 y0 = y >> l;
    if (l == 1 && !wraps) {
      int32 b = y0 * wl + x0;
      bool xOdd = (x & 1) != 0;
      bool yOdd = (y & 1) != 0;
      for (int32 g = 0; g < levelSizeArrE[l]; ++g, ++j) {
        const float* q = imageArrE[j].data + b;
        // At level 1 a whole-pixel position falls on a sample or halfway between two, so the
        // weights are 0 or 0.5. For x = 5 the mean of columns 2 and 3 is taken; if both
        // coordinates are odd, the mean of four samples. The neighbours are read unmasked, so this
        // branch depends on wraps being false.
        float v = q[0];
        if (xOdd && yOdd) {
          v = (((q[1] + q[wl]) + q[0]) + q[wl + 1]) * 0.25f;
        } else if (xOdd) {
          v = (q[1] + q[0]) * 0.5f;
        } else if (yOdd) {
          v = (q[wl] + q[0]) * 0.5f;
        }
        workCueE[j] = v;
      }
      continue;
    }
    int32 scale = 1 << l;
    float inv = 1.0f / static_cast<float>(scale);
    // The low l bits give the fraction: x = 5 at level 2 gives x0 = 1 and fx = 0.25.
    float fx = static_cast<float>(x & (scale - 1)) * inv;
    float fy = static_cast<float>(y & (scale - 1)) * inv;
    int32 x1 = (x0 + 1) & (wl - 1);
    int32 y1 = (y0 + 1) & (wl - 1);
    for (int32 g = 0; g < levelSizeArrE[l]; ++g, ++j) {
      workCueE[j] = bilinear(imageArrE[j].data, wl, x0, y0, x1, y1, fx, fy);
    }
  }
  // Comes after the last level because the jet's length depends on all its entries.
  workCueE.normalize();
  return workCueE;
}

bool egc_AbsPyrCueImg::isCompatible(const ebs_ClassId& cueClassIdA) const {
  return cueClassIdA.isA(egc_classIdOf(egc_CID_AbsCue));
}

const ebs_ClassId& egc_AbsPyrCueImg::collectionClassId() const { return egc_classIdOf(egc_CID_AbsHomCueArr); }

evc_CueCollection& egc_AbsPyrCueImg::extractCues(const ege_Cluster2D& clusterA,
                                                 evc_CueCollection& outCueCollectionA) const {
  if (!outCueCollectionA.isA(egc_classIdOf(egc_CID_AbsHomCueArr))) {
    throw ert_Error("evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& "
                    "outCueCollectionA ) const: cannot store cues in '%s'",
                    outCueCollectionA.classId().name);
  }
  egc_AbsHomCueArr& out = static_cast<egc_AbsHomCueArr&>(outCueCollectionA);
  out.size(clusterA.size(), gaborParam());
  // Each jet must be stored before the next read, as cue reuses one work jet. The collection is
  // resized beforehand, so an exception from a read leaves it resized and only partly filled.
  for (int32 i = 0; i < clusterA.size(); ++i) out.cue(i, static_cast<const egc_AbsCue&>(cue(clusterA[i])));
  return outCueCollectionA;
}

esm_OutStream& egc_AbsPyrCueImg::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAbsPyrCueImgVersion, false);
  evc_internal::writeField(outA, "width =  ", widthE);
  evc_internal::writeField(outA, "height = ", heightE);
  egc_internal::writeKey(outA, "gabor param = ");
  gaborParam().write(outA);
  egc_internal::endLine(outA);
  evc_internal::writeField(outA, "sub pixel precision = ", subPixelE);
  egc_internal::writeKey(outA, "float image arr:\n");
  for (int32 i = 0; i < imageArrE.size(); ++i) imageArrE[i].write(outA);
  return outA;
}

esm_InStream& egc_AbsPyrCueImg::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAbsPyrCueImgVersion, false);
  // Everything is read into a temporary, so a failure on the way leaves this image's sizes,
  // parameters and kernel images as they were.
  egc_AbsPyrCueImg stored;
  int32 width = 0;
  int32 height = 0;
  evc_internal::readField(inA, "width =", width);
  evc_internal::readField(inA, "height =", height);
  egc_GaborParam param;
  egc_internal::expectKey(inA, "gabor param =");
  param.read(inA);
  evc_internal::readField(inA, "sub pixel precision =", stored.subPixelE);
  int32 k = param.size();
  // Checked before init, which sizes the arrays from these values. No image count is stored, so
  // the parameter set decides how many kernel images follow.
  if (!egc_internal::storedPyramidSidesFit(k, width, height)) {
    throw ert_Error("esm_InStream& egc_AbsPyrCueImg::read( esm_InStream& inA ):\n%i kernels for a %i x %i image", k,
                    width, height);
  }
  stored.init(width, height, param);
  egc_internal::expectKey(inA, "float image arr:");
  for (int32 i = 0; i < k; ++i) stored.imageArrE[i].read(inA);
  // The level layout is not in the stream and is derived from the images just read. The assignment
  // below derives it again for this object.
  stored.initLevels();
  operator=(stored);
  return inA;
}
