/*
 * Draws a marker on the frame at the hand centres a hand detector reports. The kernel runs the
 * detector itself and then reads the stored records back.
 */
#include "effects/face/gesturedetectortestkernel.h"

#include "base/logging.h"
#include "effects/face/facedetectortestkernel.h"

namespace effects {
namespace {

constexpr uint8_t kRed[4] = {0, 0, 255, 255};

}  // namespace

GestureDetectorTestKernel::GestureDetectorTestKernel(HandDetector* detector)
    : VideoKernel("gesturedetectortest"), detector_(detector) {
  if (detector_ == nullptr) LOG(LS_ERROR) << "NULL hand detector pointer.";
}

void GestureDetectorTestKernel::ProcessVideo(uint32_t frame_number, EffectImage* image) {
  if (detector_ == nullptr) {
    LOG(LS_ERROR) << "NULL hand detector pointer.";
    return;
  }
  if (image == nullptr) {
    LOG(LS_ERROR) << "NULL image pointer.";
    return;
  }
  detector_->Detect(static_cast<int32_t>(frame_number), image);
  // Detect returns no result, so the outcome is read from the stored records. For a frame already
  // analysed, these are the earlier ones, and they are drawn again.
  if (!detector_->HasHand()) return;
  for (const PoseRecord& record : detector_->GetRecords()) {
    const auto it = record.landmarks.find(kHandCenter);
    if (it != record.landmarks.end()) DrawLandmarkMarker(image, it->second.x, it->second.y, kRed);
  }
}

HandDetectorTestEffect::HandDetectorTestEffect(PoseDetector* detector) : detector_(detector) {
  // The cast gives null for a detector of another kind; the kernel then logs an error and draws
  // nothing.
  AddKernel(new GestureDetectorTestKernel(dynamic_cast<HandDetector*>(detector)));
}

}  // namespace effects
