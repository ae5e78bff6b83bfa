// The data-carrier functions: image and graph from a landmarker's output
// (shared, colour planes attached), the attribute set (pose, eye distance,
// light, age, free attributes overriding), the selected-attribute vector
// with defaults and maps, and the boxed-number conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/Classifier/dcrfunctions.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Operator/scriptsclop.h"
#include "Kernel/common/src/VisualCue/precue.h"

namespace {

using fa_test::errorOf;

class DcrFunctionsTest : public testing::Test {
 protected:
  // The operator library is initialised as well, since the selection tests map values through
  // operator scripts.
  static void SetUpTestSuite() {
    vcl_init();
    vop_init();
  }
};

// A two-node graph: node ids idA and idA + 1 at the given positions, with
// the pose matrix of the given angles.
egp_SpatialGraph faceGraph(int32 idA, ets_Float3DVec aA, ets_Float3DVec bA, ets_Float3DVec poseA) {
  // Only the ids 0 and 1 are read as eyes, so idA decides whether the graph has an eye distance: 0
  // gives one, 2 gives none.
  egp_SpatialGraph g;
  g.numberOfNodes(2);
  g.node(0).id = idA;
  g.node(0).position = aA;
  g.node(1).id = idA + 1;
  g.node(1).position = bA;
  // The matrix is built with the same Euler convention that vcl_getAllAttributes reads it with;
  // otherwise the angles would not come back.
  g.principalMat = vde_poseMat(poseA, vde_EULER_CONVENTION_0);
  return g;
}

// A stored pre-template of a 6 x 4 grey image of value 77 (with or without
// a UV plane) and a graph of three nodes.
class StoredPreCue : public evc_PreCue {
 public:
  explicit StoredPreCue(bool uvA) : uv(uvA) {}
  int32 width() const override { return 6; }
  int32 height() const override { return 4; }
  int32 binarySize() const override { return 0; }
  int32 id() const override { return 1; }
  bool hasByteImage() const override { return true; }
  void getByteImage(eim_ByteImage& imageA) const override {
    imageA.size(6, 4);
    imageA.fill(77);
  }
  bool hasUVByteImage() const override { return uv; }
  // Only the grey plane is filled, because the tests look at nothing else in the colour image made
  // from a pre-cue.
  void getSegmLCByteImage(eim_SegmLCByteImage& imageA) const override {
    imageA.size(6, 4);
    getByteImage(imageA.yImage());
  }
  bool hasGraph() const override { return true; }
  void getGraph(egp_SpatialGraph& graphA) const override { graphA.numberOfNodes(3); }
  bool uv;
};

// The read converts boxed numbers, so an attribute stored as an int can be compared as a float
// too.
float attribute(const ebs_ObjectSSet& setA, const char* keyA) { return setA.toFloat(ebs_String(keyA)); }

TEST_F(DcrFunctionsTest, ImageAndGraphFromALandmarker) {
  epi_CommonDCR dcr;
  ebs_ObjectPtr image;
  ebs_ObjectPtr graph;
  const std::string missing =
      "ert_Error void vcl_getImageGraph( epi_CommonDCR& dcrA, ebs_ObjectPtr& imagePtrA, ebs_ObjectPtr& graphPtrA, bool "
      "colorImagePreferredA ):\nData carrier does not contain the required input data for this module.\nExpected is "
      "either an Image+Graph from preceding Landmarker Module or a Pretemplate.\n";
  // An image without a graph, and no pre-cue either, is not enough for either source.
  dcr.set(epi_MAIN_BYTE_IMAGE).assign(eim_ByteImage(8, 6));
  EXPECT_EQ(missing, errorOf([&] { vcl_getImageGraph(dcr, image, graph, false); }));
  // The refusal must come before the output pointers are written.
  EXPECT_TRUE(image.isNull());

  dcr.set(epi_MAIN_SPATIAL_GRAPH).assign(faceGraph(0, {}, {}, {}));
  // Colour preferred but no UV plane: the grey image itself.
  for (bool colour : {false, true}) {
    vcl_getImageGraph(dcr, image, graph, colour);
    // Comparing addresses, not contents, proves that the object is shared with the carrier and not
    // copied.
    EXPECT_EQ(dcr.objectPtr(epi_MAIN_BYTE_IMAGE), image.get());
    EXPECT_EQ(dcr.objectPtr(epi_MAIN_SPATIAL_GRAPH), graph.get());
  }
  dcr.set(epi_MAIN_UV_IMAGE).assign(eim_UVByteImage(4, 3));
  vcl_getImageGraph(dcr, image, graph, true);
  ASSERT_EQ(static_cast<uint32>(eim_CID_SegmLCByteImage), image->classId().number);
  const eim_SegmLCByteImage& lc = static_cast<const eim_SegmLCByteImage&>(*image);
  // The colour image is a new object, but both its planes must be the carrier's own.
  EXPECT_EQ(dcr.objectPtr(epi_MAIN_BYTE_IMAGE), &lc.yImage());
  EXPECT_EQ(dcr.objectPtr(epi_MAIN_UV_IMAGE), &lc.uvImage());
}

TEST_F(DcrFunctionsTest, ImageAndGraphFromAPreTemplate) {
  for (bool uv : {false, true}) {
    // All four combinations are run: a colour image comes out only when the pre-cue has a UV plane
    // and colour is preferred, and the other three give a grey one.
    for (bool colour : {false, true}) {
      SCOPED_TRACE(testing::Message() << uv << colour);
      epi_CommonDCR dcr;
      // The pointer takes ownership of the new pre-cue, so nothing here deletes it.
      dcr.set(epi_PRE_CUE).ptr().adopt(new StoredPreCue(uv));
      // A grey image alone does not make a landmarker's output: the
      // pre-template is used.
      dcr.set(epi_MAIN_BYTE_IMAGE).assign(eim_ByteImage(8, 6));
      ebs_ObjectPtr image;
      ebs_ObjectPtr graph;
      vcl_getImageGraph(dcr, image, graph, colour);
      const uint32 want = uv && colour ? eim_CID_SegmLCByteImage : eim_CID_ByteImage;
      ASSERT_EQ(want, image->classId().number);
      const eim_ByteImage& grey = want == eim_CID_ByteImage
                                      ? static_cast<const eim_ByteImage&>(*image)
                                      : static_cast<const eim_SegmLCByteImage&>(*image).yImage();
      // The carrier's own grey image is 8 wide and the pre-cue's is 6, so the width tells which
      // source was used.
      EXPECT_EQ(6, grey.width());
      // Index 23 is the last of the 6 x 4 = 24 pixels, so the whole image has been filled.
      EXPECT_EQ(77, grey.data[23]);
      EXPECT_EQ(3, static_cast<const egp_SpatialGraph&>(*graph).numberOfNodes());
    }
  }
}

TEST_F(DcrFunctionsTest, AttributesOfTheCarrier) {
  epi_CommonDCR dcr;
  ebs_ObjectSSet out;
  // This entry must be gone after the call, although the empty carrier puts nothing in its place.
  out.set(ebs_String("stale"), ebs_FloatObj(1));
  vcl_getAllAttributes(dcr, out);
  EXPECT_EQ(0, out.size());

  const ets_Float3DVec a(10.5f, -3.25f, 2.0f), b(41.75f, -1.5f, -6.0f), pose(12, -20, 7.5f);
  dcr.set(epi_MAIN_SPATIAL_GRAPH).assign(faceGraph(0, a, b, pose));
  ets_FloatVec light;
  light.size(5);
  // The components are 0.25, 0.5, 0.75, 1.0 and 1.25, all exact in a float; the fourth, 1.0, is
  // the one expected as "light-a".
  for (int32 i = 0; i < 5; ++i) light[i] = 0.25f * static_cast<float>(i + 1);
  dcr.set(epi_LIGHT_INFO).assign(light);
  dcr.set(epi_AGE).assign(ebs_DoubleObj(33.3));
  vcl_getAllAttributes(dcr, out);
  // Three pose angles, the eye distance, four light components and the age make nine.
  ASSERT_EQ(9, out.size());
  // The expected angles are read back from the stored matrix, because going through a matrix does
  // not return the input angles bit for bit. The input is only compared with a tolerance, further
  // down.
  const ets_Float3DVec angles = vde_poseVec(dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat, vde_EULER_CONVENTION_0);
  EXPECT_EQ(angles.x, attribute(out, "tilt"));
  EXPECT_EQ(angles.y, attribute(out, "pan"));
  EXPECT_EQ(angles.z, attribute(out, "roll"));
  EXPECT_NEAR(12.0f, angles.x, 1e-3f);
  // Eye distance in double, rounded once.
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
  EXPECT_EQ(static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)), attribute(out, "eye-dist"));
  EXPECT_EQ(0.25f, attribute(out, "light-x"));
  EXPECT_EQ(1.0f, attribute(out, "light-a"));  // the fifth component is ignored
  EXPECT_EQ(33.3f, attribute(out, "age"));
  const ebs_StringArr names = vcl_attributeNames();
  ASSERT_EQ(9, names.size());
  for (int32 i = 0; i < 9; ++i) EXPECT_GE(out.index(names[i]), 0) << names[i].cStr();

  // Free attributes are copied last and win; nodes without ids 0 and 1 give
  // no eye distance.
  ebs_ObjectSSet free;
  // This "age" is an int and competes with the carrier's 33.3; the later copy must win.
  free.set(ebs_String("age"), ebs_IntObj(70));
  free.set(ebs_String("smile"), ebs_FloatObj(0.5f));
  dcr.set(epi_ATTRIBUTES).assign(free);
  dcr.set(epi_MAIN_SPATIAL_GRAPH).assign(faceGraph(2, a, b, pose));
  vcl_getAllAttributes(dcr, out);
  EXPECT_LT(out.index(ebs_String("eye-dist")), 0);
  EXPECT_EQ(70.0f, attribute(out, "age"));
  EXPECT_EQ(0.5f, attribute(out, "smile"));
  // Into the carrier's own free attributes: they are read before the set is
  // emptied (emptied first, they were lost).
  ebs_ObjectSSet& own = static_cast<ebs_ObjectSSet&>(*dcr.set(epi_ATTRIBUTES).get());
  // The set passed in is the very object the carrier holds, which takes the branch that reads from
  // a copy.
  vcl_getAllAttributes(dcr, own);
  EXPECT_EQ(70.0f, attribute(own, "age"));
  EXPECT_EQ(0.5f, attribute(own, "smile"));
  // The computed attributes must be there too, beside the ones that were preserved.
  EXPECT_EQ(angles.x, attribute(own, "tilt"));

  // Eyes at finite positions further apart than the float range: the
  // distance rounded to an infinity and is refused; one just inside reads.
  struct Far {
    float x;
    std::string error;
  } fars[] = {{1.7e38f, "(no error)"},
              {3e38f, "ert_Error void vcl_getAllAttributes( const epi_CommonDCR& dcrA, ebs_ObjectSSet& outSetA ):\neye "
                      "distance 6e+38 beyond the float range"}};
  for (const Far& far : fars) {
    SCOPED_TRACE(far.x);
    epi_CommonDCR eyes;
    // The eyes lie at x and -x, so the distance is twice x: 3.4e38 just fits below the largest
    // float, about 3.403e38, while 6e38 does not.
    eyes.set(epi_MAIN_SPATIAL_GRAPH).assign(faceGraph(0, {far.x, 0, 0}, {-far.x, 0, 0}, pose));
    EXPECT_EQ(far.error, errorOf([&] { vcl_getAllAttributes(eyes, out); }));
  }

  // Three components are one too few for the light attributes.
  light.size(3);
  dcr.set(epi_LIGHT_INFO).assign(light);
  EXPECT_EQ("ert_Error void vcl_getAllAttributes( const epi_CommonDCR& dcrA, ebs_ObjectSSet& outSetA ):\ninvalid light vector",
            errorOf([&] { vcl_getAllAttributes(dcr, out); }));
}

