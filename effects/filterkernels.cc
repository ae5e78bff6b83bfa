/*
 * Three filters that change a frame in place: a vignette composited over the picture or written
 * into its alpha, a snap of pixel brightness to evenly spaced levels, and a resize. None uses the
 * frame number. Only the vignette keeps a result between frames, its mask; the others work from
 * their settings and the current image.
 */
#include "effects/filterkernels.h"

#include <cmath>

#include "base/logging.h"

namespace effects {

void VignettingKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (!image->initialized() || image->width() < 1 || image->height() < 1) {
    LOG(LS_ERROR) << "Cannot CompositeAOverB from an uninitialized image.";
    return;
  }
  // The mask is reused until the frame size changes, so code that alters colour, focus or size
  // must also clear mask_valid_.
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
    image->Unattenuate();
    mask_.ResizeAlphaTo(image);
  } else {
    EffectImage::CompositeAOverB(&mask_, image, image);
  }
}

void QuantizeKernel::ProcessVideo(uint32_t /*frame_number*/, EffectImage* image) {
  if (!image->initialized()) return;
  const int q = interval_size_ < 1 ? 1 : (interval_size_ > 255 ? 255 : interval_size_);
  const int64_t s = 65536 / q;
  uint8_t* p = image->data();
  const int64_t n = int64_t{image->width()} * image->height();
  for (int64_t i = 0; i < n; ++i, p += 4) {
    const int l = (21 * p[0] + 22 * p[1] + 21 * p[2]) >> 6;
    // Multiplying by s replaces a division by q, and q >> 1 moves to mid-interval: q = 64, l = 100
    // gives step 1, l2 = 96, d = -4.
    const int l2 = static_cast<int>(((l * s) >> 16) * q + (q >> 1));
    const int d = l2 - l;
    for (int c = 0; c < 3; ++c) {
      const int v = p[c] + d;
      p[c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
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
    // Keeps the requested area, not its sides: 1280x720 resized to 640x480 gives 739, rounded up
    // to 740, and height 307200 / 740 = 415.
    int64_t nw = static_cast<int64_t>(std::sqrt(static_cast<double>(static_cast<float>(area) * a)));
    nw = (nw + 1) & ~int64_t{1};
    // A root below 1 truncates to 0 and survives the rounding, which would make the next division
    // fail.
    if (nw < 1) nw = 2;
    const int64_t nh = area / nw;
    image->Resize(static_cast<int>(nw), static_cast<int>(nh));
  } else {
    image->Resize(tw, th);
  }
}

}  // namespace effects
