/*
 * Checks the patch transform from outside: where landmarks and pixels land, which inputs are
 * refused and with what message, and how stored forms read back. The tests share a four-node
 * layout, a transform that halves it into a 40 x 40 patch, and a function giving the expected
 * positions, so the numbers in these helpers depend on one another. Stored forms of older versions
 * are assembled by hand, since the writer produces only the newest.
 */
#include "Kernel/common/src/LearnedFeature/patchimagetrafo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"

namespace {

using vlf_test::err;

class PatchImageTrafoTest : public vlf_test::LearnedFeatureTest {};

// Ends with the colon and line break that precede the reason in each message, so a case only has
// to append its own text.
const std::string kProcessSig =
    "void vlf_PatchImageTrafo::process( const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& "
    "outImageA, egp_SpatialGraph* outGraphPtrA ) const:\n";

// Four landmarks (ids 1 to 4, flat): nodes 1 and 2 stand 20 apart.
const ets_Float2DVec kLayout[] = {{0, 0}, {20, 0}, {10, 20}, {4, 12}};

// Scales the layout first and shifts it afterwards. Ids start at 1 while node indices start at 0,
// so node(2) has id 3.
egp_SpatialGraph layout(float scaleA, float dxA, float dyA, float panA = 0.0f) {
  egp_SpatialGraph g;
  int32 id = 1;
  for (const ets_Float2DVec& p : kLayout) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = id++;
    // The depth is the same for all nodes but grows with the scale, which the depth check further
    // down relies on.
    node.position = ets_Float3DVec(scaleA * p.x + dxA, scaleA * p.y + dyA, 2.0f * scaleA);
  }
  // Built under the convention process uses when it asks whether the pan is negative.
  g.principalMat = vde_poseMat(ets_Float3DVec(0, panA, 0), vde_EULER_CONVENTION_1);
  return g;
}

// Patches of 40 x 40 in which nodes 1 and 2 stand 10 apart, no depth fit.
vlf_PatchImageTrafo trafo(bool fullWarpA) {
  // Nodes 1 and 2 are 20 apart in the layout and 10 in the patch, hence the factor 0.5 in the
  // expected positions.
  vlf_PatchImageTrafo t(ebs_ObjectRef(layout(1, 0, 0)), fullWarpA, 40, 40, vde_RefDistance(1, 2, 10.0f),
                        ets_Float2DVec(0, 0));
  // The depth fit is on by default. Without it the layout is not turned and the expected positions
  // stay simple arithmetic.
  t.depthFitE = false;
  return t;
}

// Where the patch puts the layout: half size, centred on (20, 20).
ets_Float2DVec placed(int32 indexA) {
  // (8.5, 8) is the mean of the four points: 34 / 4 and 32 / 4. Node 0 at (0, 0) therefore lands
  // on (15.75, 16). Changing kLayout means changing these numbers too.
  return ets_Float2DVec(0.5f * (kLayout[indexA].x - 8.5f) + 20.0f, 0.5f * (kLayout[indexA].y - 8.0f) + 20.0f);
}

// Draws a square of 7 x 7 pixels without clipping, so the dot must lie at least 3 pixels inside
// the border.
eim_ByteImage imageWithDot(int32 sizeA, const ets_Float3DVec& dotA) {
  eim_ByteImage image(sizeA, sizeA, true);
  for (int32 i = 0; i < sizeA * sizeA; ++i) image.data[i] = 0;
  for (int32 y = -3; y <= 3; ++y) {
    for (int32 x = -3; x <= 3; ++x) {
      image.data[(static_cast<int32>(dotA.y) + y) * sizeA + static_cast<int32>(dotA.x) + x] = 255;
    }
  }
  return image;
}

