#include "Kernel/common/src/PoseFeature/localdetector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/BitFeature/localdetector_internal.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/mapbases.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/PoseFeature/eigenshapemap.h"
#include "Kernel/common/src/PoseFeature/posefeature_internal.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kVersion = 103;
const uint32 kAllGroups = 0xFFFFFFFFu;
const char kInitSig[] = "void vpf_LocalDetector::init() const";
const char kReadSig[] = "esm_InStream& vpf_LocalDetector::read( esm_InStream& inA )";
const char kMergeSig[] = "void vpf_LocalDetector::merge( const vde_LocalDetector& detectorA )";
const char kProcessSig[] =
    "float vpf_LocalDetector::process( const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA, "
    "egp_SpatialGraph& outGraphA ) const";
// The largest work image a search resamples (a degenerate fit could ask for
// any size).
const int64 kMostSectionPixels = int64{1} << 24;

bool holds(const ebs_Object& objectA, const ebs_ClassId& classA) { return objectA.isA(classA); }

const ebs_ClassId& localDetectorClass() { return vpf_classIdOf(vpf_CID_LocalDetector); }

bool skipped(const ebs_String& statusA) { return statusA.length == 1 && statusA.cStr()[0] == '-'; }

}  // namespace

float vpf_localConfidence(const ebs_FloatArr& actArrA) {
  int32 c = 0;
  float s = 0.0f;
  double exact = 0.0;
  for (int32 i = 0; i < actArrA.size(); ++i) {
    if (actArrA[i] >= 0.0f) {
      ++c;
      s += actArrA[i];
      exact += actArrA[i];
    }
  }
  return vbf_internal::confidenceOf(c, s, exact, actArrA.size());
}

ebs_Object& vpf_LocalDetector::operator=(const ebs_Object& objectA) {
  if (holds(objectA, localDetectorClass())) return operator=(static_cast<const vpf_LocalDetector&>(objectA));
  if (holds(objectA, ebs_basicClassId(ebs_CID_ObjectCollection))) {
    create(static_cast<const ebs_ObjectCollection&>(objectA));
    return *this;
  }
  throw ert_Error("ebs_Object& vpf_LocalDetector::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                  "into '%s&'",
                  objectA.classId().name, "vpf_LocalDetector");
}

vpf_LocalDetector& vpf_LocalDetector::operator=(const vpf_LocalDetector& detectorA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerFeatureArr = featureArrE.ptr();
  const ebs_ObjectPtr formerShapeMap = shapeMapE.ptr();
  if (&detectorA == this) return *this;
  vde_LocalDetector::operator=(static_cast<const vde_LocalDetector&>(detectorA));
  patchWidthE = detectorA.patchWidthE;
  patchHeightE = detectorA.patchHeightE;
  scanWidthE = detectorA.scanWidthE;
  scanHeightE = detectorA.scanHeightE;
  refGraphE = detectorA.refGraphE;
  nodePosArrE = detectorA.nodePosArrE;
  featureArrE = detectorA.featureArrE;
  labelListE = detectorA.labelListE;
  statusListE = detectorA.statusListE;
  remarkListE = detectorA.remarkListE;
  outlierDistanceE = detectorA.outlierDistanceE;
  interpolatedWarpingE = detectorA.interpolatedWarpingE;
  warpScaleThresholdE = detectorA.warpScaleThresholdE;
  resetUndetectedPositionsE = detectorA.resetUndetectedPositionsE;
  keepInputNodesE = detectorA.keepInputNodesE;
  weightedPositionE = detectorA.weightedPositionE;
  compactFeaturesE = detectorA.compactFeaturesE;
  minContrastE = detectorA.minContrastE;
  shapeMapE = detectorA.shapeMapE;
  refPoseE = detectorA.refPoseE;
  initializedE = false;
  return *this;
}

const ebs_ClassId& vpf_LocalDetector::classId() const { return localDetectorClass(); }

ets_Float2DVec vpf_LocalDetector::offset() const { return ets_Float2DVec(refPoseE.x, refPoseE.y); }

void vpf_LocalDetector::checkLists(const char* signatureA) const {
  // Every node's texts are read by index: shorter lists would be read past
  // their ends. Longer ones are taken (the entries beyond the nodes are
  // carried along).
  const int32 n = nodeCount();
  if (labelListE.size() < n || statusListE.size() < n || remarkListE.size() < n) {
    vbf_internal::refuse(signatureA, "%i labels, %i statuses and %i remarks for %i scan nodes", labelListE.size(),
                         statusListE.size(), remarkListE.size(), n);
  }
}

