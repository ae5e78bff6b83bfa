// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/cuegraph.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"

#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

class VisualCueAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { evc_init(); }
};

TEST_F(VisualCueAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"evc_CueGraph.clusterRefE",
       [] { return fa_test::takesFromOwnRef<evc_CueGraph>([](evc_CueGraph& o) -> ebs_ObjectRef& { return o.clusterRefE; }); }},
      {"evc_CueGraph.cueCollectionRefE",
       [] { return fa_test::takesFromOwnRef<evc_CueGraph>([](evc_CueGraph& o) -> ebs_ObjectRef& { return o.cueCollectionRefE; }); }},
  });
}

// A compact cue of countA values, with its format id.
evc_CompactCue compactOf(int32 countA, int32 formatIdA) {
  evc_FloatCue values;
  values.vecE.size(countA);
  for (int32 k = 0; k < countA; ++k) values.vecE[k] = std::sin(static_cast<float>(k + 1));
  values.formatIdE = formatIdA;
  evc_CompactCue cue;
  cue.create(values, 16);
  return cue;
}

// The words of cueA laid into the units of holderA's data block, as a view.
template <class Cue>
const uint32* packedInto(const Cue& cueA, evc_CompactCue& holderA, std::vector<uint32>& wordsA) {
  wordsA.resize(static_cast<size_t>(cueA.exportArrSize()));
  cueA.exportArr(wordsA.data(), static_cast<int32>(wordsA.size()));
  for (size_t i = 0; i < wordsA.size(); ++i) {
    holderA.dataArrE[static_cast<int32>(2 * i)] = static_cast<int16>(wordsA[i] & 0xFFFF);
    holderA.dataArrE[static_cast<int32>(2 * i + 1)] = static_cast<int16>(wordsA[i] >> 16);
  }
  return reinterpret_cast<const uint32*>(holderA.dataArrE.data);
}

// Calls whose input is a block or an object the target holds: unmended, a
// compact cue importing words in its own data overwrote the header words
// before it read them (another format id) and a cue array importing words
// held by one of its members, or a cue graph created from the collection it
// holds, freed them before they were read. Each must do what it does with a
// copy of its input.
TEST_F(VisualCueAliasing, TakeInputTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"evc_CompactCue::importArr from its own data", [] {
         evc_CompactCue source = compactOf(40, 77);
         evc_CompactCue cue = compactOf(200, 0);
         std::vector<uint32> words;
         const uint32* view = packedInto(source, cue, words);
         evc_CompactCue copy;
         copy.importArr(words.data(), static_cast<int32>(words.size()));
         return cue.importArr(view, static_cast<int32>(words.size())) == static_cast<int32>(words.size()) &&
                fa_test::formOf(cue) == fa_test::formOf(copy) && cue.formatIdE == 77;
       }},
      {"evc_CueArr::importArr from a member's data", [] {
         evc_CueArr source;
         source.cueArrE.size(2);
         source.create(evc_classIdOf(evc_CID_CompactCue));
         static_cast<evc_CompactCue&>(*source.cueArrE[0].get()) = compactOf(30, 5);
         static_cast<evc_CompactCue&>(*source.cueArrE[1].get()) = compactOf(20, 5);
         evc_CueArr arr;
         arr.cueArrE.size(1);
         arr.create(evc_classIdOf(evc_CID_CompactCue));
         evc_CompactCue& member = static_cast<evc_CompactCue&>(*arr.cueArrE[0].get());
         member = compactOf(200, 0);
         std::vector<uint32> words;
         const uint32* view = packedInto(source, member, words);
         evc_CueArr copy;
         copy.importArr(words.data(), static_cast<int32>(words.size()));
         return arr.importArr(view, static_cast<int32>(words.size())) == static_cast<int32>(words.size()) &&
                fa_test::formOf(arr) == fa_test::formOf(copy) && arr.size() == 2;
       }},
      {"evc_CueGraph::create from its own cue collection", [] {
         egp_SpatialGraph spatial;
         spatial.numberOfNodes(2);
         spatial.addEdge(1, 0);
         evc_CueArr cues;
         cues.cueArrE.size(2);
         cues.create(evc_classIdOf(evc_CID_CompactCue));
         static_cast<evc_CompactCue&>(*cues.cueArrE[1].get()) = compactOf(3, 9);
         evc_CueGraph graph;
         graph.create(spatial, cues);
         graph.create(spatial, graph.cueCollection());
         return graph.isConsistent() && fa_test::formOf(graph.cueCollection()) == fa_test::formOf(cues);
       }},
  });
}

}  // namespace
