/*
 * Scans a frame for exact matches of one colour and places three landmarks at fixed fractions of
 * their bounding box. A scan leaves at most one face in records_, and GetScale takes the distance
 * between the eyebrow corners of the face record it finds.
 */
#include "host/scenedetector.h"

#include <algorithm>

#include "base/logging.h"
#include "host/personscene.h"

namespace host {

bool SceneDetector::SupportsLandmark(int32_t landmark) const {
  return landmark == effects::kLeftEyebrowLeft || landmark == effects::kRightEyebrowRight ||
         landmark == effects::kLipLower;
}

bool SceneDetector::GetScale(float* scale) const {
  const effects::PoseRecord* face = nullptr;
  if (scale == nullptr || !FindRecordOfKind(effects::kPoseKindFace, &face)) return false;
  const auto& l = face->landmarks;
  *scale = l.at(effects::kRightEyebrowRight).x - l.at(effects::kLeftEyebrowLeft).x;
  return true;
}

void SceneDetector::Detect(int32_t frame_number, effects::EffectImage* image) {
  if (frame_number == last_frame_) return;
  PoseDetector::Detect(frame_number, image);
  if (image == nullptr) return;
  // Set only once there is an image, so a null one does not use up the frame number.
  last_frame_ = frame_number;
  LOG(LS_INFO) << "scene detector: frame " << frame_number;
  // Cleared before the initialized check, so an unusable image leaves no earlier face behind.
  records_.clear();
  if (!image->initialized()) return;
  const int w = image->width(), h = image->height();
  // The box starts inverted: the first match sets all four edges.
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = image->data() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + x * 4;  // B, G, R, A
      if (p[2] != kHeadColour.r || p[1] != kHeadColour.g || p[0] != kHeadColour.b) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return;
  // Both edges are inclusive: x0 = 50 and x1 = 149 give hw = 100, corners at 70 and 130, scale 60.
  const float hw = static_cast<float>(x1 - x0 + 1), hh = static_cast<float>(y1 - y0 + 1);
  effects::FacePoseRecord face;
  face.landmarks[effects::kLeftEyebrowLeft] = {x0 + 0.2f * hw, y0 + 0.4f * hh};
  face.landmarks[effects::kRightEyebrowRight] = {x0 + 0.8f * hw, y0 + 0.4f * hh};
  face.landmarks[effects::kLipLower] = {x0 + 0.5f * hw, y0 + 0.8f * hh};
  face.confidence = 1.0;
  records_.push_back(face);
}

}  // namespace host
