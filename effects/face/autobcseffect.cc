/*
 * Steers the brightness of a colour kernel in a closed loop, using a face region read back from
 * the frame that kernel has already changed. The constructor chains the kernels so that one signal
 * handler runs before detection and a second one after the luma measurement. Both handlers pass on
 * the pointers gathered by Fields, so the shared state lives in the kernels themselves and not in
 * the effect. HandleProperties can change the target, the bounds and the colour settings between
 * frames.
 */
#include "effects/face/autobcseffect.h"

#include <algorithm>

#include "effects/filters/propertyclamps.h"
#include "effects/jsonaccess.h"
#include "effects/metaeffect.h"
#include "effects/truncate.h"

namespace effects {

// With measure_ off, the last result and its flag stay as they are. A measurement that is due
// clears the flag first, so every early return below reports no measurement while face_brightness_
// keeps its old value.
void ComputeFaceBrightnessKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (!measure_) return;
  has_measurement_ = false;
  if (detector_ == nullptr || image == nullptr || !image->initialized()) return;
  float x[3], y[3];
  const int32_t ids[3] = {kLeftEyebrowLeft, kRightEyebrowRight, kLipLower};
  for (int i = 0; i < 3; ++i) {
    if (!detector_->GetLandmark(ids[i], &x[i], &y[i])) return;
  }
  // Landmarks of a detector without a frame size cannot be scaled.
  if (detector_->width() <= 0 || detector_->height() <= 0) return;
  const float left = std::min({x[0], x[1], x[2]});
  const float top = std::min({y[0], y[1], y[2]});
  // The added 1 makes right and bottom exclusive edges, so landmarks sharing a column still span
  // one detector pixel.
  const float right = std::max({x[0] + 1, x[1] + 1, x[2] + 1});
  const float bottom = std::max({y[0] + 1, y[1] + 1, y[2] + 1});
  const int w = image->width(), h = image->height();
  // An image emptied by Reset keeps its pixels' block: its clamp bounds 0 ..
  // -1 put the box at (-1, -1), and the sum read the pixel before the block.
  if (w <= 0 || h <= 0) return;
  const float sx = static_cast<float>(w) / static_cast<float>(detector_->width());
  const float sy = static_cast<float>(h) / static_cast<float>(detector_->height());
  // The start stops at w - 1 so that it indexes a real pixel, while the exclusive end may reach w.
  // Downscaling can still empty the box: at sx 0.5, edges 101 and 102 both become 51, and the
  // check below returns before dividing by a zero area.
  const int x0 = std::clamp(TruncateToInt(left * sx + 0.5f), 0, w - 1);
  const int x1 = std::clamp(TruncateToInt(right * sx + 0.5f), 0, w);
  const int y0 = std::clamp(TruncateToInt(top * sy + 0.5f), 0, h - 1);
  const int y1 = std::clamp(TruncateToInt(bottom * sy + 0.5f), 0, h);
  if (x1 <= x0 || y1 <= y0) return;
  const int64_t area = static_cast<int64_t>(x1 - x0) * (y1 - y0);
  int64_t sum = 0;
  for (int r = y0; r < y1; ++r) {
    const uint8_t* p = image->data() + (static_cast<size_t>(r) * w + x0) * 4;
    // The weights add up to 128, so the shift by 7 keeps the result within 0..255: a grey of 200
    // gives 25600 >> 7 = 200.
    for (int c = x0; c < x1; ++c, p += 4) sum += (75 * p[1] + 38 * p[2] + 15 * p[0]) >> 7;
  }
  const float mean = static_cast<float>(sum) / static_cast<float>(area);
  has_measurement_ = true;
  // A first mean of 80 against the initial 127 gives 64 + 25.4 = 89.4.
  face_brightness_ = 0.8f * mean + 0.2f * face_brightness_;
}

