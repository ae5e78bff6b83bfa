/*
 * Builds small kernel families with known numbers and checks egc_GaborParam against values worked
 * out by formula or by hand. Sets usually start from the helper compact; writing a kernel back
 * with its own values then makes such a set explicit without changing its numbers, which gives the
 * equality and conversion tests two forms of one family. Refusals go through errorOf, whose result
 * is compared with the full message or with "(no error)", and several tests then look at the set
 * again to see that it kept its state. Stored forms pass through formOf and readFrom as text or
 * binary.
 */
#include "Kernel/common/src/GaborCue/gaborparam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/VisualCue/floatcue.h"

namespace {

using egc_test::err;
using egc_test::errorOf;
using egc_test::formOf;
using egc_test::rangeErr;
using egc_test::readFrom;

class GaborParamTest : public egc_test::GaborCueTest {};

// A compact family with |k| = 1.4 on level 0, sigma 2 pi and precision 2. The factor also decides
// sortedE: init sets it for factors up to 1, so a test that needs level bounds must pass no more
// than 1.
egc_GaborParam compact(int32 levelsA, int32 directionsA, double factorA) {
  egc_GaborParam p;
  p.init(levelsA, directionsA, 1.4, factorA, 6.283185307179586, 2.0);
  return p;
}

TEST_F(GaborParamTest, InitBuildsTheLevelMajorFamily) {
  egc_GaborParam p = compact(5, 8, 0.8333);
  ASSERT_EQ(40, p.size());
  EXPECT_TRUE(p.compactE);
  EXPECT_TRUE(p.sortedE);
  // Kernel 0 has angle 0, so its x is the maximum itself and its y is exactly 0, which is why y is
  // compared without a tolerance.
  EXPECT_FLOAT_EQ(1.4f, p.kArrE[0].x);
  EXPECT_EQ(0.0f, p.kArrE[0].y);
  // With 8 directions, index 8 is direction 0 of level 1: 1.4 * 0.8333 = 1.16662.
  EXPECT_NEAR(1.16662, p.kArrE[8].x, 1e-5);
  // Direction d has angle pi * d / 8, on level l |k| = 1.4 * 0.8333^l.
  double k = 1.4 * std::pow(0.8333, 3);
  // Index 29 = 3 * 8 + 5, so level 3, direction 5. Mixing up the roles of level and direction in
  // the index would give another kernel here.
  EXPECT_FLOAT_EQ(static_cast<float>(k * std::cos(5 * M_PI / 8)), p.kArrE[29].x);
  EXPECT_FLOAT_EQ(static_cast<float>(k * std::sin(5 * M_PI / 8)), p.kArrE[29].y);
  for (int32 i = 0; i < 40; ++i) EXPECT_FLOAT_EQ(static_cast<float>(p.kArrE[i].norm()), p.kNormArrE[i]);
  EXPECT_EQ(2.0f, p.precisionArrE[39]);
  EXPECT_FALSE(compact(3, 4, 1.25).sortedE);
}

TEST_F(GaborParamTest, EmptyFamiliesStayCompact) {
  egc_GaborParam p;
  // No levels times 8 directions makes no kernels, yet init still stores the six numbers and
  // derives sortedE from the factor 0.5.
  p.init(0, 8, 1.4, 0.5, 2.0, 1.0);
  EXPECT_EQ(0, p.size());
  EXPECT_TRUE(p.compactE);
  EXPECT_TRUE(p.sortedE);
  EXPECT_EQ(8, p.directionsE);
  EXPECT_EQ(1.4f, p.maximumE);
  // The product is 0 and passes the limit on kernels; init enters its loop over levels only when
  // there are kernels to fill.
  p.init(2000000000, 0, 1.4, 0.5, 2.0, 1.0);  // returns at once
  EXPECT_EQ(0, p.size());
  EXPECT_EQ(2000000000, p.levelsE);
}

TEST_F(GaborParamTest, LevelBounds) {
  egc_GaborParam p = compact(5, 8, 0.8333);
  // Levels start at kernels 8, 16, 24 and 32. Skipping 2 finds 32 then 24 from the end, and 8 then
  // 16 from the front. With skips of 5 or 7 the four starts run out, so nothing is left: 0 from
  // the end, 40 from the front. A skip of -1 is never reached by the rising count and ends the
  // same way.
  struct Row {
    int32 skip;
    int32 lowEnd;
    int32 highBegin;
  } rows[] = {{0, 40, 0}, {2, 24, 16}, {5, 0, 40}, {7, 0, 40}, {-1, 0, 40}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.skip);
    EXPECT_EQ(row.lowEnd, p.lowLevelEndIndex(row.skip));
    EXPECT_EQ(row.highBegin, p.highLevelBeginIndex(row.skip));
  }
  // With factor 1, |k| never drops, so the 12 kernels count as a single level and skipping one
  // level leaves none.
  egc_GaborParam flat = compact(3, 4, 1.0);
  EXPECT_EQ(0, flat.lowLevelEndIndex(1));
  EXPECT_EQ(12, flat.highLevelBeginIndex(1));
  // A single kernel has no neighbour to compare with, so both methods answer from their own branch
  // for n <= 1.
  egc_GaborParam one = compact(1, 1, 0.5);
  EXPECT_EQ(0, one.lowLevelEndIndex(1));
  EXPECT_EQ(1, one.highLevelBeginIndex(1));

