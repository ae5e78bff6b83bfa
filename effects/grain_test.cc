#include "effects/grain_internal.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "effects/effectimage.h"
#include "yuv/cpu_id.h"

namespace effects {
namespace {

// The vector row against the portable one: random pixels and noise at widths
// around the 8-pixel step, rows starting off 16-byte boundaries, and one row
// holding every brightness sum 0..765 against noise at the black-out edge.
TEST(GrainRows, VectorRowMatchesPortable) {
  if (!yuv::TestCpuFlag(yuv::kCpuHasSSE2)) GTEST_SKIP() << "no SSE2";
  uint8_t table[766];
  GrainWeights(table);
  const uint32_t seed = 0x6a11;
  std::mt19937 rng(seed);
  auto check = [&](const std::vector<uint8_t>& pixels, const std::vector<uint16_t>& noise,
                   int width) {
    std::vector<uint8_t> want = pixels, got = pixels;
    GrainRow(want.data() + 4, noise.data() + 1, width, table);
    const int whole = width & ~7;
    GrainRow_SSE2(got.data() + 4, noise.data() + 1, width);
    GrainRow(got.data() + 4 + whole * 4, noise.data() + 1 + whole, width - whole, table);
    EXPECT_EQ(got, want) << "width " << width << " seed " << seed;
  };
  std::vector<int> widths;
  for (int w = 1; w <= 40; ++w) widths.push_back(w);
  widths.push_back(1001);
  for (int width : widths) {
    std::vector<uint8_t> pixels((width + 2) * 4);
    std::vector<uint16_t> noise(width + 2);
    for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng());
    for (uint16_t& n : noise) n = static_cast<uint16_t>(rng() >> (rng() % 16));
    check(pixels, noise, width);
  }
  // The field's row additions, every length across two vector steps.
  for (int n = 0; n <= 40; ++n) {
    std::vector<uint16_t> add(n + 1), want(n + 1), got;
    for (uint16_t& a : add) a = static_cast<uint16_t>(rng());
    for (uint16_t& w : want) w = static_cast<uint16_t>(rng());
    got = want;
    GrainAddRow(want.data() + 1, add.data(), n);
    GrainAddRow_SSE2(got.data() + 1, add.data(), n);
    ASSERT_EQ(want, got) << "length " << n;
  }
  const int sums = 766;
  const uint16_t edge[] = {0, 1, 1023, 1024, 1025, 8191, 8192, 8193, 9000, 65535};
  for (uint16_t at_edge : edge) {
    std::vector<uint8_t> pixels((sums + 2) * 4);
    std::vector<uint16_t> noise(sums + 2, at_edge);
    for (int s = 0; s < sums; ++s) {
      uint8_t* p = pixels.data() + 4 + s * 4;
      p[0] = static_cast<uint8_t>(std::min(s, 255));
      p[1] = static_cast<uint8_t>(std::min(std::max(s - 255, 0), 255));
      p[2] = static_cast<uint8_t>(std::max(s - 510, 0));
      p[3] = static_cast<uint8_t>(s * 7);
    }
    SCOPED_TRACE(at_edge);
    check(pixels, noise, sums);
  }
}

// The noise field against its cell-by-cell definition: each set bit of the
// generator adds its three weights to the cell and its eight neighbours in
// the one array (wrapping at 16 bits), each row zeroed just before its
// upper neighbour's cells are visited.
void ReferenceNoise(float strength, std::vector<uint16_t>* field, int width, int height,
                    uint32_t* state) {
  const uint32_t k = static_cast<uint32_t>(static_cast<int64_t>(strength * 1024.0f));
  const int64_t w = width, total = int64_t{width} * height;
  std::fill(field->begin(), field->begin() + 2 * width, 0);
  uint32_t s = *state & 0xFFFF;
  if (s == 0) s = 0x951;
  for (int y = 1; y <= height - 2; ++y) {
    std::fill(field->begin() + (y + 1) * w, field->begin() + (y + 2) * w, 0);
    for (int x = 0; x < width; ++x) {
      const uint32_t bit = s & 1;
      s >>= 1;
      if (bit == 0) continue;
      s ^= 0xB400;
      const uint32_t v = (s * k) >> 16;
      const int64_t i = y * w + x;
      const struct {
        int64_t offset;
        uint32_t weight;
      } adds[] = {{0, 230},      {-1, 114},     {1, 114},      {-w, 114},    {w, 114},
                  {-w - 1, 56}, {-w + 1, 56}, {w - 1, 56}, {w + 1, 56}};
      for (const auto& a : adds) {
        if (i + a.offset < 0 || i + a.offset >= total) continue;
        (*field)[i + a.offset] = static_cast<uint16_t>((*field)[i + a.offset] + ((v * a.weight) >> 10));
      }
    }
  }
  *state = s;
}

TEST(GrainRows, NoiseFieldMatchesItsDefinition) {
  const int sizes[][2] = {{1, 4}, {2, 5}, {17, 9}, {37, 64}, {640, 64}};
  for (bool vectors : {false, true}) {
    if (!vectors) yuv::RestrictCpuFlags(0);
    for (const auto& size : sizes) {
      // 3e6 passes 2^31 after the scaling: its factor is the low 32 bits of
      // the 64-bit value, not a capped one.
      for (float strength : {0.5f, 1.0f, 1e6f, 3e6f, 5e9f}) {
        for (uint32_t seed : {0u, 2385u, 0xFFFFu}) {
          SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " strength " << strength
                                          << " state " << seed << (vectors ? "" : " portable"));
          const size_t cells = static_cast<size_t>(size[0]) * size[1];
          std::vector<uint16_t> want(cells, 0x5555), got(cells, 0x5555);
          uint32_t want_state = seed, got_state = seed;
          ReferenceNoise(strength, &want, size[0], size[1], &want_state);
          EffectImage::GenerateGrainNoise(strength, reinterpret_cast<int16_t*>(got.data()), size[0],
                                          size[1], &got_state);
          ASSERT_EQ(want, got);
          ASSERT_EQ(want_state, got_state);
        }
      }
    }
    yuv::InitCpuFlags();
  }
}

