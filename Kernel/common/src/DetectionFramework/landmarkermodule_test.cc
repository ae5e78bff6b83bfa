// The landmarker module with doubles for its local detector, pose and light
// estimators and confidence map: the entries it leaves in the carrier, the
// optional parts left out one by one, its errors and its braced text form.
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/DetectionFramework/boxparam.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/DetectionFramework/testing/det_test_util.h"

namespace {

using fa_test::contains;
using fa_test::errorOf;
using vde_test::ShiftDetector;

class LandmarkerModule : public vde_test::DetTest {};

// Four nodes with ids 1 to 4. The alternating z (0, 1, 0, 1) keeps them out of one plane, and the
// pose angles -5, 15, 2 differ from those the pose double gives, so a test can tell which matrix
// was used.
egp_SpatialGraph face() {
  egp_SpatialGraph g;
  const float xs[] = {0, 10, 4, 6};
  const float ys[] = {0, 0, 8, 3};
  for (int32 k = 0; k < 4; ++k) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = k + 1;
    node.position = ets_Float3DVec(xs[k], ys[k], static_cast<float>(k % 2));
  }
  g.principalMat = vde_poseMat(ets_Float3DVec(-5, 15, 2), vde_EULER_CONVENTION_1);
  return g;
}

epi_CommonDCR faceCarrier() {
  epi_CommonDCR dcr = vde_test::frameCarrier();
  static_cast<egp_SpatialGraph&>(dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH)) = face();
  return dcr;
}

// Each part leaves a trace of its own. The template is the face moved by 2 in y, so it meets the
// landmarks only if the warp has run, and module id 5 differs from the default 0.
vde_LandmarkerModule fullModule() {
  vde_LandmarkerModule m;
  m.moduleIdE = 5;
  m.localDetector.assign(ShiftDetector(0.3f, 5));
  m.poseEstimator.assign(vde_test::FixedPose());
  m.lightEstimator.assign(vde_test::FixedLight());
  m.confMap.assign(vde_test::AffineMap());
  egp_SpatialGraph sdk = face();
  for (int32 k = 0; k < sdk.numberOfNodes(); ++k) sdk.node(k).position.y += 2;
  m.sdkGraph.assign(sdk);
  vde_BoxParam box;
  box.scale = 1.5f;
  m.boxParam.assign(box);
  return m;
}

// A tolerance of 0 asks for exact values, as for the light vector, which is stored as given;
// angles go through a matrix and back and need some slack. The assertions here leave this helper
// only, not the calling test.
void expectVec(const ebs_Object* objectA, float xA, float yA, float zA, float tolA) {
  ASSERT_NE(nullptr, objectA);
  const ets_FloatVec& v = *dynamic_cast<const ets_FloatVec*>(objectA);
  ASSERT_EQ(3, v.size());
  EXPECT_NEAR(xA, v[0], tolA);
  EXPECT_NEAR(yA, v[1], tolA);
  EXPECT_NEAR(zA, v[2], tolA);
}

// Needs a carrier whose attributes entry is already an object set containing "lm-conf".
float lmConf(const epi_CommonDCR& dcrA) {
  const ebs_ObjectSSet& set = *dynamic_cast<const ebs_ObjectSSet*>(dcrA.objectPtr(epi_ATTRIBUTES));
  return static_cast<const ebs_FloatObj&>(set.object(set.indexOfKey(ebs_String("lm-conf")))).value;
}

TEST_F(LandmarkerModule, FullRun) {
  vde_LandmarkerModule m = fullModule();
  epi_CommonDCR dcr = faceCarrier();
  m.in(dcr);
  const egp_SpatialGraph& g = dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  // Node 1 starts at x = 10 and the detector double adds 5.
  EXPECT_EQ(15.0f, g.node(1).position.x);  // moved in place
  ets_Float3DMat pose = vde_poseMat(ets_Float3DVec(10, 20, 30), vde_EULER_CONVENTION_1);
  EXPECT_TRUE(g.principalMat == pose);
  expectVec(dcr.objectPtr(epi_POSE_INFO), 10, 20, 30, 1e-3f);
  expectVec(dcr.objectPtr(epi_LIGHT_INFO), 1, 2, 3, 0);
  // The template warped onto the landmarks, with the face's pose.
  const egp_SpatialGraph& toolkit = dcr.spatialGraph(epi_TOOLKIT_GRAPH);
  ASSERT_EQ(4, toolkit.numberOfNodes());
  for (int32 k = 0; k < 4; ++k) {
    EXPECT_NEAR(g.node(k).position.x, toolkit.node(k).position.x, 1e-3f);
    EXPECT_NEAR(g.node(k).position.y, toolkit.node(k).position.y, 1e-3f);
  }
  // The template came with the pose of face(), so equality here shows that its matrix was
  // replaced.
  EXPECT_TRUE(toolkit.principalMat == pose);
  vde_BoxParam box;
  box.scale = 1.5f;
  EXPECT_TRUE(dcr.boundingBox() == box.box(toolkit));
  EXPECT_FLOAT_EQ(0.1f, dcr.confidence());  // 2 * 0.3 - 0.5
  EXPECT_FLOAT_EQ(0.1f, lmConf(dcr));
  EXPECT_EQ(5, static_cast<const ebs_IntObj*>(dcr.objectPtr(epi_LM_ID))->value);
  EXPECT_TRUE(dcr.approved());
}

