/*
 * Holds one amplitude-and-phase image per Gabor kernel, each at full or power-of-two reduced
 * resolution, and computes a normalised jet for a pixel on demand. init sets the shape and
 * parameters, the caller fills kernelImageArrE, and initLevels then derives the level counts and
 * integer phase offsets that cue needs. cue refuses to read until that has succeeded. It builds
 * every jet in the shared scratchCueE, so a returned reference holds its values only until the
 * next call, and concurrent calls on one image would overwrite each other. Derived data is not
 * stored: copying and reading rebuild it through initLevels.
 */
#include "Kernel/common/src/GaborCue/aphpyrcueimg.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/jetscale_internal.h"
#include "Kernel/common/src/GaborCue/phase_internal.h"
#include "Kernel/common/src/GaborCue/pyramid_internal.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kAPhPyrCueImgVersion = 100;

// Keeps the low 16 bits as a signed value, which turns a phase difference into its shortest way
// round the circle: 65000 - 100 = 64900 becomes -636.
inline int32 signed16(int32 vA) { return static_cast<int16>(static_cast<uint16>(vA)); }

}  // namespace

egc_APhPyrCueImg::egc_APhPyrCueImg(const egc_APhPyrCueImg& imageA) : ert_RefCounted(), evc_CueImage() {
  operator=(imageA);
}

egc_APhPyrCueImg::egc_APhPyrCueImg(const ebs_Object& objectA) : ert_RefCounted(), evc_CueImage() {
  operator=(objectA);
}

ebs_Object& egc_APhPyrCueImg::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_APhPyrCueImg);
  return operator=(static_cast<const egc_APhPyrCueImg&>(objectA));
}

evc_CueImage& egc_APhPyrCueImg::operator=(const evc_CueImage& cueImageA) {
  // The cast selects the ebs_Object overload, whose class check must pass before the downcast.
  operator=(static_cast<const ebs_Object&>(cueImageA));
  return *this;
}

egc_APhPyrCueImg& egc_APhPyrCueImg::operator=(const egc_APhPyrCueImg& imageA) {
  if (&imageA == this) return *this;
  init(imageA.widthE, imageA.heightE, imageA.gaborParam(), imageA.kOffsetArrE);
  // Sized again from the source's array, because init sized it by kernel count and the two may
  // differ.
  kernelImageArrE.size(imageA.kernelImageArrE.size());
  for (int32 i = 0; i < kernelImageArrE.size(); ++i) kernelImageArrE[i] = imageA.kernelImageArrE[i];
  // Levels are rebuilt from the copied images. A source that was not ready gives a copy that is
  // not ready either.
  if (imageA.readyE) initLevels();
  return *this;
}

const ebs_ClassId& egc_APhPyrCueImg::classId() const { return egc_classIdOf(egc_CID_APhPyrCueImg); }

// Leaves the image unreadable until the kernel images are filled and initLevels has run. Sorted
// kernels matter because cue walks them level by level with one running index.
void egc_APhPyrCueImg::init(int32 widthA, int32 heightA, const egc_GaborParam& gaborParamA,
                            const ets_Float2DVecArr& kOffsetArrA) {
  // A set without kernels (a new image's) counts as sorted, so such images
  // can be copied and read back.
  if (!gaborParamA.sortedE && gaborParamA.size() > 0) {
    throw ert_Error("void egc_APhPyrCueImg::init( int32 widthA, int32 heightA, const egc_GaborParam& gaborParamA ): "
                    "gabor parameters must be sorted for this cue image");
  }
  readyE = false;
  widthE = widthA;
  heightE = heightA;
  scratchCueE.gaborParamE = gaborParamA;
  scratchCueE.size(gaborParamA.size());
  kernelImageArrE.size(gaborParamA.size());
  kOffsetArrE = kOffsetArrA;
  // Masking equals a periodic wrap only for power-of-two widths: with width 64, -1 & 63 gives 63
  // and 64 & 63 gives 0.
  widthMaskE = widthA - 1;
}

