/*
 * Runs epi_AltCnv on small hand-made carriers and checks the transform it stores, the objects it
 * converts, its error texts and its stored forms. A test builds a carrier, gives a converter its
 * reference, fixed transforms and id pairs, calls in(), and reads the results back under the
 * destination ids, with the composed transform under epi_TEMP_ALT. Expected numbers are worked out
 * by hand or by applying the stored transform a second time. Checks that need an address space
 * cap, or that could end the process, run in a child.
 */
#include "Kernel/common/src/API/altcnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

// The tests call in(), not inProcess(), and in() puts this text before an error thrown inside.
// Expected errors are compared whole, so the prefix has to match to the letter.
const char kAltCnvWrap[] =
    "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'epi_AltCnv':\n-> "
    "ert_Error ";

// The helpers are static and keep no state: each call to carrier() gives a new carrier, so a run
// that changes its entries cannot affect the next one.
class AltCnv : public epi_test::ApiTest {
 protected:
  static egp_SpatialGraph graph(std::initializer_list<ets_Float3DVec> pointsA) {
    egp_SpatialGraph g;
    for (const ets_Float3DVec& p : pointsA) {
      egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
      node.position = p;
      // The converter's default group mask has all bits set, so the sub-graphs it takes for the
      // fit keep these nodes.
      node.groupBF.word = 1;
      // The count already includes the node just appended, so ids run from 0, and two graphs
      // listing their points in the same order have matching ids.
      node.id = g.numberOfNodes() - 1;
    }
    return g;
  }
  static epi_CommonDCR carrier() {
    epi_CommonDCR dcr;
    eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
    image.size(40, 30);
    for (int32 y = 0; y < 30; ++y) {
      // The largest sum is 39 * 6 + 29 = 263, so the cast wraps for a few pixels in the last two
      // columns (263 is stored as 7). That does no harm, since expected and actual images start
      // from the same pixels.
      for (int32 x = 0; x < 40; ++x) image.row(y)[x] = static_cast<uint8>(x * 6 + y);
    }
    eim_ImageInfo& info = static_cast<eim_ImageInfo&>(dcr.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo)));
    // 20 wide and 10 high, half the 40 x 20 rectangle used below, so the box fit has a scale of
    // exactly 2.
    info.boundingBoxE = ets_FloatRect(10, 10, 30, 20);
    return dcr;
  }
  // Whether a converter warping the main image into widthA x heightA is
  // refused with the size error naming sizeA, under an address space cap.
  static bool warpRefusedUnderCap(int32 widthA, int32 heightA, const std::string& sizeA) {
    // Without the cap the row would prove nothing about allocation, so a failure to set it counts
    // as a failed row.
    if (!epi_test::capAddressSpace(256ull << 20)) return false;
    epi_CommonDCR dcr = carrier();
    epi_AltCnv warp;
    warp.widthE = widthA;
    warp.heightE = heightA;
    warp.addObject(epi_MAIN_BYTE_IMAGE, epi_TEMP_IMAGE);
    return errorOf([&] { warp.in(dcr); }) == err(std::string(kAltCnvWrap) + "inProcess(): warped image of " + sizeA +
                                                 " pixels has more than 16777216 pixels");
  }
  // Valid only after a run that left effAltIdE at its default: the entry must exist and hold a 3-D
  // transform, because the cast is unchecked.
  static const ets_Float3DAlt& storedAlt(const epi_CommonDCR& dcrA) {
    return static_cast<const ets_Float3DAlt&>(*dcrA.objectPtr(epi_TEMP_ALT));
  }
};

