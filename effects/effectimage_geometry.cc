// Geometry, compositing and drawing operations of EffectImage. Operations
// that build a new picture write it into the temporary buffer and exchange
// the two, so steady frame sizes allocate nothing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/logging.h"
#include "effects/effectimage.h"
#include "effects/effectimage_log.h"
#include "effects/truncate.h"
#include "yuv/argb_functions.h"
#include "yuv/planar_functions.h"
#include "yuv/scale.h"

namespace effects {
namespace {

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Where a composite of a over background g into destination d reads its
// pixels: the foreground premultiplied, the background as it is. Premultiplied
// in place, a foreground that was also the background or the destination
// changed the pixels the composite still read (a over itself gave other bytes
// than a over its copy: the background read premultiplied, the destination
// left premultiplied outside the drawn area and marked so, the scaled and
// turned forms read back rows they had drawn). So a foreground that is the
// destination is premultiplied into its own temporary buffer and keeps its
// state; when it needs no premultiplying it is copied there only for a caller
// that samples it itself (`samples_rows`: ARGBBlend takes a source that
// overlaps its output in another order aside on its own). One that is only
// the background is premultiplied in place, as any foreground is, and the
// background is read from a straight copy in that buffer. False when the
// foreground was never sized (logged by the premultiplication).
bool CompositeSources(EffectImage* a, const EffectImage* g, const EffectImage* d, bool samples_rows,
                      const uint8_t** foreground, const uint8_t** background) {
  *background = g->data();
  const bool straight = a->alpha_state() == ALPHA_STRAIGHT;
  const bool copy_foreground = a == d && (straight || samples_rows);
  const bool copy_background = a == g && a != d && straight;
  if (copy_foreground || copy_background) {
    ImageBuffer* copy = a->temp();
    if (!a->CreateImpl(a->width(), a->height(), copy)) return false;
    const int pixels = a->width() * a->height();
    if (copy_foreground && straight) {
      (void)yuv::ARGBAttenuate(a->data(), 0, copy->data, 0, pixels, 1);
    } else {
      std::memcpy(copy->data, a->data(), static_cast<size_t>(pixels) * 4);
    }
    if (copy_foreground) {
      *foreground = copy->data;
      return true;
    }
    *background = copy->data;
  }
  a->Preattenuate();  // logs for a foreground that was never sized
  *foreground = a->data();
  return a->initialized();
}

// The checks shared by the scaled and affine composites: both images given
// and the destination sized (else a log line), then the foreground's
// premultiplied pixels, b being background and destination. Null when there
// is no foreground to draw.
const uint32_t* PrepareTransformedComposite(EffectImage* a, EffectImage* b) {
  if (a == nullptr) {
    IMAGE_LOG(LS_ERROR) << "Cannot CompositeAOverB from an uninitialized image.";
    return nullptr;
  }
  if (b == nullptr || !b->initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot CompositeAOverB to an uninitialized image.";
    return nullptr;
  }
  const uint8_t* foreground = nullptr;
  const uint8_t* background = nullptr;
  if (!CompositeSources(a, b, b, true, &foreground, &background)) return nullptr;
  if (a->width() < 1 || a->height() < 1) return nullptr;
  return reinterpret_cast<const uint32_t*>(foreground);
}

}  // namespace

void EffectImage::Resize(int w, int h) {
  if (w == width() && h == height()) return;
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot Resize an uninitialized image.";
    return;
  }
  if (h < 1 || w < 1) {
    IMAGE_LOG(LS_ERROR) << "Non-positive height or width.";
    return;
  }
  // Both directions go through the temporary buffer: scaling within one
  // buffer would depend on the scaler never overwriting rows it still reads.
  if (!CreateImpl(w, h, temp())) return;
  // Growing filters along the rows only; shrinking filters both ways.
  const bool grow = w > width() || h > height();
  // A shrink by 32768 times or more in one direction (a picture resource of
  // 70000 x 1 fitted into 2 x 1) has no step the scaler can hold: it refuses,
  // and the exchange then handed out the unwritten temporary buffer as the
  // picture. The picture stays as it was.
  if (yuv::ARGBScale(data(), width() * 4, width(), height(), temp()->data, w * 4, w, h,
                     grow ? yuv::kFilterLinear : yuv::kFilterBilinear) != 0) {
    IMAGE_LOG(LS_ERROR) << "Cannot scale the image to " << w << "x" << h << ".";
    return;
  }
  ExchangeBuffers();
}