TEST_F(PatchImageTrafoTest, LandmarksLandOnTheLayout) {
  struct Case {
    const char* name;
    bool fullWarp;
    float k;  // the input layout is 2k times the stored one, 4k times the patch's (s = 4k)
  };
  // With s = 4k the four cases reach 2, 1, 2 and 3. Only the last exceeds 2 and goes through the
  // double-size image; the third pins down that exactly 2 does not.
  const Case cases[] = {
      {"similarity", false, 0.5f},
      {"radial basis, direct", true, 0.25f},
      {"radial basis, exactly twice", true, 0.5f},
      {"radial basis, two stages", true, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const egp_SpatialGraph input = layout(2.0f * c.k, 30, 25);
    // In the largest case node 2 lies at 1.5 * (10, 20) + (30, 25) = (45, 55), well inside the
    // image.
    const eim_ByteImage image = imageWithDot(160, input.node(2).position);
    eim_ByteImage patch;
    egp_SpatialGraph out;
    trafo(c.fullWarp).process(image, input, patch, out);
    ASSERT_EQ(40, patch.width());
    ASSERT_EQ(40, patch.height());
    ASSERT_EQ(4, out.numberOfNodes());
    for (int32 i = 0; i < 4; ++i) {
      EXPECT_EQ(i + 1, out.node(i).id);
      // The four landmarks are a scaled and shifted copy of the layout, so every branch must hit
      // it almost exactly.
      EXPECT_NEAR(placed(i).x, out.node(i).position.x, 0.02f) << i;
      EXPECT_NEAR(placed(i).y, out.node(i).position.y, 0.02f) << i;
    }
    // The operation behind both forms, called itself: the same patch and
    // graph, or the patch alone.
    eim_ByteImage pointedPatch, graphless;
    egp_SpatialGraph pointed;
    trafo(c.fullWarp).process(image, input, pointedPatch, &pointed);
    trafo(c.fullWarp).process(image, input, graphless, nullptr);
    ASSERT_EQ(4, pointed.numberOfNodes());
    // Compared exactly, not within a tolerance: both forms run the same computation on the same
    // input.
    EXPECT_EQ(out.node(3).position.x, pointed.node(3).position.x);
    ASSERT_EQ(40 * 40, graphless.width() * graphless.height());
    EXPECT_EQ(0, std::memcmp(patch.data, graphless.data, 40 * 40));
    const ets_Float2DVec dot = placed(2);
    // placed(2) is (20.75, 26), which truncates to column 20 of row 26. At s = 3 the dot is still
    // more than 2 pixels wide, enough to keep this pixel bright.
    EXPECT_GT(patch.data[static_cast<int32>(dot.y) * 40 + static_cast<int32>(dot.x)], 128);
    EXPECT_EQ(0, patch.data[0]);
    if (!c.fullWarp) {
      // Depths are divided by the root of the map's determinant, 1 / s.
      const float s = 4.0f * c.k;
      // Here k is 0.5, so s is 2: the input depth of 2 must come out as 4.
      EXPECT_NEAR(input.node(0).position.z * s, out.node(0).position.z, 1e-3f * s * s);
    }
  }
}

TEST_F(PatchImageTrafoTest, PatchSizeFromTheOutputUnlessSet) {
  const egp_SpatialGraph input = layout(1, 30, 25);
  const eim_ByteImage image = imageWithDot(80, input.node(0).position);
  vlf_PatchImageTrafo t = trafo(false);
  t.widthE = -1;
  t.heightE = -1;
  // Width and height differ so that mixing them up would show.
  eim_ByteImage patch(40, 30, true);
  t.process(image, input, patch);
  EXPECT_EQ(40, patch.width());
  EXPECT_EQ(30, patch.height());
  // The output image still has 40 x 30 from the first call, so this shows that a set size wins
  // over it.
  t.widthE = 28;
  t.heightE = 28;
  t.process(image, input, patch);
  EXPECT_EQ(28, patch.width());
  EXPECT_EQ(28, patch.height());
}

TEST_F(PatchImageTrafoTest, NegativePanMirrorsThroughThePartnerTable) {
  const eim_ByteImage image = imageWithDot(80, ets_Float3DVec(40, 40, 0));
  vlf_PatchImageTrafo t = trafo(false);
  t.enforcePositivePanE = true;
  eim_ByteImage patch;
  egp_SpatialGraph out;
  // A pan of exactly 0 is not mirrored: no table needed.
  EXPECT_EQ("(no error)", vlf_test::errorOf([&] { t.process(image, layout(1, 30, 25), patch, out); }));
  const egp_SpatialGraph turned = layout(1, 30, 25, -20.0f);
  // The refusal comes from flipGraph, called inside process, hence the other signature.
  EXPECT_EQ(err("void vlf_PatchImageTrafo::flipGraph( egp_SpatialGraph& graphA ) const:\nnodeIdMapE not set"),
            vlf_test::errorOf([&] { t.process(image, turned, patch, out); }));
  ebs_IntArr pairs;
  pairs.append(1);
  pairs.append(2);
  t.nodeIdMapE.assign(pairs);
  t.process(image, turned, patch, out);
  // Only the ids change places; the third node is in no pair and keeps its id.
  EXPECT_EQ(2, out.node(0).id);
  EXPECT_EQ(1, out.node(1).id);
  EXPECT_EQ(3, out.node(2).id);
  EXPECT_EQ(1, turned.node(0).id);  // the caller's graph stays
}

TEST_F(PatchImageTrafoTest, FlipGraphSwapsListedIds) {
  vlf_PatchImageTrafo t;
  egp_SpatialGraph g = layout(1, 0, 0, -20.0f);
  // A fifth node, so that both partners of the pair 3, 7 occur in the graph.
  static_cast<egp_SpatialNode&>(g.appendNode()).id = 7;
  ebs_IntArr table;
  table.append(3);
  table.append(7);
  t.nodeIdMapE.assign(table);
  t.flipGraph(g);
  // Id 3 becomes 7 and id 7 becomes 3. A swap that went on through the table after a match would
  // give the old ids back.
  EXPECT_EQ(std::vector<int32>({1, 2, 7, 4, 3}),
            std::vector<int32>({g.node(0).id, g.node(1).id, g.node(2).id, g.node(3).id, g.node(4).id}));
  EXPECT_NEAR(20.0f, vde_poseVec(g.principalMat, vde_EULER_CONVENTION_0).y, 1e-3f);
  EXPECT_EQ(20.0f, g.node(1).position.x);  // positions stay
  table.append(9);  // a last id without a partner
  t.nodeIdMapE.assign(table);
  EXPECT_EQ(err("void vlf_PatchImageTrafo::flipGraph( egp_SpatialGraph& graphA ) const:\nnode id map holds an odd "
            "number of ids (3)"),
            vlf_test::errorOf([&] { t.flipGraph(g); }));
  // An object of another class is reported differently from an empty reference.
  t.nodeIdMapE.assign(vde_RefDistance());
  EXPECT_EQ(err("void vlf_PatchImageTrafo::flipGraph( egp_SpatialGraph& graphA ) const:\ninvalid node id map"),
            vlf_test::errorOf([&] { t.flipGraph(g); }));
}

TEST_F(PatchImageTrafoTest, RefusedBeforeAnyOutput) {
  struct Case {
    const char* name;
    void (*change)(vlf_PatchImageTrafo&);
    bool uvOutput;
    std::string error;
  };
  // Each case starts from a working transform and spoils one thing, so the message can only come
  // from that change.
  const Case cases[] = {
      {"no reference graph", [](vlf_PatchImageTrafo& t) { t.refGraphE.release(); }, false, "refGraphE not set"},
      {"reference node missing", [](vlf_PatchImageTrafo& t) { t.refDistanceE.id2 = 9; }, false,
       "reference distance between nodes 1 and 9 is -1, not positive and finite"},
      {"reference nodes coincide", [](vlf_PatchImageTrafo& t) { t.refDistanceE.id2 = 1; }, false,
       "reference distance between nodes 1 and 1 is -1, not positive and finite"},
      {"width below -1", [](vlf_PatchImageTrafo& t) { t.widthE = -2; }, false, "patch size -2 x 40 is below -1"},
      // Each would make the output graph (and the patch) of no numbers.
      {"offset no number", [](vlf_PatchImageTrafo& t) { t.offsetE = ets_Float2DVec(NAN, 0); }, false,
       "offset ( nan, 0 ) is not finite"},
      {"layout scaled to the float limit", [](vlf_PatchImageTrafo& t) { t.refDistanceE.value = 3e38f; }, false,
       "the alignment of the layout is not finite"},
      {"layout at the float limit, depth fit",
       [](vlf_PatchImageTrafo& t) {
         // The same overflow as in the case before, but met by the check on the 3D alignment.
         t.refDistanceE.value = 3e38f;
         t.depthFitE = true;
       },
       false, "the alignment of the layout is not finite"},
      {"gray into chroma", [](vlf_PatchImageTrafo&) {}, true,
       "combination in-image (eim_ByteImage) and out-image (eim_UVByteImage) is not yet supported"},
  };
  const egp_SpatialGraph input = layout(1, 30, 25);
  const eim_ByteImage image = imageWithDot(80, input.node(0).position);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlf_PatchImageTrafo t = trafo(false);
    c.change(t);
    // A size no case asks for: if a warp had run, the width would no longer be 3.
    eim_ByteImage gray(3, 2, true);
    eim_UVByteImage chroma;
    egp_SpatialGraph out;
    eim_Image& target = c.uvOutput ? static_cast<eim_Image&>(chroma) : gray;
    EXPECT_EQ(err(kProcessSig + c.error), vlf_test::errorOf([&] { t.process(image, input, target, out); }));
    EXPECT_EQ(3, gray.width());
    EXPECT_EQ(0, out.numberOfNodes());
  }
  // Two chroma images: the similarity only.
  eim_UVByteImage in(80, 80), patch;
  vlf_PatchImageTrafo t = trafo(false);
  // With the full warp off, the same pair of chroma images goes through; turning it on below is
  // what causes the refusal.
  EXPECT_EQ("(no error)", vlf_test::errorOf([&] { t.process(in, input, patch); }));
  EXPECT_EQ(40, patch.width());
  t.fullWarpE = true;
  EXPECT_EQ(err(kProcessSig +
                "fullWarpE = true on combination in-image (eim_UVByteImage) and out-image (eim_UVByteImage) is not "
                "yet supported"),
            vlf_test::errorOf([&] { t.process(in, input, patch); }));
  EXPECT_FALSE(t.canHandle(in.classId(), patch.classId()));
  EXPECT_TRUE(t.canHandle(eim_ByteImage().classId(), eim_ByteImage().classId()));
  // Asked through the base as supports.
  const vde_ImageTrafo& base = t;
  EXPECT_FALSE(base.supports(in.classId(), patch.classId()));
  EXPECT_TRUE(base.supports(eim_ByteImage().classId(), eim_ByteImage().classId()));
  EXPECT_FALSE(base.supports(eim_ByteImage().classId(), patch.classId()));
}

