// The light estimator: the downscale factor from the reference distance, the
// estimate equal to the model built by hand, the refusals, the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Topology/lightestimator.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/testing/tp_test_util.h"

namespace {

using vtp_test::err;
using vtp_test::errorOf;
using vtp_test::formOf;
using vtp_test::readFrom;

class LightEstimatorTest : public vtp_test::TopologyTest {};

// A bumpy 4 x 4 grid over 180 x 180 pixels, ids 0 to 15, front-facing.
vtp_Mesh grid() {
  // The wave term is 0 at i = j = 0, so node 0 stays at z 0; its x of 15 is what the copy test
  // checks at the end.
  return vtp_test::gridMesh(4, 15.0f, 50.0f, [](int32 i, int32 j) { return 40.0f * std::sin(1.3f * i + 0.7f * j); });
}

eim_ByteImage frame() {
  eim_ByteImage image(180, 180);
  for (int32 y = 0; y < 180; ++y) {
    // Brightness varies along both axes, so the fitted light depends on where the texture is
    // sampled; at (10, 10) it is 30 + 50 + 100 % 17 = 95.
    for (int32 x = 0; x < 180; ++x) image.data[y * 180 + x] = static_cast<uint8>((x * 3 + y * 5 + (x * y) % 17) % 256);
  }
  return image;
}

// The graph of the mesh's nodes with nodes 0 and 1 distanceA apart in z.
egp_SpatialGraph graphWith(float distanceA) {
  // graph(false) drops negative ids only, so all 16 nodes stay in mesh order and node(1) is the
  // one with id 1.
  egp_SpatialGraph g = grid().graph(false);
  g.node(1).position = g.node(0).position + ets_Float3DVec(0, 0, distanceA);
  return g;
}

// Repeats the steps of process with the factor given outright, so a difference in the result
// points to the factor or the relative flag.
ets_FloatVec byHand(const egp_SpatialGraph& graphA, int32 factorA, bool relativeA) {
  vtp_Mesh work = grid();
  work.morph(graphA);
  vtp_Model model;
  model.create(work, frame(), false, factorA);
  return model.light(relativeA);
}

TEST_F(LightEstimatorTest, FactorFromTheReferenceDistance) {
  vtp_LightEstimator e;
  e.mesh.assign(grid());
  // With the reference value not yet set, the factor falls below 1 and the error from create
  // passes through process.
  EXPECT_EQ(err("void vtp_Model::create( const vtp_Mesh& meshA, const eim_Image& textureA, bool cropA, int32 "
                "downscaleA ):\ndownscaleA < 1"),
            errorOf([&] { e.process(frame(), graphWith(5)); }));
  e.refDistance.value = 30;
  struct Case {
    float distance;
    int32 factor;
  };
  // Over the value 30 the ratio is cut, not rounded, and held to at least 1: 95 / 30 = 3.17 gives
  // 3, 45 / 30 = 1.5 gives 1, 20 / 30 = 0.67 gives 1.
  for (const Case& c : {Case{95, 3}, Case{45, 1}, Case{20, 1}}) {
    SCOPED_TRACE(c.distance);
    const egp_SpatialGraph g = graphWith(c.distance);
    EXPECT_EQ(formOf(byHand(g, c.factor, false), esm_IO_BINARY), formOf(e.process(frame(), g), esm_IO_BINARY));
  }
  // Node 1 missing: distance -1, factor 1.
  egp_SpatialGraph lacking = graphWith(95);
  // Renaming the id leaves the position 95 away, which would give factor 3 if the node were still
  // found.
  lacking.node(1).id = 99;
  EXPECT_EQ(formOf(byHand(lacking, 1, false), esm_IO_BINARY), formOf(e.process(frame(), lacking), esm_IO_BINARY));
  e.relative = true;
  const ets_FloatVec r = e.process(frame(), graphWith(95));
  EXPECT_EQ(formOf(byHand(graphWith(95), 3, true), esm_IO_BINARY), formOf(r, esm_IO_BINARY));
  e.relative = false;
  // The ambient part must not depend on the relative flag.
  EXPECT_EQ(r[3], e.process(frame(), graphWith(95))[3]);
}

TEST_F(LightEstimatorTest, Refusals) {
  vtp_LightEstimator e;
  // The reference value is unset here too, so this message also shows that the mesh is checked
  // before the factor.
  EXPECT_EQ(err("ets_FloatVec vtp_LightEstimator::process( const eim_Image& imageA, const egp_SpatialGraph& graphA ) "
                "const:\nmesh is missing"),
            errorOf([&] { e.process(frame(), graphWith(5)); }));
  // The reference takes an object of another class; the mismatch surfaces only when process
  // converts it to a mesh.
  e.mesh.assign(e.refDistance);
  EXPECT_EQ(err("ebs_Object& vtp_Mesh::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vde_RefDistance&' into 'vtp_Mesh&'"),
            errorOf([&] { e.process(frame(), graphWith(5)); }));
  e.mesh.assign(grid());
  // 5 / 100 is held to factor 1, so create gets past its downscale check and reaches the image
  // format.
  e.refDistance.value = 100;
  EXPECT_NE(std::string::npos,
            errorOf([&] { e.process(eim_FloatImage(10, 10), graphWith(5)); }).find("cannot handle image formats"));
  EXPECT_EQ(err("ebs_Object& vtp_LightEstimator::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vde_RefDistance&' into 'vtp_LightEstimator&'"),
            errorOf([&] { e = static_cast<const ebs_Object&>(e.refDistance); }));
}

TEST_F(LightEstimatorTest, FormsCopiesAndEquality) {
  vtp_LightEstimator e;
  e.mesh.assign(grid());
  e.relative = true;
  e.refDistance.set(3, 7, 12.5f);
  // Written forms are compared because == would hold whatever was read.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vtp_LightEstimator back;
    readFrom(back, formOf(e, type), type);
    EXPECT_EQ(formOf(e, type), formOf(back, type));
  }
  const std::string text = formOf(e);
  EXPECT_EQ(0u, text.find("vtp_LightEstimator 1.00\n{\n\tmesh =     ebs_ObjectRef"));
  EXPECT_NE(std::string::npos, text.find("\n\trelative = true\n\tref distance = vde_RefDistance"));
  vtp_LightEstimator other;
  // Keys may come in a different order from the written one, and an absent mesh leaves the
  // reference null.
  readFrom(other, "vtp_LightEstimator 1.00 { ref distance = " + formOf(e.refDistance) + " relative = true }");
  EXPECT_EQ(7, other.refDistance.id2);
  EXPECT_TRUE(other.mesh.isNull());
  EXPECT_NE(std::string::npos,
            errorOf([&] { readFrom(other, "vtp_LightEstimator 1.00 { size = 1 }"); }).find("'}' expected"));
  EXPECT_TRUE(other == e);
  vtp_LightEstimator copy(e);
  // Moving the copy's mesh must leave the source's node 0 in place: copying duplicates the mesh
  // instead of sharing it.
  static_cast<vtp_Mesh&>(*copy.mesh.get()).translate(ets_Float3DVec(1, 0, 0));
  EXPECT_EQ(15.0f, static_cast<const vtp_Mesh&>(*e.mesh.get()).posArr[0].x);
}

}  // namespace