void vpf_LocalDetector::removeSkippedNodes() {
  const char* sig = "void vpf_LocalDetector::removeSkippedNodes()";
  checkLists(sig);
  const int32 n = nodeCount();
  ebs_IntArr keep;
  for (int32 i = 0; i < n; ++i) {
    if (!skipped(statusListE.element(i))) keep.pushBack(i);
  }
  if (keep.size() == n) return;
  // Only a collection loses the dropped nodes' features; any other object
  // stays as it is (the preparation refuses it).
  const ebs_ObjectCollection* features =
      featureArrE.isNull() ? nullptr : vpf_internal::asCollection(*featureArrE.get());
  if (features != nullptr) {
    // Every kept node's feature is copied: an array that ends before the
    // last kept node would be read past its end.
    auto kept = [&](const ebs_ObjectCollection& setA, int32 setIndexA) {
      const int32 last = keep.size() > 0 ? keep[keep.size() - 1] : -1;
      if (last >= setA.size()) {
        vbf_internal::refuse(sig, "feature set %i holds %i features, none for scan node %i", setIndexA, setA.size(),
                             last);
      }
      ebs_ObjectArr arr;
      arr.select(setA, keep, 0);
      return arr;
    };
    const bool sets = features->size() > 0 && vpf_internal::asCollection(features->object(0)) != nullptr;
    if (sets) {
      ebs_ObjectArr arr;
      arr.size(features->size());
      for (int32 j = 0; j < features->size(); ++j) {
        const ebs_ObjectCollection* set = vpf_internal::asCollection(features->object(j));
        if (set == nullptr) vbf_internal::refuse(sig, "feature set %i is a %s", j, features->object(j).classId().name);
        arr.set(j, kept(*set, j));
      }
      featureArrE.assign(arr);
    } else {
      featureArrE.assign(kept(*features, 0));
    }
  }
  ebs_StringList labels, statuses, remarks;
  labelListE = labels.assign(labelListE, keep);
  statusListE = statuses.assign(statusListE, keep);
  remarkListE = remarks.assign(remarkListE, keep);
  ege_Cluster2D positions;
  nodePosArrE = positions.select(nodePosArrE, keep);
  initializedE = false;
}

void vpf_LocalDetector::init() const {
  if (initializedE) return;
  if (featureArrE.isNull()) {
    workFeatureArrE.size(0);
    initializedE = true;
    return;
  }
  if (vpf_internal::asCollection(*featureArrE.get()) == nullptr) {
    throw ert_Error("%s:\nfeatureArrE contains wrong object (%s)", kInitSig, featureArrE.get()->classId().name);
  }
  if (compactFeaturesE) {
    if (minContrastE < 1.0f) {
      throw ert_Error("%s:\nUse of compact features but minContrastE < 1.0When using compact features keep the "
                      "contrast limit at or above 1.0 to avoid overflow",
                      kInitSig);
    }
    // Copies of the elements of any collection, then converted.
    ebs_ObjectArr arr(*vpf_internal::asCollection(*featureArrE.get()), 0);
    vpf_internal::compactElements(arr);
    featureArrE.assign(arr);
  }
  workFeatureArrE.copyFrom(*vpf_internal::asCollection(*featureArrE.get()), 1);
  // Only now: a refused preparation raises again at the next search.
  initializedE = true;
}

void vpf_LocalDetector::create(const ebs_ObjectCollection& detectorArrA) {
  const char* sig = "void vpf_LocalDetector::create( const ebs_ObjectCollection& detectorArrE ) const";
  if (detectorArrA.size() == 0) throw ert_Error("%s:\narray is empty", sig);
  // The collection may be held by this detector: the elements stay alive.
  const ebs_ObjectArr members(detectorArrA, 1);
  operator=(members.object(0));
  // The further detectors are checked one by one, as merging them in turn
  // would, and appended together: merged one at a time, each merge rebuilt
  // the arrays of every node before it, so a stored list of n detectors
  // (a list naming one small file thousands of times) took time in n^2.
  // The detector itself, when the collection holds it, is merged in its
  // turn (it then appends what it holds at that point).
  std::vector<const vpf_LocalDetector*> pending;
  for (int32 i = 1; i < members.size(); ++i) {
    const ebs_Object& member = members.object(i);
    if (!holds(member, localDetectorClass())) {
      throw ert_Error("%s:\ninvalid detector in array (%s)", sig, member.classId().name);
    }
    const vpf_LocalDetector& detector = static_cast<const vpf_LocalDetector&>(member);
    if (&detector == this) {
      if (!pending.empty()) append(pending);
      pending.clear();
      merge(detector);
      continue;
    }
    checkMergeable(detector);
    pending.push_back(&detector);
  }
  if (!pending.empty()) append(pending);
  initializedE = false;
  removeSkippedNodes();
}

