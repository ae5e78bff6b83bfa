// The stored forms of the library's processing classes as models hold them:
// the binary items in their stored order (built here item by item) and the
// text keys with their paddings, line by line in order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/mclregsclmap.h"
#include "Kernel/common/src/LearnedFeature/multiclassifier.h"
#include "Kernel/common/src/LearnedFeature/patchimagetrafo.h"
#include "Kernel/common/src/LearnedFeature/selectivegraphmerger.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/singlelocaldetector.h"
#include "Kernel/common/src/LearnedFeature/twopointposeestimator.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::intArr;

class StoredFormsTest : public vlf_test::LearnedFeatureTest {};

// Called once for the object and again for the expected bytes, so it must build the same graph
// each time.
egp_SpatialGraph oneNode() {
  egp_SpatialGraph g;
  static_cast<egp_SpatialNode&>(g.appendNode()).position = ets_Float3DVec(1, 2, 3);
  return g;
}

// One class under test: a filled object, the bytes its fields must give, and the keys its text
// must show. The expected items are written from literals, not read back from the object, so a
// field stored in the wrong place shows up as a difference.
struct Form {
  const char* name;
  std::function<ebs_ObjectPtr()> object;
  // The binary items after the header and the version, in stored order.
  std::function<void(esm_OutStream&)> items;
  // Keys must be listed in stored order, because the test searches for each one after the place
  // where the last was found.
  std::vector<const char*> keys;  // as written, padding included
};