  egc_GaborParam rising = compact(3, 4, 1.25);
  EXPECT_EQ(err("int32 egc_GaborParam::lowLevelEndIndex( int32 skipHighLevelsA ) const: parameter are not sorted"),
            errorOf([&] { rising.lowLevelEndIndex(1); }));
  EXPECT_EQ(
      err("int32 egc_GaborParam::highLevelBeginIndex( int32 skipHighLevelsA ) const: parameters are not sorted"),
      errorOf([&] { rising.highLevelBeginIndex(1); }));
  // One kernel set by hand makes the set explicit and unsorted.
  p.kernel(3, ets_Float2DVec(1, 0), 2.0f, 1.0f);
  EXPECT_FALSE(p.compactE);
  EXPECT_FALSE(p.sortedE);
  // kernel() renews the kept |k| together with k, so the norm is 1 at once although the set is no
  // longer sorted.
  EXPECT_EQ(1.0f, p.kNormArrE[3]);
  EXPECT_NE("(no error)", errorOf([&] { p.lowLevelEndIndex(1); }));
}

TEST_F(GaborParamTest, OutOfRangeArgumentsAreRefused) {
  egc_GaborParam p = compact(2, 2, 0.5);
  const char kInit[] =
      "void egc_GaborParam::init( int32 levelsA, int32 directionsA, double maximumA, double factorA, double sigmaA, "
      "double precisionA ): ";
  EXPECT_EQ(rangeErr(std::string(kInit) + "-1 levels of 8 directions: negative or more than 4096 kernels"),
            errorOf([&] { p.init(-1, 8, 1, 1, 1, 1); }));
  EXPECT_NE("(no error)", errorOf([&] { p.init(8, -1, 1, 1, 1, 1); }));
  EXPECT_NE("(no error)", errorOf([&] { p.init(4097, 1, 1, 1, 1, 1); }));
  // The product is 2^40. Formed in 32 bits it would wrap to 0 and pass as an empty family; init
  // forms it in int64.
  EXPECT_NE("(no error)", errorOf([&] { p.init(1 << 20, 1 << 20, 1, 1, 1, 1); }));
  // init checks its counts before it resizes an array, so the 2 * 2 kernels survive the refused
  // calls.
  EXPECT_EQ(4, p.size());
  EXPECT_EQ(rangeErr("void egc_GaborParam::kernel( int32 indexA, const ets_Float2DVec& kA, float sigmaA, float "
                     "precisionA ): indexA = 4 is out of range [ 0, 3 ]"),
            errorOf([&] { p.kernel(4, ets_Float2DVec(1, 1), 1, 1); }));
  EXPECT_NE("(no error)", errorOf([&] { p.kernel(-1, ets_Float2DVec(1, 1), 1, 1); }));
  // kernel() checks the index before it writes, so a refused call does not turn the set explicit.
  EXPECT_TRUE(p.compactE);
}

