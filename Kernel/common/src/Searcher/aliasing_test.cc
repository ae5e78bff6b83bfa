// Searcher operations whose argument is part of the searcher: a gallery
// that only one of its own gallery cues keeps alive, a probe that is one of
// its gallery cues, a searcher assigned itself. All sound: the new gallery
// is taken before the old cues go. Each row runs in a child, where a
// sanitizer report ends it.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Searcher/searcherlib.h"
#include "Kernel/common/src/Searcher/searchers.h"
#include "Kernel/common/src/Searcher/testing/valuecue.h"

namespace {

using vcs_test::addValueCue;
using vcs_test::ValueCue;

class SearcherAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcs_init(); }
};

// A cue that holds a gallery of its own.
class GalleryCue : public ValueCue {
 public:
  explicit GalleryCue(float valueA) : ValueCue(valueA) {}
  ebs_ObjectArr gallery;
};

// The searcher's only cue holds the gallery it is assigned next: the best
// matches are that gallery's cues.
bool takesAGalleryItsOwnCueHolds() {
  vcs_Exhaustive searcher;
  ebs_ObjectArr* inner = nullptr;
  {
    ebs_ObjectArr outer;
    ebs_ObjectPtr held;
    GalleryCue* holder = new GalleryCue(5);
    held.adopt(holder);
    outer.grow() = held;
    addValueCue(holder->gallery, 1);
    addValueCue(holder->gallery, 2);
    inner = &holder->gallery;
    searcher.assign(outer, evc_Relator());
  }
  searcher.assign(*inner, evc_Relator());
  ebs_IntArr idx;
  ebs_FloatArr sim;
  return searcher.search(ValueCue(0), 5, idx, sim) == 2 && idx[0] == 1 && idx[1] == 0 && sim[0] == 2 &&
         sim[1] == 1;
}

TEST_F(SearcherAliasing, GivenItsOwnCuesOrItself) {
  fa_test::expectEachHoldsInChild({
      {"assigned a gallery only its own cue holds", takesAGalleryItsOwnCueHolds},
      {"searched with one of its own cues",
       [] {
         ebs_ObjectArr gallery;
         addValueCue(gallery, 3);
         const ValueCue& probe = addValueCue(gallery, 7);
         vcs_Exhaustive searcher;
         searcher.assign(gallery, evc_Relator());
         searcher.assign(gallery, evc_Relator());
         ebs_IntArr idx;
         ebs_FloatArr sim;
         return searcher.search(probe, 1, idx, sim) == 1 && idx[0] == 1 && sim[0] == 7;
       }},
      {"searcher assigned itself",
       [] {
         vcs_RandomFlatCluster searcher;
         searcher.randomSeedE = 9, searcher.clustersE = 4, searcher.searchDensityE = 0.5f;
         const std::string expected = fa_test::formOf(searcher);
         searcher = searcher;
         vcs_Exhaustive exhaustive;
         exhaustive = exhaustive;
         return fa_test::formOf(searcher) == expected;
       }},
  });
}

}  // namespace