// Builds one selection element. A null default or map leaves the key out altogether, which is how
// the missing-key paths are reached.
ebs_ObjectSSet selection(const char* typeA, const ebs_Object* defaultA, const ebs_Object* mapA) {
  ebs_ObjectSSet s;
  s.set(ebs_String("type"), ebs_StringObj(ebs_String(typeA)));
  if (defaultA != nullptr) s.set(ebs_String("default"), *defaultA);
  if (mapA != nullptr) s.set(ebs_String("map"), *mapA);
  return s;
}

TEST_F(DcrFunctionsTest, SelectedAttributeVector) {
  ebs_ObjectSSet attrs;
  vcl_setFloatAttribute(attrs, "pan", 3.0f);
  attrs.set(ebs_String("tilt"), ebs_IntObj(-2));
  vcl_setFloatAttribute(attrs, "tilt", -4.5f);  // replaces the int entry
  // The class is checked as well as the value, since an assignment into the old int object could
  // not have kept -4.5.
  EXPECT_EQ(ebs_basicClassId(ebs_CID_FloatObj).number, attrs.objectRef(ebs_String("tilt")).get()->classId().number);

  const ebs_IntObj thirty(30);
  // The two forms a map can take are both covered: a string holding a script, and an operator
  // object.
  const ebs_StringObj script(ebs_String("x*2+1"));
  const vop_ScriptSclOp square("x*x");
  ebs_ObjectArr sel;
  sel.pushBack(selection("pan", nullptr, nullptr));
  sel.pushBack(selection("pan", nullptr, &script));
  sel.pushBack(selection("tilt", nullptr, &square));
  sel.pushBack(selection("age", &thirty, &script));  // default taken unmapped
  const ets_FloatVec v = vcl_attrVec(attrs, sel);
  ASSERT_EQ(4, v.size());
  EXPECT_EQ(3.0f, v[0]);
  // The script gives 3*2+1 = 7. The next component is the square of -4.5, which is 20.25, and the
  // last is the plain default, where the script would have made 61.
  EXPECT_EQ(7.0f, v[1]);
  EXPECT_EQ(20.25f, v[2]);
  EXPECT_EQ(30.0f, v[3]);
  // An empty selection is no error and gives a vector without components.
  EXPECT_EQ(0, vcl_attrVec(attrs, ebs_ObjectArr()).size());

  const std::string sig =
      "ert_Error ets_FloatVec vcl_attrVec( const ebs_ObjectSSet& attrSetA, const ebs_ObjectCollection& selectionA ):\n";
  struct Case {
    ebs_ObjectArr arr;
    std::string error;
  } cases[3];
  // The first element is valid, so the message has to name index 1 and not simply the start of the
  // list.
  cases[0].arr.pushBack(selection("pan", nullptr, nullptr));
  cases[0].arr.pushBack(ebs_IntObj(1));
  cases[0].error = sig + "selection '1' must be ebs_ObjectSSet";
  // A boxed int is neither a scalar operator nor a script string.
  cases[1].arr.pushBack(selection("pan", nullptr, &thirty));
  cases[1].error = sig + "Selection '0' (pan): 'map' contains invalid operator (ebs_IntObj)";
  // The set has no "age" and the element no default, so nothing can supply the component.
  cases[2].arr.pushBack(selection("age", nullptr, nullptr));
  cases[2].error = sig + "Selection '0': Required attribute 'age' not found.\nThere is pobably a missing module in the "
                         "preceding pipeline.\n";
  for (const Case& c : cases) EXPECT_EQ(c.error, errorOf([&] { vcl_attrVec(attrs, c.arr); }));
}

