#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/Tensor/vectormap.h"

const ebs_ClassId& vfr_FeatureVectorCreator::classId() const {
  return vfr_classIdOf(vfr_CID_FeatureVectorCreator);
}

void vfr_scaleRefGraph(const ebs_ObjectRef& refA, float eyeDistanceA, egp_SpatialGraph& workA, const char* sigA) {
  const egp_SpatialGraph* ref = dynamic_cast<const egp_SpatialGraph*>(refA.get());
  if (ref == nullptr) {
    throw ert_Error("%s:\nref graph of class '%s' is not a egp_SpatialGraph", sigA,
                    refA.isNull() ? "NULL" : refA.get()->classId().name);
  }
  // Any eye distance scales as it stands (0 collapses the graph, a negative
  // one mirrors it); the warps and the jet sampling refuse positions that
  // are not finite themselves.
  const float d = vfr_eyeDistance(*ref);
  if (d == -1.0f) throw ert_Error("%s:\nreference graph has no eye nodes", sigA);
  if (!(d > 0.0f) || !std::isfinite(d)) throw ert_Error("%s:\nreference graph's eye nodes coincide", sigA);
  const ebs_BitField flagged(0xffffffffu);
  workA = *ref;
  workA.interpolate(workA.centerOfGravity(flagged), workA, flagged, eyeDistanceA / d);
}

void vfr_checkWorkWidth(int32 widthA, const char* sigA) {
  if (widthA < 1 || widthA > vfr_kMaxWorkWidth) {
    throw ert_Error("%s:\nwork width %i is outside 1 .. %i", sigA, widthA, vfr_kMaxWorkWidth);
  }
}

void vfr_checkGaborWork(int32 widthA, int32 heightA, int64 kernelsA, const char* sigA) {
  // Kernel counts come from stored products: compared before multiplying.
  const int64 pixels = static_cast<int64>(widthA) * heightA;
  if (kernelsA > vfr_kMaxGaborWork || (pixels > 0 && kernelsA * pixels > vfr_kMaxGaborWork)) {
    throw ert_Error("%s:\n%i x %i working pixels through %lld Gabor kernels are too much work", sigA, widthA, heightA,
                    static_cast<long long>(kernelsA));
  }
  // One face at the per-face limit spends the whole call: the members of an
  // array share what one face may take.
  static_assert(vcv_kMaxCallPixels % vfr_kMaxGaborWork == 0, "a kernel-pixel costs a whole number of budget units");
  // (No kernels or pixels draw nothing; a negative count gives nothing back.)
  const int64 units =
      std::max<int64>(pixels, 0) * std::max<int64>(kernelsA, 0) * (vcv_kMaxCallPixels / vfr_kMaxGaborWork);
  if (!vcv_CallBudget::take(units)) {
    throw ert_Error("%s:\n%i x %i working pixels through %lld Gabor kernels are more work than the call has left", sigA,
                    widthA, heightA, static_cast<long long>(kernelsA));
  }
}

void vfr_normalizeRefGraph(const ebs_ObjectRef& refA, float eyeDistanceA, int32 widthA, egp_SpatialGraph& workA,
                           const char* sigA) {
  if (widthA < 1 || widthA > vfr_kMaxWorkWidth) {
    throw ert_Error("%s:\nimage width %i is outside 1 .. %i", sigA, widthA, vfr_kMaxWorkWidth);
  }
  vfr_scaleRefGraph(refA, eyeDistanceA, workA, sigA);
  const ebs_BitField flagged(0xffffffffu);
  const float h = static_cast<float>(widthA / 2);
  const ets_Float3DVec c = workA.centerOfGravity(flagged);
  workA.translate(ets_Float3DVec(h - c.x, h - c.y, 0.0f - c.z), flagged);
}

void vfr_checkFlagBit(int32 bitA, const char* nameA, const char* sigA) {
  if (bitA < -1 || bitA > 31) throw ert_Error("%s:\n%s %i is outside -1 .. 31", sigA, nameA, bitA);
}

void vfr_checkVectorMap(const ebs_ObjectRef& mapA, const char* sigA) {
  if (!mapA.isNull() && dynamic_cast<const ets_VectorMap*>(mapA.get()) == nullptr) {
    throw ert_Error("%s:\nvector map of class '%s' is not a ets_VectorMap", sigA, mapA.get()->classId().name);
  }
}

void vfr_finishVector(ets_FloatVec& vecA, bool normalizeA, const ebs_ObjectRef& mapA) {
  if (normalizeA) vecA.normalize();
  const ets_VectorMap* map = dynamic_cast<const ets_VectorMap*>(mapA.get());
  if (map == nullptr) return;
  ets_FloatVec mapped;
  map->map(vecA, mapped);
  vecA = mapped;
}
