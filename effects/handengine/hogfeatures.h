// The gradient-histogram feature map of one four-byte-per-pixel image: per
// cell of cell_size x cell_size pixels, the magnitude-weighted histogram of
// unsigned gradient orientations (bilinear between cell centres, circular
// between orientation bins), normalised by each of the four 2 x 2 blocks that
// hold the cell and clipped at 0.2; the ring of border cells is dropped.
//
// The steps take the transposed image (the "work buffer": work row x holds
// image column x, rows pixels of four bytes), so the map comes out in its
// storage order; the engine's geometry (8-pixel cells, 8 bins) takes a fused
// pass over the image's rows instead (a work buffer is turned back first),
// the same up to the rounding of the histogram sums. Channel k of feature cell (cx, cy) sits at
// (k * W + cx) * H + cy, k = block * orientation_bins + bin. Reentrant; the
// arc-cosine table is built once, safely from any thread.
#ifndef EFFECTS_HANDENGINE_HOGFEATURES_H_
#define EFFECTS_HANDENGINE_HOGFEATURES_H_

#include <cstdint>
#include <vector>

namespace effects {

constexpr int kAcosTableSize = 25000;

// Entry i = acos(clamp((i + 1) * 0.000088 - 1.1, -1, 1)); entry 0 is pi.
const float* AcosTable();

// Fills dims with H, W, C (H = rows / cell_size - 2, W likewise from cols,
// both 0 when negative; C = 4 * orientation_bins) and resizes features to
// W * H * C values. Images under three whole cells a side give an empty map.
// Only channels == 4 is meaningful; callers refuse anything else.
void ComputeHogFeatures(int cols, int rows, int channels, const uint8_t* work, int cell_size,
                        int orientation_bins, int dims[3], std::vector<float>* features);

// The same map straight from the image (rows of cols four-byte pixels, not
// transposed) for 8-pixel cells and 8 bins, the engine's geometry; false,
// with nothing written, for any other geometry (the caller then transposes
// and calls ComputeHogFeatures).
[[nodiscard]] bool ComputeHogFeaturesOfImage(int cols, int rows, const uint8_t* pixels,
                                             int cell_size, int orientation_bins, int dims[3],
                                             std::vector<float>* features);

// The three steps of ComputeHogFeatures, in work-buffer order. magnitude and
// orientation hold rows * cols floats; histogram nx * ny * orientation_bins.
void ComputeGradients(const uint8_t* work, float* magnitude, float* orientation, int cols,
                      int rows, int channels);
void AccumulateCellHistograms(const float* magnitude, const float* orientation, float* histogram,
                              int cols, int rows, int cell_size, int orientation_bins);
void NormalizeHogBlocks(const float* histogram, float* features, int cols, int rows,
                        int cell_size, int orientation_bins);

}  // namespace effects

#endif  // EFFECTS_HANDENGINE_HOGFEATURES_H_
