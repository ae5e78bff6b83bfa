// The filled pose detectors the pose-detector fuzz target seeds and the
// stored-form tests cut (a default detector, without features or graph,
// has no stored form that reads): a small four-node graph, an 8 x 8
// rectangle feature of one activity, and a summed-area-table detector of
// two such channels over the graph, also as a pyramid detector.
#ifndef FUZZ_POSE_DETECTOR_SEEDS_H_
#define FUZZ_POSE_DETECTOR_SEEDS_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"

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

}  // namespace fuzz_seed

#endif  // FUZZ_POSE_DETECTOR_SEEDS_H_
