// Test driver for the numpy model of the effect image's pixel operations:
//   effectimage_model_driver OP [ARGS...] < "W H\n" + W*H*4 bytes (B, G, R, A)
// writes "W H\n" and the resulting bytes. A second image, when the
// operation takes one (temporalblur), follows the first on the input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effects/effectimage.h"
#include "testing/toolserver.h"

namespace {

// Reads one image and leaves stdin just behind its last pixel byte, so a second call picks up the
// header of a following image. Returns false on a malformed header, a size below 1 or too few
// pixel bytes.
bool ReadImage(effects::EffectImage* image) {
  int w = 0, h = 0;
  // The format must end at the second %d: trailing white space in it would also swallow leading
  // pixel bytes such as 0x20 or 0x0A. The getchar below takes exactly one byte.
  if (std::scanf("%d %d", &w, &h) != 2 || w < 1 || h < 1) return false;
  (void)std::getchar();  // the line feed
  image->Create(w, h);
  // Widened before multiplying, so the product is not computed in int; a 2 × 3 image gives 24
  // bytes.
  const size_t n = static_cast<size_t>(w) * h * 4;
  if (std::fread(image->data(), 1, n, stdin) != n) return false;
  // Create keeps whatever alpha state the image had, so it is set here explicitly. Operations that
  // need another state change it after this call.
  image->set_alpha_state(effects::ALPHA_STRAIGHT);
  return true;
}

// A missing argument or one that is not a number reads as 0. Values pass through float, so whole
// numbers are exact only up to 2^24.
float Arg(char** argv, int argc, int i) { return i < argc ? std::strtof(argv[i], nullptr) : 0.0f; }

}  // namespace