// The binary form of a stored version, written field by field as that
// version lays them out.
std::string storedForm(int32 versionA) {
  esm_OutMemStream out(esm_IO_BINARY);
  const vlf_PatchImageTrafo t;
  // The qualified call skips virtual dispatch and writes only the base part, after which the
  // fields follow one by one.
  t.ebs_Object::write(out);
  ebs_writeVersion(out, t.classId(), versionA, true);
  ebs_ObjectRef(layout(1, 0, 0)).write(out);
  if (versionA >= 104) out.write(1.0f), out.write(2.0f), out.write(3.0f);
  if (versionA >= 103) {
    // A registry instead of a pair table, so that the conversion on read is exercised as well.
    ebs_IntAssoc registry;
    registry.add("Eye/Left", 5);
    registry.add("Eye/Right", 6);
    ebs_ObjectRef(registry).write(out);
    // This flag is false by default and the depth fit below true by default; storing the opposite
    // shows whether a field was read or skipped.
    out.write(true);
  }
  if (versionA >= 102) out.write(false);
  out.write(true);
  out.write(int32(24));
  out.write(int32(32));
  // Must mirror the exact test for 100 in the reader: version 99 carries the node ids.
  if (versionA == 100) out.write(12.5f);
  else vde_RefDistance(3, 4, 12.5f).write(out);
  out.write(0.5f), out.write(-1.5f);
  out.write(true);
  return fa_test::bytesOf(out);
}

