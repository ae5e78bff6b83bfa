#include "Kernel/common/src/API/rflandmarker.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/RectangleFeature/localfeatureset.h"
#include "Kernel/common/src/RectangleFeature/testing/fn_feature.h"
#include "Kernel/common/src/RectangleFeature/testing/unit_features.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

const char kRFLandmarkerWrap[] =
    "ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module "
    "'epi_RFLandmarker':\n-> ert_Error ";

// Node ids 0..3 on a 20-pixel square (0 and 1 are the eyes).
const float kSquare[4][2] = {{0, 0}, {20, 0}, {0, 20}, {20, 20}};

egp_SpatialGraph square(float dxA, float dyA) {
  egp_SpatialGraph g;
  for (int32 i = 0; i < 4; ++i) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = i;
    node.position = ets_Float3DVec(kSquare[i][0] + dxA, kSquare[i][1] + dyA, 0);
  }
  return g;
}

// One 4 x 2 dot feature per node: it answers +1 where the dot lies one
// pixel right and below its window's corner, so a dot at (x, y) is found
// at the patch centre (x + 1, y).
erf_LocalFeatureSet featureSet(int32 entriesA = 4) {
  erf_LocalFeatureSet set;
  set.refGraphRef().assign(square(0, 0));
  for (int32 i = 0; i < entriesA; ++i) {
    set.append(erf_localEntry(erf_test::unitSet(), ets_Float3DVec(kSquare[i][0], kSquare[i][1], 1.0f),
                              ets_Float3DVec(5, 5, 0), ets_Float3DVec(1, 1, 0), "dot"));
  }
  return set;
}

// A 64 x 64 dark image with a dot that puts every find at the start graph
// (the square moved by (20, 20)) plus (2, 1); the start graph itself.
epi_CommonDCR dotsCarrier(int32 dotsA = 4) {
  epi_CommonDCR dcr;
  eim_ByteImage& image =
      static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
  image.size(64, 64);
  image.fill(0);
  for (int32 i = 0; i < dotsA; ++i) {
    image.row(static_cast<int32>(kSquare[i][1]) + 21)[static_cast<int32>(kSquare[i][0]) + 21] = 200;
  }
  static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph))) =
      square(20, 20);
  dcr.setApproved(true);
  return dcr;
}

epi_RFLandmarker landmarker() {
  epi_RFLandmarker marker;
  marker.featureRefE.assign(featureSet());
  return marker;
}

void expectSquare(const egp_SpatialGraph& gA, float dxA, float dyA, float tolA) {
  ASSERT_EQ(gA.numberOfNodes(), 4);
  for (int32 i = 0; i < 4; ++i) {
    EXPECT_NEAR(gA.node(i).position.x, kSquare[i][0] + dxA, tolA) << i;
    EXPECT_NEAR(gA.node(i).position.y, kSquare[i][1] + dyA, tolA) << i;
  }
}

class RFLandmarker : public epi_test::ApiTest {};

TEST_F(RFLandmarker, FindsTheDotsDirectlyAndInAWorkImage) {
  epi_RFLandmarker marker = landmarker();
  EXPECT_TRUE(marker.processApprovedOnlyE);
  epi_CommonDCR dcr = dotsCarrier();
  marker.in(dcr);
  epi_CommonDCR out = marker.out();
  expectSquare(out.spatialGraph(epi_MAIN_SPATIAL_GRAPH), 22, 21, 1e-3f);
  expectSquare(out.spatialGraph(epi_TOOLKIT_GRAPH), 22, 21, 1e-3f);
  EXPECT_FLOAT_EQ(out.confidence(), 1.0f);

  // A work image in which the eyes lie 20 apart, centred at (32, 32): the
  // graph comes back in image coordinates.
  marker.workWidthE = 64;
  marker.workEyeDistanceE = 20;
  marker.softConfidenceE = true;
  epi_CommonDCR work = dotsCarrier();
  marker.in(work);
  expectSquare(work.spatialGraph(epi_MAIN_SPATIAL_GRAPH), 22, 21, 1e-3f);
  // Every activity 1: 4/4 + (4 - 1) / 4.
  EXPECT_FLOAT_EQ(work.confidence(), 1.75f);

  // No dot at all: confidence 0, still approved; the reference graph is
  // fitted onto the two best (by then equal) finds.
  epi_CommonDCR dark = dotsCarrier(0);
  dark.setApproved(true);
  marker.in(dark);
  epi_CommonDCR darkOut = marker.out();
  EXPECT_TRUE(darkOut.approved());
  EXPECT_EQ(darkOut.confidence(), 0.0f);
  EXPECT_EQ(marker.activities().size(), 4);

  // An out graph of two nodes is placed by the same fit.
  epi_RFLandmarker layout = landmarker();
  egp_SpatialGraph two = square(0, 0);
  two.removeNode(3, egp_NODE_INDEX);
  two.removeNode(2, egp_NODE_INDEX);
  layout.outGraphRefE.assign(two);
  epi_CommonDCR placed = dotsCarrier();
  layout.in(placed);
  const egp_SpatialGraph& g = placed.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  ASSERT_EQ(g.numberOfNodes(), 2);
  EXPECT_NEAR(g.node(1).position.x, 42, 1e-3f);
  EXPECT_EQ(placed.spatialGraph(epi_TOOLKIT_GRAPH).numberOfNodes(), 4);
}

