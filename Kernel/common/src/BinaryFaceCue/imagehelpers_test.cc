// The image helpers: the Hamming-distance family (agreeing with each other
// and with a bit-by-bit count), the block down-scaler's rounding and its
// empty outputs, the normaliser and the band extractors' edges.
#include "Kernel/common/src/BinaryFaceCue/imagehelpers.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <bit>
#include <random>
#include <vector>

#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"

namespace {

using vfh_test::errorOf;

class ImageHelpers : public vfh_test::BinaryFaceCueTest {};

int32 slowCount(const std::vector<uint32>& aA, const std::vector<uint32>& bA, int32 sizeA) {
  int32 d = 0;
  for (int32 i = 0; i < sizeA; ++i) {
    for (int32 bit = 0; bit < 32; ++bit) d += ((aA[static_cast<size_t>(i)] ^ bA[static_cast<size_t>(i)]) >> bit) & 1;
  }
  return d;
}

TEST_F(ImageHelpers, BitDistanceFamilyCountsExactly) {
  for (int i = 0; i < 256; ++i) EXPECT_EQ(std::popcount(static_cast<uint32>(i)), vfh_bitCountTable[i]) << i;
  std::mt19937 rng(45102);
  for (int32 size : {0, 1, 2, 3, 4, 5, 7, 8, 9, 32, 33}) {
    SCOPED_TRACE(size);
    // One guard word past the end must not be read: it differs in every bit.
    std::vector<uint32> a = vfh_test::randomWords(rng, size + 1);
    std::vector<uint32> b = vfh_test::randomWords(rng, size + 1);
    b[static_cast<size_t>(size)] = ~a[static_cast<size_t>(size)];
    const int32 want = slowCount(a, b, size);
    EXPECT_EQ(want, vfh_bitDistance(a.data(), b.data(), size));
    EXPECT_EQ(want, vfh_bitDistanceMul(a.data(), b.data(), size));
    if (size == 8) {
      EXPECT_EQ(want, vfh_bitDistance256(a.data(), b.data()));
    }
    if (size == 32) {
      EXPECT_EQ(want, vfh_bitDistance1024(a.data(), b.data()));
      EXPECT_EQ(want, vfh_bitDistance1024Wide(a.data(), b.data()));
      EXPECT_EQ(want, vfh_bitDistance32(a.data(), b.data()));
    }
  }
  std::vector<uint32> block = vfh_test::randomWords(rng, 32);
  std::vector<uint32> complement(block);
  for (uint32& w : complement) w = ~w;
  EXPECT_EQ(1024, vfh_bitDistance1024(block.data(), complement.data()));
  EXPECT_EQ(256, vfh_bitDistance256(block.data(), complement.data()));
  EXPECT_EQ(0, vfh_bitDistance(block.data(), complement.data(), -3));
}

// A count past int32: 2^26 words of 0xFFFFFFFF against 0 differ in 2^31
// bits, one more than it holds (the words mapped, not allocated: 256 MB).
TEST_F(ImageHelpers, BitDistanceRefusesACountPastInt32) {
  const int32 words = 1 << 26;
  const size_t bytes = (static_cast<size_t>(words) + 1) * 4;
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(MAP_FAILED, map);
  // Words 0, 2, 4, ... set: word i against word i + 1 differs in every bit.
  uint32* alternate = static_cast<uint32*>(map);
  for (int32 i = 0; i <= words; i += 2) alternate[i] = 0xFFFFFFFFu;
  const struct {
    const char* signature;
    int32 (*count)(const uint32*, const uint32*, int32);
  } family[] = {
      {"int32 vfh_bitDistance( const uint32* aA, const uint32* bA, int32 sizeA )", vfh_bitDistance},
      {"int32 vfh_bitDistanceMul( const uint32* aA, const uint32* bA, int32 sizeA )", vfh_bitDistanceMul},
  };
  for (const auto& f : family) {
    EXPECT_EQ(std::string(f.signature) + ":\n2147483648 differing bits do not fit int32",
              errorOf([&] { f.count(alternate, alternate + 1, words); }));
  }
  munmap(map, bytes);
}

eim_ByteImage imageOf(int32 wA, int32 hA, const std::vector<uint8>& pixelsA) {
  eim_ByteImage image;
  image.size(wA, hA);
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = pixelsA[static_cast<size_t>(i)];
  return image;
}

TEST_F(ImageHelpers, DownScaleRoundsHalvesToEven) {
  eim_ByteImage out;
  // Blocks 0,0,0,2 (0.5 -> 0) and 0,0,2,4 (1.5 -> 2); the odd column and
  // row are dropped.
  vfh_downScale(imageOf(5, 3, {0, 0, 0, 0, 9, 0, 2, 2, 4, 9, 9, 9, 9, 9, 9}), 2, out);
  ASSERT_EQ(2, out.width());
  ASSERT_EQ(1, out.height());
  EXPECT_EQ(0, out.data[0]);
  EXPECT_EQ(2, out.data[1]);
  std::mt19937 rng(7);
  eim_ByteImage in = vfh_test::randomImage(rng, 7, 5);
  vfh_downScale(in, 2, out);
  EXPECT_EQ(3, out.width());
  EXPECT_EQ(2, out.height());
  vfh_downScale(in, 1, out);
  EXPECT_TRUE(out == in);
  // A block larger than the image, or a factor past 31: an empty image.
  for (int32 factor : {4, 32, 0x7fffffff}) {
    vfh_downScale(in, factor, out);
    EXPECT_EQ(0, out.width()) << factor;
    EXPECT_EQ(0, out.height()) << factor;
  }
  const std::string sig =
      "void vfh_downScale( const eim_ByteImage& inImageA, const eim_IntRect& sectionA, int32 factorA, eim_ByteImage& "
      "outImageA ):\n";
  EXPECT_EQ(sig + "inImageA and outImageA are identical", errorOf([&] { vfh_downScale(in, 0, in); }));
  EXPECT_EQ(sig + "invalid factor", errorOf([&] { vfh_downScale(in, 0, out); }));
}

TEST_F(ImageHelpers, NormalizeAndBandEdges) {
  eim_FloatImage flat;
  flat.size(4, 3);
  flat.fill(7.0f);
  vfh_normalizeImage(flat);
  for (int32 i = 0; i < flat.size(); ++i) EXPECT_EQ(0.0f, flat.data[i]);
  eim_FloatImage two;
  two.size(2, 1);
  two.data[0] = 1.0f;
  two.data[1] = 3.0f;
  vfh_normalizeImage(two);
  EXPECT_EQ(-1.0f, two.data[0]);
  EXPECT_EQ(1.0f, two.data[1]);

  std::mt19937 rng(11);
  eim_ByteImage image = vfh_test::randomImage(rng, 40, 40);
  ets_FloatVec vec;
  vfh_bandVec(image, 20, 20, 16, 16, vec, 1.0f, 1.0f);
  EXPECT_EQ(0, vec.size());
  // The whole upper half-plane (radii up to 8 sqrt 2, below 5 / pi x 8),
  // then unit length.
  vfh_bandVec(image, 20, 20, 16, 16, vec, 0.0f, 5.0f);
  EXPECT_EQ(8 * 16, vec.size());
  float norm = 0.0f;
  for (int32 i = 0; i < vec.size(); ++i) norm += vec[i] * vec[i];
  EXPECT_NEAR(1.0f, norm, 1e-5f);
  // An odd width takes one value more per row, read on into the next row of
  // the 16 x 16 spectrum.
  vfh_bandVec(image, 20, 20, 17, 16, vec, 0.0f, 5.0f);
  EXPECT_EQ(8 * 17, vec.size());
  // An odd window keeps to the 16 x 16 spectrum.
  eim_FloatImage band;
  vfh_bandImage(image, 20, 20, 17, 17, band, 0.5f, 2.0f);
  EXPECT_EQ(16, band.width());
  EXPECT_EQ(0.0f, band.data[8 * 16 + 8]);  // zero frequency lies below the band
  EXPECT_NE("(no error)", errorOf([&] { vfh_bandVec(image, 20, 20, 12, 12, vec, 0.0f, 1.0f); }));
}

// Centres within half a window of the int32 ends overflowed the window's
// corners (UBSan; wrapped, the window came out of negative width and the
// copy refused it). Beyond the image the copy repeats its edge pixels, so
// such a window gives what a window wholly past the same edge gives. In a
// child process: before the mend the sanitizer ends it.
TEST_F(ImageHelpers, BandWindowsAtTheInt32Ends) {
  std::mt19937 rng(12);
  const eim_ByteImage image = vfh_test::randomImage(rng, 40, 40);
  const struct {
    int32 x, y;
    int32 farX, farY;  // a window past the same edges, corners well inside int32
  } cases[] = {
      {INT32_MAX, 20, 1000, 20},
      {INT32_MAX - 7, 20, 1000, 20},
      {INT32_MIN, 20, -1000, 20},
      {INT32_MIN + 7, 20, -1000, 20},
      {20, INT32_MAX, 20, 1000},
      {20, INT32_MIN, 20, -1000},
      {INT32_MIN, INT32_MAX, -1000, 1000},
  };
  // Whether the window at (xA, yA) gives what the one at (farXA, farYA) gives.
  auto sameAsFar = [&](int32 xA, int32 yA, int32 farXA, int32 farYA) {
    ets_FloatVec vec;
    ets_FloatVec farVec;
    vfh_bandVec(image, xA, yA, 16, 16, vec, 0.0f, 2.0f);
    vfh_bandVec(image, farXA, farYA, 16, 16, farVec, 0.0f, 2.0f);
    eim_FloatImage band;
    eim_FloatImage farBand;
    vfh_bandImage(image, xA, yA, 16, 16, band, 0.5f, 2.0f);
    vfh_bandImage(image, farXA, farYA, 16, 16, farBand, 0.5f, 2.0f);
    bool same = vec.size() == farVec.size() && vec.size() > 0 && band.size() == farBand.size();
    for (int32 i = 0; same && i < vec.size(); ++i) same = vec[i] == farVec[i];
    for (int32 i = 0; same && i < band.size(); ++i) same = band.data[i] == farBand.data[i];
    return same;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EXIT(exit(sameAsFar(c.x, c.y, c.farX, c.farY) ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
