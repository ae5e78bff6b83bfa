#include "Kernel/common/src/FaceRecognition/gradphasefeaturevectorcreator.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/Image/imagelib.h"

using vde_internal::readField;
using vde_internal::writeField;
using vfr_internal::readRef;
using vfr_internal::writeRef;

namespace {

const int32 kGradPhaseVersion = 102;
const char* const kSig =
    "void vfr_GradPhaseFeatureVectorCreator::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const";
const double kTwoPi = 6.283185307179586476925286766559;
// Phase codes per radian (not 65536 / 2 pi to the last digit: the stored
// vectors were made with this constant).
const float kCodesPerRadian = 10430.378f;

// The phase change a kernel's plane wave predicts over d (y up), in codes.
// Only the codes modulo a turn count. A ring far beyond the image (a stored
// radius of some 33,000 wavelengths) predicts more than 2^31 codes, which
// the int32 conversion clipped to its ends: every value of the ring was off
// by up to a half turn. Such a product is a whole number, so it is wrapped
// exactly first.
int32 predicted(const ets_Float2DVec& kA, float dxA, float dyA) {
  const float dot = kA.x * dxA + kA.y * dyA;
  const float codes = std::nearbyint(dot * kCodesPerRadian);
  if (std::isfinite(codes) && std::fabs(codes) >= 2147483648.0f) {
    return static_cast<int32>(std::fmod(codes, 65536.0f));
  }
  return ebs_truncToInt32(codes);
}

}  // namespace

float vfr_phaseStep(uint16 toA, int32 predictedA, uint16 fromA) {
  const uint16 diff = static_cast<uint16>(static_cast<uint32>(toA) - static_cast<uint32>(predictedA) -
                                          static_cast<uint32>(fromA));
  return static_cast<float>(static_cast<int16>(diff) * kTwoPi / 65536.0);
}

vfr_GradPhaseFeatureVectorCreator::vfr_GradPhaseFeatureVectorCreator(const vfr_GradPhaseFeatureVectorCreator& creatorA)
    : ert_RefCounted(), vfr_FeatureVectorCreator() {
  operator=(creatorA);
}

vfr_GradPhaseFeatureVectorCreator::vfr_GradPhaseFeatureVectorCreator(const ebs_Object& objectA) {
  operator=(objectA);
}

ebs_Object& vfr_GradPhaseFeatureVectorCreator::operator=(const ebs_Object& objectA) {
  return operator=(
      vfr_internal::assignable<vfr_GradPhaseFeatureVectorCreator>(objectA, vfr_CID_GradPhaseFeatureVectorCreator));
}

vfr_FeatureVectorCreator& vfr_GradPhaseFeatureVectorCreator::operator=(const vfr_FeatureVectorCreator& creatorA) {
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vfr_GradPhaseFeatureVectorCreator& vfr_GradPhaseFeatureVectorCreator::operator=(
    const vfr_GradPhaseFeatureVectorCreator& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerVectorMap = vectorMapE.ptr();
  gaborParamE = creatorA.gaborParamE;
  refGraphE = creatorA.refGraphE;
  filterBitE = creatorA.filterBitE;
  mirrorBitE = creatorA.mirrorBitE;
  eyeDistanceE = creatorA.eyeDistanceE;
  workWidthE = creatorA.workWidthE;
  backgroundSuppressionE = creatorA.backgroundSuppressionE;
  histEqualizationE = creatorA.histEqualizationE;
  radiusE = creatorA.radiusE;
  displacementsE = creatorA.displacementsE;
  trianglesE = creatorA.trianglesE;
  vectorMapE = creatorA.vectorMapE;
  return *this;
}

const ebs_ClassId& vfr_GradPhaseFeatureVectorCreator::classId() const {
  return vfr_classIdOf(vfr_CID_GradPhaseFeatureVectorCreator);
}

esm_OutStream& vfr_GradPhaseFeatureVectorCreator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kGradPhaseVersion, true);
  writeField(outA, "gabor param =            ", gaborParamE);
  writeRef(outA, "ref graph =              ", refGraphE);
  writeField(outA, "filter bit =             ", filterBitE);
  writeField(outA, "mirror bit =             ", mirrorBitE);
  writeField(outA, "eye distance =           ", eyeDistanceE);
  writeField(outA, "work width =             ", workWidthE);
  writeField(outA, "background suppression = ", backgroundSuppressionE);
  writeField(outA, "hist equalization =      ", histEqualizationE);
  writeField(outA, "radius =                 ", radiusE);
  writeField(outA, "displacements =          ", displacementsE);
  writeField(outA, "triangles =              ", trianglesE);
  writeRef(outA, "vector map =             ", vectorMapE);
  return outA;
}

