// Vignette masks, film grain and the blends of the current frame with the
// previous one.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/logging.h"
#include "effects/effectimage.h"
#include "effects/effectimage_log.h"
#include "effects/grain_internal.h"
#include "effects/truncate.h"
#include "yuv/argb_functions.h"
#include "yuv/cpu_id.h"

namespace effects {
namespace {

// The logistic curve of the vignette's alpha, indexed by distance in 1/64 steps.
struct VignetteCurve {
  uint8_t entry[705];
  VignetteCurve() {
    for (int i = 0; i < 705; ++i) {
      const float t = i == 0 ? 0.006737947f : std::exp(static_cast<float>(i) / 64.0f - 5.0f);
      const int v = static_cast<int>(870.0f / (1.0f + t) + 154.0f);
      const int u = (v * 255) >> 10;
      entry[i] = static_cast<uint8_t>(u < 255 ? 255 - u : 0);
    }
  }
};

const VignetteCurve& Curve() {
  static const VignetteCurve curve;
  return curve;
}

}  // namespace

void EffectImage::VignetteMaskAlpha(const float centre[2], float spread) {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot vignette mask alpha an uninitialized image.";
    return;
  }
  Unattenuate();
  set_alpha_state(ALPHA_STRAIGHT);
  const int W = width(), H = height();
  const int cx = TruncateToInt(static_cast<float>(W) * centre[0] + 0.5f);
  const int cy = TruncateToInt(static_cast<float>(H) * centre[1] + 0.5f);
  const float diagonal = std::sqrt(static_cast<float>(cx) * cx + static_cast<float>(cy) * cy);
  const float scale = 64.0f / (diagonal * 0.05f);
  const int offset = TruncateToInt((5.0f - 20.0f * std::max(spread, 0.0f)) * 64.0f);
  const uint8_t* curve = Curve().entry;
  const bool mirror_x = cx == ((W + 1) >> 1);
  const bool mirror_y = cy == ((H + 1) >> 1);
  const int cols = mirror_x ? cx : W;
  const int rows = mirror_y ? cy : H;
  uint8_t* base = data();
  for (int y = 0; y < rows; ++y) {
    const int64_t ry = y - cy;
    uint8_t* row = base + static_cast<size_t>(y) * W * 4;
    uint8_t* mrow = base + static_cast<size_t>(H - 1 - y) * W * 4;
    int64_t rx = -(cx + 1);
    int64_t f = rx * rx + ry * ry;
    for (int x = 0; x < cols; ++x) {
      const float ff = static_cast<float>(f);
      const float d = ff * (1.0f / std::sqrt(ff));
      int alpha = 0;
      if (!std::isnan(d)) {
        const float kf = d * scale;
        // A distance beyond the int range (a zero diagonal makes it infinite)
        // gives alpha 0, as the processor's conversion to int yields its most
        // negative value there.
        if (kf < 2147483648.0f && kf > -2147483648.0f) {
          const int64_t k = static_cast<int64_t>(kf) + offset;
          alpha = k > 704 ? curve[704] : (k < 0 ? 0 : curve[k]);
        }
      }
      const uint8_t a = static_cast<uint8_t>(alpha);
      row[x * 4 + 3] = a;
      if (mirror_x) row[(W - 1 - x) * 4 + 3] = a;
      if (mirror_y) {
        mrow[x * 4 + 3] = a;
        if (mirror_x) mrow[(W - 1 - x) * 4 + 3] = a;
      }
      f += 2 * rx + 1;
      ++rx;
    }
  }
}

void EffectImage::CreateVignetteMask(const uint32_t* colour, const float centre[2],
                                     float spread) {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot create vignette mask on an uninitialized image.";
    return;
  }
  set_alpha_state(ALPHA_STRAIGHT);
  const Point top_left = {0, 0};
  const Point bottom_right = {width() - 1, height() - 1};
  const uint32_t clear_alpha = *colour & 0x00FFFFFFu;
  DrawFilledRectangle(&top_left, &bottom_right, &clear_alpha);
  VignetteMaskAlpha(centre, spread);
}