TEST_F(PatchImageTrafoTest, ReadsEveryStoredVersion) {
  for (int32 version : {104, 103, 102, 101, 100, 99}) {
    SCOPED_TRACE(version);
    const std::string bytes = storedForm(version);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
    vlf_PatchImageTrafo t;
    t.read(in);
    // 2 is the second of the three components written; below 104 the vector keeps its zero.
    EXPECT_EQ(version >= 104 ? 2.0f : 0.0f, t.poseVecE.y);
    // A stored registry is kept as its pair table.
    const ebs_IntArr* pairs = dynamic_cast<const ebs_IntArr*>(t.nodeIdMapE.get());
    if (version >= 103) {
      ASSERT_NE(nullptr, pairs);
      EXPECT_EQ(2, pairs->size());
      // The left id comes first in the pair and the right id second.
      EXPECT_EQ(5, (*pairs)[0]);
      EXPECT_EQ(6, (*pairs)[1]);
    } else {
      EXPECT_TRUE(t.nodeIdMapE.isNull());
    }
    EXPECT_EQ(version >= 103, t.enforcePositivePanE);
    // Before 102 the field is absent, and the default of true stays.
    EXPECT_EQ(version < 102, t.depthFitE);
    EXPECT_TRUE(t.fullWarpE);
    EXPECT_EQ(24, t.widthE);
    // The bare value of version 100 is assigned to nodes 0 and 1.
    EXPECT_EQ(version == 100 ? 0 : 3, t.refDistanceE.id1);
    EXPECT_EQ(version == 100 ? 1 : 4, t.refDistanceE.id2);
    EXPECT_EQ(12.5f, t.refDistanceE.value);
    EXPECT_EQ(-1.5f, t.offsetE.y);
    EXPECT_TRUE(t.histEqualizationE);
  }
  // An odd partner table is refused on read, and by the writer before it
  // writes anything (it wrote a transform no read gave back): stored, it is
  // an even one's form with the odd table put in.
  vlf_PatchImageTrafo odd;
  ebs_IntArr two, three;
  two.size(2);
  two.fill(1);
  three.size(3);
  three.fill(1);
  odd.nodeIdMapE.assign(two);
  std::string bytes = vlf_test::formOf(odd, esm_IO_BINARY);
  const std::string even = vlf_test::formOf(two, esm_IO_BINARY);
  ASSERT_NE(std::string::npos, bytes.rfind(even));
  // The writer refuses an odd table, so such a form is made by exchanging the bytes of the even
  // table inside a valid one. The search runs from the end and needs the form of the table to
  // appear unchanged within the whole.
  bytes.replace(bytes.rfind(even), even.size(), vlf_test::formOf(three, esm_IO_BINARY));
  odd.nodeIdMapE.assign(three);
  esm_OutMemStream out(esm_IO_BINARY);
  EXPECT_EQ(err("esm_OutStream& vlf_PatchImageTrafo::write( esm_OutStream& outA ) const:\nnode id map holds an odd "
                "number of ids (3)"),
            vlf_test::errorOf([&] { odd.write(out); }));
  // Proves that the refusal comes before the first byte, so a failed write leaves the stream
  // usable.
  EXPECT_EQ(0, out.size());
  // So is a node registry the reader cannot pair.
  ebs_IntAssoc hashes;
  hashes.add("Eye/Left####", 1);
  hashes.add("Eye/Right####", 2);
  vlf_PatchImageTrafo unpaired;
  unpaired.nodeIdMapE.assign(hashes);
  // Only a fragment is compared, because this message comes from the pairing function and not from
  // the transform.
  EXPECT_NE(std::string::npos, vlf_test::errorOf([&] { unpaired.write(out); }).find("partial string '####'"));
  EXPECT_EQ(0, out.size());
  esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
  EXPECT_EQ(err("esm_InStream& vlf_PatchImageTrafo::read( esm_InStream& inA ):\nnode id map holds an odd number of "
            "ids (3)"),
            vlf_test::errorOf([&] { vlf_PatchImageTrafo().read(in); }));
}

