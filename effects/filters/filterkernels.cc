#include "effects/filters/filterkernels.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "effects/filters/imagekernels.h"
#include "effects/jsonaccess.h"
#include "yuv/argb_filters.h"
#include "yuv/scale.h"

namespace effects {

void VignettingKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  // A frame without pixels goes through as well: the image operations log
  // it and change nothing, and the next real frame, of another size than
  // the mask, rebuilds the mask.
  if (!mask_valid_ || mask_.width() != image->width() || mask_.height() != image->height()) {
    mask_.Create(image->width(), image->height());
    if (alpha_only_) {
      mask_.VignetteMaskAlpha(focus_, size_);
    } else {
      const uint32_t colour = uint32_t{color_[0]} | uint32_t{color_[1]} << 8 |
                              uint32_t{color_[2]} << 16 | uint32_t{color_[3]} << 24;
      mask_.CreateVignetteMask(&colour, focus_, size_);
    }
    mask_valid_ = true;
  }
  if (alpha_only_) {
    mask_.ResizeAlphaTo(image);  // makes the frame straight alpha first
  } else {
    EffectImage::CompositeAOverB(&mask_, image, image);
  }
}

void QuantizeKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (!image->initialized()) return;
  const int q = interval_size_ < 1 ? 1 : (interval_size_ > 255 ? 255 : interval_size_);
  const int64_t s = 65536 / q;
  // The shift depends only on the luma, and every channel plus a shift lies
  // in -255..510: two small tables replace the per-pixel arithmetic.
  int16_t shift[256];
  for (int l = 0; l < 256; ++l) shift[l] = static_cast<int16_t>(((l * s) >> 16) * q + (q >> 1) - l);
  uint8_t clamp_table[766];
  for (int v = -255; v <= 510; ++v) clamp_table[v + 255] = static_cast<uint8_t>(std::clamp(v, 0, 255));
  const uint8_t* clamped = clamp_table + 255;
  uint8_t* p = image->data();
  const int64_t n = int64_t{image->width()} * image->height();
  for (int64_t i = 0; i < n; ++i, p += 4) {
    const int d = shift[(21 * p[0] + 22 * p[1] + 21 * p[2]) >> 6];
    p[0] = clamped[p[0] + d];
    p[1] = clamped[p[1] + d];
    p[2] = clamped[p[2] + d];
  }
}

void ResizeKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  const int tw = width_, th = height_;
  if (tw <= 0 || th <= 0) {
    LOG(LS_WARNING) << "Resizing to an empty image (" << tw << "x" << th << " requested).";
    EffectImage empty;
    image->Swap(&empty);
    return;
  }
  if (image->width() <= 0 || image->height() <= 0) {
    image->CreateCleared(tw, th);
    return;
  }
  if (preserve_aspect_ratio_) {
    const float a = static_cast<float>(image->width()) / static_cast<float>(image->height());
    const int64_t area = int64_t{tw} * th;
    int64_t nw = static_cast<int64_t>(std::sqrt(static_cast<double>(static_cast<float>(area) * a)));
    nw = (nw + 1) & ~int64_t{1};
    if (nw < 1) nw = 2;
    // A target area smaller than the even width it gives (a 1 × 1 target,
    // or a small one on a frame much wider than tall) has a quotient of 0
    // rows: the resize then refused the frame on every frame and handed it
    // on at full size. One row is the nearest size of that shape.
    const int64_t nh = std::max<int64_t>(area / nw, 1);
    image->Resize(static_cast<int>(nw), static_cast<int>(nh));
  } else {
    image->Resize(tw, th);
  }
}

