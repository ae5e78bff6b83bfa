// The pose-gated local detector: the tilt and pan windows with and without
// pan symmetry (which run takes place and which result wins), the node id
// map from an association of landmark names, mirroring, offsets, errors and
// the stored form with its conversion.
#include "Kernel/common/src/DetectionFramework/localposedetector.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/DetectionFramework/testing/det_test_util.h"

namespace {

using fa_test::contains;
using fa_test::errorOf;
using vde_test::ShiftDetector;

class LocalPoseDetector : public vde_test::DetTest {};

// Partners are 12 with 13 and 14 with 15. The corner names carry a second Left or Right, so a
// partner is found only if every occurrence is exchanged; the chin has no side and stays unpaired.
ebs_IntAssoc eyes() {
  ebs_IntAssoc assoc;
  assoc.add("Chin/Gnathion", 20);
  assoc.add("Eye/Left/Left_corner", 12);
  assoc.add("Eye/Left/Right_corner", 14);
  assoc.add("Eye/Right/Left_corner", 15);
  assoc.add("Eye/Right/Right_corner", 13);
  return assoc;
}

std::string ids(const ebs_IntArr& arrA) {
  std::string text;
  for (int32 i = 0; i < arrA.size(); ++i) text += (i > 0 ? "," : "") + std::to_string(arrA[i]);
  return text;
}

// The roll of 5 is not zero so that a mirroring which disturbed it would be noticed.
egp_SpatialGraph posed(float tiltA, float panA) {
  egp_SpatialGraph g = vde_test::idGraph({12, 14, 20});
  g.principalMat = vde_poseMat(ets_Float3DVec(tiltA, panA, 5), vde_EULER_CONVENTION_0);
  return g;
}

// Fills the map with the converted pair list, as process needs it under symmetry. The helper only
// gives access to idMap, which uses none of its object's fields.
vde_LocalPoseDetector wrapping(const ShiftDetector& innerA, bool symmetryA, float tiltDevA, float panDevA) {
  vde_LocalPoseDetector p;
  p.detector.assign(innerA);
  vde_LocalPoseDetector helper;
  p.nodeIdMap.assign(helper.idMap(eyes()));
  p.enforcePanSymmetry = symmetryA;
  p.tiltDev = tiltDevA;
  p.panDev = panDevA;
  return p;
}

// The cast is unchecked, so pA must hold a ShiftDetector, as the objects from wrapping do.
const ShiftDetector& inner(const vde_LocalPoseDetector& pA) {
  return *static_cast<const ShiftDetector*>(pA.detector.get());
}

// Covers the pair list, its effect on ids and pan, and the refusal of a map that was never
// converted.
TEST_F(LocalPoseDetector, IdMapAndMirroring) {
  vde_LocalPoseDetector p;
  EXPECT_EQ("12,13,14,15", ids(p.idMap(eyes())));
  ebs_IntAssoc cheeks;
  cheeks.add("Cheekbone/Left/UpperLeftCorner", 1);
  cheeks.add("Cheekbone/Right/UpperRightCorner", 2);
  cheeks.add("Cheekbone/Left/BottomRight", 3);
  cheeks.add("Cheekbone/Right/BottomLeft", 4);
  cheeks.add("Ear/Left", 5);  // no partner: no pair
  cheeks.add("Nose####", 6);  // never examined
  // Pair 3,4 comes first because pairs follow the order of names, not of ids or insertion:
  // "Cheekbone/Left/BottomRight" sorts before "Cheekbone/Left/UpperLeftCorner".
  EXPECT_EQ("3,4,1,2", ids(p.idMap(cheeks)));
  // Unlike "Nose####" this name contains "Left", so it gets as far as the marker check.
  cheeks.add("Left####", 7);
  EXPECT_EQ(
      "ert_Error ebs_IntArr vde_LocalPoseDetector::idMap( const ebs_IntAssoc& assocA ) const:\npartial string "
      "'####' is used as indentifyer in node registry",
      errorOf([&] { p.idMap(cheeks); }));

  p.nodeIdMap.assign(p.idMap(eyes()));
  egp_SpatialGraph g = posed(10, 25);
  egp_SpatialGraph original = g;
  p.mirrorNodeIds(g);
  // 12 becomes 13 and 14 becomes 15, while 20 is in no pair and stays.
  EXPECT_EQ("13,15,20", ids(g.nodeIdArr(ebs_BitField(0xffffffffu))));
  ets_Float3DVec angles = vde_poseVec(g.principalMat, vde_EULER_CONVENTION_0);
  EXPECT_NEAR(10, angles.x, 1e-3);
  EXPECT_NEAR(-25, angles.y, 1e-3);
  EXPECT_NEAR(5, angles.z, 1e-3);
  // Mirroring is its own inverse, which process relies on to bring the result back to the input's
  // ids and pan.
  p.mirrorNodeIds(g);
  EXPECT_EQ("12,14,20", ids(g.nodeIdArr(ebs_BitField(0xffffffffu))));
  EXPECT_NEAR(25, vde_poseVec(g.principalMat, vde_EULER_CONVENTION_0).y, 1e-3);

  p.nodeIdMap.assign(eyes());  // not converted: refused
  EXPECT_EQ(
      "ert_Error void vde_LocalPoseDetector::mirrorNodeIds( egp_SpatialGraph& graphA ) const:\ninvalid node id "
      "map",
      errorOf([&] { p.mirrorNodeIds(g); }));
}

// Each row sets the wrapped detector's offset and confidence, the input pose and the two
// deviations, then states which runs happen and whose graph comes out.
TEST_F(LocalPoseDetector, PoseWindows) {
  eim_ByteImage image(4, 4);
  struct Case {
    const char* what;
    float offsetPan, graphTilt, graphPan;
    bool symmetry;
    float tiltDev, panDev, conf, confPerId;
    std::string runs;  // the ids the wrapped detector saw
    float result;
    bool shifted;
  };
  // Limits are inclusive, so an exact pose passes with deviations of 0, while tilt 6 against 5
  // stops both runs. In the row with the stronger mirrored run the confidence grows by 0.01 times
  // the first id seen: the mirrored graph starts with 13 and gives 0.5 + 0.13 = 0.63, ahead of
  // 0.62 for the direct one starting with 12.
  const Case cases[] = {
      {"exact pose, no deviations", 0, 0, 0, false, 0, 0, 0.5f, 0, "(12,14,20)", 0.5f, true},
      {"pan off by one", 0, 0, 1, false, 0, 0, 0.5f, 0, "", 0, false},
      {"tilt outside, even with symmetry", 0, 6, 0, true, 5, 5, 0.5f, 0, "", 0, false},
      {"mirrored run only", 30, 0, -28, true, 5, 5, 0.5f, 0, "(13,15,20)", 0.5f, true},
      {"both runs, direct wins a tie", 0, 0, 2, true, 5, 5, 0.5f, 0, "(12,14,20)(13,15,20)", 0.5f, true},
      {"both runs, mirrored stronger", 0, 0, 2, true, 5, 5, 0.5f, 0.01f, "(12,14,20)(13,15,20)", 0.63f, true},
      {"negative best: the input", 0, 0, 0, true, 5, 5, -0.5f, 0, "(12,14,20)(13,15,20)", 0, false},
      {"confidence 0 accepted", 0, 0, 0, false, 5, 5, 0, 0, "(12,14,20)", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShiftDetector shifter(c.conf, 3, ets_Float2DVec(0, c.offsetPan));
    shifter.confPerFirstId = c.confPerId;
    vde_LocalPoseDetector p = wrapping(shifter, c.symmetry, c.tiltDev, c.panDev);
    egp_SpatialGraph in = posed(c.graphTilt, c.graphPan);
    // Starts with a foreign id, so the id check below also proves that process replaced the
    // output.
    egp_SpatialGraph out = vde_test::idGraph({1});
    EXPECT_FLOAT_EQ(c.result, p.process(image, in, out));
    // Looked at before the second process call below, which runs the wrapped detector again.
    EXPECT_EQ(c.runs, inner(p).seenIds);
    // The input's ids and pan always come back.
    EXPECT_EQ("12,14,20", ids(out.nodeIdArr(ebs_BitField(0xffffffffu))));
    EXPECT_NEAR(c.graphPan, vde_poseVec(out.principalMat, vde_EULER_CONVENTION_0).y, 1e-3);
    // The wrapped detector moves nodes by 3, so 3 marks its result and 0 marks a copy of the
    // input.
    EXPECT_EQ(c.shifted ? 3.0f : 0.0f, out.node(0).position.x);
    // The same graph as input and output.
    egp_SpatialGraph both = in;
    EXPECT_FLOAT_EQ(c.result, p.process(image, both, both));
    EXPECT_TRUE(both == out);
  }
}

// The offset with and without symmetry, then the errors for a missing or unsuitable wrapped
// detector and a missing map.
TEST_F(LocalPoseDetector, OffsetAndErrors) {
  vde_LocalPoseDetector p = wrapping(ShiftDetector(0.5f, 0, ets_Float2DVec(10, 30)), false, 0, 0);
  EXPECT_EQ(30.0f, p.offset().y);
  p.enforcePanSymmetry = true;
  ets_Float2DVec o = p.offset();
  EXPECT_EQ(10.0f, o.x);
  EXPECT_EQ(0.0f, o.y);

  eim_ByteImage image(4, 4);
  egp_SpatialGraph in = posed(0, 0);
  egp_SpatialGraph out = vde_test::idGraph({1});
  // The first pass leaves the reference empty, the second holds an object that is no local
  // detector; both must give the same message.
  for (bool empty : {true, false}) {
    vde_LocalPoseDetector bad;
    if (!empty) bad.detector.assign(vde_test::Plain());
    EXPECT_EQ("ert_Error float vde_LocalPoseDetector::process( .... ):\nMissing or incorrect detector object",
              errorOf([&] { bad.process(image, in, out); }));
    EXPECT_EQ("ert_Error ets_Float2DVec vde_LocalPoseDetector::offset() const:\nMissing or incorrect detector object",
              errorOf([&] { bad.offset(); }));
  }
  // The mirrored run without a pair list: refused, the output untouched.
  vde_LocalPoseDetector noMap = wrapping(ShiftDetector(0.5f, 0), true, 5, 5);
  // wrapping has set a valid pair list, which is taken away again here.
  noMap.nodeIdMap.release();
  std::string error = errorOf([&] { noMap.process(image, in, out); });
  EXPECT_TRUE(contains(error, "invalid node id map")) << error;
  // The direct run has already taken place, as pan 0 lies within 5, but its graph is still in a
  // local of process when mirrorNodeIds throws.
  EXPECT_EQ(1, out.node(0).id);
}

// Writes an unconverted association, reads it back as a pair list, and then checks that the
// converted object survives further round trips.
TEST_F(LocalPoseDetector, StoredFormsConvertTheAssociation) {
  vde_LocalPoseDetector p;
  p.detector.assign(ShiftDetector(0.25f, 1));
  // Assigned without idMap on purpose, so that the conversion has to happen in read.
  p.nodeIdMap.assign(eyes());
  p.enforcePanSymmetry = true;
  p.tiltDev = 7.5f;
  p.panDev = 12;
  std::string written = fa_test::formOf(p);
  EXPECT_TRUE(contains(written, "vde_LocalPoseDetector 1.00\ndetector =             ")) << written;
  EXPECT_TRUE(
      contains(written, "\nenforce pan symmetry = true\ntilt dev =             7.5\npan dev =              12\n"))
      << written;
  vde_LocalPoseDetector back;
  vde_test::readFrom(back, written);
  ASSERT_TRUE(back.nodeIdMap.get()->isA(ebs_basicClassId(ebs_CID_IntArr)));
  EXPECT_EQ("12,13,14,15", ids(static_cast<const ebs_IntArr&>(*back.nodeIdMap.get())));
  EXPECT_TRUE(contains(fa_test::formOf(back), "node id map =          ebs_ObjectRef to ebs_IntArr"))
      << fa_test::formOf(back);
  // A map that is already a pair list passes through read unchanged, so writing the copy gives the
  // same form in text and binary.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vde_LocalPoseDetector again;
    vde_test::readFrom(again, fa_test::formOf(back, type), type);
    EXPECT_EQ(fa_test::formOf(back, type), fa_test::formOf(again, type));
    EXPECT_EQ(12.0f, again.panDev);
  }
  // A wrapped object that is no local detector, or a map of another kind,
  // is taken on read; the run and the mirroring name it.
  const eim_ByteImage image(8, 8);
  egp_SpatialGraph out;
  vde_LocalPoseDetector wrong;
  wrong.detector.assign(vde_test::Plain());
  vde_LocalPoseDetector taken;
  EXPECT_EQ("(no error)", errorOf([&] { vde_test::readFrom(taken, fa_test::formOf(wrong)); }));
  std::string error = errorOf([&] { taken.process(image, egp_SpatialGraph(), out); });
  EXPECT_TRUE(contains(error, "Missing or incorrect detector object")) << error;
  // With the detector released only the map is of the wrong kind, and the second read into taken
  // replaces what the first left there.
  wrong.detector.release();
  wrong.nodeIdMap.assign(vde_test::Plain());
  EXPECT_EQ("(no error)", errorOf([&] {
              vde_test::readFrom(taken, fa_test::formOf(wrong, esm_IO_BINARY), esm_IO_BINARY);
            }));
  // Shows that read kept the unsuitable map, so the error below is not merely that of an empty
  // reference.
  ASSERT_FALSE(taken.nodeIdMap.isNull());
  // An empty graph is enough, because the map is checked before any node is visited.
  egp_SpatialGraph graph;
  error = errorOf([&] { taken.mirrorNodeIds(graph); });
  EXPECT_TRUE(contains(error, "invalid node id map")) << error;
}

}  // namespace