TEST_F(PatchImageTrafoTest, TextForms) {
  vlf_PatchImageTrafo t = trafo(true);
  ebs_IntAssoc registry;
  registry.add("Eye/Left", 5);
  registry.add("Eye/Right", 6);
  t.nodeIdMapE.assign(registry);
  const std::string text = vlf_test::formOf(t);
  EXPECT_NE(std::string::npos, text.find("vlf_PatchImageTrafo 1.04")) << text;
  EXPECT_NE(std::string::npos, text.find("\nenforce positive pan = false\n")) << text;
  // Read back, the registry is written as its pairs.
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  vlf_PatchImageTrafo back;
  back.read(in);
  EXPECT_NE(std::string::npos, vlf_test::formOf(back).find("ebs_IntArr")) << vlf_test::formOf(back);

  // Version 1.00 text: the optional keys left out, a bare reference value.
  std::string old = text.substr(0, text.find("pose vec ="));
  // The first match is the transform's own version, since its header precedes the nested graph.
  old.replace(old.find("1.04"), 4, "1.00");
  old += "full warp = true\nref distance = 12.5\noffset = " + vlf_test::formOf(ets_Float2DVec(1, 2)) + "\n";
  esm_InMemStream oldIn(old.data(), static_cast<int64>(old.size()), esm_IO_ASCII);
  vlf_PatchImageTrafo read;
  read.read(oldIn);
  EXPECT_EQ(0, read.refDistanceE.id1);
  EXPECT_EQ(1, read.refDistanceE.id2);
  EXPECT_EQ(12.5f, read.refDistanceE.value);
  // The width key is missing, so the default of -1 remains.
  EXPECT_EQ(-1, read.widthE);
  EXPECT_EQ(2.0f, read.offsetE.y);
}

}  // namespace
