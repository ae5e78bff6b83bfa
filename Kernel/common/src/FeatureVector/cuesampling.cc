/*
 * Prepares the input image and turns a cue model into one feature vector with a confidence,
 * leaving the sampling of a single cue to a callback. Maps are checked before the walk starts,
 * since the later lookups treat a map of the wrong class like an absent one. The placement
 * function stands apart from the walk: it fits the map that carries positions from a scaled
 * reference graph to the work graph. Errors carry the signature passed in, so they name the
 * calling creator.
 */
#include "Kernel/common/src/FeatureVector/cuesampling.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/FeatureVector/fv_internal.h"
#include "Kernel/common/src/FeatureVector/patchsampler.h"
#include "Kernel/common/src/FeatureVector/symcuemodel.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vectormap.h"

using vfv_internal::held;

namespace {

// An empty reference passes, because each of the maps is optional.
void checkKind(const ebs_ObjectRef& refA, const ebs_ClassId& kindA, const char* keyA, const char* sigA) {
  if (!refA.isNull() && !refA.get()->isA(kindA)) {
    throw ert_Error("%s:\n%s of class '%s' is not a %s", sigA, keyA, refA.get()->classId().name, kindA.name);
  }
}

// The sum is taken in 64 bits so that two large int32 sizes cannot wrap below the bound; a total
// of exactly vfv_kMaxVectorSize is still accepted.
void checkGrowth(const ets_FloatVec& vecA, const ets_FloatVec& moreA, const char* sigA) {
  if (static_cast<int64>(vecA.size()) + moreA.size() > vfv_kMaxVectorSize) {
    throw ert_Error("%s:\nfeature vector above %i elements", sigA, vfv_kMaxVectorSize);
  }
}

// Without a map the vector stays as it is. held also yields null for an object of another class,
// so vfv_checkCueMaps has to run first or a wrong map would be skipped silently. The result goes
// through a separate vector so that the map's input is not overwritten while it is read.
void mapVector(const ebs_ObjectRef& mapA, ets_FloatVec& vecA) {
  const ets_VectorMap* map = held<ets_VectorMap>(mapA, ets_classIdOf(ets_CID_VectorMap));
  if (map == nullptr) return;
  ets_FloatVec mapped;
  map->map(vecA, mapped);
  vecA = mapped;
}

}  // namespace

void vfv_transformInput(const ebs_ObjectRef& trafoA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                        eim_ByteImage& workA, egp_SpatialGraph* graphOutA, const char* sigA) {
  if (trafoA.isNull()) {
    workA = imageA;
    if (graphOutA != nullptr) *graphOutA = graphA;
    return;
  }
  // The reference is not empty here, so null can only mean an object of another class.
  const vde_ImageTrafo* trafo = held<vde_ImageTrafo>(trafoA, vde_classIdOf(vde_CID_ImageTrafo));
  if (trafo == nullptr) {
    throw ert_Error("%s:\nInvalid image trafo (%s). vde_ImageTrafo expected", sigA, trafoA.get()->classId().name);
  }
  if (graphOutA == nullptr) {
    trafo->process(imageA, graphA, workA);
  } else {
    trafo->process(imageA, graphA, workA, *graphOutA);
  }
}

void vfv_checkCueMaps(const vfv_CueMaps& mapsA, const char* sigA) {
  checkKind(mapsA.local, ets_classIdOf(ets_CID_VectorMap), "local vector map", sigA);
  checkKind(mapsA.conf, ets_classIdOf(ets_CID_ScalarMap), "conf map", sigA);
  checkKind(mapsA.global, ets_classIdOf(ets_CID_VectorMap), "global vector map", sigA);
}

