#include "Kernel/common/src/API/poscorcnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

const char kPosCorCnvWrap[] =
    "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'epi_PosCorCnv':\n-> "
    "ert_Error ";

class PosCorCnv : public epi_test::ApiTest {
 protected:
  struct Node {
    float x, y;
    uint32 bits;
  };
  // A 40 x 30 ramp image, an image info and a graph rolled by thetaA.
  static epi_CommonDCR carrier(std::initializer_list<Node> nodesA, float thetaA) {
    epi_CommonDCR dcr;
    eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
    image.size(40, 30);
    for (int32 y = 0; y < 30; ++y) {
      for (int32 x = 0; x < 40; ++x) image.row(y)[x] = static_cast<uint8>(3 * x + 5 * y);
    }
    static_cast<eim_ImageInfo&>(dcr.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).confidenceE = 0.25f;
    egp_SpatialGraph& graph =
        static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph)));
    for (const Node& n : nodesA) {
      egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graph.appendNode());
      node.position = ets_Float3DVec(n.x, n.y, 2.0f);
      node.groupBF.word = n.bits;
    }
    graph.principalMat.setRotationZ(thetaA);
    return dcr;
  }
  static const eim_ByteImage& byteImage(const epi_CommonDCR& dcrA) {
    return static_cast<const eim_ByteImage&>(dcrA.image(epi_MAIN_BYTE_IMAGE));
  }
  static const egp_SpatialGraph& graphOf(const epi_CommonDCR& dcrA) {
    return dcrA.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  }
};

TEST_F(PosCorCnv, TurnsImageAndGraphBackAboutTheRoundedCentre) {
  const float theta = 0.3f;
  epi_CommonDCR dcr = carrier({{10, 8, 1}, {21, 9, 1}, {16, 20, 1}, {30, 25, 0}}, theta);
  eim_ByteImage expectedImage;
  float roll = graphOf(dcr).rollAngle();
  EXPECT_NEAR(roll, theta, 1e-6);
  expectedImage.rotate(dcr.image(epi_MAIN_BYTE_IMAGE), roll, ets_Int2DVec(16, 12));  // (47/3, 37/3) rounded
  epi_PosCorCnv cnv;
  cnv.in(dcr);
  EXPECT_FLOAT_EQ(cnv.rotationCenter().x, 16.0f);
  EXPECT_FLOAT_EQ(cnv.rotationCenter().y, 12.0f);
  EXPECT_FLOAT_EQ(cnv.rotationCenter().z, 2.0f);
  EXPECT_TRUE(epi_test::samePixels(byteImage(dcr), expectedImage));
  const egp_SpatialGraph& graph = graphOf(dcr);
  // Selected nodes move by R(-theta) about (16, 12); the unselected one
  // stays, and then the principal matrix stays too.
  double c = std::cos(-0.3), s = std::sin(-0.3);
  const double in[3][2] = {{10, 8}, {21, 9}, {16, 20}};
  for (int32 i = 0; i < 3; ++i) {
    double dx = in[i][0] - 16, dy = in[i][1] - 12;
    EXPECT_NEAR(graph.node(i).position.x, 16 + c * dx - s * dy, 1e-4);
    EXPECT_NEAR(graph.node(i).position.y, 12 + s * dx + c * dy, 1e-4);
    EXPECT_FLOAT_EQ(graph.node(i).position.z, 2.0f);
  }
  EXPECT_FLOAT_EQ(graph.node(3).position.x, 30.0f);
  EXPECT_NEAR(graph.rollAngle(), theta, 1e-6);
  const eim_ImageInfo& info = dcr.imageInfo(epi_MAIN_IMAGE_INFO);
  EXPECT_DOUBLE_EQ(info.confidenceE, 0.25);
  EXPECT_TRUE(info.boundingBoxE == graph.boundingBoxXY(0xFFFFFFFFu));
  EXPECT_EQ(info.boundingPolygonE.size(), graph.positionArrXY().size());
  EXPECT_TRUE(info.principalMatrixE == graph.principalMat);

  // With every node selected the roll becomes zero.
  epi_CommonDCR all = carrier({{10, 8, 1}, {21, 9, 1}, {16, 20, 1}}, theta);
  cnv.in(all);
  EXPECT_NEAR(graphOf(all).rollAngle(), 0.0f, 1e-6);
  EXPECT_NEAR(all.imageInfo(epi_MAIN_IMAGE_INFO).principalMatrixE.xx, 1.0f, 1e-6);
}

