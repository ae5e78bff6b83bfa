// Geometry, compositing and drawing operations of EffectImage. Operations
// that build a new picture write it into the temporary buffer and exchange
// the two, so steady frame sizes allocate nothing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/logging.h"
#include "effects/effectimage.h"
#include "yuv/argb_functions.h"
#include "yuv/planar_functions.h"
#include "yuv/scale.h"

namespace effects {
namespace {

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void EffectImage::Resize(int w, int h) {
  if (w == width() && h == height()) return;
  if (!initialized()) {
    LOG(LS_ERROR) << "Cannot Resize an uninitialized image.";
    return;
  }
  if (h < 1 || w < 1) {
    LOG(LS_ERROR) << "Non-positive height or width.";
    return;
  }
  // Both directions go through the temporary buffer: scaling within one
  // buffer would depend on the scaler never overwriting rows it still reads.
  if (!CreateImpl(w, h, temp())) return;
  const bool grow = w > width() || h > height();
  (void)yuv::ARGBScale(data(), width() * 4, width(), height(), temp()->data, w * 4, w, h,
                       grow ? yuv::kFilterBilinear : yuv::kFilterBox);
  ExchangeBuffers();
}

void EffectImage::ResizeTo(EffectImage* d) const {
  if (!initialized()) {
    LOG(LS_ERROR) << "Cannot ResizeTo from an uninitialized image.";
    return;
  }
  if (d == nullptr || !d->initialized()) {
    LOG(LS_ERROR) << "Cannot ResizeTo to an uninitialized image.";
    return;
  }
  d->set_alpha_state(alpha_state());
  (void)yuv::ARGBScale(data(), width() * 4, width(), height(), d->data(), d->width() * 4,
                       d->width(), d->height(), yuv::kFilterBilinear);
}

void EffectImage::ResizeAlphaTo(EffectImage* d) const {
  if (!initialized()) {
    LOG(LS_ERROR) << "Cannot ResizeAlphaTo from an uninitialized image.";
    return;
  }
  if (d == nullptr || !d->initialized()) {
    LOG(LS_ERROR) << "Cannot ResizeAlphaTo to an uninitialized image.";
    return;
  }
  d->Unattenuate();
  d->set_alpha_state(ALPHA_STRAIGHT);
  if (d->width() == width() && d->height() == height()) {
    (void)yuv::ARGBCopyAlpha(data(), 0, d->data(), 0, width() * height(), 1);
    return;
  }
  if (d->width() < 1 || d->height() < 1 || width() < 1 || height() < 1) return;
  const int64_t dx = (int64_t{width()} << 16) / d->width();
  const int64_t dy = (int64_t{height()} << 16) / d->height();
  for (int j = 0; j < d->height(); ++j) {
    const int64_t sy = ((dy >> 1) + j * dy) >> 16;
    const uint8_t* src = data() + sy * width() * 4;
    uint8_t* dst = d->data() + int64_t{j} * d->width() * 4;
    for (int i = 0; i < d->width(); ++i) {
      const int64_t sx = ((dx >> 1) + i * dx) >> 16;
      dst[i * 4 + 3] = src[sx * 4 + 3];
    }
  }
}

void EffectImage::Crop(int x, int y, int w, int h) {
  if (!initialized()) {
    LOG(LS_ERROR) << "Cannot Crop an uninitialized image.";
    return;
  }
  const int W = width(), H = height();
  if (!(x < W && y < H && int64_t{x} + w > 0 && int64_t{y} + h > 0)) {
    LOG(LS_ERROR) << "Crop region is out of image.";
    return;
  }
  const int x0 = Clamp(x, 0, W - 1), y0 = Clamp(y, 0, H - 1);
  const int x1 = static_cast<int>(std::clamp<int64_t>(int64_t{x} + w, 0, W));
  const int y1 = static_cast<int>(std::clamp<int64_t>(int64_t{y} + h, 0, H));
  const int cw = x1 - x0, ch = y1 - y0;
  if (cw < 1 || ch < 1) {
    LOG(LS_ERROR) << "Cannot Crop to an empty image.";
    return;
  }
  // Rows move to the start of the buffer even at full width, so the picture
  // always starts where the storage says it does.
  uint8_t* base = data();
  for (int r = 0; r < ch; ++r) {
    std::memmove(base + static_cast<size_t>(r) * cw * 4,
                 base + (static_cast<size_t>(y0 + r) * W + x0) * 4, static_cast<size_t>(cw) * 4);
  }
  image()->width = cw;
  image()->height = ch;
}

void EffectImage::Flip(bool mirror, bool vertical) {
  if (!initialized()) {
    LOG(LS_ERROR) << "Cannot flip an unintialized image.";
    return;
  }
  const int W = width(), H = height();
  CreateTemp(W, H);
  if (temp()->data == nullptr || temp()->width != W || temp()->height != H) return;
  const int h = vertical ? -H : H;
  if (mirror) {
    (void)yuv::ARGBMirror(data(), W * 4, temp()->data, W * 4, W, h);
  } else {
    (void)yuv::ARGBCopy(data(), W * 4, temp()->data, W * 4, W, h);
  }
  ExchangeBuffers();
}

void EffectImage::Fisheye(float strength) {
  if (!initialized()) {
    LOG(LS_ERROR) << "Cannot apply fisheye effect on an unintialized image.";
    return;
  }
  if (!(strength > 0.0f)) return;
  strength = std::min(strength, 1.0f);
  const int W = width(), H = height();
  const float q = strength * (1.0f / std::sqrt(strength));
  const float k = 1.0f - q;
  const int hw = (W + 1) >> 1, hh = (H + 1) >> 1;
  const float inv = 1.0f / static_cast<float>(hh * hh + hw * hw);
  CreateTemp(W, H);
  if (temp()->data == nullptr || temp()->width != W || temp()->height != H) return;
  const uint32_t* src = reinterpret_cast<const uint32_t*>(data());
  uint32_t* dst = reinterpret_cast<uint32_t*>(temp()->data);
  auto at = [&](int c, int r) { return src[static_cast<size_t>(r) * W + c]; };
  for (int r = 0; r < hh; ++r) {
    for (int c = 0; c < hw; ++c) {
      const int dx = c - (hw - 1), dy = r - (hh - 1);
      const float t = static_cast<float>(dx * dx + dy * dy) * inv;
      const float f = (t * t + 1.0f) * q * 0.5f + k;
      const int sx = static_cast<int>(static_cast<float>(dx) * f);
      const int sy = static_cast<int>(static_cast<float>(dy) * f);
      // f ≤ 1 keeps every source inside the picture; the clamps only guard
      // rounding at the edges.
      const int lx = Clamp(hw - 1 + sx, 0, W - 1), rx = Clamp(W - hw - sx, 0, W - 1);
      const int ty = Clamp(hh - 1 + sy, 0, H - 1), by = Clamp(H - hh - sy, 0, H - 1);
      dst[static_cast<size_t>(r) * W + c] = at(lx, ty);
      dst[static_cast<size_t>(r) * W + (W - 1 - c)] = at(rx, ty);
      dst[static_cast<size_t>(H - 1 - r) * W + c] = at(lx, by);
      dst[static_cast<size_t>(H - 1 - r) * W + (W - 1 - c)] = at(rx, by);
    }
  }
  ExchangeBuffers();
}

void EffectImage::DrawFilledRectangle(const Point* top_left, const Point* bottom_right,
                                      const uint32_t* colour) {
  if (!initialized()) {
    LOG(LS_ERROR) << "Cannot DrawFilledRectangle to an uninitialized image.";
    return;
  }
  const int W = width(), H = height();
  if (W < 1 || H < 1) return;
  const int x0 = Clamp(top_left->x, 0, W - 1), y0 = Clamp(top_left->y, 0, H - 1);
  const int x1 = static_cast<int>(std::clamp<int64_t>(int64_t{bottom_right->x} + 1, 0, W));
  const int y1 = static_cast<int>(std::clamp<int64_t>(int64_t{bottom_right->y} + 1, 0, H));
  if (x1 <= x0 || y1 <= y0) return;
  if (x1 - x0 == W) {
    (void)yuv::ARGBRect(data() + static_cast<size_t>(y0) * W * 4, 0, 0, 0, W * (y1 - y0), 1,
                        *colour);
  } else {
    (void)yuv::ARGBRect(data(), W * 4, x0, y0, x1 - x0, y1 - y0, *colour);
  }
}

void EffectImage::CompositeAOverB(EffectImage* a, EffectImage* g, EffectImage* d) {
  static const float kOrigin[2] = {0.0f, 0.0f};
  CompositeAOverB(a, g, d, kOrigin);
}

void EffectImage::CompositeAOverB(EffectImage* a, EffectImage* g, EffectImage* d,
                                  const float offset[2]) {
  if (a == nullptr || g == nullptr || !a->initialized() || !g->initialized()) {
    LOG(LS_ERROR) << "Cannot CompositeAOverB from an uninitialized image.";
    return;
  }
  if (d == nullptr || !d->initialized()) {
    LOG(LS_ERROR) << "Cannot CompositeAOverB to an uninitialized image.";
    return;
  }
  a->Preattenuate();
  // Offsets far outside the picture clip everything away.
  int ox = static_cast<int>(std::clamp(offset[0], -1e8f, 1e8f));
  int oy = static_cast<int>(std::clamp(offset[1], -1e8f, 1e8f));
  int sx = 0, w = a->width(), sy = 0, h = a->height();
  if (ox < 0) {
    sx = -ox;
    w += ox;
    ox = 0;
  }
  w = std::min(w, d->width() - ox);
  w = std::min(w, g->width() - ox);
  if (oy < 0) {
    sy = -oy;
    h += oy;
    oy = 0;
  }
  h = std::min(h, d->height() - oy);
  h = std::min(h, g->height() - oy);
  if (w <= 0 || h <= 0) return;
  (void)yuv::ARGBBlend(a->data() + (static_cast<size_t>(sy) * a->width() + sx) * 4,
                       a->width() * 4,
                       g->data() + (static_cast<size_t>(oy) * g->width() + ox) * 4,
                       g->width() * 4,
                       d->data() + (static_cast<size_t>(oy) * d->width() + ox) * 4,
                       d->width() * 4, w, h);
}

void EffectImage::CompositeAOverBScaled(EffectImage* a, EffectImage* b, const float offset[2],
                                        float s) {
  if (a == nullptr) {
    LOG(LS_ERROR) << "Cannot CompositeAOverB from an uninitialized image.";
    return;
  }
  if (b == nullptr || !b->initialized()) {
    LOG(LS_ERROR) << "Cannot CompositeAOverB to an uninitialized image.";
    return;
  }
  a->Preattenuate();
  if (!a->initialized() || a->width() < 1 || a->height() < 1) return;
  int ox = static_cast<int>(std::clamp(offset[0], -1e8f, 1e8f));
  int oy = static_cast<int>(std::clamp(offset[1], -1e8f, 1e8f));
  const float fsw = std::clamp(s * static_cast<float>(a->width()) + 0.5f, -1e8f, 1e8f);
  const float fsh = std::clamp(s * static_cast<float>(a->height()) + 0.5f, -1e8f, 1e8f);
  int sw = static_cast<int>(fsw), sh = static_cast<int>(fsh);
  if (sw < 1 || sh < 1) return;
  const float stepx = static_cast<float>(a->width()) / static_cast<float>(sw);
  const float stepy = static_cast<float>(a->height()) / static_cast<float>(sh);
  float fx = 0.0f, fy = 0.0f;
  if (ox < 0) {
    sw += ox;
    fx = static_cast<float>(-ox) * stepx;
    ox = 0;
  }
  sw = std::min(sw, b->width() - ox);
  if (oy < 0) {
    sh += oy;
    fy = static_cast<float>(-oy) * stepy;
    oy = 0;
  }
  sh = std::min(sh, b->height() - oy);
  constexpr int kRowPixels = 2560;
  if (sw < 1 || sh < 1 || sw > kRowPixels) return;
  const int64_t dx = static_cast<int64_t>(stepx * 65536.0f);
  const int64_t dy = static_cast<int64_t>(stepy * 65536.0f);
  int64_t x0 = (dx < 65536 ? dx >> 1 : (dx >> 1) - 32768) + static_cast<int64_t>(fx * 65536.0f);
  int64_t y = (dy < 65536 ? dy >> 1 : (dy >> 1) - 32768) + static_cast<int64_t>(fy * 65536.0f);
  uint32_t row[kRowPixels];
  int64_t sampled = -1;
  const yuv::ARGBBlendRowFn blend = yuv::GetARGBBlend();
  const uint32_t* src = reinterpret_cast<const uint32_t*>(a->data());
  for (int j = 0; j < sh; ++j, y += dy) {
    // Rounding can step one past the last row or column: reads stay inside.
    const int64_t sy = std::min<int64_t>(y >> 16, a->height() - 1);
    if (sy != sampled) {
      for (int i = 0; i < sw; ++i) {
        const int64_t sx = std::min<int64_t>((x0 + i * dx) >> 16, a->width() - 1);
        row[i] = src[sy * a->width() + sx];
      }
      sampled = sy;
    }
    uint8_t* dst = b->data() + (static_cast<size_t>(oy + j) * b->width() + ox) * 4;
    blend(reinterpret_cast<const uint8_t*>(row), dst, dst, sw);
  }
}

}  // namespace effects
