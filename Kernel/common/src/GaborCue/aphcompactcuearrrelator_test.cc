/*
 * Checks the relator on jets generated from fixed seeds, so that expected scores follow from which
 * jets two arrays share. The first test works on arrays in memory: both scoring modes, a known
 * displacement, the threshold, reduced arrays, collections and refused input. The second repeats
 * comparisons on exported words, alone and inside a cue array, and then checks the stored form and
 * the assignment from another relator. Each test changes the settings of one relator as it goes,
 * so the order of its steps matters.
 */
#include "Kernel/common/src/GaborCue/aphcompactcuearrrelator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/GaborCue/aphreducedcuearr.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/packed.h"

namespace {

using egc_test::err;
using egc_test::errorOf;
using egc_test::family5x8;
using egc_test::formOf;
using egc_test::readFrom;
using egc_test::seededJet;

class CompactRelatorTest : public egc_test::GaborCueTest {};

// Needs at least one jet: the first one's parameters size the whole array, which has to happen
// before cue can fill it. Jets of another family would make cue throw.
egc_APhCompactCueArr arrayOf(const std::vector<egc_APhCue>& jetsA) {
  egc_APhCompactCueArr arr;
  arr.gaborParam(static_cast<int32>(jetsA.size()), jetsA[0].gaborParamE);
  for (size_t i = 0; i < jetsA.size(); ++i) arr.cue(static_cast<int32>(i), jetsA[i]);
  return arr;
}

TEST_F(CompactRelatorTest, SimilarityOfArrays) {
  egc_GaborParam p = family5x8();
  egc_APhCompactCueArr a = arrayOf({seededJet(p, 1), seededJet(p, 3)});
  egc_APhCompactCueArrRelator relator;
  float withDisp = relator.sim(a, a);
  // An exact 1.0 is not expected, because quantised amplitudes and the rounding down of the
  // integer shifts cost a little even for identical arrays.
  EXPECT_GT(withDisp, 0.990f);
  EXPECT_LE(withDisp, 1.0f);
  relator.useDispSimE = false;
  EXPECT_NEAR(1.0f, relator.sim(a, a), 1e-3);

  // A displacement taken out: the phases of the second array lowered by
  // kx dx - ky dy for (1.3, -0.7).
  egc_APhCue moved = seededJet(p, 1);
  moved.shift(ets_Float2DVec(-1.3f, 0.7f));
  egc_APhCompactCueArr shifted = arrayOf({moved, seededJet(p, 3)});
  relator.useDispSimE = true;
  EXPECT_NEAR(withDisp, relator.sim(a, shifted), 1e-3);
  // The fixed-point estimate finds the displacement within 0.02 pixel.
  ets_Float2DVec d;
  // The data pointers address jet 0 of each array, the pair that was shifted; jet 1 is the same in
  // both.
  relator.dispSim(a.valueArrE.data, shifted.valueArrE.data, 5, 8, &d);
  EXPECT_NEAR(1.3f, d.x, 0.02);
  EXPECT_NEAR(-0.7f, d.y, 0.02);
  relator.useDispSimE = false;
  EXPECT_NEAR(1.0f, relator.sim(a, shifted), 1e-3);  // amplitudes only

  // The threshold drops jets but keeps them in the divisor.
  egc_APhCompactCueArr other = arrayOf({seededJet(p, 1), seededJet(p, 5)});
  // Both arrays share jet 0, which scores about 1, so the mean is (1 + s) / 2 and s is twice the
  // mean less 1: a mean of 0.9 would give 0.8. A threshold just above s drops jet 1 alone and
  // leaves 1 / 2.
  float second = 2.0f * relator.sim(other, a) - 1.0f;
  relator.thresholdE = second + 0.01f;
  EXPECT_NEAR(0.5f, relator.sim(other, a), 1e-3);
  relator.thresholdE = 0.0f;

  // Compared with its own reduction: nearly the same.
  egc_APhReducedCueArr reduced;
  // The reduced array takes either place below, as each operand is converted by a different
  // function.
  reduced = a;
  EXPECT_NEAR(relator.sim(a, a), relator.sim(a, reduced), 1e-3);
  EXPECT_NEAR(relator.sim(a, a), relator.sim(reduced, a), 1e-3);

  // A collection: the best member.
  evc_CueArr three;
  three.cueArrE.size(0);
  three.cueArrE.pushBack(other);
  three.cueArrE.pushBack(a);
  three.cueArrE.pushBack(shifted);
  // Amplitudes alone are compared at this point, so a and its shifted copy both score about 1 and
  // the result does not depend on which of them wins.
  EXPECT_NEAR(relator.sim(a, a), relator.sim(three, a), 1e-6);
  EXPECT_NEAR(relator.sim(a, a), relator.sim(a, three), 1e-6);

  egc_APhCompactCueArr sigma = a;
  // Sigma is no part of the shape check, whereas the changed factor below is.
  sigma.sigmaE = 1.0f;
  EXPECT_NO_THROW(relator.sim(a, sigma));
  egc_APhCompactCueArr factor = a;
  factor.factorE = 0.5f;
  EXPECT_EQ(err("float egc_APhCompactCueArrRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const:\ncues "
                "don't match"),
            errorOf([&] { relator.sim(a, factor); }));
  EXPECT_EQ(err("float egc_APhCompactCueArrRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const:\ncue1A "
                "'evc_FloatCue' is incompatible with relator.\nPossibly caused by invalid combination of modules."),
            errorOf([&] { relator.sim(evc_FloatCue(), a); }));
  // No jets: 0, not 0 / 0.
  egc_APhCompactCueArr none;
  none.gaborParam(0, p);
  EXPECT_EQ(0.0f, relator.sim(none, none));
  // One kernel: no displacement, score 0.
  egc_GaborParam single;
  single.init(1, 1, 1.0, 0.5, 6.0, 2.0);
  egc_APhCompactCueArr one = arrayOf({seededJet(single, 1)});
  // Switched back on because the amplitude product of this jet with itself would be about 1; only
  // the displacement score gives 0 for one kernel.
  relator.useDispSimE = true;
  EXPECT_EQ(0.0f, relator.sim(one, one));
}

TEST_F(CompactRelatorTest, PackedArraysAndContainers) {
  egc_GaborParam p = family5x8();
  egc_APhCompactCueArr a = arrayOf({seededJet(p, 1), seededJet(p, 3)});
  // Shares only its second jet with a, so its score against a can be told from that of a with
  // itself.
  egc_APhCompactCueArr b = arrayOf({seededJet(p, 7), seededJet(p, 3)});
  egc_APhCompactCueArrRelator relator;
  std::vector<uint32> wa(static_cast<size_t>(a.exportArrSize()));
  std::vector<uint32> wb(static_cast<size_t>(b.exportArrSize()));
  a.exportArr(wa.data(), static_cast<int32>(wa.size()));
  b.exportArr(wb.data(), static_cast<int32>(wb.size()));
  // The packed path has to end in the same array comparison as the one in memory, hence a
  // float-exact check instead of a tolerance.
  EXPECT_FLOAT_EQ(relator.sim(a, b), relator.sim(wa.data(), static_cast<int32>(wa.size()), wb.data(),
                                                 static_cast<int32>(wb.size())));
  // A cue array holding both packs them with its check word: the words sum
  // to 0xFFFFFFFF, it reads back, and the relator takes its best member.
  evc_CueArr both;
  // b goes in first, so a relator that stopped at the first member would miss the best score.
  both.cueArrE.pushBack(b);
  both.cueArrE.pushBack(a);
  std::vector<uint32> wc(static_cast<size_t>(both.exportArrSize()));
  both.exportArr(wc.data(), static_cast<int32>(wc.size()));
  uint32 sum = 0;
  for (uint32 w : wc) sum += w;
  EXPECT_EQ(0xFFFFFFFFu, sum);
  evc_CueArr back;
  back.importArr(wc.data(), static_cast<int32>(wc.size()));
  EXPECT_EQ(2, back.size());
  float best = relator.sim(a, a);
  // The container is tried as first and as second operand, since packedSim handles the two places
  // in separate branches.
  EXPECT_FLOAT_EQ(best, relator.sim(wc.data(), static_cast<int32>(wc.size()), wa.data(), static_cast<int32>(wa.size())));
  EXPECT_FLOAT_EQ(best, relator.sim(wa.data(), static_cast<int32>(wa.size()), wc.data(), static_cast<int32>(wc.size())));
  std::vector<uint32> wrong = wa;
  wrong[1] = 0x16001;
  // The second array is passed with 2 words, just enough for the size check. The error still names
  // the first one's class, which shows that its id is checked before the second array is imported.
  EXPECT_EQ(err("float egc_APhCompactCueArrRelator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, "
                "int32 arr2SizeA ) const:\nCannot handle object egc_GaborParam\n"),
            errorOf([&] { relator.sim(wrong.data(), static_cast<int32>(wrong.size()), wa.data(), 2); }));
  // The size of 5 words covers the container's header but is less than the length stated in its
  // word 0.
  EXPECT_NE("(no error)", errorOf([&] { relator.sim(wc.data(), 5, wa.data(), static_cast<int32>(wa.size())); }));

  relator.thresholdE = 0.25f;
  relator.useDispSimE = false;
  std::string text = formOf(relator);
  EXPECT_NE(std::string::npos, text.find("version = 1.01\nthreshold =   0.25\nuse disp sim = false\n"));
  egc_APhCompactCueArrRelator read;
  // The older version ends after the threshold, so the flag must keep its default of true.
  readFrom(read, "egc_APhCompactCueArrRelator egc_APhCompactCueArrRelator version = 1.00\nthreshold = 0.5\n");
  EXPECT_EQ(0.5f, read.thresholdE);
  EXPECT_TRUE(read.useDispSimE);
  egc_DispCueArrThrRelator thr;
  thr.thresholdE = 0.75f;
  // The cast selects the assignment that looks up the class at run time, which then takes the
  // threshold from the other relator.
  read = static_cast<const ebs_Object&>(thr);
  EXPECT_EQ(0.75f, read.thresholdE);
}

}  // namespace