esm_InStream& vfr_GradPhaseFeatureVectorCreator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 v = ebs_version(inA, classId(), kGradPhaseVersion, true);
  readField(inA, "gabor param =", gaborParamE);
  readRef(inA, "ref graph =", refGraphE);
  readField(inA, "filter bit =", filterBitE);
  readField(inA, "mirror bit =", mirrorBitE);
  readField(inA, "eye distance =", eyeDistanceE);
  readField(inA, "work width =", workWidthE);
  backgroundSuppressionE = false;
  trianglesE = false;
  if (v >= 102) readField(inA, "background suppression =", backgroundSuppressionE);
  readField(inA, "hist equalization =", histEqualizationE);
  readField(inA, "radius =", radiusE);
  readField(inA, "displacements =", displacementsE);
  if (v >= 101) readField(inA, "triangles =", trianglesE);
  readRef(inA, "vector map =", vectorMapE);
  return inA;
}

float vfr_GradPhaseFeatureVectorCreator::process(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                                 ets_FloatVec& vecA) const {
  if (!imageA.isA(eim_classIdOf(eim_CID_ByteImage))) throw ert_Error("%s:\nimageA must be eim_ByteImage", kSig);
  vfr_checkFlagBit(filterBitE, "filter bit", kSig);
  vfr_checkFlagBit(mirrorBitE, "mirror bit", kSig);
  vfr_checkVectorMap(vectorMapE, kSig);
  // A negative count would size the vector below zero, unless no kernel or
  // no node takes part: the vector is then empty, as for a count of 0. The
  // nodes are the reference graph's (the working graph is its copy); one of
  // another class is refused below. Any radius is taken: the jet sampling
  // refuses ring points that are not finite itself.
  if (displacementsE < 0 && gaborParamE.size() != 0) {
    const egp_SpatialGraph* ref = dynamic_cast<const egp_SpatialGraph*>(refGraphE.get());
    const uint32 bit = filterBitE == -1 ? 0 : (1u << filterBitE);
    bool any = false;
    for (int32 i = 0; ref != nullptr && !any && i < ref->numberOfNodes(); ++i) {
      any = filterBitE == -1 || (ref->node(i).groupBF.word & bit) != 0;
    }
    if (any) throw ert_Error("%s:\ndisplacements %i is negative", kSig, displacementsE);
  }
  const int32 w = workWidthE;
  vfr_normalizeRefGraph(refGraphE, eyeDistanceE, w, workGraphE, kSig);
  inGraphE = graphA;
  vfr_prepareJetFace(imageA, w, backgroundSuppressionE, histEqualizationE, inGraphE, workGraphE, rbfMapE, workImageE,
                     bckSppE, histEqE);

  const uint32 filter = filterBitE == -1 ? 0 : (1u << filterBitE);
  auto selected = [&](int32 iA) { return filterBitE == -1 || (workGraphE.node(iA).groupBF.word & filter) != 0; };
  int64 n = 0;
  for (int32 i = 0; i < workGraphE.numberOfNodes(); ++i) n += selected(i) ? 1 : 0;
  const int64 k = gaborParamE.size();
  const int64 d = displacementsE;
  const int64 t = trianglesE ? 2 : 1;
  // Each factor is below 2^31, so the product is checked in steps.
  int64 length = k * d;
  if (length <= vfr_kMaxGradPhaseLength) length *= n;
  if (length <= vfr_kMaxGradPhaseLength) length *= t;
  if (length > vfr_kMaxGradPhaseLength) {
    throw ert_Error("%s:\nvector of more than %lld elements", kSig, static_cast<long long>(vfr_kMaxGradPhaseLength));
  }
  vecA.size(static_cast<int32>(length));
  for (int32 i = 0; i < vecA.size(); ++i) vecA[i] = 0.0f;
  // The vector is sized by the kernel list and filled level by level over
  // the compact numbers: numbers a caller set apart from the list (more
  // levels than it holds) wrote past the vector, so they are no compact form.
  if (!gaborParamE.compactE || static_cast<int64>(gaborParamE.levelsE) * gaborParamE.directionsE != k) {
    throw ert_Error("%s:\ngabor parameters must be specified in compact form (levels, directions, ...)", kSig);
  }

  const int32 levels = gaborParamE.levelsE;
  if (static_cast<int64>(levels) * w * w > vfr_kMaxGradPhaseWork) {
    throw ert_Error("%s:\n%i levels of a %i pixels wide working image are more than %lld level pixels", kSig, levels,
                    w, static_cast<long long>(vfr_kMaxGradPhaseWork));
  }
  if (length == 0) {  // no node, displacement or kernel: nothing to sample
    vfr_finishVector(vecA, false, vectorMapE);
    return 1.0f;
  }
  const int32 m = gaborParamE.directionsE;
  vfr_checkGaborWork(workImageE.width(), workImageE.height(), static_cast<int64>(levels) * m, kSig);
  const int32 dCount = displacementsE;
  const uint32 mirrorMask = mirrorBitE == -1 ? 0 : (1u << mirrorBitE);
  egc_GaborParam level;
  ets_Float2DVecArr points;
  points.size(dCount + 1);
  for (int32 l = 0; l < levels; ++l) {
    const double kMax = gaborParamE.maximumE * std::pow(static_cast<double>(gaborParamE.factorE), l);
    level.init(1, m, kMax, 1.0, gaborParamE.sigmaE, gaborParamE.precisionE);
    const float r = static_cast<float>(kTwoPi / kMax) * radiusE;
    cueImageE.image(workImageE, level);
    int32 s = 0;
    for (int32 i = 0; i < workGraphE.numberOfNodes(); ++i) {
      if (!selected(i)) continue;
      const bool mirrored = (workGraphE.node(i).groupBF.word & mirrorMask) != 0;
      const ets_Float3DVec& p0 = workGraphE.node(i).position;
      points[0] = ets_Float2DVec(p0.x, p0.y);
      for (int32 j = 1; j <= dCount; ++j) {
        const float theta = static_cast<float>((j - 1) * kTwoPi / dCount);
        const float dx = r * std::cos(theta);
        points[j] = ets_Float2DVec(p0.x + (mirrored ? -dx : dx), p0.y + r * std::sin(theta));
      }
      cueImageE.extractCues(ege_Cluster2D(points), cueArrE);
      int64 b = (static_cast<int64>(s) * levels + l) * m * dCount * t;
      for (int32 j = 1; j <= dCount; ++j) {
        auto pass = [&](int32 fromA) {
          const float dx = points[j].x - points[fromA].x;
          const float dy = -(points[j].y - points[fromA].y);
          for (int32 q = 0; q < m; ++q) {
            const int32 kernel = mirrored && q != 0 ? m - q : q;
            const float v = vfr_phaseStep(cueArrE.jet(j)[kernel].phase.code, predicted(level.kArrE[kernel], dx, dy),
                                          cueArrE.jet(fromA)[kernel].phase.code);
            vecA[static_cast<int32>(b++)] = mirrored && q == 0 ? -v : v;
          }
        };
        pass(0);
        if (trianglesE) pass(j == 1 ? dCount : j - 1);
      }
      ++s;
    }
  }
  vfr_finishVector(vecA, false, vectorMapE);
  return 1.0f;
}
