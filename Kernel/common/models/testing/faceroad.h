// The face detector's road over the SDK, for the tests and the accuracy
// tool of our own models: a frame goes into a carrier (putImage, image id
// 1), through the finder ("set range" scaled with the frame as the face
// detector scales it, "set roll" 45) and, when the finder approves and a
// landmarker is given, through the landmarker; the answer holds what the
// effects read (approval, confidence, the 13 nodes, the pose) and the
// finder's own graph and box.
#ifndef KERNEL_COMMON_MODELS_TESTING_FACEROAD_H_
#define KERNEL_COMMON_MODELS_TESTING_FACEROAD_H_

#include <cstdint>
#include <string>
#include <vector>

#include "Kernel/common/models/facerender.h"
#include "Kernel/common/src/SDK/sdkmodule.h"

namespace facemodels_test {

struct NodeAnswer {
  int32_t id;
  bool found;
  float x, y;
};

struct RoadAnswer {
  bool finderApproved = false;
  float finderConfidence = 0.0f;
  std::vector<NodeAnswer> finderNodes;  // 0, 1, 9, 45 from the finder's graph
  float box[4] = {0, 0, 0, 0};           // the finder's box
  float tilt = 0.0f, pan = 0.0f, roll = 0.0f;
  bool poseFound = false;
  // The landmarker's answer, when it ran.
  bool landmarkerRan = false;
  bool approved = false;
  float confidence = 0.0f;
  std::vector<NodeAnswer> nodes;  // the 13 ids the effects read
  float lmTilt = 0.0f, lmPan = 0.0f, lmRoll = 0.0f;
};

// The 13 node ids the face detector reads.
const std::vector<int32_t>& EffectNodeIds();

class FaceRoad {
 public:
  // Module bytes in either stored form; an empty landmarker runs the finder
  // alone.
  FaceRoad(const std::string& finderA, const std::string& landmarkerA);
  // "set range" as the face detector computes it for a frame of this size.
  void frameSize(int32_t widthA, int32_t heightA);
  // An explicit range (eye distances in px).
  void range(float minA, float maxA);
  // "set roll" r: rolls -r .. r.
  void roll(float rollA);
  RoadAnswer run(const std::vector<uint8_t>& grayA, int32_t widthA, int32_t heightA);
  // The box the finder module makes of a graph of its reference nodes (0, 1,
  // 9, 45, 240, 241) at their true places (the renderer's truth, taken into
  // the library's frame) and the true pose: left, top, right, bottom.
  void trueBox(const FaceTruth& truthA, float boxA[4]) const;
  // The finder module itself, for tests that look inside its tracker.
  epi_Module& finder() { return finder_.module(); }

 private:
  vtk_GeneralModule finder_;
  vtk_GeneralModule landmarker_;
  bool hasLandmarker_ = false;
};

// The renderer's truth in the face library's frame, where the answers are:
// the library puts a pixel's value at its integer position, the renderer at
// the pixel's centre (pixel i covers [i, i + 1)), so every node and the
// head's box lie half a pixel up and left of the renderer's numbers.
FaceTruth InLibraryFrame(const FaceTruth& truthA);

// The eye error of the finder's answer: the larger distance of its nodes 0
// and 1 to the truth (the renderer's, taken into the library's frame), or a
// large number when missing.
double FinderEyeError(const RoadAnswer& aA, const FaceTruth& tA);

}  // namespace facemodels_test

#endif  // KERNEL_COMMON_MODELS_TESTING_FACEROAD_H_