void EffectImage::GenerateGrainNoise(float strength, int16_t* field, int width, int height,
                                     uint32_t* state) {
  // A 64-bit conversion taken as a 32-bit factor: strengths past 2^21 wrap
  // rather than stop at a cap.
  const uint32_t k = static_cast<uint32_t>(TruncateToInt64(strength * 1024.0f));
  // A negative width has no cells: taken as it was, it cleared and walked a
  // field of almost 2^64 cells.
  const size_t W = static_cast<size_t>(std::max(width, 0));
  // Rows 0 and 1 are cleared only where the field has them: a field of one
  // row (or none) had a second row's worth of cells cleared past its end.
  const size_t cleared_rows = static_cast<size_t>(std::clamp(height, 0, 2));
  std::memset(field, 0, W * cleared_rows * sizeof(int16_t));
  uint32_t s = *state & 0xFFFF;
  if (s == 0) s = 0x951;
  const int64_t total = static_cast<int64_t>(W) * height;
  const int64_t w = static_cast<int64_t>(W);
  // Each row's cells first take their three weights (0 where the generator's
  // bit is clear, with no branch on it), then the weights go to the nine
  // neighbours a whole row at a time. The field is one array: neighbours past
  // a row's end are the next row's cells, and the sums wrap at 16 bits, so
  // the order of the additions does not matter; only the zeroing of the next
  // row must come first, as it does.
  std::vector<uint16_t> weights(3 * W);
  uint16_t* const centre = weights.data();
  uint16_t* const edge = centre + W;
  uint16_t* const diagonal = edge + W;
  const bool sse2 = yuv::TestCpuFlag(yuv::kCpuHasSSE2) != 0;
  auto add = [&](int64_t at, const uint16_t* v) {
    const int64_t from = std::max<int64_t>(0, -at);
    const int64_t to = std::min<int64_t>(w, total - at);
    if (to <= from) return;
    uint16_t* const dst = reinterpret_cast<uint16_t*>(field) + at + from;
    const int n = static_cast<int>(to - from);
    if (sse2) {
      GrainAddRow_SSE2(dst, v + from, n);
    } else {
      GrainAddRow(dst, v + from, n);
    }
  };
  for (int y = 1; y <= height - 2; ++y) {
    std::memset(field + (y + 1) * W, 0, W * sizeof(int16_t));
    for (size_t x = 0; x < W; ++x) {
      const uint32_t set = 0u - (s & 1);
      s = (s >> 1) ^ (0xB400 & set);
      const uint32_t v = ((s & set) * k) >> 16;
      centre[x] = static_cast<uint16_t>((v * 230) >> 10);
      edge[x] = static_cast<uint16_t>((v * 114) >> 10);
      diagonal[x] = static_cast<uint16_t>((v * 56) >> 10);
    }
    const int64_t i = y * w;
    add(i, centre);
    add(i - 1, edge);
    add(i + 1, edge);
    add(i - w, edge);
    add(i + w, edge);
    add(i - w - 1, diagonal);
    add(i - w + 1, diagonal);
    add(i + w - 1, diagonal);
    add(i + w + 1, diagonal);
  }
  *state = s;
}

void EffectImage::Grain(uint32_t* state, float strength) {
  const int W = width(), H = height();
  const int m = std::min(H, 61);
  const int nh = m + 3;
  const int nw = (W + 1) / 2;
  CreateTemp(nw, nh);
  if (!initialized() || temp()->data == nullptr || temp()->width != nw ||
      temp()->height != nh || W < 1 || H < 1) {
    return;
  }
  int16_t* field = reinterpret_cast<int16_t*>(temp()->data);
  GenerateGrainNoise(strength, field, W, nh, state);
  uint8_t table[766];
  GrainWeights(table);
  const bool sse2 = yuv::TestCpuFlag(yuv::kCpuHasSSE2) != 0;
  const int vector_width = sse2 ? W & ~7 : 0;
  // The field row and the accumulated shift. Reads run on linearly into the
  // next field row (at most row m + 2 of the m + 3); the shift wraps below W
  // so that they never leave the field.
  int field_row = 0;
  int shift = 0;
  uint8_t* p = data();
  for (int j = 0; j < H; ++j, p += static_cast<size_t>(W) * 4) {
    ++field_row;
    if (field_row > m + 1 || (field_row == m + 1 && shift > 0)) {
      field_row -= m;
      shift = (shift + 17) % W;
    }
    const uint16_t* n = reinterpret_cast<const uint16_t*>(field) +
                        static_cast<size_t>(field_row) * W + shift;
    if (vector_width > 0) GrainRow_SSE2(p, n, vector_width);
    GrainRow(p + static_cast<size_t>(vector_width) * 4, n + vector_width, W - vector_width, table);
  }
}

void GrainWeights(uint8_t table[766]) {
  for (int s = 0; s < 766; ++s) {
    table[s] = static_cast<uint8_t>(((28 - static_cast<int>(std::sqrt(static_cast<double>(s)))) * 32) / 7);
  }
}

void GrainAddRow(uint16_t* dst, const uint16_t* add, int n) {
  for (int i = 0; i < n; ++i) dst[i] = static_cast<uint16_t>(dst[i] + add[i]);
}

void GrainRow(uint8_t* p, const uint16_t* n, int width, const uint8_t* table) {
  for (int x = 0; x < width; ++x, p += 4) {
    const int g = (table[p[0] + p[1] + p[2]] * n[x]) >> 7;
    if (g > 1024) {
      p[0] = p[1] = p[2] = 0;
    } else {
      p[0] = static_cast<uint8_t>((p[0] * (1024 - g)) >> 10);
      p[1] = static_cast<uint8_t>((p[1] * (1024 - g)) >> 10);
      p[2] = static_cast<uint8_t>((p[2] * (1024 - g)) >> 10);
    }
  }
}

