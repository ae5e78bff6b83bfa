// The conversions to and from I420: packed, planar, semi-planar, Bayer and by
// FourCC code. Buffers are exact-size heap vectors so ASan sees any overrun.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <limits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "yuv/bayer.h"
#include "yuv/convert_from_i420.h"
#include "yuv/convert_to_i420.h"
#include "yuv/cpu_id.h"
#include "yuv/fourcc.h"
#include "yuv/planar_functions.h"
#include "yuv/rotate.h"
#include "yuv/scale.h"
#include "yuv/row.h"
#include "yuv/row_scratch.h"
#include "yuv/test_util.h"

namespace yuv {
namespace {

struct I420 {
  int w, h, hw, hh;
  std::vector<uint8_t> y, u, v;
  I420(int width, int height, uint32_t seed)
      : w(width), h(height), hw((width + 1) / 2), hh((height + 1) / 2),
        y(RandomBytes(static_cast<size_t>(w) * h, seed)),
        u(RandomBytes(static_cast<size_t>(hw) * hh, seed + 1)),
        v(RandomBytes(static_cast<size_t>(hw) * hh, seed + 2)) {}
};

TEST(I420ToPackedTest, RowsPairWithChromaAndFlip) {
  for (int w : {1, 7, 8, 12, 33}) {
    for (int h : {1, 3, 4}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      const I420 img(w, h, w * 7 + h);
      std::vector<uint8_t> argb(w * h * 4), flipped(w * h * 4);
      ASSERT_EQ(0, I420ToARGB(img.y.data(), w, img.u.data(), img.hw, img.v.data(), img.hw,
                              argb.data(), w * 4, w, h));
      ASSERT_EQ(0, I420ToARGB(img.y.data(), w, img.u.data(), img.hw, img.v.data(), img.hw,
                              flipped.data(), w * 4, w, -h));
      for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x) {
          uint8_t b, g, rr;
          YuvPixel(img.y[r * w + x], img.u[(r / 2) * img.hw + x / 2],
                   img.v[(r / 2) * img.hw + x / 2], &b, &g, &rr);
          const uint8_t* p = &argb[(r * w + x) * 4];
          ASSERT_EQ(b, p[0]);
          ASSERT_EQ(g, p[1]);
          ASSERT_EQ(rr, p[2]);
          ASSERT_EQ(255, p[3]);
          ASSERT_EQ(0, memcmp(p, &flipped[((h - 1 - r) * w + x) * 4], 4));
        }
      }
      // The other byte orders are permutations of the same pixels.
      struct Order {
        decltype(&I420ToARGB) convert;
        int bpp;
        int map[4];  // destination byte k = ARGB byte map[k] (-1: not present)
      } orders[] = {
          {I420ToBGRA, 4, {3, 2, 1, 0}}, {I420ToABGR, 4, {2, 1, 0, 3}},
          {I420ToRGBA, 4, {3, 0, 1, 2}}, {I420ToRGB24, 3, {0, 1, 2, -1}},
          {I420ToRAW, 3, {2, 1, 0, -1}},
      };
      for (const Order& o : orders) {
        std::vector<uint8_t> out(w * h * o.bpp);
        ASSERT_EQ(0, o.convert(img.y.data(), w, img.u.data(), img.hw, img.v.data(), img.hw,
                               out.data(), w * o.bpp, w, h));
        for (int i = 0; i < w * h; ++i) {
          for (int k = 0; k < o.bpp; ++k) ASSERT_EQ(argb[i * 4 + o.map[k]], out[i * o.bpp + k]);
        }
      }
      std::vector<uint8_t> rgb565(w * h * 2);
      ASSERT_EQ(0, I420ToRGB565(img.y.data(), w, img.u.data(), img.hw, img.v.data(), img.hw,
                                rgb565.data(), w * 2, w, h));
      for (int i = 0; i < w * h; ++i) {
        const int word = rgb565[2 * i] | rgb565[2 * i + 1] << 8;
        ASSERT_EQ((argb[i * 4] >> 3) | (argb[i * 4 + 1] >> 2) << 5 | (argb[i * 4 + 2] >> 3) << 11,
                  word);
      }
    }
  }
  uint8_t buf[16] = {};
  EXPECT_EQ(-1, I420ToARGB(buf, 1, buf, 1, nullptr, 1, buf, 4, 1, 1));
  EXPECT_EQ(-1, I420ToARGB(buf, 1, buf, 1, buf, 1, buf, 4, 0, 1));
  EXPECT_EQ(-1, I420ToARGB(buf, 1, buf, 1, buf, 1, buf, 4, -1, 1));
  EXPECT_EQ(-1, I420ToYUY2(buf, 1, buf, 1, buf, 1, buf, 4, 1, 0));
}

TEST(I420ToPackedTest, PackedYuvLayoutsAndRoundTrip) {
  const I420 img(5, 4, 3);
  std::vector<uint8_t> yuy2(6 * 4), uyvy(6 * 4);
  const int stride = 4 * 3;  // 3 groups of 4 bytes for 5 pixels
  yuy2.resize(stride * 4);
  uyvy.resize(stride * 4);
  ASSERT_EQ(0, I420ToYUY2(img.y.data(), 5, img.u.data(), 3, img.v.data(), 3, yuy2.data(), stride,
                          5, 4));
  ASSERT_EQ(0, I420ToUYVY(img.y.data(), 5, img.u.data(), 3, img.v.data(), 3, uyvy.data(), stride,
                          5, 4));
  for (int r = 0; r < 4; ++r) {
    // The last group holds the fifth pixel alone: its luma twice.
    const uint8_t* g = &yuy2[r * stride + 8];
    EXPECT_EQ(img.y[r * 5 + 4], g[0]);
    EXPECT_EQ(img.y[r * 5 + 4], g[2]);
    EXPECT_EQ(img.u[(r / 2) * 3 + 2], g[1]);
    EXPECT_EQ(img.v[(r / 2) * 3 + 2], uyvy[r * stride + 10]);
  }
  // Back to I420: rows of a pair share chroma, so the chroma average is exact.
  std::vector<uint8_t> y(20), u(6), v(6), y2(20), u2(6), v2(6);
  ASSERT_EQ(0, YUY2ToI420(yuy2.data(), stride, y.data(), 5, u.data(), 3, v.data(), 3, 5, 4));
  ASSERT_EQ(0, UYVYToI420(uyvy.data(), stride, y2.data(), 5, u2.data(), 3, v2.data(), 3, 5, 4));
  EXPECT_EQ(img.y, y);
  EXPECT_EQ(img.u, u);
  EXPECT_EQ(img.v, v);
  EXPECT_EQ(img.y, y2);
  EXPECT_EQ(img.v, v2);
  EXPECT_EQ(0, YUY2ToI420(yuy2.data(), stride, y.data(), 5, u.data(), 3, v.data(), 3, 5, 0));

  // 4:2:2 contiguous planes give the bytes of padded ones.
  const std::vector<uint8_t> y422 = RandomBytes(8 * 3, 9), u422 = RandomBytes(4 * 3, 10),
                             v422 = RandomBytes(4 * 3, 11);
  std::vector<uint8_t> packed(16 * 3), padded_out(20 * 3);
  std::vector<uint8_t> py(10 * 3), pu(6 * 3), pv(6 * 3);
  for (int r = 0; r < 3; ++r) {
    std::copy_n(&y422[r * 8], 8, &py[r * 10]);
    std::copy_n(&u422[r * 4], 4, &pu[r * 6]);
    std::copy_n(&v422[r * 4], 4, &pv[r * 6]);
  }
  ASSERT_EQ(0, I422ToYUY2(y422.data(), 8, u422.data(), 4, v422.data(), 4, packed.data(), 16, 8, 3));
  ASSERT_EQ(0, I422ToYUY2(py.data(), 10, pu.data(), 6, pv.data(), 6, padded_out.data(), 20, 8, 3));
  for (int r = 0; r < 3; ++r) {
    EXPECT_TRUE(std::equal(&packed[r * 16], &packed[r * 16 + 16], &padded_out[r * 20]));
  }
}