TEST_F(RFLandmarker, SoftConfidenceFromFoundActivities) {
  // Every feature answers aA at the window of its dot and -0.5 elsewhere.
  // Soft confidence: below 0.2 each find counts 0.99, giving 1 - 0.01 / n;
  // at 0.5 each counts 2, giving 1 + 1 / n.
  struct Case {
    float activity;
    float expected;
    int32 entries;
  };
  // Finds at the top of the float range give the largest float, not an
  // infinite confidence (with two features also past the float range).
  for (const Case& c : {Case{0.1f, 1.0f - 0.01f / 4, 4}, Case{0.5f, 1.0f + 1.0f / 4, 4}, Case{FLT_MAX, FLT_MAX, 4},
                        Case{FLT_MAX, FLT_MAX, 2}}) {
    SCOPED_TRACE(testing::Message() << c.activity << " with " << c.entries);
    epi_RFLandmarker marker;
    marker.softConfidenceE = true;
    erf_LocalFeatureSet* set = new erf_LocalFeatureSet(featureSet(c.entries));
    marker.featureRefE.ptr().adopt(set);
    ebs_ObjectList& list = const_cast<ebs_ObjectList&>(set->localList());
    for (int32 i = 0; i < c.entries; ++i) {
      const int32 wx = static_cast<int32>(kSquare[i][0]) + 20, wy = static_cast<int32>(kSquare[i][1]) + 20;
      const float a = c.activity;
      static_cast<ebs_ObjectSet&>(list.object(i))
          .objectRef(0)
          .ptr()
          .adopt(new erf_test::FnFeature(4, 2, 2.0f, [=](int32 x, int32 y, float, uint32) {
            return x == wx && y == wy ? a : -0.5f;
          }));
    }
    epi_CommonDCR dcr = dotsCarrier();
    marker.in(dcr);
    EXPECT_NEAR(marker.out().confidence(), c.expected, 1e-6f);
    expectSquare(dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH), 22, 21, 1e-3f);
  }

  // A start graph far out, or a work image whose eyes lie far apart, gives
  // a scale whose square passes the float range: the graph is still placed
  // at numbers.
  struct Far {
    float startScale;
    int32 workWidth;
    float eyeDistance;
  };
  for (const Far& far : {Far{1e20f, -1, -1}, Far{1, 64, 1e37f}}) {
    SCOPED_TRACE(testing::Message() << far.startScale << " " << far.eyeDistance);
    epi_RFLandmarker marker = landmarker();
    marker.workWidthE = far.workWidth;
    marker.workEyeDistanceE = far.eyeDistance;
    epi_CommonDCR dcr = dotsCarrier();
    egp_SpatialGraph& start = dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
    for (int32 i = 0; i < 4; ++i) start.node(i).position *= far.startScale;
    marker.in(dcr);
    const egp_SpatialGraph& placed = dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
    for (int32 i = 0; i < 4; ++i) {
      EXPECT_TRUE(std::isfinite(placed.node(i).position.x)) << i;
      EXPECT_TRUE(std::isfinite(placed.node(i).position.y)) << i;
    }
  }

  // A mirrored start graph has a negative determinant: its magnitude still
  // gives the scale, so the search runs at scale 1 and the graph is placed.
  epi_RFLandmarker marker = landmarker();
  epi_CommonDCR mirrored = dotsCarrier();
  egp_SpatialGraph& start = mirrored.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  for (int32 i = 0; i < 4; ++i) start.node(i).position.x = 60 - kSquare[i][0];
  marker.in(mirrored);
  const egp_SpatialGraph& placed = mirrored.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  for (int32 i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::isfinite(placed.node(i).position.x)) << i;
    EXPECT_TRUE(std::isfinite(placed.node(i).position.y)) << i;
  }
}

