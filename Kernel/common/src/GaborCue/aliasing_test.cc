// Calls given the target's own data: a jet array attached to jets in its
// own store. Unmended, the store was freed before the array viewed it, and
// every later read touched freed memory; each row runs in a child.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"

namespace {

class GaborCueAliasing : public egc_test::GaborCueTest {};

// countA jets of the 5 x 8 family, entry k of jet i holding amplitude i + k.
egc_APhHomCueArr numberedArr(int32 countA) {
  egc_APhHomCueArr arr;
  arr.size(countA, egc_test::family5x8());
  for (int32 i = 0; i < countA; ++i) {
    for (int32 k = 0; k < 40; ++k) arr.jet(i)[k] = ebs_AbsPhase(static_cast<float>(i + k), ebs_Phase(0));
  }
  return arr;
}

// Whether arrA holds countA jets numbered as numberedArr numbers them.
bool numbered(const egc_APhHomCueArr& arrA, int32 countA) {
  if (arrA.size() != countA) return false;
  for (int32 i = 0; i < countA; ++i) {
    for (int32 k = 0; k < 40; ++k) {
      if (arrA.jet(i)[k].abs != static_cast<float>(i + k)) return false;
    }
  }
  return true;
}

TEST_F(GaborCueAliasing, JetArrayAttachedToItsOwnStore) {
  // From the store's first entry, as many jets as it holds or fewer: the
  // array keeps its store (and frees it). Further in, or more jets than
  // it holds: refused, the array as it was.
  auto attached = [](int32 jetA, int32 countA, bool keptA) {
    egc_APhHomCueArr arr = numberedArr(3);
    const std::string error = egc_test::errorOf([&] { arr.attach(countA, arr.jet(jetA)); });
    if (!keptA) return error.find("ert_RangeError") == 0 && numbered(arr, 3);
    egc_APhHomCueArr copy(arr);
    return error == "(no error)" && numbered(arr, countA) && numbered(copy, countA);
  };
  fa_test::expectEachHoldsInChild({
      {"every jet from the first", [&] { return attached(0, 3, true); }},
      {"fewer jets from the first", [&] { return attached(0, 2, true); }},
      {"no jet from the first", [&] { return attached(0, 0, true); }},
      {"from the second jet", [&] { return attached(1, 2, false); }},
      {"more jets than the store holds", [&] { return attached(0, 4, false); }},
  });
}

}  // namespace
