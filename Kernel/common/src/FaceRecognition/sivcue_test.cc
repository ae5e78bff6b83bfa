// The recognition cue: the documented similarity values through the one
// logistic table, pair counting, the refusals and the stored form's
// version gate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/sivcue.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/VisualCue/floatcue.h"

namespace {

ets_FloatVec vec(float aA, float bA) {
  ets_FloatVec v;
  v.size(2);
  v[0] = aA;
  v[1] = bA;
  return v;
}

// n float sub-vectors (1, 0) with weight w each.
vfr_SivCue cueOf(int32 nA, float wA) {
  vfr_SivCue c;
  for (int32 i = 0; i < nA; ++i) {
    c.vecArrE.pushBack(vec(1, 0));
    c.wgtArrE.pushBack(wA);
  }
  return c;
}

TEST(SivCueTest, Similarities) {
  vfr_init();
  EXPECT_EQ(0.5f, cueOf(2, 0.25f).sim(cueOf(2, 0.25f)));                   // x 0.5: F(0)
  EXPECT_FLOAT_EQ(0.880797f, cueOf(2, 0.5f).sim(cueOf(2, 0.5f)));          // x 1: F(2)
  EXPECT_EQ(0.0f, cueOf(0, 1).sim(cueOf(3, 1)));                           // nothing to compare
  EXPECT_FLOAT_EQ(0.880797f, cueOf(2, 0.5f).sim(cueOf(5, 0.5f)));          // first pairs only
  vfr_SivCue other;
  other.vecArrE.pushBack(ebs_FloatArr());
  other.wgtArrE.pushBack(1);
  EXPECT_FLOAT_EQ(0.119203f, other.sim(other));                            // no known kind: x 0
  vfr_SivCue nested;
  nested.vecArrE.pushBack(cueOf(2, 0.5f));
  nested.wgtArrE.pushBack(1.0f);
  // A sub-cue's own similarity is the term.
  const float inner = cueOf(2, 0.5f).sim(cueOf(2, 0.5f));
  EXPECT_EQ(evc_fermi((inner - 0.5f) * 4.0f), nested.sim(nested));
  ebs_FloatArr sims;
  vfr_SivCue three = cueOf(3, 1);
  three.vecArrE.data[1].assign(vec(0.5f, 2));
  three.simArr(cueOf(5, 1), sims);
  ASSERT_EQ(3, sims.size());
  EXPECT_EQ(1.0f, sims[0]);
  EXPECT_EQ(0.5f, sims[1]);
}

// Weights whose float sum passes the range although the terms cancel: the
// similarity follows the true sum.
TEST(SivCueTest, WeightSumsPastFloat) {
  vfr_init();
  const struct {
    std::vector<float> weights;
    float x;
    float v;  // each sub-vector (v, 0): similarity v * v
  } cases[] = {
      {{3e38f, 3e38f, -3e38f, -3e38f}, 0.0f, 1.0f},
      {{3e38f, 3e38f, -3e38f, -3e38f, 0.5f}, 0.5f, 1.0f},
      {{-3e38f, -3e38f, 3e38f, 3e38f, 1.0f}, 1.0f, 1.0f},
      // Each weighted term passes float itself: inf - inf gave a sum that is
      // not a number.
      {{3e38f, -3e38f}, 0.0f, 2.0f},
      {{-3e38f, 3e38f, 0.25f}, 1.0f, 2.0f},
  };
  for (const auto& k : cases) {
    vfr_SivCue c = cueOf(static_cast<int32>(k.weights.size()), 1.0f);
    for (size_t i = 0; i < k.weights.size(); ++i) {
      c.wgtArrE[static_cast<int32>(i)] = k.weights[i];
      (*static_cast<ets_FloatVec*>(c.vecArrE.data[i].get()))[0] = k.v;
    }
    EXPECT_EQ(evc_fermi((k.x - 0.5f) * 4.0f), c.sim(c)) << k.x;
  }
  // A centre far from the sum, brought back by a small factor.
  // So is a sum past float (two weights of 3e38).
  const struct {
    int32 n;
    float center, factor, y;
  } shifts[] = {{1, -3e38f, 1e-38f, 6.0f}, {1, -3e38f, 0.0f, 0.0f}, {2, 0.5f, 0.0f, 0.0f}, {2, 0.5f, 1e-38f, 6.0f}};
  for (const auto& k : shifts) {
    vfr_SivCue c = cueOf(k.n, 3e38f);
    c.fermiCenterE = k.center;
    c.fermiFactorE = k.factor;
    EXPECT_NEAR(evc_fermi(k.y), c.sim(c), 1e-6f) << k.n << " " << k.center;
  }
}

TEST(SivCueTest, Refusals) {
  vfr_init();
  const std::string sim = "ert_Error float vfr_SivCue::sim( const evc_Cue& cueA ) const:\n";
  vfr_SivCue a = cueOf(2, 1);
  vfr_SivCue b = cueOf(2, 1);
  b.idE = 8;
  a.idE = 7;
  EXPECT_EQ(sim + "cue id mismatch", fa_test::errorOf([&] { a.sim(b); }));
  EXPECT_EQ(sim + "incorrect cueA (evc_FloatCue); must be vfr_SivCue", fa_test::errorOf([&] { a.sim(evc_FloatCue()); }));
  vfr_SivCue light = cueOf(2, 1);
  light.wgtArrE.size(1);
  EXPECT_EQ(sim + "1 weights for 2 sub-vectors", fa_test::errorOf([&] { light.sim(cueOf(2, 1)); }));
  vfr_SivCue longer = cueOf(2, 1);
  longer.vecArrE.data[1].assign(ebs_FloatArr());
  EXPECT_EQ(sim + "sub-vector 1 is not of the kind of sub-vector 0", fa_test::errorOf([&] { longer.sim(cueOf(2, 1)); }));
  vfr_SivCue sized = cueOf(2, 1);
  ets_FloatVec three;
  three.size(3);
  sized.vecArrE.data[1].assign(three);
  EXPECT_EQ(sim + "sub-vectors 1 differ in size", fa_test::errorOf([&] { sized.sim(cueOf(2, 1)); }));
  vfr_SivCue hole = cueOf(2, 1);
  hole.vecArrE.data[0].release();
  ebs_FloatArr arr;
  arr.size(4);
  EXPECT_EQ("ert_Error void vfr_SivCue::simArr( const evc_Cue& cueA, ebs_FloatArr& arrA ) const:\nsub-vector 0 is empty",
            fa_test::errorOf([&] { hole.simArr(cueOf(2, 1), arr); }));
  EXPECT_EQ(4, arr.size());

  // The result array is one of the compared sub-vectors: growing it to the
  // pair count made the other vector's dot product read past its end.
  for (const bool ownA : {true, false}) {
    vfr_SivCue self = cueOf(3, 1);
    vfr_SivCue other = cueOf(3, 1);
    ets_FloatVec& into = *static_cast<ets_FloatVec*>((ownA ? self : other).vecArrE.data[0].get());
    self.simArr(other, into);
    ASSERT_EQ(3, into.size()) << ownA;
    for (int32 i = 0; i < 3; ++i) EXPECT_EQ(1.0f, into[i]) << ownA << i;
  }

  ebs_String text;
  cueOf(1, 2).writeToString(text);
  std::string s = text.cStr();
  EXPECT_EQ(0u, s.find("vfr_SivCue 1.00\nid =      0\nvec arr = ")) << s;
  EXPECT_NE(std::string::npos, s.find("\nfermi center = 0.5\nfermi factor = 4\nstatus arr = ")) << s;
  s.replace(s.find("1.00"), 4, "1.01");
  vfr_SivCue back;
  EXPECT_NE("(no error)", fa_test::errorOf([&] { back.readFromString(s.c_str()); }));
}

}  // namespace
