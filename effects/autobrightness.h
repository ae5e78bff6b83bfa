// The steering of the automatic-brightness effect, kept apart from the
// face-driven effect that owns it: which frames run the face detector and
// the brightness measurement (ScheduleMeasurement), and the one step of the
// brightness towards the target after every frame (AdjustBrightness). The
// effect calls them from the slots of its first and last frame kernels,
// inside its video pass and under its video lock, so they need no lock.
#ifndef EFFECTS_AUTOBRIGHTNESS_H_
#define EFFECTS_AUTOBRIGHTNESS_H_

#include <cstdint>

namespace effects {

// The fields of the effect's kernels that the two steps read and write.
struct AutoBrightnessFields {
  bool* run_detector;            // the detector kernel's switch
  bool* measure;                 // the measuring kernel's switch
  const float* face_brightness;  // smoothed mean face luma, 0..255
  const bool* has_measurement;   // the current period's measurement succeeded
  float* brightness;             // the brightness kernel's value, -1..1
  bool* table_dirty;             // the brightness kernel rebuilds its table when set
};

// Frames 0, 30, 60, … (frame numbers as unsigned 32-bit) run the detector
// and the measurement; every other frame runs neither.
void ScheduleMeasurement(uint32_t frame_number, const AutoBrightnessFields& fields);

// One tenth of the way towards brightness + (target − face) / 255, bounded
// by max first and min last (min wins when the bounds cross); the table is
// marked dirty only when the value changes.
void AdjustBrightness(uint8_t target_brightness, float max_auto_brightness,
                      float min_auto_brightness, const AutoBrightnessFields& fields);

}  // namespace effects

#endif  // EFFECTS_AUTOBRIGHTNESS_H_