TEST_F(AltCnv, WithoutFitStoresTheFixedTransformsAndConvertsTheList) {
  epi_CommonDCR dcr = carrier();
  epi_AltCnv cnv;
  EXPECT_FALSE(cnv.processApprovedOnlyE);
  cnv.widthE = 20;
  cnv.heightE = 10;
  cnv.addObject(epi_MAIN_BYTE_IMAGE, epi_TEMP_IMAGE);
  cnv.addObject(epi_USER1, epi_USER2);  // absent: skipped, nothing created
  cnv.in(dcr);
  const ets_Float3DAlt& identity = storedAlt(dcr);
  // The carrier has no source graph and the converter no destination reference, so the fit is the
  // identity. It is still stored, as effAltIdE is not epi_UNUSED.
  EXPECT_FLOAT_EQ(identity.mat.xx, 1);
  EXPECT_FLOAT_EQ(identity.mat.zz, 1);
  EXPECT_FLOAT_EQ(identity.mat.xy, 0);
  EXPECT_FLOAT_EQ(identity.vec.x, 0);
  EXPECT_EQ(dcr.image(epi_TEMP_IMAGE).width(), 20);
  EXPECT_EQ(dcr.image(epi_TEMP_IMAGE).height(), 10);
  EXPECT_FALSE(dcr.objectSet().contains(epi_USER2));

  // Q o P with non-commuting P (2-D translation) and Q (3-D scale by 2).
  cnv.preAltRefE.assign(ets_Float2DAlt(ets_Float2DVec(1, 2), ets_Float2DMat(1, 0, 0, 1)));
  // The pre-transform acts first: a point becomes 2 * (p + (1, 2)), which gives the offset (2, 4).
  // The opposite order would leave it at (1, 2). The 2-D transform is widened to 3-D before the
  // two are composed.
  cnv.postAltRefE.assign(ets_Float3DAlt(ets_Float3DVec(0, 0, 0), ets_Float3DMat(2, 0, 0, 0, 2, 0, 0, 0, 2)));
  cnv.effAltIdE = epi_TEMP_ALT;
  epi_CommonDCR second = carrier();
  second.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph));
  static_cast<egp_SpatialGraph&>(*second.objectPtr(epi_MAIN_SPATIAL_GRAPH)) = graph({{3, 4, 5}});
  cnv.addObject(epi_MAIN_SPATIAL_GRAPH, epi_TEMP_SPATIAL_GRAPH);
  // No destination reference: no fit even with a source graph.
  cnv.in(second);
  const ets_Float3DAlt& alt = storedAlt(second);
  EXPECT_FLOAT_EQ(alt.mat.xx, 2);
  EXPECT_FLOAT_EQ(alt.vec.x, 2);
  EXPECT_FLOAT_EQ(alt.vec.y, 4);
  // (3, 4, 5) is shifted to (4, 6, 5) and then doubled to (8, 12, 10); z is touched only by the
  // 3-D scale.
  const ets_Float3DVec& p = second.spatialGraph(epi_TEMP_SPATIAL_GRAPH).node(0).position;
  EXPECT_FLOAT_EQ(p.x, 8);
  EXPECT_FLOAT_EQ(p.y, 12);
  EXPECT_FLOAT_EQ(p.z, 10);
}