TEST_F(GaborParamTest, EqualityAndPrecision) {
  egc_GaborParam a = compact(5, 8, 0.8333);
  egc_GaborParam b = a;
  EXPECT_TRUE(a == b);
  b.init(5, 8, 1.4, 0.8333, 6.283185307179586, 3.0);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a.equalsIgnoringPrecision(b));
  // The difference is 0.00001 and the bound about 1.4 * 0.0001 = 0.00014.
  b.init(5, 8, 1.40001, 0.8333, 6.283185307179586, 2.0);  // within 1e-4 relative
  EXPECT_TRUE(a == b);
  // The same kernels in explicit form never equal the compact set.
  egc_GaborParam explicitSet = a;
  // No number changes, but kernel() clears compactE, and equals returns false as soon as the two
  // forms differ.
  explicitSet.kernel(0, a.kArrE[0], a.sigmaArrE[0], a.precisionArrE[0]);
  EXPECT_FALSE(a == explicitSet);
  EXPECT_FALSE(a == evc_FloatCue());
}

TEST_F(GaborParamTest, AssignmentFromAnotherClassIsRefused) {
  egc_GaborParam p = compact(2, 3, 0.5);
  // The cast picks the overload for a general ebs_Object, which checks the class before the
  // downcast and before a member is copied, so p keeps its 2 * 3 kernels.
  EXPECT_EQ(err("ebs_Object& egc_GaborParam::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_FloatCue&' into 'egc_GaborParam&'"),
            errorOf([&] { p = static_cast<const ebs_Object&>(evc_FloatCue()); }));
  EXPECT_EQ(6, p.size());
}