TEST(ToI420Test, PlanarAndSemiPlanarSources) {
  // I420Copy with height -3: source row 2 first.
  const I420 img(4, 3, 21);
  std::vector<uint8_t> y(12), u(4), v(4);
  ASSERT_EQ(0, I420Copy(img.y.data(), 4, img.u.data(), 2, img.v.data(), 2, y.data(), 4, u.data(),
                        2, v.data(), 2, 4, -3));
  EXPECT_TRUE(std::equal(img.y.begin() + 8, img.y.end(), y.begin()));
  EXPECT_TRUE(std::equal(img.u.begin() + 2, img.u.end(), u.begin()));

  const std::vector<uint8_t> gray = RandomBytes(15, 22);
  std::vector<uint8_t> gy(15), gu(6, 0), gv(6, 0);
  ASSERT_EQ(0, I400ToI420(gray.data(), 5, gy.data(), 5, gu.data(), 3, gv.data(), 3, 5, 3));
  EXPECT_EQ(gray, gy);
  for (uint8_t c : gu) EXPECT_EQ(128, c);
  for (uint8_t c : gv) EXPECT_EQ(128, c);

  // NV12 width 3 splits 2 pairs a row; NV21 exchanges the outputs.
  const std::vector<uint8_t> ny = RandomBytes(3 * 4, 5), uv = RandomBytes(4 * 2, 6);
  std::vector<uint8_t> y1(12), u1(4), v1(4), y2(12), u2(4), v2(4);
  ASSERT_EQ(0, NV12ToI420(ny.data(), 3, uv.data(), 4, y1.data(), 3, u1.data(), 2, v1.data(), 2,
                          3, 4));
  ASSERT_EQ(0, NV21ToI420(ny.data(), 3, uv.data(), 4, y2.data(), 3, u2.data(), 2, v2.data(), 2,
                          3, 4));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(uv[2 * i], u1[i]);
    EXPECT_EQ(uv[2 * i + 1], v1[i]);
  }
  EXPECT_EQ(u1, v2);
  EXPECT_EQ(v1, u2);
  // Height -2 writes destination row 1 from source row 0.
  ASSERT_EQ(0, NV12ToI420(ny.data(), 3, uv.data(), 4, y1.data(), 3, u1.data(), 2, v1.data(), 2,
                          3, -2));
  EXPECT_TRUE(std::equal(&ny[0], &ny[3], &y1[3]));

  // M420, height 3: luma rows 0, 1, 3 and chroma rows 2, 5 of the buffer.
  std::vector<uint8_t> m420 = RandomBytes(4 * 6, 7);
  std::vector<uint8_t> my(12), mu(4), mv(4);
  ASSERT_EQ(0, M420ToI420(m420.data(), 4, my.data(), 4, mu.data(), 2, mv.data(), 2, 4, 3));
  EXPECT_TRUE(std::equal(&m420[0], &m420[8], my.begin()));
  EXPECT_TRUE(std::equal(&m420[12], &m420[16], my.begin() + 8));
  EXPECT_EQ(m420[8], mu[0]);
  EXPECT_EQ(m420[21], mv[2]);

  // I411 width 7 reads 2 chroma samples a row and writes 4.
  const std::vector<uint8_t> y411 = RandomBytes(7 * 2, 8), c411 = RandomBytes(2 * 2, 9);
  std::vector<uint8_t> oy(14), ou(4), ov(4);
  ASSERT_EQ(0, I411ToI420(y411.data(), 7, c411.data(), 2, c411.data(), 2, oy.data(), 7, ou.data(),
                          4, ov.data(), 4, 7, 2));
  EXPECT_EQ(y411, oy);
  uint8_t buf[8] = {};
  EXPECT_EQ(-1, I422ToI420(buf, 1, buf, 1, buf, 1, buf, 1, buf, 1, buf, 1, 0, 1));
  EXPECT_EQ(-1, NV12ToI420(buf, 1, buf, 1, buf, 1, buf, 1, buf, 1, -1, 1));
}

// A plane of `size` bytes held in little memory: every `period`-byte block
// but the last maps one shared block, so a byte depends only on its offset
// modulo the period; the last block has pages of its own, so a conversion
// that stops short of the image's end leaves it as it was. A conversion of
// such planes gives defined bytes when every plane's period matches its
// bytes per pixel (half for subsampled chroma, twice for packed pairs).
class RepeatingPlane {
 public:
  static constexpr uint8_t kUntouched = 0xA5;

  RepeatingPlane(size_t size, size_t period)
      : size_(size), period_(period), blocks_((size + period - 1) / period) {
    fd_ = memfd_create("repeating_plane", 0);
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(2 * period)) != 0) return;
    void* base = mmap(nullptr, blocks_ * period, PROT_NONE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return;
    base_ = static_cast<uint8_t*>(base);
    for (size_t b = 0; b < blocks_; ++b) {
      const off_t offset = b + 1 == blocks_ ? static_cast<off_t>(period) : 0;
      if (mmap(base_ + b * period, period, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd_,
               offset) == MAP_FAILED) {
        return;
      }
    }
    ok_ = true;
  }
  ~RepeatingPlane() {
    if (base_) munmap(base_, blocks_ * period_);
    if (fd_ >= 0) close(fd_);
  }
  RepeatingPlane(const RepeatingPlane&) = delete;
  RepeatingPlane& operator=(const RepeatingPlane&) = delete;

  bool ok() const { return ok_; }
  uint8_t* data() const { return base_; }
  size_t period() const { return period_; }
  uint8_t* last() const { return base_ + (blocks_ - 1) * period_; }
  // Bytes of the plane inside the last block; the rest of it lies past the end.
  size_t last_bytes() const { return size_ - (blocks_ - 1) * period_; }

  // Byte j of every block, in the shared and the last block alike.
  void Fill(const std::vector<uint8_t>& block) {
    std::memcpy(base_, block.data(), period_);
    std::memcpy(last(), block.data(), period_);
  }

 private:
  size_t size_, period_, blocks_;
  int fd_ = -1;
  uint8_t* base_ = nullptr;
  bool ok_ = false;
};

uint8_t PatternByte(uint32_t seed, size_t j) {
  uint32_t x = static_cast<uint32_t>(j) * 2654435761u + seed * 40503u;
  x ^= x >> 13;
  return static_cast<uint8_t>(x * 0x9E3779B1u >> 24);
}

// A source plane of seeded pattern bytes, or a destination of untouched ones.
std::unique_ptr<RepeatingPlane> PatternPlane(size_t size, size_t period, uint32_t seed) {
  auto plane = std::make_unique<RepeatingPlane>(size, period);
  if (!plane->ok()) return nullptr;
  std::vector<uint8_t> block(period, RepeatingPlane::kUntouched);
  if (seed != 0) {
    for (size_t j = 0; j < period; ++j) block[j] = PatternByte(seed, j);
  }
  plane->Fill(block);
  return plane;
}

// Every block of a destination holds want(j) at offset j, and nothing was
// written past the plane's end.
void ExpectPlane(const RepeatingPlane& plane, const std::function<uint8_t(size_t)>& want,
                 const std::string& name) {
  std::vector<uint8_t> block(plane.period()), last(plane.period());
  for (size_t j = 0; j < plane.period(); ++j) {
    block[j] = want(j);
    last[j] = j < plane.last_bytes() ? block[j] : RepeatingPlane::kUntouched;
  }
  const auto first_difference = [](const uint8_t* got, const std::vector<uint8_t>& w) {
    return static_cast<size_t>(std::mismatch(w.begin(), w.end(), got).first - w.begin());
  };
  EXPECT_EQ(plane.period(), first_difference(plane.data(), block)) << name;
  EXPECT_EQ(plane.period(), first_difference(plane.last(), last)) << name << ", last block";
}

