#include "effects/autobrightness.h"

#include <algorithm>
#include <cmath>

namespace effects {

void ScheduleMeasurement(uint32_t frame_number, const AutoBrightnessFields& fields) {
  const bool due = frame_number % 30 == 0;
  *fields.run_detector = due;
  *fields.measure = due;
}

void AdjustBrightness(uint8_t target_brightness, float max_auto_brightness,
                      float min_auto_brightness, const AutoBrightnessFields& fields) {
  if (!*fields.has_measurement) return;
  // Nearest integer, halves up; values outside the int range cannot come from
  // the measuring kernel and are taken as their low byte like any other.
  const float rounded = *fields.face_brightness + 0.5f;
  const int32_t whole =
      std::isfinite(rounded) && std::fabs(rounded) < 2147483520.0f ? static_cast<int32_t>(rounded) : 0;
  const uint8_t m = static_cast<uint8_t>(whole & 0xFF);
  const float b = *fields.brightness;
  const float d = static_cast<float>(int{target_brightness} - int{m});
  // Exactly these steps in single precision, the error taken times the float
  // nearest to 1/255 (not divided by 255: the two differ in the last bit for
  // some errors, and the step is pinned to the bit).
  float x = d * 0.003921569f;
  x = x + b;
  x = x * 0.1f;
  x = x + 0.9f * b;
  x = std::min(x, max_auto_brightness);
  x = std::max(x, min_auto_brightness);
  if (x == b) return;
  x = std::max(x, -1.0f);
  x = std::min(x, 1.0f);
  *fields.table_dirty = true;
  *fields.brightness = x;
}

}  // namespace effects
