/*
 * Runs a face detector on each frame and paints squares on the landmarks it finds, straight into
 * the picture. Detection comes before drawing, so the detector sees the frame without its markers.
 */
#include "effects/face/facedetectortestkernel.h"

#include <cstring>

#include "base/logging.h"
#include "effects/truncate.h"

namespace effects {
namespace {

// Both corners of the rectangle are filled, so a half side of 5 gives 5 + 1 + 5 = 11 pixels.
constexpr int kMarkerHalfWidth = 5;
constexpr int kMarkerHalfHeight = 5;
constexpr uint8_t kGreen[4] = {0, 255, 0, 255};

}  // namespace

void DrawLandmarkMarker(EffectImage* image, float x, float y, const uint8_t colour[4]) {
  const int cx = TruncateToInt(x + 0.5f), cy = TruncateToInt(y + 0.5f);
  const EffectImage::Point p1 = {cx - kMarkerHalfWidth, cy - kMarkerHalfHeight};
  const EffectImage::Point p2 = {cx + kMarkerHalfWidth, cy + kMarkerHalfHeight};
  uint32_t word = 0;
  // Copying bytes keeps the colour's order in memory the same on either byte order.
  std::memcpy(&word, colour, 4);
  image->DrawFilledRectangle(&p1, &p2, &word);
}

FaceDetectorTestKernel::FaceDetectorTestKernel(FaceDetector* detector)
    : VideoKernel("facedetectortest"), detector_(detector) {
  if (detector_ == nullptr) LOG(LS_ERROR) << "NULL face detector pointer.";
}

void FaceDetectorTestKernel::ProcessVideo(uint32_t frame_number, EffectImage* image) {
  if (detector_ == nullptr) {
    LOG(LS_ERROR) << "NULL face detector pointer.";
    return;
  }
  if (image == nullptr) {
    LOG(LS_ERROR) << "NULL image pointer.";
    return;
  }
  detector_->Detect(static_cast<int32_t>(frame_number), image);
  double confidence = 0.0;
  // Without a confidence the frame has still been through the detector but gets no markers.
  if (!detector_->GetFaceConfidence(&confidence)) return;
  for (int32_t id = 0; id <= kNoseTip; ++id) {
    float x = 0, y = 0;
    if (detector_->GetLandmark(id, &x, &y)) DrawLandmarkMarker(image, x, y, kGreen);
  }
}

FaceDetectorTestEffect::FaceDetectorTestEffect(PoseDetector* detector) : detector_(detector) {
  // The cast gives null for a detector of another kind as well as for a null one; the kernel then
  // logs and leaves frames alone.
  AddKernel(new FaceDetectorTestKernel(dynamic_cast<FaceDetector*>(detector)));
}

}  // namespace effects