void vpf_LocalDetector::merge(const vde_LocalDetector& detectorA) {
  if (!holds(detectorA, localDetectorClass())) {
    throw ert_Error("%s:\nIncorrect detector (%s)", kMergeSig, detectorA.classId().name);
  }
  // A copy: merging a detector with itself appends what it had before.
  const vpf_LocalDetector other(static_cast<const vpf_LocalDetector&>(detectorA));
  checkMergeable(other);
  append({&other});
}

void vpf_LocalDetector::checkMergeable(const vpf_LocalDetector& otherA) const {
  if (patchWidthE != otherA.patchWidthE) throw ert_Error("%s:\npatchWidthE differs", kMergeSig);
  if (patchHeightE != otherA.patchHeightE) throw ert_Error("%s:\npatchHeightE differs", kMergeSig);
  if (scanWidthE != otherA.scanWidthE) throw ert_Error("%s:\nscanWidthE differs", kMergeSig);
  if (scanHeightE != otherA.scanHeightE) throw ert_Error("%s:\nscanHeightE differs", kMergeSig);
  if (interpolatedWarpingE != otherA.interpolatedWarpingE) {
    throw ert_Error("%s:\ninterpolatedWarpingE differs", kMergeSig);
  }
  if (warpScaleThresholdE != otherA.warpScaleThresholdE) {
    throw ert_Error("%s:\nwarpScaleThresholdE differs", kMergeSig);
  }
  // The features follow the nodes: one side without them would leave the
  // other's nodes without features or shift them onto the wrong nodes.
  if (featureArrE.isNull() != otherA.featureArrE.isNull()) {
    throw ert_Error("%s:\nonly one of the detectors has features", kMergeSig);
  }
  checkLists(kMergeSig);
  otherA.checkLists(kMergeSig);
  if (!featureArrE.isNull()) {
    const ebs_ObjectCollection* own = vpf_internal::asCollection(*featureArrE.get());
    const ebs_ObjectCollection* more = vpf_internal::asCollection(*otherA.featureArrE.get());
    if (own == nullptr || more == nullptr) {
      const ebs_Object& wrong = own == nullptr ? *featureArrE.get() : *otherA.featureArrE.get();
      throw ert_Error("%s:\nfeatureArrE contains wrong object (%s)", kMergeSig, wrong.classId().name);
    }
  }
}

void vpf_LocalDetector::append(const std::vector<const vpf_LocalDetector*>& othersA) {
  if (!featureArrE.isNull()) {
    // One new array: this detector's features shared, copies of the
    // others'. (Assigned to the reference, an array was cloned whole.)
    const ebs_ObjectCollection& own = *vpf_internal::asCollection(*featureArrE.get());
    int64 total = own.size();
    for (const vpf_LocalDetector* other : othersA) {
      total += vpf_internal::asCollection(*other->featureArrE.get())->size();
    }
    if (total > INT32_MAX) throw ert_Error("%s:\n%lld features are too many", kMergeSig, static_cast<long long>(total));
    ebs_ObjectPtr merged;
    merged.adopt(new ebs_ObjectArr());
    ebs_ObjectArr& arr = static_cast<ebs_ObjectArr&>(*merged);
    arr.size(static_cast<int32>(total));
    int32 at = 0;
    for (int32 i = 0; i < own.size(); ++i) arr.data[at++] = own.objectPtr(i);
    for (const vpf_LocalDetector* other : othersA) {
      const ebs_ObjectCollection& more = *vpf_internal::asCollection(*other->featureArrE.get());
      for (int32 j = 0; j < more.size(); ++j, ++at) {
        const ebs_ObjectPtr element = more.objectPtr(j);
        if (!element.isNull()) arr.data[at].assign(*element);
      }
    }
    featureArrE.ptr() = merged;
  }
  for (const vpf_LocalDetector* other : othersA) {
    // Texts beyond this detector's nodes (a binary form keeps them) would
    // put the other's texts on the wrong nodes: its first statuses, labels
    // and remarks went to nodes of its own that came before them, and a
    // stray "-" dropped a node of the other at node removal. They are cut
    // first, as the text form and node removal leave them out.
    const int32 own = nodeCount();
    labelListE.size(own);
    statusListE.size(own);
    remarkListE.size(own);
    // Point by point: the cluster's capacity doubles.
    for (int32 i = 0; i < other->nodePosArrE.size(); ++i) nodePosArrE.add(other->nodePosArrE[i]);
    labelListE += other->labelListE;
    statusListE += other->statusListE;
    remarkListE += other->remarkListE;
  }
  initializedE = false;
  init();
}

