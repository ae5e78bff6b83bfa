// The scaled crop creator: the choice between the unscaled cut, the warp
// and the block average, the crop sizes they give (roll included), block
// means rounded to even against an integer reference, the graph following
// into crop coordinates, its refusals and its stored form.
#include "Kernel/common/src/PreCue/sclprecuecreator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/PreCue/sclprecue.h"
#include "Kernel/common/src/PreCue/testing/foreigncue_test_util.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

const float kRef3D[4][3] = {{-30.0f, -10.0f, 0.0f}, {30.0f, -10.0f, 0.0f}, {0.0f, 25.0f, 0.0f}, {0.0f, 50.0f, 0.0f}};

egp_SpatialGraph referenceGraph() {
  egp_SpatialGraph graph;
  graph.numberOfNodes(4);
  for (int32 i = 0; i < 4; ++i) {
    graph.node(i).id = i;
    graph.node(i).position = ets_Float3DVec(kRef3D[i][0], kRef3D[i][1], kRef3D[i][2]);
  }
  return graph;
}

// The reference face scaled by kA, turned by rollA degrees in the image
// plane and moved to (cxA, cyA).
egp_SpatialGraph face(float kA, float rollA, float cxA, float cyA) {
  egp_SpatialGraph graph = referenceGraph();
  double a = rollA * 3.14159265358979323846 / 180.0;
  for (int32 i = 0; i < 4; ++i) {
    double x = kA * kRef3D[i][0], y = kA * kRef3D[i][1];
    graph.node(i).position = ets_Float3DVec(static_cast<float>(cxA + x * std::cos(a) - y * std::sin(a)),
                                            static_cast<float>(cyA + x * std::sin(a) + y * std::cos(a)), 0.0f);
  }
  return graph;
}

vpt_SclPreCueCreator creator(float thrA) {
  vpt_SclPreCueCreator made;
  made.refGraph.assign(referenceGraph());
  made.refDistance = 60.0f;  // one reference unit per stored pixel
  made.refWidth = 70.0f;
  made.refHeight = 84.0f;
  made.sclThr = thrA;
  return made;
}

eim_ByteImage pattern(int32 widthA, int32 heightA) {
  eim_ByteImage image(widthA, heightA);
  for (int32 y = 0; y < heightA; ++y) {
    for (int32 x = 0; x < widthA; ++x) image.row(y)[x] = static_cast<uint8>((x * 7 + y * 13 + (x * y) % 5) % 253);
  }
  return image;
}

// Node 0's crop position gives back where the crop starts in the image.
float cropStart(const vpt_SclPreCue& cueA, const egp_SpatialGraph& faceA, float nA, bool xA) {
  const ets_Float3DVec& in = faceA.node(0).position;
  const ets_Float3DVec& out = cueA.graph.node(0).position;
  return xA ? in.x - out.x * nA : in.y - out.y * nA;
}

TEST(SclPreCueCreator, UnscaledCutKeepsPixelsAndMovesTheGraph) {
  vpt_init();
  vpt_SclPreCueCreator made = creator(1.2f);
  eim_ByteImage image = pattern(200, 180);
  egp_SpatialGraph graph = face(1.0f, 0.0f, 90.5f, 80.25f);
  vpt_SclPreCue cue;
  made.createPreCue(image, graph, 41, cue);
  // 70 x 84 around the centre, one pixel more at the maximum, truncated.
  EXPECT_NEAR(71, cue.width(), 1);
  EXPECT_NEAR(85, cue.height(), 1);
  int32 x0 = static_cast<int32>(std::lround(cropStart(cue, graph, 1.0f, true)));
  int32 y0 = static_cast<int32>(std::lround(cropStart(cue, graph, 1.0f, false)));
  EXPECT_FLOAT_EQ(graph.node(2).position.x - static_cast<float>(x0), cue.graph.node(2).position.x);
  for (int32 y = 0; y < cue.height(); ++y) {
    for (int32 x = 0; x < cue.width(); ++x) ASSERT_EQ(image.row(y0 + y)[x0 + x], cue.image.row(y)[x]) << x << "," << y;
  }
  EXPECT_EQ(41, cue.id());
  EXPECT_EQ(static_cast<int32>(formOf(cue, esm_IO_BINARY).size()), cue.binarySize());

  // Clipped at the image's corner: the graph moves by the clipped minimum.
  egp_SpatialGraph corner = face(1.0f, 0.0f, 5.0f, 6.0f);
  made.createPreCue(image, corner, 1, cue);
  EXPECT_NEAR(5.0f + 35.0f + 1.0f, static_cast<float>(cue.width()), 1.0f);
  EXPECT_FLOAT_EQ(corner.node(3).position.x, cue.graph.node(3).position.x);
  // Entirely outside: no pixels.
  made.createPreCue(image, face(1.0f, 0.0f, -500.0f, 90.0f), 1, cue);
  EXPECT_EQ(0, cue.width() * cue.height());

  // A luminance-plus-chrominance image gives what its luminance gives.
  eim_SegmLCByteImage colour(200, 180, 1, false);
  colour.yImage() = image;
  vpt_SclPreCue fromColour, fromGray;
  made.createPreCue(colour, graph, 3, fromColour);
  made.createPreCue(image, graph, 3, fromGray);
  EXPECT_EQ(formOf(fromGray, esm_IO_BINARY), formOf(fromColour, esm_IO_BINARY));
}

