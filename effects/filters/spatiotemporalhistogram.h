// Per-pixel colour counts over a window of frames: for every pixel and each
// of B, G and R, how many frames of the window had that channel in each of
// 16 bins of 16 values. Counters are 8 bits, so a window holds at most 255
// frames.
#ifndef EFFECTS_FILTERS_SPATIOTEMPORALHISTOGRAM_H_
#define EFFECTS_FILTERS_SPATIOTEMPORALHISTOGRAM_H_

#include <cstdint>
#include <memory>

namespace effects {

constexpr int kBinSizeExp = 4;
constexpr int kBinsPerChannel = 256 >> kBinSizeExp;
constexpr int kBinsPerPixel = 3 * kBinsPerChannel;

class SpatioTemporalHistogram {
 public:
  SpatioTemporalHistogram(int32_t width, int32_t height) : width_(width), height_(height) {}

  // Allocates the zeroed counters; false (logged) twice or for a bad size.
  bool Init();
  // Counts (or uncounts) one frame of width x height B, G, R, A pixels.
  void Add(const uint8_t* pixels) { Accumulate(pixels, 1); }
  void Subtract(const uint8_t* pixels) { Accumulate(pixels, -1); }

  bool initialised() const { return bins_ != nullptr; }
  uint64_t sample_count() const { return sample_count_; }
  // The 48 counters of pixel p.
  const uint8_t* pixel_bins(size_t p) const { return bins_.get() + p * kBinsPerPixel; }

 private:
  void Accumulate(const uint8_t* pixels, int step);

  const int32_t width_;
  const int32_t height_;
  uint64_t sample_count_ = 0;
  std::unique_ptr<uint8_t[]> bins_;
};

}  // namespace effects

#endif  // EFFECTS_FILTERS_SPATIOTEMPORALHISTOGRAM_H_
