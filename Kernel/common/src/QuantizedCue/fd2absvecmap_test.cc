// The Fourier amplitude map: band lengths, unit length and the unscaled
// zero result, sizes refused before the image is loaded (output kept), the
// band limits taken with this library's 1/pi, the stored form and copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Operator/testing/op_test_util.h"
#include "Kernel/common/src/QuantizedCue/elementmaps.h"
#include "Kernel/common/src/QuantizedCue/fd2absvecmap.h"
#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"

namespace {

using vop_test::grayValues;
using vop_test::lengthOf;
using vqc_test::errorOf;
using vqc_test::formOf;
using vqc_test::valuesOf;
using vqc_test::vecOf;

class QuantizedCueFourierMap : public vqc_test::QuantizedCueTest {};

vqc_Fd2AbsVecMap mapOf(int32 widthA, float fMinA, float fMaxA) {
  vqc_Fd2AbsVecMap map;
  map.widthE = widthA;
  map.fMinE = fMinA;
  map.fMaxE = fMaxA;
  return map;
}

TEST_F(QuantizedCueFourierMap, HalfDiscLengthsAndUnitLength) {
  const vqc_Fd2AbsVecMap map;
  // The upper-half pixels closer than w/2 to the centre.
  const int32 cases[][2] = {{64, 19}, {256, 89}, {1024, 381}, {4096, 1571}};
  for (const auto& c : cases) {
    const ets_FloatVec out = map.map(grayValues(c[0], 5));
    EXPECT_EQ(c[1], out.size()) << c[0];
    EXPECT_NEAR(1.0, lengthOf(out), 1e-6) << c[0];
  }
  // A constant image: all amplitude at the zero frequency, which lies in
  // the centre row; the zeros stay unscaled.
  ets_FloatVec ones;
  ones.size(1024);
  ones.fill(1.0f);
  const ets_FloatVec flat = map.map(ones);
  ASSERT_EQ(381, flat.size());
  EXPECT_EQ(std::vector<float>(381, 0.0f), valuesOf(flat));
  // Equal limits: an empty band, and an empty output.
  ets_FloatVec out = vecOf({1, 2});
  mapOf(-1, 1.5f, 1.5f).map(grayValues(256, 1), out);
  EXPECT_EQ(0, out.size());
  // A band: only radii in [cx / 4, cx / 2) for f in [pi / 4, pi / 2).
  const ets_FloatVec ring = mapOf(16, 0.78539819f, 1.57079637f).map(grayValues(256, 3));
  EXPECT_EQ(16, ring.size());
  EXPECT_NEAR(1.0, lengthOf(ring), 1e-6);
  // Adding a constant or a positive factor leaves the vector nearly alone.
  ets_FloatVec shifted = grayValues(1024, 9);
  for (int32 i = 0; i < shifted.size(); ++i) shifted[i] = shifted[i] * 3 + 100;
  const ets_FloatVec a = map.map(grayValues(1024, 9));
  const ets_FloatVec b = map.map(shifted);
  for (int32 i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-4) << i;
  // So does a factor that takes the amplitudes of stripes beyond float.
  ets_FloatVec stripes;
  stripes.size(1024);
  for (int32 i = 0; i < stripes.size(); ++i) stripes[i] = i % 3 == 0 ? 0.0f : 1.0f;
  const ets_FloatVec plain = map.map(stripes);
  stripes *= 3e38f;
  const ets_FloatVec huge = map.map(stripes);
  for (int32 i = 0; i < plain.size(); ++i) EXPECT_NEAR(plain[i], huge[i], 1e-5) << i;
}

TEST_F(QuantizedCueFourierMap, RefusesSizesOutsideTheImage) {
  const std::string sig =
      "const ets_VectorMap& vqc_Fd2AbsVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\n";
  const struct {
    int32 width, n;
    std::string message;
  } cases[] = {
      {0, 64, sig + "width 0 is neither -1 nor above 0"},
      {-2, 64, sig + "width -2 is neither -1 nor above 0"},
      {-1, 63, sig + "63 input values are no 8 x 8 image"},
      {-1, 0, "transformXXX : image width < 8: not implemented"},
      {8, 60, sig + "60 input values are no 8 x 7 image"},
      {-1, 100, "width : width is not a power of 2 : 10"},
      {-1, 36, "transformXXX : image width < 8: not implemented"},
      {32, 2048,
       "void egc_FFT2D::imageTrafo( const eim_Image& inImageA, eim_Image& outImageA, bool reverseA ) const: ( "
       "inImageA.width() = 32 ) != ( inImageA.height() = 64 )"},
  };
  for (const auto& c : cases) {
    ets_FloatVec out = vecOf({7});
    const std::string message = errorOf([&] { mapOf(c.width, 0, 3).map(grayValues(c.n, 1), out); });
    EXPECT_NE(std::string::npos, message.find(c.message)) << message;
    EXPECT_EQ(std::vector<float>{7}, valuesOf(out)) << c.width << " " << c.n;
  }
}

TEST_F(QuantizedCueFourierMap, BandLimitsTakeThisLibrarysReciprocalOfPi) {
  // On a 512 x 512 image the limit 3.5966773 lands on radius 293.08362
  // (four pixels of the upper half) with the operator library's 1/pi but
  // just above it with this library's, which keeps those four.
  const ets_FloatVec in = grayValues(512 * 512, 11);
  const ets_FloatVec own = mapOf(-1, 0, 3.5966773f).map(in);
  vop_Fd2AbsVecMap other;
  other.readFromString("vop_Fd2AbsVecMap 1.00\nf min = 0\nf max = 3.5966773\n");
  EXPECT_EQ(other.map(in).size() + 4, own.size());
}

TEST_F(QuantizedCueFourierMap, StoredFormAndCopies) {
  vqc_Fd2AbsVecMap map;
  EXPECT_EQ("vqc_Fd2AbsVecMap 1.00\nf min = 0\nf max = 3.14159\n", formOf(map));
  // Without its line the width keeps the reader's value.
  map.widthE = 16;
  vqc_test::readFrom("vqc_Fd2AbsVecMap 1.00\nf min = 0.5\nf max = 2\n", map);
  EXPECT_EQ(16, map.widthE);
  EXPECT_EQ(0.5f, map.fMinE);
  EXPECT_EQ("vqc_Fd2AbsVecMap 1.00\nwidth = 16\nf min = 0.5\nf max = 2\n", formOf(map));
  EXPECT_NE(std::string::npos,
            errorOf([&] { vqc_test::readFrom("vqc_Fd2AbsVecMap 1.01\nf min = 0\nf max = 2\n", map); }).find("version number '101'"));

  // A copy takes the fields, not the work storage of the last call.
  const ets_FloatVec in = grayValues(256, 4);
  const ets_FloatVec before = map.map(in);
  vqc_Fd2AbsVecMap copy(map);
  EXPECT_EQ(16, copy.widthE);
  EXPECT_EQ(valuesOf(before), valuesOf(copy.map(in)));
  vqc_Fd2AbsVecMap assigned;
  static_cast<ebs_Object&>(assigned) = static_cast<const ebs_Object&>(map);
  EXPECT_EQ(formOf(map), formOf(assigned));
  EXPECT_EQ("ebs_Object& vqc_Fd2AbsVecMap::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vqc_ScaleVecMap&' into 'vqc_Fd2AbsVecMap&'",
            errorOf([&] { assigned = static_cast<const ebs_Object&>(vqc_ScaleVecMap(2)); }));
}

}  // namespace
