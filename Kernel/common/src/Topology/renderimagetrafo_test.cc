// The render image transform: placement (centre of gravity at the image
// centre plus offset, reference nodes value apart), the collapse of the
// default configuration, the mirror decisions, the refusals and the forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/renderimagetrafo.h"
#include "Kernel/common/src/Topology/testing/tp_test_util.h"

namespace {

using vtp_test::err;
using vtp_test::errorOf;
using vtp_test::formOf;
using vtp_test::readFrom;

class RenderImageTrafoTest : public vtp_test::TopologyTest {};

const char kSig[] = "void vtp_RenderImageTrafo::process( const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, "
                    "eim_Image& outImageA, egp_SpatialGraph& outGraphA ) const";

vtp_Mesh faceMesh() {
  return vtp_test::gridMesh(4, 20.0f, 20.0f, [](int32 i, int32 j) { return 8.0f * std::sin(1.1f * i + 0.6f * j); });
}

eim_ByteImage picture() {
  eim_ByteImage image(100, 100);
  for (int32 i = 0; i < 10000; ++i) image.data[i] = static_cast<uint8>((i * 37 + (i / 100) * 11) % 256);
  return image;
}

vtp_RenderImageTrafo configured() {
  vtp_RenderImageTrafo t;
  t.refMeshE.assign(faceMesh());
  t.rendererE.assign(vtp_Renderer());
  t.targetDistanceE.set(0, 3, 30.0f);
  t.widthE = 64;
  t.heightE = 48;
  t.targetOffsetE = ets_Float2DVec(3, -2);
  return t;
}

TEST_F(RenderImageTrafoTest, PlacesTheFace) {
  const vtp_RenderImageTrafo t = configured();
  const egp_SpatialGraph in = faceMesh().graph(false);
  eim_ByteImage out;
  egp_SpatialGraph graph;
  t.process(picture(), in, out, graph);
  EXPECT_EQ(64, out.width());
  ASSERT_EQ(16, graph.numberOfNodes());
  ets_Float3DVec g(0, 0, 0);
  for (int32 k = 0; k < 16; ++k) g = g + graph.node(k).position;
  EXPECT_NEAR(32.0f + 3, g.x / 16, 0.5f);
  EXPECT_NEAR(24.0f - 2, g.y / 16, 0.5f);
  const ets_Float3DVec d = graph.node(3).position - graph.node(0).position;
  EXPECT_NEAR(30.0f, std::sqrt(d * d), 1e-3f);
  EXPECT_NEAR(1.0f, std::fabs(graph.principalMat.det()), 1e-4f);
  // The face is drawn: some pixel differs from the background.
  int32 drawn = 0;
  for (int32 i = 0; i < 64 * 48; ++i) drawn += out.data[i] != 128 ? 1 : 0;
  EXPECT_GT(drawn, 300);
  // The three-argument form draws the same image.
  eim_ByteImage again;
  t.process(picture(), in, again);
  EXPECT_EQ(formOf(out, esm_IO_BINARY), formOf(again, esm_IO_BINARY));
  // A target pose turns the face: the reference nodes stay value apart in 3-D.
  vtp_RenderImageTrafo turned = t;
  turned.targetPoseE = ets_Float3DVec(10, 25, -5);
  turned.process(picture(), in, out, graph);
  const ets_Float3DVec e = graph.node(3).position - graph.node(0).position;
  EXPECT_NEAR(30.0f, std::sqrt(e * e), 1e-3f);
}

TEST_F(RenderImageTrafoTest, DefaultsCollapseAndSizes) {
  vtp_RenderImageTrafo t = configured();
  t.targetDistanceE.value = 0.0f;
  eim_ByteImage out;
  egp_SpatialGraph graph;
  t.process(picture(), faceMesh().graph(false), out, graph);
  for (int32 i = 0; i < 64 * 48; ++i) ASSERT_EQ(128, out.data[i]) << i;
  EXPECT_EQ(35.0f, graph.node(5).position.x);
  t = configured();
  t.widthE = 0;
  t.process(picture(), faceMesh().graph(false), out, graph);
  EXPECT_EQ(0, out.width());
  EXPECT_EQ(16, graph.numberOfNodes());
  // A negative size is the renderer's to refuse, after the renderer check.
  t.widthE = -1;
  EXPECT_NE(std::string::npos, errorOf([&] { t.process(picture(), faceMesh().graph(false), out, graph); })
                                   .find("eim_FloatImage::size( int32 widthA, int32 heightA ): -1 x 48 pixels"));
  t.rendererE.release();
  EXPECT_EQ(err("missing or invalid rendererE"),
            errorOf([&] { t.process(picture(), faceMesh().graph(false), out, graph); }));
}

TEST_F(RenderImageTrafoTest, MirrorDecisions) {
  egp_SpatialGraph in = faceMesh().graph(false);
  // Give every node a mirror partner so that mirroring shows.
  vtp_Mesh mesh = faceMesh();
  for (int32 j = 0; j < 4; ++j) {
    for (int32 i = 0; i < 4; ++i) mesh.symMap[4 * j + i] = 4 * j + 3 - i;
  }
  vtp_RenderImageTrafo t = configured();
  t.refMeshE.assign(mesh);
  eim_ByteImage plain, mirrored, out;
  egp_SpatialGraph graph;
  t.process(picture(), in, plain, graph);
  vtp_Renderer flipped;
  flipped.mirrorTextureE = true;
  vtp_RenderImageTrafo m = t;
  m.rendererE.assign(flipped);
  m.process(picture(), in, mirrored, graph);
  ASSERT_NE(formOf(plain, esm_IO_BINARY), formOf(mirrored, esm_IO_BINARY));
  struct Case {
    float panLimit, pan;
    bool mirror;
  };
  for (const Case& c : {Case{0.3f, -0.4f, true}, Case{0.3f, -0.2f, false}, Case{0.0f, -0.4f, false},
                        Case{-1.0f, -40.0f, false}}) {
    SCOPED_TRACE(testing::Message() << c.panLimit << " " << c.pan);
    vtp_RenderImageTrafo p = t;
    p.mirrorPanLimitE = c.panLimit;
    egp_SpatialGraph posed = in;
    posed.principalMat = vde_poseMat(ets_Float3DVec(0, c.pan, 0), vde_EULER_CONVENTION_1);
    vtp_RenderImageTrafo reference = c.mirror ? m : t;
    eim_ByteImage want;
    reference.process(picture(), posed, want, graph);
    p.process(picture(), posed, out, graph);
    EXPECT_EQ(formOf(want, esm_IO_BINARY), formOf(out, esm_IO_BINARY));
  }
}

TEST_F(RenderImageTrafoTest, RefusalsAndForms) {
  vtp_RenderImageTrafo t;
  eim_ByteImage out(3, 3);
  egp_SpatialGraph graph;
  // These two messages are the reasons alone, without a signature.
  EXPECT_EQ(err("refMeshE not defined"),
            errorOf([&] { t.process(picture(), faceMesh().graph(false), out, graph); }));
  t = configured();
  t.rendererE.release();
  EXPECT_EQ(err("missing or invalid rendererE"),
            errorOf([&] { t.process(picture(), faceMesh().graph(false), out, graph); }));
  EXPECT_EQ(3, out.width());
  t.rendererE.assign(faceMesh());
  EXPECT_EQ(err("missing or invalid rendererE"),
            errorOf([&] { t.process(picture(), faceMesh().graph(false), out, graph); }));
  t = configured();
  t.targetDistanceE.id2 = 77;
  EXPECT_EQ(err("float vtp_Mesh::distance( int32 id1A, int32 id2A ) const:\nid2 (77) not in mesh"),
            errorOf([&] { t.process(picture(), faceMesh().graph(false), out, graph); }));
  t = configured();
  t.mirrorPanLimitE = 0.5f;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vtp_RenderImageTrafo back;
    readFrom(back, formOf(t, type), type);
    EXPECT_EQ(formOf(t, type), formOf(back, type));
  }
  EXPECT_EQ(0u, formOf(t).find("vtp_RenderImageTrafo 1.00\n{\n\tref mesh =           ebs_ObjectRef"));
  vtp_RenderImageTrafo other;
  readFrom(other, "vtp_RenderImageTrafo 1.00 { height = 7 width = 9 warp target mesh = false }");
  EXPECT_EQ(9, other.widthE);
  EXPECT_FALSE(other.warpTargetMeshE);
  EXPECT_NE(std::string::npos,
            errorOf([&] { readFrom(other, "vtp_RenderImageTrafo 1.00 { size = 1 }"); }).find("'}' expected"));
  EXPECT_TRUE(other == vtp_RenderImageTrafo());
  EXPECT_EQ(err("ebs_Object& vtp_RenderImageTrafo::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vtp_Mesh&' into 'vtp_RenderImageTrafo&'"),
            errorOf([&] { other = static_cast<const ebs_Object&>(faceMesh()); }));
}

}  // namespace
