#include "effects/filters/pitchshiftkernel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/logging.h"
#include "effects/jsonaccess.h"

namespace effects {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kDefaultFrameSize = 128;
constexpr int32_t kDefaultOversampling = 4;
// 1.4 s at 48 kHz, far above any frame a phase vocoder uses. Past it the
// per-frame arrays (7.5 floats a sample) would take gigabytes, and from 2^30
// on twice the frame size overflows int32.
constexpr int32_t kMaxFrameSize = 1 << 16;
// A frame whose peak times its size stays below 2^60 keeps the transforms'
// squares and sums far inside the float range.
constexpr int kSafeExponent = 60;
constexpr size_t kMaxShiftAmounts = 10;
constexpr float kMaxShiftAmount = 5.0f;

bool IsPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

PitchShifter::PitchShifter(int32_t sample_rate) : sample_rate_(sample_rate) { Init(); }

PitchShifter::PitchShifter(int32_t sample_rate, int32_t frame_size, int32_t oversampling)
    : sample_rate_(sample_rate) {
  // A hop of 0 would never consume input, and an oversampling of 0 divides
  // by zero; a size that is not a power of two makes the transform's bit
  // reversal swap past the buffer.
  if (!IsPowerOfTwo(frame_size) || frame_size > kMaxFrameSize || oversampling < 1 ||
      oversampling > frame_size) {
    LOG(LS_ERROR) << "Invalid pitch shifter frame size " << frame_size << " or oversampling "
                  << oversampling << "; using " << kDefaultFrameSize << " and "
                  << kDefaultOversampling;
    frame_size = kDefaultFrameSize;
    oversampling = kDefaultOversampling;
  }
  frame_size_ = frame_size;
  oversampling_ = oversampling;
  Init();
}

void PitchShifter::Init() {
  const int32_t n = frame_size_;
  const int32_t half = n / 2;
  accumulator_.assign(2 * n, 0.0f);
  last_phase_.assign(half + 1, 0.0f);
  summed_phase_.assign(half + 1, 0.0f);
  window_.resize(n);
  analysis_magnitude_.assign(half, 0.0f);
  analysis_frequency_.assign(half, 0.0f);
  synthesis_magnitude_.assign(half, 0.0f);
  synthesis_frequency_.assign(half, 0.0f);
  work_.assign(2 * n, 0.0f);
  for (int32_t k = 0; k < n; ++k) {
    const float a = static_cast<float>(static_cast<double>(k) * ((1.0 / n) * 2.0 * kPi));
    window_[k] = -0.5f * std::cos(a) + 0.5f;
  }
  shift_factors_.assign(1, std::pow(2.0f, 0.0f));
  step_ = n / oversampling_;
  expected_phase_advance_ = static_cast<float>(step_ * 2.0 * kPi / n);
  frequency_per_bin_ = static_cast<float>(sample_rate_) / static_cast<float>(n);
}

void PitchShifter::SetSampleRate(int32_t rate) {
  sample_rate_ = rate;
  frequency_per_bin_ = static_cast<float>(rate) / static_cast<float>(frame_size_);
}

void PitchShifter::SetShiftAmounts(const std::vector<float>& amounts) {
  // Built aside first: given the shifter's own factor list (shift_factors()),
  // clearing it emptied the amounts too, and the voice went silent.
  std::vector<float> factors;
  factors.reserve(amounts.size());
  for (float amount : amounts) factors.push_back(std::pow(2.0f, amount));
  shift_factors_ = std::move(factors);
}

void PitchShifter::AddInput(const float* samples, int32_t count) {
  if (samples == nullptr || count <= 0) return;
  input_.insert(input_.end(), samples, samples + count);
  ProcessFrames();
}

bool PitchShifter::GetOutput(float* out, int32_t count) {
  if (count <= 0) return true;
  // Nowhere to move the samples: refused, as too few would be.
  if (out == nullptr) return false;
  if (output_.size() < static_cast<size_t>(count)) return false;
  std::copy_n(output_.begin(), count, out);
  output_.erase(output_.begin(), output_.begin() + count);
  return true;
}

void PitchShifter::ProcessFrames() {
  const int32_t n = frame_size_;
  const int32_t half = n / 2;
  const float c1 = 0.15915494f * static_cast<float>(oversampling_);
  const float c2 = 6.2831855f / static_cast<float>(oversampling_);
  while (input_.size() >= static_cast<size_t>(n)) {
    // Samples far beyond the range of about +-1 overflowed the float
    // transform: from about 1e17 at 128 samples a frame every output sample
    // came out NaN. Such a frame goes through at 2^-shift of its level (a
    // power of two, exact) and its synthesis is added back at 2^shift.
    // Every other frame has shift 0 and keeps its bits; a NaN or infinite
    // sample leaves the frame as it is.
    float peak = 0.0f;
    for (auto it = input_.begin(); it != input_.begin() + n; ++it) {
      peak = std::max(peak, std::fabs(*it));
    }
    int shift = 0;
    if (std::isfinite(peak)) {
      int exponent = 0;
      (void)std::frexp(double{peak} * n, &exponent);
      shift = std::max(0, exponent - kSafeExponent);
    }
    const float scale = std::ldexp(1.0f, -shift);
    auto in = input_.begin();
    for (int32_t k = 0; k < n; ++k, ++in) {
      work_[2 * k] = *in * scale * window_[k];
      work_[2 * k + 1] = 0.0f;
    }
    Fft(work_.data(), n, -1);

    for (int32_t k = 0; k < half; ++k) {
      const float re = work_[2 * k];
      const float im = work_[2 * k + 1];
      analysis_magnitude_[k] = 2.0f * std::sqrt(re * re + im * im);
      const float phase = std::atan2(im, re);
      float d = phase - last_phase_[k];
      last_phase_[k] = phase;
      d -= static_cast<float>(k) * expected_phase_advance_;
      // |d| stays below 40 pi for finite samples; a NaN or infinite sample
      // makes it NaN, whose conversion is undefined (the frame is NaN anyway).
      const float turns = d * 0.31830987f;
      int32_t q = std::isfinite(turns) ? static_cast<int32_t>(turns) : 0;
      q = q >= 0 ? q + (q & 1) : q - (q & 1);
      d -= static_cast<float>(kPi * q);
      analysis_frequency_[k] = (c1 * d + static_cast<float>(k)) * frequency_per_bin_;
    }

    std::fill_n(synthesis_magnitude_.begin(), half, 0.0f);
    std::fill_n(synthesis_frequency_.begin(), half, 0.0f);
    const float voices = static_cast<float>(shift_factors_.size());
    for (float s : shift_factors_) {
      // Bin 0 is real: its phase only flips sign, and what it holds of a tone
      // is leakage that the neighbouring bins cancel. A shifted voice moves
      // those neighbours away and turns the sign flips into a steady phase,
      // so bin 0 would come out as a DC offset (tenths of full scale for a
      // low tone at 48 kHz). Only an unshifted voice keeps it, and with it
      // the input's own DC.
      for (int32_t k = s == 1.0f ? 0 : 1; k < half; ++k) {
        // The target is checked as a float: a factor of about 2^25 or more
        // (or infinity) takes it past the int range, and the conversion of
        // such a value, or of NaN, is undefined. A NaN factor's bins all go,
        // so the voice is dropped.
        const float target = static_cast<float>(k) * s;
        if (!(target >= 0.0f && target < static_cast<float>(half))) continue;
        const int32_t t = static_cast<int32_t>(target);
        const float m = synthesis_magnitude_[t];
        const float a = analysis_magnitude_[k];
        const float candidate = s * analysis_frequency_[k];
        if (m < 1e-5f * scale) {
          synthesis_frequency_[t] = candidate;
        } else {
          // The magnitude-weighted mean of what the bin holds and the newcomer.
          const float w = m / (a + m);
          synthesis_frequency_[t] = synthesis_frequency_[t] * w + candidate * (1.0f - w);
        }
        synthesis_magnitude_[t] += a / voices;
      }
    }

    for (int32_t k = 0; k < half; ++k) {
      const float kf = static_cast<float>(k);
      // At a rate of 0 every frequency is 0 and the deviation 0 / 0: the
      // running phase would stay NaN for good. It holds the bin's advance.
      const float deviation =
          frequency_per_bin_ == 0.0f
              ? 0.0f
              : ((synthesis_frequency_[k] - kf * frequency_per_bin_) / frequency_per_bin_) * c2;
      summed_phase_[k] = (kf * expected_phase_advance_ + summed_phase_[k]) + deviation;
      // Kept within one turn: the running sum would otherwise grow by about
      // k * step * 2pi / N every frame and lose the float precision of its
      // fraction within seconds (the cosine and sine below are periodic).
      summed_phase_[k] = static_cast<float>(std::remainder(double{summed_phase_[k]}, 2.0 * kPi));
      work_[2 * k] = std::cos(summed_phase_[k]) * synthesis_magnitude_[k];
      work_[2 * k + 1] = std::sin(summed_phase_[k]) * synthesis_magnitude_[k];
    }
    std::fill(work_.begin() + 2 * half, work_.end(), 0.0f);
    Fft(work_.data(), n, 1);

    // A frame of one sample has no bin (half is 0) and synthesises silence;
    // 1 / 0 would make it NaN.
    const float g =
        half == 0 ? 0.0f : static_cast<float>(1.0 / static_cast<float>(half * oversampling_));
    for (int32_t k = 0; k < n; ++k) {
      const float part = (2.0f * work_[2 * k]) * g * window_[k];
      if (shift == 0) {
        accumulator_[k] += part;
      } else {
        // Back at its level, saturated where that passes the float range.
        const double sum = double{accumulator_[k]} + std::ldexp(double{part}, shift);
        accumulator_[k] = static_cast<float>(std::clamp(sum, -double{FLT_MAX}, double{FLT_MAX}));
      }
    }
    for (int32_t k = 0; k < step_; ++k) {
      input_.pop_front();
      output_.push_back(accumulator_[k]);
    }
    std::copy(accumulator_.begin() + step_, accumulator_.begin() + step_ + n,
              accumulator_.begin());
  }
}

void PitchShifter::Fft(float* buffer, int32_t n, int32_t sign) {
  // The butterflies of a size that is no power of two reach past its 2n
  // floats, the stage count of n <= 0 converts an infinite or NaN logarithm,
  // and 2n must fit int32: such a buffer is left alone, as is no buffer.
  if (buffer == nullptr || !IsPowerOfTwo(n) || n > INT32_MAX / 2) return;
  const int32_t size = 2 * n;
  for (int32_t i = 2; i < size - 2; i += 2) {
    int32_t j = 0;
    for (int32_t bit = 2; bit < size; bit <<= 1) {
      if ((i & bit) != 0) ++j;
      j <<= 1;
    }
    if (i < j) {
      std::swap(buffer[i], buffer[j]);
      std::swap(buffer[i + 1], buffer[j + 1]);
    }
  }
  const int32_t stages = static_cast<int32_t>(std::log(static_cast<double>(n)) *
                                                  1.4426950408889634 + 0.5);
  int32_t le = 2;
  for (int32_t stage = 0; stage < stages; ++stage) {
    le <<= 1;
    const int32_t le2 = le >> 1;
    float ur = 1.0f;
    float ui = 0.0f;
    const float arg = static_cast<float>(kPi / (le2 >> 1));
    const float wr = std::cos(arg);
    const float wi = static_cast<float>(sign * std::sin(static_cast<double>(arg)));
    for (int32_t j = 0; j < le2; j += 2) {
      for (int32_t i = j; i < size; i += le) {
        float* p1 = buffer + i;
        float* p2 = buffer + i + le2;
        const float tr = p2[0] * ur - p2[1] * ui;
        const float ti = p2[0] * ui + p2[1] * ur;
        p2[0] = p1[0] - tr;
        p2[1] = p1[1] - ti;
        p1[0] += tr;
        p1[1] += ti;
      }
      const float tr = ur * wr - ui * wi;
      ui = ur * wi + ui * wr;
      ur = tr;
    }
  }
}

PitchShiftKernel::PitchShiftKernel() : shifter_(32000, kDefaultFrameSize, kDefaultOversampling) {
  SetShiftAmounts({0.0f});
}

void PitchShiftKernel::SetShiftAmounts(const std::vector<float>& amounts) {
  shift_amounts_ = amounts;
  shifter_.SetShiftAmounts(amounts);
  if (right_shifter_ != nullptr) right_shifter_->SetShiftAmounts(amounts);
}

bool PitchShiftKernel::ShiftChannel(PitchShifter* shifter, int16_t* samples, int32_t n,
                                    int32_t stride) {
  buffer_.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) buffer_[i] = samples[static_cast<size_t>(i) * stride] * 3.0518509e-05f;
  shifter->AddInput(buffer_.data(), n);
  if (!shifter->GetOutput(buffer_.data(), n)) {
    for (int32_t i = 0; i < n; ++i) samples[static_cast<size_t>(i) * stride] = 0;
    return false;
  }
  for (int32_t i = 0; i < n; ++i) {
    // Clamped before the conversion, so loud voices saturate instead of wrapping.
    const float v = buffer_[i] * 32767.0f;
    samples[static_cast<size_t>(i) * stride] =
        std::isnan(v) ? 0 : static_cast<int16_t>(std::clamp(v, -32767.0f, 32767.0f));
  }
  return true;
}