TEST_F(LandmarkerModule, OptionalPartsLeftOut) {
  vde_LandmarkerModule m;
  m.localDetector.assign(ShiftDetector(0.3f, 5));
  m.allowColor = true;  // no chrominance in the carrier: the gray image
  epi_CommonDCR dcr = faceCarrier();
  // An integer sits where the attribute set belongs; the run has to put a set in its place, or
  // lmConf() below would find none.
  static_cast<ebs_IntObj&>(dcr.set(epi_ATTRIBUTES, ebs_basicClassId(ebs_CID_IntObj))).value = 3;
  m.in(dcr);
  const egp_SpatialGraph& g = dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  // With no pose estimator the matrix is the one the face came with, since the detector double
  // moves positions and leaves the matrix alone.
  EXPECT_TRUE(g.principalMat == face().principalMat);
  expectVec(dcr.objectPtr(epi_POSE_INFO), -5, 15, 2, 1e-3f);
  EXPECT_EQ(nullptr, dcr.heldObject(epi_LIGHT_INFO));
  EXPECT_TRUE(dcr.spatialGraph(epi_TOOLKIT_GRAPH) == g);
  EXPECT_EQ(nullptr, dcr.heldObject(epi_TOOLKIT_BOUNDING_BOX));
  // Without a map the detector's confidence arrives unchanged, hence the exact comparison.
  EXPECT_EQ(0.3f, dcr.confidence());
  EXPECT_EQ(0.3f, lmConf(dcr));
  EXPECT_EQ(0, static_cast<const ebs_IntObj*>(dcr.objectPtr(epi_LM_ID))->value);

  // An attribute set already there keeps its other entries.
  ebs_ObjectSSet& set = static_cast<ebs_ObjectSSet&>(dcr.set(epi_ATTRIBUTES, ebs_basicClassId(ebs_CID_ObjectSSet)));
  static_cast<ebs_IntObj&>(set.set(ebs_String("age"), ebs_basicClassId(ebs_CID_IntObj))).value = 40;
  // The second run overwrites "lm-conf" instead of adding another, so the set ends up with two
  // entries, that one and "age".
  m.in(dcr);
  EXPECT_EQ(2, set.size());
  EXPECT_EQ(0.3f, lmConf(dcr));
}