AutoBCSEffect::AutoBCSEffect(PoseDetector* detector)
    : pose_kernel_(new PoseDetectorKernel(detector)),
      bcs_kernel_(new SimpleBcsKernel()),
      brightness_kernel_(new ComputeFaceBrightnessKernel(detector)) {
  bcs_kernel_->SetBrightness(0.0f);
  // The order of the AddKernel calls matters: scheduling sets up the detector and the measurement
  // before they run, and measuring after the colour kernel lets the loop see the effect of its own
  // correction.
  auto* schedule = new OnVideoFrameKernel();
  schedule->SignalVideoFrame.connect(this, &AutoBCSEffect::ScheduleMeasurement);
  AddKernel(schedule);
  AddKernel(pose_kernel_);
  AddKernel(bcs_kernel_);
  AddKernel(brightness_kernel_);
  auto* adjust = new OnVideoFrameKernel();
  adjust->SignalVideoFrame.connect(this, &AutoBCSEffect::AdjustBrightness);
  AddKernel(adjust);
}

std::string AutoBCSEffect::Description() const {
  return "AutoBCS uses face detection to calibrate the brightness on the face to the desired "
         "(target) brightness. This also does contrast and saturation adjustment but those "
         "parameters are not automatic. Values of zero for target_brightness, brightness, contrast "
         "and saturation leave the image unchanged. Target brightness indicates the desired "
         "brightness level of the face. The brightness parameter indicates the initial "
         "brightness. The actual brightness value with gradually adjust from its current value to "
         "the target value.";
}

Json::Value AutoBCSEffect::Params() const {
  Json::Value params(Json::objectValue);
  params["target_brightness"] = ParamRange(127u, 0u, 255u, 1u);
  params["brightness"] = ParamRange(0.0, -1.0, 1.0, 0.01);
  params["contrast"] = ParamRange(0.4, -1.0, 1.0, 0.01);
  params["saturation"] = ParamRange(0.1, -1.0, 1.0, 0.01);
  return params;
}

void AutoBCSEffect::HandleProperties(const Json::Value& properties) {
  int32_t target = 0;
  if (GetIntFromJsonObject(properties, "target_brightness", &target)) {
    // Clamping before the narrowing cast turns 300 into 255, where the cast alone would wrap it to
    // 44.
    target_brightness_ = static_cast<uint8_t>(std::clamp(target, 0, 255));
  }
  // Any number is taken: the bounds are clamped (a NaN bound bounds
  // nothing, as the step's min and max then keep their other operand), and
  // the colour kernel clamps the three settings and stores NaN as -1.
  double value = 0.0;
  if (GetDoubleFromJsonObject(properties, "max_auto_brightness", &value)) {
    max_auto_brightness_ = std::clamp(static_cast<float>(value), -1.0f, 1.0f);
  }
  if (GetDoubleFromJsonObject(properties, "min_auto_brightness", &value)) {
    min_auto_brightness_ = std::clamp(static_cast<float>(value), -1.0f, 1.0f);
  }
  if (GetDoubleFromJsonObject(properties, "brightness", &value)) {
    // This sets only the point from which the steering goes on, not a fixed brightness.
    bcs_kernel_->SetBrightness(static_cast<float>(value));
  }
  if (GetDoubleFromJsonObject(properties, "contrast", &value)) {
    bcs_kernel_->SetContrast(static_cast<float>(value));
  }
  if (GetDoubleFromJsonObject(properties, "saturation", &value)) {
    bcs_kernel_->SetSaturation(static_cast<float>(value));
  }
}

AutoBrightnessFields AutoBCSEffect::Fields() {
  // The initialisers are matched by position, and several are pointers to bool, so swapping two of
  // those would still compile.
  return {&pose_kernel_->enabled_,
          &brightness_kernel_->measure_,
          &brightness_kernel_->face_brightness_,
          &brightness_kernel_->has_measurement_,
          &bcs_kernel_->brightness_,
          &bcs_kernel_->table_stale_};
}

void AutoBCSEffect::ScheduleMeasurement(uint32_t frame_number, EffectImage* /*image*/) {
  // The qualifier is needed because the member of the same name hides the free function.
  effects::ScheduleMeasurement(frame_number, Fields());
}

void AutoBCSEffect::AdjustBrightness(uint32_t /*frame_number*/, EffectImage* /*image*/) {
  effects::AdjustBrightness(target_brightness_, max_auto_brightness_, min_auto_brightness_,
                            Fields());
}

}  // namespace effects