void PitchShiftKernel::ProcessVoice(uint32_t /*frame_number*/, VoiceFrame* frame) {
  if (frame == nullptr) {
    LOG(LS_ERROR) << "Null audio frame in ProcessVoice().";
    return;
  }
  // A rate of 0 is no rate: the frame is logged and left alone. A negative
  // rate cancels out of the phase arithmetic like any other.
  if (!IsUsableVoiceFrame(*frame, /*negative_rate_ok=*/true)) return;
  if (frame->sample_rate != shifter_.sample_rate()) {
    LOG(LS_INFO) << "Sample rate differs. Have to change rate";
    shifter_.SetSampleRate(frame->sample_rate);
  }
  const int32_t n = frame->samples_per_channel;
  if (!frame->stereo) {
    if (!ShiftChannel(&shifter_, frame->samples, n, 1)) {
      LOG(LS_INFO) << "--------ZEROING DATA!!!!-----------";
    }
    return;
  }
  // Mends stereo voice: the frame's first samples_per_channel values, taken
  // as one mono stream, mixed the two interleaved channels and left the
  // second half of the frame unshifted. Each channel is its own stream now,
  // with a shifter of its own; the left one is the mono stream's, so a
  // stream that turns stereo keeps its left voice without a gap.
  if (right_shifter_ == nullptr) {
    right_shifter_ = std::make_unique<PitchShifter>(frame->sample_rate, kDefaultFrameSize,
                                                    kDefaultOversampling);
    right_shifter_->SetShiftAmounts(shift_amounts_);
  } else if (frame->sample_rate != right_shifter_->sample_rate()) {
    right_shifter_->SetSampleRate(frame->sample_rate);
  }
  const bool left = ShiftChannel(&shifter_, frame->samples, n, 2);
  const bool right = ShiftChannel(right_shifter_.get(), frame->samples + 1, n, 2);
  if (!left || !right) LOG(LS_INFO) << "--------ZEROING DATA!!!!-----------";
}