TEST_F(AltCnv, FitsTheSourceOntoTheReferenceAndKeepsImageAndGraphTogether) {
  // The source graph is the reference scaled by 0.5 and shifted by (4, 3).
  epi_CommonDCR dcr = carrier();
  // Each point is half the reference point plus (4, 3): (20, 30) gives (14, 18). The fit must find
  // the inverse, 2 * p - (8, 6), which takes (14, 18) back to (20, 30).
  static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph))) =
      graph({{9, 8, 0}, {19, 8, 0}, {14, 18, 0}});
  epi_AltCnv cnv;
  cnv.altTypeE = ets_TRANS_SCALE;
  cnv.dstRefObjRefE.assign(graph({{10, 10, 0}, {30, 10, 0}, {20, 30, 0}}));
  cnv.widthE = cnv.heightE = 40;
  cnv.addObject(epi_MAIN_SPATIAL_GRAPH, epi_TEMP_SPATIAL_GRAPH);
  cnv.addObject(epi_MAIN_IMAGE_INFO, epi_TEMP_IMAGE_INFO);
  cnv.addObject(epi_MAIN_BYTE_IMAGE, epi_MAIN_BYTE_IMAGE);  // in place: warped from a copy
  eim_ByteImage expected;
  eim_ByteImage source;
  // Copied before the run, because the in-place pair overwrites the main image and the expected
  // warp needs the former pixels.
  source = dcr.image(epi_MAIN_BYTE_IMAGE);
  cnv.in(dcr);
  const ets_Float3DAlt& alt = storedAlt(dcr);
  EXPECT_NEAR(alt.mat.xx, 2, 1e-5);
  EXPECT_NEAR(alt.mat.yy, 2, 1e-5);
  EXPECT_NEAR(alt.vec.x, -8, 1e-4);
  EXPECT_NEAR(alt.vec.y, -6, 1e-4);
  const egp_SpatialGraph& mapped = dcr.spatialGraph(epi_TEMP_SPATIAL_GRAPH);
  EXPECT_NEAR(mapped.node(2).position.x, 20, 1e-4);
  EXPECT_NEAR(mapped.node(2).position.y, 30, 1e-4);
  // The info takes the converted graph's box, though its pair came later.
  const eim_ImageInfo& info = dcr.imageInfo(epi_TEMP_IMAGE_INFO);
  // These values tell the graph's box from the info's own mapped box: (10, 10) to (30, 20) under 2
  // * p - (8, 6) would be (12, 14) to (52, 34).
  EXPECT_NEAR(info.boundingBoxE.vecMin.x, 10, 1e-4);
  EXPECT_NEAR(info.boundingBoxE.vecMax.y, 30, 1e-4);
  EXPECT_EQ(info.boundingPolygonE.size(), 3);
  // Uses the x-y part of the stored transform, which is what the converter passes to warp, so the
  // pixels must agree exactly.
  expected.warp(source, ets_Float2DAlt(ets_Float2DVec(alt.vec.x, alt.vec.y),
                                       ets_Float2DMat(alt.mat.xx, alt.mat.xy, alt.mat.yx, alt.mat.yy)),
                40, 40);
  EXPECT_TRUE(epi_test::samePixels(static_cast<const eim_ByteImage&>(dcr.image(epi_MAIN_BYTE_IMAGE)), expected));

  // A rectangle reference fits the image info's box; 180 degrees by a
  // post-transform leaves the mapped corners unordered.
  epi_AltCnv boxFit;
  // The default source id names the main graph, which this carrier lacks; left as it was, the fit
  // would fall back to the identity.
  boxFit.srcRefObjIdE = epi_MAIN_IMAGE_INFO;
  boxFit.altTypeE = ets_TRANS_SCALE;
  boxFit.dstRefObjRefE.assign(ets_FloatRect(0, 0, 40, 20));
  boxFit.postAltRefE.assign(ets_Float2DAlt(ets_Float2DVec(0, 0), ets_Float2DMat(-1, 0, 0, -1)));
  boxFit.addObject(epi_MAIN_IMAGE_INFO, epi_TEMP_IMAGE_INFO);
  epi_CommonDCR boxed = carrier();
  boxFit.in(boxed);
  // The fit maps p to 2 * p - (20, 20) and the post-transform negates it: (10, 10) goes to (0, 0)
  // and (30, 20) to (-40, -20). No graph is converted in this pass, so the box keeps the mapped
  // corners, with vecMax below vecMin.
  const ets_FloatRect& box = boxed.imageInfo(epi_TEMP_IMAGE_INFO).boundingBoxE;
  EXPECT_NEAR(box.vecMin.x, 0, 1e-4);
  EXPECT_NEAR(box.vecMin.y, 0, 1e-4);
  EXPECT_NEAR(box.vecMax.x, -40, 1e-4);
  EXPECT_NEAR(box.vecMax.y, -20, 1e-4);
}