// Byte j of a YUY2 destination of luma s[0] and chroma s[1], s[2].
uint8_t Yuy2Byte(size_t j, const uint8_t* const* s) {
  const size_t k = j / 4;
  switch (j % 4) {
    case 0: return s[0][2 * k];
    case 1: return s[1][k];
    case 2: return s[0][2 * k + 1];
    default: return s[2][k];
  }
}

// The portable pair rows over one row longer than half the int range, as a
// coalesced image hands them (the byte offsets are twice the count).
TEST(CoalescingTest, PortablePairRowsPastHalfTheIntRange) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  constexpr size_t kPeriod = size_t{1} << 20;
  constexpr int kCount = (1 << 30) + 16;
  constexpr size_t n = kCount;
  auto pairs = PatternPlane(2 * n, kPeriod, 1);
  auto u = PatternPlane(n, kPeriod / 2, 0), v = PatternPlane(n, kPeriod / 2, 0);
  ASSERT_TRUE(pairs && u && v);
  SplitUVRow(pairs->data(), u->data(), v->data(), kCount);
  ExpectPlane(*u, [&](size_t j) { return pairs->data()[2 * j]; }, "split U");
  ExpectPlane(*v, [&](size_t j) { return pairs->data()[2 * j + 1]; }, "split V");

  auto merged = PatternPlane(2 * n, kPeriod, 0);
  ASSERT_TRUE(merged);
  MergeUVRow(u->data(), v->data(), merged->data(), kCount);
  ExpectPlane(*merged, [&](size_t j) { return pairs->data()[j]; }, "merged");
}

// Contiguous images whose width x height just fits or just overflows int:
// the converters run them as one row when the product fits and row by row
// otherwise, and in both cases must write every byte of every plane and
// nothing past it.
TEST(CoalescingTest, ContiguousImagesAtTheIntLimit) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  constexpr size_t kPeriod = size_t{2} << 20;
  // One plane of a conversion: its size in bytes, its period, and (for a
  // destination) its expected byte at an offset within the period, given
  // the sources' shared blocks.
  struct PlaneSpec {
    size_t size, period;
  };
  struct Converter {
    const char* name;
    bool has_chroma_case;  // 4:2:0: its chroma rows are coalesced apart from luma
    std::function<std::vector<PlaneSpec>(size_t w, size_t h)> sources, dests;
    std::function<int(uint8_t* const* src, uint8_t* const* dst, int w, int h)> convert;
    std::function<uint8_t(int plane, size_t j, const uint8_t* const* src)> expected;
  };
  const auto half = [](size_t v) { return (v + 1) / 2; };
  const Converter converters[] = {
      {"NV12ToI420", true,
       [&](size_t w, size_t h) {
         return std::vector<PlaneSpec>{{w * h, kPeriod}, {2 * half(w) * half(h), kPeriod}};
       },
       [&](size_t w, size_t h) {
         return std::vector<PlaneSpec>{{w * h, kPeriod},
                                       {half(w) * half(h), kPeriod / 2},
                                       {half(w) * half(h), kPeriod / 2}};
       },
       [](uint8_t* const* s, uint8_t* const* d, int w, int h) {
         const int hw = (w + 1) / 2;
         return NV12ToI420(s[0], w, s[1], 2 * hw, d[0], w, d[1], hw, d[2], hw, w, h);
       },
       [](int plane, size_t j, const uint8_t* const* s) {
         return plane == 0 ? s[0][j] : s[1][2 * j + (plane == 2)];
       }},
      {"I420ToNV12", true,
       [&](size_t w, size_t h) {
         return std::vector<PlaneSpec>{{w * h, kPeriod},
                                       {half(w) * half(h), kPeriod / 2},
                                       {half(w) * half(h), kPeriod / 2}};
       },
       [&](size_t w, size_t h) {
         return std::vector<PlaneSpec>{{w * h, kPeriod}, {2 * half(w) * half(h), kPeriod}};
       },
       [](uint8_t* const* s, uint8_t* const* d, int w, int h) {
         const int hw = (w + 1) / 2;
         return I420ToNV12(s[0], w, s[1], hw, s[2], hw, d[0], w, d[1], 2 * hw, w, h);
       },
       [](int plane, size_t j, const uint8_t* const* s) {
         return plane == 0 ? s[0][j] : s[1 + (j & 1)][j / 2];
       }},
      {"I422ToYUY2", false,
       [&](size_t w, size_t h) {
         return std::vector<PlaneSpec>{
             {w * h, kPeriod}, {w / 2 * h, kPeriod / 2}, {w / 2 * h, kPeriod / 2}};
       },
       [&](size_t w, size_t h) { return std::vector<PlaneSpec>{{2 * w * h, 2 * kPeriod}}; },
       [](uint8_t* const* s, uint8_t* const* d, int w, int h) {
         return I422ToYUY2(s[0], w, s[1], w / 2, s[2], w / 2, d[0], 2 * w, w, h);
       },
       [](int, size_t j, const uint8_t* const* s) { return Yuy2Byte(j, s); }},
  };
  struct Size {
    const char* name;
    int width, height;
    bool chroma_case;
  };
  // 2^31 - 2 = 238609294 * 9 and 2^31 + 2 = 85899346 * 25; doubling both
  // sides puts the 4:2:0 chroma planes (half by half) past the edge.
  const Size sizes[] = {
      {"luma product just fits", 238609294, 9, false},
      {"luma product just overflows", 85899346, 25, false},
      {"chroma product just overflows", 171798692, 50, true},
  };
  for (const Converter& c : converters) {
    for (const Size& size : sizes) {
      if (size.chroma_case && !c.has_chroma_case) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + size.name);
      const size_t w = static_cast<size_t>(size.width), h = static_cast<size_t>(size.height);
      std::vector<std::unique_ptr<RepeatingPlane>> src, dst;
      std::vector<uint8_t*> src_data, dst_data;
      uint32_t seed = 1;
      for (const PlaneSpec& p : c.sources(w, h)) {
        src.push_back(PatternPlane(p.size, p.period, seed++));
        ASSERT_TRUE(src.back());
        src_data.push_back(src.back()->data());
      }
      for (const PlaneSpec& p : c.dests(w, h)) {
        dst.push_back(PatternPlane(p.size, p.period, 0));
        ASSERT_TRUE(dst.back());
        dst_data.push_back(dst.back()->data());
      }
      EXPECT_EQ(0, c.convert(src_data.data(), dst_data.data(), size.width, size.height));
      const uint8_t* const* blocks = src_data.data();
      for (size_t d = 0; d < dst.size(); ++d) {
        ExpectPlane(*dst[d], [&](size_t j) { return c.expected(static_cast<int>(d), j, blocks); },
                    "plane " + std::to_string(d));
      }
    }
  }
}

// Packed rows of width 2^30 + 2, so 2 * width passes the int range: the
// destination stride, 2^22 bytes (two destination blocks) short of a row,
// makes the two rows overlap where they write the same bytes. The
// contiguity test must form 2 * width wide; the rows stay apart.
TEST(CoalescingTest, PackedRowsWhoseBytesPassTheIntRange) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  constexpr size_t kPeriod = size_t{2} << 20;
  constexpr int kWidth = (1 << 30) + 2, kHeight = 2;
  constexpr size_t w = kWidth, h = kHeight;
  constexpr size_t kStride = 2 * w - 2 * kPeriod;
  auto y = PatternPlane(w * h, kPeriod, 1);
  auto u = PatternPlane(w / 2 * h, kPeriod / 2, 2), v = PatternPlane(w / 2 * h, kPeriod / 2, 3);
  auto dst = PatternPlane(kStride * (h - 1) + 2 * w, 2 * kPeriod, 0);
  ASSERT_TRUE(y && u && v && dst);
  EXPECT_EQ(0, I422ToYUY2(y->data(), kWidth, u->data(), kWidth / 2, v->data(), kWidth / 2, dst->data(),
                          static_cast<int>(kStride), kWidth, kHeight));
  const uint8_t* const blocks[] = {y->data(), u->data(), v->data()};
  ExpectPlane(*dst, [&](size_t j) { return Yuy2Byte(j, blocks); }, "packed");
}

