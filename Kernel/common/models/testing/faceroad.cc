/*
 * Drives one gray frame through the finder module and, when it approves, through the optional
 * landmarker, and measures the answer against rendered truth. The constructor loads the modules
 * and sets a starting range and roll. These settings belong to the finder, not to a run, so a
 * caller that changes the frame size sets the range again before the next run. Truth is moved into
 * the library's frame before it is used.
 */
#include "Kernel/common/models/testing/faceroad.h"

#include <cmath>

#include "Kernel/common/src/DetectionFramework/trackermodule.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/SDK/finderscans.h"
#include "Kernel/common/src/SDK/sdkdcr.h"

namespace facemodels_test {

const std::vector<int32_t>& EffectNodeIds() {
  static const std::vector<int32_t> ids = {0, 1, 2, 3, 4, 5, 12, 13, 45, 11, 10, 6, 9};
  return ids;
}

namespace {

void Load(vtk_GeneralModule& mA, std::string bytesA) { mA.read(bytesA.data(), static_cast<uint32>(bytesA.size())); }

std::vector<NodeAnswer> Nodes(const vtk_DCR& dA, const std::vector<int32_t>& idsA) {
  std::vector<NodeAnswer> out;
  for (int32_t id : idsA) {
    // An id the graph lacks keeps its entry with found false, so the answer has one entry for each
    // asked id, in the asked order.
    NodeAnswer n{id, false, 0.0f, 0.0f};
    n.found = dA.getNodePosition(id, &n.x, &n.y, nullptr);
    out.push_back(n);
  }
  return out;
}

}  // namespace

FaceRoad::FaceRoad(const std::string& finderA, const std::string& landmarkerA) {
  Load(finder_, finderA);
  AskTurnedScans(finder_);  // as the face detector does
  if (!landmarkerA.empty()) {
    Load(landmarker_, landmarkerA);
    hasLandmarker_ = true;
  }
  frameSize(640, 480);
  roll(45.0f);
}

void FaceRoad::frameSize(int32_t widthA, int32_t heightA) {
  const float m = static_cast<float>(widthA > heightA ? widthA : heightA);
  float lo = 30.0f, hi = 100.0f;
  if (m > 640.0f) {
    // The factor is 1/640, so the range grows with the longer side: 1280 x 720 gives s = 2 and a
    // range of 60 to 200, while 640 x 480 stays at 30 to 100.
    const float s = m * 0.0015625f;
    lo = 30.0f * s;
    hi = 100.0f * s;
  }
  range(lo, hi);
}

void FaceRoad::range(float minA, float maxA) {
  const float r[2] = {minA, maxA};
  finder_.execute("set range", r);
}

void FaceRoad::roll(float rollA) { finder_.execute("set roll", &rollA); }

RoadAnswer FaceRoad::run(const std::vector<uint8_t>& grayA, int32_t widthA, int32_t heightA) {
  RoadAnswer a;
  vtk_DCR dcr;
  // grayA must hold widthA * heightA bytes, one for each pixel; its own size is not passed on.
  dcr.putImage(grayA.data(), static_cast<uint32>(widthA), static_cast<uint32>(heightA), vtk_GRAY_BYTE);
  dcr.imageID(1);
  dcr >> finder_;
  vtk_DCR found = finder_.out();
  a.finderApproved = found.approved();
  a.finderConfidence = found.confidence();
  // A rejected frame leaves the later fields at their defaults: no nodes, a zero box,
  // landmarkerRan false.
  if (!a.finderApproved) return a;
  a.finderNodes = Nodes(found, {0, 1, 9, 45});
  found.getBoundingBox(&a.box[0], &a.box[1], &a.box[2], &a.box[3]);
  a.poseFound = found.getPoseAngles(&a.tilt, &a.pan, &a.roll);
  if (!hasLandmarker_) return a;
  found >> landmarker_;
  vtk_DCR marked = landmarker_.out();
  a.landmarkerRan = true;
  a.approved = marked.approved();
  a.confidence = marked.confidence();
  a.nodes = Nodes(marked, EffectNodeIds());
  marked.getPoseAngles(&a.lmTilt, &a.lmPan, &a.lmRoll);
  return a;
}

FaceTruth InLibraryFrame(const FaceTruth& truthA) {
  FaceTruth t = truthA;
  for (FaceNodeTruth& n : t.nodes) n.x -= 0.5, n.y -= 0.5;
  if (!t.nodes.empty()) t.boxLeft -= 0.5, t.boxTop -= 0.5, t.boxRight -= 0.5, t.boxBottom -= 0.5;
  return t;
}

void FaceRoad::trueBox(const FaceTruth& renderedA, float boxA[4]) const {
  const FaceTruth truth = InLibraryFrame(renderedA);
  egp_SpatialGraph g;
  const int32_t ids[] = {0, 1, 9, 45, 240, 241};
  g.numberOfNodes(6);
  for (int32_t i = 0; i < 6; ++i) {
    const FaceNodeTruth* t = truth.node(ids[i]);
    // Graph slots follow the order of ids, not the id values: node 45 goes to slot 3.
    if (t != nullptr) {
      g.node(i).position = ets_Float3DVec(static_cast<float>(t->x), static_cast<float>(t->y), static_cast<float>(t->z));
    }
  }
  g.principalMat = truth.poseMat;
  // The reference cast throws std::bad_cast if the finder's module is not a vde_TrackerModule.
  const ets_FloatRect r = dynamic_cast<const vde_TrackerModule&>(finder_.module()).boxParam.box(g);
  boxA[0] = r.vecMin.x;
  boxA[1] = r.vecMin.y;
  boxA[2] = r.vecMax.x;
  boxA[3] = r.vecMax.y;
}

double FinderEyeError(const RoadAnswer& aA, const FaceTruth& renderedA) {
  const FaceTruth truth = InLibraryFrame(renderedA);
  double worst = 0.0;
  for (int32_t id : {0, 1}) {
    const FaceNodeTruth* t = truth.node(id);
    // A node missing on either side keeps 1e9. The larger error wins, so 1.5 and 3 give 3, and one
    // lost eye decides the result.
    double e = 1e9;
    for (const NodeAnswer& n : aA.finderNodes) {
      if (n.id == id && n.found && t != nullptr) e = std::hypot(n.x - t->x, n.y - t->y);
    }
    if (e > worst) worst = e;
  }
  return worst;
}

}  // namespace facemodels_test
