// The filled pose detectors the pose-detector fuzz target seeds and the
// stored-form tests cut (a default detector, without features or graph,
// has no stored form that reads): a small four-node graph, an 8 x 8
// rectangle feature of one activity, and a summed-area-table detector of
// two such channels over the graph, also as a pyramid detector; an eigen
// shape map, a scan detector and a local detector over the graph. Then
// objects whose stages and weights a scan reaches: a compact cascade of two
// stages whose terms sum to 0, and a pyramid feature of one pose rated 0 by
// its main feature, with a stored weight.
#ifndef KERNEL_COMMON_MODELS_TESTING_POSE_DETECTOR_SEEDS_H_
#define KERNEL_COMMON_MODELS_TESTING_POSE_DETECTOR_SEEDS_H_

#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/eigenshapemap.h"
#include "Kernel/common/src/PoseFeature/localdetector.h"
#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"
#include "Kernel/common/src/PoseFeature/scandetector.h"

namespace fuzz_seed {

inline egp_SpatialGraph smallPoseGraph() {
  egp_SpatialGraph g;
  g.numberOfNodes(4);
  for (int32 i = 0; i < 4; ++i) {
    g.node(i).id = i;
    g.node(i).position = ets_Float3DVec(static_cast<float>(3 * i), static_cast<float>(i * i), 0.0f);
  }
  return g;
}

inline vpf_RectFeature poseRectFeature() {
  vpf_RectFeature rect;
  rect.setup(8, 8, 1);
  ebs_FloatArr act;
  act.size(1);
  act[0] = 2.0f;
  rect.add(0, ebs_ShortArr(), ebs_FloatArr(), act, 0.0f);
  return rect;
}

inline vpf_SatDetector satDetector() {
  const vpf_RectFeature rect = poseRectFeature();
  ebs_ObjectArr channels;
  channels.size(2);
  channels.set(0, rect);
  channels.set(1, rect);
  vpf_SatDetector sat;
  sat.featureE.assign(channels);
  sat.refGraphE.assign(smallPoseGraph());
  return sat;
}

inline vpf_PyramidSatDetector pyramidSatDetector() {
  vpf_PyramidSatDetector pyramid;
  pyramid = satDetector();
  return pyramid;
}

inline vpf_EigenShapeMap eigenShapeMap() {
  vpf_EigenShapeMap shape;
  shape.refGraphE = smallPoseGraph();
  shape.avgE.size(8);
  shape.avgE.fill(1.0f);
  shape.eigenMatE.size(8, 2);
  shape.eigenMatE.fill(0.25f);
  return shape;
}

inline vpf_ScanDetector scanDetector() {
  vpf_ScanDetector scan;
  vbf_Sequence sequence;
  scan.add(vbf_BitParam(), sequence);
  scan.patchWidthE = scan.patchHeightE = 8;
  scan.patchFeatureE.assign(poseRectFeature());
  scan.refGraphE.assign(smallPoseGraph());
  return scan;
}

inline vpf_LocalDetector localDetector() {
  vpf_LocalDetector local;
  local.patchWidthE = local.patchHeightE = 8;
  local.scanWidthE = local.scanHeightE = 4;
  local.refGraphE.assign(smallPoseGraph());
  ebs_ObjectArr features;
  for (int32 i = 0; i < 4; ++i) {
    local.nodePosArrE.add(ets_Float2DVec(static_cast<float>(3 * i), static_cast<float>(i * i)));
    local.statusListE.append(ebs_String("finished"));
    local.labelListE.append(ebs_String(""));
    local.remarkListE.append(ebs_String(""));
    features.pushBack(poseRectFeature());
  }
  local.featureArrE.assign(features);
  local.shapeMapE.assign(eigenShapeMap());
  return local;
}

// A 1 x 1 cascade of two stages of one term each, whose terms hold no
// rectangle and a threshold of 0: every window's mean margin is 0.
inline vpf_CompactRectFeature stagedCompactFeature() {
  vpf_CompactRectFeature f;
  f.patchWidthE = f.patchHeightE = 1;
  f.tblSizeE = 1;
  f.actAdjustE = 0.5f;
  const int16 data[] = {16384, 2, 1, 0, 0, 0, 1, 0, 0, 0};
  f.dataE.size(static_cast<int32>(sizeof(data) / sizeof(data[0])));
  for (int32 i = 0; i < f.dataE.size(); ++i) f.dataE[i] = data[i];
  return f;
}

// A pyramid feature of one pose whose 4 x 4 main feature rates every
// window 0, weighed 2.
inline vpf_PyramidSatFeature ratedPyramidFeature() {
  vpf_RectFeature rect;
  rect.setup(4, 4, 1);
  ebs_FloatArr act;
  act.size(1);
  act[0] = 0.0f;
  rect.add(0, ebs_ShortArr(), ebs_FloatArr(), act, 0.0f);
  vpf_PyramidSatFeature pyramid;
  pyramid.mainFeatureRefE.assign(rect);
  pyramid.mainPoseListE.pushBack(ets_Float3DVec(0.0f, 10.0f, 0.0f));
  pyramid.mainGraphListE.pushBack(smallPoseGraph());
  pyramid.mainWeightArrE.size(1);
  pyramid.mainWeightArrE[0] = 2.0f;
  return pyramid;
}

}  // namespace fuzz_seed

#endif  // KERNEL_COMMON_MODELS_TESTING_POSE_DETECTOR_SEEDS_H_