// An ARGB image whose pixel count fits int but whose bytes do not: the
// portable alpha row indexes bytes as 4 * x + 3, so the rows must stay
// apart rather than become one row of 2^29 + 8 pixels.
TEST(CoalescingTest, ArgbImageWhoseBytesPassTheIntLimit) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  constexpr size_t kPeriod = size_t{4} << 20;
  constexpr int kWidth = (1 << 26) + 1, kHeight = 8;  // 4 * w * h = 2^31 + 32
  constexpr size_t kBytes = size_t{4} * kWidth * kHeight;
  auto src = PatternPlane(kBytes, kPeriod, 1), dst = PatternPlane(kBytes, kPeriod, 0);
  ASSERT_TRUE(src && dst);
  RestrictCpuFlags(0);  // the portable row
  EXPECT_EQ(0, ARGBCopyAlpha(src->data(), 4 * kWidth, dst->data(), 4 * kWidth, kWidth, kHeight));
  InitCpuFlags();
  ExpectPlane(*dst, [&](size_t j) { return j % 4 == 3 ? src->data()[j] : RepeatingPlane::kUntouched; },
              "alpha copied");
}

TEST(FromI420Test, SemiPlanarAndPlanarDestinations) {
  const I420 img(5, 3, 31);
  std::vector<uint8_t> y(15), uv(3 * 2 * 2), back_y(15), back_u(6), back_v(6);
  ASSERT_EQ(0, I420ToNV12(img.y.data(), 5, img.u.data(), 3, img.v.data(), 3, y.data(), 5,
                          uv.data(), 6, 5, 3));
  EXPECT_EQ(img.u[2], uv[4]);  // the fifth column's chroma ends each pair row
  EXPECT_EQ(img.v[2], uv[5]);
  ASSERT_EQ(0, NV12ToI420(y.data(), 5, uv.data(), 6, back_y.data(), 5, back_u.data(), 3,
                          back_v.data(), 3, 5, 3));
  EXPECT_EQ(img.y, back_y);
  EXPECT_EQ(img.u, back_u);
  EXPECT_EQ(img.v, back_v);
  // Height -3 writes rows in reverse order.
  ASSERT_EQ(0, I420ToNV12(img.y.data(), 5, img.u.data(), 3, img.v.data(), 3, y.data(), 5,
                          uv.data(), 6, 5, -3));
  EXPECT_TRUE(std::equal(&img.y[0], &img.y[5], &y[10]));
  EXPECT_EQ(img.u[0], uv[6]);
  // NV21 with its own luma stride.
  std::vector<uint8_t> wide(8 * 3), vu(12);
  ASSERT_EQ(0, I420ToNV21(img.y.data(), 5, img.u.data(), 3, img.v.data(), 3, wide.data(), 8,
                          vu.data(), 6, 5, 3));
  EXPECT_TRUE(std::equal(&img.y[5], &img.y[10], &wide[8]));
  EXPECT_EQ(img.v[0], vu[0]);
  EXPECT_EQ(img.u[0], vu[1]);

  const I420 ten(10, 2, 41);
  std::vector<uint8_t> oy(20), ou(3 * 2), ov(3 * 2);
  ASSERT_EQ(0, I420ToI411(ten.y.data(), 10, ten.u.data(), 5, ten.v.data(), 5, oy.data(), 10,
                          ou.data(), 3, ov.data(), 3, 10, 2));
  EXPECT_EQ(ten.y, oy);
  uint8_t buf[8] = {};
  EXPECT_EQ(-1, I420ToI422(buf, 1, buf, 1, buf, 1, buf, 1, buf, 1, buf, 1, 0, 2));
  EXPECT_EQ(-1, I420ToI422(buf, 1, buf, 1, buf, 1, buf, 1, buf, 1, buf, 1, 2, 0));
  // A side of INT_MIN is refused before anything is negated or written.
  using Planar = int (*)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*,
                         int, uint8_t*, int, uint8_t*, int, int, int);
  for (Planar f : {Planar{I420ToI444}, Planar{I420ToI422}, Planar{I420ToI411}}) {
    for (auto [w, h] : {std::pair{INT_MIN, 1}, std::pair{1, INT_MIN}, std::pair{INT_MIN, INT_MIN}}) {
      SCOPED_TRACE(testing::Message() << w << " x " << h);
      std::fill(std::begin(buf), std::end(buf), 7);
      EXPECT_EQ(-1, f(buf, 1, buf, 1, buf, 1, buf, 1, buf, 1, buf, 1, w, h));
      EXPECT_EQ(7, buf[0]);
    }
  }
}

