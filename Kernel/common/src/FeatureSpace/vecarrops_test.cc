// Feature vectors from images and cues, and the operations on vectors and
// arrays of them: the worked examples and the checked inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/FeatureSpace/featurevec.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/FeatureSpace/vecarrops.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/GaborCue/abscue.h"
#include "Kernel/common/src/GaborCue/aphcue.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

using vfs_test::errorOf;
using vfs_test::expectNear;
using vfs_test::valuesOf;
using vfs_test::vecArrOf;
using vfs_test::vecOf;

class VecArrOps : public vfs_test::FeatureSpaceTest {};


// Builds vectors from raw images first, then from single cues, a collection and a quantity that is
// no cue at all.
TEST_F(VecArrOps, ImageAndCueVectors) {
  eim_ByteImage image;
  image.size(2, 1);
  image.data[0] = 0;
  image.data[1] = 255;
  // The pixels 0 and 255 less their mean 127.5 are -127.5 and 127.5; over their length of about
  // 180.31 they become -0.7071 and 0.7071.
  expectNear({-0.70710678f, 0.70710678f}, vfs_imageVec(image));
  image.data[0] = 9;
  image.data[1] = 9;
  // Equal pixels differ from their mean by nothing, so the vector must come out as zeros and not
  // as NaN.
  EXPECT_EQ(std::vector<float>({0, 0}), valuesOf(vfs_pixelVec(image)));
  evc_FloatCue floatCue;
  floatCue.vecE = vecOf({1, -2});
  evc_IdCue idCue;
  idCue.cueE.assign(floatCue);
  EXPECT_EQ(std::vector<float>({1, -2}), valuesOf(vfs_absVec(idCue)));
  EXPECT_EQ("ets_FloatVec vfs_absVec( const ebs_Object& cueA ):\nid cue holds no cue",
            errorOf([] { vfs_absVec(evc_IdCue()); }));
  // A collection: amplitude cues whole, amplitude-and-phase cues their
  // amplitudes, other members nothing; more than 10,000 values grow.
  egc_AbsCue abs;
  abs.size(6000);
  for (int32 i = 0; i < 6000; ++i) abs[i] = static_cast<float>(i);
  egc_APhCue aph;
  aph.size(6000);
  // Negated values tell the second cue's part from the first's in the joined vector.
  for (int32 i = 0; i < 6000; ++i) aph[i] = ebs_AbsPhase(static_cast<float>(-i), ebs_Phase());
  evc_CueArr collection;
  collection.cueArrE.pushBack(abs);
  collection.cueArrE.pushBack(floatCue);
  collection.cueArrE.pushBack(aph);
  ets_FloatVec all = vfs_absVec(collection);
  // Exactly 6000 + 6000: had the float cue between them added its two values, the size would be
  // 12002 and the last index checked below would hold another value.
  ASSERT_EQ(12000, all.size());
  EXPECT_EQ(5999.0f, all[5999]);
  EXPECT_EQ(-5999.0f, all[11999]);
  evc_CompactCue compact;
  compact.create(floatCue, 16);
  evc_FloatCue restored;
  compact.floatCue(restored);
  // The wanted values come from the cue's own conversion back, not from (1, -2), so the comparison
  // can be exact even where compact storage alters them.
  EXPECT_EQ(valuesOf(restored.vecE), valuesOf(vfs_absVec(compact)));
  EXPECT_EQ("ets_FloatVec vfs_absVec( const ebs_Object& cueA ):\nCannot convert cue of type ets_FloatVec",
            errorOf([] { vfs_absVec(vecOf({1})); }));
}

// Block size 2 throughout; three elements show the short last block, four the even split.
TEST_F(VecArrOps, Blocks) {
  ets_FloatVec v = vecOf({3, 4, 1});
  vfs_blockNormalize(v, 2);
  // The first block has the sum of squares 25 and is scaled by 0.2; the last block holds the
  // single element 1 and keeps it.
  expectNear({0.6f, 0.8f, 1.0f}, v);
  ets_FloatVec zero = vecOf({0, 0, 2});
  vfs_blockNormalize(zero, 2);
  // A zero sum of squares takes the branch through the vector's own normalize, and the block after
  // it must still be scaled.
  EXPECT_EQ(std::vector<float>({0, 0, 1}), valuesOf(zero));
  EXPECT_EQ("void vfs_blockNormalize( ets_FloatVec& vecA, int32 blockSizeA ):\nblock size 0 is below 1",
            errorOf([&] { vfs_blockNormalize(v, 0); }));
  ebs_FloatArr blocks;
  const ets_FloatVec a = vecOf({1, 0, 1, 0});
  const ets_FloatVec b = vecOf({1, 0, -1, 0});
  // The block dot products are 1 and -1, and the negative one counts as 0. Half of two blocks is
  // one, so the mean is that of the best block alone.
  EXPECT_EQ(1.0f, vfs_blockSim(a, b, 2, 0.5f, blocks));
  EXPECT_EQ(std::vector<float>({1, 0}), valuesOf(blocks));
  EXPECT_EQ(0.5f, vfs_blockSim(a, b, 2, 1.0f, blocks));
  // 2 x 0.4 = 0.8 truncates to no block, where 0.5 above still took one.
  EXPECT_EQ(0.0f, vfs_blockSim(a, b, 2, 0.4f, blocks));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_blockSim(a, vecOf({1}), 2, 1, blocks); }).find("is shorter than"));
}

