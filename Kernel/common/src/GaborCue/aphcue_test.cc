/*
 * Runs amplitude-and-phase jets, and the amplitude-only jets derived from them, through
 * comparison, normalising, shifting, merging and stream reading and writing. The cases start from
 * a deterministic 40-entry jet, change single amplitudes, phases or parameters, and compare
 * results with values that follow from the arithmetic. Failures are checked as text: errorOf
 * yields the message of the thrown error, and a plain "(no error)" comparison is used where just
 * the refusal matters. Jets are compared by their entries or their written form, because
 * operator== looks at the class alone.
 */
#include "Kernel/common/src/GaborCue/aphcue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/GaborCue/abscue.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/VisualCue/floatcue.h"

namespace {

using egc_test::err;
using egc_test::errorOf;
using egc_test::family5x8;
using egc_test::formOf;
using egc_test::jet;
using egc_test::readFrom;

class APhCueTest : public egc_test::GaborCueTest {};

// Amplitudes cycle through 13 steps from 0.1 to 0.46, so none is zero. The phase code wraps modulo
// 65536. A sizeA below 40 gives a jet shorter than its parameters' kernel count, which is allowed;
// a longer one is refused by the operations that read wave vectors.
egc_APhCue sampleJet(int32 sizeA = 40, uint32 seedA = 1) {
  egc_GaborParam p = family5x8();
  egc_APhCue cue;
  cue.gaborParamE = p;
  cue.size(sizeA);
  for (int32 i = 0; i < sizeA; ++i) {
    cue[i] = ebs_AbsPhase(0.1f + 0.03f * static_cast<float>((i * seedA) % 13), ebs_Phase(static_cast<uint16>(i * 7919u * seedA)));
  }
  return cue;
}

TEST_F(APhCueTest, SimilarityOfJets) {
  egc_APhCue a = sampleJet();
  a.normalize();
  EXPECT_NEAR(1.0f, a.absEnergy(), 1e-6);
  EXPECT_NEAR(1.0f, a.sim(a), 1e-6);
  egc_AbsCue amplitudes;
  // The cast selects the assignment from ebs_Object, which converts between the two jet classes.
  amplitudes = static_cast<const ebs_Object&>(a);
  EXPECT_EQ(40, amplitudes.size());
  EXPECT_TRUE(amplitudes.gaborParamE == a.gaborParamE);
  egc_APhCue b = sampleJet(40, 3);
  EXPECT_FLOAT_EQ(a.sim(b), b.sim(a));
  // egc_APhCue::sim hands an amplitude jet over to egc_AbsCue::sim with the operands swapped, so
  // both orders must agree.
  EXPECT_FLOAT_EQ(a.sim(amplitudes), amplitudes.sim(a));
  EXPECT_FLOAT_EQ(a.sim(amplitudes), a.sim(a));
  // Entries are ignored by the equality.
  EXPECT_TRUE(a == b);

  EXPECT_EQ(err("float egc_APhCue::sim( const evc_Cue& cueA ) const: cannot compare egc_APhCue to evc_FloatCue"),
            errorOf([&] { a.sim(evc_FloatCue()); }));
  egc_APhCue shorter = sampleJet(32);
  EXPECT_EQ(err("float egc_AbsCue::sim( const evc_APhCue& cueA ) const: *this (40) and cueA (32) differ in size"),
            errorOf([&] { amplitudes.sim(shorter); }));
  // The size check is one-sided: sim and disp refuse a partner shorter than *this, while a longer
  // one is read over the first entries.
  EXPECT_NE("(no error)", errorOf([&] { a.sim(shorter); }));
  ets_Float2DVec d;
  EXPECT_NE("(no error)", errorOf([&] { a.disp(shorter, d); }));
}

// Products of large amplitudes of both signs (a stored jet may hold them)
// summed inf - inf to NaN in float; in double they cancel to the 38 unit
// products of the other kernels.
TEST_F(APhCueTest, DotProductsOfOverflowingAmplitudes) {
  egc_APhCue a = sampleJet();
  egc_APhCue b = sampleJet();
  for (int32 i = 0; i < 40; ++i) a[i].abs = b[i].abs = 1.0f;
  // The products 1e40 and -1e40 exceed the float range. They sit at the front so that, summed in
  // index order, they cancel before the ones are added; a 1 added to 1e40 would be lost even in
  // double.
  a[0].abs = b[0].abs = b[1].abs = 1e20f;
  a[1].abs = -1e20f;
  egc_AbsCue amplitudes;
  amplitudes = static_cast<const ebs_Object&>(a);
  const struct {
    const char* name;
    float value;
  } rows[] = {
      {"absDot", a.absDot(b)},
      {"sim", a.sim(b)},
      {"sim of an amplitude jet", b.sim(amplitudes)},
      {"amplitude jet's sim", amplitudes.sim(b)},
  };
  for (const auto& row : rows) EXPECT_EQ(38.0f, row.value) << row.name;
}

TEST_F(APhCueTest, AbsSimAndNormalizeEdges) {
  egc_APhCue a = sampleJet();
  egc_APhCue zero = sampleJet();
  for (int32 i = 0; i < 40; ++i) zero[i].abs = 0;
  // A zero energy is not treated as underflow, which needs both energies above 0; the zero root
  // then gives 0 instead of a division by zero.
  EXPECT_EQ(0.0f, a.absSim(zero, 0, 40));
  // An empty range returns 0 before the bounds are looked at.
  EXPECT_EQ(0.0f, a.absSim(a, 5, 0));
  EXPECT_NEAR(1.0f, a.absSim(a, 8, 16), 1e-6);
  // With zero energy the scale factor is 1, so the amplitudes stay 0 and do not become NaN.
  zero.normalize();
  EXPECT_EQ(0.0f, zero.absEnergy());
  // Amplitudes whose float energy overflows still normalise (they were zeroed).
  egc_APhCue huge = sampleJet();
  for (int32 i = 0; i < 40; ++i) huge[i].abs = a[i].abs * 1e30f;
  huge.normalize();
  EXPECT_NEAR(1.0f, huge.absEnergy(), 1e-5);
  EXPECT_NE("(no error)", errorOf([&] { a.absSim(a, 30, 20); }));
  // Matching jets of large or tiny amplitudes correlate to 1 (the float
  // product of the energies overflowed or underflowed: 0, or NaN).
  for (float scale : {1e10f, 1e-11f, 1e20f, 1e-15f}) {
    // The energy of the unscaled jet is about 3.6. Scaled by 1e10 it is 3.6e20, which fits a
    // float, but its square does not; by 1e20 the sums themselves overflow. By 1e-11 the product
    // is about 1e-43, below the smallest normal float, and by 1e-15 it is 0.
    SCOPED_TRACE(scale);
    egc_APhCue scaled = sampleJet();
    for (int32 i = 0; i < 40; ++i) scaled[i].abs = a[i].abs * scale;
    EXPECT_NEAR(1.0f, scaled.absSim(scaled, 0, 40), 1e-5);
    EXPECT_NEAR(1.0f, scaled.absSim(a, 0, 40), 1e-5);
  }
}

// d from disp is phase(a) - phase(b) ~ k.x d.x - k.y d.y: shifting b by d
// brings b to a.
TEST_F(APhCueTest, DispAndShiftAgreeOnTheSign) {
  egc_APhCue a = sampleJet();
  egc_APhCue b = a;
  // The phases of b change by -1.25 k.x - 0.75 k.y, so phase(a) - phase(b) is 1.25 k.x + 0.75 k.y,
  // which is d = (1.25, -0.75).
  b.shift(ets_Float2DVec(-1.25f, 0.75f));
  ets_Float2DVec d;
  a.disp(b, d);
  EXPECT_NEAR(1.25f, d.x, 0.01);
  EXPECT_NEAR(-0.75f, d.y, 0.01);
  b.shift(d);
  for (int32 i = 0; i < 40; ++i) {
    // The int16 cast wraps the difference to the shorter way round: codes 5 and 65530 differ by
    // 11. 65536 codes make a full turn, so 40 is about 0.2 degrees.
    EXPECT_LE(std::abs(static_cast<int16>(b[i].phase.code - a[i].phase.code)), 40) << i;
  }
  // d still holds the previous estimate here, so the zero shows that disp overwrites it.
  egc_APhCue tiny = sampleJet(1);
  EXPECT_EQ(0.0f, tiny.disp(tiny, d));
  EXPECT_EQ(0.0f, d.x);
}

TEST_F(APhCueTest, CombineByPhaseShift) {
  egc_APhCue a = sampleJet();
  egc_APhCue before = a;
  // The partner is passed by value, so merging a jet with itself works on a separate copy while a
  // is rewritten.
  EXPECT_EQ(0.0f, a.combineByPhaseShift(a));
  EXPECT_NEAR(1.0f, a.absEnergy(), 1e-5);
  before.normalize();
  for (int32 i = 0; i < 40; ++i) {
    EXPECT_NEAR(before[i].abs, a[i].abs, 1e-3);
    EXPECT_LE(std::abs(static_cast<int16>(before[i].phase.code - a[i].phase.code)), 4);
  }
  // Two copies 2 px apart meet in the middle.
  egc_APhCue b = before;
  b.shift(ets_Float2DVec(2.0f, 0.0f));
  // The result is the length of the halved displacement: 2 px apart, each jet moves 1 px.
  EXPECT_NEAR(1.0f, b.combineByPhaseShift(before), 0.01);

  // Amplitudes near the float limit overflowed the sum of the entries: the
  // merged jet was NaN.
  egc_APhCue huge = before;
  float largest = 0.0f;
  for (int32 i = 0; i < 40; ++i) largest = std::max(largest, before[i].abs);
  // The largest amplitude becomes 3.3e38, just inside the float range, while twice that is not.
  // The factor itself exceeds the float range, so it has to stay in double.
  for (int32 i = 0; i < 40; ++i) huge[i].abs = static_cast<float>(before[i].abs * (3.3e38 / largest));
  EXPECT_EQ(0.0f, huge.combineByPhaseShift(huge));
  for (int32 i = 0; i < 40; ++i) EXPECT_NEAR(before[i].abs, huge[i].abs, 1e-3) << i;

  // Merging needs equal sizes, unlike sim, which accepts a longer partner.
  egc_APhCue shorter = sampleJet(32);
  EXPECT_EQ(err("float egc_APhCue::combineByPhaseShift( egc_APhCue ) :the 2 aPhCues have different size: 32 versus "
                "40"),
            errorOf([&] { a.combineByPhaseShift(shorter); }));
}

// A jet read from a stream may claim more entries than its parameters hold.
TEST_F(APhCueTest, JetsLongerThanTheirFamilyAreRefused) {
  egc_APhCue a = sampleJet();
  // Only the parameters are replaced, by 2 levels of 2 directions; the 40 entries stay.
  a.gaborParamE.init(2, 2, 1, 0.5, 6, 2);
  ets_Float2DVec d;
  EXPECT_EQ(err("float egc_APhCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const:\nthe jet has 40 entries "
                "but its parameters only 4 kernels"),
            errorOf([&] { a.disp(a, d); }));
  EXPECT_NE("(no error)", errorOf([&] { a.shift(d); }));
  const std::string focusSig =
      "float egc_APhCue::dispFocus( const egc_APhCue& cueA, int32 beginA, int32 countA, ets_Float2DVec& dispA ) "
      "const:\n";
  EXPECT_EQ(err(focusSig + "kernels 0 .. 39 but its parameters only 4 kernels"),
            errorOf([&] { a.dispFocus(a, 0, 40, d); }));
  // Kernels 3 and 4 straddle the end of the 4 kernels (0 to 3): one valid index does not save the
  // range.
  EXPECT_EQ(err(focusSig + "kernels 3 .. 4 but its parameters only 4 kernels"),
            errorOf([&] { a.dispFocus(a, 3, 2, d); }));
  // A range within the kernels reads nothing beyond them: compared.
  EXPECT_NEAR(1.0f, a.dispFocus(a, 0, 4, d), 1e-6);
  EXPECT_EQ(0.0f, d.x);
}

TEST_F(APhCueTest, StoredForms) {
  egc_GaborParam p;
  p.init(1, 2, 1.5, 0.5, 6.25, 2);
  // Code 16384 is a quarter turn, written as 0.5PI; 0x8000 is half a turn, written as -1PI.
  egc_APhCue a = jet(p, {0.25f, 1.0f}, {16384, 0x8000});
  std::string text = formOf(a);
  EXPECT_EQ("egc_APhCue gabor param ref = egc_GaborParam egc_GaborParam version = 1.00\nlevels =     1\n"
            "directions = 2\nmaximum =    1.5\nfactor =     0.5\nsigma =      6.25\nprecision =  2\n\nsize = 2\n"
            "0.25 exp( 0.5PI i )  1 exp( -1PI i )  \n",
            text);
  egc_APhCue back;
  readFrom(back, text);
  ASSERT_EQ(2, back.size());
  EXPECT_EQ(0x8000, back[1].phase.code);
  EXPECT_EQ(0.25f, back[0].abs);
  // "1PI" is half a turn as well.
  std::string positive = text;
  positive.replace(positive.find("-1PI"), 4, "1PI");
  readFrom(back, positive);
  EXPECT_EQ(0x8000, back[1].phase.code);
  readFrom(back, formOf(a, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(formOf(a, esm_IO_BINARY), formOf(back, esm_IO_BINARY));
  // Forms cut inside the entries are refused and leave the jet as it was.
  egc_AbsCue amplitudes;
  amplitudes = static_cast<const ebs_Object&>(a);
  // This jet differs from the stored one in parameters, size and entries, so taking over any one
  // of them before the failure would show.
  egc_APhCue kept = jet(family5x8(), {0.5f}, {7});
  egc_AbsCue keptAmplitudes;
  keptAmplitudes = static_cast<const ebs_Object&>(kept);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(type == esm_IO_ASCII ? "text" : "binary");
    std::string form = formOf(a, type);
    back = kept;
    EXPECT_NE("(no error)", errorOf([&] { readFrom(back, form.substr(0, form.size() - 8), type); }));
    EXPECT_EQ(formOf(kept, type), formOf(back, type));
    form = formOf(amplitudes, type);
    egc_AbsCue backAmplitudes(keptAmplitudes);
    EXPECT_NE("(no error)", errorOf([&] { readFrom(backAmplitudes, form.substr(0, form.size() - 4), type); }));
    EXPECT_EQ(formOf(keptAmplitudes, type), formOf(backAmplitudes, type));
  }

  egc_APhCue empty;
  empty.gaborParamE = p;
  empty.size(0);
  EXPECT_NE(std::string::npos, formOf(empty).find("\nsize = 0\n\n"));
  // A count beyond the stream is refused before anything is allocated.
  std::string huge = text;
  // The count is checked against the stream before the entry array is sized.
  huge.replace(huge.find("size = 2"), 8, "size = 2000000000");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, huge); }));
}