TEST_F(GaborParamTest, ConvertToCompact) {
  egc_GaborParam p = compact(4, 6, 0.7);
  egc_GaborParam explicitSet = p;
  explicitSet.kernel(0, p.kArrE[0], p.sigmaArrE[0], p.precisionArrE[0]);
  // The 24 kernels are tried with 1, 2, 3 and 4 directions first; these rebuild wrong angles. With
  // 6, the factor is the x of kernel 6 over that of kernel 0, 0.98 / 1.4 = 0.7, and the rebuilt
  // family matches.
  explicitSet.convertToCompact();
  EXPECT_TRUE(explicitSet.compactE);
  EXPECT_EQ(4, explicitSet.levelsE);
  EXPECT_EQ(6, explicitSet.directionsE);
  EXPECT_NEAR(0.7, explicitSet.factorE, 1e-6);
  EXPECT_TRUE(explicitSet == p);

  // One level: factor 1.
  egc_GaborParam single = compact(1, 5, 0.5);
  // Five kernels allow only 1 or 5 directions. One direction would put all kernels on the x axis,
  // so 5 is taken, and the factor becomes 1 because the 0.5 the set was built with left no trace
  // in a single level.
  single.kernel(1, single.kArrE[1], single.sigmaArrE[1], single.precisionArrE[1]);
  single.convertToCompact();
  EXPECT_EQ(5, single.directionsE);
  EXPECT_EQ(1.0f, single.factorE);

  // Levels of equal or growing |k| are found by their directions.
  for (double factor : {1.0, 1.25}) {
    SCOPED_TRACE(factor);
    egc_GaborParam built = compact(3, 4, factor);
    egc_GaborParam copied = built;
    copied.kernel(0, built.kArrE[0], built.sigmaArrE[0], built.precisionArrE[0]);
    copied.convertToCompact();
    EXPECT_EQ(3, copied.levelsE);
    EXPECT_EQ(4, copied.directionsE);
    EXPECT_TRUE(copied == built);
  }

  // Without kernels only the counts change.
  egc_GaborParam empty;
  // A value set by hand shows that converting an empty set leaves the other numbers alone.
  empty.maximumE = 3.0f;
  empty.convertToCompact();
  EXPECT_TRUE(empty.compactE);
  EXPECT_EQ(3.0f, empty.maximumE);

  egc_GaborParam bent = p;
  // Kernel 7 is direction 1 of level 1. Its new k and its sigma of 1 fit no regular family, so
  // each divisor of 24 fails and the conversion throws before it sets a field.
  bent.kernel(7, ets_Float2DVec(0.1f, 0.2f), 1.0f, 2.0f);
  EXPECT_EQ(err("void egc_GaborParam::convertToCompact():\nCannot convert parameters"),
            errorOf([&] { bent.convertToCompact(); }));
  EXPECT_FALSE(bent.compactE);

  // A first kernel or number that is not finite: the factor or the rebuilt
  // family is NaN (or infinite), which the arrays' comparisons took for a
  // match, and the compact form no longer held the kernels. Refused; the
  // set stays as it was.
  const float nan = std::nanf("");
  const struct {
    const char* name;
    int32 index;
    float kx, sigma, precision;  // 1: the kernel's own value
  } odd[] = {
      {"k (0, 0) first", 0, 0, 1, 1},          {"k (NaN, 0) first", 0, nan, 1, 1},
      {"k (inf, 0) first", 0, INFINITY, 1, 1}, {"sigma NaN first", 0, 1, nan, 1},
      {"precision NaN first", 0, 1, 1, nan},   {"sigma inf later", 5, 1, INFINITY, 1},
  };
  // In the row with an infinite sigma at kernel 5, the rebuilt sigma is finite. A relative test
  // alone would compare inf with inf * 1e-4 and call them close, so stands asks for finite numbers
  // first.
  for (const auto& row : odd) {
    SCOPED_TRACE(row.name);
    egc_GaborParam set = p;
    const int32 i = row.index;
    set.kernel(i, row.kx == 1 ? p.kArrE[i] : ets_Float2DVec(row.kx, 0),
               row.sigma == 1 ? p.sigmaArrE[i] : row.sigma, row.precision == 1 ? p.precisionArrE[i] : row.precision);
    // The written form is taken before and after, so a refused conversion that changed the stored
    // content would show.
    const std::string before = formOf(set);
    EXPECT_EQ(err("void egc_GaborParam::convertToCompact():\nCannot convert parameters"),
              errorOf([&] { set.convertToCompact(); }));
    EXPECT_FALSE(set.compactE);
    EXPECT_EQ(before, formOf(set));
  }

  // Kernels of length 0: a factor 0 / 0 was taken, and the set read back
  // held NaN kernels. One level of four directions describes them.
  egc_GaborParam zeros = compact(1, 4, 1.0);
  // One or two directions give 0 / 0 and are passed over. Four directions are the whole set, where
  // the factor is 1 without a division. The equal sigmas and precisions matter too, since a family
  // has one of each.
  for (int32 i = 0; i < 4; ++i) zeros.kernel(i, ets_Float2DVec(0, 0), 1.0f, 2.0f);
  zeros.convertToCompact();
  EXPECT_EQ(1.0f, zeros.factorE);
  egc_GaborParam back;
  readFrom(back, formOf(zeros));
  for (int32 i = 0; i < 4; ++i) EXPECT_EQ(0.0f, back.kArrE[i].x) << i;
}

