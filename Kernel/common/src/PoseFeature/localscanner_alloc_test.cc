// The local scanner whose tables cannot be allocated: assign raises the
// array's allocation error, and the scanner then reads no table (they were
// emptied under the previous image's size, and the window sums read through
// the empty table). This binary's global operator new and new[]
// (testing/refused_new.h) refuse requests of an armed range of sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Kernel/common/src/PoseFeature/localscanner.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"
#include "testing/refused_new.h"

namespace {

class LocalScannerAllocTest : public vpf_test::PoseFeatureTest {};

// Whether the assign of a 60 x 40 image, its 61 x 41 tables refused, raised
// the allocation error and left a scanner that rates and patches nothing,
// then rates the next image it is given.
bool refusedTablesAreNotRead() {
  const eim_ByteImage first = vpf_test::noiseImage(12, 10, 7);
  const eim_ByteImage second = vpf_test::noiseImage(60, 40, 8);
  vpf_LocalScanner s;
  s.patchWidthE = s.patchHeightE = 6;
  s.assign(first);
  s.goTo(3, 2);
  const vpf_RectFeature f = vpf_test::cornerFeature(6, 6, 1.0f);
  char error[512] = "(no error)";
  {
    refused_new::RefusedAllocations refused(61 * 41 * 4, 61 * 41 * 4 + 1);
    try {
      s.assign(second);
    } catch (const ert_Error& errorA) {
      std::snprintf(error, sizeof error, "%s", errorA.message);
    }
  }
  if (std::string(error) !=
      "ert_Error void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate 2501 units of 4 bytes\n") {
    return false;
  }
  eim_ByteImage patch;
  s.patch(patch);
  if (s.activity(f, -1.0f) != -1.0f) return false;
  s.assign(second);
  s.goTo(3, 2);
  return s.activity(f, -1.0f) != -1.0f;
}

TEST_F(LocalScannerAllocTest, TablesThatCannotBeHadAreNotRead) {
  EXPECT_EXIT(exit(refusedTablesAreNotRead() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
