// The direct creator: its working-image layouts on an identity geometry, the
// refusals, the stored forms (current and older) and the class checks.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/directfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

// The text of kSig behind the class name of the error. The tests compare whole messages, so the
// two strings must stay equal to the letter.
const std::string kErr =
    "ert_Error void vfr_DirectFeatureVectorCreator::process( const eim_Image& imageA, const egp_SpatialGraph& "
    "graphA, ets_FloatVec& vecA ) const:\n";

// Eyes (ids 0, 1) at (1, 2) and (3, 2) plus a third node: with eye distance
// 2 and width 4 the normalisation leaves it where it is, so the working
// image is the image's top-left corner.
egp_SpatialGraph identityGraph() {
  egp_SpatialGraph g;
  g.numberOfNodes(3);
  // The eyes are 3 - 1 = 2 apart and their midpoint (2, 2) is the centre of a 4 x 4 image, so
  // neither scaling nor centring moves anything.
  const float xy[3][2] = {{1, 2}, {3, 2}, {2, 2}};
  for (int32 i = 0; i < 3; ++i) {
    g.node(i).id = i;
    g.node(i).position = ets_Float3DVec(xy[i][0], xy[i][1], 0);
  }
  return g;
}

// The geometry is the identity for width 4 only; other widths serve for checks of size and
// refusals. Normalising is off so that results can be compared as gray value less mean.
vfr_DirectFeatureVectorCreator identityCreator(int32 widthA) {
  vfr_DirectFeatureVectorCreator c;
  c.refGraphE.assign(identityGraph());
  c.eyeDistanceE = 2.0f;
  c.imageWidthE = widthA;
  c.normalizeVectorE = false;
  return c;
}

eim_ByteImage pattern(int32 sideA) {
  eim_ByteImage image;
  image.size(sideA, sideA);
  for (int32 y = 0; y < sideA; ++y) {
    // For side 8 the values run from 1 to 78, so none wraps in a uint8, and no two pixels are
    // equal: a misplaced one shows up.
    for (int32 x = 0; x < sideA; ++x) image.row(y)[x] = static_cast<uint8>(10 * y + x + 1);
  }
  return image;
}

TEST(DirectFvcTest, LayoutsOnIdentityGeometry) {
  vfr_init();
  const eim_ByteImage image = pattern(8);
  const egp_SpatialGraph graph = identityGraph();
  // Rows a..d of the 4 x 4 corner: pixel (x, y) = 10 y + x + 1.
  const float rowMajor[16] = {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34};
  // The first eight values are columns 0 and 1 row by row, the last eight are columns 3 and 2, so
  // the top row 1 2 3 4 is split into 1 2 and 4 3.
  const float halves[16] = {1, 2, 11, 12, 21, 22, 31, 32, 4, 3, 14, 13, 24, 23, 34, 33};
  for (bool split : {false, true}) {
    vfr_DirectFeatureVectorCreator c = identityCreator(4);
    c.separateSymmetricHalvesE = split;
    ets_FloatVec v;
    EXPECT_EQ(1.0f, c.process(image, graph, v));
    ASSERT_EQ(16, v.size());
    const float* want = split ? halves : rowMajor;
    // The average of 10 y + x + 1 over 0 .. 3 is 15 + 1.5 + 1. Both layouts hold the same 16
    // pixels, so one mean serves both.
    const float mean = 17.5f;
    for (int32 i = 0; i < 16; ++i) EXPECT_NEAR(want[i] - mean, v[i], 1e-4) << split << " " << i;
  }
  vfr_DirectFeatureVectorCreator unit = identityCreator(4);
  unit.normalizeVectorE = true;
  ets_FloatVec v;
  unit.process(image, graph, v);
  double sum = 0;
  for (int32 i = 0; i < v.size(); ++i) sum += double(v[i]) * v[i];
  // Normalising scales the vector to length one, so its squares add up to 1.
  EXPECT_NEAR(1.0, sum, 1e-5);

  // A uniform face gives zeros, also when normalised.
  eim_ByteImage flat;
  flat.size(8, 8);
  for (int32 y = 0; y < 8; ++y)
    for (int32 x = 0; x < 8; ++x) flat.row(y)[x] = 77;
  // A zero vector has no length to divide by and must come out as zeros, not as NaN. Reusing v
  // also shows that values of the earlier call are overwritten.
  EXPECT_EQ(1.0f, unit.process(flat, graph, v));
  for (int32 i = 0; i < v.size(); ++i) EXPECT_EQ(0.0f, v[i]);

  // Odd width: refused with halves, 127 x 127 values without.
  vfr_DirectFeatureVectorCreator odd = identityCreator(127);
  EXPECT_EQ(1.0f, odd.process(image, graph, v));
  // This is 127 * 127. The working image is far larger than the 8 x 8 source, so only the count is
  // checked, not the values.
  EXPECT_EQ(16129, v.size());
  // The same creator worked a moment ago, so the refusal can come only from the halves layout.
  odd.separateSymmetricHalvesE = true;
  EXPECT_EQ(kErr + "width of working image (imageWidthE) must be even",
            fa_test::errorOf([&] { odd.process(image, graph, v); }));
}