void vpf_LocalDetector::scale(float factorA) {
  const char* sig = "void vpf_LocalDetector::scale( float factorA )";
  if (factorA == 1.0f) return;
  // Any factor is taken: the search refuses the image sections that a
  // negative, NaN or huge geometry gives.
  if (!featureArrE.isNull()) throw ert_Error("%s:\ncannot scale a detector that contains trained features", sig);
  if (!refGraphE.isNull() && holds(*refGraphE.get(), egp_classIdOf(egp_CID_SpatialGraph))) {
    egp_SpatialGraph graph(static_cast<const egp_SpatialGraph&>(*refGraphE.get()));
    graph.scale(factorA, ets_Float3DVec(0.0f, 0.0f, 0.0f), graph, ebs_BitField(kAllGroups));
    refGraphE.assign(graph);
  }
  nodePosArrE.scale(factorA, ets_Float2DVec(0.0f, 0.0f));
  scanHeightE = vpf_internal::nearestInt32(static_cast<float>(scanHeightE) * factorA);
  scanWidthE = vpf_internal::nearestInt32(static_cast<float>(scanWidthE) * factorA);
  initializedE = false;
  outlierDistanceE *= factorA;
}

void vpf_LocalDetector::setNodeFeature(int32 nodeIndexA, const ebs_Object& featureA, const ebs_String& labelA) {
  const char* sig =
      "void vpf_LocalDetector::setNodeFeature( int32 nodeIndexA, const ebs_Object& featureA, const ebs_String& "
      "labelA )";
  const int32 n = nodeCount();
  if (nodeIndexA < 0 || nodeIndexA >= n) {
    vbf_internal::refuse(sig, "nodeIndexA %i is outside the %i scan nodes", nodeIndexA, n);
  }
  checkLists(sig);
  // Worked on a copy of the features: a refusal changes nothing.
  ebs_ObjectArr arr;
  if (!featureArrE.isNull()) {
    const ebs_ObjectCollection* held = vpf_internal::asCollection(*featureArrE.get());
    if (held == nullptr) vbf_internal::refuse(sig, "featureArrE contains wrong object (%s)", featureArrE.get()->classId().name);
    arr.copyFrom(*held, 0);
  }
  // An element of n empty entries, its old entries kept.
  auto perNode = [&](ebs_ObjectArr& elementA) {
    if (elementA.size() >= n) return;
    ebs_ObjectArr grown;
    grown.size(n);
    for (int32 i = 0; i < elementA.size(); ++i) grown.data[i] = elementA.data[i].ptr();
    elementA = grown;
  };
  const ebs_ObjectCollection* sets = vpf_internal::asCollection(featureA);
  if (sets == nullptr) {
    perNode(arr);
    arr.set(nodeIndexA, featureA);
  } else {
    if (featureArrE.isNull()) {
      arr.size(sets->size());
      for (int32 j = 0; j < sets->size(); ++j) arr.set(j, ebs_ObjectArr());
    }
    if (arr.size() < sets->size()) vbf_internal::refuse(sig, "%i feature sets for %i given", arr.size(), sets->size());
    for (int32 j = 0; j < sets->size(); ++j) {
      ebs_ObjectArr set;
      if (!arr.data[j].isNull()) {
        const ebs_ObjectCollection* held = vpf_internal::asCollection(arr.object(j));
        if (held == nullptr) vbf_internal::refuse(sig, "feature set %i is a %s", j, arr.object(j).classId().name);
        set.copyFrom(*held, 1);
      }
      perNode(set);
      set.set(nodeIndexA, sets->object(j));
      arr.set(j, set);
    }
  }
  featureArrE.assign(arr);
  labelListE.element(nodeIndexA) = labelA;
  statusListE.element(nodeIndexA) = "finished";
  initializedE = false;
}