TEST_F(AltCnv, WarpedDotsLieAtTheConvertedNodes) {
  // Dots at the source graph's nodes; the reference is that graph turned by
  // 0.3 rad, scaled by 1.1 and shifted: each dot of the warped image must lie
  // within a pixel of its converted node.
  const float nodes[3][2] = {{20, 20}, {44, 22}, {30, 44}};
  epi_CommonDCR dcr;
  eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
  image.size(64, 64);
  image.fill(0);
  egp_SpatialGraph source;
  const double c = std::cos(0.3), s = std::sin(0.3);
  for (int32 i = 0; i < 3; ++i) {
    float x = nodes[i][0], y = nodes[i][1];
    for (int32 dy = -1; dy <= 1; ++dy) {
      // Each dot is a 3 x 3 block centred on its node, so its centre of mass is the node's
      // position.
      for (int32 dx = -1; dx <= 1; ++dx) image.row(static_cast<int32>(y) + dy)[static_cast<int32>(x) + dx] = 255;
    }
  }
  source = graph({{20, 20, 0}, {44, 22, 0}, {30, 44, 0}});
  egp_SpatialGraph turned;
  for (int32 i = 0; i < 3; ++i) {
    double x = nodes[i][0], y = nodes[i][1];
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(turned.appendNode());
    // The same turn, scale and shift for each node, so an exact fit exists and the converted nodes
    // can be held to 1e-3.
    node.position = ets_Float3DVec(static_cast<float>(1.1 * (c * x - s * y) + 5),
                                   static_cast<float>(1.1 * (s * x + c * y) - 3), 0);
    node.groupBF.word = 1;
    node.id = i;
  }
  static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph))) = source;
  epi_AltCnv cnv;
  cnv.altTypeE = ets_LINEAR;
  cnv.dstRefObjRefE.assign(turned);
  cnv.widthE = cnv.heightE = 64;
  cnv.addObject(epi_MAIN_BYTE_IMAGE, epi_TEMP_IMAGE);
  cnv.addObject(epi_MAIN_SPATIAL_GRAPH, epi_TEMP_SPATIAL_GRAPH);
  cnv.in(dcr);
  const eim_ByteImage& warped = static_cast<const eim_ByteImage&>(dcr.image(epi_TEMP_IMAGE));
  const egp_SpatialGraph& mapped = dcr.spatialGraph(epi_TEMP_SPATIAL_GRAPH);
  for (int32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ets_Float3DVec& p = mapped.node(i).position;
    EXPECT_NEAR(p.x, turned.node(i).position.x, 1e-3);
    EXPECT_NEAR(p.y, turned.node(i).position.y, 1e-3);
    double sum = 0, sx = 0, sy = 0;
    int32 cx = static_cast<int32>(std::lround(p.x)), cy = static_cast<int32>(std::lround(p.y));
    // The window of 9 x 9 pixels holds a whole dot, about 3.3 pixels wide after scaling, and no
    // part of another. The converted nodes lie far enough from the border of the 64 x 64 image:
    // the lowest is near y = 53, so the window ends at 57.
    for (int32 y = cy - 4; y <= cy + 4; ++y) {
      for (int32 x = cx - 4; x <= cx + 4; ++x) {
        double v = warped.at(x, y);
        sum += v;
        sx += v * x;
        sy += v * y;
      }
    }
    // An empty window has to stop the test here, as the centre of mass divides by sum.
    ASSERT_GT(sum, 0);
    // The graph and the image take the transform by separate routes; a warp in the opposite
    // direction would leave the nodes right and the dots elsewhere.
    EXPECT_LT(std::hypot(sx / sum - p.x, sy / sum - p.y), 1.0);
  }
}

