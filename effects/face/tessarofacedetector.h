// TessaroFaceDetector: the face detector over the face library's SDK. Per new
// frame number it turns the frame into a gray image in a data carrier, runs
// the face finder module on demand and, when the finder approves a face, the
// landmarker module, and publishes at most one face with 13 landmarks, a
// confidence and tilt, pan and roll. Both modules are built from two models
// handed to SetModels (or, without them, read from "SFTprec_120.emd" and
// "LMspeed_510.emd" along the library's search path) inside the first
// Detect; a failure there is logged once and leaves the detector without
// faces for good. A frame is analysed once per stream and frame number,
// however many effects ask. Library errors are logged with the failing step and the
// frame goes on without a face; landmarks and angles that are not finite
// are not published (the face is, with an infinite confidence too). One
// thread at a time (the media processor's worker).
#ifndef EFFECTS_FACE_TESSAROFACEDETECTOR_H_
#define EFFECTS_FACE_TESSAROFACEDETECTOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "effects/face/posedetector.h"

class vtk_DCR;
class vtk_GeneralModule;

namespace effects {

// Landmark ids 0..12 to the node ids of the face library's landmark graph.
extern const int32_t kFaceGraphNodeIds[13];

class TessaroFaceDetector : public FaceDetector {
 public:
  TessaroFaceDetector();
  ~TessaroFaceDetector() override;
  TessaroFaceDetector(const TessaroFaceDetector&) = delete;
  TessaroFaceDetector& operator=(const TessaroFaceDetector&) = delete;

  void Detect(int32_t frame_number, EffectImage* image) override;
  virtual double GetConfidenceThreshold() const { return confidence_threshold_; }
  virtual float GetMinSearchRange() const { return min_range_; }
  virtual float GetMaxSearchRange() const { return max_range_; }
  virtual std::string FaceFinderModelName() const { return model_path_ + "SFTprec_120.emd"; }
  virtual std::string LandmarkerModelName() const { return model_path_ + "LMspeed_510.emd"; }

  // Stores the models (not copied; they must outlive the first Detect) and
  // resets the per-frame state; once initialised it changes nothing. True.
  bool SetModels(const uint8_t* face_finder_model, uint32_t face_finder_size,
                 const uint8_t* landmarker_model, uint32_t landmarker_size);
  bool Init();
  void ResetState();
  bool GetPoseAngles(float* tilt, float* pan, float* roll) const;
  bool GetFacePoseRecord(const PoseRecord** record) const;

 private:
  void UpdateSearchRange();
  void UpdateFaceFinder();
  void UpdateLandmarker();
  bool IsFaceDetected();
  void UpdateLandmarks(PoseRecord* record);
  void UpdatePoseAngles(PoseRecord* record);
  bool IsCarrierValid() const;
  // Runs the module on the carrier and takes its output carrier back.
  void RunModule(vtk_GeneralModule* module);
  void DeleteModules();

  bool initialized_ = false;
  std::unique_ptr<vtk_DCR> carrier_;
  std::unique_ptr<vtk_GeneralModule> face_finder_;
  std::unique_ptr<vtk_GeneralModule> landmarker_;
  bool face_finder_updated_ = false;
  bool landmarker_updated_ = false;
  bool landmarker_failed_ = false;  // the landmarker raised on this frame
  // The frame number as the kernel counts it (unsigned, widened), so that
  // its last number, which reaches Detect as -1, is not taken for "none".
  int64_t last_frame_ = -1;
  uint64_t last_stream_ = 0;  // frame numbers count per stream
  std::unique_ptr<uint8_t[]> gray_buffer_;
  std::string model_path_;
  bool report_init_failure_ = true;
  double confidence_threshold_ = 0.2;
  float min_range_ = 30.0f;
  float max_range_ = 100.0f;
  int32_t range_width_ = 0;
  int32_t range_height_ = 0;
  const uint8_t* face_finder_model_ = nullptr;
  const uint8_t* landmarker_model_ = nullptr;
  uint32_t face_finder_model_size_ = 0;
  uint32_t landmarker_model_size_ = 0;
};

}  // namespace effects

#endif  // EFFECTS_FACE_TESSAROFACEDETECTOR_H_
