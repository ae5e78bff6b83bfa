// Lossless alpha planes: palette-only streams take the 8-bit store, the
// others the 32-bit one; both give the encoded plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "webp/dec/vp8l.h"
#include "webp/testing/vp8l_encoder.h"

namespace {

using webp_testing::Transform;
using webp_testing::VP8LEncodeOptions;

std::vector<uint8_t> Plane(int w, int h, int levels) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h);
  uint32_t rng = 99;
  for (size_t i = 0; i < p.size(); ++i) {
    rng = rng * 1664525u + 1013904223u;
    const int level = static_cast<int>((rng >> 12) % levels);
    p[i] = static_cast<uint8_t>(levels == 256 ? (rng >> 16) & 0xff : level * 255 / (levels - 1));
  }
  return p;
}

// The run of rows from the top that hold the plane's values.
int RightRowsFromTop(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& alpha, int w,
                     int h) {
  int rows = 0;
  while (rows < h && std::equal(decoded.begin() + rows * w, decoded.begin() + (rows + 1) * w,
                                alpha.begin() + rows * w)) {
    ++rows;
  }
  return rows;
}

TEST(VP8LAlphaTest, PlanesDecodeThroughEitherStore) {
  struct Case {
    const char* name;
    int levels;
    std::vector<Transform> transforms;
    int cache_bits;
  } cases[] = {
      {"2 levels, palette only (8-bit store)", 2, {Transform::kColorIndexing}, 0},
      {"16 levels, palette only", 16, {Transform::kColorIndexing}, 0},
      {"2 levels, palette and cache (32-bit store)", 2, {Transform::kColorIndexing}, 3},
      {"subtract green and palette (32-bit store)", 5,
       {Transform::kSubtractGreen, Transform::kColorIndexing}, 0},
      {"256 levels, predictor", 256, {Transform::kPredictor}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int w = 37, h = 35;  // more than two 16-row batches
    const std::vector<uint8_t> alpha = Plane(w, h, c.levels);
    VP8LEncodeOptions o;
    o.transforms = c.transforms;
    o.cache_bits = c.cache_bits;
    o.backward_refs = true;
    o.predictor_bits = 2;
    const auto stream = webp_testing::EncodeVP8LAlphaStream(alpha, w, h, o);
    std::vector<uint8_t> out(alpha.size(), 0);
    ASSERT_EQ(VP8LDecodeAlphaImageStream(w, h, stream.data(), stream.size(), out.data()), 1);
    EXPECT_EQ(out, alpha);

    // Cut in the middle: failure, with the rows before the cut in place.
    std::vector<uint8_t> partial(alpha.size(), 0);
    EXPECT_EQ(VP8LDecodeAlphaImageStream(w, h, stream.data(), stream.size() * 2 / 3, partial.data()), 0);
    const int rows_done = RightRowsFromTop(partial, alpha, w, h);
    EXPECT_GT(rows_done, 0);
    EXPECT_LT(rows_done, h);
    // The row completed while the data ran out may hold values decoded from
    // past the end; nothing after it is touched.
    EXPECT_TRUE(std::all_of(partial.begin() + (rows_done + 1) * w, partial.end(),
                            [](uint8_t v) { return v == 0; }));

    // Cut late: the rows of the last, partial batch (32 to 34) completed
    // before the data ran out reach the plane too, in the row function's
    // final call, so some cut leaves all but the last row in place.
    int longest = 0;
    for (size_t cut = stream.size() * 2 / 3; cut < stream.size(); ++cut) {
      std::vector<uint8_t> late(alpha.size(), 0);
      ASSERT_EQ(VP8LDecodeAlphaImageStream(w, h, stream.data(), cut, late.data()), 0) << cut;
      longest = std::max(longest, RightRowsFromTop(late, alpha, w, h));
    }
    EXPECT_GE(longest, h - 1);
  }
  uint8_t out[4];
  const uint8_t junk[3] = {1, 2, 3};
  EXPECT_EQ(VP8LDecodeAlphaImageStream(2, 2, junk, sizeof(junk), out), 0);
}

// A plane whose rows repeat every `period` rows, so the encoder copies each
// row from `period` rows up (a distance-map code of that many rows).
std::vector<uint8_t> RepeatingRows(int w, int h, int period, int levels) {
  const std::vector<uint8_t> rows = Plane(w, period, levels);
  std::vector<uint8_t> p(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < p.size(); ++i) p[i] = rows[i % rows.size()];
  return p;
}

// Plane sizes far past any picture, given with a stream coded for a small
// one: the decode fails (the data run out long before such a plane is
// full), and the sizes it derives stay defined on the way. A plane width or
// height near INT_MAX overflowed the transform's subsampled size, and a
// width past INT_MAX / 7 overflowed the distance of a copy from rows above.
// The meta image of the largest plane overflowed its pixel count. No row of
// such a plane is ever complete, so the plane is never written and one byte
// stands in for it.
// In a child each, so a sanitizer report ends only it.
TEST(VP8LAlphaDeathTest, PlaneSizesAtTheEndOfTheirTypeFailWithoutOverflow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    int width, height;
    std::vector<uint8_t> alpha;
    VP8LEncodeOptions options;
  };
  VP8LEncodeOptions palette;
  palette.transforms = {Transform::kColorIndexing};
  VP8LEncodeOptions predictor;
  predictor.transforms = {Transform::kPredictor};
  predictor.predictor_bits = 9;
  VP8LEncodeOptions meta;
  meta.meta_bits = 9;
  VP8LEncodeOptions copies = palette;  // 32 levels: one plane byte per pixel
  copies.backward_refs = true;
  const Case cases[] = {
      {"palette, width INT_MAX", INT_MAX, 1, Plane(37, 35, 2), palette},
      {"predictor, height INT_MAX", 1, INT_MAX, Plane(37, 35, 256), predictor},
      {"copies from 7 rows up, width 400000000", 400000000, 1, RepeatingRows(37, 35, 7, 32),
       copies},
      {"meta codes, INT_MAX by INT_MAX", INT_MAX, INT_MAX, Plane(37, 35, 256), meta},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stream = webp_testing::EncodeVP8LAlphaStream(c.alpha, 37, 35, c.options);
    EXPECT_EXIT(
        {
          uint8_t plane[1];
          const int r =
              VP8LDecodeAlphaImageStream(c.width, c.height, stream.data(), stream.size(), plane);
          std::exit(r == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// An alpha plane laid over the stream it is decoded from is refused, the
// stream left as it was. Before the mend the rows were written over bytes
// still to be read.
TEST(WebPAliasing, AlphaPlaneOverItsOwnStreamIsRefused) {
  const int w = 37, h = 35;
  const std::vector<uint8_t> alpha = Plane(w, h, 256);
  VP8LEncodeOptions o;
  o.transforms = {Transform::kPredictor};
  const std::vector<uint8_t> stream = webp_testing::EncodeVP8LAlphaStream(alpha, w, h, o);
  for (size_t at : {size_t{0}, stream.size() / 2}) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> buffer(stream.size() + static_cast<size_t>(w) * h);
    std::copy(stream.begin(), stream.end(), buffer.begin());
    const std::vector<uint8_t> before = buffer;
    EXPECT_EQ(VP8LDecodeAlphaImageStream(w, h, buffer.data(), stream.size(), buffer.data() + at), 0);
    EXPECT_EQ(before, buffer);
  }
  // Right after the stream the plane is written.
  std::vector<uint8_t> buffer(stream.size() + static_cast<size_t>(w) * h);
  std::copy(stream.begin(), stream.end(), buffer.begin());
  ASSERT_EQ(VP8LDecodeAlphaImageStream(w, h, buffer.data(), stream.size(),
                                       buffer.data() + stream.size()),
            1);
  EXPECT_TRUE(std::equal(alpha.begin(), alpha.end(), buffer.begin() + stream.size()));
}

}  // namespace
