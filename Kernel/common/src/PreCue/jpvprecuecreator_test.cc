// The coded crop creator: crop sizes by orientation and roll, chrominance
// handling, contrast adaptation of the luminance steps, the record decoding
// back to the crop and graph, its refusals and its stored form (1.00 read).
#include "Kernel/common/src/PreCue/jpvprecuecreator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/PreCue/jpvprecue.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/PreCue/sclprecue.h"
#include "Kernel/common/src/PreCue/testing/foreigncue_test_util.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

// Nodes 0 and 1 lie 60 apart, which is the creator's default reference distance, so the reference
// is scaled by 60 / 60 = 1 and one unit here is one crop pixel.
const float kRef[4][2] = {{-30.0f, -10.0f}, {30.0f, -10.0f}, {0.0f, 25.0f}, {0.0f, 50.0f}};

// Scales kRef by kA, turns it by rollA degrees about the origin and then moves that origin to
// (cxA, cyA). The order matters: the given centre is where the origin of kRef lands, not the
// centre of gravity of the nodes. Each id equals the node's index, so the fit can pair faces with
// the reference.
egp_SpatialGraph faceGraph(float kA, float rollA, float cxA, float cyA) {
  egp_SpatialGraph graph;
  graph.numberOfNodes(4);
  double a = rollA * 3.14159265358979323846 / 180.0;
  for (int32 i = 0; i < 4; ++i) {
    double x = kA * kRef[i][0], y = kA * kRef[i][1];
    graph.node(i).id = i;
    graph.node(i).position = ets_Float3DVec(static_cast<float>(cxA + x * std::cos(a) - y * std::sin(a)),
                                            static_cast<float>(cyA + x * std::sin(a) + y * std::cos(a)), 0.0f);
  }
  return graph;
}

// The nodes' mean y is (-10 - 10 + 25 + 50) / 4 = 13.75, and the default refCenter moves it to 24.
// Nodes 0 and 1 therefore end at y = 0.25 from the crop centre, which is row 120.25 of an unrolled
// crop 240 high.
vpt_JpvPreCueCreator creator() {
  vpt_JpvPreCueCreator made;
  made.refGraph.assign(faceGraph(1.0f, 0.0f, 0.0f, 0.0f));
  return made;
}

eim_ByteImage smooth(int32 widthA, int32 heightA) {
  eim_ByteImage image(widthA, heightA);
  for (int32 y = 0; y < heightA; ++y) {
    for (int32 x = 0; x < widthA; ++x) {
      // Values stay within 68 to 188, so the cast never wraps, and they change slowly enough for
      // the coded crop to come back with a small error.
      image.row(y)[x] = static_cast<uint8>(128 + 60 * std::sin(x * 0.05) * std::cos(y * 0.04));
    }
  }
  return image;
}

// With ratioA 0 the chrominance plane fits the luminance plane and is accepted; with 1 the planes
// differ in size, which createPreCue refuses as soon as colour is allowed.
eim_SegmLCByteImage colourOf(const eim_ByteImage& grayA, int32 ratioA) {
  eim_SegmLCByteImage colour(grayA.width(), grayA.height(), ratioA, false);
  colour.yImage() = grayA;
  eim_UVByteImage& uv = colour.uvImage();
  for (int32 i = 0; i < uv.size(); ++i) uv.data[i] = ebs_UV(static_cast<uint8>(100 + i % 50), 140);
  return colour;
}

