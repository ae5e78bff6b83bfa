#include "Kernel/common/src/FaceRecognition/highresfeaturevectorcreator.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/GaborCue/fft2d.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/PoseFeature/facenormalize.h"
#include "Kernel/common/src/Tensor/rect.h"

using vde_internal::readField;
using vde_internal::writeField;
using vfr_internal::readRef;
using vfr_internal::writeRef;

namespace {

const int32 kHighResVersion = 102;
const char* const kSig =
    "void vfr_HighResFeatureVectorCreator::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const";

// The most node-pixels (working-image pixels x nodes of the radial map) one
// inverse warp of a face may take. Every pixel is carried through every
// node's kernel; the working sides are bounded, but a stored reference graph
// of unbounded node count would hang the warp (a million nodes over the
// largest working image are 2^44 kernel evaluations). Real faces stay far
// below: a 120-node graph over a working image of 500 x 500 pixels is
// 2^24.8 node-pixels, a tenth of the bound.
const int64 kMaxWarpWork = int64{1} << 28;

// A working side from a box extent plus a margin: finite and within
// 1 .. vfr_kMaxWorkWidth, else refused. The margin is a patch width and a
// half, which int32 arithmetic would overflow for a stored width near its
// limit.
int32 sideOf(float extentA, int64 marginA) {
  const double side = std::trunc(static_cast<double>(extentA)) + marginA;
  if (!(side >= 1.0 && side <= vfr_kMaxWorkWidth)) {
    throw ert_Error("%s:\nworking image side %g is outside 1 .. %i", kSig, side, vfr_kMaxWorkWidth);
  }
  return static_cast<int32>(side);
}

// The ring of one patch's amplitude spectrum (side p = 2 hA), and every
// amplitude of its half spectrum added to the radial profile. Cell (x, y)
// stands for the frequencies (x, y) counted from 0, so that the centre
// (hA, hA) of the radii is the highest frequency in both directions; the
// transform puts the zero frequency in the middle, which holds frequency
// (x, y) at ((x + hA) mod p, (y + hA) mod p).
void patchRing(const eim_FloatImage& spectrumA, int32 hA, float rMinA, float rMaxA, ets_FloatVec& outA,
               ebs_FloatArr& sumsA, ebs_IntArr& countsA) {
  const int32 p = 2 * hA;
  const int32 bins = sumsA.size();
  const float perRadius = static_cast<float>(bins) * (1.0f / static_cast<float>(hA));
  outA.size(p * hA);
  int32 count = 0;
  for (int32 y = 0; y < hA; ++y) {
    const float* row = spectrumA.data + static_cast<int64>((y + hA) % p) * p;
    for (int32 x = 0; x < p; ++x) {
      const float dx = static_cast<float>(hA - x);
      const float dy = static_cast<float>(hA - y);
      const float rho = std::sqrt(dx * dx + dy * dy);
      const float a = row[(x + hA) % p] * rho;
      if (rMinA <= rho && rho < rMaxA) outA.data[count++] = a;
      if (bins == 0) continue;
      // Round to nearest, halves to even: a radius on the boundary of two
      // bins goes to the even one.
      const int32 bin =
          std::min(static_cast<int32>(std::nearbyint(std::clamp(perRadius * rho, 0.0f, static_cast<float>(bins)))),
                   bins - 1);
      sumsA[bin] += a;
      countsA[bin] += 1;
    }
  }
  outA.size(count);
  outA.normalize();
}

}  // namespace

vfr_HighResFeatureVectorCreator::vfr_HighResFeatureVectorCreator(const vfr_HighResFeatureVectorCreator& creatorA)
    : ert_RefCounted(), vfr_FeatureVectorCreator() {
  operator=(creatorA);
}

vfr_HighResFeatureVectorCreator::vfr_HighResFeatureVectorCreator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_HighResFeatureVectorCreator::operator=(const ebs_Object& objectA) {
  return operator=(
      vfr_internal::assignable<vfr_HighResFeatureVectorCreator>(objectA, vfr_CID_HighResFeatureVectorCreator));
}