TEST(DirectFvcTest, Refusals) {
  vfr_init();
  const eim_ByteImage image = pattern(8);
  const egp_SpatialGraph graph = identityGraph();
  egp_SpatialGraph noRightEye = identityGraph();
  // The eyes are found by id, not by place in the graph: the node keeps its position, but without
  // id 1 there is no second eye.
  noRightEye.node(1).id = 5;
  egp_SpatialGraph sameEyes = identityGraph();
  sameEyes.node(1).position = sameEyes.node(0).position;
  // Each case spoils one setting of a creator that otherwise works, so the message belongs to that
  // setting alone.
  struct Case {
    std::function<void(vfr_DirectFeatureVectorCreator&)> change;
    std::string error;
  };
  const Case cases[] = {
      {[](vfr_DirectFeatureVectorCreator& c) { c.refGraphE.release(); },
       "ref graph of class 'NULL' is not a egp_SpatialGraph"},
      {[](vfr_DirectFeatureVectorCreator& c) { c.refGraphE.assign(eim_ByteImage()); },
       "ref graph of class 'eim_ByteImage' is not a egp_SpatialGraph"},
      {[&](vfr_DirectFeatureVectorCreator& c) { c.refGraphE.assign(noRightEye); }, "reference graph has no eye nodes"},
      {[&](vfr_DirectFeatureVectorCreator& c) { c.refGraphE.assign(sameEyes); }, "reference graph's eye nodes coincide"},
      {[](vfr_DirectFeatureVectorCreator& c) { c.imageWidthE = 0; }, "image width 0 is outside 1 .. 4096"},
      {[](vfr_DirectFeatureVectorCreator& c) { c.imageWidthE = 5000; }, "image width 5000 is outside 1 .. 4096"},
      {[](vfr_DirectFeatureVectorCreator& c) { c.vectorMapE.assign(egp_SpatialGraph()); },
       "vector map of class 'egp_SpatialGraph' is not a ets_VectorMap"},
  };
  for (const Case& k : cases) {
    // Made anew in each pass, or the damage of one case would carry over into the next.
    vfr_DirectFeatureVectorCreator c = identityCreator(4);
    k.change(c);
    ets_FloatVec v;
    EXPECT_EQ(kErr + k.error, fa_test::errorOf([&] { c.process(image, graph, v); }));
  }
  // Any eye distance scales the reference graph as it stands: 0 collapses
  // it, a negative one mirrors it.
  for (float eyes : {0.0f, -3.0f}) {
    vfr_DirectFeatureVectorCreator c = identityCreator(4);
    c.eyeDistanceE = eyes;
    ets_FloatVec v;
    EXPECT_EQ("(no error)", fa_test::errorOf([&] { c.process(image, graph, v); })) << eyes;
    EXPECT_EQ(16, v.size()) << eyes;
  }
  vfr_DirectFeatureVectorCreator c = identityCreator(4);
  ets_FloatVec v;
  eim_RGBByteImage colour;
  // As large as the gray image, so that nothing but the class of the image is wrong.
  colour.size(8, 8);
  EXPECT_EQ(kErr + "imageA must be eim_ByteImage", fa_test::errorOf([&] { c.process(colour, graph, v); }));

  // Any two creators compare equal; another class is not assigned.
  vfr_DirectFeatureVectorCreator other;
  // The two differ in reference graph, eye distance and width, so the comparison does not depend
  // on the settings.
  EXPECT_TRUE(c == other);
  EXPECT_EQ(
      "ert_Error ebs_Object& vfr_DirectFeatureVectorCreator::operator=( const ebs_Object& objectA ) : cannot convert "
      "class 'egp_SpatialGraph&' into 'vfr_DirectFeatureVectorCreator&'",
      fa_test::errorOf([&] { c = static_cast<const ebs_Object&>(graph); }));
  // The creator does not override kernelCount, so this is the answer of its base class.
  EXPECT_EQ(-1, c.kernelCount());
}

TEST(DirectFvcTest, StoredForms) {
  vfr_init();
  vfr_DirectFeatureVectorCreator c;
  // The three values differ from the defaults 100, 128 and false, so a field that was not written
  // from the object would be noticed. 37.5 is exact in binary and prints without a rounding tail.
  c.eyeDistanceE = 37.5f;
  c.imageWidthE = 64;
  c.separateSymmetricHalvesE = true;
  ebs_String text;
  c.writeToString(text);
  const std::string s = text.cStr();
  // The padding after the labels and the blank after NULL are part of the stored text and are
  // compared too.
  EXPECT_EQ(
      "vfr_DirectFeatureVectorCreator 1.01\n"
      "ref graph =           ebs_ObjectRef to NULL \n"
      "eye distance =        37.5\n"
      "image width =         64\n"
      "normalize landmarks = false\n"
      "separate symmetric halves = true\n"
      "normalize vector = true\n"
      "vector map =      ebs_ObjectRef to NULL \n",
      s);

  // Version 1.00: no halves line, the field keeps its default.
  std::string old = s;
  // Both edits are needed: the older number makes read skip the halves field, and a line left in
  // place would then meet the label of the next field.
  old.replace(old.find("1.01"), 4, "1.00");
  old.erase(old.find("separate symmetric halves = true\n"), std::string("separate symmetric halves = true\n").size());
  vfr_DirectFeatureVectorCreator back;
  // Set to true so that the false expected below can come only from read.
  back.separateSymmetricHalvesE = true;
  back.readFromString(old.c_str());
  EXPECT_FALSE(back.separateSymmetricHalvesE);
  // The default is 128, so 64 proves that the older form was really read.
  EXPECT_EQ(64, back.imageWidthE);
  std::string newer = s;
  // One above the number the class writes. Only the refusal is checked, not its wording.
  newer.replace(newer.find("1.01"), 4, "1.02");
  EXPECT_NE("(no error)", fa_test::errorOf([&] { back.readFromString(newer.c_str()); }));
}

}  // namespace