// ---------------------------------------------------------------------------
// The search.

void vpf_LocalDetector::scanNodes() const {
  const int32 n = nodeCount();
  const int32 p = patchWidthE;
  const int32 q = patchHeightE;
  const float root = static_cast<float>(static_cast<int64>(p) * q) * minContrastE;
  const float minVar = root * root;
  scannerE.assign(workImageE);
  activityArrE.size(n);
  foundPosArrE.size(n);
  const float hx = static_cast<float>(static_cast<int64>(p) + scanWidthE) * 0.5f;
  const float hy = static_cast<float>(static_cast<int64>(q) + scanHeightE) * 0.5f;
  const float halfX = 0.5f * static_cast<float>(p);
  const float halfY = 0.5f * static_cast<float>(q);
  for (int32 i = 0; i < n; ++i) {
    const vpf_Feature& feature = static_cast<const vpf_Feature&>(workFeatureArrE.object(i));
    const ets_Float2DVec e = expectedPosArrE[i];
    // Rounded to int32: a degenerate fit's NaN or far-off position would be
    // an undefined conversion, so it saturates (NaN gives 0); the scanner
    // clamps the region to the work image, which may be wider than 16 bits.
    scannerE.setRegion(ets_IntRect(vpf_internal::nearestInt32(e.x - hx), vpf_internal::nearestInt32(e.y - hy),
                                   vpf_internal::nearestInt32(e.x + hx), vpf_internal::nearestInt32(e.y + hy)));
    float sumAct = 0.0f;
    float sumX = 0.0f;
    float sumY = 0.0f;
    float bestX = 0.0f;
    float bestY = 0.0f;
    float bestAct = -FLT_MAX;
    do {
      const float a = scannerE.activity(feature, minVar);
      const float r = vpf_internal::halfTanh(0.01f * a);
      const float wx = static_cast<float>(scannerE.xE);
      const float wy = static_cast<float>(scannerE.yE);
      if (r > 0.0f) {
        sumAct += r;
        if (weightedPositionE) {
          sumX += r * wx;
          sumY += r * wy;
        }
      }
      if (r > bestAct) {
        bestX = wx;
        bestY = wy;
        bestAct = r;
      }
    } while (scannerE.next(1));
    if (weightedPositionE && sumAct > 0.0f) {
      const float inv = 1.0f / sumAct;
      foundPosArrE[i] = ets_Float2DVec(sumX * inv + halfX, sumY * inv + halfY);
    } else {
      foundPosArrE[i] = ets_Float2DVec(bestX + halfX, bestY + halfY);
    }
    activityArrE[i] = sumAct > 0.0f ? sumAct : bestAct;
  }
}