TEST(ConvertFromI420Test, DispatchesByCanonicalCode) {
  const I420 img(5, 3, 51);
  auto convert = [&](uint32_t code, int stride, std::vector<uint8_t>* out, int height = 3) {
    return ConvertFromI420(img.y.data(), 5, img.u.data(), 3, img.v.data(), 3, out->data(), stride,
                           5, height, code);
  };
  std::vector<uint8_t> a(5 * 3 * 4), b(5 * 3 * 4);
  ASSERT_EQ(0, convert(kFourCCARGB, 0, &a));
  ASSERT_EQ(0, I420ToARGB(img.y.data(), 5, img.u.data(), 3, img.v.data(), 3, b.data(), 20, 5, 3));
  EXPECT_EQ(a, b);
  struct Alias {
    uint32_t alias, canonical;
    int bytes;
  } aliases[] = {{FourCC('I', 'Y', 'U', 'V'), kFourCCI420, 15 + 12},
                 {FourCC('y', 'u', 'v', 's'), kFourCCYUY2, 12 * 3},
                 {FourCC('2', 'v', 'u', 'y'), kFourCCUYVY, 12 * 3},
                 {FourCC('B', 'A', '8', '1'), kFourCCBGGR, 15},
                 {FourCC('L', '5', '5', '5'), kFourCCRGBO, 30},
                 {FourCC('R', 'G', 'B', '3'), kFourCCRAW, 45},
                 {0x20000000u, kFourCCBGRA, 60}};
  for (const Alias& al : aliases) {
    SCOPED_TRACE(al.alias);
    std::vector<uint8_t> x(al.bytes), y(al.bytes);
    const int stride = al.canonical == kFourCCYUY2 || al.canonical == kFourCCUYVY ? 12 : 0;
    ASSERT_EQ(0, convert(al.alias, stride, &x));
    ASSERT_EQ(0, convert(al.canonical, stride, &y));
    EXPECT_EQ(x, y);
  }
  // I420 5 x 3: U at 15, V at 21; YV12 swaps them.
  std::vector<uint8_t> i420(27), yv12(27);
  ASSERT_EQ(0, convert(kFourCCI420, 99, &i420));
  ASSERT_EQ(0, convert(kFourCCYV12, 0, &yv12));
  EXPECT_TRUE(std::equal(img.u.begin(), img.u.end(), &i420[15]));
  EXPECT_TRUE(std::equal(img.v.begin(), img.v.end(), &i420[21]));
  EXPECT_TRUE(std::equal(img.v.begin(), img.v.end(), &yv12[15]));
  // NV21 keeps the luma stride of NV12; the pair plane follows the strided
  // luma rows instead of overlapping them.
  std::vector<uint8_t> nv12(8 * 3 + 8 * 2), nv21(8 * 3 + 8 * 2);
  ASSERT_EQ(0, ConvertFromI420(img.y.data(), 5, img.u.data(), 3, img.v.data(), 3, nv12.data(), 8,
                               5, 3, kFourCCNV12));
  ASSERT_EQ(0, ConvertFromI420(img.y.data(), 5, img.u.data(), 3, img.v.data(), 3, nv21.data(), 8,
                               5, 3, kFourCCNV21));
  EXPECT_TRUE(std::equal(nv12.begin(), nv12.begin() + 8 * 3, nv21.begin()));
  EXPECT_EQ(img.u[0], nv12[24]);
  EXPECT_EQ(img.u[0], nv21[25]);
  EXPECT_TRUE(std::equal(img.y.begin() + 10, img.y.end(), nv12.begin() + 16));
  // A stride below the width is used as given: the luma rows overlap, and
  // the pair plane still starts at width x height, its rows as far apart.
  std::vector<uint8_t> narrow(5 * 3 + 4 + 6);
  ASSERT_EQ(0, ConvertFromI420(img.y.data(), 5, img.u.data(), 3, img.v.data(), 3, narrow.data(), 4,
                               5, 3, kFourCCNV12));
  EXPECT_EQ(img.y[0], narrow[0]);
  EXPECT_TRUE(std::equal(img.y.begin() + 10, img.y.end(), narrow.begin() + 8));
  EXPECT_EQ(img.u[0], narrow[15]);
  EXPECT_EQ(img.u[1], narrow[17]);
  EXPECT_EQ(img.u[3], narrow[19]);
  EXPECT_EQ(img.v[5], narrow[24]);
  // A negative stride lays the luma rows back from dst_sample and the pair
  // rows back from width x height: at -width the buffer holds the rows of a
  // positive-stride conversion flipped. Only a stride that would bring a
  // pair row onto a luma row (6 x 4: between -19 and -29) is refused, and
  // before anything is written.
  const I420 even(6, 4, 52);
  struct Negative {
    int stride;
    int status;
  } negatives[] = {{-6, 0},   {-12, 0},  {-13, 0},  {-18, 0}, {-19, -1},
                   {-24, -1}, {-29, -1}, {-30, 0},  {-40, 0}};
  for (uint32_t code : {kFourCCNV12, kFourCCNV21}) {
    std::vector<uint8_t> up(6 * 4 + 6 * 2);
    ASSERT_EQ(0, ConvertFromI420(even.y.data(), 6, even.u.data(), 3, even.v.data(), 3, up.data(),
                                 6, 6, 4, code));
    for (const Negative& n : negatives) {
      SCOPED_TRACE(std::string(code == kFourCCNV12 ? "NV12" : "NV21") + " stride " + std::to_string(n.stride));
      std::vector<uint8_t> buffer(160, 0x33), expected(160, 0x33);
      const int base = 3 * -n.stride;  // where luma row 0 lands
      EXPECT_EQ(n.status, ConvertFromI420(even.y.data(), 6, even.u.data(), 3, even.v.data(), 3,
                                          buffer.data() + base, n.stride, 6, 4, code));
      if (n.status == 0) {
        for (int r = 0; r < 4; ++r) {
          std::copy_n(up.begin() + 6 * r, 6, expected.begin() + base + n.stride * r);
        }
        for (int j = 0; j < 2; ++j) {
          std::copy_n(up.begin() + 24 + 6 * j, 6, expected.begin() + base + 24 + n.stride * j);
        }
      }
      EXPECT_EQ(expected, buffer);
    }
  }
  std::vector<uint8_t> none(64, 0x33);
  // Natural strides past the int range space no rows: refused before
  // anything is read or written.
  struct Wide {
    uint32_t code;
    int width;
  } wide[] = {{kFourCCYUY2, (1 << 30) + 4}, {kFourCCRAW, 715827883}, {kFourCCARGB, (1 << 29) + 4}};
  for (const Wide& w : wide) {
    SCOPED_TRACE(w.code);
    EXPECT_EQ(-1, ConvertFromI420(img.y.data(), 5, img.u.data(), 3, img.v.data(), 3, none.data(), 0,
                                  w.width, 2, w.code));
  }
  EXPECT_EQ(-1, convert(kFourCCMJPG, 0, &none));
  EXPECT_EQ(-1, convert(FourCC('J', 'P', 'E', 'G'), 0, &none));
  EXPECT_EQ(-1, convert(FourCC('x', 'x', 'x', 'x'), 0, &none));
  EXPECT_EQ(-1, convert(kFourCCI420, 0, &none, -3));
  for (uint8_t c : none) EXPECT_EQ(0x33, c);
}

TEST(PackedToI420Test, RowPairsOddRowsAndFlips) {
  // ARGB height 3: chroma row 1 comes from row 2 alone; height -2 flips.
  const std::vector<uint8_t> argb = RandomBytes(6 * 3 * 4, 61);
  std::vector<uint8_t> y(18), u(6), v(6), ry(6), ru(3), rv(3);
  ASSERT_EQ(0, ARGBToI420(argb.data(), 24, y.data(), 6, u.data(), 3, v.data(), 3, 6, 3));
  ARGBToUVRow(argb.data() + 48, 0, ru.data(), rv.data(), 6);
  EXPECT_TRUE(std::equal(ru.begin(), ru.end(), &u[3]));
  ARGBToYRow(argb.data() + 24, ry.data(), 6);
  EXPECT_TRUE(std::equal(ry.begin(), ry.end(), &y[6]));
  ASSERT_EQ(0, ARGBToI420(argb.data(), 24, y.data(), 6, u.data(), 3, v.data(), 3, 6, -2));
  EXPECT_TRUE(std::equal(ry.begin(), ry.end(), &y[0]));

  // The 24-bit and swizzled sources give the ARGB bytes' result.
  for (int w : {5, 16, 17}) {
    SCOPED_TRACE(w);
    const int h = 3;
    const std::vector<uint8_t> src = RandomBytes(w * h * 4, w);
    std::vector<uint8_t> rgb24(w * h * 3), bgra(w * h * 4);
    for (int i = 0; i < w * h; ++i) {
      for (int c = 0; c < 3; ++c) rgb24[i * 3 + c] = src[i * 4 + c];
      for (int c = 0; c < 4; ++c) bgra[i * 4 + c] = src[i * 4 + 3 - c];
    }
    std::vector<uint8_t> opaque = src;
    for (int i = 0; i < w * h; ++i) opaque[i * 4 + 3] = 255;
    const int hw = (w + 1) / 2;
    std::vector<uint8_t> y1(w * h), u1(hw * 2), v1(hw * 2), y2(w * h), u2(hw * 2), v2(hw * 2);
    ASSERT_EQ(0, ARGBToI420(opaque.data(), w * 4, y1.data(), w, u1.data(), hw, v1.data(), hw, w, h));
    ASSERT_EQ(0, RGB24ToI420(rgb24.data(), w * 3, y2.data(), w, u2.data(), hw, v2.data(), hw, w, h));
    EXPECT_EQ(y1, y2);
    EXPECT_EQ(u1, u2);
    ASSERT_EQ(0, ARGBToI420(src.data(), w * 4, y1.data(), w, u1.data(), hw, v1.data(), hw, w, h));
    ASSERT_EQ(0, BGRAToI420(bgra.data(), w * 4, y2.data(), w, u2.data(), hw, v2.data(), hw, w, h));
    EXPECT_EQ(y1, y2);
    EXPECT_EQ(v1, v2);
  }
  uint8_t buf[8] = {};
  EXPECT_EQ(-1, RGB565ToI420(buf, 2, nullptr, 1, buf, 1, buf, 1, 1, 1));
  EXPECT_EQ(-1, ARGBToI420(buf, 4, buf, 1, buf, 1, buf, 1, 1, 0));

  // Q420 height -2: the source read top-down lands in destination row 1.
  const std::vector<uint8_t> qy = RandomBytes(4, 71), qyuy2 = RandomBytes(8, 72);
  std::vector<uint8_t> oy(8), ou(2), ov(2);
  ASSERT_EQ(0, Q420ToI420(qy.data(), 4, qyuy2.data(), 8, oy.data(), 4, ou.data(), 2, ov.data(), 2,
                          4, -2));
  EXPECT_TRUE(std::equal(qy.begin(), qy.end(), &oy[4]));
  EXPECT_EQ(qyuy2[0], oy[0]);
  EXPECT_EQ(qyuy2[1], ou[0]);
  EXPECT_EQ(qyuy2[7], ov[1]);
}

