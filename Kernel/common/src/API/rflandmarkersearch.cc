// The two working steps of epi_RFLandmarker: the local search of every
// landmark feature with the robust fit of the reference graph onto the
// finds, and the PCA shape constraint.
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/API/rflandmarker.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/RectangleFeature/feature.h"
#include "Kernel/common/src/RectangleFeature/localfeatureset.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/scan.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// Node mask for mapXY with all 32 bits set.
const uint32 kAllNodes = 0xFFFFFFFFu;
const char kFindSig[] =
    "float epi_RFLandmarker::findLandmarks( const erf_LocalFeatureSet&, const eim_IntImage&, const egp_SpatialGraph&, "
    "egp_SpatialGraph& ) const";
const char kShapeSig[] =
    "void epi_RFLandmarker::constrainShape( const egp_SpatialGraph&, egp_SpatialGraph& ) const";

// Working copy of one local list entry. The feature pointer is borrowed from the set, so an Entry
// must not outlive the erf_LocalFeatureSet it was made from.
struct Entry {
  const erf_Feature* feature;
  ets_Float3DVec position;  // reference x, y and relative scale
  ets_Float2DVec range;
  ets_Float2DVec step;
};

// Entry i of the local list, its classes checked.
Entry entryOf(const erf_LocalFeatureSet& setA, int32 indexA) {
  const ebs_Object& object = setA.localList().object(indexA);
  if (!object.isA(ebs_basicClassId(ebs_CID_ObjectSet))) {
    throw ert_Error("%s: local list entry %i is '%s', no object set", kFindSig, indexA, object.classId().name);
  }
  const ebs_ObjectSet& entry = static_cast<const ebs_ObjectSet&>(object);
  const ebs_Object* feature = entry.objectRef(0).get();
  const ebs_Object* vectors = entry.objectRef(1).get();
  if (feature == nullptr || !feature->isA(erf_classIdOf(erf_CID_Feature))) {
    throw ert_Error("%s: local list entry %i holds no rectangle feature under id 0", kFindSig, indexA);
  }
  // Three vectors are needed because v[0], v[1] and v[2] are read below as position, range and
  // step; the z of the last two is ignored.
  if (vectors == nullptr || !vectors->isA(ets_classIdOf(ets_CID_Float3DVecArr)) ||
      static_cast<const ets_Float3DVecArr*>(vectors)->size() < 3) {
    throw ert_Error("%s: local list entry %i holds no position, range and step under id 1", kFindSig, indexA);
  }
  const ets_Float3DVecArr& v = *static_cast<const ets_Float3DVecArr*>(vectors);
  return {static_cast<const erf_Feature*>(feature), v[0], ets_Float2DVec(v[1].x, v[1].y),
          ets_Float2DVec(v[2].x, v[2].y)};
}

// The shape model's entry under the id, of the class.
const ebs_Object& modelPart(const ebs_ObjectSet& modelA, int32 idA, const ebs_ClassId& classIdA) {
  // An entry that is present but empty is reported as 'NULL' in the same message as one of a wrong
  // class, so callers can cast the returned reference without a check of their own.
  const ebs_Object* object = modelA.objectRef(idA).get();
  if (object == nullptr || !object->isA(classIdA)) {
    throw ert_Error("%s: shape model entry %i is '%s', not '%s'", kShapeSig, idA,
                    object != nullptr ? object->classId().name : "NULL", classIdA.name);
  }
  return *object;
}

}  // namespace

