// The image-transform creator: the inner creator behind no transform and
// behind a downscaling one, the refusals of missing or foreign members, the
// cue-model operations forwarded, and the brace text form.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/FaceRecognition/directfeaturevectorcreator.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/imagetrafocuemodelfvc.h"

namespace {

// What errorOf returns for a failure in process: the error class, the full signature and a line
// break, with the reason appended by each check.
const std::string kTrafoErr =
    "ert_Error float vfv_ImageTrafoCueModelFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const\n";

// Three nodes inside the 32 x 32 image: two on row 10, eight pixels apart, and one midway between
// them on row 18.
egp_SpatialGraph trafoFaceGraph() {
  egp_SpatialGraph g;
  g.numberOfNodes(3);
  const float xy[3][2] = {{8, 10}, {16, 10}, {12, 18}};
  for (int32 i = 0; i < 3; ++i) {
    g.node(i).id = i;
    g.node(i).position = ets_Float3DVec(xy[i][0], xy[i][1], 0);
  }
  return g;
}

// A repeatable pattern that changes in both directions: one step right adds 37 and one step down
// adds 32 * 37 + 11 = 1195, both modulo 256. Pixel 0 is 0, pixel 1 is 37 and pixel 32 is 171.
eim_ByteImage trafoFaceImage() {
  eim_ByteImage image(32, 32);
  for (int32 i = 0; i < 32 * 32; ++i) image.data[i] = static_cast<uint8>((i * 37 + i / 32 * 11) & 0xff);
  return image;
}

// A creator that is not a cue-model creator, so it suits process but is refused by cueModelFvc.
// Its reference graph equals the graph the tests pass in.
vfr_DirectFeatureVectorCreator directInner() {
  vfr_DirectFeatureVectorCreator d;
  d.refGraphE.assign(trafoFaceGraph());
  d.eyeDistanceE = 4.0f;
  d.imageWidthE = 8;
  return d;
}

TEST(ImageTrafoCueModelFvcTest, InnerCreatorBehindTheTransform) {
  vfv_init();
  const eim_ByteImage image = trafoFaceImage();
  const egp_SpatialGraph graph = trafoFaceGraph();
  const vfr_DirectFeatureVectorCreator inner = directInner();
  vfv_ImageTrafoCueModelFvc c;
  c.fvcE.assign(inner);
  ets_FloatVec direct, through;
  const float value = inner.process(image, graph, direct);
  // Exact equality is right here: with no transform the same creator runs on the same inputs.
  EXPECT_EQ(value, c.process(image, graph, through));
  ASSERT_EQ(64, through.size());
  for (int32 i = 0; i < 64; ++i) EXPECT_EQ(direct[i], through[i]);

  const vde_DownscaleImageTrafo half(2);
  c.imageTrafoE.assign(half);
  eim_ByteImage small;
  egp_SpatialGraph smallGraph;
  // The expected vector comes from doing the two steps of process by hand, transform first and
  // inner creator second.
  half.process(image, graph, small, smallGraph);
  // Shows that the image really shrank, 32 / 2 = 16. Otherwise the comparison below could pass
  // with a transform that did nothing.
  ASSERT_EQ(16, small.width());
  inner.process(small, smallGraph, direct);
  c.process(image, graph, through);
  ASSERT_EQ(direct.size(), through.size());
  for (int32 i = 0; i < direct.size(); ++i) EXPECT_EQ(direct[i], through[i]);
}

TEST(ImageTrafoCueModelFvcTest, MissingOrForeignMembers) {
  vfv_init();
  const eim_ByteImage image = trafoFaceImage();
  const egp_SpatialGraph graph = trafoFaceGraph();
  vfv_ImageTrafoCueModelFvc c;
  ets_FloatVec vec;
  vec.size(2);
  auto run = [&] { c.process(image, graph, vec); };
  EXPECT_EQ(kTrafoErr + "invalid or missing fvcE", fa_test::errorOf(run));
  // The reference takes an object of another class without complaint. The refusal comes from
  // process, with the same words as for an empty reference.
  c.fvcE.assign(graph);  // no creator
  EXPECT_EQ(kTrafoErr + "invalid or missing fvcE", fa_test::errorOf(run));
  // The inner creator has to be valid now, because process checks it before it looks at the
  // transform.
  c.fvcE.assign(directInner());
  c.imageTrafoE.assign(graph);
  EXPECT_EQ(kTrafoErr + "invalid imageTrafoE (egp_SpatialGraph)", fa_test::errorOf(run));
  // The three failures threw before the vector reached the inner creator, so it keeps the size set
  // above.
  EXPECT_EQ(2, vec.size());

  // A creator but no cue-model creator: process works, the cue-model
  // operations do not.
  c.imageTrafoE.release();
  EXPECT_EQ("(no error)", fa_test::errorOf(run));
  const std::string missing = ":\nmissing or incorrect fvcE";
  // The const view matters for the direct cueModelFvc() call below, which on c itself would pick
  // the non-const overload.
  const vfv_ImageTrafoCueModelFvc& constC = c;
  EXPECT_EQ("ert_Error const vfv_CueModelFvc& vfv_ImageTrafoCueModelFvc::cueModelFvc() const" + missing,
            fa_test::errorOf([&] { constC.cueModel(); }));
  // The setter goes through the non-const overload, hence a signature without const in the
  // message.
  EXPECT_EQ("ert_Error vfv_CueModelFvc& vfv_ImageTrafoCueModelFvc::cueModelFvc()" + missing,
            fa_test::errorOf([&] { c.cueModel(vfv_CueInfoList()); }));
  // Forwarded: an inner image-transform creator without its own inner.
  c.fvcE.assign(vfv_ImageTrafoCueModelFvc());
  // The text is the same as before but it comes from one level down: the outer object finds a
  // cue-model creator and forwards, and the empty inner one throws. The next check confirms that
  // the outer lookup succeeds.
  EXPECT_EQ("ert_Error const vfv_CueModelFvc& vfv_ImageTrafoCueModelFvc::cueModelFvc() const" + missing,
            fa_test::errorOf([&] { constC.cueModel(); }));
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { static_cast<void>(constC.cueModelFvc()); }));
  // The cast selects the ebs_Object overload, which checks the class at run time and names both
  // classes.
  EXPECT_EQ(
      "ert_Error ebs_Object& vfv_ImageTrafoCueModelFvc::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'egp_SpatialGraph&' into 'vfv_ImageTrafoCueModelFvc&'",
      fa_test::errorOf([&] { c = static_cast<const ebs_Object&>(graph); }));
}