// A caller's fraction far outside [0, 1] takes every block or none; the
// product used to be converted to int32 before those bounds held it.
TEST_F(VecArrOps, BlockSimFractionsBeyondTheIntRange) {
  const ets_FloatVec a = vecOf({1, 0, 1, 0});
  const ets_FloatVec b = vecOf({1, 0, -1, 0});
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    const char* name;
    float fraction;
    // Expected result: 0.5 is the mean over both blocks (1 and 0), and 0 means that no block was
    // taken.
    float sim;
  } rows[] = {
      {"1e20", 1e20f, 0.5f},  {"-1e20", -1e20f, 0.0f}, {"NaN", std::nanf(""), 0.0f},
      {"inf", inf, 0.5f},     {"-inf", -inf, 0.0f},    {"2^31", 2147483648.0f, 0.5f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ebs_FloatArr blocks;
    EXPECT_EQ(row.sim, vfs_blockSim(a, b, 2, row.fraction, blocks));
  }
}

// Finite vectors whose float sums or products of squares leave float: the
// unit blocks, root mean square and product they stand for.
TEST_F(VecArrOps, SquaresBeyondFloat) {
  // With the identity as matrix the mapped vectors equal the inputs, so the expected lengths can
  // be read off the rows.
  ets_FloatMat identity;
  identity.setIdentity(2);
  auto blocks = [](std::initializer_list<float> valuesA) {
    ets_FloatVec v = vecOf(valuesA);
    vfs_blockNormalize(v, 2);
    return valuesOf(v);
  };
  auto rms = [&](std::initializer_list<ets_FloatVec> vecsA) {
    return std::vector<float>({vfs_rmsLength(vecArrOf(vecsA), identity)});
  };
  auto product = [&](std::initializer_list<ets_FloatVec> vecsA) {
    return std::vector<float>({vfs_sqrLengthProduct(vecArrOf(vecsA), identity)});
  };
  // The huge block's squares (9e40 and 1.6e41) overflow float, and the tiny one's (about 1e-49)
  // vanish to 0. In the products, 1e40 overflows to inf and stays inf, while 1e-60 becomes 0 and
  // then NaN against inf, so both orders must reach the double path.
  const struct {
    const char* name;
    std::vector<float> got, want;
  } rows[] = {
      {"huge block", blocks({3e20f, 4e20f, 1}), {0.6f, 0.8f, 1}},
      {"tiny block", blocks({2, 0, 3e-25f, -4e-25f}), {1, 0, 0.6f, -0.8f}},
      {"huge rms", rms({vecOf({3e19f, 4e19f}), vecOf({0, 5e19f})}), {5e19f}},
      {"tiny rms", rms({vecOf({3e-25f, 4e-25f})}), {5e-25f}},
      {"huge then tiny", product({vecOf({1e20f, 0}), vecOf({1e-20f, 0})}), {1}},
      {"tiny then huge", product({vecOf({1e-30f, 0}), vecOf({1e30f, 0})}), {1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(row.want.size(), row.got.size());
    for (size_t i = 0; i < row.want.size(); ++i) {
      // The tolerance scales with the wanted value, so 5e19 and 5e-25 are held to the same
      // relative precision; a wanted 0 must be met exactly.
      EXPECT_NEAR(row.want[i], row.got[i], std::fabs(row.want[i]) * 1e-6f) << i;
    }
  }
}

TEST_F(VecArrOps, ArrayOperations) {
  // Row k of the matrix has its single 1 in column 2 - k, so the first output element is the last
  // input element.
  EXPECT_EQ(std::vector<float>({3, 2, 1}), valuesOf(vfs_reversalMat(3).map(vecOf({1, 2, 3}))));
  ets_FloatMat identity;
  identity.setIdentity(2);
  ets_FloatVecArr vecs = vecArrOf({vecOf({3, 4}), vecOf({0, 1})});
  EXPECT_EQ(0.0f, vfs_rmsLength(ets_FloatVecArr(), identity));
  EXPECT_EQ(1.0f, vfs_sqrLengthProduct(ets_FloatVecArr(), identity));
  // The squared lengths are 25 and 1: their mean is 13 for the root mean square, their product 25
  // for the next check.
  EXPECT_FLOAT_EQ(std::sqrt(13.0f), vfs_rmsLength(vecs, identity));
  EXPECT_EQ(25.0f, vfs_sqrLengthProduct(vecs, identity));
  EXPECT_EQ(std::vector<float>({3, 0}), valuesOf(vfs_component(vecs, 0)));
  // Minimum then maximum of each component: 0 and 3 for the first, 1 and 4 for the second.
  EXPECT_EQ(std::vector<float>({0, 3, 1, 4}), valuesOf(vfs_ranges(vecs)));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_component(vecs, 2); }).find("index 2 is outside vector 0"));
  EXPECT_NE(std::string::npos, errorOf([] { vfs_ranges(ets_FloatVecArr()); }).find("array is empty"));
  ets_FloatVecArr ragged = vecArrOf({vecOf({1, 2}), vecOf({1})});
  // The first vector sets two components; fetching component 1 from the one-element second vector
  // raises.
  EXPECT_NE("(no error)", errorOf([&] { vfs_ranges(ragged); }));
  // Sub-vectors: the start clamped, a negative count empty.
  ets_FloatVecArr subs = vfs_subVecs(vecs, 1, -3);
  // Start -3 is clamped to 0, so the first element is taken.
  EXPECT_EQ(std::vector<float>({3}), valuesOf(subs[0]));
  EXPECT_EQ(0, vfs_subVecs(vecs, -1, 0)[1].size());
  ebs_ObjectArr classes;
  classes.pushBack(vecs);
  ebs_ObjectArr subClasses = vfs_subVecs(classes, 1, 1);
  EXPECT_EQ(std::vector<float>({1}), valuesOf(static_cast<const ets_FloatVecArr&>(subClasses.object(0))[1]));
  classes.pushBack(vecOf({1}));
  // The plain vector is element 1; the valid array before it does not save the call.
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_subVecs(classes, 1, 1); }).find("element 1 holds no ets_FloatVecArr"));
  // Maps over the array, one map or a chain.
  vfs_map(vecs, vfs_SubVecMap(1, 1));
  // From here vecs holds one-element vectors, so checks that need both components have to stay
  // above.
  EXPECT_EQ(std::vector<float>({4}), valuesOf(vecs[0]));
  ets_FloatVecArr chained = vecArrOf({vecOf({1, 2, 3})});
  ebs_ObjectArr chain;
  chain.pushBack(vfs_SubVecMap(1, -1));
  chain.pushBack(vfs_SubVecMap(1, 1));
  vfs_mapChain(chained, chain);
  // Both links are needed for 3: the second alone takes element 1, which is 2 in (1, 2, 3).
  EXPECT_EQ(std::vector<float>({3}), valuesOf(chained[0]));
  chain.pushBack(vecOf({1}));
  // The chain is checked in full before any vector is mapped, so the two good links ahead of the
  // bad one change nothing.
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_mapChain(chained, chain); }).find("element 2 holds no vector map"));
  ets_FloatVecArr unit = vecArrOf({vecOf({3, 4})});
  vfs_normalize(unit);
  expectNear({0.6f, 0.8f}, unit[0]);
}