TEST(JpvPreCueCreator, CropSizesByOrientationAndRoll) {
  vpt_init();
  // An upright crop is turned with the face and keeps 200 x 240 at any roll. An axis-parallel one
  // swaps its sides at 90 degrees and at 45 gives 220, midway between them, rather than the
  // bounding box of the turned rectangle, (200 + 240) * 0.707 = 311.
  eim_ByteImage image = smooth(500, 500);
  struct Case {
    bool upright;
    float roll;
    int32 width, height;
  } cases[] = {{true, 0.0f, 200, 240}, {true, 30.0f, 200, 240}, {false, 0.0f, 200, 240},
               {false, 90.0f, 240, 200}, {false, 45.0f, 220, 220}};
  vpt_JpvPreCueCreator made = creator();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.upright << " " << c.roll);
    made.upright = c.upright;
    vpt_JpvPreCue cue;
    // At face scale 2 the nodes 0 and 1 are 120 image pixels apart. The map to the crop divides by
    // that scale, so the crop size does not depend on it and the two nodes come out 60 apart.
    made.createPreCue(image, faceGraph(2.0f, c.roll, 250.0f, 240.0f), 17, cue);
    EXPECT_EQ(c.width, cue.width());
    EXPECT_EQ(c.height, cue.height());
    EXPECT_EQ(17, cue.id());
    EXPECT_FALSE(cue.hasUVByteImage());
    // binarySize() is a stored number set by updateBinarySize(), so it is held against the length
    // of the bytes really written.
    EXPECT_EQ(static_cast<int32>(formOf(cue, esm_IO_BINARY).size()), cue.binarySize());
    // The record gives back the crop within the codec's error and the graph
    // on its 1/256 grid: nodes 0 and 1 lie 60 crop pixels apart.
    eim_ByteImage decoded;
    cue.getByteImage(decoded);
    ASSERT_EQ(c.width, decoded.width());
    double error = 0.0;
    for (int32 i = 0; i < decoded.size(); ++i) {
      // yWorkImage still holds the crop of the last call as it was before coding, so the
      // difference is the codec's error alone, without that of the warp.
      double e = decoded.data[i] - made.yWorkImage.data[i];
      error += e * e;
    }
    // The 1e-9 keeps the quotient finite if the crop comes back exactly. A result above 30 means a
    // mean squared error below about 65.
    double psnr = 10.0 * std::log10(255.0 * 255.0 / (error / decoded.size() + 1e-9));
    EXPECT_GT(psnr, 30.0);
    egp_SpatialGraph graph;
    cue.getGraph(graph);
    const ets_Float3DVec& a = graph.node(0).position;
    const ets_Float3DVec& b = graph.node(1).position;
    EXPECT_NEAR(60.0, std::hypot(a.x - b.x, a.y - b.y), 0.05);
    if (c.upright) {
      // The roll is turned out of the crop, so both nodes share a row. Left in, a roll of 30
      // degrees would part them by 60 * sin(30) = 30 pixels.
      EXPECT_NEAR(a.y, b.y, 0.02);
    }
  }
}

TEST(JpvPreCueCreator, ChrominanceHandling) {
  vpt_init();
  eim_ByteImage gray = smooth(400, 400);
  egp_SpatialGraph face = faceGraph(1.5f, 0.0f, 200.0f, 190.0f);
  vpt_JpvPreCueCreator made = creator();
  made.upright = true;
  made.uvScale = 0.5f;
  vpt_JpvPreCue cue;
  made.createPreCue(colourOf(gray, 0), face, 1, cue);
  ASSERT_TRUE(cue.hasUVByteImage());
  EXPECT_EQ(0.5f, cue.uvScale);
  eim_UVByteImage coded;
  // Decoded directly, the plane has its coded size, 200 * 0.5 by 240 * 0.5. Only getUVByteImage
  // magnifies it back to the size of the crop.
  vpt_Jpv(cue.uvParam).decode(cue.uvData, coded);
  EXPECT_EQ(100, coded.width());
  EXPECT_EQ(120, coded.height());
  eim_UVByteImage full;
  cue.getUVByteImage(full);
  EXPECT_EQ(200, full.width());

  // Colour not allowed: coded as its gray plane, whatever the UV plane.
  vpt_JpvPreCue fromGray, fromColour;
  made.allowColor = false;
  made.createPreCue(gray, face, 1, fromGray);
  made.createPreCue(colourOf(gray, 1), face, 1, fromColour);
  EXPECT_FALSE(fromColour.hasUVByteImage());
  // Both calls use the same id, so the whole records can be compared byte by byte.
  EXPECT_EQ(formOf(fromGray, esm_IO_BINARY), formOf(fromColour, esm_IO_BINARY));
  made.allowColor = true;
  EXPECT_EQ("ert_Error void vpt_JpvPreCueCreator::createPreCue( const eim_Image& imageA, const egp_SpatialGraph& "
            "graphA, int32 idA, evc_PreCue& preCueA ) const:\nLuminance and crominance images differ in size.",
            errorOf([&] { made.createPreCue(colourOf(gray, 1), face, 1, cue); }));
}

