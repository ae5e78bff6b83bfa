// What the plane scaler, the ARGB scaler and the conversions that resample
// chroma share: filter reduction, 16.16 fixed-point steps, the vertical-only
// scaler and the kernel choice for vertical blends. Internal to yuv/; callers
// outside use scale.h.
#ifndef YUV_SCALE_INTERNAL_H_
#define YUV_SCALE_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "yuv/scale.h"

namespace yuv {

// Lowers a requested filter to the cheapest one that gives the same result for
// these sizes (comparisons on the absolute source sizes); a value outside the
// four modes becomes kFilterNone. Every scaler reduces its filter first.
FilterMode ScaleFilterReduce(int src_width, int src_height, int dst_width, int dst_height,
                             FilterMode filtering);

// (num << 16) / div and (num << 16 - 0x10001) / (div - 1), computed in 64 bits;
// the quotient must fit 32 bits (see ScaleStepsFit).
int FixedDiv(int num, int div);
int FixedDiv1(int num, int div);
int FixedDiv_C(int num, int div);
int FixedDiv1_C(int num, int div);

// Start positions and steps in 16.16 for a scale; x, y, dx, dy must be 0 on
// entry since some cases leave them unchanged. A negative src_width mirrors
// (x starts at the right end, dx < 0); src_height must already be positive.
void ScaleSlope(int src_width, int src_height, int dst_width, int dst_height,
                FilterMode filtering, int* x, int* y, int* dx, int* dy);

// True when every position and step ScaleSlope would compute for these sizes
// fits 32 bits: each axis shrinks by less than 32768 (one-pixel destinations
// of wide sources excepted) and a mirrored start stays in range. The public
// scalers refuse other sizes with -1.
bool ScaleStepsFit(int src_width, int src_height, int dst_width, int dst_height,
                   FilterMode filtering);

// Scales rows only: the horizontal step is exactly 1.0 and x a whole pixel.
// bpp is 1 for planes and 4 for ARGB.
void ScalePlaneVertical(int src_height, int dst_width, int dst_height, int src_stride,
                        int dst_stride, const uint8_t* src_argb, uint8_t* dst_argb, int x, int y,
                        int dy, int bpp, FilterMode filtering);

using InterpolateRowFn = void (*)(uint8_t* dst, const uint8_t* src, ptrdiff_t src_stride,
                                  int width, int fraction);

// The vertical blend for a row of width_bytes; the aligned kernel only when
// every pointer and stride given is a multiple of 16 (pass 0 for one that the
// caller guarantees aligned).
InterpolateRowFn ChooseInterpolateRow(int width_bytes, const void* src, ptrdiff_t src_stride,
                                      const void* dst, ptrdiff_t dst_stride);

using ScaleColsFn = void (*)(uint8_t* dst, const uint8_t* src, int dst_width, int x, int dx);

// One plane column walk, the same for every row of a scale. For an enlarging
// walk of ScaleCols_C, ScaleColsUp2_C (with SSSE3) or ScaleFilterCols_SSSE3,
// the load offsets and shuffle patterns of the leading blocks whose samples
// one 16-byte load covers are worked out once, so that a row costs a load and
// a shuffle a block; the columns after them (where a load would pass the last
// sample the walk reads) go to the kernel from their own position. The bytes
// are the kernel's own. Any other kernel or walk is called as it is.
class PlaneColumns {
 public:
  PlaneColumns(ScaleColsFn cols, int dst_width, int x, int dx);
  void Run(uint8_t* dst, const uint8_t* src) const;

 private:
  void PlanPoint(bool doubling);
  void PlanFilter();

  ScaleColsFn cols_;
  int dst_width_;
  int x_;
  int dx_;
  bool filtered_ = false;
  int blocks_ = 0;
  int columns_ = 0;   // destination columns the blocks cover
  int rest_x_ = 0;    // position of the first column after them
  int rest_src_ = 0;  // source offset for that column's kernel call
  std::vector<int32_t> offsets_;
  std::vector<uint8_t> patterns_;
};

// Filtered shrinking, rows of bpp-byte pixels: each destination row blends
// source rows y >> 16 and the next over span_bytes into a scratch row (or, for
// kFilterLinear, reads the source row directly) and samples it with cols from
// x by dx. Returns false (nothing written) when the scratch row is missing.
bool ScaleRowsFilterDown(const uint8_t* src, int src_stride, int src_height, int span_bytes,
                         uint8_t* dst, int dst_stride, int dst_width, int dst_height, int x,
                         int dx, int y, int dy, FilterMode filtering, ScaleColsFn cols);

// Filtered enlarging (dy < 1.0): each source row is sampled horizontally once
// into a two-row ring, and destination rows blend the two ring rows.
bool ScaleRowsFilterUp(const uint8_t* src, int src_stride, int src_height, uint8_t* dst,
                       int dst_stride, int dst_width, int dst_height, int bpp, int x, int dx,
                       int y, int dy, FilterMode filtering, ScaleColsFn cols);

// The ARGB worker behind ARGBScale and ARGBScaleClip: no argument tests.
// False when the row path it takes cannot count a destination row's bytes
// in int, or a source to turn over has a stride of INT_MIN (nothing is
// written then).
bool ScaleARGB(const uint8_t* src, int src_stride, int src_width, int src_height, uint8_t* dst,
               int dst_stride, int dst_width, int dst_height, int clip_x, int clip_y,
               int clip_width, int clip_height, FilterMode filtering);

inline bool IsAligned16(const void* p) {
  return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}
inline bool IsAligned16(ptrdiff_t v) { return (v & 15) == 0; }

// Rounds a row length up to a multiple of 16 bytes.
inline int RoundUp16(int bytes) { return (bytes + 15) & ~15; }

}  // namespace yuv

#endif  // YUV_SCALE_INTERNAL_H_