TEST(SclPreCueCreator, WarpSizesFollowTheRoll) {
  vpt_init();
  vpt_SclPreCueCreator made = creator(1.2f);
  made.refWidth = 200.0f;
  made.refHeight = 240.0f;
  made.refCenter = ets_Float3DVec(0.0f, 5.0f, 0.0f);
  eim_ByteImage image = pattern(400, 420);
  struct Case {
    float k, roll;
    int32 width, height;
  } cases[] = {{1.5f, 0.0f, 200, 240}, {1.2f, 0.0f, 200, 240}, {2.5f, 45.0f, 220, 220}, {1.7f, 90.0f, 240, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    egp_SpatialGraph graph = face(c.k, c.roll, 210.0f, 205.0f);
    vpt_SclPreCue cue;
    made.createPreCue(image, graph, 9, cue);
    EXPECT_EQ(c.width, cue.width());
    EXPECT_EQ(c.height, cue.height());
    // The crop centre (the reference centre moved by refCenter) lands in
    // the middle of the stored crop; the graph is scaled by 1 / k.
    const ets_Float3DVec& a = cue.graph.node(0).position;
    const ets_Float3DVec& b = cue.graph.node(1).position;
    EXPECT_NEAR(60.0, std::hypot(a.x - b.x, a.y - b.y), 0.01);
    float cx = 0.25f * (cue.graph.node(0).position.x + cue.graph.node(1).position.x + cue.graph.node(2).position.x +
                        cue.graph.node(3).position.x);
    double turned = 5.0 * std::sin(c.roll * 3.14159265358979323846 / 180.0);
    EXPECT_NEAR(0.5 * c.width, cx - turned, 0.05);
  }
}

TEST(SclPreCueCreator, BlockAverageRoundsMeansToEven) {
  vpt_init();
  vpt_SclPreCueCreator made = creator(2.0f);
  eim_ByteImage image(420, 400);
  // Small values: sums of 2 x 2 and 3 x 3 blocks hit halves often.
  for (int32 i = 0; i < 420 * 400; ++i) image.data[i] = static_cast<uint8>((i * 2654435761u >> 13) % 4);
  for (float k : {2.9f, 2.0001f, 3.3f}) {
    SCOPED_TRACE(k);
    egp_SpatialGraph graph = face(k, 0.0f, 211.3f, 190.6f);
    vpt_SclPreCue cue;
    made.createPreCue(image, graph, 5, cue);
    int32 n = static_cast<int32>(k);
    int32 x0 = static_cast<int32>(std::lround(cropStart(cue, graph, static_cast<float>(n), true)));
    int32 y0 = static_cast<int32>(std::lround(cropStart(cue, graph, static_cast<float>(n), false)));
    // The rectangle of w*k x h*k pixels (one more, truncated), trimmed to
    // whole blocks.
    EXPECT_NEAR(70.0f * k, static_cast<float>(cue.width() * n), static_cast<float>(n) + 1.5f);
    EXPECT_NEAR(84.0f * k, static_cast<float>(cue.height() * n), static_cast<float>(n) + 1.5f);
    int32 ties = 0;
    for (int32 by = 0; by < cue.height(); ++by) {
      for (int32 bx = 0; bx < cue.width(); ++bx) {
        int32 sum = 0;
        for (int32 y = 0; y < n; ++y) {
          for (int32 x = 0; x < n; ++x) sum += image.row(y0 + by * n + y)[x0 + bx * n + x];
        }
        int32 nn = n * n, q = sum / nn, r = sum % nn;
        if (2 * r == nn) ++ties;
        int32 want = 2 * r > nn ? q + 1 : (2 * r == nn ? q + (q & 1) : q);
        ASSERT_EQ(want, cue.image.row(by)[bx]) << bx << "," << by;
      }
    }
    if (n == 2) {
      EXPECT_GT(ties, 10);
    }
  }
  // A rectangle of 205 x 247 pixels at crop scale 2.9: trimmed to 204 x 246
  // and stored as 102 x 123.
  made.refWidth = 204.0f / 2.9f;
  made.refHeight = 246.0f / 2.9f;
  vpt_SclPreCue cue;
  made.createPreCue(image, face(2.9f, 0.0f, 150.3f, 140.3f), 5, cue);
  EXPECT_EQ(102, cue.width());
  EXPECT_EQ(123, cue.height());
}

// The pre-cue's own image as the source averages the same blocks as a
// separate image (it used to be cleared before its rows were read).
TEST(SclPreCueCreator, BlockAverageOfTheCuesOwnImage) {
  vpt_init();
  vpt_SclPreCueCreator made = creator(2.0f);
  eim_ByteImage image = pattern(420, 400);
  for (float k : {2.9f, 3.3f}) {
    SCOPED_TRACE(k);
    egp_SpatialGraph graph = face(k, 0.0f, 211.3f, 190.6f);
    vpt_SclPreCue separate, own;
    made.createPreCue(image, graph, 5, separate);
    own.image = image;
    made.createPreCue(own.image, graph, 5, own);
    EXPECT_TRUE(formOf(separate, esm_IO_BINARY) == formOf(own, esm_IO_BINARY));
  }
}

TEST(SclPreCueCreator, Refusals) {
  vpt_init();
  const std::string sig =
      "ert_Error void vpt_SclPreCueCreator::createPreCue( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
      "int32 idA, evc_PreCue& preCueA ) const:\n";
  vpt_SclPreCueCreator made = creator(1.2f);
  eim_ByteImage image = pattern(50, 50);
  egp_SpatialGraph graph = face(1.0f, 0.0f, 25.0f, 25.0f);
  vpt_SclPreCue cue;
  vpt_test::ForeignCue foreign;
  EXPECT_EQ(sig + "invalid preCueA (evc_PreCue); must be vpt_SclPreCue",
            errorOf([&] { made.createPreCue(eim_RGBByteImage(4, 4), graph, 1, foreign); }));
  EXPECT_EQ(sig + "unsupported imageA (eim_RGBByteImage); must be eim_ByteImage or eim_SegmLCByteImage",
            errorOf([&] { made.createPreCue(eim_RGBByteImage(4, 4), graph, 1, cue); }));
  vpt_SclPreCueCreator empty = made;
  empty.refGraph.release();
  EXPECT_EQ(sig + "invalid refGraph (NULL); must be egp_SpatialGraph",
            errorOf([&] { empty.createPreCue(image, graph, 1, cue); }));
  empty.refGraph.assign(image);
  EXPECT_EQ(sig + "invalid refGraph (eim_ByteImage); must be egp_SpatialGraph",
            errorOf([&] { empty.createPreCue(image, graph, 1, cue); }));
  // A ref distance of 0 makes the scale infinite: refused in every method
  // instead of converted.
  for (float thr : {1.2f, 2.0f}) {
    vpt_SclPreCueCreator zero = creator(thr);
    zero.refDistance = 0.0f;
    EXPECT_EQ(sig + "invalid crop geometry", errorOf([&] { zero.createPreCue(image, graph, 1, cue); })) << thr;
  }
  EXPECT_EQ(0, cue.id());
  // Too few common nodes for a fit: whatever the fit gives, no undefined
  // conversion.
  egp_SpatialGraph lone;
  lone.numberOfNodes(1);
  errorOf([&] { made.createPreCue(image, lone, 1, cue); });
}

TEST(SclPreCueCreator, StoredFormAndAssignment) {
  vpt_init();
  vpt_SclPreCueCreator none;
  std::string text = formOf(none);
  EXPECT_EQ(0u, text.find("vpt_SclPreCueCreator 1.00\nref graph =    ebs_ObjectRef to NULL \nref distance = 0\nref "
                          "center =   "));
  EXPECT_NE(std::string::npos, text.find("\nref width =    0\nref height =   0\nscl thr =      0\n"));
  vpt_SclPreCueCreator made = creator(2.0f);
  made.refCenter = ets_Float3DVec(0.5f, -24.0f, 12.0f);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    std::string bytes = formOf(made, type);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    vpt_SclPreCueCreator back;
    back.read(in);
    EXPECT_EQ(bytes, formOf(back, type));
    EXPECT_EQ(-24.0f, back.refCenter.y);
    EXPECT_EQ(2.0f, back.sclThr);
  }
  vpt_SclPreCueCreator copy(made);
  EXPECT_NE(copy.refGraph.get(), made.refGraph.get());
  EXPECT_EQ(formOf(made), formOf(copy));
  EXPECT_STREQ("vpt_SclPreCue", made.preCueClassId().name);
  ebs_ObjectRef created = made.createPreCue(pattern(300, 300), face(2.5f, 0.0f, 150.0f, 150.0f), 8);
  EXPECT_EQ(8, static_cast<const vpt_SclPreCue&>(*created.get()).id());
}

}  // namespace
