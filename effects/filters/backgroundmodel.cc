/*
 * Scores each pixel of a frame by how often its colour was seen at that position in a sliding
 * window of earlier frames, and writes the score as alpha. Init must succeed once before frames
 * are accepted. ComputeAlpha reads the per-pixel counters, then feeds the alpha clusters and may
 * refine the alpha with two whole-image histograms; Update puts the frame into the window and
 * takes out the one it replaces. The counters therefore match the frames held in history_.
 * Learning and refinement are switched by the shared settings, which are read on each call.
 */
#include "effects/filters/backgroundmodel.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"

namespace effects {

namespace {

// Both factors are widened before multiplying, so the product is not computed in 32-bit int.
inline size_t PixelCount(const EffectImage& image) {
  return static_cast<size_t>(image.width()) * static_cast<size_t>(image.height());
}

}  // namespace

// Works once; after a refused size bins_ is still null, so Accumulate keeps refusing too.
bool SpatioTemporalHistogram::Init() {
  if (bins_ != nullptr) {
    LOG(LS_ERROR) << "Cannot call SpatioTemporalHistogram::Init() twice.";
    return false;
  }
  // No image holds more than EffectImage::kMaxPixels pixels, so a larger
  // model could never be fed; its 48 counters a pixel were asked for anyway
  // (480 GB at 100000 x 100000, a wrapped size at the int range).
  if (width_ <= 0 || height_ <= 0 ||
      int64_t{width_} * height_ > EffectImage::kMaxPixels) {
    LOG(LS_ERROR) << "Cannot Init() with non-positive width, height or " << "kBinSizeExp";
    return false;
  }
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_) * kBinsPerPixel;
  bins_ = std::make_unique<uint8_t[]>(count);  // zeroed
  return true;
}

// Adds a frame to the counters or, with a negative step, takes one out. Each pixel changes one
// counter in each of its three channel groups; the alpha byte is not read. The buffer must hold
// width_ * height_ pixels of 4 bytes.
void SpatioTemporalHistogram::Accumulate(const uint8_t* pixels, int step) {
  if (pixels == nullptr) {
    LOG(LS_ERROR) << "Image cannot be NULL.";
    return;
  }
  if (bins_ == nullptr) {
    LOG(LS_ERROR) << "Must call Init() first.";
    return;
  }
  // The counters are bytes, so a colour seen in all of 255 samples fills its bin and one more
  // would wrap to 0. Update stays within this: its window has at most 255 slots and it subtracts
  // before it adds.
  if (step > 0 && sample_count_ == 255) {
    LOG(LS_WARNING) << "Add: We have more samples than the maximum size of"
                    << " a bin, we may overflow.";
  } else if (step < 0 && sample_count_ == 0) {
    LOG(LS_WARNING) << "Subtract: We have zero samples, we may underflow.";
  }
  // Unsigned arithmetic wraps by definition, so a step of -1 lowers the count by one.
  sample_count_ += static_cast<uint64_t>(static_cast<int64_t>(step));
  // A step of -1 becomes 255, and adding that modulo 256 subtracts one: 7 + 255 = 262, stored as
  // 6.
  const uint8_t delta = static_cast<uint8_t>(step);
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  uint8_t* h = bins_.get();
  for (size_t p = 0; p < n; ++p, h += kBinsPerPixel, pixels += 4) {
    h[pixels[0] >> kBinSizeExp] += delta;
    h[kBinsPerChannel + (pixels[1] >> kBinSizeExp)] += delta;
    h[2 * kBinsPerChannel + (pixels[2] >> kBinSizeExp)] += delta;
  }
}

// Sorts confident pixels into two colour histograms: alpha below low is background, alpha of at
// least high is foreground. With 100 and 200, 99 goes to the first, 200 to the second, and 100 to
// 199 to neither. Here sample_count counts pixels, not frames.
void AggregateHistogram::AddByAlpha(const EffectImage& image, int low, int high,
                                    AggregateHistogram* background,
                                    AggregateHistogram* foreground) {
  if (background == nullptr || foreground == nullptr) {
    LOG(LS_ERROR) << "Must call Init() first.";
    return;
  }
  if (image.data() == nullptr) {
    LOG(LS_ERROR) << "Image must be initialized.";
    return;
  }
  const uint8_t* p = image.data();
  const size_t n = PixelCount(image);
  for (size_t i = 0; i < n; ++i, p += 4) {
    if (p[3] < low) {
      background->AddPixel(p);
      ++background->sample_count;
    } else if (p[3] >= high) {
      foreground->AddPixel(p);
      ++foreground->sample_count;
    }
  }
}

// A bad size is only logged here; Init is what refuses it.
BackgroundModel::BackgroundModel(const BackgroundModelSettings* settings, int32_t width,
                                 int32_t height)
    : BackgroundModelBase(settings, width, height) {
  if (width <= 0 || height <= 0) LOG(LS_ERROR) << "Width and height must be positive.";
}

BackgroundModel::~BackgroundModel() {
  history_.clear();
  clusters_.reset();
  foreground_.reset();
  background_.reset();
  st_histogram_.reset();
}

