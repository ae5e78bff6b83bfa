// The synthetic face renderer: a gray face drawn from the 68-node 3-D facial
// master graph (vlf_masterGraph) at a known position, eye distance and pose,
// seen by an orthographic camera and supersampled 4 x 4 per pixel, together
// with its truth (every node in pixels, the pose, the box). It feeds the
// builders and tests of our own face models; the faces are cartoons with the
// layout of a face, not photographs. Output depends only on the parameters:
// the random streams are seeded from FaceRenderParams::seed and use our own
// distributions. Invalid parameters raise ert_Error before anything is drawn.
// Not thread-safe on first use (the face library's class tables get
// registered); call it once on one thread before rendering from several.
#ifndef KERNEL_COMMON_MODELS_FACERENDER_H_
#define KERNEL_COMMON_MODELS_FACERENDER_H_

#include <cstdint>
#include <vector>

#include "Kernel/common/src/Tensor/mat3d.h"

enum class FaceBackground { kFlat, kGradient, kClutter };

// What the frame shows: a face, only the background (a negative), or a face
// whose feature groups (eyes, brows, nose, mouth) are moved and turned at
// random inside the head (a negative with the face's statistics).
enum class FaceContent { kFace, kBackgroundOnly, kScrambled };

struct FaceRenderParams {
  int32_t width = 640;
  int32_t height = 480;
  // The midpoint of the eye centres (nodes 0 and 1) in pixels; x to the
  // right, y downward, pixel (i, j) covering [i, i + 1) x [j, j + 1).
  double eyeMidX = 320.0;
  double eyeMidY = 220.0;
  // The 3-D distance of the eye centres in pixels: a frontal face shows it in
  // full, a turned one shortened.
  double eyeDistance = 45.0;
  // Degrees, in convention 1 of vde_poseMat: the face's nodes are turned by
  // vde_poseMat((tilt, pan, roll), 1) about the eye midpoint.
  double tilt = 0.0;
  double pan = 0.0;
  double roll = 0.0;
  // Gray levels (0-255) before gain and noise.
  double skinLevel = 170.0;
  double backgroundLevel = 90.0;
  // Standard deviation of an independent 3-D displacement of every node but
  // the eye centres, in units of the eye distance (0.02 is a small jitter).
  double shapeJitter = 0.0;
  // Standard deviation of the gray-level noise added to every pixel.
  double noiseSigma = 0.0;
  // Every level is multiplied by the gain before the noise is added.
  double gain = 1.0;
  FaceBackground background = FaceBackground::kFlat;
  FaceContent content = FaceContent::kFace;
  uint32_t seed = 1;
  // At 0 or more (flat background only): a second picture drawn in the same
  // pass, the same as a render with this background level would give
  // (RenderedFace::secondGray). Two levels show how much of each pixel the
  // face covers, for laying it over another background.
  double secondBackgroundLevel = -1.0;
};

struct FaceNodeTruth {
  int32_t id;
  // Image pixels (x right, y down); z is the depth in pixels, growing away
  // from the camera. Drawing uses x and y only.
  double x;
  double y;
  double z;
};

struct FaceTruth {
  // True only for FaceContent::kFace; a scrambled face still lists the
  // positions its parts were drawn at, a background lists no nodes.
  bool hasFace = false;
  // The 68 master nodes in the master graph's order.
  std::vector<FaceNodeTruth> nodes;
  double tilt = 0.0;
  double pan = 0.0;
  double roll = 0.0;
  ets_Float3DMat poseMat;  // vde_poseMat((tilt, pan, roll), convention 1)
  double eyeDistance = 0.0;
  // The box around the drawn head ellipse, in pixels (may reach outside the
  // image); all 0 without a face.
  double boxLeft = 0.0;
  double boxTop = 0.0;
  double boxRight = 0.0;
  double boxBottom = 0.0;

  // The node with this id, or null.
  const FaceNodeTruth* node(int32_t idA) const;
};

struct RenderedFace {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> gray;  // width * height, row by row
  std::vector<uint8_t> bgra;  // width * height * 4: the gray level in B, G and R, alpha 255
  std::vector<uint8_t> secondGray;  // over the second background level; empty without one
  FaceTruth truth;
};

RenderedFace RenderFace(const FaceRenderParams& paramsA);

// An eye distance outside [minA, maxA] for negatives of the wrong size,
// chosen by the seed below minA (0.4-0.8 of it) or above maxA (1.25-1.8 of it).
double OutsideRangeEyeDistance(double minA, double maxA, uint32_t seedA);

#endif  // KERNEL_COMMON_MODELS_FACERENDER_H_