TEST_F(RFLandmarker, ShapeConstraint) {
  epi_RFLandmarker marker;
  ebs_ObjectSet model;
  model.add(2).assign(square(0, 0));
  ets_FloatMat p(8, 8);
  p.setIdentity(8);
  ets_FloatVec mean;
  mean.size(8);
  for (int32 i = 0; i < 4; ++i) {
    mean[2 * i] = kSquare[i][0];
    mean[2 * i + 1] = kSquare[i][1];
  }
  model.add(515).assign(p);
  model.add(516).assign(mean);
  marker.pcaMapRefE.assign(model);
  // A deformed square (node 3 pulled out) moved by (5, 7).
  egp_SpatialGraph in = square(5, 7);
  in.node(3).position.x += 3;
  egp_SpatialGraph out;
  marker.dimPcaSubSpaceE = 8;  // every component kept: the input returns
  marker.constrainShape(in, out);
  for (int32 i = 0; i < 4; ++i) {
    EXPECT_NEAR(out.node(i).position.x, in.node(i).position.x, 1e-3f) << i;
    EXPECT_NEAR(out.node(i).position.y, in.node(i).position.y, 1e-3f) << i;
  }
  // None kept: the mean shape, placed back; in and out one graph.
  marker.dimPcaSubSpaceE = 0;
  egp_SpatialGraph same = in;
  marker.constrainShape(same, same);
  float side01 = same.node(1).position.x - same.node(0).position.x;
  float side23 = same.node(3).position.x - same.node(2).position.x;
  EXPECT_NEAR(side01, side23, 1e-3f);
  EXPECT_EQ(same.node(3).position.z, 0.0f);

  // A negative count (outside the model's range, taken when read) is
  // refused where it would be used.
  marker.dimPcaSubSpaceE = -1;
  EXPECT_NE(errorOf([&] { marker.constrainShape(in, out); }).find("dim pca sub space -1 is negative"),
            std::string::npos);
  marker.dimPcaSubSpaceE = 0;

  // Sizes that do not match 2N are refused.
  ets_FloatVec shortMean;
  shortMean.size(6);
  model.objectRef(516).assign(shortMean);
  marker.pcaMapRefE.assign(model);
  EXPECT_NE(errorOf([&] { marker.constrainShape(in, out); }).find("needs 8 values, has a mean of 6"),
            std::string::npos);
}

TEST_F(RFLandmarker, Refusals) {
  epi_RFLandmarker empty;
  epi_CommonDCR dcr = dotsCarrier();
  const std::string sig = std::string(kRFLandmarkerWrap) + "void epi_RFLandmarker::inProcess() const: ";
  EXPECT_EQ(errorOf([&] { empty.in(dcr); }), sig + "feature ref holds 'NULL', no local feature set");
  epi_RFLandmarker marker = landmarker();
  epi_CommonDCR noGraph = dotsCarrier();
  noGraph.objectSet().remove(epi_MAIN_SPATIAL_GRAPH);
  EXPECT_EQ(errorOf([&] { marker.in(noGraph); }),
            sig + "input graph 'epi_MAIN_SPATIAL_GRAPH' not found in data carrier");
  epi_CommonDCR rawGraph = dotsCarrier();
  rawGraph.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_RawGraph));
  EXPECT_EQ(errorOf([&] { marker.in(rawGraph); }), sig + "main spatial graph holds 'egp_RawGraph', no spatial graph");
  marker.outGraphRefE.assign(ebs_IntObj(2));
  EXPECT_EQ(errorOf([&] { marker.in(dcr); }), sig + "out graph ref holds 'ebs_IntObj', no spatial graph");
  marker.outGraphRefE.release();
  // Work widths the reader takes but no work image can have.
  for (int32 width : {0, -2, 50000}) {
    marker.workWidthE = width;
    EXPECT_EQ(errorOf([&] { marker.in(dcr); }),
              sig + "work width " + std::to_string(width) + " is neither -1 nor a usable image side");
  }
  // Without eye nodes a work image cannot be laid out.
  erf_LocalFeatureSet noEyes = featureSet();
  egp_SpatialGraph shifted = square(0, 0);
  for (int32 i = 0; i < 4; ++i) shifted.node(i).id = i + 5;
  noEyes.refGraphRef().assign(shifted);
  marker.featureRefE.assign(noEyes);
  marker.workWidthE = 32;
  EXPECT_EQ(errorOf([&] { marker.in(dcr); }), sig + "the reference graph lacks eye node 0 or 1");
  // An eye distance at the end of the float range leaves no transform to
  // lay the work image out with.
  epi_RFLandmarker far = landmarker();
  far.workWidthE = 64;
  for (float eye : {FLT_MAX, -FLT_MAX}) {
    far.workEyeDistanceE = eye;
    epi_CommonDCR farDcr = dotsCarrier();
    EXPECT_EQ(errorOf([&] { far.in(farDcr); }),
              sig + "work eye distance " + (eye > 0 ? "3.40282e+38" : "-3.40282e+38") + " gives no usable work image");
  }
}