void egc_APhPyrCueImg::initLevels() {
  static const char kSig[] = "void egc_APhPyrCueImg::initLevels()";
  readyE = false;
  int32 n = kernelImageArrE.size();
  // An image without kernels is no error here, but it stays not ready, so cue throws.
  if (n == 0) return;
  // The height takes part in no read (see read).
  egc_internal::buildLevels(kSig, widthE, widthE, kernelImageArrE, levelSizeArrE);
  // Reads take the k offset of every kernel (fewer would be read past; more
  // are kept) and write one jet entry per kernel.
  if (kOffsetArrE.size() < n || scratchCueE.size() != n) {
    throw ert_Error("%s: %i kernel images with %i k offsets and %i jet entries cannot be read", kSig, n,
                    kOffsetArrE.size(), scratchCueE.size());
  }
  int32 k = kOffsetArrE.size();
  kOffsetXArrE.size(k);
  kOffsetYArrE.size(k);
  for (int32 i = 0; i < k; ++i) {
    // Offsets become signed 16-bit phase steps per full-resolution pixel. Steps that differ by a
    // whole turn are the same phase, so the narrowing loses nothing that matters.
    kOffsetXArrE[i] = static_cast<int16>(egc_internal::phaseUnits(kOffsetArrE[i].x));
    kOffsetYArrE[i] = static_cast<int16>(egc_internal::phaseUnits(kOffsetArrE[i].y));
  }
  // Records the width the levels were built for, so that cue can detect a later change of widthE.
  levelsWidthE = widthE;
  readyE = true;
}

const evc_Cue& egc_APhPyrCueImg::cue(float xA, float yA) const {
  static const char kSig[] = "const evc_Cue& egc_APhPyrCueImg::cue( float xA, float yA ) const";
  // The width and its mask are public: set after initLevels past the
  // width its kernel images were laid out for, the reads went past them.
  // So are the kernel images, the level counts, the k offsets and the jet:
  // one resized or dropped after initLevels was read past its end.
  if (!readyE || widthE < 1 || widthE != levelsWidthE || widthMaskE != widthE - 1 ||
      !egc_internal::levelsHold(widthE, kernelImageArrE, levelSizeArrE,
                                std::min({scratchCueE.size(), kOffsetXArrE.size(), kOffsetYArrE.size()}))) {
    throw ert_Error("%s: the image holds no jets", kSig);
  }
  if (!std::isfinite(xA) || !std::isfinite(yA)) throw ert_Error("%s: position ( %g, %g ) is not finite", kSig, xA, yA);
  int32 x = egc_internal::nearestPixel16(xA) & widthMaskE;
  // y wraps with the width as well, since the kernel images are laid out as widthE by widthE.
  int32 y = egc_internal::nearestPixel16(yA) & widthMaskE;
  float sum = 0.0f;
  int32 j = 0;
  // Level 0 has full resolution, so its entries are copied without interpolation.
  for (; j < levelSizeArrE[0]; ++j) {
    const eim_AbsPhaseImage& image = kernelImageArrE[j];
    const ebs_AbsPhase& v = image.data[static_cast<int64>(y) * widthE + x];
    scratchCueE[j] = v;
    sum += v.abs * v.abs;
  }
  for (int32 l = 1; l < levelSizeArrE.size(); ++l) {
    if (levelSizeArrE[l] == 0) continue;
    int32 f = 1 << l;
    // Position inside the coarse cell. For x = 13 at level 2, f = 4, fx = 1, wx = 0.25 and the
    // left column xl is 3.
    int32 fx = x & (f - 1);
    int32 fy = y & (f - 1);
    float inv = 1.0f / static_cast<float>(f);
    float wx = static_cast<float>(fx) * inv;
    float wy = static_cast<float>(fy) * inv;
    float ux = 1.0f - wx;
    float uy = 1.0f - wy;
    int32 wl = widthE >> l;
    int32 xl = x >> l;
    int32 yl = y >> l;
    // The right and lower neighbours wrap too, so the last coarse cell blends with the first.
    int32 xl1 = (xl + 1) & (wl - 1);
    int32 yl1 = (yl + 1) & (wl - 1);
    for (int32 g = 0; g < levelSizeArrE[l]; ++g, ++j) {
      const ebs_AbsPhase* px = kernelImageArrE[j].data;
      const ebs_AbsPhase& v00 = px[yl * wl + xl];
      const ebs_AbsPhase& v01 = px[yl * wl + xl1];
      const ebs_AbsPhase& v10 = px[yl1 * wl + xl];
      const ebs_AbsPhase& v11 = px[yl1 * wl + xl1];
      int32 kx = kOffsetXArrE[j];
      int32 ky = kOffsetYArrE[j];
      // Carrier advance over one coarse cell. The shift is done unsigned because the offset may be
      // negative.
      int32 kxf = static_cast<int32>(static_cast<uint32>(kx) << l);
      int32 kyf = static_cast<int32>(static_cast<uint32>(ky) << l);
      float amplitude = wy * (ux * v10.abs + wx * v11.abs) + uy * (ux * v00.abs + wx * v01.abs);
      // Phase sums wrap modulo 65536: unsigned arithmetic, low 16 bits kept.
      int32 vyL = ky + (signed16(v00.phase.code - v10.phase.code - kyf) >> l);
      uint32 phL = v10.phase.code + static_cast<uint32>(vyL) * static_cast<uint32>(f - fy);
      int32 vyR = ky + (signed16(v01.phase.code - v11.phase.code - kyf) >> l);
      uint32 phR = v11.phase.code + static_cast<uint32>(vyR) * static_cast<uint32>(f - fy);
      // The same scheme between the two column phases, this time walking right from phL by fx
      // steps.
      int32 vx = kx + (signed16(static_cast<int32>(static_cast<uint16>(phR - phL - static_cast<uint32>(kxf)))) >> l);
      uint16 phase = static_cast<uint16>(phL + static_cast<uint32>(vx) * static_cast<uint32>(fx));
      scratchCueE[j] = ebs_AbsPhase(amplitude, ebs_Phase(phase));
      sum += amplitude * amplitude;
    }
  }
  // Only amplitudes are scaled; phases stay as interpolated. j now counts the entries of all
  // levels.
  float scale = egc_internal::unitScale(sum, j, [this](int32 iA) { return scratchCueE[iA].abs; });
  for (int32 i = 0; i < j; ++i) scratchCueE[i].abs *= scale;
  return scratchCueE;
}

