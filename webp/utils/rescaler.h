// Fixed-point (30 fraction bits) row rescaler of the WebP decoder. One record
// resizes one plane, or one set of interleaved channels, fed row by row; it
// keeps only two rows of accumulators, in a work area the caller owns and
// zeroes. It trusts its arguments (room for every exported row) and never
// fails; ratio terms that are not positive give a record that takes every
// row and exports none. One record is used by one decode on one thread.
#ifndef WEBP_UTILS_RESCALER_H_
#define WEBP_UTILS_RESCALER_H_

#include <cstdint>

constexpr int WEBP_RESCALER_RFIX = 30;
constexpr int64_t WEBP_RESCALER_ONE = int64_t{1} << WEBP_RESCALER_RFIX;

struct WebPRescaler {
  int x_expand;       // 1 when the source is narrower than the destination
  int num_channels;   // interleaved channels per pixel (1 or 4)
  int fy_scale;       // 2^30 / y_sub
  int fx_scale;       // 2^30 / x_sub
  int64_t fxy_scale;  // normalisation of the accumulated weights
  int y_accum;        // vertical accumulator
  int y_add, y_sub;
  int x_add, x_sub;
  int src_width, src_height;
  int dst_width, dst_height;
  uint8_t* dst;
  int dst_stride;
  int32_t* irow;  // dst_width x num_channels accumulators
  int32_t* frow;  // the resampled last source row, right after irow
};

// work: 2 x dst_width x num_channels zeroed 32-bit values.
void WebPRescalerInit(WebPRescaler* rescaler, int src_width, int src_height,
                      uint8_t* dst, int dst_width, int dst_height, int dst_stride,
                      int num_channels, int x_add, int x_sub, int y_add, int y_sub,
                      int32_t* work);

// Resamples channel `channel` of one source row into frow and adds it to irow.
void WebPRescalerImportRow(WebPRescaler* rescaler, const uint8_t* src, int channel);

// Imports up to num_rows rows (stride bytes apart) while the rescaler wants
// them; returns the number taken.
int WebPRescalerImport(WebPRescaler* rescaler, int num_rows, const uint8_t* src,
                       int src_stride);

// True when a destination row can be exported.
inline bool WebPRescalerHasPendingOutput(const WebPRescaler* rescaler) {
  return rescaler->y_accum <= 0;
}

// Writes the pending destination row and returns it, or null when none is
// pending.
uint8_t* WebPRescalerExportRow(WebPRescaler* rescaler);

// Exports every pending row; returns how many were written.
int WebPRescalerExport(WebPRescaler* rescaler);

#endif  // WEBP_UTILS_RESCALER_H_
