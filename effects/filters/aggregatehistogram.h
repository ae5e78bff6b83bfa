// Colour counts over many pixels and frames (16 bins for each of B, G, R),
// and the two-cluster split of alpha values that decides which pixels feed
// the background and which the foreground histogram.
#ifndef EFFECTS_FILTERS_AGGREGATEHISTOGRAM_H_
#define EFFECTS_FILTERS_AGGREGATEHISTOGRAM_H_

#include <cstdint>

#include "effects/effectimage.h"
#include "effects/filters/spatiotemporalhistogram.h"

namespace effects {

struct AggregateHistogram {
  // Pixels with alpha below `low` count into `background`, those at or above
  // `high` into `foreground`.
  static void AddByAlpha(const EffectImage& image, int low, int high,
                         AggregateHistogram* background, AggregateHistogram* foreground);
  void AddPixel(const uint8_t* bgra) {
    ++bins[bgra[0] >> kBinSizeExp];
    ++bins[kBinsPerChannel + (bgra[1] >> kBinSizeExp)];
    ++bins[2 * kBinsPerChannel + (bgra[2] >> kBinSizeExp)];
  }

  uint64_t sample_count = 0;
  uint64_t bins[kBinsPerPixel] = {};
};

struct AlphaStatistics {
  uint64_t count = 0;
  double sum = 0.0;
  double sum_of_squares = 0.0;
};

struct AlphaClusters {
  float centres[2] = {175.95f, 178.5f};
  AlphaStatistics statistics[2];
};

}  // namespace effects

#endif  // EFFECTS_FILTERS_AGGREGATEHISTOGRAM_H_