vfr_FeatureVectorCreator& vfr_HighResFeatureVectorCreator::operator=(const vfr_FeatureVectorCreator& creatorA) {
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vfr_HighResFeatureVectorCreator& vfr_HighResFeatureVectorCreator::operator=(
    const vfr_HighResFeatureVectorCreator& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerVectorMap = vectorMapE.ptr();
  refGraphE = creatorA.refGraphE;
  eyeDistanceE = creatorA.eyeDistanceE;
  patchWidthE = creatorA.patchWidthE;
  patchBitE = creatorA.patchBitE;
  warpImageE = creatorA.warpImageE;
  fMinE = creatorA.fMinE;
  fMaxE = creatorA.fMaxE;
  vectorMapE = creatorA.vectorMapE;
  normalizeVectorE = creatorA.normalizeVectorE;
  frqProfileVecE = creatorA.frqProfileVecE;
  confFermiFactorE = creatorA.confFermiFactorE;
  return *this;
}

const ebs_ClassId& vfr_HighResFeatureVectorCreator::classId() const {
  return vfr_classIdOf(vfr_CID_HighResFeatureVectorCreator);
}

esm_OutStream& vfr_HighResFeatureVectorCreator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kHighResVersion, true);
  writeRef(outA, "ref graph =    ", refGraphE);
  writeField(outA, "eye distance = ", eyeDistanceE);
  writeField(outA, "patch width =  ", patchWidthE);
  writeField(outA, "patch bit =    ", patchBitE);
  writeField(outA, "warp image =   ", warpImageE);
  writeField(outA, "f min =        ", fMinE);
  writeField(outA, "f max =        ", fMaxE);
  writeField(outA, "normalize vector = ", normalizeVectorE);
  writeRef(outA, "vector map =       ", vectorMapE);
  writeField(outA, "frq profile vec =   ", frqProfileVecE);
  writeField(outA, "conf fermi factor = ", confFermiFactorE);
  return outA;
}

esm_InStream& vfr_HighResFeatureVectorCreator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 v = ebs_version(inA, classId(), kHighResVersion, true);
  readRef(inA, "ref graph =", refGraphE);
  readField(inA, "eye distance =", eyeDistanceE);
  readField(inA, "patch width =", patchWidthE);
  readField(inA, "patch bit =", patchBitE);
  warpImageE = true;
  frqProfileVecE.size(0);
  confFermiFactorE = 1.0f;
  if (v >= 102) readField(inA, "warp image =", warpImageE);
  readField(inA, "f min =", fMinE);
  readField(inA, "f max =", fMaxE);
  readField(inA, "normalize vector =", normalizeVectorE);
  readRef(inA, "vector map =", vectorMapE);
  if (v >= 101) {
    readField(inA, "frq profile vec =", frqProfileVecE);
    readField(inA, "conf fermi factor =", confFermiFactorE);
  }
  return inA;
}