bool egc_APhPyrCueImg::isCompatible(const ebs_ClassId& cueClassIdA) const {
  return cueClassIdA.isA(egc_classIdOf(egc_CID_APhCue));
}

const ebs_ClassId& egc_APhPyrCueImg::collectionClassId() const { return egc_classIdOf(egc_CID_APhHomCueArr); }

evc_CueCollection& egc_APhPyrCueImg::extractCues(const ege_Cluster2D&, evc_CueCollection&) const {
  throw ert_NotImplementedError("evc_CueCollection& egc_APhPyrCueImg::extractCues( const ege_Cluster2D& clusterA, "
                                "evc_CueCollection& outCueCollectionA ) const: function is not implemented");
}

// The number of kernel images is not written; read takes it from the Gabor parameters. The keys
// and their order must match those read expects.
esm_OutStream& egc_APhPyrCueImg::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAPhPyrCueImgVersion, false);
  evc_internal::writeField(outA, "width =  ", widthE);
  evc_internal::writeField(outA, "height = ", heightE);
  egc_internal::writeKey(outA, "gabor param = ");
  gaborParam().write(outA);
  egc_internal::endLine(outA);
  egc_internal::writeKey(outA, "k offset arr:\n");
  kOffsetArrE.write(outA);
  egc_internal::writeKey(outA, "float image arr:\n");
  for (int32 i = 0; i < kernelImageArrE.size(); ++i) kernelImageArrE[i].write(outA);
  return outA;
}

esm_InStream& egc_APhPyrCueImg::read(esm_InStream& inA) {
  static const char kSig[] = "esm_InStream& egc_APhPyrCueImg::read( esm_InStream& inA )";
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAPhPyrCueImgVersion, false);
  // Everything is parsed into a separate image and assigned last, so a failure part way leaves
  // this image's fields unchanged.
  egc_APhPyrCueImg stored;
  int32 width = 0;
  int32 height = 0;
  evc_internal::readField(inA, "width =", width);
  evc_internal::readField(inA, "height =", height);
  egc_GaborParam param;
  egc_internal::expectKey(inA, "gabor param =");
  param.read(inA);
  ets_Float2DVecArr offsets;
  egc_internal::expectKey(inA, "k offset arr:");
  offsets.read(inA);
  int32 k = param.size();
  // Reads mask both coordinates with width - 1 and index each kernel image
  // by its own side, so only the width decides what can be read: the height
  // is taken as stored.
  bool shaped = offsets.size() >= k && egc_internal::storedPyramidSidesFit(k, width, width);
  if (!shaped) {
    throw ert_Error("%s:\n%i k offsets for %i kernels of a %i x %i image", kSig, offsets.size(), k, width, height);
  }
  stored.init(width, height, param, offsets);
  egc_internal::expectKey(inA, "float image arr:");
  for (int32 i = 0; i < k; ++i) stored.kernelImageArrE[i].read(inA);
  // Must follow the pixel data, because the levels are derived from the kernel images.
  stored.initLevels();
  operator=(stored);
  return inA;
}