void vpf_LocalDetector::finish(const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const {
  if (keepInputNodesE) {
    const ebs_IntArr ids = workGraphE.nodeIdArr(ebs_BitField(kAllGroups));
    for (int32 k = 0; k < inGraphA.numberOfNodes(); ++k) {
      const egp_SpatialNode& node = inGraphA.node(k);
      bool known = false;
      for (int32 m = 0; m < ids.size() && !known; ++m) known = ids[m] == node.id;
      if (!known) static_cast<ebs_Object&>(workGraphE.appendNode()) = static_cast<const ebs_Object&>(node);
    }
  }
  if (!shapeMapE.isNull()) {
    const ebs_Object& held = *shapeMapE.get();
    if (!holds(held, egp_classIdOf(egp_CID_SpatialMap))) {
      throw ert_Error("%s:\nwrong shape map attached (%s)", kProcessSig, held.classId().name);
    }
    egp_SpatialGraph mapped;
    static_cast<const egp_SpatialMap&>(held).map(workGraphE, mapped);
    workGraphE = mapped;
  }
  outGraphA = workGraphE;
  outGraphA.principalMat = vde_poseMat(refPoseE, vde_EULER_CONVENTION_0);
}

float vpf_LocalDetector::process(const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA,
                                 egp_SpatialGraph& outGraphA) const {
  init();
  if (refGraphE.isNull() || !holds(*refGraphE.get(), egp_classIdOf(egp_CID_SpatialGraph))) {
    vbf_internal::refuse(kProcessSig, "reference graph missing");
  }
  const egp_SpatialGraph& refGraph = static_cast<const egp_SpatialGraph&>(*refGraphE.get());
  const int32 n = nodeCount();
  // Node i is searched with feature i: the plain form with a pose feature
  // for every node.
  for (int32 i = 0; i < n; ++i) {
    if (i >= workFeatureArrE.size() || workFeatureArrE.data[i].isNull()) {
      vbf_internal::refuse(kProcessSig, "scan node %i has no feature", i);
    }
    const ebs_Object& f = *workFeatureArrE.data[i].get();
    if (!holds(f, vpf_classIdOf(vpf_CID_Feature))) {
      vbf_internal::refuse(kProcessSig, "the feature of scan node %i is a %s, not a pose feature", i,
                           f.classId().name);
    }
  }
  // The section of all search windows with a margin of one pixel.
  const float hx = static_cast<float>(static_cast<int64>(scanWidthE) + patchWidthE) * 0.5f + 1.0f;
  const float hy = static_cast<float>(static_cast<int64>(scanHeightE) + patchHeightE) * 0.5f + 1.0f;
  int32 width = 0;
  int32 height = 0;
  const ets_Float2DAlt alt = vbf_internal::placeModel(inGraphA, refGraph, nodePosArrE, hx, hy, workGraphE,
                                                      expectedPosArrE, rbfMapE, width, height, kProcessSig);
  if (n == 0) {
    // Nothing to search: the reference graph fitted onto the input.
    ets_Float2DAlt back = alt;
    back.invert();
    workGraphE.mapXY(back, ebs_BitField(kAllGroups));
    activityArrE.size(0);
    finish(inGraphA, outGraphA);
    return 0.0f;
  }
  if (static_cast<int64>(width) * height > kMostSectionPixels) {
    vbf_internal::refuse(kProcessSig, "the search section of %i x %i pixels is too large", width, height);
  }
  eim_filterWarp(workImageE, imageA, alt, width, height, warpScaleThresholdE, warpBufferE, interpolatedWarpingE);

  scannerE.patchWidthE = patchWidthE;
  scannerE.patchHeightE = patchHeightE;
  scanNodes();

  if (outlierDistanceE > 0.0f) {
    const ets_Float2DAlt fit = expectedPosArrE.alt(foundPosArrE, ets_RIGID_MIRROR);
    const float limit = outlierDistanceE * outlierDistanceE;
    for (int32 i = 0; i < n; ++i) {
      const ets_Float2DVec e = fit * expectedPosArrE[i];
      const float dx = foundPosArrE[i].x - e.x;
      const float dy = foundPosArrE[i].y - e.y;
      if (dx * dx + dy * dy > limit) activityArrE[i] = -1.0f;
    }
  }

  if (resetUndetectedPositionsE) {
    for (int32 i = 0; i < n; ++i) {
      if (activityArrE[i] < 0.0f) foundPosArrE[i] = expectedPosArrE[i];
    }
  } else {
    vbf_internal::keepBest(activityArrE, selectionArrE, tmpPosArrE, expectedPosArrE, foundPosArrE);
  }
  const float confidence = vpf_localConfidence(activityArrE);
  vbf_internal::followFound(rbfMapE, expectedPosArrE, foundPosArrE, workGraphE, alt);
  finish(inGraphA, outGraphA);
  return confidence;
}

// ---------------------------------------------------------------------------
// Stored forms.

void vpf_LocalDetector::writeNodes(esm_OutStream& outA) const {
  outA.write("nodes = ");
  outA.write(nodeCount());
  outA.put('\n');
  // The reader ends each quoted string at its first double quote: a string
  // holding one would end early and the line not read back.
  const char* sig = "esm_OutStream& vpf_LocalDetector::write( esm_OutStream& outA ) const";
  for (int32 i = 0; i < nodeCount(); ++i) {
    ebs_writeQuotedString(outA, statusListE.element(i), sig);
    outA.put(' ');
    ebs_writeQuotedString(outA, labelListE.element(i), sig);
    outA.put(' ');
    ebs_writeQuotedString(outA, remarkListE.element(i), sig);
    outA.put(' ');
    nodePosArrE[i].write(outA);
    outA.put('\n');
  }
}

esm_OutStream& vpf_LocalDetector::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  const bool text = outA.ioType() == esm_IO_ASCII;
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 23, patchWidthE);
  fields.value("patch height =", 23, patchHeightE);
  fields.value("scan width =", 23, scanWidthE);
  fields.value("scan height =", 23, scanHeightE);
  fields.value("interpolated warping =", 23, interpolatedWarpingE);
  fields.value("warp scale threshold =", 23, warpScaleThresholdE);
  vpf_internal::writeRef(outA, "ref graph =", 20, refGraphE);
  if (!text) nodePosArrE.write(outA);
  vpf_internal::writeRef(outA, "feature arr =", 20, featureArrE);
  fields.value("outlier distance =", 20, outlierDistanceE);
  vpf_internal::writeRef(outA, "shape map =", 20, shapeMapE);
  if (text) {
    writeNodes(outA);
  } else {
    labelListE.writeBlock(outA);
    statusListE.writeBlock(outA);
    remarkListE.writeBlock(outA);
  }
  fields.value("weighted position =", 29, weightedPositionE);
  fields.value("reset undetected positions =", 29, resetUndetectedPositionsE);
  fields.value("keep input nodes =", 29, keepInputNodesE);
  fields.value("compact features =", 29, compactFeaturesE);
  fields.value("min contrast =", 29, minContrastE);
  if (text) outA.write("ref pose =                   ");
  refPoseE.write(outA);
  if (text) outA.put('\n');
  return outA;
}