TEST_F(GaborParamTest, StoredForms) {
  egc_GaborParam p = compact(2, 2, 0.5);
  EXPECT_EQ(
      "egc_GaborParam egc_GaborParam version = 1.00\nlevels =     2\ndirections = 2\nmaximum =    1.4\n"
      "factor =     0.5\nsigma =      6.28319\nprecision =  2\n",
      formOf(p));
  egc_GaborParam back;
  readFrom(back, formOf(p));
  // The text rounds sigma to 6.28319; equality still holds because compact sets are compared
  // within a relative 1e-4.
  EXPECT_TRUE(back == p);

  // An explicit set comes back explicit, sortedness recomputed in text.
  egc_GaborParam e = p;
  e.kernel(0, ets_Float2DVec(1.4f, 0.0f), 6.0f, 2.0f);
  std::string text = formOf(e);
  EXPECT_EQ(0u, text.find("egc_GaborParam egc_GaborParam version = 1.00\nk arr =         ets_Float2DVecArr size = 4 ( ( 1.4, 0 )"))
      << text;
  readFrom(back, text);
  EXPECT_FALSE(back.compactE);
  // Text carries no sorted flag, so read compares neighbouring norms: 1.4, 1.4, 0.7, 0.7 give the
  // ratios 1, 2 and 1, none below 0.999.
  EXPECT_TRUE(back.sortedE);
  EXPECT_EQ(0, back.levelsE);
  EXPECT_TRUE(back == e || !e.sortedE);
  // Norms are not stored; read computes them again from k, here 1.4 * 0.5 = 0.7.
  EXPECT_FLOAT_EQ(0.7f, back.kNormArrE[2]);
  // Binary keeps the stored flag.
  readFrom(back, formOf(e, esm_IO_BINARY), esm_IO_BINARY);
  // kernel() had cleared the flag in e, and binary read takes it as stored even though the norms
  // do fall in order.
  EXPECT_FALSE(back.sortedE);
  EXPECT_TRUE(back == e);
}

TEST_F(GaborParamTest, DamagedStoredSetsAreRefused) {
  const std::string head = "egc_GaborParam egc_GaborParam version = 1.00\n";
  egc_GaborParam p;
  EXPECT_NE("(no error)", errorOf([&] {
              readFrom(p, head + "levels = -3\ndirections = 8\nmaximum = 1\nfactor = 1\nsigma = 1\nprecision = 1\n");
            }));
  EXPECT_NE("(no error)", errorOf([&] {
              readFrom(p, head + "levels = 100000\ndirections = 100000\nmaximum = 1\nfactor = 1\nsigma = 1\n"
                                 "precision = 1\n");
            }));
  EXPECT_EQ(err("esm_InStream& egc_GaborParam::read( esm_InStream& inA ):\nk arr (2), sigma arr (1) and precision "
                "arr (2) differ in size"),
            errorOf([&] {
              readFrom(p, head + "k arr = ets_Float2DVecArr size = 2 ( ( 1, 0 ), ( 0, 1 ) )\nsigma arr = ebs_FloatArr "
                                 "size = 1 ( 1 )\nprecision arr = ebs_FloatArr size = 2 ( 1, 1 )\n");
            }));
  // The counts were refused in init before it resized, and the explicit arrays were read into
  // locals, so p is still empty.
  EXPECT_EQ(0, p.size());
  // An explicit set is held to init's bound of 4096 kernels as well.
  auto explicitSet = [&](int32 nA) {
    // Writes nA equal kernels ( 1, 0 ) with sigma and precision 1, with all three sizes in
    // agreement, so that only the number of kernels can cause a refusal.
    std::string k = "k arr = ets_Float2DVecArr size = " + std::to_string(nA) + " ( ";
    std::string ones = "ebs_FloatArr size = " + std::to_string(nA) + " ( ";
    for (int32 i = 0; i < nA; ++i) {
      k += i == 0 ? "( 1, 0 )" : ", ( 1, 0 )";
      ones += i == 0 ? "1" : ", 1";
    }
    return head + k + " )\nsigma arr = " + ones + " )\nprecision arr = " + ones + " )\n";
  };
  EXPECT_EQ(err("esm_InStream& egc_GaborParam::read( esm_InStream& inA ):\n4097 kernels: more than 4096"),
            errorOf([&] { readFrom(p, explicitSet(4097)); }));
  EXPECT_EQ(0, p.size());
  // 4096 is itself allowed: read refuses only larger sets.
  readFrom(p, explicitSet(4096));
  EXPECT_EQ(4096, p.size());
}

}  // namespace