TEST(JpvPreCueCreator, ContrastScalesTheLuminanceSteps) {
  vpt_init();
  eim_ByteImage image = smooth(300, 300);
  egp_SpatialGraph face = faceGraph(1.0f, 0.0f, 150.0f, 150.0f);
  vpt_JpvPreCueCreator made = creator();
  made.yParam.factor = 6.0f;
  made.yParam.base = 30.0f;
  // A reference contrast of zero or below switches the adaptation off, and the parameters reach
  // the pre-cue as set.
  for (float reference : {-1.0f, 0.0f}) {
    made.yRefContrast = reference;
    vpt_JpvPreCue cue;
    made.createPreCue(image, face, 1, cue);
    EXPECT_EQ(6.0f, cue.yParam.factor);
    EXPECT_EQ(30.0f, cue.yParam.base);
  }
  made.yRefContrast = 20.0f;
  vpt_JpvPreCue cue;
  made.createPreCue(image, face, 1, cue);
  // The creator's own yParam is not changed by a call, so dividing by the 6 set above gives the
  // scale k. Factor and base share this k, while floor and radius are passed on unscaled.
  float k = cue.yParam.factor / 6.0f;
  EXPECT_GT(k, 0.3f);
  EXPECT_FLOAT_EQ(30.0f * k, cue.yParam.base);
  EXPECT_EQ(10.0f, cue.yParam.floor);
  EXPECT_EQ(100, cue.yParam.radius);
  // No pixel inside the ellipse: k = 0.
  made.yParam.radius = 0;
  made.createPreCue(image, face, 1, cue);
  EXPECT_EQ(0.0f, cue.yParam.factor);
  EXPECT_EQ(0.0f, cue.yParam.base);
  // A crop of height 0 measures nothing instead of dividing by it.
  made.yParam.radius = 100;
  // 0.2 rounds to a height of 0. The radius is restored first so that the empty crop is the sole
  // reason for k = 0.
  made.refHeight = 0.2f;
  made.createPreCue(image, face, 1, cue);
  EXPECT_EQ(0, cue.height());
  EXPECT_EQ(0.0f, cue.yParam.factor);
}

// graphA with one more node, id 9, of the given flag word and position.
egp_SpatialGraph withNode9(const egp_SpatialGraph& graphA, uint32 flagsA, const ets_Float3DVec& positionA) {
  // Carries over id, flag word and position of each node; edges are not copied.
  egp_SpatialGraph graph;
  const int32 n = graphA.numberOfNodes();
  graph.numberOfNodes(n + 1);
  for (int32 i = 0; i < n; ++i) {
    graph.node(i).id = graphA.node(i).id;
    graph.node(i).groupBF = graphA.node(i).groupBF;
    graph.node(i).position = graphA.node(i).position;
  }
  graph.node(n).id = 9;
  graph.node(n).groupBF = ebs_BitField(flagsA);
  graph.node(n).position = positionA;
  return graph;
}