TEST(ImageTrafoCueModelFvcTest, TextForm) {
  vfv_init();
  const vfv_ImageTrafoCueModelFvc empty;
  const std::string text = fa_test::formOf(empty);
  EXPECT_EQ(
      "vfv_ImageTrafoCueModelFvc 1.00\n{\n\timage trafo = ebs_ObjectRef to NULL \n\tfvc =         ebs_ObjectRef to "
      "NULL \n}\n",
      text);
  // Reads into an existing object, so what an earlier read left in c is still there when the next
  // one starts.
  auto readText = [](const std::string& textA, vfv_ImageTrafoCueModelFvc& intoA) {
    esm_InMemStream in(textA.data(), static_cast<int64>(textA.size()), esm_IO_ASCII);
    intoA.read(in);
  };
  // Keys in either order, repeated: the last one counts.
  vfv_ImageTrafoCueModelFvc c;
  // The first fvc value is a transform, not a creator. Reading accepts it, and the second fvc
  // replaces it.
  readText("vfv_ImageTrafoCueModelFvc 1.00 { fvc = vde_DownscaleImageTrafo 1.00 { factor = 3 } image trafo = NULL "
           "fvc = " + fa_test::formOf(directInner()) + " }",
           c);
  EXPECT_TRUE(c.imageTrafoE.isNull());
  ASSERT_FALSE(c.fvcE.isNull());
  EXPECT_STREQ("vfr_DirectFeatureVectorCreator", c.fvcE.get()->classId().name);
  const std::string head = "vfv_ImageTrafoCueModelFvc 1.00 ";
  // "factor" is neither key, so the pass consumes nothing and the read ends in an error.
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { readText(head + "{ factor = 2 }", c); }), "'}' expected"));
  // The opening brace is required, even when a valid key follows the version.
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { readText(head + "fvc = NULL", c); }), "{"));
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { readText("vfv_ImageTrafoCueModelFvc 1.01 { }", c); }),
                                "newer than version number '100'"));
}

}  // namespace