TEST_F(PosCorCnv, LeavesUnrolledOrOutsideGraphsAsTheyAre) {
  struct Case {
    const char* what;
    float x, theta;
    bool turned;
  };
  for (const Case& c : {Case{"no roll", 10, 0.0f, false}, Case{"tiny roll", 10, 1e-21f, false},
                        Case{"not a number", 10, NAN, false}, Case{"centre left of the image", -0.6f, 0.2f, false},
                        Case{"rounds into column 0", -0.5f, 0.2f, true}, Case{"right of the image", 39.5f, 0.2f, false},
                        Case{"beyond int32", 3e9f, 0.2f, false}}) {
    SCOPED_TRACE(c.what);
    epi_CommonDCR dcr = carrier({{c.x, 5, 1}, {c.x, 9, 1}}, c.theta);
    eim_ByteImage before;
    before = dcr.image(epi_MAIN_BYTE_IMAGE);
    epi_PosCorCnv cnv;
    cnv.in(dcr);
    EXPECT_EQ(epi_test::samePixels(byteImage(dcr), before), !c.turned);
    EXPECT_EQ(graphOf(dcr).node(0).position.x == c.x, !c.turned);
    EXPECT_FLOAT_EQ(dcr.imageInfo(epi_MAIN_IMAGE_INFO).boundingBoxE.vecMin.y, graphOf(dcr).node(0).position.y);
  }
}

TEST_F(PosCorCnv, RefusesMissingOrForeignInputs) {
  struct Case {
    uint32 removed;
    const char* text;
  };
  for (const Case& c :
       {Case{epi_MAIN_BYTE_IMAGE, "input image 'epi_MAIN_BYTE_IMAGE'"},
        Case{epi_MAIN_IMAGE_INFO, "input image info 'epi_MAIN_IMAGE_INFO'"},
        Case{epi_MAIN_SPATIAL_GRAPH, "input graph 'epi_MAIN_SPATIAL_GRAPH'"}}) {
    epi_CommonDCR dcr = carrier({{4, 4, 1}}, 0.1f);
    dcr.objectSet().remove(static_cast<int32>(c.removed));
    EXPECT_EQ(errorOf([&] { epi_PosCorCnv().in(dcr); }),
              err(std::string(kPosCorCnvWrap) + "void epi_PosCorCnv::inProcess() const: " + c.text +
                  " not found in data carrier"));
  }
  // A foreign input is refused before any output replaces it.
  epi_CommonDCR dcr = carrier({{4, 4, 1}}, 0.1f);
  dcr.set(epi_MAIN_SPATIAL_GRAPH, ebs_basicClassId(ebs_CID_IntObj));
  EXPECT_NE(errorOf([&] { epi_PosCorCnv().in(dcr); }).find("inproper object pid 'ebs_IntObj' does not match"),
            std::string::npos);
  EXPECT_EQ(dcr.objectPtr(epi_MAIN_BYTE_IMAGE)->classId().number, static_cast<uint32>(eim_CID_ByteImage));

  // All three outputs under one id: each output lives until it is written.
  epi_CommonDCR shared = carrier({{4, 4, 1}, {9, 6, 1}}, 0.3f);
  epi_PosCorCnv sharing;
  sharing.outImageIdE = sharing.outImageInfoIdE = sharing.outSpatialGraphIdE = epi_TEMP_IMAGE;
  sharing.in(shared);
  EXPECT_EQ(shared.objectPtr(epi_TEMP_IMAGE)->classId().number, static_cast<uint32>(egp_CID_SpatialGraph));

  // An input of another image class under the shared id is read before the
  // new byte image takes its place.
  epi_CommonDCR floats = carrier({{4, 4, 1}}, 0.0f);
  eim_FloatImage& source =
      static_cast<eim_FloatImage&>(floats.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_FloatImage)));
  source.size(3, 2);
  source.row(1)[2] = 7.0f;
  epi_PosCorCnv().in(floats);
  const eim_Image& out = floats.image(epi_MAIN_BYTE_IMAGE);
  ASSERT_EQ(out.classId().number, static_cast<uint32>(eim_CID_ByteImage));
  EXPECT_EQ(out.width(), 3);
  EXPECT_EQ(static_cast<const eim_ByteImage&>(out).at(2, 1), 7);
}