TEST_F(APhCueTest, AmplitudeJet) {
  egc_AbsCue a;
  a.gaborParamE = family5x8();
  a.size(3);
  a[0] = 3;
  a[1] = 4;
  a[2] = 0;
  // The norm of (3, 4, 0) is 5, which gives 0.6, 0.8 and 0.
  a.normalize();
  EXPECT_FLOAT_EQ(0.6f, a[0]);
  EXPECT_NEAR(1.0f, a.sim(a), 1e-6);
  egc_AbsCue zero;
  zero.size(2);
  zero[0] = zero[1] = 0;
  zero.normalize();
  EXPECT_EQ(0.0f, zero[1]);
  // Amplitudes whose float energy overflows still normalise (they were zeroed).
  egc_AbsCue huge;
  huge.size(2);
  huge[0] = 3e30f;
  huge[1] = 4e30f;
  huge.normalize();
  EXPECT_FLOAT_EQ(0.6f, huge[0]);
  EXPECT_FLOAT_EQ(0.8f, huge[1]);
  EXPECT_EQ(err("float egc_AbsCue::sim( const evc_Cue& cueA ) const: cannot compare egc_AbsCue to evc_FloatCue"),
            errorOf([&] { a.sim(evc_FloatCue()); }));
  EXPECT_EQ(err("ebs_Object& egc_AbsCue::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_FloatCue&' into 'egc_AbsCue&'"),
            errorOf([&] { a = static_cast<const ebs_Object&>(evc_FloatCue()); }));
  // The refused assignment must leave the jet with its 3 entries.
  EXPECT_EQ(3, a.size());
  egc_AbsCue back;
  readFrom(back, formOf(a, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(formOf(a, esm_IO_BINARY), formOf(back, esm_IO_BINARY));
  EXPECT_EQ(0.6f, back[0]);
  EXPECT_NE(std::string::npos, formOf(a).find("\nsize = 3\n0.6 0.8 0 \n"));
}

}  // namespace
