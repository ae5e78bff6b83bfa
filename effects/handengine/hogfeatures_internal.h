// The feature map's gradient rows, shared by ComputeGradients and its SSE2
// kernel. Both give the same bits: the same single-precision operations in
// the same order, only four pixels at a time.
#ifndef EFFECTS_HANDENGINE_HOGFEATURES_INTERNAL_H_
#define EFFECTS_HANDENGINE_HOGFEATURES_INTERNAL_H_

#include <cstdint>

namespace effects {

// Pixels y = first .. first + 4 * blocks - 1 of one work row of four-byte
// pixels, all with a row above and below: `column` is the work row,
// `before`/`after` the neighbouring work rows (or the row itself at the
// image's border), `fxs` their difference factor (0.5 or 1). Writes the
// magnitude and orientation of each pixel. Needs SSE2.
void GradientBlocks_SSE2(const uint8_t* column, const uint8_t* before, const uint8_t* after,
                         float fxs, int first, int blocks, const float* acos_table,
                         int table_size, float* magnitude, float* orientation);

}  // namespace effects

#endif  // EFFECTS_HANDENGINE_HOGFEATURES_INTERNAL_H_
