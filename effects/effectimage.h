// EffectImage: the picture every video kernel works on. Pixels are 4 bytes
// B, G, R, A, rows packed (stride width × 4). It owns a main buffer (the
// picture) and a temporary buffer (scratch, or the next picture before the
// two are exchanged). Storage only grows and is reused from frame to frame;
// new or reused pixels are undefined until written. Sizes are checked in 64
// bits: non-positive sizes and pictures above kMaxPixels are refused with a
// log line and leave the buffer as it was. Operations on an image that was
// never sized log and do nothing. Not thread-safe: one thread at a time.
#ifndef EFFECTS_EFFECTIMAGE_H_
#define EFFECTS_EFFECTIMAGE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace effects {

enum AlphaState : int32_t {
  ALPHA_UNSPECIFIED = 0,    // no alpha information; never converted
  ALPHA_PREMULTIPLIED = 1,  // B, G, R already multiplied by A
  ALPHA_STRAIGHT = 2,       // B, G, R independent of A
};

// One pixel store. data is 16-byte aligned inside storage and null until the
// buffer is first sized; capacity >= padded_count whenever data is set.
struct ImageBuffer {
  int32_t width = 0;
  int32_t height = 0;
  AlphaState alpha_state = ALPHA_STRAIGHT;
  int32_t padded_count = 0;  // width × height rounded up to a multiple of 16
  uint8_t* data = nullptr;
  int32_t capacity = 0;      // pixels that storage can hold
  std::unique_ptr<uint8_t[]> storage;  // capacity × 4 + 64 bytes
};

// An abstract video frame that an effect image can be written into or read
// from. Nothing in the module implements it; embedders may.
class ExternalFrame {
 public:
  virtual ~ExternalFrame() = default;
  virtual bool Assign(uint32_t fourcc, int width, int height, int display_width,
                      int display_height, uint8_t* sample, size_t sample_size,
                      size_t pixel_width, size_t pixel_height, int64_t elapsed_time,
                      int64_t time_stamp, int rotation) = 0;
  virtual size_t Width() const = 0;
  virtual size_t Height() const = 0;
  virtual int64_t ElapsedTime() const = 0;
  virtual int64_t TimeStamp() const = 0;
  virtual int Rotation() const = 0;
  virtual size_t CopyTo(uint32_t fourcc, uint8_t* buffer, size_t size, int stride) const = 0;
};

// "ARGB" as a little-endian number: 32-bit pixels stored B, G, R, A.
inline constexpr uint32_t kFourccArgb = 0x42475241;

class EffectImage {
 public:
  // Largest picture, in pixels, that an image may be sized to (8192 × 4096):
  // sizes come from outside (frames, image headers), and a larger one would
  // allocate without bound or overflow the 32-bit pixel counts.
  static constexpr int64_t kMaxPixels = int64_t{1} << 25;

  EffectImage();
  EffectImage(int width, int height);
  virtual ~EffectImage();
  EffectImage(const EffectImage&) = delete;
  EffectImage& operator=(const EffectImage&) = delete;

  void Create(int width, int height);
  void CreateTemp(int width, int height);
  // The sizing step shared by the above, without their size messages; it
  // refuses (false, with a log line) pictures above max_pixels.
  bool CreateImpl(int width, int height, ImageBuffer* buffer, int64_t max_pixels = kMaxPixels);
  // A fully transparent black picture, ALPHA_STRAIGHT.
  void CreateCleared(int width, int height);
  // 0 × 0, ALPHA_STRAIGHT; storage kept.
  void Reset();

  // The source's size, pixels and alpha state. A source never sized
  // empties this image; a sized one of 0 × 0 is refused as Create refuses
  // the size, and this image stays as it was.
  void CopyFrom(const EffectImage* source);
  // Exchanges both buffers with `other` (null is refused with a log line).
  void Swap(EffectImage* other);
  bool Equals(const EffectImage* other) const;

  void Preattenuate();
  void Unattenuate();

  void SetVideoFrame(ExternalFrame* frame);
  void LoadVideoFrame(const ExternalFrame* frame);

  // The result of a two-buffer operation becomes the picture: temp_ and
  // image_ change places, and the picture keeps its alpha state.
  void ExchangeBuffers();

  // --- Pixel operations (effectimage_colour.cc, effectimage_geometry.cc,
  // effectimage_filters.cc, effectimage_vignette.cc). Each logs and leaves
  // the image unchanged when it was never sized or its arguments are refused.
  struct Point {
    int32_t x;
    int32_t y;
  };
  void Grayscale();
  void Sepia();
  void Warmify();
  void ColorTemp(float amount);
  void Tint(const uint8_t* colour);  // B, G, R
  void Duotone(const uint8_t* colour1, const uint8_t* colour2);
  void WhiteBlack(float white, float black);
  void Backlight(const std::vector<int32_t>& table);
  static void MakeBacklightTable(std::vector<int32_t>* table, float strength);
  // 2560 entries (channel values up to 10 × 256 in 1/256 steps): 256 × x raised
  // to 1 + 0.9, 0.7 and 0.3 × strength in the first three floats; the fourth
  // is left as it was.
  using PowerCurveEntry = std::array<float, 4>;
  static void MakePowerCurveTable(std::vector<PowerCurveEntry>* table, float strength);
  void Negate();
  void ApplyColorMatrix(const std::vector<float>& matrix);
  void MultiplyAlpha(float factor);
  // Scales alpha (straight) or all four channels (premultiplied) by a / 256;
  // an unspecified state becomes ALPHA_STRAIGHT.
  void MultiplyAlpha(uint8_t a);
  void CreateTranslucentImage(EffectImage* translucent, float opacity) const;
  void Resize(int width, int height);
  void ResizeTo(EffectImage* destination) const;
  void ResizeAlphaTo(EffectImage* destination) const;
  void Crop(int x, int y, int width, int height);
  void Flip(bool mirror, bool vertical);
  void Fisheye(float strength);
  void DrawFilledRectangle(const Point* top_left, const Point* bottom_right,
                           const uint32_t* colour);
  // An axis-aligned ellipse; radii are (x radius, y radius), either ≤ 0 draws
  // nothing. Colours are stored, not blended.
  void DrawFilledCircle(const Point* centre, const Point* radii, const uint32_t* colour);

