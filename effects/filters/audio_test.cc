#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/audioresource.h"
#include "effects/filters/mixaudioeffect.h"
#include "effects/filters/pitchshiftkernel.h"
#include "effects/resourcemanager.h"
#include "effects/testlog.h"

namespace effects {
namespace {

constexpr double kTwoPi = 6.283185307179586;

std::vector<float> Sine(int n, double frequency, double rate, double amplitude) {
  std::vector<float> out(n);
  for (int i = 0; i < n; ++i) out[i] = float(amplitude * std::sin(kTwoPi * frequency * i / rate));
  return out;
}

std::vector<int16_t> SineSamples(int n, double frequency, double rate, double amplitude,
                                 int offset = 0) {
  std::vector<int16_t> out(n);
  for (int i = 0; i < n; ++i) {
    out[i] = int16_t(std::lround(amplitude * std::sin(kTwoPi * frequency * (i + offset) / rate)));
  }
  return out;
}

TEST(PitchShifter, FramesAreProcessedOncePerHopAfterTheFirstFullFrame) {
  PitchShifter shifter(32000);
  std::vector<float> in = Sine(128 + 64, 1000, 32000, 0.5);
  shifter.AddInput(in.data(), 127);
  EXPECT_EQ(shifter.queued_output(), 0u);
  shifter.AddInput(in.data() + 127, 1);
  EXPECT_EQ(shifter.queued_output(), 32u);
  EXPECT_EQ(shifter.queued_input(), 96u);
  shifter.AddInput(in.data() + 128, 64);
  EXPECT_EQ(shifter.queued_output(), 96u);

  std::vector<float> out(100, 7.0f);
  EXPECT_FALSE(shifter.GetOutput(out.data(), 97));
  EXPECT_EQ(shifter.queued_output(), 96u);
  EXPECT_EQ(out[0], 7.0f);
  // No buffer to move them into: refused and nothing taken (it wrote
  // through the null pointer).
  EXPECT_FALSE(shifter.GetOutput(nullptr, 96));
  EXPECT_EQ(shifter.queued_output(), 96u);
  EXPECT_TRUE(shifter.GetOutput(out.data(), 96));
  EXPECT_EQ(shifter.queued_output(), 0u);
  EXPECT_TRUE(shifter.GetOutput(out.data(), 0));
}

TEST(PitchShifter, FactorOneGivesTheInputBackAtOneAndAHalfItsLevel) {
  // Every bin's magnitude doubled and the overlap-add gain 1 / (N/2 x 4): the
  // overlapping squared Hann windows make a sine come back at 1.5 times its
  // level, and bin 0, which has no mirror image, makes an offset 2.5 times.
  for (double offset : {0.0, 0.25}) {
    PitchShifter shifter(48000);
    // Two seconds: the synthesis phases keep their precision as they run.
    std::vector<float> in = Sine(96000, 1000, 48000, 0.5);
    for (float& v : in) v += float(offset);
    shifter.AddInput(in.data(), int(in.size()));
    std::vector<float> out(in.size() - 128);
    ASSERT_TRUE(shifter.GetOutput(out.data(), int(out.size())));
    double worst = 0, sum = 0;
    for (size_t i = 128; i < out.size(); ++i) {
      const double want = 1.5 * (in[i] - offset) + 2.5 * offset;
      worst = std::max(worst, std::fabs(out[i] - want));
      sum += out[i];
    }
    EXPECT_LT(worst, 5e-3) << "offset " << offset;
    EXPECT_NEAR(sum / double(out.size() - 128), 2.5 * offset, 1e-3) << "offset " << offset;
  }
}

TEST(PitchShifter, EmptyFactorsSilenceAndBadGeometryFallsBack) {
  PitchShifter shifter(16000);
  shifter.SetShiftAmounts({});
  std::vector<float> in = Sine(512, 440, 16000, 0.8);
  shifter.AddInput(in.data(), 512);
  std::vector<float> out(384);
  ASSERT_TRUE(shifter.GetOutput(out.data(), 384));
  for (float v : out) ASSERT_EQ(v, 0.0f);

  TestLog log;
  // 2^30 and 2^31 / 2 samples: twice the frame size overflows int32 (and
  // the arrays would take gigabytes); the largest accepted frame is 2^16.
  for (auto geometry : {std::pair{100, 4}, std::pair{0, 1}, std::pair{-4, 1}, std::pair{128, 0},
                        std::pair{64, 65}, std::pair{1 << 30, 4}, std::pair{1 << 17, 1 << 17}}) {
    PitchShifter odd(16000, geometry.first, geometry.second);
    EXPECT_EQ(odd.frame_size(), 128);
    EXPECT_EQ(odd.step(), 32);
  }
  EXPECT_EQ(log.Count("Invalid pitch shifter frame size"), 7);
  // The smallest powers of two work: one bin (or none), a hop of the frame.
  // A frame of one sample has no bin at all: its output is silence, not the
  // NaN of an overlap-add gain of 1 / 0.
  for (int n : {1, 2, 4}) {
    PitchShifter small(16000, n, n);
    EXPECT_EQ(small.frame_size(), n);
    EXPECT_EQ(small.step(), 1);
    std::vector<float> tiny = Sine(64, 440, 16000, 0.5);
    small.AddInput(tiny.data(), 64);
    EXPECT_EQ(small.queued_output(), size_t(64 - n + 1)) << n;
    std::vector<float> out(64 - n + 1);
    ASSERT_TRUE(small.GetOutput(out.data(), int(out.size())));
    for (float v : out) ASSERT_TRUE(std::isfinite(v)) << n;
  }
  EXPECT_EQ(log.Count("Invalid pitch shifter frame size"), 7);
}

// The transform refuses sizes that are no power of two, or whose 2n floats
// overflow int32: the butterflies of 3 values reached float 6 of 6, and the
// stage count of 0 or fewer values was the conversion of an infinite or NaN
// logarithm. The buffer is left as it was, and no buffer is not written.
TEST(PitchShifter, FftLeavesBuffersOfBadSizesAlone) {
  for (int32_t n : {3, 6, 0, -4, INT32_MIN, 1 << 30}) {
    SCOPED_TRACE(n);
    std::vector<float> buffer(12);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = float(i + 1);
    const std::vector<float> before = buffer;
    PitchShifter::Fft(buffer.data(), n, -1);
    EXPECT_EQ(buffer, before);
  }
  PitchShifter::Fft(nullptr, 4, 1);  // no buffer: nothing is written
}

// A rate of 0 makes the frequency per bin 0: its synthesis phases were
// 0 / 0, NaN, and the running phases kept the NaN for good, also after a
// usable rate came back. Such frames hold their bins' phase advance.
TEST(PitchShifter, ARateOfZeroGivesFiniteOutputAndLeavesNoNaNBehind) {
  const std::vector<float> in = Sine(640, 700, 16000, 0.5);
  std::vector<float> out(512);
  PitchShifter zero(0);
  zero.SetShiftAmounts({0.0f, 0.5f});
  zero.AddInput(in.data(), int(in.size()));
  ASSERT_TRUE(zero.GetOutput(out.data(), int(out.size())));
  int bad = 0;
  for (float v : out) bad += !std::isfinite(v);
  EXPECT_EQ(0, bad);
  zero.SetSampleRate(16000);
  zero.AddInput(in.data(), int(in.size()));
  ASSERT_TRUE(zero.GetOutput(out.data(), int(out.size())));
  bad = 0;
  for (float v : out) bad += !std::isfinite(v);
  EXPECT_EQ(0, bad);
}

TEST(PitchShifter, RateChangeKeepsQueuesAndAmountsBecomeFactors) {
  PitchShifter shifter(16000);
  std::vector<float> in(100, 0.1f);
  shifter.AddInput(in.data(), 100);
  shifter.SetSampleRate(48000);
  EXPECT_EQ(shifter.queued_input(), 100u);
  shifter.SetShiftAmounts({1.0f, -1.0f, 0.5f});
  ASSERT_EQ(shifter.shift_factors().size(), 3u);
  EXPECT_FLOAT_EQ(shifter.shift_factors()[0], 2.0f);
  EXPECT_FLOAT_EQ(shifter.shift_factors()[1], 0.5f);
  EXPECT_FLOAT_EQ(shifter.shift_factors()[2], std::sqrt(2.0f));
  // The shifter's own list given back as amounts: each factor f becomes 2^f.
  shifter.SetShiftAmounts(shifter.shift_factors());
  ASSERT_EQ(shifter.shift_factors().size(), 3u);
  EXPECT_FLOAT_EQ(shifter.shift_factors()[0], 4.0f);
  EXPECT_FLOAT_EQ(shifter.shift_factors()[1], std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(shifter.shift_factors()[2], std::pow(2.0f, std::sqrt(2.0f)));
}

// A voice whose bins all land beyond the top bin adds nothing but still
// counts among the voices; a factor too large for an int target, infinite or
// NaN is dropped the same way (no undefined conversion), and so are NaN or
// infinite samples' phases.
TEST(PitchShifter, VoicesBeyondTheTopBinAndNaNFactorsAreDropped) {
  const std::vector<float> in = Sine(1024, 700, 16000, 0.5);
  auto shifted = [&](float amount) {
    PitchShifter shifter(16000);
    shifter.SetShiftAmounts({0.0f, amount});
    shifter.AddInput(in.data(), int(in.size()));
    std::vector<float> out(896);
    EXPECT_TRUE(shifter.GetOutput(out.data(), int(out.size())));
    return out;
  };
  const std::vector<float> dropped = shifted(20.0f);  // 2^20: every target past the top
  for (float amount : {25.0f, 30.0f, 1000.0f, float(INFINITY), float(NAN)}) {
    SCOPED_TRACE(amount);
    EXPECT_EQ(shifted(amount), dropped);
  }
  PitchShifter shifter(16000);
  std::vector<float> bad(256, float(NAN));
  bad[7] = float(INFINITY);
  shifter.AddInput(bad.data(), int(bad.size()));
  EXPECT_EQ(shifter.queued_output(), 160u);
}

// Samples far beyond +-1 overflowed the float transform and every output
// sample came out NaN; such frames now give the output of the same voice at
// level 1 scaled up, and a finite one where that passes the float range.
TEST(PitchShifter, FiniteSamplesFarBeyondOneGiveTheScaledOutput) {
  auto shifted = [](float amplitude) {
    PitchShifter shifter(16000);
    shifter.SetShiftAmounts({0.0f, 0.5f});
    std::vector<float> in = Sine(640, 700, 16000, 1.0);
    for (float& v : in) v *= amplitude;
    shifter.AddInput(in.data(), int(in.size()));
    std::vector<float> out(512);
    EXPECT_TRUE(shifter.GetOutput(out.data(), int(out.size())));
    return out;
  };
  const std::vector<float> unit = shifted(1.0f);
  float unit_peak = 0.0f;
  for (float v : unit) unit_peak = std::max(unit_peak, std::fabs(v));
  for (float amplitude : {1e18f, 1e30f, 1e36f, 2e38f, FLT_MAX}) {
    SCOPED_TRACE(amplitude);
    const std::vector<float> out = shifted(amplitude);
    const bool within = double{unit_peak} * amplitude < FLT_MAX;
    int off = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      const double error = std::fabs(out[i] - double{unit[i]} * amplitude);
      off += within ? !(error <= 1e-3 * unit_peak * amplitude) : !std::isfinite(out[i]);
    }
    EXPECT_EQ(0, off);
  }
}

VoiceFrame Frame(std::vector<int16_t>* samples, int per_channel, int rate, bool stereo) {
  return VoiceFrame{samples->data(), per_channel, rate, stereo};
}

TEST(PitchShiftKernel, OutputIsSilentForOneFrameThenOneFrameLate) {
  struct Case {
    int n, rate;
    bool logs_rate;
    size_t queued_after_two;
  };
  for (Case c : {Case{320, 32000, false, 224}, Case{160, 16000, true, 64}}) {
    TestLog log;
    PitchShiftKernel kernel;
    std::vector<int16_t> in[3], out[3];
    for (int k = 0; k < 3; ++k) {
      in[k] = out[k] = SineSamples(c.n, 1000, c.rate, 12000, k * c.n);
      VoiceFrame f = Frame(&out[k], c.n, c.rate, false);
      kernel.ProcessVoice(k, &f);
      if (k == 0) {
        EXPECT_EQ(log.Count("ZEROING DATA"), 1);
        EXPECT_EQ(log.Count("Sample rate differs. Have to change rate"), c.logs_rate ? 1 : 0);
      }
      if (k == 1) {
        EXPECT_EQ(kernel.shifter().queued_output(), c.queued_after_two);
      }
    }
    EXPECT_EQ(out[0], std::vector<int16_t>(c.n, 0));
    EXPECT_EQ(log.Count("ZEROING DATA"), 1);
    // At 1.5 times the input's level (the shifter's own gain).
    int worst = 0;
    for (int i = 0; i < c.n; ++i) worst = std::max(worst, std::abs(out[2][i] - 3 * in[1][i] / 2));
    EXPECT_LE(worst, 40) << c.n;
  }
}

// The level of `frequency` in `x` (Hann-windowed, one-sided amplitude), by
// Goertzel's recurrence.
double ToneLevel(const std::vector<double>& x, double frequency, double rate) {
  const size_t n = x.size();
  const double coefficient = 2.0 * std::cos(kTwoPi * frequency / rate);
  double s1 = 0.0, s2 = 0.0, window_sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(kTwoPi * double(i) / double(n));
    const double s0 = w * x[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
    window_sum += w;
  }
  const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
  return 2.0 * std::sqrt(std::max(power, 0.0)) / window_sum;
}

TEST(PitchShiftKernel, EachChannelOfAStereoFrameIsShiftedAsItsOwnStream) {
  // 300 Hz on the left, 500 Hz on the right, 10 ms frames at 48 kHz: each
  // channel comes out as a mono run of it would, bit for bit, so each tone
  // moves by its own factor and neither carries the other's tone.
  const int n = 480, frames = 100, rate = 48000;
  struct Case {
    float amount;
    double left_peak, right_peak;
  };
  for (Case c : {Case{1.0f, 600, 1000}, Case{0.0f, 300, 500}}) {
    PitchShiftKernel stereo_kernel, left_kernel, right_kernel;
    for (PitchShiftKernel* k : {&stereo_kernel, &left_kernel, &right_kernel}) {
      k->SetShiftAmounts({c.amount});
    }
    std::vector<double> left_out, right_out;
    for (int k = 0; k < frames; ++k) {
      std::vector<int16_t> left = SineSamples(n, 300, rate, 9000, k * n);
      std::vector<int16_t> right = SineSamples(n, 500, rate, 9000, k * n);
      std::vector<int16_t> frame(2 * n);
      for (int i = 0; i < n; ++i) {
        frame[2 * i] = left[i];
        frame[2 * i + 1] = right[i];
      }
      VoiceFrame s = Frame(&frame, n, rate, true);
      stereo_kernel.ProcessVoice(k, &s);
      VoiceFrame l = Frame(&left, n, rate, false), r = Frame(&right, n, rate, false);
      left_kernel.ProcessVoice(k, &l);
      right_kernel.ProcessVoice(k, &r);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(frame[2 * i], left[i]) << c.amount << " frame " << k << " sample " << i;
        ASSERT_EQ(frame[2 * i + 1], right[i]) << c.amount << " frame " << k << " sample " << i;
        if (k >= frames / 2) {
          left_out.push_back(frame[2 * i]);
          right_out.push_back(frame[2 * i + 1]);
        }
      }
    }
    struct Channel {
      const std::vector<double>& out;
      double peak, other_input, other_peak;
    } channels[] = {{left_out, c.left_peak, 500, c.right_peak},
                    {right_out, c.right_peak, 300, c.left_peak}};
    for (const Channel& ch : channels) {
      const double peak = ToneLevel(ch.out, ch.peak, rate);
      EXPECT_GT(peak, 3000.0) << c.amount << " " << ch.peak;
      for (double f = 100; f <= 2000; f += 50) {
        if (std::abs(f - ch.peak) > 50) {
          EXPECT_LT(ToneLevel(ch.out, f, rate), peak) << c.amount << " " << ch.peak << " at " << f;
        }
      }
      // The other channel's tone, shifted or not, 40 dB below.
      for (double f : {ch.other_input, ch.other_peak}) {
        EXPECT_LT(ToneLevel(ch.out, f, rate), peak / 100.0) << c.amount << " " << ch.peak << " at "
                                                            << f;
      }
    }
  }
}

TEST(PitchShiftKernel, BadFramesAreLeftAloneAndLoudOutputSaturates) {
  TestLog log;
  PitchShiftKernel kernel;
  std::vector<int16_t> samples(160, 1234);
  for (auto [rate, count] : {std::pair{0, 160}, std::pair{16000, -1}}) {
    VoiceFrame f = Frame(&samples, count, rate, false);
    kernel.ProcessVoice(0, &f);
  }
  kernel.ProcessVoice(0, nullptr);
  for (int16_t v : samples) ASSERT_EQ(v, 1234);
  EXPECT_EQ(log.Count("Invalid audio frame in ProcessVoice()"), 2);
  // A negative rate is taken: the frequency per bin is negative and cancels
  // out of the phase arithmetic, so the voice comes through as at the
  // positive rate, one frame late.
  {
    PitchShiftKernel negative, positive;
    for (int k = 0; k < 3; ++k) {
      std::vector<int16_t> a = SineSamples(160, 700, 16000, 8000, k * 160), b = a;
      VoiceFrame fa = Frame(&a, 160, -16000, false), fb = Frame(&b, 160, 16000, false);
      negative.ProcessVoice(k, &fa);
      positive.ProcessVoice(k, &fb);
      int worst = 0;
      for (int i = 0; i < 160; ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
      EXPECT_LE(worst, 1) << k;
      if (k == 2) {
        EXPECT_NE(a, std::vector<int16_t>(160, 0));
      }
    }
    EXPECT_EQ(log.Count("Invalid audio frame in ProcessVoice()"), 2);
  }
  EXPECT_EQ(log.Count("Null audio frame in ProcessVoice()."), 1);

  // A full-scale square wave overshoots in the resynthesis: the written
  // values stop at +-32767 instead of wrapping.
  std::vector<int16_t> square(4096);
  for (int i = 0; i < 4096; ++i) square[i] = (i / 40) % 2 ? -32768 : 32767;
  VoiceFrame f = Frame(&square, 4096, 32000, false);
  kernel.ProcessVoice(1, &f);
  VoiceFrame g = Frame(&square, 4096, 32000, false);
  kernel.ProcessVoice(2, &g);
  int extreme = 0;
  for (int16_t v : square) {
    EXPECT_GE(v, -32767);
    extreme += std::abs(v) == 32767;
  }
  EXPECT_GT(extreme, 0);
}

TEST(PitchShiftEffect, ShiftAmountsAreClampedCutToTenAndKeptWhenBad) {
  PitchShiftEffect effect;
  auto amounts = [&](const char* json) {
    Json::Value properties;
    Json::Reader().parse(json, properties);
    effect.Init(properties);
    return effect.kernel()->shift_amounts();
  };
  EXPECT_EQ(amounts(R"({"shift_amounts": [7, -9]})"), (std::vector<float>{5, -5}));
  EXPECT_EQ(amounts(R"({"shift_amounts": [1,2,3,4,5,1,2,3,4,5,1,2]})").size(), 10u);
  EXPECT_EQ(amounts(R"({"shift_amounts": [0.5, "x"]})").size(), 10u);
  EXPECT_EQ(amounts(R"({"shift_amounts": 1})").size(), 10u);
  EXPECT_EQ(amounts(R"({"shift_amounts": ["-1.5"]})"), (std::vector<float>{-1.5f}));
  EXPECT_EQ(amounts(R"({"shift_amounts": ["nan"]})"), (std::vector<float>{0.0f}));
  EXPECT_TRUE(amounts(R"({"shift_amounts": []})").empty());
  EXPECT_TRUE(effect.kernel()->shifter().shift_factors().empty());

  EXPECT_EQ(effect.ReleaseStatus(), 1);
  const Json::Value params = effect.Params()["shift_amounts"];
  EXPECT_EQ(params["array_entry_spec"]["interval"].asDouble(), 0.009999999776482582);
  EXPECT_EQ(params["array_max_length"].asInt(), 10);
  EXPECT_NE(effect.Description().find("apply.  Pitch"), std::string::npos);
}

class MixAudio : public ::testing::Test, public base::has_slots {
 protected:
  void SetUp() override {
    effect_.SetResourceManager(&manager_);
    effect_.SignalNotification.connect(this, &MixAudio::OnNotification);
  }
  void TearDown() override { effect_.SignalNotification.disconnect(this); }

  void OnNotification(const Json::Value& message) { notes_.push_back(message); }

  void AddSound(const std::vector<int16_t>& samples, int rate) {
    manager_.AddResource(
        new AudioResource("snd", samples.data(), int32_t(samples.size()), rate));
  }
  void Apply(const char* json) {
    Json::Value properties;
    ASSERT_TRUE(Json::Reader().parse(json, properties));
    effect_.Init(properties);
    effect_.SetEnabled(true);
  }
  // One frame of `n` samples per channel starting at `fill`; returns them.
  std::vector<int16_t> Run(int n, int rate, bool stereo = false, int16_t fill = 0) {
    std::vector<int16_t> samples(stereo ? 2 * n : n, fill);
    VoiceFrame frame{samples.data(), n, rate, stereo};
    effect_.ProcessVoice(frame_number_++, &frame);
    return samples;
  }
  int Finished() {
    int count = 0;
    for (const Json::Value& note : notes_) count += note.isMember("play_finished");
    return count;
  }

  ResourceManager manager_;
  MixAudioEffect effect_;
  std::vector<Json::Value> notes_;
  uint32_t frame_number_ = 0;
};

std::vector<int16_t> Ramp(int n) {
  std::vector<int16_t> out(n);
  for (int i = 0; i < n; ++i) out[i] = int16_t(i % 20000);
  return out;
}

TEST_F(MixAudio, PlaysOnceAtThreeTimesTheFrameRateAndReportsTheEnd) {
  AddSound(Ramp(48000), 48000);
  Apply(R"({"resource": {"key": "snd"}, "volume": 2.0})");
  for (int c = 0; c < 100; ++c) {
    std::vector<int16_t> out = Run(160, 16000);
    ASSERT_EQ(out[0], (480 * c) % 20000) << c;
    ASSERT_EQ(out[159], (480 * c + 477) % 20000) << c;
    ASSERT_EQ(Finished(), 0) << c;
  }
  std::vector<int16_t> silent = Run(160, 16000);
  EXPECT_EQ(silent[0], 0);
  ASSERT_EQ(Finished(), 1);
  EXPECT_EQ(notes_.back()["play_finished"]["loop"], false);
  Run(160, 16000);
  EXPECT_EQ(Finished(), 1);

  // "reset" starts again from the first sample.
  Apply(R"({"reset": true, "get_info": true})");
  EXPECT_EQ(notes_.back()["audio_info"]["audio_duration"], 48000);
  EXPECT_EQ(notes_.back()["audio_info"]["audio_frequency"], 48000);
  EXPECT_EQ(notes_.back()["audio_info"]["current_frame_position"], 47999);
  EXPECT_EQ(Run(160, 16000)[1], 3);
}

TEST_F(MixAudio, LoopWrapsOncePerPassAtAnyRatio) {
  AddSound(Ramp(48000), 48000);
  Apply(R"({"resource": {"key": "snd"}, "volume": 2.0, "loop": true})");
  for (int c = 0; c < 99; ++c) Run(160, 16000);
  EXPECT_EQ(Finished(), 0);
  Run(160, 16000);
  ASSERT_EQ(Finished(), 1);
  EXPECT_EQ(notes_.back()["play_finished"]["loop"], true);
  EXPECT_EQ(Run(160, 16000)[0], 0);

  // Ratios below 1 and fractional ones: one report per pass through the clip.
  for (int frame_rate : {32000, 44100, 16000 * 7 / 3}) {
    notes_.clear();
    AddSound(Ramp(1600), 16000);
    Apply(R"({"reset": true})");
    // 1600 resource frames of 16 kHz last 0.1 s; run 1 s of frames.
    const int n = frame_rate / 100;
    for (int k = 0; k < 100; ++k) Run(n, frame_rate);
    EXPECT_NEAR(Finished(), 10, 1) << frame_rate;
  }
}

TEST_F(MixAudio, MixingTruncatesClampsAndFillsBothChannels) {
  std::vector<int16_t> sound = {30001, -30001, 101, -101, 7};
  AddSound(sound, 8000);
  Apply(R"({"resource": {"key": "snd"}, "volume": 1.0})");
  std::vector<int16_t> mono = Run(4, 8000, false, 30000);
  EXPECT_EQ(mono, (std::vector<int16_t>{32767, 15000 - 0, 30050, 29950}));
  Apply(R"({"reset": true, "volume": 1e30})");
  std::vector<int16_t> stereo = Run(3, 8000, true, -10000);
  EXPECT_EQ(stereo, (std::vector<int16_t>{32767, 32767, -32768, -32768, 32767, 32767}));
}

TEST_F(MixAudio, ClipsMutingAndBadInput) {
  std::vector<int16_t> sound(32000);
  for (int i = 0; i < 32000; ++i) sound[i] = int16_t(i / 2);
  AddSound(sound, 16000);
  TestLog log;
  Apply(R"({"resource": {"key": "snd"}, "volume": 2.0,
            "clip": {"start": 1000, "duration": 500, "units": "ms"}})");
  std::vector<int16_t> out = Run(8000, 16000);
  EXPECT_EQ(out[0], 8000);
  EXPECT_EQ(out[7999], 11999);
  EXPECT_EQ(Run(8000, 16000)[0], 0);
  EXPECT_EQ(Finished(), 1);

  Apply(R"({"clip": {"start": 5, "duration": 5, "units": "seconds"}})");
  EXPECT_EQ(log.Count("units is neither \"ms\" or \"frame\""), 1);
  Apply(R"({"clip": {"start": -5, "duration": 5}})");
  Apply(R"({"reset": true})");
  EXPECT_EQ(Run(1, 16000)[0], 8000);

  // Muted frames still advance: unmuting continues where playback would be.
  Apply(R"({"clip": {"start": 0, "duration": 100000, "units": "frames"}})");
  effect_.SetStreamFlag(true);
  EXPECT_EQ(Run(100, 16000)[0], 0);
  effect_.SetStreamFlag(false);
  EXPECT_EQ(Run(100, 16000)[0], 50);

  // A start whose millisecond product passes 2^32 lies beyond the sound (in
  // 32 bits it would wrap to sample 8); a looped empty clip mixes nothing.
  Apply(R"({"clip": {"start": 268436, "duration": 1, "units": "ms"}})");
  EXPECT_EQ(Run(1, 16000)[0], 0);
  Apply(R"({"clip": {"start": 1999, "duration": 1, "units": "ms"}, "loop": true})");
  EXPECT_EQ(Run(1, 16000)[0], 15992);
  Apply(R"({"clip": {"start": 100, "duration": 0, "units": "frames"}})");
  EXPECT_EQ(Run(10, 16000), std::vector<int16_t>(10, 0));

  // Frames the kernel cannot mix are left unchanged with one error line each.
  std::vector<int16_t> samples(10, 5);
  VoiceFrame bad{samples.data(), 10, 0, false};
  effect_.ProcessVoice(0, &bad);
  EXPECT_EQ(samples, std::vector<int16_t>(10, 5));
  EXPECT_EQ(log.Count("Invalid audio frame"), 1);
}

TEST_F(MixAudio, ARateOfZeroOrBelowMixesNothingAndFinishesOnce) {
  // A WAVE rate field of 2^31 or more reads as a negative rate.
  struct Case {
    int32_t rate;
    const char* clip;
    bool loop;
  };
  const Case cases[] = {
      {-1, R"({"start": 0, "duration": 2147483647, "units": "frames"})", false},
      {-1, R"({"start": 0, "duration": 2147483647, "units": "frames"})", true},
      {-1, R"({"start": 7, "duration": 100, "units": "frames"})", false},
      {-1, R"({"start": 0, "duration": 2147483647, "units": "ms"})", false},
      {-1, R"({"start": 0, "duration": 2147483647, "units": "ms"})", true},
      {INT32_MIN, R"({"start": 3, "duration": 2147483647, "units": "frames"})", true},
      {0, R"({"start": 0, "duration": 2147483647, "units": "frames"})", false},
      {0, R"({"start": 0, "duration": 2147483647, "units": "frames"})", true},
  };
  for (const Case& row : cases) {
    notes_.clear();
    std::vector<int16_t> sound(1000);
    for (int i = 0; i < 1000; ++i) sound[i] = int16_t(100 + i);
    AddSound(sound, row.rate);
    const std::string json = std::string(R"({"resource": {"key": "snd"}, "volume": 2.0, "loop": )") +
                             (row.loop ? "true" : "false") + R"(, "clip": )" + row.clip + "}";
    Apply(json.c_str());
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(Run(160, 16000, k % 2 == 1, 1), std::vector<int16_t>(k % 2 == 1 ? 320 : 160, 1))
          << row.rate << " " << row.clip << " " << row.loop << " frame " << k;
    }
    EXPECT_EQ(Finished(), 1) << row.rate << " " << row.clip << " " << row.loop;
  }
}

TEST_F(MixAudio, MissingResourceIsReportedOnceAndInfoGivesMinusOne) {
  TestLog log;
  Apply(R"({"resource": {"key": "nothing", "data_uri": "data:audio/wav;base64,AAAA"}})");
  Run(10, 16000);
  Run(10, 16000);
  EXPECT_EQ(log.Count("Manager does not have requested resource: nothing"), 1);
  Apply(R"({"get_info": true})");
  ASSERT_FALSE(notes_.empty());
  const Json::Value info = notes_.back()["audio_info"];
  EXPECT_EQ(info["audio_duration"], -1);
  EXPECT_EQ(info["audio_frequency"], -1);
  EXPECT_EQ(info["current_frame_position"], -1);
}

}  // namespace
}  // namespace effects