TEST_F(PosCorCnv, StoredFormsAndCopies) {
  epi_PosCorCnv cnv;
  EXPECT_FALSE(cnv.processApprovedOnlyE);
  cnv.inImageIdE = epi_TEMP_IMAGE;
  cnv.outSpatialGraphIdE = epi_TOOLKIT_GRAPH;
  cnv.moduleIdE = 3;
  std::string text = formOf(cnv);
  size_t body = text.find("epi_PosCorCnv version");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(text.substr(body),
            "epi_PosCorCnv version = 2.00 \n"
            "in image id =           epi_TEMP_IMAGE\n"
            "in image info id =      epi_MAIN_IMAGE_INFO\n"
            "in spatial graph id =   epi_MAIN_SPATIAL_GRAPH\n"
            "out image id =          epi_MAIN_BYTE_IMAGE\n"
            "out image info id =     epi_MAIN_IMAGE_INFO\n"
            "out spatial graph id =  epi_TOOLKIT_GRAPH\n"
            "#### END OF epi_PosCorCnv ####\n");
  std::string binary = formOf(cnv, esm_IO_BINARY);
  EXPECT_EQ(binary.substr(binary.size() - 28),
            std::string("\xc8\0\0\0\x01\xb2\0\0\x03\xb0\0\0\x05\xb0\0\0\x01\xb0\0\0\x03\xb0\0\0\x1f\xb2\0\0", 28));
  epi_PosCorCnv back;
  epi_test::readFrom(back, text.substr(0, body) +
                               "epi_PosCorCnv version = 2.00\nin image id = TempImage\nin image info id = "
                               "epi_TEMP_IMAGE_INFO\nin spatial graph id = epi_USER1\nout image id = epi_USER2\n"
                               "out image info id = epi_USER3\nout spatial graph id = epi_MAIN_ROI\n");
  EXPECT_EQ(back.inImageIdE, epi_TEMP_IMAGE);
  EXPECT_EQ(back.outSpatialGraphIdE, epi_MAIN_ROI);
  EXPECT_EQ(back.moduleIdE, 3);
  EXPECT_NE(errorOf([&] { epi_test::readFrom(back, text.substr(0, body) + "epi_PosCorCnv version = 2.01\n"); })
                .find("newer"),
            std::string::npos);
  EXPECT_NE(errorOf([&] {
              epi_test::readFrom(back, text.substr(0, body) + "epi_PosCorCnv version = 2.00\nin image info id = "
                                                              "epi_USER1\n");
            }),
            "(no error)");

  epi_PosCorCnv copied(cnv);
  EXPECT_EQ(copied.moduleIdE, 3);
  EXPECT_EQ(copied.outSpatialGraphIdE, epi_TOOLKIT_GRAPH);
  copied.init();
  EXPECT_EQ(copied.inImageIdE, epi_MAIN_BYTE_IMAGE);
  EXPECT_EQ(errorOf([&] { copied = ebs_IntObj(1); }),
            err("ebs_Object& epi_PosCorCnv::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_PosCorCnv&'"));

  ets_Float3DMat m(1, 2, 3, 4, 5, 6, 7, 8, 9);
  epi_PosCorCnv::mirror(m);
  EXPECT_TRUE(m == ets_Float3DMat(1, 2, -3, 4, 5, -6, -7, -8, 9));
}

}  // namespace