bool BackgroundModel::Init(uint8_t history) {
  if (st_histogram_ != nullptr) {
    LOG(LS_ERROR) << "Cannot Init twice!";
    return false;
  }
  if (width_ <= 0 || height_ <= 0 || history == 0) {
    LOG(LS_ERROR) << "Invalid params, all params must be positive.";
    return false;
  }
  st_histogram_ = std::make_unique<SpatioTemporalHistogram>(width_, height_);
  if (!st_histogram_->Init()) {
    // Cleared so that a non-null st_histogram_ means a complete Init; ComputeAlpha tests only that
    // before using the clusters and aggregates.
    st_histogram_.reset();
    LOG(LS_ERROR) << "Failed to initialize st_histogram_.";
    return false;
  }
  background_ = std::make_unique<AggregateHistogram>();
  foreground_ = std::make_unique<AggregateHistogram>();
  clusters_ = std::make_unique<AlphaClusters>();
  // The slots start as null; Update creates each image when it first needs it.
  history_.resize(history);
  write_index_ = 0;
  return true;
}

bool BackgroundModel::SameSize(const EffectImage& image) const {
  if (image.width() == width_ && image.height() == height_) return true;
  LOG(LS_ERROR) << "Image must have the same width and height as this.";
  return false;
}

// Overwrites alpha in place and leaves the colours alone. When called before Update, the frame is
// judged only against earlier frames and not against itself.
void BackgroundModel::ComputeAlpha(EffectImage* image) {
  if (image == nullptr) {
    LOG(LS_ERROR) << "Image cannot be NULL.";
    return;
  }
  if (!SameSize(*image)) return;
  // Without Init nothing else exists either: the whole call is skipped.
  if (st_histogram_ == nullptr || !st_histogram_->initialised()) {
    LOG(LS_ERROR) << "Must call Init() first.";
    return;
  }
  if (image->data() == nullptr) {
    LOG(LS_ERROR) << "Image cannot be NULL.";
    return;
  }
  // Without samples the scale is 0 and each pixel becomes 255, so an untrained model calls
  // everything foreground. Otherwise 85 is a third of 255, as three counters are summed: with 10
  // samples the scale is 8.5, so counts of 10, 10, 10 give alpha 0 and 2, 1, 0 give 229.
  const uint64_t samples = st_histogram_->sample_count();
  const float scale =
      samples == 0 ? 0.0f : (1.0f / static_cast<float>(samples)) * 85.0f;
  uint8_t* p = image->data();
  const size_t n = PixelCount(*image);
  for (size_t i = 0; i < n; ++i, p += 4) {
    const uint8_t* h = st_histogram_->pixel_bins(i);
    const float s = static_cast<float>(h[kBinsPerChannel + (p[1] >> kBinSizeExp)] +
                                       h[2 * kBinsPerChannel + (p[2] >> kBinSizeExp)]) +
                    static_cast<float>(h[p[0] >> kBinSizeExp]);
    p[3] = static_cast<uint8_t>(static_cast<int>(255.0f - s * scale));
  }
  // The clusters must see the alpha before refinement changes it, and RefineAlpha then uses the
  // updated clusters.
  if (settings_ != nullptr && settings_->update) UpdateAlphaClusters(*image);
  if (settings_ != nullptr && settings_->refine) RefineAlpha(image);
}

void BackgroundModel::Update(EffectImage* image) {
  if (image == nullptr) {
    LOG(LS_ERROR) << "Image cannot be NULL.";
    return;
  }
  if (!SameSize(*image)) return;
  // Returns before write_index_ moves, so a frozen model keeps its whole state and can resume
  // where it stopped.
  if (settings_ == nullptr || !settings_->update) return;
  if (history_.empty() || st_histogram_ == nullptr) {
    LOG(LS_ERROR) << "Must call Init() first.";
    return;
  }
  // With a window of 3 the slots run 0, 1, 2, 0, so the fourth frame replaces the first. The
  // reference keeps naming the old slot after the index moves on.
  std::unique_ptr<EffectImage>& slot = history_[write_index_];
  write_index_ = (write_index_ + 1) % static_cast<uint32_t>(history_.size());
  if (slot == nullptr) {
    slot = std::make_unique<EffectImage>();
    slot->Create(width_, height_);
  } else {
    // Must come before the copy below: only the stored pixels tell which counters the old frame
    // had raised.
    st_histogram_->Subtract(slot->data());
  }
  slot->CopyFrom(image);
  st_histogram_->Add(image->data());
}

