#include "webp/utils/rescaler.h"

namespace {

// (x * y + 2^29) >> 30 with the product taken modulo 2^64, so an absurd scale
// from a hostile file wraps instead of overflowing; the result is the low 32
// bits. For the values met in practice this is round-half-up.
inline int32_t MultFix(int64_t x, int64_t y) {
  const uint64_t product = static_cast<uint64_t>(x) * static_cast<uint64_t>(y) +
                           (uint64_t{1} << (WEBP_RESCALER_RFIX - 1));
  return static_cast<int32_t>(static_cast<int64_t>(product) >> WEBP_RESCALER_RFIX);
}

}  // namespace

void WebPRescalerInit(WebPRescaler* wrk, int src_width, int src_height, uint8_t* dst,
                      int dst_width, int dst_height, int dst_stride, int num_channels,
                      int x_add, int x_sub, int y_add, int y_sub, int32_t* work) {
  // Ratio terms are extents, so positive: a zero x sub or y sub (a zero
  // destination extent) divided by zero below, a zero y add (a zero source
  // extent) left a row pending for ever, and negative ones overflowed the
  // accumulators or walked the import past its row. Such a record rescales
  // nothing: every import takes all its rows and no row is ever pending, so
  // the callers' import and export loops end, with nothing written.
  if (x_add <= 0 || x_sub <= 0 || y_add <= 0 || y_sub <= 0) {
    *wrk = WebPRescaler{};
    wrk->num_channels = num_channels;
    wrk->src_width = src_width;
    wrk->src_height = src_height;
    wrk->y_accum = 1;
    wrk->dst = dst;
    wrk->dst_stride = dst_stride;
    wrk->irow = work;
    wrk->frow = work;
    return;
  }
  wrk->x_expand = (src_width < dst_width) ? 1 : 0;
  wrk->num_channels = num_channels;
  wrk->src_width = src_width;
  wrk->src_height = src_height;
  wrk->dst_width = dst_width;
  wrk->dst_height = dst_height;
  wrk->dst = dst;
  wrk->dst_stride = dst_stride;
  wrk->x_add = wrk->x_expand ? (x_sub - 1) : (x_add - x_sub);
  wrk->x_sub = wrk->x_expand ? (x_add - 1) : x_sub;
  wrk->y_accum = y_add;
  wrk->y_add = y_add;
  wrk->y_sub = y_sub;
  wrk->fx_scale = static_cast<int>(WEBP_RESCALER_ONE / x_sub);
  wrk->fy_scale = static_cast<int>(WEBP_RESCALER_ONE / y_sub);
  // The divisor product is a 32-bit one, as the format's reference arithmetic has it.
  const int32_t divisor = static_cast<int32_t>(
      static_cast<uint32_t>(wrk->x_expand ? x_sub : x_add) * static_cast<uint32_t>(src_height));
  wrk->fxy_scale = divisor == 0 ? 0 : WEBP_RESCALER_ONE * dst_height / divisor;
  wrk->irow = work;
  wrk->frow = work + num_channels * dst_width;
}

void WebPRescalerImportRow(WebPRescaler* wrk, const uint8_t* src, int channel) {
  const int x_stride = wrk->num_channels;
  const int x_out_max = wrk->dst_width * wrk->num_channels;
  int x_in = channel;
  int32_t accum = 0;
  if (!wrk->x_expand) {
    int64_t sum = 0;
    for (int x_out = channel; x_out < x_out_max; x_out += x_stride) {
      accum += wrk->x_add;
      for (; accum > 0; accum -= wrk->x_sub) {
        sum += src[x_in];
        x_in += x_stride;
      }
      const int64_t base = src[x_in];
      x_in += x_stride;
      const int64_t frac = base * (-accum);
      wrk->frow[x_out] = static_cast<int32_t>((sum + base) * wrk->x_sub - frac);
      // The share of the boundary sample that belongs to the next pixel.
      sum = MultFix(frac, wrk->fx_scale);
    }
  } else {
    int left = src[channel];
    int right = left;
    for (int x_out = channel; x_out < x_out_max; x_out += x_stride) {
      if (accum < 0) {
        left = right;
        x_in += x_stride;
        right = src[x_in];
        accum += wrk->x_add;
      }
      wrk->frow[x_out] = static_cast<int32_t>(int64_t{right} * wrk->x_add +
                                              int64_t{left - right} * accum);
      accum -= wrk->x_sub;
    }
  }
  for (int x_out = channel; x_out < x_out_max; x_out += x_stride) {
    wrk->irow[x_out] = static_cast<int32_t>(static_cast<uint32_t>(wrk->irow[x_out]) +
                                            static_cast<uint32_t>(wrk->frow[x_out]));
  }
}

int WebPRescalerImport(WebPRescaler* wrk, int num_rows, const uint8_t* src, int src_stride) {
  int total = 0;
  while (total < num_rows && wrk->y_accum > 0) {
    for (int channel = 0; channel < wrk->num_channels; ++channel) {
      WebPRescalerImportRow(wrk, src, channel);
    }
    src += src_stride;
    ++total;
    wrk->y_accum -= wrk->y_sub;
  }
  return total;
}

uint8_t* WebPRescalerExportRow(WebPRescaler* wrk) {
  if (wrk->y_accum > 0) return nullptr;
  uint8_t* const dst = wrk->dst;
  const int32_t yscale = static_cast<int32_t>(static_cast<uint32_t>(wrk->fy_scale) *
                                              static_cast<uint32_t>(-wrk->y_accum));
  const int x_out_max = wrk->dst_width * wrk->num_channels;
  for (int x = 0; x < x_out_max; ++x) {
    const int32_t frac = MultFix(wrk->frow[x], yscale);
    const int32_t v = MultFix(int64_t{wrk->irow[x]} - frac, wrk->fxy_scale);
    dst[x] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    wrk->irow[x] = frac;
  }
  wrk->y_accum += wrk->y_add;
  wrk->dst += wrk->dst_stride;
  return dst;
}

int WebPRescalerExport(WebPRescaler* wrk) {
  int total = 0;
  while (WebPRescalerHasPendingOutput(wrk)) {
    WebPRescalerExportRow(wrk);
    ++total;
  }
  return total;
}