std::vector<Form> forms() {
  std::vector<Form> all;
  all.push_back({"regression scalar map",
                 [] {
                   vlf_MclRegSclMap m;
                   m.orderE = 1;
                   m.vecE.size(1);
                   m.vecE[0] = 2.5f;
                   m.mapOffsE = -1, m.useExpE = true, m.fixOffsE = 0.5f, m.minOutE = -2, m.maxOutE = 3;
                   // The local object ends with the lambda, so the caller gets a clone that
                   // outlives it.
                   return m.clone();
                 },
                 [](esm_OutStream& outA) {
                   // The pre map was not set, yet an empty reference still takes its place in the
                   // stream; leaving it out would shift the items after it.
                   ebs_ObjectRef().write(outA);
                   // This 1 is the order, not the length of the vector, which writes itself below.
                   outA.write(int32(1));
                   ets_FloatVec vec;
                   vec.size(1);
                   vec[0] = 2.5f;
                   vec.write(outA);
                   // The literal types choose how each item is written: -1.0f goes out as a float
                   // and true as a bool, although the object above was given a plain -1.
                   outA.write(-1.0f), outA.write(true), outA.write(0.5f), outA.write(-2.0f), outA.write(3.0f);
                 },
                 {"pre map =  ", "order =    ", "vec =      ", "map offs = ", "use exp =  ", "fix offs = ",
                  "min out =  ", "max out =  "}});
  all.push_back({"patch image transform",
                 [] {
                   vlf_PatchImageTrafo t;
                   t.refGraphE.assign(oneNode());
                   t.poseVecE = ets_Float3DVec(1, 2, 3);
                   t.nodeIdMapE.assign(intArr({4, 5}));
                   t.enforcePositivePanE = true, t.depthFitE = false, t.fullWarpE = true;
                   t.widthE = 24, t.heightE = 32;
                   t.refDistanceE.set(3, 4, 12.5f);
                   t.offsetE = ets_Float2DVec(0.5f, -1.5f);
                   t.histEqualizationE = true;
                   return t.clone();
                 },
                 [](esm_OutStream& outA) {
                   // The graph is expected through an object reference, while the pose vector
                   // after it is three bare floats with nothing in front.
                   ebs_ObjectRef(oneNode()).write(outA);
                   outA.write(1.0f), outA.write(2.0f), outA.write(3.0f);
                   ebs_ObjectRef(intArr({4, 5})).write(outA);
                   // Neighbouring flags differ, so exchanging two adjacent ones changes the bytes.
                   outA.write(true), outA.write(false), outA.write(true);
                   outA.write(int32(24)), outA.write(int32(32));
                   // The reference distance writes its own form here, unlike the offset below,
                   // which is just its two floats.
                   vde_RefDistance(3, 4, 12.5f).write(outA);
                   outA.write(0.5f), outA.write(-1.5f);
                   outA.write(true);
                 },
                 {"ref graph =            ", "pose vec =             ", "node id map =          ",
                  "enforce positive pan = ", "depth fit =            ", "full warp =            ",
                  "width =                ", "height =               ", "ref distance =         ",
                  "offset =               ", "hist equalization =    "}});
  all.push_back({"multi-class classifier",
                 [] {
                   vlf_MultiClassifier c;
                   c.patchSizeE = vlf_PatchSize(24, 20);
                   c.borderE = 2, c.stageBaseE = 0.5f, c.confFactorE = 0.75f, c.confOffsetE = -1;
                   // An empty array is still an object, so it is expected as a reference to an
                   // array and not as the empty reference used for unset members.
                   c.featureArrE.assign(ebs_ObjectArr());
                   c.tagListE.insert(0) = "a";
                   c.confMapE.assign(vlf_MclRegSclMap());
                   return c.clone();
                 },
                 [](esm_OutStream& outA) {
                   // The patch size is a direct member and writes itself without a reference
                   // around it. The border follows, then an empty reference for the patch
                   // transform that was not set.
                   vlf_PatchSize(24, 20).write(outA);
                   outA.write(int32(2));
                   ebs_ObjectRef().write(outA);
                   outA.write(0.5f);
                   ebs_ObjectRef(ebs_ObjectArr()).write(outA);
                   ebs_ObjectRef().write(outA);
                   outA.write(0.75f), outA.write(-1.0f);
                   ebs_StringList tags;
                   tags.insert(0) = "a";
                   // The tag list goes out through writeBlock, not through an object reference,
                   // and sits between the confidence offset and the unset class value map.
                   tags.writeBlock(outA);
                   ebs_ObjectRef().write(outA);
                   ebs_ObjectRef(vlf_MclRegSclMap()).write(outA);
                 },
                 {"patch size =    ", "border =        ", "patch trafo =   ", "stage base =    ", "feature arr =   ",
                  "vector map =    ", "conf factor =   ", "conf offset =   ", "tag list = ", "class val map = ",
                  "conf map =      "}});
  // The graph merger is stored before the confidence map.
  all.push_back({"single local detector",
                 [] {
                   // The image transform and the confidence map stay unset, so the expected items
                   // begin and end with an empty reference.
                   vlf_SingleLocalDetector d;
                   d.featureE.assign(vlf_Sequence());
                   d.stageBaseE = 0.5f, d.minScaleE = 1, d.maxScaleE = 4, d.scaleStepE = 1.25f;
                   d.strideE = 2, d.denseStageDropE = 3;
                   d.refGraphE.assign(oneNode());
                   d.graphMergerE.assign(vlf_SelectiveGraphMerger());
                   return d.clone();
                 },
                 [](esm_OutStream& outA) {
                   ebs_ObjectRef().write(outA);
                   ebs_ObjectRef(vlf_Sequence()).write(outA);
                   // The four floats all differ (0.5, 1, 4, 1.25), as do the two integers below,
                   // so any exchange among them would be seen.
                   outA.write(0.5f), outA.write(1.0f), outA.write(4.0f), outA.write(1.25f);
                   outA.write(int32(2)), outA.write(int32(3));
                   ebs_ObjectRef(oneNode()).write(outA);
                   ebs_ObjectRef(vlf_SelectiveGraphMerger()).write(outA);
                   ebs_ObjectRef().write(outA);
                 },
                 {"image trafo = ", "feature =     ", "stage base =  ", "min scale =   ", "max scale =   ",
                  "scale step =  ", "stride =      ", "dense stage drop = ", "ref graph =    ", "graph merger = ",
                  "conf map =     "}});
  all.push_back({"selective graph merger",
                 [] {
                   vlf_SelectiveGraphMerger m;
                   m.idArr1E = intArr({3, 1});
                   m.matBalanceE = 0.25f;
                   return m.clone();
                 },
                 [](esm_OutStream& outA) {
                   // The id arrays are written directly, whereas the node id map of the patch
                   // image transform goes through a reference.
                   intArr({3, 1}).write(outA);
                   ebs_IntArr().write(outA);
                   // Only the first balance was set above; the 0.5 is the value a new merger holds
                   // for the node balance, so this also pins that default.
                   outA.write(0.25f), outA.write(0.5f);
                 },
                 {"id arr 1 =     ", "id arr 2 =     ", "mat balance =  ", "node balance = "}});
  all.push_back({"two-point pose estimator",
                 [] {
                   vlf_TwoPointPoseEstimator e;
                   // Only the second graph is set, which makes the order of the two references
                   // visible: first the empty one, then the graph.
                   e.graph2E.assign(oneNode());
                   e.id1E = 5, e.id2E = -6, e.sphericZCorrectionE = true;
                   return e.clone();
                 },
                 [](esm_OutStream& outA) {
                   ebs_ObjectRef().write(outA);
                   ebs_ObjectRef(oneNode()).write(outA);
                   outA.write(int32(5)), outA.write(int32(-6)), outA.write(true);
                 },
                 {"graph 1 =              ", "graph 2 =              ", "id 1 =                 ",
                  "id 2 =                 ", "spheric z correction = "}});
  return all;
}

TEST_F(StoredFormsTest, BinaryItemsAndTextKeysInOrder) {
  for (const Form& form : forms()) {
    SCOPED_TRACE(form.name);
    const ebs_ObjectPtr object = form.object();
    esm_OutMemStream expected(esm_IO_BINARY);
    object->classId().write(expected);
    // The version follows the class id, and the patch image transform is the one form here with
    // 104 in place of 100. A new form with another version needs its own case.
    expected.write(object->classId().number == vlf_CID_PatchImageTrafo ? int32(104) : int32(100));
    form.items(expected);
    // Whole byte strings are compared, so a missing, extra or trailing item fails as well as a
    // misplaced one.
    EXPECT_EQ(fa_test::bytesOf(expected), vlf_test::formOf(*object, esm_IO_BINARY));

    const std::string text = vlf_test::formOf(*object);
    size_t at = 0;
    for (const char* key : form.keys) {
      // The leading newline ties the key to the start of a line, so the same words inside a line
      // do not match. Lines between two keys are allowed, as nested objects may write their own.
      const size_t found = text.find(std::string("\n") + key, at);
      // This must stop the test: going on with npos would make found + 1 wrap to 0 and restart the
      // search at the top of the text.
      ASSERT_NE(std::string::npos, found) << key << "\n" << text;
      // Stepping past the matched newline keeps the next search from finding the same line again.
      at = found + 1;
    }
  }
}

}  // namespace