TEST(JpvPreCueCreator, NodesWithoutFlagsStillBelongToTheCrop) {
  vpt_init();
  eim_ByteImage image = smooth(400, 400);
  // A fifth node, id 9, that the other graph lacks: it never takes part in
  // the fit, so its flag word may change nothing but the flag stored with
  // the graph. In the reference it still moves the centre of gravity (and
  // so the crop); in the face graph it is still taken to crop coordinates.
  struct Case {
    const char* name;
    bool inReference;
  };
  for (const Case& c : {Case{"reference node", true}, Case{"face node", false}}) {
    SCOPED_TRACE(c.name);
    vpt_JpvPreCue cues[2];
    egp_SpatialGraph graphs[2];
    for (int32 k = 0; k < 2; ++k) {
      // The two runs differ in this flag word alone. With node 9 the reference's mean y is (55 +
      // 90) / 5 = 29, without it 13.75, so an operation that skipped the unflagged node would
      // shift the crop by 15.25 pixels and change yData.
      const uint32 flags = k == 0 ? 0x80000000u : 0u;
      egp_SpatialGraph ref = faceGraph(1.0f, 0.0f, 0.0f, 0.0f);
      egp_SpatialGraph face = faceGraph(1.2f, 10.0f, 200.0f, 190.0f);
      if (c.inReference) {
        ref = withNode9(ref, flags, ets_Float3DVec(0.0f, 90.0f, 0.0f));
      } else {
        face = withNode9(face, flags, ets_Float3DVec(230.0f, 260.0f, 0.0f));
      }
      vpt_JpvPreCueCreator made;
      made.refGraph.assign(ref);
      made.createPreCue(image, face, 1, cues[k]);
      cues[k].getGraph(graphs[k]);
    }
    EXPECT_EQ(cues[0].yData.size(), cues[1].yData.size());
    EXPECT_TRUE(cues[0].yData == cues[1].yData);
    ASSERT_EQ(graphs[0].numberOfNodes(), graphs[1].numberOfNodes());
    for (int32 i = 0; i < graphs[0].numberOfNodes(); ++i) {
      // Exact equality is meant: both runs must do the same arithmetic. In the face case a skipped
      // node 9 would keep its image position (230, 260).
      EXPECT_EQ(graphs[0].node(i).position.x, graphs[1].node(i).position.x) << i;
      EXPECT_EQ(graphs[0].node(i).position.y, graphs[1].node(i).position.y) << i;
    }
  }
}

TEST(JpvPreCueCreator, Refusals) {
  vpt_init();
  const std::string sig =
      "ert_Error void vpt_JpvPreCueCreator::createPreCue( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
      "int32 idA, evc_PreCue& preCueA ) const:\n";
  vpt_JpvPreCueCreator made = creator();
  eim_ByteImage image = smooth(60, 60);
  egp_SpatialGraph face = faceGraph(0.2f, 0.0f, 30.0f, 30.0f);
  vpt_JpvPreCue cue;
  vpt_SclPreCue scaled;
  // The pre-cue is checked first, then the image, then the reference graph, so each case below
  // keeps the earlier arguments valid to reach its own message.
  EXPECT_EQ(sig + "incorrect preCueA (vpt_SclPreCue)", errorOf([&] { made.createPreCue(image, face, 1, scaled); }));
  vpt_test::ForeignCue foreign;
  EXPECT_EQ(sig + "incorrect preCueA (evc_PreCue)", errorOf([&] { made.createPreCue(image, face, 1, foreign); }));
  EXPECT_EQ(sig + "unsupported imageA (eim_RGBByteImage); must be eim_ByteImage or eim_SegmLCByteImage",
            errorOf([&] { made.createPreCue(eim_RGBByteImage(5, 5), face, 1, cue); }));
  made.refGraph.release();
  EXPECT_EQ(sig + "incorrect refGraph (NULL)", errorOf([&] { made.createPreCue(image, face, 1, cue); }));
  made.refGraph.assign(image);
  EXPECT_EQ(sig + "incorrect refGraph (eim_ByteImage)", errorOf([&] { made.createPreCue(image, face, 1, cue); }));
  // Every refusal so far came before the pre-cue was assigned, so it is still empty.
  EXPECT_EQ(0, cue.yData.size());
  vpt_JpvParam param;
  EXPECT_EQ("ert_Error ebs_Object& vpt_JpvPreCueCreator::operator=( const ebs_Object& objectA ) : cannot convert "
            "class 'vpt_JpvParam&' into 'vpt_JpvPreCueCreator&'",
            errorOf([&] { made = static_cast<const ebs_Object&>(param); }));
  // A reference width that cannot be a crop size is refused, not converted.
  vpt_JpvPreCueCreator wide = creator();
  // The width is finite but far beyond int32, so the check on rounding the crop size has to catch
  // it.
  wide.refWidth = 1e30f;
  EXPECT_EQ(sig + "invalid crop geometry", errorOf([&] { wide.createPreCue(image, face, 1, cue); }));
}