// A stored work width whose square fits int32 was taken: 23169 made a
// 0.5 GB work image and a 2.1 GB integral image on every run. The work
// image holds one face at the work eye distance, and no wider side than the
// library's face normalisers take is refused before anything is sized. Each
// row runs in a child whose address space may grow by 256 MB only, so that
// an unmended run fails at its allocation at once.
// Whether a landmarker of work width widthA is refused before it sizes
// anything, with an address space that may grow by 256 MB only: a run that
// allocates its work images fails there at once.
bool refusesWorkWidthUnderCap(int32 widthA) {
  if (!epi_test::capAddressSpace(256ull << 20)) return false;
  epi_RFLandmarker marker = landmarker();
  marker.workWidthE = widthA;
  marker.workEyeDistanceE = 20;
  epi_CommonDCR dcr = dotsCarrier();
  return errorOf([&] { marker.in(dcr); }) ==
         std::string(kRFLandmarkerWrap) + "void epi_RFLandmarker::inProcess() const: work width " +
             std::to_string(widthA) + " is neither -1 nor a usable image side";
}

// A stored work width whose square fits int32 was taken: 23169 made a
// 0.5 GB work image and a 2.1 GB integral image on every run. The work
// image holds one face at the work eye distance; a side wider than the
// library's face normalisers take is refused before anything is sized.
// Each row in a child, under the cap above.
TEST_F(RFLandmarker, WorkWidthBeyondAFaceImageIsRefusedBeforeItIsSized) {
  for (int32 width : {4097, 23169, 46340}) {
    SCOPED_TRACE(width);
    EXPECT_EXIT(exit(refusesWorkWidthUnderCap(width) ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(RFLandmarker, StoredFormsAndOlderLayouts) {
  epi_RFLandmarker fresh;
  std::string text = formOf(fresh);
  size_t body = text.find("epi_RFLandmarker version");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(text.substr(body),
            "epi_RFLandmarker version = 1.03\n"
            "feature ref = ebs_ObjectRef to NULL \n"
            "pca map ref = ebs_ObjectRef to NULL \n"
            "dim pca sub space = 6\n"
            "out graph ref = ebs_ObjectRef to NULL \n"
            "sdk graph ref = ebs_ObjectRef to NULL \n"
            "work width =        -1\n"
            "work eye distance = -1\n"
            "soft confidence = false\n");
  const std::string head = text.substr(0, body);
  epi_RFLandmarker back;
  back.workEyeDistanceE = 3;
  epi_test::readFrom(back, head + "epi_RFLandmarker version = 1.00\nfeature ref = ebs_ObjectRef to NULL \npca map ref = ebs_ObjectRef to NULL \n"
                                  "dim pca sub space = 4\n");
  EXPECT_EQ(back.dimPcaSubSpaceE, 4);
  EXPECT_EQ(back.workEyeDistanceE, 3.0f);  // not held by 1.00: kept
  // Values the run refuses are still stored as they are and read back, in
  // both forms.
  struct Kept {
    int32 dim, width;
  };
  for (const Kept& k : {Kept{-1, -1}, Kept{1, 0}, Kept{1, 50000}, Kept{1, -2}}) {
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(std::to_string(k.dim) + " " + std::to_string(k.width) + " " + std::to_string(type));
      epi_RFLandmarker stored;
      stored.dimPcaSubSpaceE = k.dim;
      stored.workWidthE = k.width;
      epi_RFLandmarker read;
      EXPECT_EQ(errorOf([&] { epi_test::readFrom(read, formOf(stored, type), type); }), "(no error)");
      EXPECT_EQ(read.dimPcaSubSpaceE, k.dim);
      EXPECT_EQ(read.workWidthE, k.width);
    }
  }
  EXPECT_EQ(errorOf([&] { back = ebs_IntObj(1); }),
            err("ebs_Object& epi_RFLandmarker::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_RFLandmarker&'"));
}

}  // namespace
