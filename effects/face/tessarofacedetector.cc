#include "effects/face/tessarofacedetector.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "Kernel/common/src/SDK/finderscans.h"
#include "Kernel/common/src/SDK/sdkdcr.h"
#include "Kernel/common/src/SDK/sdkerror.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "Kernel/common/src/SDK/sdkmodule.h"
#include "base/logging.h"
#include "yuv/convert_from_argb.h"

namespace effects {

const int32_t kFaceGraphNodeIds[13] = {0, 1, 2, 3, 4, 5, 12, 13, 45, 11, 10, 6, 9};

namespace {

constexpr char kDcrError[] = "Exception with Tessaro DCR: ";
constexpr int32_t kImageId = 1;
constexpr float kRollBound = 45.0f;

// A landmark or an angle that is not finite (the landmarker computes them
// from a stored model) is left out as one not delivered: the placements
// smooth positions and the roll into rings and a running state, where one
// NaN or infinity would stay for good and the overlay would not come back.
bool Finite(float v) { return std::isfinite(v); }

}  // namespace

TessaroFaceDetector::TessaroFaceDetector() = default;

TessaroFaceDetector::~TessaroFaceDetector() {
  // Members go in reverse order of declaration: the gray buffer, then the
  // landmarker, the face finder and the carrier; the records with the base.
}

bool TessaroFaceDetector::SetModels(const uint8_t* face_finder_model, uint32_t face_finder_size,
                                    const uint8_t* landmarker_model, uint32_t landmarker_size) {
  if (initialized_) return true;
  face_finder_model_ = face_finder_model;
  face_finder_model_size_ = face_finder_size;
  landmarker_model_ = landmarker_model;
  landmarker_model_size_ = landmarker_size;
  ResetState();
  return true;
}

void TessaroFaceDetector::ResetState() {
  face_finder_updated_ = false;
  landmarker_updated_ = false;
  landmarker_failed_ = false;
  last_frame_ = -1;
  confidence_threshold_ = 0.2;
}

void TessaroFaceDetector::DeleteModules() {
  face_finder_.reset();
  landmarker_.reset();
}

bool TessaroFaceDetector::Init() {
  if (initialized_) return face_finder_ != nullptr;
  initialized_ = true;
  try {
    vtk_init();
    carrier_ = std::make_unique<vtk_DCR>();
    if (!IsCarrierValid()) {
      LOG(LS_ERROR) << "Cannot initialize Tessaro Data Carrier: ";
      return false;
    }
    face_finder_ = std::make_unique<vtk_GeneralModule>();
    landmarker_ = std::make_unique<vtk_GeneralModule>();
    try {
      if (face_finder_model_ != nullptr) {
        face_finder_->read(const_cast<uint8_t*>(face_finder_model_), face_finder_model_size_);
      } else {
        face_finder_->read(FaceFinderModelName().c_str());
      }
    } catch (const vtk_Error& error) {
      LOG(LS_ERROR) << "Cannot initialize Tessaro facefinder, exception: " << error.message;
      face_finder_.reset();
      return false;
    }
    try {
      if (landmarker_model_ != nullptr) {
        landmarker_->read(const_cast<uint8_t*>(landmarker_model_), landmarker_model_size_);
      } else {
        landmarker_->read(LandmarkerModelName().c_str());
      }
    } catch (const vtk_Error& error) {
      LOG(LS_ERROR) << "Cannot initialize Tessaro landmarker, exception: " << error.message;
      DeleteModules();
      return false;
    }
    // Our finders' frontal channels cover a third of the roll range set
    // below; their detector finds the rest on turned scans, which it makes
    // only when asked.
    AskTurnedScans(*face_finder_);
    UpdateSearchRange();
    if (face_finder_->canExecute("set roll")) {
      const float roll = kRollBound;
      face_finder_->execute("set roll", &roll);
    }
  } catch (const vtk_Error& error) {
    LOG(LS_ERROR) << "Cannot initialize Tessaro, exception: " << error.message;
    DeleteModules();
    return false;
  } catch (const ert_Error& error) {
    // The initialisation chain passes the library's own errors unchanged.
    LOG(LS_ERROR) << "Cannot initialize Tessaro, exception: " << error.message;
    DeleteModules();
    return false;
  } catch (const std::bad_alloc&) {
    LOG(LS_ERROR) << "Cannot initialize Tessaro, exception: out of memory";
    DeleteModules();
    return false;
  }
  return true;
}

void TessaroFaceDetector::Detect(int32_t frame_number, EffectImage* image) {
  if (image == nullptr) {
    LOG(LS_ERROR) << "NULL input image pointer.";
    return;
  }
  if (!Init()) {
    if (report_init_failure_) {
      LOG(LS_ERROR) << "Tessaro face detector did not initialize successfully.";
    }
    report_init_failure_ = false;
    return;
  }
  const int64_t frame = static_cast<uint32_t>(frame_number);
  if (frame == last_frame_ && stream() == last_stream_) return;
  report_init_failure_ = true;

  const int32_t w = image->width(), h = image->height();
  // Sizes in 64 bits: the frame's pixel count rounded up to whole 16-pixel rows.
  const int64_t n = (static_cast<int64_t>(w) * h + 15) / 16 * 16;
  if (w != width_ || h != height_ || gray_buffer_ == nullptr) {
    gray_buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(n) + 64]);
  }
  width_ = w;
  height_ = h;
  if (w != range_width_ || h != range_height_) {
    try {
      UpdateSearchRange();
    } catch (const vtk_Error& error) {
      LOG(LS_ERROR) << kDcrError << error.message;
    }
  }
  range_width_ = w;
  range_height_ = h;
  last_frame_ = frame;
  last_stream_ = stream();
  MutableRecords()->clear();
  face_finder_updated_ = false;
  landmarker_updated_ = false;
  landmarker_failed_ = false;

  if (gray_buffer_ == nullptr) {
    LOG(LS_ERROR) << kDcrError << "cannot allocate a gray image of " << w << "x" << h;
    last_frame_ = -1;  // no face on this frame, and the next one tries again
    return;
  }
  // The whole frame as one row of n pixels, from a 16-byte boundary: the
  // image's padding holds the up to 15 pixels past the picture.
  uint8_t* gray = reinterpret_cast<uint8_t*>(
      (reinterpret_cast<uintptr_t>(gray_buffer_.get()) + 15) & ~uintptr_t{15});
  if (n > 0 && image->initialized()) {
    (void)yuv::ARGBToI400(image->data(), 0, gray, 0, static_cast<int>(n), 1);
  }
  if (IsCarrierValid()) {
    try {
      carrier_->putImage(gray, static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                         vtk_GRAY_BYTE);
      carrier_->imageID(kImageId);
    } catch (const vtk_Error& error) {
      LOG(LS_ERROR) << kDcrError << error.message;
    } catch (const std::bad_alloc&) {
      LOG(LS_ERROR) << kDcrError << "cannot allocate a gray image of " << w << "x" << h;
      last_frame_ = -1;  // no face on this frame, and the next one tries again
      return;
    }
  }
  LOG(LS_VERBOSE) << "Updated Image";
  face_finder_updated_ = false;
  landmarker_updated_ = false;
  if (!IsFaceDetected()) return;
  FacePoseRecord record;
  UpdateLandmarks(&record);
  UpdatePoseAngles(&record);
  MutableRecords()->push_back(record);
}