TEST_F(AltCnv, Errors) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table can capture nothing and get all they
    // change through their arguments.
    void (*configure)(epi_AltCnv&, epi_CommonDCR&);
    std::string error;
  };
  const Case cases[] = {
      {"source not comparable",
       [](epi_AltCnv& c, epi_CommonDCR& d) {
         c.srcRefObjIdE = epi_USER1;
         d.set(epi_USER1, ebs_basicClassId(ebs_CID_IntObj));
         // The reference is needed to reach the comparison: without one the fit returns the
         // identity before it looks at the source's class.
         c.dstRefObjRefE.assign(ets_FloatRect(0, 0, 1, 1));
       },
       "inProcess(): srcRefObjIdE 'epi_USER1' refers to object 'ebs_IntObj' which is not comparable to object of "
       "dstRefObjRefE 'ets_FloatRect'"},
      {"reference unhandled",
       [](epi_AltCnv& c, epi_CommonDCR&) {
         // The source must be an entry the carrier has, otherwise the fit ends with the identity
         // and the reference's class is never looked at.
         c.srcRefObjIdE = epi_MAIN_IMAGE_INFO;
         c.dstRefObjRefE.assign(ebs_IntObj(3));
       },
       "inProcess(): dstRefObjRefE references unhandled object 'ebs_IntObj'"},
      {"listed source of another class",
       [](epi_AltCnv& c, epi_CommonDCR& d) {
         d.set(epi_USER1, ets_classIdOf(ets_CID_FloatRect));
         c.addObject(epi_USER1, epi_USER2);
       },
       "inProcess(): object of id 'epi_USER1' is 'ets_FloatRect' and cannot be converted"},
      {"lists of unequal length",
       [](epi_AltCnv& c, epi_CommonDCR&) { c.srcIdArrE.append(static_cast<int32>(epi_USER1)); },
       "inProcess(): 1 source ids but 0 destination ids"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    epi_CommonDCR dcr = carrier();
    epi_AltCnv cnv;
    c.configure(cnv, dcr);
    EXPECT_EQ(errorOf([&] { cnv.in(dcr); }), err(kAltCnvWrap + c.error));
  }
  // The warp size is taken as stored: a side of 0 gives an empty image, and
  // only the image's own sizing refuses a negative side or too many bytes.
  struct Size {
    int32 width, height;
    const char* error;  // empty: the image is made
  };
  // The pixel limit counts a negative side as 0, so -1 x 128 passes it and reaches the image's own
  // sizing, which refuses it.
  for (const Size& z : {Size{0, 128, ""}, Size{128, 0, ""}, Size{-1, 128, "-1 x 128 pixels of 1 bytes do not fit"}}) {
    SCOPED_TRACE(std::to_string(z.width) + " x " + std::to_string(z.height));
    epi_CommonDCR sized = carrier();
    epi_AltCnv warp;
    warp.widthE = z.width;
    warp.heightE = z.height;
    warp.addObject(epi_MAIN_BYTE_IMAGE, epi_TEMP_IMAGE);
    std::string error = errorOf([&] { warp.in(sized); });
    if (*z.error == 0) {
      EXPECT_EQ(error, "(no error)");
      EXPECT_EQ(sized.image(epi_TEMP_IMAGE).width(), z.width);
      EXPECT_EQ(sized.image(epi_TEMP_IMAGE).height(), z.height);
    } else {
      EXPECT_NE(error.find(z.error), std::string::npos) << error;
    }
  }
  // A stored size up to the image's own bound was warped: 46340 x 46340
  // made 2.1 GB on every run. Past 2^24 pixels it is refused before the
  // image is sized; each row in a child whose address space may grow by
  // 256 MB only, where an unrefused size fails at its allocation at once.
  for (const Size& z : {Size{4097, 4096, "4097 x 4096"}, Size{46340, 46340, "46340 x 46340"},
                        Size{128, 2147483647, "128 x 2147483647"}}) {
    // In these rows the error field carries the size as text, which the helper puts into the
    // expected message. 4097 x 4096 is 4096 pixels past the limit, and 128 x 2147483647 is refused
    // only because the product is formed in 64 bits.
    SCOPED_TRACE(z.error);
    EXPECT_EXIT(exit(warpRefusedUnderCap(z.width, z.height, z.error) ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
  // The failing pair's destination exists, made of the source's class.
  epi_CommonDCR dcr = carrier();
  epi_AltCnv cnv;
  dcr.set(epi_USER1, ets_classIdOf(ets_CID_FloatRect));
  cnv.addObject(epi_USER1, epi_USER2);
  EXPECT_NE(errorOf([&] { cnv.in(dcr); }), "(no error)");
  // The destination entry is made before the source's class is examined, so it stays in the
  // carrier after the error.
  EXPECT_STREQ(dcr.objectPtr(epi_USER2)->classId().name, "ets_FloatRect");
}

TEST_F(AltCnv, StoredFormsCopiesAndPointer) {
  epi_AltCnv cnv;
  cnv.moduleIdE = 3;
  cnv.groupBfE.word = 0x11;
  cnv.heightE = 64;
  cnv.postAltRefE.assign(ets_Float2DAlt(ets_Float2DVec(1, 0), ets_Float2DMat(1, 0, 0, 1)));
  cnv.addObject(epi_MAIN_BYTE_IMAGE, epi_TEMP_IMAGE);
  cnv.addObject(epi_MAIN_SPATIAL_GRAPH, epi_TEMP_SPATIAL_GRAPH);
  std::string text = formOf(cnv);
  for (const char* line : {"epi_AltCnv version = 1.00", "\nsrc ref obj id =     epi_MAIN_SPATIAL_GRAPH\n",
                           "\ngroup bf =           0X11\nalt type =           ",
                           "\neff alt id =         epi_TEMP_ALT\ntransform following objects:\n"
                           "epi_MAIN_BYTE_IMAGE to epi_TEMP_IMAGE\nepi_MAIN_SPATIAL_GRAPH to epi_TEMP_SPATIAL_GRAPH\n"
                           "end_of_list\nwidth =           128\nheight =          64\n#### END OF epi_AltCnv ####\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_AltCnv back;
    epi_test::readFrom(back, formOf(cnv, type), type);
    EXPECT_EQ(formOf(back, type), formOf(cnv, type));
    // Read again: the text form appends its pairs, the binary form replaces.
    epi_test::readFrom(back, formOf(cnv, type), type);
    // The first read finds empty lists and leaves 2 pairs in either form. The second appends 2
    // more from text, giving 4, and replaces them from binary, giving 2. The last pair is the
    // graph's and the one before it the image's, in both cases.
    const int32 pairs = type == esm_IO_ASCII ? 4 : 2;
    ASSERT_EQ(back.srcIdArrE.size(), pairs);
    ASSERT_EQ(back.dstIdArrE.size(), pairs);
    EXPECT_EQ(back.srcIdArrE[pairs - 1], static_cast<int32>(epi_MAIN_SPATIAL_GRAPH));
    EXPECT_EQ(back.dstIdArrE[pairs - 2], static_cast<int32>(epi_TEMP_IMAGE));
  }
  epi_AltCnv copied(cnv);
  EXPECT_EQ(formOf(copied), text);
  EXPECT_NE(copied.postAltRefE.get(), cnv.postAltRefE.get());  // cloned
  EXPECT_EQ(errorOf([&] { copied = ebs_IntObj(1); }),
            err("ebs_Object& epi_AltCnv::operator=( const ebs_Object& objectA ): cannot convert class 'ebs_IntObj&' "
                "into 'epi_AltCnv&'"));
  epi_AltCnv shortList(cnv);
  // Drops the second destination id. The binary form is used because it writes each list whole,
  // while the text form refuses such lists.
  shortList.dstIdArrE.size(1);
  EXPECT_NE(errorOf([&] { epi_test::readFrom(copied, formOf(shortList, esm_IO_BINARY), esm_IO_BINARY); })
                .find("2 source ids but 1 destination ids"),
            std::string::npos);
  // A refused binary read (lists of unequal length, or a form cut inside the
  // destination list) keeps the lists the module had, and lists set unequal
  // by hand are refused by the text write: either was written pair by pair
  // past the end of the shorter list. In a child: the unguarded write ends
  // there.
  const std::string binary = formOf(cnv, esm_IO_BINARY);
  // Width and height are the last two int32 values of the binary form, 8 bytes, so cutting 12 also
  // takes 4 bytes of the destination list.
  const std::string refusedForms[] = {formOf(shortList, esm_IO_BINARY), binary.substr(0, binary.size() - 12)};
  std::vector<fa_test::ChildRow> rows;
  for (const std::string& form : refusedForms) {
    // The form is captured by value, so each row carries its own copy when it runs after the loop.
    rows.push_back({"refused read", [form] {
                      epi_AltCnv reader;
                      // One pair of its own tells kept lists (1 and 1) from emptied ones (0) and
                      // from the stored source list (2).
                      reader.addObject(epi_MAIN_IMAGE_INFO, epi_USER1);
                      const bool refused =
                          errorOf([&] { epi_test::readFrom(reader, form, esm_IO_BINARY); }) != "(no error)";
                      return refused && reader.srcIdArrE.size() == 1 && reader.dstIdArrE.size() == 1 &&
                             formOf(reader).find("epi_MAIN_IMAGE_INFO to epi_USER1\n") != std::string::npos;
                    }});
  }
  rows.push_back({"unequal lists written", [] {
                    epi_AltCnv uneven;
                    uneven.addObject(epi_MAIN_IMAGE_INFO, epi_USER1);
                    uneven.srcIdArrE.append(static_cast<int32>(epi_USER2));
                    return errorOf([&] { formOf(uneven); }) ==
                           err("esm_OutStream& epi_AltCnv::write( esm_OutStream& outA ) const: 2 source ids but 1 "
                               "destination ids");
                  }});
  fa_test::expectEachHoldsInChild(rows);
  // A size that no image could take is read as stored; only the warp of a
  // listed image refuses it.
  for (const char* height : {"0", "-3", "2147483647"}) {
    SCOPED_TRACE(height);
    std::string odd = text;
    // Replaces exactly 20 characters: the label, its padding and the old value 64. The padding
    // must match the writer's, or find has no position to give.
    odd.replace(odd.find("height =          64"), 20, std::string("height =          ") + height);
    epi_AltCnv taken;
    EXPECT_EQ(errorOf([&] { epi_test::readFrom(taken, odd); }), "(no error)");
    EXPECT_EQ(taken.heightE, std::stoi(height));
    EXPECT_EQ(formOf(taken), odd);
  }
  std::string newer = text;
  newer.replace(newer.find("1.00"), 4, "1.01");
  EXPECT_NE(errorOf([&] { epi_test::readFrom(copied, newer); }).find("newer"), std::string::npos);

  // Assigned afresh because the refused reads above may have changed copied. free then empties the
  // references and lists but leaves plain fields such as heightE alone.
  copied = cnv;
  copied.free();
  EXPECT_EQ(copied.srcIdArrE.size(), 0);
  EXPECT_TRUE(copied.postAltRefE.isNull());
  EXPECT_EQ(copied.heightE, 64);

  epi_AltCnvPtr ptr;
  ebs_ObjectPtr module;
  module.create(epi_classIdOf(epi_CID_AltCnv));
  // The typed pointer takes a general one if the object behind it is an epi_AltCnv; an ebs_IntObj
  // is refused with an error naming both classes.
  ptr = module;
  EXPECT_FALSE(ptr.isNull());
  ebs_ObjectPtr other;
  other.create(ebs_basicClassId(ebs_CID_IntObj));
  EXPECT_EQ(errorOf([&] { ptr = other; }),
            err("epi_AltCnvPtr& epi_AltCnvPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert class "
                "'ebs_IntObj*' to 'epi_AltCnv*'"));
}

}  // namespace
