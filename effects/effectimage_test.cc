#include "effects/effectimage.h"

#include <cstring>

#include <gtest/gtest.h>

#include "effects/testlog.h"

namespace effects {
namespace {

void Fill(EffectImage* image, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  for (int i = 0; i < image->width() * image->height(); ++i) {
    uint8_t* p = image->data() + i * 4;
    p[0] = b; p[1] = g; p[2] = r; p[3] = a;
  }
}

TEST(EffectImage, SizingReusesStorageAndRefusesBadSizes) {
  TestLog log;
  EffectImage image;
  EXPECT_FALSE(image.initialized());
  image.Create(0, 10);
  EXPECT_EQ(1, log.Count("Create has a non-positive height or width."));
  EXPECT_FALSE(image.initialized());

  image.Create(640, 480);
  image.Create(320, 240);
  EXPECT_EQ(1, log.Count("CreateImpl allocating image "));
  EXPECT_EQ(1, log.Count("CreateImpl allocating image 640x480"));
  EXPECT_EQ(320, image.width());
  image.Create(641, 481);
  EXPECT_EQ(2, log.Count("CreateImpl allocating image "));

  EffectImage small(3, 3);
  EXPECT_EQ(16, small.padded_count());
  EXPECT_EQ(16, small.image()->capacity);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(small.data()) & 15);

  // Sizes whose product overflows 32 bits, or exceeds the limit, are refused.
  struct Row { int w, h; } rows[] = {{65536, 65536}, {1 << 30, 2}, {8193, 4096}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.w);
    log.Clear();
    small.Create(row.w, row.h);
    EXPECT_EQ(1, log.Count("CreateImpl refused image"));
    EXPECT_EQ(3, small.width());
    small.CreateTemp(row.w, row.h);
    small.CreateCleared(row.w, row.h);
    EXPECT_EQ(3, log.Count("CreateImpl refused image"));
  }
  small.Create(8192, 4096);  // exactly the limit
  EXPECT_EQ(8192, small.width());
}

TEST(EffectImage, AlphaConversions) {
  TestLog log;
  EffectImage image;
  image.Preattenuate();
  image.Unattenuate();
  EXPECT_EQ(1, log.Count("Cannot Preattenuate an uninitialized image."));
  EXPECT_EQ(1, log.Count("Cannot Unattenuate an uninitialized image."));

  image.Create(2, 2);
  Fill(&image, 200, 100, 50, 128);
  EXPECT_EQ(ALPHA_STRAIGHT, image.alpha_state());
  image.Preattenuate();
  EXPECT_EQ(ALPHA_PREMULTIPLIED, image.alpha_state());
  uint8_t once[4];
  std::memcpy(once, image.data(), 4);
  EXPECT_EQ(((200 * 257) * (128 * 257)) >> 24, once[0]);
  image.Preattenuate();
  EXPECT_EQ(0, std::memcmp(once, image.data(), 4));
  image.Create(5, 5);  // sizing keeps the state
  EXPECT_EQ(ALPHA_PREMULTIPLIED, image.alpha_state());

  image.set_alpha_state(ALPHA_UNSPECIFIED);
  Fill(&image, 10, 20, 30, 0);
  image.Preattenuate();
  image.Unattenuate();
  EXPECT_EQ(10, image.data()[0]);
  EXPECT_EQ(ALPHA_UNSPECIFIED, image.alpha_state());
}

