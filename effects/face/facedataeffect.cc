/*
 * Turns the records of a shared detector into notifications when the properties ask for them. A
 * request is answered at once from what the detector holds at that moment, not on the next frame,
 * so a request before the first detection reports a face without landmarks or a null hand list.
 * Pixel positions and sizes become fractions through the inverse of the detector's frame size, and
 * values a record lacks are left out of the report.
 */
#include "effects/face/facedataeffect.h"

#include <string>
#include <vector>

#include "effects/face/placement.h"
#include "effects/face/posedetectorkernel.h"
#include "effects/jsonaccess.h"

namespace effects {
namespace {

// {"x", "y"} of a pixel position as fractions (x · (1 / size), in single
// precision). A frame without size gives infinities (or NaN), which the
// notification's writer spells as 1e+9999 (or null).
Json::Value Fraction(float x, float inverse_width, float y, float inverse_height) {
  Json::Value point(Json::objectValue);
  point["x"] = static_cast<double>(x * inverse_width);
  point["y"] = static_cast<double>(y * inverse_height);
  return point;
}

// Leaves the three keys out when the angles are not valid, so a reader can tell an unknown angle
// from an angle of zero.
void PutAngles(const PoseRecord& record, Json::Value* report) {
  if (!record.angles_valid) return;
  (*report)["pose_tilt"] = record.tilt;
  (*report)["pose_pan"] = record.pan;
  (*report)["pose_roll"] = record.roll;
}

}  // namespace

FaceDataEffect::FaceDataEffect(PoseDetector* detector) : detector_(detector) {
  AddKernel(new PoseDetectorKernel(detector));
}

void FaceDataEffect::HandleProperties(const Json::Value& properties) {
  bool wanted = false;
  // An explicit false, like an unreadable value, sends nothing.
  if (GetBoolFromJsonObject(properties, "get_face_data", &wanted) && wanted) SendFaceData();
}

void FaceDataEffect::SendFaceData() {
  Json::Value report(Json::objectValue);
  const PoseDetector* detector = detector_;
  // The size is put in before looking for a face, so the report has these two keys even with no
  // detector, when both are 0.
  report["image_width"] = detector != nullptr ? detector->width() : 0;
  report["image_height"] = detector != nullptr ? detector->height() : 0;
  const PoseRecord* face = nullptr;
  if (detector != nullptr && detector->FindRecordOfKind(kPoseKindFace, &face)) {
    report["confidence"] = face->confidence;
    const float iw = 1.0f / static_cast<float>(detector->width());
    const float ih = 1.0f / static_cast<float>(detector->height());
    for (int32_t id = 0; id <= kNoseTip; ++id) {
      float x = 0, y = 0;
      // A landmark the detector cannot give is skipped instead of being reported at (0, 0).
      if (!detector->GetLandmark(id, &x, &y)) continue;
      report[LandmarkName(id)] = Fraction(x, iw, y, ih);
    }
    PutAngles(*face, &report);
  }
  SendMessage("face_data", report);
}

HandDataEffect::HandDataEffect(PoseDetector* detector) : detector_(detector) {
  AddKernel(new PoseDetectorKernel(detector));
}

void HandDataEffect::HandleProperties(const Json::Value& properties) {
  bool wanted = false;
  if (GetBoolFromJsonObject(properties, "get_hand_data", &wanted) && wanted) SendHandData();
}

void HandDataEffect::SendHandData() {
  // Starts as null and becomes an object only once a hand has been collected, so the message with
  // no hands carries null and not an empty list.
  Json::Value report;
  std::vector<Json::Value> hands;
  if (detector_ != nullptr) {
    const float iw = 1.0f / static_cast<float>(detector_->width());
    const float ih = 1.0f / static_cast<float>(detector_->height());
    for (const PoseRecord& record : detector_->GetRecords()) {
      if (record.kind != kPoseKindHand) continue;
      Json::Value hand(Json::objectValue);
      const auto centre = record.landmarks.find(kHandCenter);
      if (centre != record.landmarks.end()) {
        hand[LandmarkName(kHandCenter)] = Fraction(centre->second.x, iw, centre->second.y, ih);
      }
      PutAngles(record, &hand);
      hand["confidence"] = record.confidence;
      int32_t side = 0;
      if (GetIntFromJsonObject(record.properties, "hand_width", &side)) {
        // The record holds pixels: a width of 100 in a 640-pixel frame is reported as 100 · (1 /
        // 640) = 0.15625.
        hand["hand_width"] = static_cast<double>(static_cast<float>(side) * iw);
      }
      if (GetIntFromJsonObject(record.properties, "hand_height", &side)) {
        hand["hand_height"] = static_cast<double>(static_cast<float>(side) * ih);
      }
      double scale = 0.0;
      if (GetDoubleFromJsonObject(record.properties, "hand_scale", &scale)) {
        // The detour through float rounds the scale to single precision, like the other measures
        // here.
        hand["hand_scale"] = static_cast<double>(static_cast<float>(scale));
      }
      std::string type;
      if (GetStringFromJsonObject(record.properties, "hand_type", &type)) hand["hand_type"] = type;
      hands.push_back(hand);
    }
  }
  if (!hands.empty()) {
    report = Json::Value(Json::objectValue);
    report["hands"] = ValuesToJsonArray(hands);
  }
  SendMessage("hand_data", report);
}

}  // namespace effects