// The scratch request of the conversions through two ARGB rows, recorded by
// an allocator that grants nothing (so no pixel is touched): two rows of
// 4 * width bytes rounded up to 16, formed without wrapping; with a row pair
// to convert, rows further apart than an int stride reaches are refused
// before any request.
size_t g_scratch_request = 0;
void* RecordingAllocator(size_t bytes) {
  g_scratch_request = bytes;
  return nullptr;
}

TEST(PackedToI420Test, ScratchRowsAreSizedWithoutWrapping) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit size";
  uint8_t buf[1] = {};
  const std::function<int(int, int)> rgb565 = [&](int w, int h) {
    return RGB565ToI420(buf, 0, buf, 0, buf, 0, buf, 0, w, h);
  };
  const std::function<int(int, int)> bayer = [&](int w, int h) {
    return BayerToI420(buf, 0, buf, 0, buf, 0, buf, 0, w, h, kFourCCGRBG);
  };
  const auto request = [](size_t row_size) { return 2 * row_size + 63; };
  struct Case {
    const char* name;
    const std::function<int(int, int)>& convert;
    int width, height;
    size_t request;  // 0: refused without one
  } cases[] = {
      {"a small image", rgb565, 5, 2, request(32)},
      {"the widest pair of int-strided rows", bayer, (1 << 29) - 4, 2, request((size_t{1} << 31) - 16)},
      {"a pair just past the int stride", bayer, 1 << 29, 3, 0},
      {"a pair whose int row size would wrap", rgb565, (1 << 30) + 4, 2, 0},
      {"a single row past the int range", rgb565, (1 << 30) + 4, 1, request((size_t{1} << 32) + 16)},
      {"a single Bayer row near the int limit", bayer, 0x7FFFFFF0, 1,
       request(size_t{0x7FFFFFF0} * 4)},
  };
  SetScratchAllocatorForTesting(RecordingAllocator);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_scratch_request = 0;
    EXPECT_EQ(-1, c.convert(c.width, c.height));
    EXPECT_EQ(c.request, g_scratch_request);
  }
  SetScratchAllocatorForTesting(nullptr);
}