void EffectImage::TemporalBlur(EffectImage* a, EffectImage* b, EffectImage* out, float weight) {
  if (a == nullptr || b == nullptr || !a->initialized() || !b->initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot TemporalBlur from an uninitialized image.";
    return;
  }
  if (out == nullptr || !out->initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot TemporalBlur to an uninitialized image.";
    return;
  }
  if (a->width() != out->width() || a->width() != b->width() ||
      a->height() != out->height() || a->height() != b->height()) {
    IMAGE_LOG(LS_ERROR) << "Cannot TemporalBlur images of difference dimensions.";
    return;
  }
  if (a->alpha_state() == ALPHA_STRAIGHT && b->alpha_state() == ALPHA_PREMULTIPLIED) {
    a->Preattenuate();
  }
  if (b->alpha_state() == ALPHA_STRAIGHT && a->alpha_state() == ALPHA_PREMULTIPLIED) {
    b->Preattenuate();
  }
  out->set_alpha_state(a->alpha_state() == ALPHA_UNSPECIFIED ? b->alpha_state()
                                                             : a->alpha_state());
  float f = (1.0f - weight) * 256.0f;
  f = std::max(0.0f, std::min(f, 255.0f));
  const int n = std::min(out->padded_count(), std::min(a->padded_count(), b->padded_count()));
  (void)yuv::ARGBInterpolate(a->data(), 0, b->data(), 0, out->data(), 0, n, 1,
                             static_cast<int>(f));
}

void EffectImage::TemporalBilateral(int t, EffectImage* p, EffectImage* c, EffectImage* o) {
  if (p->width() != c->width() || p->height() != c->height()) {
    IMAGE_LOG(LS_WARNING) << "last_frame not sized correctly (expected " << c->width() << "x"
                    << c->height() << ", got " << p->width() << "x" << p->height()
                    << "). Filter not applied.";
    if (o != c) o->CopyFrom(c);
    return;
  }
  if (o != c) o->Create(c->width(), c->height());
  if (!p->initialized() || !c->initialized() || !o->initialized()) return;
  // A threshold below 1 counts as 1: 0 would divide by zero, and a negative
  // one gives weights beyond 0..1, which the 22-bit blend wraps into wrong
  // colours.
  t = std::max(t, 1);
  const int64_t n = int64_t{c->width()} * c->height();
  const uint8_t* pp = p->data();
  const uint8_t* cp = c->data();
  uint8_t* op = o->data();
  const uintptr_t addresses = reinterpret_cast<uintptr_t>(pp) | reinterpret_cast<uintptr_t>(cp) |
                              reinterpret_cast<uintptr_t>(op);
  if ((addresses & 15) == 0 && n % 4 == 0) {
    // Aligned buffers of whole groups of four pixels: the blend weight in 6
    // bits from the difference of all four bytes, alpha blended as well.
    const int64_t k2 = std::min<int64_t>(32767, 131072 / (3 * int64_t{t}));
    for (int64_t i = 0; i < n; ++i, pp += 4, cp += 4, op += 4) {
      int64_t sad = 0;
      for (int b = 0; b < 4; ++b) sad += std::abs(pp[b] - cp[b]);
      const int w = static_cast<int>(std::min<int64_t>(64, (sad * 32 * k2) >> 16));
      uint8_t blended[4];
      for (int b = 0; b < 4; ++b)
        blended[b] = static_cast<uint8_t>(std::clamp(pp[b] + (((cp[b] - pp[b]) * w) >> 6), 0, 255));
      std::memcpy(op, blended, 4);
    }
    return;
  }
  const int64_t k = 4194304 / (3 * int64_t{t});
  // Other buffers: the blend weight in 22-bit precision, an opaque result.
  for (int64_t i = 0; i < n; ++i, pp += 4, cp += 4, op += 4) {
    const int64_t sad = std::abs(pp[0] - cp[0]) + std::abs(pp[1] - cp[1]) + std::abs(pp[2] - cp[2]);
    const int64_t m = std::min<int64_t>(sad * k, 4194304);
    const uint8_t b0 = static_cast<uint8_t>((pp[0] * (4194304 - m) + cp[0] * m) >> 22);
    const uint8_t b1 = static_cast<uint8_t>((pp[1] * (4194304 - m) + cp[1] * m) >> 22);
    const uint8_t b2 = static_cast<uint8_t>((pp[2] * (4194304 - m) + cp[2] * m) >> 22);
    op[0] = b0;
    op[1] = b1;
    op[2] = b2;
    op[3] = 255;
  }
}

}  // namespace effects
