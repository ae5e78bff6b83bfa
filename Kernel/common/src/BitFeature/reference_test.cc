// Every feature family against a naive reference written from its cell
// definition (testing/bf_families.h): the word-parallel activity must agree
// to the bit on random patches and on planted ones, stamped with the
// feature's own patterns (and a few flipped bits) so that matches and near
// misses occur.
#include <gtest/gtest.h>

#include <random>

#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"

namespace {

using vbf_test::Family;
using vbf_test::Patch;
using vbf_test::Trial;
using vbf_test::families;
using vbf_test::uniform;

class ReferenceTest : public vbf_test::BitFeatureTest {};

TEST_F(ReferenceTest, WordParallelActivityEqualsTheCellByCellReference) {
  for (const Family& family : families()) {
    SCOPED_TRACE(family.name);
    std::mt19937 rng(20261217);
    for (int trial = 0; trial < 6; ++trial) {
      Trial t = family.make(rng);
      const int32 width = t.feature->patchWidth();
      for (int round = 0; round < 16; ++round) {
        Patch patch = vbf_test::randomPatch(rng, width + 1);
        if (round % 2 == 1) {
          t.plant(rng, patch);
          // A few flipped bits turn matches into near misses.
          for (int flips = uniform(rng, 0, 3); flips > 0 && width > 0; --flips) {
            patch[static_cast<size_t>(uniform(rng, 0, width - 1))] ^= 1u << uniform(rng, 0, 31);
          }
        }
        ASSERT_EQ(t.naive(patch.data()), t.feature->activity(patch.data())) << "trial " << trial << " round " << round;
      }
    }
  }
}

}  // namespace
