// The feature map's row kernels, shared by hogfeatures.cc and its SSE2 and
// AVX2 files. Each kernel gives the same bits as its portable twin in
// hogfeatures.cc: the same single-precision operations in the same order,
// only four or eight pixels at a time.
#ifndef EFFECTS_HANDENGINE_HOGFEATURES_INTERNAL_H_
#define EFFECTS_HANDENGINE_HOGFEATURES_INTERNAL_H_

#include <cstdint>

namespace effects {

// The fused map (8-pixel cells, 8 bins) walks the image row by row ("lines",
// along x). For pixels p = first .. first + 4 * blocks - 1 of the row
// `line`, each with both neighbours on the row, and the rows `before` and
// `after` (the row itself at the border, `across_factor` then 1, else 0.5):
// magnitude and orientation as ComputeGradients gives them. Needs SSE2.
void LineGradients_SSE2(const uint8_t* line, const uint8_t* before, const uint8_t* after,
                        int first, int blocks, float across_factor, const float* acos_table,
                        int table_size, float* magnitude, float* orientation);

// Bins the `length` pixels of one line (a multiple of 8) and adds them,
// interpolated between cell centres along the line, to `cells`: (length / 8
// + 2) cells of 8 bins, cell 0 and the last one collecting what falls off
// the grid. Needs SSE2.
void LineCells_SSE2(const float* magnitude, const float* orientation, int length, float* cells);

// Both kernels eight pixels at a time, and the line's cells added to its
// two cell rows as FusedHistogram adds them (row[i] += cell[i] * factor):
// pixels 0 .. 8 * blocks - 1 of a line of `length` pixels (8 * blocks <=
// length, the line's first and last pixel included) into (blocks + 2) * 8
// floats of each row. `acos_table` has AcosTable's kAcosTableSize entries;
// magnitude and orientation are scratch of 8 * blocks floats. Needs AVX2.
void LineHistogram_AVX2(const uint8_t* line, const uint8_t* before, const uint8_t* after,
                        int blocks, int length, float across_factor, const float* acos_table,
                        float below, float above, float* magnitude, float* orientation,
                        float* below_row, float* above_row);

// The block normalisation of the fused histogram ((ny + 2) rows of (nx +
// 2) cells of 8 bins, ring included) into the map, as the portable row:
// each cell's energy summed bin after bin, each norm's four energies in the
// same order. scratch holds 9 * nx * ny floats. Needs AVX2.
void NormalizeFused_AVX2(const float* histogram, int nx, int ny, float* scratch,
                         float* features);

}  // namespace effects

#endif  // EFFECTS_HANDENGINE_HOGFEATURES_INTERNAL_H_