void EffectImage::ResizeTo(EffectImage* d) const {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot ResizeTo from an uninitialized image.";
    return;
  }
  if (d == nullptr || !d->initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot ResizeTo to an uninitialized image.";
    return;
  }
  // A scale the scaler refuses (a shrink by 32768 times or more) writes
  // nothing: the destination then kept its pixels under this picture's alpha
  // state. It keeps both, and the refusal is logged.
  if (yuv::ARGBScale(data(), width() * 4, width(), height(), d->data(), d->width() * 4,
                     d->width(), d->height(), yuv::kFilterLinear) != 0) {
    IMAGE_LOG(LS_ERROR) << "Cannot scale the image to " << d->width() << "x" << d->height()
                        << ".";
    return;
  }
  d->set_alpha_state(alpha_state());
}

void EffectImage::ResizeAlphaTo(EffectImage* d) const {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot ResizeAlphaTo from an uninitialized image.";
    return;
  }
  if (d == nullptr || !d->initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot ResizeAlphaTo to an uninitialized image.";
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
    IMAGE_LOG(LS_ERROR) << "Cannot Crop an uninitialized image.";
    return;
  }
  const int W = width(), H = height();
  if (!(x < W && y < H && int64_t{x} + w > 0 && int64_t{y} + h > 0)) {
    IMAGE_LOG(LS_ERROR) << "Crop region is out of image.";
    return;
  }
  const int x0 = Clamp(x, 0, W - 1), y0 = Clamp(y, 0, H - 1);
  const int x1 = static_cast<int>(std::clamp<int64_t>(int64_t{x} + w, 0, W));
  const int y1 = static_cast<int>(std::clamp<int64_t>(int64_t{y} + h, 0, H));
  const int cw = x1 - x0, ch = y1 - y0;
  if (cw < 1 || ch < 1) {
    IMAGE_LOG(LS_ERROR) << "Cannot Crop to an empty image.";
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
  // The padded count follows the new picture, with zeros behind it as after
  // any sizing. The old, larger count made a cropped picture "differ in
  // size" from a new one of its size: its translucent copy (an overlay of a
  // cropped frame swapped into a resource) was refused and shown unwritten.
  const int64_t pixels = int64_t{cw} * ch;
  const int32_t padded = static_cast<int32_t>((pixels + 15) & ~int64_t{15});
  std::memset(base + pixels * 4, 0, static_cast<size_t>(padded - pixels) * 4);
  image()->padded_count = padded;
}

