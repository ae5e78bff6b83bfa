#include "Kernel/common/src/API/spcgrpcnv.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

const char kSpcGrpCnvWrap[] =
    "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'epi_SpcGrpCnv':\n-> "
    "ert_Error void epi_SpcGrpCnv::inProcess() const: ";

struct Point {
  float x, y, z;
  uint32 bits;
};

egp_SpatialGraph graphOfPoints(std::initializer_list<Point> pointsA) {
  egp_SpatialGraph g;
  for (const Point& p : pointsA) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.position = ets_Float3DVec(p.x, p.y, p.z);
    node.groupBF.word = p.bits;
  }
  return g;
}

class SpcGrpCnv : public epi_test::ApiTest {
 protected:
  // Reference: a triangle; input: the triangle scaled by 2 and moved by
  // (5, -3); output layout: two nodes.
  static epi_SpcGrpCnv configured() {
    epi_SpcGrpCnv cnv;
    const uint32 k = 0x80000000u;  // the default flag word, kept by a stream
    cnv.inputReferenceGraphE.assign(graphOfPoints({{0, 0, 0, k}, {10, 0, 0, k}, {0, 10, 0, k}}));
    cnv.outputGraphE.assign(graphOfPoints({{5, 5, 7, k}, {2, 8, 7, k}}));
    return cnv;
  }
  static epi_CommonDCR carrier(bool withInfoA) {
    epi_CommonDCR dcr;
    egp_SpatialGraph& input =
        static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph)));
    input = graphOfPoints({{5, -3, 1, 1}, {25, -3, 1, 1}, {5, 17, 1, 1}});
    input.principalMat.setRotationZ(0.25f);
    if (withInfoA) dcr.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo));
    return dcr;
  }
};

TEST_F(SpcGrpCnv, WarpsTheLayoutAsTheReferenceMovesOntoTheInput) {
  epi_SpcGrpCnv cnv = configured();
  epi_CommonDCR dcr = carrier(true);
  ets_Float3DMat principal = dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat;
  cnv.in(dcr);
  const egp_SpatialGraph& out = dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  ASSERT_EQ(out.numberOfNodes(), 2);
  EXPECT_NEAR(out.node(0).position.x, 15, 1e-4);
  EXPECT_NEAR(out.node(0).position.y, 7, 1e-4);
  EXPECT_NEAR(out.node(1).position.x, 9, 1e-4);
  EXPECT_NEAR(out.node(1).position.y, 13, 1e-4);
  EXPECT_FLOAT_EQ(out.node(1).position.z, 0.0f);
  EXPECT_TRUE(out.principalMat == principal);
  const eim_ImageInfo& info = dcr.imageInfo(epi_MAIN_IMAGE_INFO);
  EXPECT_TRUE(info.boundingBoxE == out.boundingBoxXY(0xFFFFFFFFu));
  EXPECT_EQ(info.boundingPolygonE.size(), 2);

  // No image info entry: none is made. One flagged reference node: a shift,
  // z kept.
  epi_CommonDCR bare = carrier(false);
  cnv.inputReferenceGraphE.assign(graphOfPoints({{0, 0, 0, 1}, {10, 0, 0, 0}, {0, 10, 0, 0}}));
  cnv.outputGraphE.assign(graphOfPoints({{5, 5, 7, 1}, {2, 8, 7, 0}}));
  cnv.in(bare);
  EXPECT_FALSE(bare.objectSet().contains(epi_MAIN_IMAGE_INFO));
  const egp_SpatialGraph& shifted = bare.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  EXPECT_NEAR(shifted.node(0).position.x, 10, 1e-4);
  EXPECT_NEAR(shifted.node(0).position.y, 2, 1e-4);
  EXPECT_FLOAT_EQ(shifted.node(0).position.z, 7.0f);
}

TEST_F(SpcGrpCnv, RefusesMissingGraphsBeforeTouchingTheCarrier) {
  epi_CommonDCR dcr = carrier(true);
  epi_SpcGrpCnv cnv;
  EXPECT_EQ(errorOf([&] { cnv.in(dcr); }), err(std::string(kSpcGrpCnvWrap) + "cannot access output graph"));
  cnv.outputGraphE.assign(graphOfPoints({{1, 1, 0, 1}}));
  EXPECT_EQ(errorOf([&] { cnv.in(dcr); }), err(std::string(kSpcGrpCnvWrap) + "cannot access input reference graph"));
  cnv.inputReferenceGraphE.assign(ebs_IntObj(3));
  EXPECT_EQ(errorOf([&] { cnv.in(dcr); }),
            err(std::string(kSpcGrpCnvWrap) + "input reference graph ( type 'ebs_IntObj' ) has to be a spatial graph"));
  cnv.inputReferenceGraphE.assign(graphOfPoints({{1, 1, 0, 1}}));
  EXPECT_NE(errorOf([&] { cnv.in(dcr); }).find("different topologies"), std::string::npos);
  epi_CommonDCR empty;
  EXPECT_EQ(errorOf([&] { cnv.in(empty); }),
            err(std::string(kSpcGrpCnvWrap) + "input graph 'epi_MAIN_SPATIAL_GRAPH' not found in data carrier"));
  EXPECT_EQ(dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).numberOfNodes(), 3);
}