// Returns 0 when no landmark has positive activity, else the found fraction, refined by the
// activities when softConfidenceE is set. landmarkMapE, positionArrE and activityArrE are members
// written from this const method, so two calls on one object must not overlap, and constrainShape
// later overwrites the map.
float epi_RFLandmarker::findLandmarks(const erf_LocalFeatureSet& setA, const eim_IntImage& integralA,
                                      const egp_SpatialGraph& startA, egp_SpatialGraph& resultA) const {
  const egp_SpatialGraph& reference = static_cast<const egp_SpatialGraph&>(
      setA.refGraphRef().object(egp_classIdOf(egp_CID_SpatialGraph)));
  int32 n = setA.localList().size();
  // First use of the map: from the reference to the start graph, to predict where each landmark
  // lies. The same member is refilled further down with the fit from the reference to the finds.
  egp_rbfMap2D(reference, startA, landmarkMapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  // The magnitude: a mirrored start graph still gives its scale. A scale
  // above about 1e19 (a start graph far out, a stored work eye distance of
  // 1e37) overflowed the float determinant: the search ran at an infinite
  // scale and the graph came back NaN. Only there it is formed in double.
  const ets_Float2DMat& affine = landmarkMapE.alt().mat;
  double det = static_cast<double>(affine.det());
  if (!std::isfinite(det)) {
    det = static_cast<double>(affine.xx) * affine.yy - static_cast<double>(affine.xy) * affine.yx;
  }
  // For a similarity of scale s the determinant is s squared, negative when mirrored: a matrix
  // with the diagonal 2, -2 has -4 and gives s0 = 2.
  float s0 = static_cast<float>(std::sqrt(std::fabs(det)));
  positionArrE.size(n);
  activityArrE.size(n);
  ege_Cluster2D refPoints;
  refPoints.size(n);
  for (int32 i = 0; i < n; ++i) {
    Entry entry = entryOf(setA, i);
    refPoints[i] = ets_Float2DVec(entry.position.x, entry.position.y);
    ets_Float2DVec center = landmarkMapE.map(refPoints[i]);
    // The search scale is the global scale times the landmark's own: s0 = 2 and a stored 0.5 start
    // the search at 1.
    float s = s0 * entry.position.z;
    // Starts below zero, so that a search leaving it unwritten would count as not found.
    float activity = -1.0f;
    positionArrE[i] = erf_localSearch(integralA, *entry.feature, ets_Float3DVec(center.x, center.y, s), entry.range,
                                      entry.step, &activity);
    activityArrE[i] = activity;
  }

  ebs_FloatArr sorted;
  // order[k] is the index of the k-th strongest find; activityArrE itself stays in landmark order,
  // parallel to refPoints and positionArrE.
  ebs_IntArr order = sorted.sortWithIndex(activityArrE, 1);
  int32 found = 0;
  for (int32 i = 0; i < n; ++i) {
    if (activityArrE[i] > 0.0f) ++found;
  }
  // The fit takes all positive finds, but at least half of the landmarks, filled up with the
  // strongest of the rest: of 9 landmarks, 3 found give m = 4 and 6 found give m = 6.
  int32 m = found > n / 2 ? found : n / 2;
  ege_Cluster2D source, destination;
  source.size(m);
  destination.size(m);
  for (int32 k = 0; k < m; ++k) {
    int32 i = order[k];
    source[k] = refPoints[i];
    destination[k] = ets_Float2DVec(positionArrE[i].x, positionArrE[i].y);
  }
  landmarkMapE.type(ege_RBF_LINEAR);
  landmarkMapE.altType(ets_RIGID_MIRROR);
  landmarkMapE.srcCluster(source, true);
  landmarkMapE.dstCluster(destination, true);
  landmarkMapE.init();
  // The result holds the reference graph's nodes moved by the fitted map, not the raw finds, so a
  // landmark that was missed gets a position too.
  resultA = reference;
  resultA.mapXY(landmarkMapE, kAllNodes);

  // Returns after resultA has been filled but before the divisions by n and found, which are both
  // zero for an empty list.
  if (found == 0) return 0.0f;
  float fraction = static_cast<float>(found) / static_cast<float>(n);
  if (!softConfidenceE) return fraction;
  double sum = 0.0;
  for (int32 i = 0; i < n; ++i) {
    float a = activityArrE[i];
    if (a > 0.0f) {
      // In double: four times an activity near the float range overflowed
      // to an infinite confidence (the product is exact in either type).
      double v = 4.0 * static_cast<double>(a);
      // The floor of 0.99 keeps weak finds from costing more than 0.01 / n: 5 of 10 found, all
      // weak, give 0.5 - 0.001 = 0.499. With 8 of 10 found at activity 0.3, v is 1.2 and the
      // confidence 0.8 + 0.2 / 10 = 0.82.
      sum += v > static_cast<double>(0.99f) ? v : static_cast<double>(0.99f);
    }
  }
  double mean = sum / static_cast<double>(found);
  // Such finite activities can still put the confidence past the float
  // range: it is held at the largest float (an infinite activity stays
  // infinite).
  double confidence = static_cast<double>(fraction) + (mean - 1.0) / static_cast<double>(n);
  if (std::isfinite(confidence) && confidence > static_cast<double>(FLT_MAX)) return FLT_MAX;
  return static_cast<float>(confidence);
}

// Moves inA into the model's frame, writes its node coordinates as one vector, keeps the mean plus
// the part along the first dimPcaSubSpaceE components, and moves the outcome back. outA is
// assigned last, so a refusal leaves it unchanged and it may be the same graph as inA.
void epi_RFLandmarker::constrainShape(const egp_SpatialGraph& inA, egp_SpatialGraph& outA) const {
  const ebs_Object* object = pcaMapRefE.get();
  if (object == nullptr || !object->isA(ebs_basicClassId(ebs_CID_ObjectSet))) {
    throw ert_Error("%s: pca map ref holds '%s', no shape model", kShapeSig,
                    object != nullptr ? object->classId().name : "NULL");
  }
  if (dimPcaSubSpaceE < 0) throw ert_Error("%s: dim pca sub space %i is negative", kShapeSig, dimPcaSubSpaceE);
  const ebs_ObjectSet& model = static_cast<const ebs_ObjectSet&>(*object);
  const egp_SpatialGraph& shape =
      static_cast<const egp_SpatialGraph&>(modelPart(model, 2, egp_classIdOf(egp_CID_SpatialGraph)));
  const ets_FloatMat& p = static_cast<const ets_FloatMat&>(modelPart(model, 515, ets_classIdOf(ets_CID_FloatMat)));
  const ets_FloatVec& mu = static_cast<const ets_FloatVec&>(modelPart(model, 516, ets_classIdOf(ets_CID_FloatVec)));
  int32 count = shape.numberOfNodes();
  int32 length = 2 * count;
  int32 rows = p.height();
  // The vector holds x and y per node, so 5 nodes need 10 values. A model with zero component rows
  // passes and yields the mean shape.
  if (mu.size() != length || (rows > 0 && p.width() != length)) {
    throw ert_Error("%s: shape model of %i nodes needs %i values, has a mean of %i and components of %i", kShapeSig,
                    count, length, mu.size(), rows > 0 ? p.width() : 0);
  }
  // Rows are separate vectors with their own size, and the loops below index each of them up to
  // length.
  for (int32 j = 0; j < rows; ++j) {
    if (p.data[j].size() != length) throw ert_Error("%s: shape component %i has %i values", kShapeSig, j, p.data[j].size());
  }

  egp_SpatialGraph aligned = inA;
  ets_Float2DAlt toShape = egp_alt2D(aligned, shape, ets_RIGID_MIRROR);
  aligned.mapXY(toShape, kAllNodes);
  // Sampling this map at the model's nodes gives exactly length values in the model's node order,
  // even if inA orders its nodes differently.
  egp_rbfMap2D(shape, aligned, landmarkMapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  ebs_FloatArr v;
  v.size(length);
  for (int32 i = 0; i < count; ++i) {
    const ets_Float3DVec& q = shape.node(i).position;
    ets_Float2DVec c = landmarkMapE.map(ets_Float2DVec(q.x, q.y));
    // Interleaved layout that the mean and the components must share: node 3 fills v[6] and v[7].
    v[2 * i] = c.x;
    v[2 * i + 1] = c.y;
  }
  ebs_FloatArr b;
  b.size(rows);
  for (int32 j = 0; j < rows; ++j) {
    float sum = 0.0f;
    // Components from dimPcaSubSpaceE on keep the coefficient 0. A setting of 0 thus returns the
    // mean shape, and one above rows uses all rows.
    if (j < dimPcaSubSpaceE) {
      for (int32 k = 0; k < length; ++k) sum += p.data[j][k] * (v[k] - mu[k]);
    }
    b[j] = sum;
  }
  ets_Float2DAlt back = toShape;
  back.invert();
  egp_SpatialGraph result = shape;
  for (int32 i = 0; i < count; ++i) {
    float xy[2];
    for (int32 c = 0; c < 2; ++c) {
      int32 k = 2 * i + c;
      float sum = 0.0f;
      // Transposed product: coordinate k collects column k over the components, then the mean
      // taken off before is added back.
      for (int32 j = 0; j < rows; ++j) sum += p.data[j][k] * b[j];
      xy[c] = sum + mu[k];
    }
    ets_Float2DVec point = back.map(ets_Float2DVec(xy[0], xy[1]));
    result.node(i).position = ets_Float3DVec(point.x, point.y, 0.0f);
  }
  outA = result;
}
