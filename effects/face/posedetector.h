// PoseDetector: what face- and hand-driven effects ask of a detector. The
// owning kernel hands it each video frame with the frame's number (Detect);
// effects then read what it found as a list of PoseRecords, one per detected
// object, and look records up by kind or by landmark. Landmark positions are
// in pixels of the frame given to Detect. Not thread-safe: every call comes
// from effect code on the media processor's worker.
#ifndef EFFECTS_FACE_POSEDETECTOR_H_
#define EFFECTS_FACE_POSEDETECTOR_H_

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include <json/json.h>

#include "base/logging.h"
#include "effects/effectimage.h"

namespace effects {

enum PoseKind : int32_t {
  kPoseKindFace = 0,
  kPoseKindHand = 1,
  kPoseKindUnset = 3,
};

enum LandmarkId : int32_t {
  kLeftEyeCenter = 0,
  kRightEyeCenter = 1,
  kLeftEyebrowLeft = 2,
  kLeftEyebrowRight = 3,
  kRightEyebrowLeft = 4,
  kRightEyebrowRight = 5,
  kMouthLeft = 6,
  kMouthRight = 7,
  kMouthCenter = 8,
  kLipLower = 9,
  kLipUpper = 10,
  kNoseRoot = 11,
  kNoseTip = 12,
  kHandCenter = 13,
};

struct LandmarkPoint {
  float x = 0.0f;
  float y = 0.0f;
};

// One detected object. Copies are deep; the list of a detector holds plain
// records, so `kind` alone tells faces from hands.
class PoseRecord {
 public:
  virtual ~PoseRecord() = default;

  int32_t kind = kPoseKindUnset;
  float tilt = 0.0f;  // degrees
  float pan = 0.0f;
  float roll = 0.0f;
  bool angles_valid = false;
  std::map<int32_t, LandmarkPoint> landmarks;
  double confidence = 0.0;
  Json::Value properties;  // kind-specific; null for faces
};

class FacePoseRecord : public PoseRecord {
 public:
  FacePoseRecord() { kind = kPoseKindFace; }
};

class PoseDetector {
 public:
  virtual ~PoseDetector() = default;

  virtual bool FixedFlag() const { return false; }
  virtual bool SupportsLandmark(int32_t landmark) const = 0;
  // Records the frame's size; implementations detect and replace the records.
  virtual void Detect(int32_t /*frame_number*/, EffectImage* image) {
    if (image == nullptr) {
      LOG(LS_ERROR) << "NULL input image pointer.";
      return;
    }
    width_ = image->width();
    height_ = image->height();
  }
  virtual bool FindRecordWithLandmark(int32_t landmark, const PoseRecord** record) const {
    for (const PoseRecord& r : records_) {
      if (r.landmarks.count(landmark) != 0) {
        *record = &r;
        return true;
      }
    }
    return false;
  }
  virtual bool GetLandmarkConfidence(int32_t landmark, double* confidence) const {
    const PoseRecord* record = nullptr;
    if (!FindRecordWithLandmark(landmark, &record)) return false;
    *confidence = record->confidence;
    return true;
  }
  virtual bool GetLandmark(int32_t landmark, float* x, float* y) const {
    if (x == nullptr || y == nullptr) {
      LOG(LS_ERROR) << "NULL x,y pointer not allowed.";
      return false;
    }
    const PoseRecord* record = nullptr;
    if (!FindRecordWithLandmark(landmark, &record)) return false;
    const LandmarkPoint& point = record->landmarks.at(landmark);
    *x = point.x;
    *y = point.y;
    return true;
  }
  virtual bool FindRecordOfKind(int32_t kind, const PoseRecord** record) const {
    for (const PoseRecord& r : records_) {
      if (r.kind == kind) {
        *record = &r;
        return true;
      }
    }
    return false;
  }
  virtual bool GetScale(float* scale) const = 0;
  virtual const std::vector<PoseRecord>& GetRecords() const { return records_; }
  virtual std::vector<PoseRecord>* MutableRecords() { return &records_; }
  virtual void SetRecords(const std::vector<PoseRecord>& records) { records_ = records; }

  // Which stream's frame the next Detect sees. Frame numbers count per
  // stream, so a detector shared by several streams keys its per-frame
  // results on the stream and the frame number; one stream never calls it.
  void SetStream(uint64_t stream) { stream_ = stream; }
  uint64_t stream() const { return stream_; }

  // Size of the image given to the last Detect; 0 before.
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 protected:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<PoseRecord> records_;
  uint64_t stream_ = 0;
};

// The face side of the interface: landmarks 0 to 12, and a size measure from
// the nose root to the mouth centre. Detect comes from the concrete detector.
class FaceDetector : public PoseDetector {
 public:
  bool SupportsLandmark(int32_t landmark) const override {
    return static_cast<uint32_t>(landmark) <= static_cast<uint32_t>(kNoseTip);
  }
  // The nose-root to mouth-centre distance in units of 640 pixels; false,
  // with the output untouched, when either landmark is missing.
  bool GetScale(float* scale) const override {
    float x11 = 0, y11 = 0, x8 = 0, y8 = 0;
    if (!GetLandmark(kNoseRoot, &x11, &y11) || !GetLandmark(kMouthCenter, &x8, &y8)) return false;
    const float dx = (x11 - x8) * 0.0015625f;
    const float dy = (y11 - y8) * 0.0015625f;
    *scale = std::sqrt(dx * dx + dy * dy);
    // Landmarks far apart (finite, yet their difference or its square past
    // the float range) gave an infinite scale that then stays in a
    // placement's smoothed state; only those are redone in double, where
    // the distance of any two finite floats fits.
    if (!std::isfinite(*scale)) {
      const double ddx = (static_cast<double>(x11) - x8) * 0.0015625;
      const double ddy = (static_cast<double>(y11) - y8) * 0.0015625;
      *scale = static_cast<float>(std::sqrt(ddx * ddx + ddy * ddy));
    }
    return true;
  }
  // The confidence of the first face record whose angles are valid.
  virtual bool GetFaceConfidence(double* confidence) const {
    for (const PoseRecord& r : GetRecords()) {
      if (r.kind == kPoseKindFace && r.angles_valid) {
        *confidence = r.confidence;
        return true;
      }
    }
    return false;
  }
};

// The stand-in for effects placed at fixed points of the frame: it records the
// frame size and never finds anything. The effect factory owns one.
class StaticPoseDetector : public PoseDetector {
 public:
  bool FixedFlag() const override { return true; }
  bool SupportsLandmark(int32_t) const override { return false; }
  bool GetScale(float*) const override { return false; }
};

}  // namespace effects

#endif  // EFFECTS_FACE_POSEDETECTOR_H_