PitchShiftEffect::PitchShiftEffect() : kernel_(new PitchShiftKernel()) { AddKernel(kernel_); }

PitchShiftEffect::~PitchShiftEffect() { DeleteKernels(); }

std::string PitchShiftEffect::Description() const {
  return "Shifts the pitch of the incoming audio stream as defined by shift_amounts - an array "
         "of pitch shifts to apply simultaneously, each entry specifying a number of octaves of "
         "pitch shift to apply.  Pitch is shifted by converting audio samples into the frequency "
         "domain and shifting the spectrum by 2 ^ shift_amounts[index] for each array entry. All "
         "shifted samples are then mixed back together and converted back to time domain.";
}

Json::Value PitchShiftEffect::Params() const {
  Json::Value spec(Json::objectValue);
  spec["min"] = -5.0;
  spec["max"] = 5.0;
  spec["interval"] = static_cast<double>(0.01f);
  Json::Value amounts(Json::objectValue);
  amounts["default"] = Json::Value(Json::arrayValue);
  amounts["default"].append(0.0);
  amounts["array_entry_spec"] = spec;
  amounts["array_max_length"] = 10;
  amounts["array_min_length"] = 0;
  Json::Value params(Json::objectValue);
  params["shift_amounts"] = amounts;
  return params;
}

void PitchShiftEffect::HandleProperties(const Json::Value& properties) {
  Json::Value value;
  std::vector<double> numbers;
  if (!GetValueFromJsonObject(properties, "shift_amounts", &value) ||
      !GetDoublesFromJsonArray(value, &numbers)) {
    return;
  }
  std::vector<float> amounts;
  for (size_t i = 0; i < numbers.size() && i < kMaxShiftAmounts; ++i) {
    float v = static_cast<float>(numbers[i]);
    v = std::min(v, kMaxShiftAmount);
    v = std::max(v, -kMaxShiftAmount);
    // A NaN, which the clamps let through, would make every output sample
    // NaN and its conversion to 16 bits undefined: it counts as no shift.
    if (std::isnan(v)) v = 0.0f;
    amounts.push_back(v);
  }
  kernel_->SetShiftAmounts(amounts);
}

namespace {

class PitchShiftCreator : public EffectCreator {
 public:
  PitchShiftCreator() : EffectCreator(kEffectConfigAlways) {}
  Effect* Create(CommonEffectFactory* /*factory*/) override { return new PitchShiftEffect(); }
};

}  // namespace

void RegisterPitchShiftEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("pitch_shift", new PitchShiftCreator());
}

}  // namespace effects