void TessaroFaceDetector::UpdateSearchRange() {
  const float m = static_cast<float>(width_ > height_ ? width_ : height_);
  float lower = 30.0f, upper = 100.0f;
  if (m > 640.0f) {
    const float s = m * 0.0015625f;
    lower = 30.0f * s;
    upper = 100.0f * s;
  }
  min_range_ = lower;
  max_range_ = upper;
  if (face_finder_ != nullptr && face_finder_->canExecute("set range")) {
    LOG(LS_INFO) << "The search range is updated to [ " << static_cast<double>(lower) << ", "
                 << static_cast<double>(upper) << " ].";
    const float range[2] = {lower, upper};
    face_finder_->execute("set range", range);
  }
}

bool TessaroFaceDetector::IsCarrierValid() const {
  return carrier_ != nullptr && carrier_->commonDCR() != nullptr;
}

void TessaroFaceDetector::RunModule(vtk_GeneralModule* module) {
  *carrier_ >> *module;
  *carrier_ = module->out();
}

void TessaroFaceDetector::UpdateFaceFinder() {
  if (last_frame_ == -1 || face_finder_updated_) return;
  if (!IsCarrierValid()) return;
  try {
    LOG(LS_VERBOSE) << "Updating Face Finder";
    face_finder_updated_ = true;
    RunModule(face_finder_.get());
    if (!IsCarrierValid()) LOG(LS_ERROR) << "Tessaro DCR Corrupt after Updating face finder.";
  } catch (const vtk_Error& error) {
    LOG(LS_ERROR) << kDcrError << error.message;
  }
}