TEST_F(DcrFunctionsTest, BoxedNumbersToFloat) {
  EXPECT_EQ(1.5f, vcl_toFloat(ebs_FloatObj(1.5f)));
  EXPECT_EQ(0.1f, vcl_toFloat(ebs_DoubleObj(0.1)));
  EXPECT_EQ(-7.0f, vcl_toFloat(ebs_IntObj(-7)));
  // 16777217 is 2^24 + 1, halfway between two neighbouring floats.
  EXPECT_EQ(16777216.0f, vcl_toFloat(ebs_Int64Obj(16777217)));  // nearest float, ties to even
  EXPECT_TRUE(vcl_isFloatConvertible(ebs_Int64Obj(1)));
  // A string is refused even when its text reads as a number; nothing is parsed.
  EXPECT_FALSE(vcl_isFloatConvertible(ebs_StringObj(ebs_String("1"))));
  EXPECT_EQ("ert_Error float vcl_toFloat( const ebs_Object& objectA ):\nunhandled object 'ebs_StringObj'\n",
            errorOf([] { vcl_toFloat(ebs_StringObj(ebs_String("1"))); }));
  // A finite double beyond the float range is not converted (rounded, it
  // gave an infinity); an infinite one stays what it is.
  struct Double {
    double value;
    // The third value is the largest float written as a double, so it just converts; -3.5e38 lies
    // slightly beyond the negative end and does not.
    bool converts;
  } doubles[] = {{1e300, false}, {-3.5e38, false}, {3.4028234663852886e38, true}, {-INFINITY, true}};
  for (const Double& d : doubles) {
    SCOPED_TRACE(d.value);
    // Both functions are run on each value, so that the question and the conversion cannot drift
    // apart.
    EXPECT_EQ(d.converts, vcl_isFloatConvertible(ebs_DoubleObj(d.value)));
    EXPECT_EQ(d.converts ? "(no error)"
                         : "ert_Error float vcl_toFloat( const ebs_Object& objectA ):\nunhandled object 'ebs_DoubleObj'\n",
              errorOf([&] { vcl_toFloat(ebs_DoubleObj(d.value)); }));
  }
}

}  // namespace
