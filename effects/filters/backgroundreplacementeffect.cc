#include "effects/filters/backgroundreplacementeffect.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "effects/filters/blurkernel.h"
#include "effects/filters/equalizealphakernel.h"
#include "effects/filters/filterkernels.h"
#include "effects/filters/imagekernels.h"
#include "effects/filters/swapkernel.h"
#include "effects/jsonaccess.h"
#include "effects/metaeffect.h"
#include "effects/truncate.h"

namespace effects {
namespace {

constexpr uint8_t kHistory = 255;
constexpr int32_t kLandmarks[3] = {kLeftEyebrowLeft, kRightEyebrowRight, kLipLower};

}  // namespace

BackgroundReplacementEffect::BackgroundReplacementEffect(PoseDetector* detector)
    : pose_detector_kernel_(new PoseDetectorKernel(detector)),
      alpha_map_kernel_(new AlphaMapKernel()),
      colour_model_kernel_(new BackgroundModelUpdaterKernel(kHistory, 0.15)),
      edge_model_kernel_(new BackgroundModelUpdaterKernel(kHistory, 0.12)),
      overlay_kernel_(new BackgroundOverlayKernel()) {
  colour_model_kernel_->settings_.refine = false;
  edge_model_kernel_->settings_.refine = false;
  auto callback = [this](void (BackgroundReplacementEffect::*member)(uint32_t, EffectImage*)) {
    auto* kernel = new OnVideoFrameKernel();
    kernel->SignalVideoFrame.connect(this, member);
    return kernel;
  };
  AddKernel(callback(&BackgroundReplacementEffect::PrepareFrame));
  AddKernel(pose_detector_kernel_);
  // The models work on a small copy; the frame as it came waits in full_frame_.
  AddKernel(new ResizeToKernel(&full_frame_));
  AddKernel(new SwapKernel(&full_frame_));
  AddKernel(new NormalizeBgrKernel());
  AddKernel(new ResizeToKernel(&colour_model_));
  AddKernel(new BlurKernel(7));
  AddKernel(colour_model_kernel_);
  AddKernel(new SwapKernel(&colour_model_));
  auto* sobel = new SobelKernel();
  sobel->sobel_xy_ = true;
  AddKernel(sobel);
  AddKernel(edge_model_kernel_);
  AddKernel(callback(&BackgroundReplacementEffect::BlendModels));
  // The mask: smoothed, equalised, steadied over time, then cut.
  AddKernel(new BlurKernel(37));
  AddKernel(new EqualizeAlphaKernel());
  auto* temporal = new TemporalBlurKernel();
  temporal->learning_rate_ = 0.4f;
  AddKernel(temporal);
  AddKernel(callback(&BackgroundReplacementEffect::CalibrateAlphaMap));
  AddKernel(alpha_map_kernel_);
  // Back to full size: the mask becomes the alpha of the frame as it came.
  AddKernel(new ResizeToKernel(&mask_));
  AddKernel(new SwapKernel(&mask_));
  AddKernel(new BlurKernel(25));
  AddKernel(new ResizeAlphaToKernel(&full_frame_));
  AddKernel(new SwapKernel(&full_frame_));
  AddKernel(overlay_kernel_);
}

BackgroundReplacementEffect::~BackgroundReplacementEffect() { DeleteKernels(); }

void BackgroundReplacementEffect::HandleProperties(const Json::Value& properties) {
  bool update = false;
  if (GetBoolFromJsonObject(properties, "update_model", &update)) {
    colour_model_kernel_->settings_.update = update;
    edge_model_kernel_->settings_.update = update;
    LOG(LS_INFO) << "BackgroundReplacementEffect update_model=" << (update ? 1 : 0);
  }
  LoadBackgroundResource(this, properties, &overlay_kernel_->background_key_);
  int32_t threshold = 0;
  if (GetIntFromJsonObject(properties, "alpha_threshold", &threshold)) {
    SetAlphaThreshold(threshold);
  }
}

void BackgroundReplacementEffect::SetAlphaThreshold(int32_t threshold) {
  alpha_threshold_ = threshold;
  if (threshold < 0) return;
  // A threshold of 0 gives an infinite scale: a step at 0.
  InstallAlphaMap(BuildAlphaMap(1.0f / static_cast<float>(threshold)));
}

void BackgroundReplacementEffect::InstallAlphaMap(const std::vector<uint8_t>& map) {
  if (map.size() != 256 || alpha_map_kernel_->map_.size() != 256) {
    LOG(LS_ERROR) << "Invalid alpha map size.";
    return;
  }
  alpha_map_kernel_->map_ = map;
}

bool BackgroundReplacementEffect::Learning() const {
  return colour_model_kernel_->settings_.update || edge_model_kernel_->settings_.update;
}

void BackgroundReplacementEffect::PrepareFrame(uint32_t frame_number, EffectImage* image) {
  full_frame_.Create(kModelWidth, kModelHeight);
  colour_model_.Create(kModelWidth, kModelHeight);
  if (image != nullptr) mask_.Create(image->width(), image->height());
  pose_detector_kernel_->enabled_ =
      alpha_threshold_ < 0 && Learning() && frame_number % kCalibrationInterval == 0;
}

void BackgroundReplacementEffect::BlendModels(uint32_t /*frame_number*/, EffectImage* image) {
  EffectImage::TemporalBlur(&colour_model_, image, image, 0.5f);
}

void BackgroundReplacementEffect::CalibrateAlphaMap(uint32_t frame_number, EffectImage* image) {
  PoseDetector* detector = pose_detector_kernel_->detector_;
  if (!(alpha_threshold_ < 0 && Learning() && frame_number % kCalibrationInterval == 0 &&
        detector != nullptr)) {
    return;
  }
  if (image == nullptr || !image->initialized()) return;
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
  for (size_t i = 0; i < 3; ++i) {
    float x = 0.0f, y = 0.0f;
    if (!detector->GetLandmark(kLandmarks[i], &x, &y)) return;
    // A detector may hand back garbage; a box from it would be meaningless.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    min_x = i == 0 ? x : std::min(min_x, x);
    min_y = i == 0 ? y : std::min(min_y, y);
    max_x = i == 0 ? x : std::max(max_x, x);
    max_y = i == 0 ? y : std::max(max_y, y);
  }
  max_x += 1.0f;
  max_y += 1.0f;
  // Without the size of the detected image the landmarks cannot be scaled.
  if (detector->width() <= 0 || detector->height() <= 0) return;
  const int64_t w_image = image->width(), h_image = image->height();
  const float sx = static_cast<float>(w_image) / static_cast<float>(detector->width());
  const float sy = static_cast<float>(h_image) / static_cast<float>(detector->height());
  int64_t x0 = TruncateToInt(min_x * sx + 0.5f), x1 = TruncateToInt(max_x * sx + 0.5f);
  int64_t y0 = TruncateToInt(min_y * sy + 0.5f), y1 = TruncateToInt(max_y * sy + 0.5f);
  // Widen by 15 % each side, half the height above and the full height below.
  const int64_t w = x1 - x0, h = y1 - y0;
  const int64_t mx = TruncateToInt(static_cast<float>(w) * 0.15f + 0.5f);
  x0 = std::max<int64_t>(0, x0 - mx);
  x1 = std::min<int64_t>(w_image, x1 + mx + 1);
  y0 = std::max<int64_t>(0, y0 - TruncateToInt(static_cast<float>(h + 1) * 0.5f));
  y1 = std::min<int64_t>(h_image, y1 + h + 1);
  // Each side on its own: a box beyond both the left and the top edge has a
  // positive product of its two negative sides but no pixels, and its mean
  // would cut the map at 0 instead of skipping the frame.
  if (x1 <= x0 || y1 <= y0) return;
  uint64_t sum = 0;
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* row = image->data() + static_cast<size_t>(y * w_image) * 4;
    for (int64_t x = x0; x < x1; ++x) sum += row[x * 4 + 3];
  }
  const float mean = static_cast<float>(sum) / static_cast<float>((x1 - x0) * (y1 - y0));
  // The mask value 30 below the face's mean becomes fully opaque.
  InstallAlphaMap(BuildAlphaMap(1.0f / std::max(mean - 30.0f, 0.0f)));
}

namespace {

class BackgroundReplacementCreator : public EffectCreator {
 public:
  BackgroundReplacementCreator() : EffectCreator(kEffectConfigFaceDetector) {}
  Effect* Create(CommonEffectFactory* factory) override {
    return new BackgroundReplacementEffect(factory->face_detector());
  }
};

}  // namespace

void RegisterBackgroundReplacementEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("replace_background", new BackgroundReplacementCreator());
}

}  // namespace effects