float vfv_sampleModel(const ebs_ObjectRef& modelRefA, bool symmetricA, float xCenterA, const vfv_CueMaps& mapsA,
                      const std::function<void(const vfv_CueInfo&, ets_FloatVec&)>& sampleA, ets_FloatVec& workA,
                      ets_FloatVec& vecA, const char* sigA) {
  const vfv_CueModel& owned = vfv_internal::heldCueModel(modelRefA, sigA);
  vfv_checkCueMaps(mapsA, sigA);
  // Keeps the symmetric model alive until the walk ends, as model may point into it.
  ebs_ObjectPtr symmetric;
  const vfv_CueModel* model = &owned;
  if (symmetricA) {
    symmetric.create(vfv_classIdOf(vfv_CID_SymCueModel));
    vfv_SymCueModel& sym = dynamic_cast<vfv_SymCueModel&>(*symmetric);
    sym.shareBase(modelRefA);
    sym.xCenterE = xCenterA;
    model = &sym;
  }
  const int32 n = model->size();
  // A symmetric model lists each cue followed by its partner, so the loop takes two entries per
  // round and i + 1 is the partner of i.
  const int32 step = symmetricA ? 2 : 1;
  workA.size(0);
  // Both vectors are reused across rounds without being emptied, so sampleA has to replace their
  // contents and not append to them.
  ets_FloatVec cue, partner;
  for (int32 i = 0; i < n; i += step) {
    sampleA(model->cueInfo(i), cue);
    if (symmetricA) {
      sampleA(model->cueInfo(i + 1), partner);
      checkGrowth(cue, partner, sigA);
      cue.pushBack(partner);
    }
    // The local map sees the joined pair, not its halves: two samples of 40 values reach it as one
    // vector of 80. Growth of workA is checked afterwards because the map may change the length.
    mapVector(mapsA.local, cue);
    checkGrowth(workA, cue, sigA);
    workA.pushBack(cue);
  }
  const ets_ScalarMap* conf = held<ets_ScalarMap>(mapsA.conf, ets_classIdOf(ets_CID_ScalarMap));
  // Has to come before the global map, which replaces the contents of workA; the confidence is
  // that of the unmapped concatenation.
  const float confidence = conf != nullptr ? conf->map(workA) : 1.0f;
  mapVector(mapsA.global, workA);
  vecA = workA;
  return confidence;
}

void vfv_placementMap(const ebs_ObjectRef& refGraphA, const vde_RefDistance& distanceA, int32 originIdA,
                      const egp_SpatialGraph& workGraphA, ege_RBFMap2D& placeA, const char* sigA) {
  const egp_SpatialGraph* ref = dynamic_cast<const egp_SpatialGraph*>(refGraphA.get());
  if (ref == nullptr) {
    throw ert_Error("%s:\nref graph of class '%s' is not a egp_SpatialGraph", sigA,
                    refGraphA.isNull() ? "NULL" : refGraphA.get()->classId().name);
  }
  const float d = distanceA.distance(*ref);
  // Tested ahead of the general check, which would also catch -1 but report missing nodes as
  // coinciding ones.
  if (d == -1.0f) {
    throw ert_Error("%s:\nref graph has no nodes %i and %i of the reference distance", sigA, distanceA.id1,
                    distanceA.id2);
  }
  // The negated comparison also refuses a distance that is not a number; d is the divisor below.
  if (!(d > 0.0f) || !std::isfinite(d)) {
    throw ert_Error("%s:\nreference distance nodes %i and %i coincide", sigA, distanceA.id1, distanceA.id2);
  }
  // Any value is fitted as it stands: 0 (the default) collapses the frame
  // to a point, a negative one turns it through its centre, and one that is
  // not finite gives positions at which no pixel lies.
  const ebs_BitField every(0xffffffffu);
  egp_SpatialGraph frame = *ref;
  // Works on a copy, so the stored reference graph keeps its size. With nodes 50 apart and a value
  // of 100 the factor is 2, and every node moves to twice its distance from the centre.
  frame.interpolate(frame.centerOfGravity(every), frame, every, distanceA.value / d);
  if (originIdA >= 0) {
    int32 origin = -1;
    for (int32 i = 0; i < frame.numberOfNodes() && origin < 0; ++i) {
      // The first node with the id wins; one whose group word is 0 is passed over, so an id found
      // only on such nodes raises the error below.
      if (frame.node(i).id == originIdA && frame.node(i).groupBF.word != 0) origin = i;
    }
    if (origin < 0) throw ert_Error("%s:\noriginIdE (%i) on in ref graph", sigA, originIdA);
    // The position is copied before the translation, which moves the origin node itself.
    const ets_Float3DVec o = frame.node(origin).position;
    frame.translate(ets_Float3DVec(-o.x, -o.y, -o.z), every);
  }
  egp_rbfMap2D(frame, workGraphA, placeA, ets_LINEAR, ege_RBF_LINEAR);
}
