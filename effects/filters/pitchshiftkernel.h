// Pitch shifting of voice frames. PitchShifter is a phase vocoder over a
// stream of mono float samples: overlapping Hann-windowed frames go through
// an FFT, every bin moves to one target bin per shift factor (the voices mix
// with equal weight), and the inverse FFT is overlap-added back. Samples go in
// and come out through two queues, so blocks of any length may be pushed and
// pulled; output sample i belongs to input sample i and is ready once N - step
// to N - 1 later samples have arrived. With the single factor 1 the output is
// the input at 1.5 times its level (the overlapping squared Hann windows at
// oversampling 4), its DC at twice that. Not thread-safe.
//
// PitchShiftKernel runs one shifter over a mono voice frame's samples, and
// one per channel over a stereo frame's interleaved pairs, each channel as a
// stream of its own (under its effect's voice lock); PitchShiftEffect ("pitch_shift")
// takes "shift_amounts", a list of up to ten octave amounts in -5 ... 5.
#ifndef EFFECTS_FILTERS_PITCHSHIFTKERNEL_H_
#define EFFECTS_FILTERS_PITCHSHIFTKERNEL_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"

namespace effects {

class PitchShifter {
 public:
  // Frame size 128, oversampling 4.
  explicit PitchShifter(int32_t sample_rate);
  // A frame size that is not a power of two or is above 2^16, or an
  // oversampling outside 1 ... frame size, is logged and replaced by 128
  // and 4.
  PitchShifter(int32_t sample_rate, int32_t frame_size, int32_t oversampling);
  PitchShifter(const PitchShifter&) = delete;
  PitchShifter& operator=(const PitchShifter&) = delete;

  // Allocates and clears the per-frame state and sets the factors to {1};
  // the queues stay as they are.
  void Init();
  // Only the frequency per bin follows the rate; queues and phases stay.
  void SetSampleRate(int32_t rate);
  // Factors 2^amount, in order; an empty list silences the output.
  void SetShiftAmounts(const std::vector<float>& amounts);
  void AddInput(const float* samples, int32_t count);
  // False (nothing taken) when fewer than `count` samples are ready, or
  // `out` is null.
  [[nodiscard]] bool GetOutput(float* out, int32_t count);

  // In-place radix-2 transform of n complex values (2n floats, real and
  // imaginary interleaved), unnormalised; sign -1 forward, +1 inverse.
  // An n that is no power of two, or 2^30 or more, leaves the buffer alone;
  // a null buffer is left alone too.
  static void Fft(float* buffer, int32_t n, int32_t sign);

  int32_t sample_rate() const { return sample_rate_; }
  int32_t frame_size() const { return frame_size_; }
  int32_t step() const { return step_; }
  size_t queued_input() const { return input_.size(); }
  size_t queued_output() const { return output_.size(); }
  const std::vector<float>& shift_factors() const { return shift_factors_; }

 private:
  void ProcessFrames();

  std::vector<float> shift_factors_;
  int32_t sample_rate_;
  int32_t frame_size_ = 128;
  int32_t oversampling_ = 4;
  std::deque<float> input_;
  std::deque<float> output_;
  std::vector<float> accumulator_;
  std::vector<float> last_phase_;
  std::vector<float> summed_phase_;
  std::vector<float> window_;
  std::vector<float> analysis_magnitude_;
  std::vector<float> analysis_frequency_;
  std::vector<float> synthesis_magnitude_;
  std::vector<float> synthesis_frequency_;
  std::vector<float> work_;
  int32_t step_ = 32;
  float expected_phase_advance_ = 0.0f;
  float frequency_per_bin_ = 0.0f;
};

class PitchShiftKernel : public EffectKernel {
 public:
  PitchShiftKernel();
  std::string GetId() const override { return "com.vantor.effects.kernels.pitchshift"; }
  void ProcessVoice(uint32_t frame_number, VoiceFrame* frame) override;
  bool HandlesVoice() const override { return true; }

  void SetShiftAmounts(const std::vector<float>& amounts);
  const std::vector<float>& shift_amounts() const { return shift_amounts_; }
  // The mono stream's shifter, which is also the left channel's.
  PitchShifter& shifter() { return shifter_; }

 private:
  // Shifts `n` samples `stride` apart in place; false, with them zeroed,
  // while the shifter has no output for them yet.
  bool ShiftChannel(PitchShifter* shifter, int16_t* samples, int32_t n, int32_t stride);

  PitchShifter shifter_;
  // Made for the first stereo frame.
  std::unique_ptr<PitchShifter> right_shifter_;
  std::vector<float> shift_amounts_;
  std::vector<float> buffer_;
};

class PitchShiftEffect : public Effect {
 public:
  PitchShiftEffect();
  ~PitchShiftEffect() override;

  int ReleaseStatus() const override { return 1; }
  std::string Description() const override;
  Json::Value Params() const override;
  void HandleProperties(const Json::Value& properties) override;

  PitchShiftKernel* kernel() const { return kernel_; }

 private:
  PitchShiftKernel* kernel_;
};

void RegisterPitchShiftEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_PITCHSHIFTKERNEL_H_