void vpf_LocalDetector::readNodes(esm_InStream& inA) {
  auto readNode = [&](ebs_String& statusA, ebs_String& labelA, ebs_String& remarkA, ets_Float2DVec& posA) {
    inA >> statusA >> labelA >> remarkA;
    posA.read(inA);
  };
  if (inA.isNext("nodes =")) {
    inA.expect("nodes =");
    int32 n = 0;
    inA.read(n);
    inA.checkCount(n, 1, kReadSig);
    nodePosArrE.size(n);
    statusListE.size(n);
    labelListE.size(n);
    remarkListE.size(n);
    for (int32 i = 0; i < n; ++i) {
      readNode(statusListE.element(i), labelListE.element(i), remarkListE.element(i), nodePosArrE[i]);
    }
    return;
  }
  inA.expect("scan nodes:");
  nodePosArrE.size(0);
  statusListE.size(0);
  labelListE.size(0);
  remarkListE.size(0);
  while (!inA.isNext("end_of_nodes")) {
    ebs_String status, label, remark;
    ets_Float2DVec pos;
    readNode(status, label, remark, pos);
    statusListE.append(status);
    labelListE.append(label);
    remarkListE.append(remark);
    nodePosArrE.add(pos);
  }
  inA.expect("end_of_nodes");
}

void vpf_LocalDetector::takePcaMap(const ebs_ObjectRef& pcaMapA, int32 pcaDimA) {
  const ebs_Object& held = *pcaMapA.get();
  if (!holds(held, ebs_basicClassId(ebs_CID_ObjectSet))) vbf_internal::refuse(kReadSig, "the pca map is a %s", held.classId().name);
  const ebs_ObjectSet& set = static_cast<const ebs_ObjectSet&>(held);
  struct Entry {
    int32 id;
    const ebs_ClassId& cls;
  };
  const Entry entries[] = {{0x203, ets_classIdOf(ets_CID_FloatMat)},
                           {0x204, ets_classIdOf(ets_CID_FloatVec)},
                           {2, egp_classIdOf(egp_CID_SpatialGraph)}};
  for (const Entry& e : entries) {
    if (!set.contains(e.id)) vbf_internal::refuse(kReadSig, "the pca map has no entry 0x%x", e.id);
    if (!holds(set.object(e.id), e.cls)) {
      vbf_internal::refuse(kReadSig, "entry 0x%x of the pca map is a %s, not a %s", e.id,
                           set.object(e.id).classId().name, e.cls.name);
    }
  }
  vpf_EigenShapeMap map;
  map.eigenMatE = static_cast<const ets_FloatMat&>(set.object(0x203));
  map.avgE = static_cast<const ets_FloatVec&>(set.object(0x204));
  map.refGraphE = static_cast<const egp_SpatialGraph&>(set.object(2));
  map.subDimE = pcaDimA;
  map.checkModel(kReadSig);
  shapeMapE.assign(map);
}