// The conversions that took their planes on trust (packed YUV to I420, the
// four Bayer directions, the resampling planar conversions) read or wrote a
// missing one through a null pointer; each refuses it with -1. Rows run in
// a child, as they crashed.
TEST(UnsafeArgumentTest, IsRefusedBeforeAnythingIsTouched) {
  static uint8_t b[64];
  constexpr uint8_t* N = nullptr;
  struct Row {
    const char* name;
    int (*call)();
  } rows[] = {
      {"YUY2ToI420 src", [] { return YUY2ToI420(N, 8, b, 4, b, 2, b, 2, 4, 2); }},
      {"YUY2ToI420 y", [] { return YUY2ToI420(b, 8, N, 4, b, 2, b, 2, 4, 2); }},
      {"UYVYToI420 u", [] { return UYVYToI420(b, 8, b, 4, N, 2, b, 2, 4, 2); }},
      {"UYVYToI420 v", [] { return UYVYToI420(b, 8, b, 4, b, 2, N, 2, 4, 2); }},
      {"BayerToARGB src", [] { return BayerToARGB(N, 4, b, 16, 4, 2, kFourCCBGGR); }},
      {"BayerToARGB dst", [] { return BayerToARGB(b, 4, N, 16, 4, 2, kFourCCBGGR); }},
      {"BayerToI420 src", [] { return BayerToI420(N, 4, b, 4, b, 2, b, 2, 4, 2, kFourCCRGGB); }},
      {"BayerToI420 y", [] { return BayerToI420(b, 4, N, 4, b, 2, b, 2, 4, 2, kFourCCRGGB); }},
      {"BayerToI420 u", [] { return BayerToI420(b, 4, b, 4, N, 2, b, 2, 4, 2, kFourCCRGGB); }},
      {"BayerToI420 v", [] { return BayerToI420(b, 4, b, 4, b, 2, N, 2, 4, 2, kFourCCRGGB); }},
      {"ARGBToBayer src", [] { return ARGBToBayer(N, 16, b, 4, 4, 2, kFourCCGRBG); }},
      {"ARGBToBayer dst", [] { return ARGBToBayer(b, 16, N, 4, 4, 2, kFourCCGRBG); }},
      {"I420ToBayer y", [] { return I420ToBayer(N, 4, b, 2, b, 2, b, 4, 4, 2, kFourCCGBRG); }},
      {"I420ToBayer u", [] { return I420ToBayer(b, 4, N, 2, b, 2, b, 4, 4, 2, kFourCCGBRG); }},
      {"I420ToBayer v", [] { return I420ToBayer(b, 4, b, 2, N, 2, b, 4, 4, 2, kFourCCGBRG); }},
      {"I420ToBayer dst", [] { return I420ToBayer(b, 4, b, 2, b, 2, N, 4, 4, 2, kFourCCGBRG); }},
      // Not a missing plane: a negative width, whose scratch row was sized
      // from its wrap in size_t (a few bytes, or more than any heap holds).
      {"I420ToBayer width -1", [] { return I420ToBayer(b, 4, b, 2, b, 2, b, 4, -1, 2, kFourCCGBRG); }},
      {"I420ToBayer width -17", [] { return I420ToBayer(b, 4, b, 2, b, 2, b, 4, -17, 2, kFourCCGBRG); }},
      {"I420ToBayer width INT_MIN", [] {
         return I420ToBayer(b, 4, b, 2, b, 2, b, 4, std::numeric_limits<int>::min(), 2, kFourCCGBRG);
       }},
      {"I422ToI420 src u", [] { return I422ToI420(b, 4, N, 2, b, 2, b, 4, b, 2, b, 2, 4, 2); }},
      {"I444ToI420 dst v", [] { return I444ToI420(b, 4, b, 4, b, 4, b, 4, b, 2, N, 2, 4, 2); }},
      {"I411ToI420 dst y", [] { return I411ToI420(b, 4, b, 1, b, 1, N, 4, b, 2, b, 2, 4, 2); }},
      {"I420ToI422 src y", [] { return I420ToI422(N, 4, b, 2, b, 2, b, 4, b, 2, b, 2, 4, 2); }},
      {"I420ToI444 dst u", [] { return I420ToI444(b, 4, b, 2, b, 2, b, 4, N, 4, b, 4, 4, 2); }},
      {"I420ToI411 src v", [] { return I420ToI411(b, 4, b, 2, N, 2, b, 4, b, 1, b, 1, 4, 2); }},
      // Not a missing plane: M420 rows a third of the int range apart, whose
      // doubled and tripled strides overflowed.
      {"M420ToI420 stride 2^30", [] { return M420ToI420(b, 1 << 30, b, 4, b, 2, b, 2, 4, 2); }},
      {"M420ToI420 stride -2^30", [] { return M420ToI420(b, -(1 << 30), b, 4, b, 2, b, 2, 4, 2); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(std::exit(row.call() == -1 ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
  // An empty packed image touches no plane and is still done.
  EXPECT_EQ(0, YUY2ToI420(N, 8, N, 4, N, 2, N, 2, 4, 0));
}

// A negative height turns an image over by negating the stride of the side
// read or written bottom-up; a stride of INT_MIN has no magnitude an int
// holds, and negating it overflowed. Each conversion and scaler refuses it,
// whatever the height (one row here, two for the I420 scaler, so no row moves
// by it), before writing anything: the three-plane ones before the Y plane
// too when a chroma stride is the one (their Y plane was done first). The
// sources (the first half of b) hold other bytes than the destinations, so a
// copy shows. Rows run in a child, as the check build stops at the overflow.
TEST(UnsafeArgumentTest, AStrideOfIntMinToTurnOverIsRefused) {
  static uint8_t b[64];
  constexpr int M = std::numeric_limits<int>::min();
  struct Row {
    const char* name;
    int (*call)();
  } rows[] = {
      {"RotatePlane", [] { return RotatePlane(b, M, b + 32, 4, 4, -1, kRotate180); }},
      {"I420Rotate", [] { return I420Rotate(b, 4, b, M, b, 2, b + 32, 4, b + 40, 2, b + 44, 2, 4, -1, kRotate90); }},
      {"NV12ToI420Rotate", [] { return NV12ToI420Rotate(b, 4, b, M, b + 32, 4, b + 40, 2, b + 44, 2, 4, -1, kRotate270); }},
      {"ARGBRotate", [] { return ARGBRotate(b, M, b + 32, 8, 2, -1, kRotate0); }},
      {"I420Copy", [] { return I420Copy(b, M, b, 2, b, 2, b + 32, 4, b + 40, 2, b + 44, 2, 4, -1); }},
      {"NV12ToI420", [] { return NV12ToI420(b, 4, b, 4, b + 32, 4, b + 40, M, b + 44, 2, 4, -1); }},
      {"Q420ToI420", [] { return Q420ToI420(b, 4, b, 8, b + 32, 4, b + 40, 2, b + 44, M, 4, -1); }},
      {"I400ToI420", [] { return I400ToI420(b, M, b + 32, 4, b + 40, 2, b + 44, 2, 4, -1); }},
      {"I422ToI420", [] { return I422ToI420(b, 4, b, M, b, 2, b + 32, 4, b + 40, 2, b + 44, 2, 4, -1); }},
      {"I420ToI444", [] { return I420ToI444(b, 4, b, 2, b, M, b + 32, 4, b + 40, 4, b + 48, 4, 4, -1); }},
      {"RGB24ToI420", [] { return RGB24ToI420(b, M, b + 32, 4, b + 40, 2, b + 44, 2, 4, -1); }},
      {"ARGBToI420", [] { return ARGBToI420(b, M, b + 32, 4, b + 40, 2, b + 44, 2, 4, -1); }},
      {"YUY2ToI420", [] { return YUY2ToI420(b, M, b + 32, 4, b + 40, 2, b + 44, 2, 4, -1); }},
      {"I420ToARGB", [] { return I420ToARGB(b, 4, b, 2, b, 2, b + 32, M, 4, -1); }},
      {"J420ToARGB", [] { return J420ToARGB(b, 4, b, 2, b, 2, b + 32, M, 4, -1); }},
      {"I422ToYUY2", [] { return I422ToYUY2(b, 4, b, 2, b, 2, b + 32, M, 4, -1); }},
      {"I420ToNV12", [] { return I420ToNV12(b, 4, b, 2, b, 2, b + 32, 4, b + 40, M, 4, -1); }},
      {"I400Copy", [] { return I400Copy(b, M, b + 32, 4, 4, -1); }},
      {"ScalePlane", [] {
         ScalePlane(b, M, 4, -1, b + 32, 4, 4, 1, kFilterNone);
         return -1;
       }},
      {"I420Scale Y", [] { return I420Scale(b, M, b, 2, b, 2, 4, -2, b + 32, 4, b + 40, 2, b + 44, 2, 4, 2, kFilterNone); }},
      {"I420Scale U", [] { return I420Scale(b, 4, b, M, b, 2, 4, -2, b + 32, 4, b + 40, 2, b + 44, 2, 4, 2, kFilterNone); }},
      {"I420Scale V", [] { return I420Scale(b, 4, b, 2, b, M, 4, -2, b + 32, 4, b + 40, 2, b + 44, 2, 4, 2, kFilterNone); }},
      {"ARGBScale", [] { return ARGBScale(b, M, 2, -1, b + 32, 8, 2, 1, kFilterNone); }},
      {"ARGBScaleClip", [] { return ARGBScaleClip(b, M, 2, -1, b + 32, 8, 2, 1, 0, 0, 2, 1, kFilterBilinear); }},
      // The plane mirror returns nothing: it must leave its row unwritten.
      {"MirrorPlane", [] {
         MirrorPlane(b, M, b + 32, 4, 4, -1);
         return -1;
       }},
      {"BayerToARGB", [] { return BayerToARGB(b, 4, b + 32, M, 4, -1, kFourCCBGGR); }},
      {"BayerToI420", [] { return BayerToI420(b, 4, b + 32, M, b + 40, 2, b + 44, 2, 4, -1, kFourCCBGGR); }},
      {"ARGBToBayer", [] { return ARGBToBayer(b, M, b + 32, 4, 4, -1, kFourCCBGGR); }},
      {"I420ToBayer", [] { return I420ToBayer(b, 4, b, 2, b, M, b + 32, 4, 4, -1, kFourCCBGGR); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(
        {
          std::memset(b, 9, 32);
          std::memset(b + 32, 7, 32);
          const bool refused = row.call() == -1;
          std::exit(refused && std::count(b, b + 32, 9) == 32 && std::count(b + 32, b + 64, 7) == 32
                        ? 0
                        : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A conversion whose destination planes are laid over its source planes
// (from the same first byte), or that turns its image over onto itself,
// gives what the same call gives into another buffer, on the portable and
// the vector tiers. Before the mend the rows and planes written first
// covered source rows and planes not read yet.
TEST(OwnSourceTest, ConversionsOntoTheirOwnSourceGiveWhatAnotherBufferGets) {
  // n = w x h luma bytes, c x ch the I420 chroma planes; every source and
  // destination is laid out from its first byte, luma first, then chroma.
  using Call = int (*)(uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch);
  static const struct {
    const char* name;
    Call call;
  } kRows[] = {
      {"ARGBToI420", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return ARGBToI420(s, 4 * w, d, w, d + n, c, d + n + c * ch, c, w, h);
       }},
      {"ARGBToI420 turned over", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return ARGBToI420(s, 4 * w, d, w, d + n, c, d + n + c * ch, c, w, -h);
       }},
      {"RGBAToI420", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return RGBAToI420(s, 4 * w, d, w, d + n, c, d + n + c * ch, c, w, h);
       }},
      {"RGB24ToI420 turned over", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return RGB24ToI420(s, 3 * w, d, w, d + n, c, d + n + c * ch, c, w, -h);
       }},
      {"RGB565ToI420 turned over", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return RGB565ToI420(s, 2 * w, d, w, d + n, c, d + n + c * ch, c, w, -h);
       }},
      {"YUY2ToI420", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return YUY2ToI420(s, 4 * c, d, w, d + n, c, d + n + c * ch, c, w, h);
       }},
      {"UYVYToI420 turned over", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return UYVYToI420(s, 4 * c, d, w, d + n, c, d + n + c * ch, c, w, -h);
       }},
      {"Q420ToI420", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return Q420ToI420(s, w, s + w * ch, 4 * c, d, w, d + n, c, d + n + c * ch, c, w, h);
       }},
      {"I420Copy turned over", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return I420Copy(s, w, s + n, c, s + n + c * ch, c, d, w, d + n, c, d + n + c * ch, c, w,
                         -h);
       }},
      {"I400ToI420 turned over", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return I400ToI420(s, w, d, w, d + n, c, d + n + c * ch, c, w, -h);
       }},
      {"I444ToI420 turned over", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return I444ToI420(s, w, s + n, w, s + 2 * n, w, d, w, d + n, c, d + n + c * ch, c, w, -h);
       }},
      {"I422ToI420 turned over", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return I422ToI420(s, w, s + n, c, s + n + c * h, c, d, w, d + n, c, d + n + c * ch, c, w,
                           -h);
       }},
      {"I411ToI420", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         const int q = (w + 3) / 4;
         return I411ToI420(s, w, s + n, q, s + n + q * h, q, d, w, d + n, c, d + n + c * ch, c, w,
                           h);
       }},
      {"NV12ToI420", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return NV12ToI420(s, w, s + n, 2 * c, d, w, d + n, c, d + n + c * ch, c, w, h);
       }},
      {"NV21ToI420 turned over", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return NV21ToI420(s, w, s + n, 2 * c, d, w, d + n, c, d + n + c * ch, c, w, -h);
       }},
      {"M420ToI420", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return M420ToI420(s, w, d, w, d + n, c, d + n + c * ch, c, w, h);
       }},
      {"I420ToARGB", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return I420ToARGB(s, w, s + n, c, s + n + c * ch, c, d, 4 * w, w, h);
       }},
      {"I420ToRGB24 turned over", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return I420ToRGB24(s, w, s + n, c, s + n + c * ch, c, d, 3 * w, w, -h);
       }},
      {"I420ToRGB565", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return I420ToRGB565(s, w, s + n, c, s + n + c * ch, c, d, 2 * w, w, h);
       }},
      {"I420ToYUY2", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return I420ToYUY2(s, w, s + n, c, s + n + c * ch, c, d, 4 * c, w, h);
       }},
      {"I422ToUYVY", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int) {
         return I422ToUYVY(s, w, s + n, c, s + n + c * h, c, d, 4 * c, w, h);
       }},
      {"ConvertFromI420 BGRA", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return ConvertFromI420(s, w, s + n, c, s + n + c * ch, c, d, 0, w, h, kFourCCBGRA);
       }},
      {"BayerToARGB", [](uint8_t* s, uint8_t* d, int w, int h, int, int, int) {
         return BayerToARGB(s, w, d, 4 * w, w, h, kFourCCGRBG);
       }},
      {"BayerToI420", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return BayerToI420(s, w, d, w, d + n, c, d + n + c * ch, c, w, h, kFourCCRGGB);
       }},
      {"ARGBToBayer turned over", [](uint8_t* s, uint8_t* d, int w, int h, int, int, int) {
         return ARGBToBayer(s, 4 * w, d, w, w, -h, kFourCCBGGR);
       }},
      {"I420ToBayer", [](uint8_t* s, uint8_t* d, int w, int h, int n, int c, int ch) {
         return I420ToBayer(s, w, s + n, c, s + n + c * ch, c, d, w, w, h, kFourCCGBRG);
       }},
  };
  const int kTiers[] = {0, kCpuHasX86 | kCpuHasSSE2 | kCpuHasSSSE3 | kCpuHasERMS};
  for (const auto& row : kRows) {
    for (int tier : kTiers) {
      RestrictCpuFlags(tier);
      for (int w : {5, 16, 33}) {
        SCOPED_TRACE(::testing::Message() << row.name << ", tier " << tier << ", width " << w);
        const int h = 3, n = w * h, c = (w + 1) / 2, ch = (h + 1) / 2;
        std::vector<uint8_t> image(4 * 3 * w * h);  // room for every layout above
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);
        std::vector<uint8_t> elsewhere = image;
        ASSERT_EQ(row.call(image.data(), elsewhere.data(), w, h, n, c, ch), 0);
        std::vector<uint8_t> itself = image;
        ASSERT_EQ(row.call(itself.data(), itself.data(), w, h, n, c, ch), 0);
        EXPECT_EQ(itself, elsewhere);
      }
    }
  }
  InitCpuFlags();
}