// A call that fails after the luminance is coded (on the chrominance's
// parameters or on the graph's coding) leaves the pre-cue as it was: it was
// left with its old sizes, id and graph over the new luminance.
TEST(JpvPreCueCreator, AFailedCallLeavesThePreCueAsItWas) {
  vpt_init();
  const struct {
    const char* name;
    int32 outDownExp;
    bool edge;
    float farX;
  } rows[] = {{"uv param out of range", 17, false, 0.0f},
              {"graph with an edge", 0, true, 0.0f},
              {"node past the graph coding's range", 0, false, 1e9f}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    vpt_JpvPreCueCreator made = creator();
    vpt_JpvPreCue cue;
    made.createPreCue(colourOf(smooth(60, 60), 0), faceGraph(0.2f, 0.0f, 30.0f, 30.0f), 1, cue);
    // The record of a successful call serves as the baseline. The failing call uses another image,
    // face and id, so a partial update would show in the bytes.
    const std::string before = formOf(cue, esm_IO_BINARY);
    made.uvParam.outDownExp = row.outDownExp;
    egp_SpatialGraph face = faceGraph(2.0f, 0.0f, 250.0f, 240.0f);
    if (row.edge) face.addEdge(0, 1);
    if (row.farX != 0.0f) {
      face.numberOfNodes(5);
      // Id 99 has no partner in the reference, so the node stays out of the fit and the crop is
      // still made. The node is then mapped to about x = 5e8 in crop pixels, and it is the graph
      // coding that refuses it.
      face.node(4).id = 99;
      face.node(4).position = ets_Float3DVec(row.farX, 0.0f, 0.0f);
    }
    EXPECT_NE("(no error)", errorOf([&] { made.createPreCue(colourOf(smooth(500, 500), 0), face, 2, cue); }));
    EXPECT_EQ(before, formOf(cue, esm_IO_BINARY));
    EXPECT_EQ(1, cue.id());
  }
}

TEST(JpvPreCueCreator, StoredForms) {
  vpt_init();
  vpt_JpvPreCueCreator made;
  std::string text = formOf(made);
  EXPECT_EQ(0u, text.find("vpt_JpvPreCueCreator 1.01\nref graph =    ebs_ObjectRef to NULL \nupright =      false\n"
                          "allow color =  true\nref distance = vde_RefDistance "));
  EXPECT_NE(std::string::npos, text.find("\nref width =    200\nref height =   240\nuv scale = 1\ny param =  "));
  EXPECT_NE(std::string::npos, text.find("y ref contrast = -1\n"));
  made = creator();
  made.upright = true;
  made.yRefContrast = 12.5f;
  made.refDistance.set(3, 4, 70.0f);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    std::string bytes = formOf(made, type);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    vpt_JpvPreCueCreator back;
    back.read(in);
    // Equality of creators compares no field, so the read is verified by writing the result again
    // and comparing bytes.
    EXPECT_EQ(bytes, formOf(back, type));
    EXPECT_EQ(4, back.refDistance.id2);
  }
  // Version 1.00: the reference distance is one float for nodes 0 and 1.
  std::string old = formOf(vpt_JpvPreCueCreator());
  old.replace(old.find("1.01"), 4, "1.00");
  // 15 is the length of the key with its trailing space, so the replacement starts at the value
  // and swaps the whole nested record for one float.
  size_t at = old.find("ref distance = ") + 15;
  old.replace(at, old.find("ref center") - at, "55\n");
  esm_InMemStream in(old.data(), static_cast<int64>(old.size()), esm_IO_ASCII);
  vpt_JpvPreCueCreator back;
  // Ids other than the defaults 0 and 1 are set first, so finding 0 and 1 afterwards shows that
  // reading version 1.00 sets them.
  back.refDistance.set(7, 8, 1.0f);
  back.read(in);
  EXPECT_EQ(0, back.refDistance.id1);
  EXPECT_EQ(1, back.refDistance.id2);
  EXPECT_EQ(55.0f, back.refDistance.value);
  EXPECT_EQ(-24.0f, back.refCenter.y);
}

}  // namespace