// A matrix mapped through itself: every row's image is taken from the rows
// as they were (rows (1, 2), (3, 4) give (5, 11), (11, 25)), alone or as a
// link of a chain.
TEST_F(VecArrOps, MapsThatAreTheArray) {
  struct Case {
    const char* name;
    bool chain;
  };
  // Each pass builds a fresh matrix, since mapping overwrites its rows.
  for (const Case& c : {Case{"map", false}, Case{"chain", true}}) {
    SCOPED_TRACE(c.name);
    ets_FloatMat* mat = new ets_FloatMat;
    ebs_ObjectPtr held;
    held.adopt(mat);
    mat->size(2, 2);
    (*mat)[0] = vecOf({1, 2});
    (*mat)[1] = vecOf({3, 4});
    if (c.chain) {
      ebs_ObjectArr chain;
      // The link has to be the very matrix being mapped: shared rows are what make vfs_mapChain
      // collect the images aside.
      chain.grow() = held;
      vfs_mapChain(*mat, chain);
    } else {
      vfs_map(*mat, *mat);
    }
    EXPECT_EQ(std::vector<float>({5, 11}), valuesOf((*mat)[0]));
    // This row exposes a wrong order: with row 0 already replaced by (5, 11), its first element
    // would be 5 x 3 + 11 x 4 = 59.
    EXPECT_EQ(std::vector<float>({11, 25}), valuesOf((*mat)[1]));
  }
}

}  // namespace