  // Where a foreground lands: its top-left corner at (x, y) of the
  // destination, scaled by `scale`, then turned by the rotation matrix
  // (destination = (X m00 + Y m01 + x, X m10 + Y m11 + y)). `angle` is only
  // tested against zero to choose the rotating form.
  struct CompositeTransform {
    float x;
    float y;
    float angle;
    float m00;
    float m01;
    float m10;
    float m11;
    float scale;
  };
  // a over b into b: the plain form without a transform, else the affine form
  // when the angle is not zero, the scaled form when the scale is not one,
  // and the plain form at (x, y) otherwise.
  static void CompositeAOverB(EffectImage* a, EffectImage* b, const CompositeTransform* transform);
  // a over b into b at the offset.
  static void CompositeAOverB(EffectImage* a, EffectImage* b, const float offset[2]);
  // a over background into destination; a is premultiplied first.
  static void CompositeAOverB(EffectImage* a, EffectImage* background, EffectImage* destination,
                              const float offset[2]);
  static void CompositeAOverB(EffectImage* a, EffectImage* background, EffectImage* destination);
  // a scaled by `scale` (nearest neighbour), over b at the offset, into b;
  // nothing when more than 2560 output columns remain after clipping.
  static void CompositeAOverBScaled(EffectImage* a, EffectImage* b, const float offset[2],
                                    float scale);
  // a placed by the transform (nearest neighbour), over b into b; an
  // ALPHA_UNSPECIFIED foreground is copied without blending. A transform that
  // is not finite or does not scale up from zero draws nothing.
  static void CompositeAOverBAffine(EffectImage* a, EffectImage* b,
                                    const CompositeTransform* transform);
  void Blur(int size, const Point* top_left, const Point* bottom_right);
  void Convolve(const std::vector<float>& kernel, int kernel_width, int kernel_height,
                const Point* top_left, const Point* bottom_right, float divisor, float offset);
  void Sobel();
  void SobelTo(EffectImage* destination) const;
  void SobelXY();
  // Per-channel, per-column histogram of the sliding-window filters. Counts
  // are 32-bit so that no window an image can hold overflows them; as a
  // bilateral weight table (128 records, indexed by the centre's fine bin)
  // the fine bins hold weights 0..255.
  struct alignas(16) ChannelHistogram {
    uint32_t fine[128];   // bin = value >> 1
    uint32_t coarse[8];   // bin = value >> 5 (16 fine bins each)
  };
  using PercentileFunction = uint8_t (*)(const ChannelHistogram* histogram, int count,
                                         uint8_t centre);
  static uint8_t HistogramPercentile20(const ChannelHistogram* histogram, int count,
                                       uint8_t centre);
  static uint8_t HistogramPercentile50(const ChannelHistogram* histogram, int count,
                                       uint8_t centre);
  static uint8_t HistogramPercentile80(const ChannelHistogram* histogram, int count,
                                       uint8_t centre);
  void HistogramBilateral(int size, const ChannelHistogram* weights);
  void SeparableBilateral(int size, int similarity);
  void PercentileFilter(int size, PercentileFunction percentile);
  void MedianFilter(int size) { PercentileFilter(size, HistogramPercentile50); }
  void LowPercentileFilter(int size) { PercentileFilter(size, HistogramPercentile20); }
  void HighPercentileFilter(int size) { PercentileFilter(size, HistogramPercentile80); }
  void VignetteMaskAlpha(const float centre[2], float spread);
  void CreateVignetteMask(const uint32_t* colour, const float centre[2], float spread);
  void Grain(uint32_t* state, float strength);
  static void GenerateGrainNoise(float strength, int16_t* field, int width, int height,
                                 uint32_t* state);
  static void TemporalBlur(EffectImage* a, EffectImage* b, EffectImage* out, float weight);
  static void TemporalBilateral(int threshold, EffectImage* previous, EffectImage* current,
                                EffectImage* out);

  bool initialized() const { return image_->data != nullptr; }
  int32_t width() const { return image_->width; }
  int32_t height() const { return image_->height; }
  int32_t padded_count() const { return image_->padded_count; }
  uint8_t* data() { return image_->data; }
  const uint8_t* data() const { return image_->data; }
  AlphaState alpha_state() const { return image_->alpha_state; }
  void set_alpha_state(AlphaState state) { image_->alpha_state = state; }
  ImageBuffer* image() { return image_.get(); }
  ImageBuffer* temp() { return temp_.get(); }
  const ImageBuffer* image() const { return image_.get(); }
  const ImageBuffer* temp() const { return temp_.get(); }

 private:
  std::unique_ptr<ImageBuffer> image_;
  std::unique_ptr<ImageBuffer> temp_;
};

}  // namespace effects

#endif  // EFFECTS_EFFECTIMAGE_H_