TEST_F(LandmarkerModule, Errors) {
  const std::string head =
      "ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In "
      "module 'vde_LandmarkerModule':\n-> ert_Error void vfr_VdeLandmarker::inProcess() const:\n";
  struct Case {
    const char* part;
    std::string error;
    bool moved;  // the landmarks moved before the error
  };
  // The moved column records when each check happens. A wrong conf map is refused before the
  // detector runs although it is used near the end, while a wrong pose or light estimator is
  // reported at its own step, with the landmarks already shifted.
  const Case cases[] = {
      {"no detector", "detector is missing", false},
      {"detector", "Incorrect detector attached 'ean_Plain'", false},
      {"pose", "Incorrect pose estimator attached 'ean_Plain'", true},
      {"light", "Incorrect light estimator attached 'ean_Plain'", true},
      {"map", "conf map of class 'ean_Plain' is not a ets_ScalarMap", false},
      {"graph", "epi_MAIN_SPATIAL_GRAPH holds no spatial graph", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    vde_LandmarkerModule m = fullModule();
    epi_CommonDCR dcr = faceCarrier();
    dcr.setApproved(true);
    std::string part = c.part;
    if (part == "no detector") m.localDetector.release();
    if (part == "detector") m.localDetector.assign(vde_test::Plain());
    if (part == "pose") m.poseEstimator.assign(vde_test::Plain());
    if (part == "light") m.lightEstimator.assign(vde_test::Plain());
    if (part == "map") m.confMap.assign(vde_test::Plain());
    // Here the carrier is at fault and not the module; the position check below is skipped because
    // no graph is left to look at.
    if (part == "graph") dcr.objectSet().remove(epi_MAIN_SPATIAL_GRAPH);
    EXPECT_EQ(head + c.error, errorOf([&] { m.in(dcr); }));
    if (part != "graph") {
      // Node 0 starts at x = 0, so 5 means the detector had run before the error and 0 that it had
      // not.
      EXPECT_EQ(c.moved ? 5.0f : 0.0f, dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(0).position.x);
    }
    // Even the latest of these errors, the light estimator's, comes before the toolkit graph and
    // the module id are stored.
    EXPECT_EQ(nullptr, dcr.heldObject(epi_TOOLKIT_GRAPH));
    EXPECT_EQ(nullptr, dcr.heldObject(epi_LM_ID));
  }
}

TEST_F(LandmarkerModule, StoredForms) {
  vde_LandmarkerModule m = fullModule();
  m.allowColor = true;
  std::string text = fa_test::formOf(m);
  EXPECT_TRUE(contains(text, "1.01\n{\n\tallow color =      true\n\tlocal detector =   ")) << text;
  EXPECT_TRUE(contains(text, "\tbox param =        ")) << text;
  // Comparing stored forms covers the components without a comparison for each. The flag is false
  // in a new module, so true must have come from the stream.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vde_LandmarkerModule back;
    vde_test::readFrom(back, fa_test::formOf(m, type), type);
    EXPECT_EQ(fa_test::formOf(m, type), fa_test::formOf(back, type));
    EXPECT_TRUE(back.allowColor);
  }
  // Binary 1.00 has no light estimator: the module keeps its own, and
  // writes 1.01 again.
  vde_LandmarkerModule plain;
  plain.allowColor = true;
  std::string full = fa_test::formOf(plain, esm_IO_BINARY);
  ebs_ObjectRef emptyRef;
  size_t refSize = fa_test::formOf(emptyRef, esm_IO_BINARY).size();
  // Counted from the end: six references, one byte for the flag, four for the version. With
  // references of 4 bytes and 60 bytes in total, the version would start at 60 - 24 - 1 - 4 = 31.
  // The cut lies behind this place, so it holds for the shortened form too.
  size_t versionAt = full.size() - 6 * refSize - 1 - 4;
  std::string old = full.substr(0, full.size() - refSize);
  const int32 oldVersion = 100;
  int32 storedVersion = 0;
  std::memcpy(&storedVersion, old.data() + versionAt, 4);
  // Confirms that the computed place really is the version before it is overwritten.
  ASSERT_EQ(101, storedVersion);
  old.replace(versionAt, 4, reinterpret_cast<const char*>(&oldVersion), 4);
  vde_LandmarkerModule keeps = fullModule();
  vde_test::readFrom(keeps, old, esm_IO_BINARY);
  EXPECT_TRUE(keeps.allowColor);
  // The stream holds an empty detector reference, which replaces the attached one; the light
  // estimator is not in the stream at all and so survives.
  EXPECT_TRUE(keeps.localDetector.isNull());
  EXPECT_FALSE(keeps.lightEstimator.isNull());
  EXPECT_TRUE(contains(fa_test::formOf(keeps), "1.01\n{")) << fa_test::formOf(keeps);

  // Entries in any order, repeated (the last wins) or missing.
  const std::string section =
      "vde_LandmarkerModule epi_Module version = 2.01 module id = 3 process approved only = false 1.01 ";
  vde_LandmarkerModule read;
  read.allowColor = true;
  EXPECT_EQ("(no error)", errorOf([&] {
              vde_test::readFrom(read,
                                 section +
                                     "{ allow color = false conf map = ebs_ObjectRef to ean_AffineMap allow color = "
                                     "true }");
            }));
  EXPECT_TRUE(read.allowColor);
  // The module id comes from the base section and has to outlast the assignment at the end of
  // read().
  EXPECT_EQ(3, read.moduleIdE);
  EXPECT_FALSE(read.confMap.isNull());
  EXPECT_TRUE(read.localDetector.isNull());
  // "allow colour" parts from the key at its last letters, so no key matches and the reader
  // reports the closing brace it expected.
  std::string error = errorOf([&] { vde_test::readFrom(read, section + "{ allow colour = true }"); });
  EXPECT_TRUE(contains(error, "'}' expected")) << error;
  error = errorOf([&] { vde_test::readFrom(read, section + "{ box param = ebs_ObjectRef to ean_AffineMap }"); });
  EXPECT_TRUE(contains(error, "box param of class 'ean_AffineMap' is not a vde_BoxParam")) << error;
  // The refused read leaves the component references alone: no box parameter arrives, and the conf
  // map from the earlier read is still there.
  EXPECT_TRUE(read.boxParam.isNull());
  EXPECT_FALSE(read.confMap.isNull());

  // The detector and the estimators are taken whatever their class; the run
  // names the wrong one.
  for (const char* key : {"local detector", "pose estimator", "light estimator"}) {
    SCOPED_TRACE(key);
    vde_LandmarkerModule taken;
    EXPECT_EQ("(no error)", errorOf([&] {
                vde_test::readFrom(taken, section + "{ " + key + " = ebs_ObjectRef to ean_AffineMap }");
              }));
  }
  EXPECT_EQ("(no error)", errorOf([&] {
              vde_test::readFrom(read, section + "{ pose estimator = ebs_ObjectRef to ean_AffineMap }");
            }));
  ASSERT_FALSE(read.poseEstimator.isNull());
  // A working detector gets the run past its first checks, and without the conf map the pose
  // estimator is the one unsuitable part left.
  read.localDetector.assign(ShiftDetector(0.3f, 5));
  read.confMap.release();
  epi_CommonDCR dcr = faceCarrier();
  error = errorOf([&] { read.in(dcr); });
  EXPECT_TRUE(contains(error, "Incorrect pose estimator attached 'ean_AffineMap'")) << error;
}

}  // namespace