void EffectImage::Flip(bool mirror, bool vertical) {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot flip an unintialized image.";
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
    IMAGE_LOG(LS_ERROR) << "Cannot apply fisheye effect on an unintialized image.";
    return;
  }
  if (!(strength > 0.0f)) return;
  strength = std::min(strength, 1.0f);
  const int W = width(), H = height();
  const float q = strength * (1.0f / std::sqrt(strength));
  const float k = 1.0f - q;
  const int hw = (W + 1) >> 1, hh = (H + 1) >> 1;
  // Squares in 64 bits: a picture over 92680 pixels wide or high (a wide
  // image resource swapped into the frame) overflowed the int sum.
  const float inv = 1.0f / static_cast<float>(int64_t{hh} * hh + int64_t{hw} * hw);
  CreateTemp(W, H);
  if (temp()->data == nullptr || temp()->width != W || temp()->height != H) return;
  const uint32_t* src = reinterpret_cast<const uint32_t*>(data());
  uint32_t* dst = reinterpret_cast<uint32_t*>(temp()->data);
  auto at = [&](int c, int r) { return src[static_cast<size_t>(r) * W + c]; };
  for (int r = 0; r < hh; ++r) {
    for (int c = 0; c < hw; ++c) {
      const int dx = c - (hw - 1), dy = r - (hh - 1);
      const float t = static_cast<float>(int64_t{dx} * dx + int64_t{dy} * dy) * inv;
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
    IMAGE_LOG(LS_ERROR) << "Cannot DrawFilledRectangle to an uninitialized image.";
    return;
  }
  const int W = width(), H = height();
  if (W < 1 || H < 1) return;
  // Both corners are clamped into the image, the first one to W and H too:
  // clamped to the last column and row, a rectangle wholly past the right or
  // bottom edge (a test marker 5 or more pixels out) filled a stripe there.
  const int x0 = Clamp(top_left->x, 0, W), y0 = Clamp(top_left->y, 0, H);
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

void EffectImage::DrawFilledCircle(const Point* centre, const Point* radii,
                                   const uint32_t* colour) {
  if (!initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot DrawFilledCircle to an uninitialized image.";
    return;
  }
  const int W = width(), H = height();
  const int64_t cx = centre->x, cy = centre->y, rx = radii->x, ry = radii->y;
  if (rx <= 0 || ry <= 0 || W < 1 || H < 1) return;
  const int64_t first = std::max<int64_t>(cy - ry, 0);
  const int64_t end = std::min<int64_t>(cy + ry + 1, H);
  float f = static_cast<float>(first - cy) / static_cast<float>(ry);
  if (f > 1.0f) return;
  const float step = 1.0f / static_cast<float>(ry);
  uint32_t* pixels = reinterpret_cast<uint32_t*>(data());
  for (int64_t y = first; y < end; ++y, f += step) {
    const float q = 1.0f - f * f;
    if (q < 0.0f) continue;
    const int64_t half = static_cast<int64_t>(std::sqrt(q) * static_cast<float>(rx));
    const int64_t x0 = std::max<int64_t>(cx - half, 0);
    const int64_t x1 = std::min<int64_t>(cx + half + 1, W);
    uint32_t* row = pixels + y * W;
    for (int64_t x = x0; x < x1; ++x) row[x] = *colour;
  }
}

void EffectImage::CompositeAOverB(EffectImage* a, EffectImage* b,
                                  const CompositeTransform* t) {
  if (a == nullptr) {
    IMAGE_LOG(LS_ERROR) << "Cannot CompositeAOverB from an uninitialized image.";
    return;
  }
  if (b == nullptr) {
    IMAGE_LOG(LS_ERROR) << "Cannot CompositeAOverB to an uninitialized image.";
    return;
  }
  if (t == nullptr) {
    CompositeAOverB(a, b, b);
    return;
  }
  const float offset[2] = {t->x, t->y};
  if (std::fabs(t->angle) > 1e-6f) {
    CompositeAOverBAffine(a, b, t);
  } else if (std::fabs(t->scale - 1.0f) > 1e-6f) {
    CompositeAOverBScaled(a, b, offset, t->scale);
  } else {
    CompositeAOverB(a, b, b, offset);
  }
}

void EffectImage::CompositeAOverB(EffectImage* a, EffectImage* b, const float offset[2]) {
  CompositeAOverB(a, b, b, offset);
}

void EffectImage::CompositeAOverB(EffectImage* a, EffectImage* g, EffectImage* d) {
  static const float kOrigin[2] = {0.0f, 0.0f};
  CompositeAOverB(a, g, d, kOrigin);
}

void EffectImage::CompositeAOverB(EffectImage* a, EffectImage* g, EffectImage* d,
                                  const float offset[2]) {
  if (a == nullptr || g == nullptr || !a->initialized() || !g->initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot CompositeAOverB from an uninitialized image.";
    return;
  }
  if (d == nullptr || !d->initialized()) {
    IMAGE_LOG(LS_ERROR) << "Cannot CompositeAOverB to an uninitialized image.";
    return;
  }
  const uint8_t* foreground = nullptr;
  const uint8_t* background = nullptr;
  if (!CompositeSources(a, g, d, false, &foreground, &background)) return;
  int ox = TruncateToInt(offset[0]);
  int oy = TruncateToInt(offset[1]);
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
  (void)yuv::ARGBBlend(foreground + (static_cast<size_t>(sy) * a->width() + sx) * 4,
                       a->width() * 4,
                       background + (static_cast<size_t>(oy) * g->width() + ox) * 4,
                       g->width() * 4,
                       d->data() + (static_cast<size_t>(oy) * d->width() + ox) * 4,
                       d->width() * 4, w, h);
}

void EffectImage::CompositeAOverBScaled(EffectImage* a, EffectImage* b, const float offset[2],
                                        float s) {
  const uint32_t* src = PrepareTransformedComposite(a, b);
  if (src == nullptr) return;
  int ox = TruncateToInt(offset[0]);
  int oy = TruncateToInt(offset[1]);
  int sw = TruncateToInt(s * static_cast<float>(a->width()) + 0.5f);
  int sh = TruncateToInt(s * static_cast<float>(a->height()) + 0.5f);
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

void EffectImage::CompositeAOverBAffine(EffectImage* a, EffectImage* b,
                                        const CompositeTransform* t) {
  const uint32_t* src = PrepareTransformedComposite(a, b);
  if (src == nullptr || t == nullptr) return;
  const float s = t->scale;
  const float values[] = {t->x, t->y, t->m00, t->m01, t->m10, t->m11, s};
  for (float v : values) {
    if (!std::isfinite(v)) return;
  }
  // Any scale but 0 places the picture: a negative one mirrors it through the
  // point (x, y), so -1 with a half turn is the plain placement.
  if (s == 0.0f) return;
  const int bw = b->width(), bh = b->height();
  const float aw = static_cast<float>(a->width()), ah = static_cast<float>(a->height());

  // The destination box: the transformed corners of the scaled source.
  const float cornerX[4] = {0.0f, aw * s, 0.0f, aw * s};
  const float cornerY[4] = {0.0f, 0.0f, ah * s, ah * s};
  float minx = INFINITY, maxx = -INFINITY, miny = INFINITY, maxy = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    const float px = cornerX[i] * t->m00 + cornerY[i] * t->m01 + t->x;
    const float py = cornerX[i] * t->m10 + cornerY[i] * t->m11 + t->y;
    minx = std::min(minx, px);
    maxx = std::max(maxx, px);
    miny = std::min(miny, py);
    maxy = std::max(maxy, py);
  }
  if (!std::isfinite(minx) || !std::isfinite(maxx) || !std::isfinite(miny) ||
      !std::isfinite(maxy)) {
    return;
  }
  // Boxes far outside the picture clip to nothing.
  const int x0 = std::max(0, TruncateToInt(std::min(static_cast<float>(bw - 1), minx)));
  const int y0 = std::max(0, TruncateToInt(std::min(static_cast<float>(bh - 1), miny)));
  const int x1 = std::min(bw - 1, TruncateToInt(std::max(0.0f, maxx) + 0.9999999f));
  const int y1 = std::min(bh - 1, TruncateToInt(std::max(0.0f, maxy) + 0.9999999f));
  if (x1 < x0 || y1 < y0) return;

  // Inverse map, exact for rotation matrices: (u, v) is linear in the
  // destination point, so each row has a constant step per pixel. Each
  // sample is taken from its own product, never a running sum, so the
  // inside test and the sampled pixel always agree.
  const float du = t->m00 / s, dv = -t->m10 / s;
  const bool blend = a->alpha_state() != ALPHA_UNSPECIFIED;
  const yuv::ARGBBlendRowFn blend_row = yuv::GetARGBBlend();
  const int sw = a->width();
  constexpr int kRowPixels = 2560;
  uint32_t row[kRowPixels];
  for (int py = y0; py <= y1; ++py) {
    const float ry = static_cast<float>(py) - t->y;
    const float rx = static_cast<float>(x0) - t->x;
    const float u0 = (rx * t->m00 - ry * t->m01) / s;
    const float v0 = (ry * t->m11 - rx * t->m10) / s;
    auto inside = [&](int i, float* u, float* v) {
      *u = u0 + static_cast<float>(i) * du;
      *v = v0 + static_cast<float>(i) * dv;
      return *u >= 0.0f && *u < aw && *v >= 0.0f && *v < ah;
    };
    // The inside columns of a row form one run: find its ends.
    const int n = x1 - x0 + 1;
    int first = 0;
    float u = 0.0f, v = 0.0f;
    while (first < n && !inside(first, &u, &v)) ++first;
    if (first == n) continue;
    int last = first;
    while (last + 1 < n && inside(last + 1, &u, &v)) ++last;
    uint32_t* dst = reinterpret_cast<uint32_t*>(b->data()) + static_cast<size_t>(py) * bw + x0;
    for (int start = first; start <= last; start += kRowPixels) {
      const int count = std::min(kRowPixels, last - start + 1);
      for (int i = 0; i < count; ++i) {
        // Every column of the run passed the inside test with these values.
        (void)inside(start + i, &u, &v);
        row[i] = src[static_cast<size_t>(v) * sw + static_cast<size_t>(u)];
      }
      uint32_t* out = dst + start;
      if (blend) {
        blend_row(reinterpret_cast<const uint8_t*>(row), reinterpret_cast<const uint8_t*>(out),
                  reinterpret_cast<uint8_t*>(out), count);
      } else {
        std::memcpy(out, row, static_cast<size_t>(count) * 4);
      }
    }
  }
}

}  // namespace effects