class SpcGrpCnvFiles : public epi_test::OrnPathTest {};

TEST_F(SpcGrpCnvFiles, NamedGraphsLoadOnlyWhenTheAccessTestAccepts) {
  writeFile("out.grf", formOf(graphOfPoints({{5, 5, 7, 1}, {2, 8, 7, 1}})));
  writeFile("ref.grf", formOf(graphOfPoints({{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}})));
  epi_SpcGrpCnv cnv;
  cnv.outputGraphE.ptr().setFileName("out.grf");
  cnv.inputReferenceGraphE.ptr().setFileName("ref.grf");
  refuseAll();
  epi_CommonDCR dcr;
  static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph))) =
      graphOfPoints({{5, -3, 1, 1}, {25, -3, 1, 1}, {5, 17, 1, 1}});
  EXPECT_EQ(errorOf([&] { cnv.in(dcr); }), err(std::string(kSpcGrpCnvWrap) + "cannot access output graph"));
  acceptReadable();
  cnv.in(dcr);
  EXPECT_NEAR(dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(1).position.x, 9, 1e-4);
  EXPECT_TRUE(cnv.outputGraphE.ptr().loaded());
}

TEST_F(SpcGrpCnv, StoredFormsOldLayoutAndCopies) {
  epi_SpcGrpCnv cnv;
  EXPECT_FALSE(cnv.processApprovedOnlyE);
  cnv.outImageInfoIdE = epi_TEMP_IMAGE_INFO;
  cnv.outputGraphE.ptr().setFileName("layout.grf");
  std::string text = formOf(cnv);
  size_t body = text.find("epi_SpcGrpCnv version");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(text.substr(body),
            "epi_SpcGrpCnv version = 2.01 \n"
            "in spatial graph id =   epi_MAIN_SPATIAL_GRAPH\n"
            "out spatial graph id =  epi_MAIN_SPATIAL_GRAPH\n"
            "out image info id =     epi_TEMP_IMAGE_INFO\n"
            "input reference graph = ebs_ObjectFRef to NULL \n"
            "output graph =          ebs_ObjectFRef to \"layout.grf\"\n"
            "#### END OF epi_SpcGrpCnv ####\n");
  std::string binary = formOf(cnv, esm_IO_BINARY);
  // After the module section (tag, version, id, flag: 15 bytes).
  EXPECT_EQ(binary.substr(15, 16), std::string("\xc9\0\0\0\x05\xb0\0\0\x05\xb0\0\0\x04\xb2\0\0", 16));

  epi_SpcGrpCnv filled = configured();
  filled.moduleIdE = 4;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_SpcGrpCnv back;
    epi_test::readFrom(back, formOf(filled, type), type);
    ASSERT_TRUE(back.outputGraphE.ptr().loaded());
    EXPECT_EQ(formOf(back, type), formOf(filled, type));
  }

  // Up to 2.00 the graphs come in the file-pointer form, here inline.
  std::string old = text.substr(0, body) +
                    "epi_SpcGrpCnv version = 2.00\nin spatial graph id = epi_USER1\nout spatial graph id = "
                    "epi_USER2\nout image info id = epi_MAIN_IMAGE_INFO\ninput reference graph data: " +
                    formOf(graphOfPoints({{0, 0, 0, 1}})) + "\noutput graph file = old.grf\n";
  epi_SpcGrpCnv back;
  epi_test::readFrom(back, old);
  EXPECT_EQ(back.inSpatialGraphIdE, epi_USER1);
  ASSERT_TRUE(back.inputReferenceGraphE.ptr().loaded());
  EXPECT_EQ(back.inputReferenceGraphE.ptr().get()->classId().number, static_cast<uint32>(egp_CID_SpatialGraph));
  EXPECT_EQ(std::string(back.outputGraphE.ptr().fileName().cStr()), "old.grf");
  EXPECT_NE(errorOf([&] { epi_test::readFrom(back, text.substr(0, body) + "epi_SpcGrpCnv version = 2.02\n"); })
                .find("newer"),
            std::string::npos);

  epi_SpcGrpCnv copied(filled);
  EXPECT_EQ(copied.moduleIdE, 4);
  EXPECT_EQ(formOf(copied), formOf(filled));
  EXPECT_EQ(errorOf([&] { copied = ebs_IntObj(1); }),
            err("ebs_Object& epi_SpcGrpCnv::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_SpcGrpCnv&'"));
}

}  // namespace