float vfr_HighResFeatureVectorCreator::process(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                               ets_FloatVec& vecA) const {
  if (!imageA.isA(eim_classIdOf(eim_CID_ByteImage))) throw ert_Error("%s:\nimageA must be eim_ByteImage", kSig);
  vfr_checkFlagBit(patchBitE, "patch bit", kSig);
  vfr_checkVectorMap(vectorMapE, kSig);
  const int32 p = patchWidthE;
  const int32 bins = frqProfileVecE.size();
  double profileSquare = 0.0;
  for (int32 i = 0; i < bins; ++i) profileSquare += static_cast<double>(frqProfileVecE[i]) * frqProfileVecE[i];
  // An all-zero profile has no length to divide by; one with elements that
  // are not numbers is taken (its confidence is not a number either).
  if (bins > 0 && profileSquare == 0.0) {
    throw ert_Error("%s:\nthe stored frequency profile is all zero", kSig);
  }
  vfr_scaleRefGraph(refGraphE, eyeDistanceE, workGraphE, kSig);

  const int32 h = p / 2;
  const ebs_BitField all(0xffffffffu);
  const ebs_BitField field(patchBitE == -1 ? 0xffffffffu : (1u << patchBitE));
  const ets_FloatRect box = workGraphE.boundingBoxXY(field);
  // The selection reads the flags, which the mappings below leave as they are.
  auto selected = [&](int32 iA) { return patchBitE == -1 || (workGraphE.node(iA).groupBF.word & field.word) != 0; };
  int64 n = 0;
  for (int32 i = 0; i < workGraphE.numberOfNodes(); ++i) n += selected(i) ? 1 : 0;
  // The face's work, claimed before the warp. Every selected node costs a
  // transform of a patch of p x p pixels: the warp bounds the patches with
  // the working image, and without the warp a stored graph of a thousand
  // nodes with patches of 2048 pixels asked for minutes of transforms and an
  // 8 GiB vector, so the same bound holds there. And a face draws from the
  // call's budget as the Gabor creators' faces do, one at the per-face limit
  // taking all of it: an array of these creators (a file of one named many
  // times) did the work of as many calls.
  auto claim = [&](int64 warpWorkA) {
    const int64 patchWork = n * p * p;
    if (patchWork > kMaxWarpWork) {
      throw ert_Error("%s:\n%lld patches of %i x %i pixels are too much work", kSig, static_cast<long long>(n), p, p);
    }
    const int64 work = std::max<int64>(std::max(warpWorkA, patchWork), 0);
    if (!vcv_CallBudget::take((work * vcv_kMaxCallPixels + kMaxWarpWork - 1) / kMaxWarpWork)) {
      throw ert_Error("%s:\na face of %lld work pixels is more work than the call has left", kSig,
                      static_cast<long long>(work));
    }
  };
  if (!warpImageE) {
    const int32 w = sideOf(box.vecMax.x - box.vecMin.x, static_cast<int64>(p) + h);
    claim(static_cast<int64>(w) * w);
    const float c = static_cast<float>(static_cast<int64>(p) + h) * 0.5f;
    workGraphE.translate(ets_Float3DVec(c - box.vecMin.x, c - box.vecMin.y, 0.0f), all);
    const ets_Float2DAlt toWork = egp_alt2D(graphA, workGraphE, ets_RIGID_MIRROR);
    workImageE.warp(imageA, toWork, w, w);
    egp_SpatialGraph moved = graphA;
    moved.mapXY(toWork, all);
    egp_rbfMap2D(workGraphE, moved, rbfMapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    workGraphE.mapXY(rbfMapE, all);
  } else {
    const int32 w = sideOf(box.vecMax.x - box.vecMin.x, p);
    const int32 hh = sideOf(box.vecMax.y - box.vecMin.y, p);
    const int64 nodes = workGraphE.numberOfNodes();
    if (static_cast<int64>(w) * hh * nodes > kMaxWarpWork) {
      throw ert_Error("%s:\n%i x %i working pixels through the map of %lld nodes are too much work", kSig, w, hh,
                      static_cast<long long>(nodes));
    }
    claim(static_cast<int64>(w) * hh * nodes);
    const ets_Float3DVec cog = workGraphE.centerOfGravity(all);
    workGraphE.translate(
        ets_Float3DVec(static_cast<float>(w / 2) - cog.x, static_cast<float>(hh / 2) - cog.y, 0.0f - cog.z), all);
    egp_rbfMap2D(workGraphE, graphA, rbfMapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    workImageE.warpInverse(imageA, rbfMapE, w, hh);
  }

  // R, the ring's pixel count, from the radii the ring of every patch uses.
  const float rMin = static_cast<float>(fMinE * (1.0 / M_PI) * h);
  const float rMax = static_cast<float>(fMaxE * (1.0 / M_PI) * h);
  int64 ring = 0;
  for (int32 y = 0; y < h; ++y) {
    for (int32 x = 0; x < p; ++x) {
      const float dx = static_cast<float>(h - x);
      const float dy = static_cast<float>(h - y);
      const float r = std::sqrt(dx * dx + dy * dy);
      if (rMin <= r && r < rMax) ++ring;
    }
  }
  if (ring * n > INT32_MAX) throw ert_Error("%s:\nvector size error", kSig);
  vecA.size(static_cast<int32>(ring * n));
  ebs_FloatArr sums;
  ebs_IntArr counts;
  sums.size(bins);
  counts.size(bins);
  for (int32 i = 0; i < bins; ++i) {
    sums[i] = 0.0f;
    counts[i] = 0;
  }
  egc_FFT2D fft;
  eim_FloatImage patch, spectrum;
  int32 o = 0;
  for (int32 i = 0; i < workGraphE.numberOfNodes(); ++i) {
    if (!selected(i)) continue;
    const ets_Float3DVec& pos = workGraphE.node(i).position;
    const int64 x0 = ebs_truncToInt32(std::nearbyint(pos.x));
    const int64 y0 = ebs_truncToInt32(std::nearbyint(pos.y));
    if (x0 - h < INT32_MIN || x0 + h > INT32_MAX || y0 - h < INT32_MIN || y0 + h > INT32_MAX) {
      throw ert_Error("%s:\npatch at ( %lld, %lld ) is out of range", kSig, static_cast<long long>(x0),
                      static_cast<long long>(y0));
    }
    patch.copy(workImageE, ets_IntRect(static_cast<int32>(x0 - h), static_cast<int32>(y0 - h),
                                       static_cast<int32>(x0 + h), static_cast<int32>(y0 + h)));
    vfr_suppressBackground(patch);
    vfr_normalizeVec(patch);
    fft.imageTrafo(patch, spectrum);
    // An odd width gives a patch and spectrum of p - 1 columns, which the
    // ring's columns 0 .. p - 1 would leave (for p - 1 a power of two the
    // transform takes it, and the ring read past each row of the spectrum;
    // other widths are the transform's own refusal).
    if (spectrum.width() != p) throw ert_Error("%s:\npatch width %i is no even number", kSig, p);
    patchRing(spectrum, h, rMin, rMax, patchVecE, sums, counts);
    if (static_cast<int64>(o) + patchVecE.size() > vecA.size()) throw ert_Error("%s:\nvector size error", kSig);
    for (int32 k = 0; k < patchVecE.size(); ++k) vecA[o + k] = patchVecE[k];
    o += patchVecE.size();
  }
  if (o != vecA.size()) throw ert_Error("%s:\nvector size error", kSig);

  float confidence = 1.0f;
  if (bins > 0) {
    ets_FloatVec q;
    q.size(bins);
    for (int32 i = 0; i < bins; ++i) q[i] = counts[i] > 0 ? sums[i] / static_cast<float>(counts[i]) : 0.0f;
    q.normalize();
    float dot = 0.0f;
    float self = 0.0f;
    for (int32 i = 0; i < bins; ++i) {
      dot += q[i] * frqProfileVecE[i];
      self += frqProfileVecE[i] * frqProfileVecE[i];
    }
    float s = dot / std::sqrt(self);
    // A profile of tiny elements squares to 0 in float (s was 0 / 0 or
    // infinite), one of huge elements to infinity (s was 0 or not a number):
    // for those the similarity is formed in double.
    if (self == 0.0f || std::isinf(self) || std::isinf(dot)) {
      double dotWide = 0.0;
      for (int32 i = 0; i < bins; ++i) dotWide += static_cast<double>(q[i]) * frqProfileVecE[i];
      s = static_cast<float>(dotWide / std::sqrt(profileSquare));
    }
    confidence = static_cast<float>(1.0 / (1.0 + std::exp(-static_cast<double>(s * confFermiFactorE))));
  }
  vfr_finishVector(vecA, normalizeVectorE, vectorMapE);
  return confidence;
}
