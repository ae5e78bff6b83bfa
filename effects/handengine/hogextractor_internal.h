// Window scoring kernels of the soft extractor, shared by hogextractor.cc
// and its SSE2 and AVX2 files. Both give the same bits: every window's sum starts at
// the bias and adds weight after weight in list order, single precision,
// one product at a time.
#ifndef EFFECTS_HANDENGINE_HOGEXTRACTOR_INTERNAL_H_
#define EFFECTS_HANDENGINE_HOGEXTRACTOR_INTERNAL_H_

#include <cstddef>
#include <cstdint>

namespace effects {

// out[c] = bias + sum over j of origin[offsets[j] + c] * weights[j], for the
// count windows c = 0 .. count - 1 one cell apart down a column. Reads up to
// three floats past the last window's entries (the caller's buffer holds
// them). Needs SSE2.
void ScoreColumn_SSE2(const float* origin, const size_t* offsets, const float* weights,
                      size_t n, float bias, int count, float* out);

// The same eight windows at a time (four for a short rest), with the same
// reach past the last window. Needs AVX2.
void ScoreColumn_AVX2(const float* origin, const size_t* offsets, const float* weights,
                      size_t n, float bias, int count, float* out);

// ScoreColumn for `columns` columns `stride` floats apart: out[k * count +
// c] is window c of column k. Columns of up to sixteen windows are summed
// four at a time, so that each sum's additions wait on its own only; the
// reach past each column's last window is the single column's. Needs AVX2.
void ScoreColumns_AVX2(const float* origin, size_t stride, int columns, const size_t* offsets,
                       const float* weights, size_t n, float bias, int count, float* out);

}  // namespace effects

#endif  // EFFECTS_HANDENGINE_HOGEXTRACTOR_INTERNAL_H_
