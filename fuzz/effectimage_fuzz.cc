// The effect image's operations with whatever arguments the bytes hold: three
// small images, then a program of operations, each an opcode byte followed by
// its arguments. Positions, offsets, transforms and factors are taken raw
// (any int, any float including NaN and infinities); sizes that make new
// pictures or windows are kept small so each input runs quickly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/logging.h"
#include "effects/effectimage.h"

namespace {

using effects::EffectImage;

// A cursor over the fuzzer's buffer, which it points into without copying. Reads past the end
// yield zeros instead of failing, so an operation cut off by the end of the input still gets a
// full set of arguments.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  // The first byte is the highest: 00 00 01 00 gives 256. With a single byte 01 left, the missing
  // low bytes are zeros and the result is 16777216.
  int32_t I32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | U8();
    return static_cast<int32_t>(v);
  }
  // Copies the bit pattern rather than converting the number, which is how NaN and infinities get
  // through; 3F 80 00 00 gives 1.0.
  float F32() {
    const uint32_t bits = static_cast<uint32_t>(I32());
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // A small size: -2 .. 61.
  int Small() { return static_cast<int>(U8() % 64) - 2; }
  // A position: mostly near the image, sometimes any int.
  int Position() { return U8() < 200 ? static_cast<int>(U8()) - 64 : I32(); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class QuietLogs {
 public:
  QuietLogs() { base::LogMessage::SetDebugSeverity(base::LS_NONE); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietLogs quiet;
  Bytes in(data, size);
  EffectImage images[3];
  for (EffectImage& image : images) {
    const int w = in.U8() % 48, h = in.U8() % 48;
    // Both size bytes are already consumed, but no pixel or alpha bytes are, so the next image's
    // size follows directly. A byte of 0, 48, 96 and so on gives a zero side.
    if (w == 0 || h == 0) continue;  // left never sized
    image.Create(w, h);
    for (int i = 0; i < w * h * 4; ++i) image.data()[i] = in.U8();
    // The state is drawn separately from the pixels, so the two need not agree.
    image.set_alpha_state(static_cast<effects::AlphaState>(in.U8() % 3));
  }
  std::vector<EffectImage::ChannelHistogram> weights(128);
  for (int k = 0; k < 128; ++k) {
    for (int i = 0; i < 128; ++i) {
      // A triangular weight around bin k: 255 at i == k, 247 two bins away, 3 at distance 63 and 0
      // from 64 on. The clamp has to happen in int, before the cast, or negative values would wrap
      // to huge weights.
      weights[k].fine[i] = static_cast<uint32_t>(std::max(0, 255 - 4 * (k > i ? k - i : i - k)));
    }
  }
  std::vector<int32_t> backlight;
  // Starts at 1 for each input and is handed on from one Grain step to the next, so an input
  // replays alike on its own.
  uint32_t grain_state = 1;

  // The input is tested only between steps, so the last operation may run partly on zeros. The cap
  // of 24 bounds the time a long input takes.
  for (int steps = 0; steps < 24 && !in.empty(); ++steps) {
    const uint8_t op = in.U8();
    EffectImage& a = images[op % 3];
    EffectImage& b = images[(op / 3) % 3];
    // One byte holds three choices. 100 gives a = images[1], b = images[0] and case 11. a and b
    // may be the same image, as with 0, so two-image operations also run in place. Bytes from 234
    // up wrap round to cases 0 to 2.
    switch ((op / 9) % 26) {
      case 0: a.Resize(in.Small(), in.Small()); break;
      case 1: a.ResizeTo(&b); break;
      case 2: a.ResizeAlphaTo(&b); break;
      case 3: {
        // Width and height are drawn as positions too, so negative and huge windows reach Crop.
        const int x = in.Position(), y = in.Position(), w = in.Position(), h = in.Position();
        a.Crop(x, y, w, h);
        break;
      }
      case 4: a.Flip(in.U8() & 1, in.U8() & 1); break;
      case 5: a.Fisheye(in.F32()); break;
      case 6: {
        const EffectImage::Point p = {in.Position(), in.Position()};
        const EffectImage::Point q = {in.Position(), in.Position()};
        const uint32_t colour = static_cast<uint32_t>(in.I32());
        if (in.U8() & 1) {
          a.DrawFilledRectangle(&p, &q, &colour);
        } else {
          a.DrawFilledCircle(&p, &q, &colour);
        }
        break;
      }
      case 7: {
        const float offset[2] = {in.F32(), in.F32()};
        EffectImage::CompositeAOverB(&a, &b, offset);
        break;
      }
      case 8: {
        const float offset[2] = {in.F32(), in.F32()};
        EffectImage::CompositeAOverBScaled(&a, &b, offset, in.F32());
        break;
      }
      case 9: {
        EffectImage::CompositeTransform t;
        // Fills the transform as eight floats in a row starting at x, so this loop depends on the
        // struct's field order and count.
        float* f = &t.x;
        for (int i = 0; i < 8; ++i) f[i] = in.F32();
        if (in.U8() & 1) {
          EffectImage::CompositeAOverBAffine(&a, &b, &t);
        } else {
          EffectImage::CompositeAOverB(&a, &b, &t);
        }
        break;
      }
      case 10: {
        const EffectImage::Point p = {in.Position(), in.Position()};
        const EffectImage::Point q = {in.Position(), in.Position()};
        a.Blur(in.Small(), &p, &q);
        break;
      }
      case 11: {
        const int kw = in.U8() % 8, kh = in.U8() % 8;
        // The length, 0 to 49, is independent of kw and kh, so a 3 by 3 kernel may arrive with 5
        // values or none.
        std::vector<float> kernel(static_cast<size_t>(in.U8() % 50));
        for (float& k : kernel) k = in.F32();
        const EffectImage::Point p = {in.Position(), in.Position()};
        const EffectImage::Point q = {in.Position(), in.Position()};
        a.Convolve(kernel, kw, kh, &p, &q, in.F32(), in.F32());
        break;
      }
      case 12: (in.U8() & 1) ? a.Sobel() : a.SobelXY(); break;
      case 13: a.SobelTo(&b); break;
      case 14: {
        const int s = in.Small();
        switch (in.U8() % 4) {
          case 0: a.MedianFilter(s); break;
          case 1: a.LowPercentileFilter(s); break;
          case 2: a.HighPercentileFilter(s); break;
          default: a.HistogramBilateral(s, weights.data()); break;
        }
        break;
      }
      case 15: a.SeparableBilateral(in.Small(), in.I32()); break;
      case 16: {
        const float centre[2] = {in.F32(), in.F32()};
        if (in.U8() & 1) {
          a.VignetteMaskAlpha(centre, in.F32());
        } else {
          const uint32_t colour = static_cast<uint32_t>(in.I32());
          a.CreateVignetteMask(&colour, centre, in.F32());
        }
        break;
      }
      case 17: a.Grain(&grain_state, in.F32()); break;
      // The third image has its own byte and may coincide with a, b or both.
      case 18: EffectImage::TemporalBlur(&a, &b, &images[in.U8() % 3], in.F32()); break;
      case 19: EffectImage::TemporalBilateral(in.I32(), &a, &b, &images[in.U8() % 3]); break;
      case 20: {
        switch (in.U8() % 6) {
          case 0: a.ColorTemp(in.F32()); break;
          case 1: {
            const uint8_t c[3] = {in.U8(), in.U8(), in.U8()};
            a.Tint(c);
            break;
          }
          case 2: {
            const uint8_t c[3] = {in.U8(), in.U8(), in.U8()};
            const uint8_t d[3] = {in.U8(), in.U8(), in.U8()};
            a.Duotone(c, d);
            break;
          }
          case 3: a.WhiteBlack(in.F32(), in.F32()); break;
          case 4:
            // The table is rebuilt just before each use, in a vector that outlives the step, so a
            // second call receives the earlier contents.
            EffectImage::MakeBacklightTable(&backlight, in.F32());
            a.Backlight(backlight);
            break;
          default: a.Grayscale(); a.Sepia(); a.Warmify(); a.Negate(); break;
        }
        break;
      }
      case 21: {
        // Lengths run from 0 to 17, the empty matrix included.
        std::vector<float> matrix(static_cast<size_t>(in.U8() % 18));
        for (float& m : matrix) m = in.F32();
        a.ApplyColorMatrix(matrix);
        break;
      }
      case 22: (in.U8() & 1) ? a.MultiplyAlpha(in.F32()) : a.MultiplyAlpha(in.U8()); break;
      case 23: a.CreateTranslucentImage(&b, in.F32()); break;
      case 24: (in.U8() & 1) ? a.Preattenuate() : a.Unattenuate(); break;
      // Reached for case 25, opcode bytes 225 to 233; it changes the state midway, so later steps
      // meet combinations the setup did not give.
      default: a.set_alpha_state(static_cast<effects::AlphaState>(in.U8() % 3)); break;
    }
  }
  return 0;
}