void vpf_LocalDetector::readFields(esm_InStream& inA, int32 versionA, ebs_ObjectRef& pcaMapA, int32& pcaDimA) {
  const bool text = inA.ioType() == esm_IO_ASCII;
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", patchWidthE);
  fields.value("patch height =", patchHeightE);
  fields.value("scan width =", scanWidthE);
  fields.value("scan height =", scanHeightE);
  fields.value("interpolated warping =", interpolatedWarpingE);
  fields.value("warp scale threshold =", warpScaleThresholdE);
  vbf_internal::readRef(inA, "ref graph =", refGraphE);
  if (!text) nodePosArrE.read(inA);
  vbf_internal::readRef(inA, "feature arr =", featureArrE);
  fields.value("outlier distance =", outlierDistanceE);
  if (versionA >= 102) {
    vbf_internal::readRef(inA, "shape map =", shapeMapE);
  } else {
    vbf_internal::readRef(inA, "pca map =", pcaMapA);
    fields.value("dim pca sub space =", pcaDimA);
    shapeMapE.release();
  }
  if (text) {
    readNodes(inA);
  } else {
    labelListE.readBlock(inA);
    statusListE.readBlock(inA);
    remarkListE.readBlock(inA);
  }
  fields.value("weighted position =", weightedPositionE);
  fields.value("reset undetected positions =", resetUndetectedPositionsE);
  fields.value("keep input nodes =", keepInputNodesE);
  if (versionA >= 101) {
    fields.value("compact features =", compactFeaturesE);
    fields.value("min contrast =", minContrastE);
  }
  if (versionA >= 103) {
    if (text) inA.expect("ref pose =");
    refPoseE.read(inA);
  }
}

esm_InStream& vpf_LocalDetector::read(esm_InStream& inA) {
  // Read into a copy and taken whole: a refused or cut form left a detector
  // in use holding what was read before the refusal (a patch side the
  // scanner refuses, which it then wrote and could not read back, or new
  // nodes beside its old features). A copy, not a fresh detector, so that
  // fields an older form lacks keep their values.
  vpf_LocalDetector stored(*this);
  stored.readInPlace(inA);
  *this = stored;
  return inA;
}

esm_InStream& vpf_LocalDetector::readInPlace(esm_InStream& inA) {
  const int32 version = vbf_internal::readHead(*this, inA, kVersion);
  // Fields an older form lacks keep their values.
  if (inA.ioType() == esm_IO_ASCII && inA.isNext("ebs_ObjectList")) {
    ebs_ObjectList list;
    list.read(inA);
    create(list);
    vbf_internal::FieldReader fields(inA);
    fields.value("weighted position =", weightedPositionE);
    fields.value("reset undetected positions =", resetUndetectedPositionsE);
    fields.value("keep input nodes =", keepInputNodesE);
    fields.value("compact features =", compactFeaturesE);
    fields.value("min contrast =", minContrastE);
    vbf_internal::readRef(inA, "shape map =", shapeMapE);
    inA.expect("ref pose =");
    refPoseE.read(inA);
    return inA;
  }
  ebs_ObjectRef pcaMap;
  int32 pcaDim = -1;
  readFields(inA, version, pcaMap, pcaDim);
  // The scanner walks a region up to its right and bottom bound less the
  // patch size: a negative patch size would let one region's walk run for
  // up to 2^31 windows a row. Scan sizes are taken as stored.
  if (patchWidthE < 0 || patchHeightE < 0) {
    vbf_internal::refuse(kReadSig, "negative patch size (%i x %i)", patchWidthE, patchHeightE);
  }
  // The scanner places windows and search regions at 16-bit positions and
  // takes no wider window (0, an untrained detector's, stays readable).
  if (patchWidthE > vpf_kMaxPatchSide || patchHeightE > vpf_kMaxPatchSide) {
    vbf_internal::refuse(kReadSig, "patch size %i x %i is wider or higher than %i", patchWidthE, patchHeightE,
                         vpf_kMaxPatchSide);
  }
  checkLists(kReadSig);
  if (!pcaMap.isNull()) takePcaMap(pcaMap, pcaDim);
  initializedE = false;
  removeSkippedNodes();
  return inA;
}