TEST(EffectImage, CopySwapEquals) {
  TestLog log;
  EffectImage a(4, 3), b;
  Fill(&a, 1, 2, 3, 4);
  a.set_alpha_state(ALPHA_PREMULTIPLIED);
  a.CopyFrom(&a);
  b.CopyFrom(&a);
  EXPECT_TRUE(b.Equals(&a));
  EXPECT_EQ(ALPHA_PREMULTIPLIED, b.alpha_state());

  EffectImage empty;
  b.CopyFrom(&empty);
  EXPECT_TRUE(b.initialized());
  EXPECT_EQ(0, b.width());

  EffectImage z1, z2;
  z1.Create(1, 1);
  z2.Create(1, 1);
  z1.Reset();
  z2.Reset();
  EXPECT_TRUE(z1.Equals(&z2));

  EffectImage c(4, 3);
  Fill(&c, 1, 2, 3, 4);
  c.set_alpha_state(ALPHA_STRAIGHT);
  EXPECT_FALSE(c.Equals(&a));
  c.set_alpha_state(ALPHA_UNSPECIFIED);
  EXPECT_TRUE(c.Equals(&a));
  c.data()[5] = 99;
  EXPECT_FALSE(c.Equals(&a));

  a.Swap(nullptr);
  EXPECT_EQ(1, log.Count("Cannot Swap with a NULL image."));
  EffectImage d(1, 2);
  d.CreateTemp(7, 7);
  a.CreateTemp(2, 2);
  a.Swap(&d);
  EXPECT_EQ(1, a.width());
  EXPECT_EQ(7, a.temp()->width);
  EXPECT_EQ(4, d.width());
  EXPECT_EQ(ALPHA_PREMULTIPLIED, d.alpha_state());
  EXPECT_EQ(2, d.temp()->width);

  EffectImage cleared;
  cleared.CreateCleared(2, 2);
  EXPECT_EQ(16, cleared.padded_count());
  for (int i = 0; i < 64; ++i) ASSERT_EQ(0, cleared.data()[i]);
  EXPECT_EQ(ALPHA_STRAIGHT, cleared.alpha_state());

  cleared.set_alpha_state(ALPHA_PREMULTIPLIED);
  cleared.CreateTemp(3, 1);
  cleared.ExchangeBuffers();
  EXPECT_EQ(3, cleared.width());
  EXPECT_EQ(ALPHA_PREMULTIPLIED, cleared.alpha_state());
}

class FakeFrame : public ExternalFrame {
 public:
  bool Assign(uint32_t fourcc, int width, int, int, int, uint8_t* sample, size_t size, size_t,
              size_t, int64_t elapsed, int64_t stamp, int rotation) override {
    fourcc_ = fourcc;
    w_ = width;
    bytes_.assign(sample, sample + size);
    elapsed_ = elapsed;
    stamp_ = stamp;
    rotation_ = rotation;
    return true;
  }
  size_t Width() const override { return w_; }
  size_t Height() const override { return h_; }
  int64_t ElapsedTime() const override { return elapsed_; }
  int64_t TimeStamp() const override { return stamp_; }
  int Rotation() const override { return rotation_; }
  size_t CopyTo(uint32_t, uint8_t* buffer, size_t size, int) const override {
    std::memset(buffer, 0x5A, size);
    return size;
  }
  uint32_t fourcc_ = 0;
  size_t w_ = 0, h_ = 0;
  int64_t elapsed_ = 11, stamp_ = 22;
  int rotation_ = 90;
  std::vector<uint8_t> bytes_;
};

TEST(EffectImage, ExternalFrameExchange) {
  TestLog log;
  EffectImage image;
  FakeFrame frame;
  image.SetVideoFrame(&frame);
  EXPECT_EQ(1, log.Count("Cannot SetVideoFrame an uninitialized image."));
  image.LoadVideoFrame(&frame);
  EXPECT_EQ(1, log.Count("Frame has a non-positive height or width."));
  frame.w_ = 3;
  frame.h_ = 2;
  image.LoadVideoFrame(&frame);
  EXPECT_EQ(ALPHA_UNSPECIFIED, image.alpha_state());
  EXPECT_EQ(0x5A, image.data()[23]);
  image.SetVideoFrame(&frame);
  EXPECT_EQ(kFourccArgb, frame.fourcc_);
  EXPECT_EQ(24u, frame.bytes_.size());
  EXPECT_EQ(22, frame.stamp_);
  image.LoadVideoFrame(nullptr);
  EXPECT_EQ(1, log.Count("Frame cannot be NULL."));
  EXPECT_EQ(0, image.width());
}

}  // namespace
}  // namespace effects