// Returns 2 for a missing or unknown operation or unreadable input, 1 for a short write and 0 on
// success. Images and tables are locals, so no call inherits pixels from an earlier one.
static int toolMain(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string op = argv[1];
  effects::EffectImage image;
  if (!ReadImage(&image)) return 2;
  if (op == "colortemp") {
    image.ColorTemp(Arg(argv, argc, 2));
  } else if (op == "tint") {
    // The casts drop the fraction, 12.9 giving 12; arguments must lie within 0 to 255.
    const uint8_t c[3] = {uint8_t(Arg(argv, argc, 2)), uint8_t(Arg(argv, argc, 3)),
                          uint8_t(Arg(argv, argc, 4))};
    image.Tint(c);
  } else if (op == "duotone") {
    const uint8_t a[3] = {uint8_t(Arg(argv, argc, 2)), uint8_t(Arg(argv, argc, 3)),
                          uint8_t(Arg(argv, argc, 4))};
    const uint8_t b[3] = {uint8_t(Arg(argv, argc, 5)), uint8_t(Arg(argv, argc, 6)),
                          uint8_t(Arg(argv, argc, 7))};
    image.Duotone(a, b);
  } else if (op == "whiteblack") {
    image.WhiteBlack(Arg(argv, argc, 2), Arg(argv, argc, 3));
  } else if (op == "backlight") {
    std::vector<int32_t> table;
    effects::EffectImage::MakeBacklightTable(&table, Arg(argv, argc, 2));
    image.Backlight(table);
  } else if (op == "negate") {
    image.Negate();
  } else if (op == "crop") {
    image.Crop(int(Arg(argv, argc, 2)), int(Arg(argv, argc, 3)), int(Arg(argv, argc, 4)),
               int(Arg(argv, argc, 5)));
  } else if (op == "flip") {
    image.Flip(Arg(argv, argc, 2) != 0, Arg(argv, argc, 3) != 0);
  } else if (op == "fisheye") {
    image.Fisheye(Arg(argv, argc, 2));
  } else if (op == "vignettealpha") {
    const float centre[2] = {Arg(argv, argc, 2), Arg(argv, argc, 3)};
    image.VignetteMaskAlpha(centre, Arg(argv, argc, 4));
  } else if (op == "grain") {
    // The state is a local passed by pointer, so each run starts from the seed given.
    uint32_t state = static_cast<uint32_t>(Arg(argv, argc, 2));
    image.Grain(&state, Arg(argv, argc, 3));
  } else if (op == "rect") {
    const effects::EffectImage::Point a = {int(Arg(argv, argc, 2)), int(Arg(argv, argc, 3))};
    const effects::EffectImage::Point b = {int(Arg(argv, argc, 4)), int(Arg(argv, argc, 5))};
    // The colour is the last argument and skips Arg, because a float cannot hold all 32-bit
    // values. Base 0 accepts decimal and 0x notation.
    const uint32_t colour = static_cast<uint32_t>(std::strtoul(argv[argc - 1], nullptr, 0));
    image.DrawFilledRectangle(&a, &b, &colour);
  } else if (op == "composite") {
    effects::EffectImage fg;
    if (!ReadImage(&fg)) return 2;
    const float offset[2] = {Arg(argv, argc, 2), Arg(argv, argc, 3)};
    // The first image on the input is the background and also receives the result; the second is
    // laid over it.
    effects::EffectImage::CompositeAOverB(&fg, &image, &image, offset);
  } else if (op == "compositescaled") {
    effects::EffectImage fg;
    if (!ReadImage(&fg)) return 2;
    const float offset[2] = {Arg(argv, argc, 2), Arg(argv, argc, 3)};
    effects::EffectImage::CompositeAOverBScaled(&fg, &image, offset, Arg(argv, argc, 4));
  } else if (op == "compositeaffine") {
    // x y angle m00 m01 m10 m11 scale unspecified
    effects::EffectImage fg;
    if (!ReadImage(&fg)) return 2;
    // Must follow ReadImage, which marks the foreground straight. The background stays straight
    // either way.
    if (Arg(argv, argc, 10) != 0) fg.set_alpha_state(effects::ALPHA_UNSPECIFIED);
    // Filled by position, so the argument order has to match the field order of
    // CompositeTransform.
    const effects::EffectImage::CompositeTransform t = {
        Arg(argv, argc, 2), Arg(argv, argc, 3), Arg(argv, argc, 4), Arg(argv, argc, 5),
        Arg(argv, argc, 6), Arg(argv, argc, 7), Arg(argv, argc, 8), Arg(argv, argc, 9)};
    effects::EffectImage::CompositeAOverBAffine(&fg, &image, &t);
  } else if (op == "circle") {
    const effects::EffectImage::Point c = {int(Arg(argv, argc, 2)), int(Arg(argv, argc, 3))};
    const effects::EffectImage::Point r = {int(Arg(argv, argc, 4)), int(Arg(argv, argc, 5))};
    const uint32_t colour = static_cast<uint32_t>(std::strtoul(argv[argc - 1], nullptr, 0));
    image.DrawFilledCircle(&c, &r, &colour);
  } else if (op == "multiplyalpha8") {
    // a premultiplied
    if (Arg(argv, argc, 3) != 0) image.set_alpha_state(effects::ALPHA_PREMULTIPLIED);
    // The flag above only relabels the image; the input bytes must already be premultiplied when
    // it is set.
    image.MultiplyAlpha(static_cast<uint8_t>(Arg(argv, argc, 2)));
  } else if (op == "temporalblur") {
    effects::EffectImage b;
    if (!ReadImage(&b)) return 2;
    // The result lands in the second image, so it is copied back into the one written at the end.
    effects::EffectImage::TemporalBlur(&image, &b, &b, Arg(argv, argc, 2));
    image.CopyFrom(&b);
  } else if (op == "convolve") {
    // kw kh x0 y0 x1 y1 divisor offset k0 k1 ...
    const int kw = int(Arg(argv, argc, 2)), kh = int(Arg(argv, argc, 3));
    const effects::EffectImage::Point a = {int(Arg(argv, argc, 4)), int(Arg(argv, argc, 5))};
    const effects::EffectImage::Point b = {int(Arg(argv, argc, 6)), int(Arg(argv, argc, 7))};
    std::vector<float> kernel;
    // The kernel takes all arguments from index 10 on, and their number must equal kw × kh: a 3 ×
    // 3 kernel needs nine, making argc 19.
    for (int i = 10; i < argc; ++i) kernel.push_back(Arg(argv, argc, i));
    image.Convolve(kernel, kw, kh, &a, &b, Arg(argv, argc, 8), Arg(argv, argc, 9));
  } else if (op == "sepbilateral") {
    image.SeparableBilateral(int(Arg(argv, argc, 2)), int(Arg(argv, argc, 3)));
  } else if (op == "percentile") {
    // Any value other than 20 or 50, a missing one included, selects the 80 variant.
    const int p = int(Arg(argv, argc, 3));
    image.PercentileFilter(int(Arg(argv, argc, 2)),
                           p == 20   ? effects::EffectImage::HistogramPercentile20
                           : p == 50 ? effects::EffectImage::HistogramPercentile50
                                     : effects::EffectImage::HistogramPercentile80);
  } else if (op == "hbilateral") {
    // Weight of fine bin i for a centre in bin k: max(0, 255 - slope × |k − i|).
    const int slope = int(Arg(argv, argc, 3));
    // One row per centre bin and one weight per neighbour bin; 128 bins cover the byte values in
    // steps of two.
    std::vector<effects::EffectImage::ChannelHistogram> weights(128);
    for (int k = 0; k < 128; ++k) {
      for (int i = 0; i < 128; ++i) {
        const int v = 255 - slope * (k > i ? k - i : i - k);
        // Clamped before the cast, since a negative would wrap to a huge weight. With slope 10,
        // bins 4 apart weigh 215, while bins 26 apart give -5 and so 0.
        weights[k].fine[i] = static_cast<uint32_t>(v > 0 ? v : 0);
      }
    }
    image.HistogramBilateral(int(Arg(argv, argc, 2)), weights.data());
  } else {
    return 2;
  }
  // The size comes from the image rather than the input header, as an operation such as crop can
  // change it.
  std::printf("%d %d\n", image.width(), image.height());
  std::fflush(stdout);
  const size_t n = static_cast<size_t>(image.width()) * image.height() * 4;
  return std::fwrite(image.data(), 1, n, stdout) == n ? 0 : 1;
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, nullptr); }