TEST(BayerTest, DemosaicAndSampling) {
  // 2 x 2 BGGR (B, G1 / G2, R).
  const uint8_t cell[4] = {10, 20, 30, 40};
  std::vector<uint8_t> argb(16);
  ASSERT_EQ(0, BayerBGGRToARGB(cell, 2, argb.data(), 8, 2, 2));
  const uint8_t expected[16] = {10, 20, 40, 255, 10, 20, 40, 255, 10, 30, 40, 255, 10, 30, 40, 255};
  EXPECT_TRUE(std::equal(argb.begin(), argb.end(), expected));
  // A 4-pixel row B0,G0,B1,G1 over G2,R0,G3,R1.
  const uint8_t rows[8] = {10, 50, 30, 70, 90, 100, 110, 120};
  std::vector<uint8_t> row(16);
  BayerRowBG(rows, 4, row.data(), 4);
  EXPECT_EQ((10 + 30) >> 1, row[4]);
  EXPECT_EQ((50 + 70) >> 1, row[9]);
  EXPECT_EQ((100 + 120) >> 1, row[10]);
  EXPECT_EQ(30, row[12]);
  // Height -2 writes source row 0 into destination row 1.
  std::vector<uint8_t> flipped(16);
  ASSERT_EQ(0, BayerToARGB(cell, 2, flipped.data(), 8, 2, -2, kFourCCBGGR));
  EXPECT_TRUE(std::equal(flipped.begin() + 8, flipped.end(), expected));
  // Odd heights and a single row read nothing outside the exact-size source.
  for (int h : {1, 3, 5}) {
    const std::vector<uint8_t> mosaic = RandomBytes(7 * h, h);
    std::vector<uint8_t> out(7 * h * 4);
    EXPECT_EQ(0, BayerToARGB(mosaic.data(), 7, out.data(), 28, 7, h, kFourCCGRBG));
    std::vector<uint8_t> y(7 * h), u(4 * ((h + 1) / 2)), v(u.size());
    EXPECT_EQ(0, BayerToI420(mosaic.data(), 7, y.data(), 7, u.data(), 4, v.data(), 4, 7, h,
                             kFourCCRGGB));
  }
  // RGGB sampling: even rows R of even and G of odd columns, odd rows G, B.
  const std::vector<uint8_t> src = RandomBytes(5 * 2 * 4, 81);
  std::vector<uint8_t> mosaic(10);
  ASSERT_EQ(0, ARGBToBayerRGGB(src.data(), 20, mosaic.data(), 5, 5, 2));
  EXPECT_EQ(src[2], mosaic[0]);
  EXPECT_EQ(src[4 + 1], mosaic[1]);
  EXPECT_EQ(src[16 + 2], mosaic[4]);  // odd width: the even-column byte
  EXPECT_EQ(src[20 + 1], mosaic[5]);
  EXPECT_EQ(src[24 + 0], mosaic[6]);
  // I420 to Bayer is ARGB then sampling.
  const I420 img(6, 4, 91);
  std::vector<uint8_t> via(24 * 4), direct(24), sampled(24);
  ASSERT_EQ(0, I420ToARGB(img.y.data(), 6, img.u.data(), 3, img.v.data(), 3, via.data(), 24, 6, 4));
  ASSERT_EQ(0, ARGBToBayerGBRG(via.data(), 24, sampled.data(), 6, 6, 4));
  ASSERT_EQ(0, I420ToBayerGBRG(img.y.data(), 6, img.u.data(), 3, img.v.data(), 3, direct.data(), 6,
                               6, 4));
  EXPECT_EQ(sampled, direct);
  for (uint32_t code : {FourCC('B', 'A', '8', '1'), kFourCCMJPG, 0u}) {
    EXPECT_EQ(-1, BayerToARGB(cell, 2, argb.data(), 8, 2, 2, code));
    EXPECT_EQ(-1, ARGBToBayer(argb.data(), 8, mosaic.data(), 2, 2, 2, code));
    EXPECT_EQ(-1, I420ToBayer(img.y.data(), 6, img.u.data(), 3, img.v.data(), 3, direct.data(), 6,
                              6, 4, code));
  }
  EXPECT_EQ(sampled, direct);  // the refused calls wrote nothing
}

}  // namespace
}  // namespace yuv
