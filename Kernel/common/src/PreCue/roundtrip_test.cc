// Every class the PreCue library's factory creates: created by class id,
// filled, written and read back through the generic reader in text and
// binary form; the read object must write the same bytes. Then hostile
// mutations of those streams through the same reader. A class joins by
// getting a filler here.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/PreCue/cuejpv.h"
#include "Kernel/common/src/PreCue/graphcoding.h"
#include "Kernel/common/src/PreCue/jpvprecue.h"
#include "Kernel/common/src/PreCue/jpvprecuecreator.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/PreCue/sclprecue.h"
#include "Kernel/common/src/PreCue/sclprecuecreator.h"

namespace {

// Gives the codec parameters fixed values, shared by the fillers of the two codec classes, the
// coded pre-cue and its creator. Fields not set here keep what construction gave them.
void fillParam(vpi_JpvParamBase& paramA) {
  paramA.floor = 4.5f;
  paramA.factor = 1.25f;
  paramA.base = 30.0f;
  paramA.radius = 70;
  paramA.outDownExp = 1;
}

// Maps a class id to the function that fills a fresh object of that class. The casts inside are
// unchecked, so each key must name exactly the class its lambda casts to. The table is built once,
// on the first call.
const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {vpt_CID_SclPreCue,
       [](ebs_Object& o) {
         vpt_SclPreCue& cue = static_cast<vpt_SclPreCue&>(o);
         cue.idE = 12;
         cue.image.size(4, 2);
         cue.image.fill(90);
         cue.graph.numberOfNodes(2);
         cue.graph.node(1).id = 1;
         cue.graph.node(1).position = ets_Float3DVec(3.0f, 1.0f, 0.0f);
         // Has to stay last: the size and hash are measured over the id, image and graph set
         // above, and a later change would leave them out of date.
         cue.updateBinarySizeAndHash();
       }},
      {vpt_CID_JpvPreCue,
       [](ebs_Object& o) {
         vpt_JpvPreCue& cue = static_cast<vpt_JpvPreCue&>(o);
         eim_ByteImage gray(9, 7);
         gray.fill(77);
         cue.idE = 3;
         cue.widthE = 9;
         cue.heightE = 7;
         fillParam(cue.yParam);
         // The parameters are filled before this line because the codec is built from them;
         // encoding first would leave data that does not belong to the stored parameters. The 9 x
         // 7 image matches widthE and heightE.
         vpt_Jpv(cue.yParam).encode(gray, cue.yData);
         egp_SpatialGraph graph;
         graph.numberOfNodes(2);
         cue.graphData = vpt_graphEncode(graph);
         cue.uvScale = 0.5f;
         // Measured after both the luminance data and the coded graph are in place.
         cue.updateBinarySize();
       }},
      {vpt_CID_JpvPreCueCreator,
       [](ebs_Object& o) {
         vpt_JpvPreCueCreator& made = static_cast<vpt_JpvPreCueCreator&>(o);
         egp_SpatialGraph graph;
         graph.numberOfNodes(2);
         graph.node(1).id = 1;
         made.refGraph.assign(graph);
         made.upright = true;
         made.allowColor = false;
         made.refDistance.set(1, 0, 50.0f);
         made.uvScale = 0.5f;
         fillParam(made.uvParam);
         made.yRefContrast = 30.0f;
       }},
      {vpt_CID_SclPreCueCreator,
       [](ebs_Object& o) {
         vpt_SclPreCueCreator& made = static_cast<vpt_SclPreCueCreator&>(o);
         egp_SpatialGraph graph;
         graph.numberOfNodes(2);
         graph.node(1).id = 1;
         graph.node(1).position = ets_Float3DVec(60.0f, 0.0f, 0.0f);
         made.refGraph.assign(graph);
         made.refDistance = 60.0f;
         made.refCenter = ets_Float3DVec(0.0f, -24.0f, 12.0f);
         made.refWidth = 200.0f;
         made.refHeight = 240.0f;
         made.sclThr = 1.2f;
       }},
      {vpt_CID_JpvParam, [](ebs_Object& o) { fillParam(static_cast<vpt_JpvParam&>(o)); }},
      {vpt_CID_Jpv, [](ebs_Object& o) { fillParam(static_cast<vpt_Jpv&>(o).param); }},
  };
  return table;
}

TEST(PreCueRoundTrip, EveryCreatableClassInBothForms) {
  vpt_init();
  // Covers ids 0x42b000 to 0x42b006. The first of them has no filler, as the factory refuses to
  // create vpt_NoClass. The classes must be registered by then, which is why vpt_init comes first.
  fa_test::roundTripEveryClass(vpt_CID_NoClass, vpt_CID_JpvPreCueCreator, vpt_classIdOf, fillers());
}

}  // namespace