void TessaroFaceDetector::UpdateLandmarker() {
  if (last_frame_ == -1 || landmarker_updated_) return;
  UpdateFaceFinder();
  try {
    if (!IsCarrierValid() || !carrier_->approved()) return;
    LOG(LS_VERBOSE) << "Updating Landmarker";
    landmarker_updated_ = true;
    RunModule(landmarker_.get());
    if (!IsCarrierValid()) LOG(LS_ERROR) << "Tessaro DCR Corrupt after Updating landmarker.";
  } catch (const vtk_Error& error) {
    // The carrier still holds the finder's result; it must not pass for a face.
    landmarker_failed_ = true;
    LOG(LS_ERROR) << kDcrError << error.message;
  }
}

bool TessaroFaceDetector::IsFaceDetected() {
  if (last_frame_ == -1) return false;
  UpdateLandmarker();
  if (landmarker_failed_) return false;
  try {
    if (landmarker_updated_) {
      return IsCarrierValid() && static_cast<double>(carrier_->confidence()) > confidence_threshold_;
    }
    return IsCarrierValid() && carrier_->approved();
  } catch (const vtk_Error& error) {
    LOG(LS_ERROR) << kDcrError << error.message;
    return false;
  }
}

void TessaroFaceDetector::UpdateLandmarks(PoseRecord* record) {
  try {
    for (int32_t i = 0; i <= kNoseTip; ++i) {
      float x = 0, y = 0;
      if (carrier_->getNodePosition(kFaceGraphNodeIds[i], &x, &y, nullptr) && Finite(x) &&
          Finite(y)) {
        record->landmarks[i] = {x, y};
      }
    }
    record->confidence = static_cast<double>(carrier_->confidence());
  } catch (const vtk_Error& error) {
    LOG(LS_ERROR) << kDcrError << error.message;
  }
}

void TessaroFaceDetector::UpdatePoseAngles(PoseRecord* record) {
  try {
    float tilt = 0, pan = 0, roll = 0;
    if (carrier_->getPoseAngles(&tilt, &pan, &roll) && Finite(tilt) && Finite(pan) &&
        Finite(roll)) {
      record->tilt = tilt;
      record->pan = pan;
      record->roll = roll;
      record->angles_valid = true;
    }
  } catch (const vtk_Error& error) {
    LOG(LS_ERROR) << kDcrError << error.message;
  }
}

bool TessaroFaceDetector::GetPoseAngles(float* tilt, float* pan, float* roll) const {
  if (tilt == nullptr || pan == nullptr || roll == nullptr) {
    LOG(LS_ERROR) << "Tilt, pan and roll must be non-NULL.";
    return false;
  }
  const PoseRecord* record = nullptr;
  if (!GetFacePoseRecord(&record)) return false;
  *tilt = record->tilt;
  *pan = record->pan;
  *roll = record->roll;
  return true;
}

bool TessaroFaceDetector::GetFacePoseRecord(const PoseRecord** record) const {
  for (const PoseRecord& r : GetRecords()) {
    if (r.kind == kPoseKindFace && r.angles_valid) {
      *record = &r;
      return true;
    }
  }
  return false;
}

}  // namespace effects
