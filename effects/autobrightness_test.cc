// The auto-brightness steps against a stand-in for the face-driven effect:
// plain fields in place of its detector, measuring and brightness kernels.
#include "effects/autobrightness.h"

#include <gtest/gtest.h>

namespace effects {
namespace {

struct StandIn {
  bool run_detector = true;
  bool measure = true;
  float face_brightness = 127.0f;
  bool has_measurement = false;
  float brightness = 0.0f;
  bool table_dirty = false;
  AutoBrightnessFields fields() {
    return {&run_detector, &measure, &face_brightness, &has_measurement, &brightness,
            &table_dirty};
  }
  void Step(uint8_t target = 127, float max = 0.6f, float min = -0.2f) {
    AdjustBrightness(target, max, min, fields());
  }
};

TEST(AutoBrightness, MeasuringFrames) {
  StandIn s;
  for (uint32_t n : {0u, 30u, 4294967280u}) {
    ScheduleMeasurement(n, s.fields());
    EXPECT_TRUE(s.run_detector && s.measure) << n;
  }
  for (uint32_t n : {1u, 29u, 31u, 4294967295u}) {
    ScheduleMeasurement(n, s.fields());
    EXPECT_FALSE(s.run_detector || s.measure) << n;
  }
}

TEST(AutoBrightness, StepsTowardsTheTarget) {
  const struct {
    float face;
    float start;
    float expected;
    bool dirty;
  } cases[] = {
      {100.0f, 0.0f, 0.010588236f, true},    // darker face: brighten
      {127.4f, 0.0f, 0.0f, false},           // rounds to the target: no change
      {127.5f, 0.0f, -0.000392157f, true},   // halves go up
      {255.0f, 0.0f, -0.0501961f, true},
      {50.0f, 0.6f, 0.6f, false},            // already at the upper bound
      {255.0f, -0.2f, -0.2f, false},         // already at the lower bound
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    StandIn s;
    s.has_measurement = true;
    s.face_brightness = c.face;
    s.brightness = c.start;
    s.Step();
    EXPECT_NEAR(s.brightness, c.expected, 1e-6);
    EXPECT_EQ(s.table_dirty, c.dirty);
  }
}

// The error is taken times the float nearest to 1/255, to the bit: a
// quotient by 255 differs in the last bit for these errors.
TEST(AutoBrightness, ErrorTimesTheRoundedReciprocal) {
  const struct {
    float face;
    float expected;
  } cases[] = {
      {124.0f, 0x1.34679ep-10f},  // error 3 (divided: 0x1.34679cp-10)
      {77.0f, 0x1.414144p-6f},    // error 50 (divided: 0x1.414142p-6)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    StandIn s;
    s.has_measurement = true;
    s.face_brightness = c.face;
    s.Step();
    EXPECT_EQ(s.brightness, c.expected);
  }
}

TEST(AutoBrightness, ClosedLoopPeriodsAndCrossedBounds) {
  StandIn s;
  s.Step();  // no measurement yet: nothing moves
  EXPECT_EQ(s.brightness, 0.0f);
  s.has_measurement = true;
  s.face_brightness = 100.0f;
  for (int i = 0; i < 30; ++i) s.Step();
  EXPECT_NEAR(s.brightness, 0.317647f, 1e-4);
  // A lower bound above the upper one wins.
  StandIn crossed;
  crossed.has_measurement = true;
  crossed.face_brightness = 10.0f;
  crossed.Step(127, 0.1f, 0.3f);
  EXPECT_EQ(crossed.brightness, 0.3f);
}

}  // namespace
}  // namespace effects