// Splits the alpha values at the midpoint of the two centres, adds both halves to the running
// statistics and moves each centre to its new mean. With centres 50 and 200 the split is at 125.
void BackgroundModel::UpdateAlphaClusters(const EffectImage& image) {
  float* centres = clusters_->centres;
  const float lo = std::min(centres[0], centres[1]);
  const float hi = std::max(centres[0], centres[1]);
  const float middle = (lo + hi) * 0.5f;
  AlphaStatistics local[2];
  // Equal centres swap the records' roles.
  const int low_record = lo < hi ? 0 : 1;
  const uint8_t* p = image.data();
  const size_t n = PixelCount(image);
  for (size_t i = 0; i < n; ++i, p += 4) {
    const float a = static_cast<float>(p[3]);
    AlphaStatistics& record = local[a < middle ? low_record : 1 - low_record];
    ++record.count;
    record.sum += a;
    record.sum_of_squares += static_cast<double>(a) * a;
  }
  // An empty half falls back to its old centre, which avoids dividing by zero and still lets the
  // halves be ordered.
  const float l0 =
      local[0].count > 0 ? static_cast<float>(local[0].sum / local[0].count) : lo;
  const float l1 =
      local[1].count > 0 ? static_cast<float>(local[1].sum / local[1].count) : hi;
  const int smaller_local = l1 <= l0 ? 1 : 0;
  const int smaller_centre = centres[0] >= centres[1] ? 1 : 0;
  auto add = [](AlphaStatistics* to, const AlphaStatistics& from) {
    to->count += from.count;
    to->sum += from.sum;
    to->sum_of_squares += from.sum_of_squares;
  };
  // Matched by size, not by index, so the lower half always joins the lower centre's record.
  add(&clusters_->statistics[smaller_centre], local[smaller_local]);
  add(&clusters_->statistics[1 - smaller_centre], local[1 - smaller_local]);
  for (int k = 0; k < 2; ++k) {
    const AlphaStatistics& record = clusters_->statistics[k];
    // The record gathers all frames so far, so a centre moves less and less as the count grows.
    if (record.count != 0) centres[k] = static_cast<float>(record.sum / record.count);
  }
}

void BackgroundModel::RefineAlpha(EffectImage* image) {
  const double filled =
      static_cast<double>(st_histogram_->sample_count()) / static_cast<double>(history_.size());
  // Below a fifth of the window the counters say too little. With 50 slots, 10 samples still
  // return here and 11 go on; returning also skips collecting aggregates.
  if (filled <= 0.2) return;
  const uint64_t a_count = background_->sample_count;
  const uint64_t b_count = foreground_->sample_count;
  const float sa = a_count == 0 ? 0.0f : (1.0f / static_cast<float>(a_count)) * 85.0f;
  const float sb = b_count == 0 ? 0.0f : (1.0f / static_cast<float>(b_count)) * 85.0f;
  const uint64_t* ba = background_->bins;
  const uint64_t* bb = foreground_->bins;
  uint8_t* p = image->data();
  const size_t n = PixelCount(*image);
  for (size_t i = 0; i < n; ++i, p += 4) {
    const int i0 = p[0] >> kBinSizeExp;
    const int i1 = kBinsPerChannel + (p[1] >> kBinSizeExp);
    const int i2 = 2 * kBinsPerChannel + (p[2] >> kBinSizeExp);
    const float sum_a = static_cast<float>(ba[i0] + ba[i1] + ba[i2]);
    const float sum_b = static_cast<float>(bb[i0] + bb[i1] + bb[i2]);
    // Weighted mean of three scores: the pixel's alpha (1), unlikeness to the background colours
    // (0.5) and likeness to the foreground colours (0.2). The factor 0.5882353 is 1 / 1.7. Alpha
    // 200 with no background match and a full foreground match gives (51 + 127.5 + 200) / 1.7,
    // stored as 222.
    const float t = (255.0f - sum_a * sa) * 0.5f + static_cast<float>(p[3]);
    p[3] = static_cast<uint8_t>(static_cast<int>((sum_b * 0.2f * sb + t) * 0.5882353f));
  }
  // settings_ needs no null check because ComputeAlpha made it before calling.
  if (settings_->update) CollectAggregates(*image);
}

// Derives both limits from the cluster with the higher centre. A centre of 200 and a sigma of 20
// give 195.6 and 218.4, cut to 195 and 218. Without records both limits equal the centre.
void BackgroundModel::CollectAggregates(const EffectImage& image) {
  const int k = clusters_->centres[0] >= clusters_->centres[1] ? 0 : 1;
  const float centre = clusters_->centres[k];
  const AlphaStatistics& record = clusters_->statistics[k];
  float low = centre;
  float high = centre;
  if (record.count != 0) {
    const double inverse = 1.0 / static_cast<double>(record.count);
    const double mean = record.sum * inverse;
    // Rounding can leave the difference slightly below zero: no spread then.
    const double variance = std::max(record.sum_of_squares * inverse - mean * mean, 0.0);
    const float sigma = static_cast<float>(std::sqrt(variance));
    low = centre - 0.22f * sigma;
    high = centre + 0.92f * sigma;
  }
  // Keeps the limits between 2 and 252 after the cut to int, so alpha 0 and 1 always count as
  // background and 252 and above as foreground.
  low = std::clamp(low, 2.55f, 252.45f);
  high = std::clamp(high, 2.55f, 252.45f);
  AggregateHistogram::AddByAlpha(image, static_cast<int>(low), static_cast<int>(high),
                                 background_.get(), foreground_.get());
}

}  // namespace effects