// A negative width has no cells: the field is left alone and the generator
// takes no step.
TEST(GrainRows, ANegativeWidthHasNoCells) {
  std::vector<int16_t> field(16, 0x5555);
  uint32_t state = 7;
  EffectImage::GenerateGrainNoise(1.0f, field.data(), -1, 4, &state);
  EXPECT_EQ(std::vector<int16_t>(16, 0x5555), field);
  EXPECT_EQ(7u, state);
}

// A field of fewer than three rows has no row to splat: the rows it has are
// cleared, the cells behind it (here a guard) are not touched, and the
// generator takes no step.
TEST(GrainRows, FieldsOfFewRowsKeepToTheirCells) {
  constexpr int kWidth = 5;
  constexpr int16_t kGuard = 0x5555;
  for (int height : {2, 1, 0, -3}) {
    SCOPED_TRACE(height);
    const size_t cells = static_cast<size_t>(kWidth) * std::max(height, 0);
    std::vector<int16_t> field(cells + 2 * kWidth, kGuard);
    uint32_t state = 0x12345;
    EffectImage::GenerateGrainNoise(1.0f, field.data(), kWidth, height, &state);
    std::vector<int16_t> want(cells, 0);
    want.resize(field.size(), kGuard);
    EXPECT_EQ(want, field);
    EXPECT_EQ(0x2345u, state);
  }
}

// The whole effect with and without the vector row, on a width with a tail.
TEST(GrainRows, ImageGrainSameWithoutVectors) {
  auto grain = [](bool vectors) {
    if (!vectors) yuv::RestrictCpuFlags(0);
    EffectImage image(37, 70);
    for (int i = 0; i < 37 * 70 * 4; ++i) image.data()[i] = static_cast<uint8_t>(i * 29 + (i >> 7));
    uint32_t state = 2385;
    image.Grain(&state, 0.9f);
    yuv::InitCpuFlags();
    return std::vector<uint8_t>(image.data(), image.data() + 37 * 70 * 4);
  };
  EXPECT_EQ(grain(false), grain(true));
}

}  // namespace
}  // namespace effects