void SurfaceBlurKernel::SetAlphaFromEdges() {
  uint8_t* p = working_.data();
  const size_t n = static_cast<size_t>(working_.width()) * working_.height();
  const int lo = edge_min_, hi = edge_max_;
  if (hi <= lo) {
    // No ramp between the thresholds (the ramp's slope would divide by zero
    // or turn negative): a hard step at the lower one.
    for (size_t i = 0; i < n; ++i) p[i * 4 + 3] = edges_[i] <= lo ? 255 : 0;
  } else {
    // 64 bits: thresholds written straight into the fields may lie anywhere
    // in the int range, and their span and 255 times the lower one overflow
    // 32 bits.
    const int64_t span = int64_t{hi} - lo;
    const uint32_t s = static_cast<uint32_t>(65280 / span);
    const int64_t o = std::min<int64_t>(255 + (255 * int64_t{lo}) / span, 65535);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t t = ((uint32_t{edges_[i]} * 257u) * s) >> 16;
      p[i * 4 + 3] = static_cast<uint8_t>(std::clamp<int64_t>(o - t, 0, 255));
    }
  }
  working_.set_alpha_state(ALPHA_STRAIGHT);
}

void SurfaceBlurKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  image->Unattenuate();
  if (!image->initialized()) return;
  const int w = image->width() / 2, h = image->height() / 2;
  if (!working_.initialized() || working_.width() != w || working_.height() != h) {
    working_.Create(w, h);
  }
  // A frame under 2 pixels wide or tall has no half-size copy: Create
  // refuses the size (and says so), and a working image that holds an
  // earlier frame keeps that frame's size, larger than the w × h edge plane
  // that the alpha step reads for each of its pixels (a read past the
  // plane). Such a frame passes unchanged. A kernel that never had a frame
  // goes on: every step finds an empty image and reports it.
  if (working_.initialized() && (working_.width() != w || working_.height() != h)) return;
  image->ResizeTo(&working_);
  const size_t n = static_cast<size_t>(w) * h;
  edges_.resize(n, 0);
  (void)yuv::ARGBSobelToPlane(working_.data(), w * 4, edges_.data(), w, w, h);
  // The window is given for a 640-pixel-wide working image.
  const int64_t b = std::min<int64_t>(int64_t{w} * window_size_ / 640, 1 << 20) | 1;
  if (b > 1) {
    const EffectImage::Point top_left = {0, 0}, bottom_right = {w - 1, h - 1};
    working_.Blur(static_cast<int>(b), &top_left, &bottom_right);
    // Smooth the edge map over the blur's scale by shrinking it and growing
    // it back. A radius beyond the picture shrinks it to a single pixel: a
    // plane of w / r = 0 columns would make both scalings fail, and the
    // largest windows would then keep the raw, unsmoothed edges.
    // An edge plane without rows (a frame one pixel tall, before any other)
    // has nothing to smooth, and the box scaling would read the rows it
    // lacks.
    if (n != 0) {
      const int r = static_cast<int>(b / 2);
      const int rw = std::max(w / r, 1), rh = std::max(h / r, 1);
      reduced_.resize(static_cast<size_t>(rw) * rh, 0);
      yuv::ScalePlane(edges_.data(), w, w, h, reduced_.data(), rw, rw, rh, yuv::kFilterBox);
      yuv::ScalePlane(reduced_.data(), rw, rw, rh, edges_.data(), w, w, h, yuv::kFilterBilinear);
    }
  }
  SetAlphaFromEdges();
  const float offset[2] = {0.0f, 0.0f};
  EffectImage::CompositeAOverBScaled(&working_, image, offset, 2.0f);
}

namespace {

class SurfaceBlurEffect : public SingleKernelEffect<SurfaceBlurKernel> {
 public:
  SurfaceBlurEffect() : SingleKernelEffect(new SurfaceBlurKernel()) {}
  void HandleProperties(const Json::Value& properties) override {
    int32_t v = 0;
    if (GetIntFromJsonObject(properties, "window_size", &v)) kernel_->window_size_ = v > 0 ? v : 1;
    if (GetIntFromJsonObject(properties, "edge_min_threshold", &v)) {
      kernel_->edge_min_ = std::clamp(v, 0, 255);
    }
    if (GetIntFromJsonObject(properties, "edge_max_threshold", &v)) {
      kernel_->edge_max_ = std::clamp(v, 0, 255);
    }
  }
};

}  // namespace

void RegisterSurfaceBlurEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("surface_blur", new DefaultEffectCreator<SurfaceBlurEffect>());
}

}  // namespace effects
