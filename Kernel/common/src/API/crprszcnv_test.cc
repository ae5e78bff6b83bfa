/*
 * Checks how epi_CrpRszCnv cuts a region out of an image, resamples it to the output size and maps
 * the image info, graph and cluster into the new pixel frame. The fixture builds a carrier with a
 * known texture, and a test configures a module, passes the carrier to in and reads the results
 * back from the same carrier. Input and output share an entry by default, so pixels needed for
 * comparison are copied out before in runs. Expected images come from rescale with a hand-computed
 * rectangle, which ties the checks to the choice of region. Further tests cover fallbacks and
 * errors, degenerate regions and the stored form.
 */
#include "Kernel/common/src/API/crprszcnv.h"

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
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Tensor/rectobj.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

// Text that in puts before an error raised while it runs. The error table joins it with the case's
// own message, so a change to the wrapping shows up in the failing cases together.
const char kCrpRszCnvWrap[] =
    "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'epi_CrpRszCnv':\n-> "
    "ert_Error ";
// Second prefix, for messages that name inProcess as their origin. The messages about an empty
// box, a missing graph and a missing cluster come without it, so those table rows leave it out.
const char kProcess[] = "void epi_CrpRszCnv::inProcess() const: ";

// Fixture with the carrier builder and the readers for its results. Its carriers are not marked
// approved, so the tests depend on the module's default of processing those too.
class CrpRszCnv : public epi_test::ApiTest {
 protected:
  // A 320 x 240 textured image and an image info with the given box.
  static epi_CommonDCR carrier(const ets_FloatRect& boxA) {
    // The casts below are right because the class id passed to set in the same statement names the
    // type cast to.
    epi_CommonDCR dcr;
    eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
    image.size(320, 240);
    for (int32 y = 0; y < 240; ++y) {
      // The cast to uint8 wraps modulo 256: x = 319, y = 0 gives 2233, stored as 185. Neighbouring
      // pixels differ, so a crop shifted by one pixel does not compare equal.
      for (int32 x = 0; x < 320; ++x) image.row(y)[x] = static_cast<uint8>(x * 7 + y * 3 + (x * y) % 11);
    }
    eim_ImageInfo& info = static_cast<eim_ImageInfo&>(dcr.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo)));
    info.boundingBoxE = boxA;
    info.boundingPolygonE.size(1);
    // The polygon point is the centre of the box (100, 100)-(200, 150) that many tests use. A crop
    // centred on that box must therefore map it to the middle of the output, (64, 64).
    info.boundingPolygonE[0] = ets_Float2DVec(150, 125);
    info.confidenceE = 0.5;
    return dcr;
  }
  static eim_ByteImage imageOf(const epi_CommonDCR& dcrA) {
    // Returns the pixels by value, so a test can hold the source while in writes its result under
    // the same id.
    eim_ByteImage copy;
    copy = dcrA.image(epi_MAIN_BYTE_IMAGE);
    return copy;
  }
  static ets_FloatRect roi(const epi_CommonDCR& dcrA) {
    // Needs an ets_FloatRectObj under epi_MAIN_ROI, so call it after in has run without an error.
    return static_cast<const ets_FloatRectObj*>(dcrA.objectPtr(epi_MAIN_ROI))->rect;
  }
  // Takes the corners as min x, min y, max x, max y. A failure is reported at the lines in here,
  // so the caller has to be found from the test name or a scoped trace.
  static void expectRect(const ets_FloatRect& rA, float x0A, float y0A, float x1A, float y1A) {
    EXPECT_FLOAT_EQ(rA.vecMin.x, x0A);
    EXPECT_FLOAT_EQ(rA.vecMin.y, y0A);
    EXPECT_FLOAT_EQ(rA.vecMax.x, x1A);
    EXPECT_FLOAT_EQ(rA.vecMax.y, y1A);
  }
};

// Follows one region through all outputs. The box is 100 x 50; dividing by the ratio 0.5 gives 200
// x 100 about (150, 125), and the lock to the 128 x 128 output grows the height to 200. The scale
// is then 128 / 200 = 0.64.
TEST_F(CrpRszCnv, CropsAroundTheBoundingBoxAndCarriesInfoAndGraph) {
  epi_CommonDCR dcr = carrier(ets_FloatRect(100, 100, 200, 150));
  egp_SpatialGraph& graph =
      static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph)));
  static_cast<egp_SpatialNode&>(graph.appendNode()).position = ets_Float3DVec(150, 125, 10);
  eim_ByteImage input = imageOf(dcr), expected;
  // Built before in runs, from the copied input. The region lies wholly inside the 320 x 240
  // image, so no pixel needs padding and the comparison can be exact.
  expected.rescale(input, ets_IntRect(50, 25, 250, 225), 128, 128);
  epi_CrpRszCnv cnv;
  EXPECT_FALSE(cnv.processApprovedOnlyE);
  cnv.objectSizeRatioE = 0.5f;
  cnv.in(dcr);
  expectRect(roi(dcr), 50, 25, 250, 225);  // (50, 75)-(250, 175) locked to a square
  EXPECT_TRUE(epi_test::samePixels(imageOf(dcr), expected));  // nothing toned down
  const eim_ImageInfo& info = dcr.imageInfo(epi_MAIN_IMAGE_INFO);
  // Positions lose the region's corner and are then scaled: x is (100 - 50) * 0.64 = 32 and (200 -
  // 50) * 0.64 = 96, y is (100 - 25) * 0.64 = 48 and (150 - 25) * 0.64 = 80.
  expectRect(info.boundingBoxE, 32, 48, 96, 80);
  EXPECT_FLOAT_EQ(info.boundingPolygonE[0].x, 64);
  EXPECT_FLOAT_EQ(info.boundingPolygonE[0].y, 64);
  EXPECT_DOUBLE_EQ(info.confidenceE, 0.5);
  const ets_Float3DVec& p = dcr.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(0).position;
  EXPECT_FLOAT_EQ(p.x, 64);
  EXPECT_FLOAT_EQ(p.y, 64);
  // Depth has no origin to subtract and is scaled alone: 10 * 0.64 = 6.4.
  EXPECT_FLOAT_EQ(p.z, 6.4f);

  // Crop only: a plain output-sized window about the box's centre.
  epi_CommonDCR window = carrier(ets_FloatRect(100, 100, 200, 150));
  // The ratio of 0.5 is still set but has no effect here: the window is 128 x 128 source pixels,
  // from 150 - 64 = 86 and 125 - 64 = 61, so the scale is 1.
  cnv.cropOnlyE = true;
  cnv.in(window);
  expectRect(roi(window), 86, 61, 214, 189);
  expected.rescale(input, ets_IntRect(86, 61, 214, 189), 128, 128);
  EXPECT_TRUE(epi_test::samePixels(imageOf(window), expected));

  // A fixed source size: 160 x 120 about the box's centre (150, 125).
  epi_CommonDCR fixed = carrier(ets_FloatRect(100, 100, 200, 150));
  // The module is reused, so crop only has to be switched off again before the source size can
  // count.
  cnv.cropOnlyE = false;
  cnv.lockAspectRatioE = false;
  cnv.objectSizeRatioE = 1;
  // Source sizes are fractions of the image: 0.5 * 320 = 160 and 0.5 * 240 = 120, which puts the
  // corners at 150 -/+ 80 and 125 -/+ 60.
  cnv.srcWidthE = cnv.srcHeightE = 0.5f;
  cnv.in(fixed);
  expectRect(roi(fixed), 70, 65, 230, 185);
}

// An empty box makes the default action fall back to the whole image. Locking 320 x 240 to a
// square adds (320 - 240) / 2 = 40 rows above and below, hence y from -40 to 280. At the scale 128
// / 320 = 0.4 these become 16 output rows at either end.
TEST_F(CrpRszCnv, WholeImageFallbackTonesDownRowsWithoutInput) {
  epi_CommonDCR dcr = carrier(ets_FloatRect());
  eim_ByteImage input = imageOf(dcr);
  epi_CrpRszCnv cnv;
  cnv.in(dcr);
  expectRect(roi(dcr), 0, -40, 320, 280);
  // The valid rows 16..111 are the resampled image; the band above and below
  // (black before resampling) is toned toward the background, not left 0.
  eim_ByteImage padded, expected;
  // Rebuilds the region by hand: the image sits 40 rows down in a black square, so rescale can
  // take a rectangle without negative coordinates.
  padded.size(320, 320);
  padded.fill(0);
  padded.copy(0, 40, input, ets_IntRect(0, 0, 320, 240));
  expected.rescale(padded, ets_IntRect(0, 0, 320, 320), 128, 128);
  eim_ByteImage out = imageOf(dcr);
  // The sizes are asserted first because the loops below index fixed rows and columns.
  ASSERT_EQ(out.width(), 128);
  ASSERT_EQ(out.height(), 128);
  // The outermost rows and columns of the valid area, rows 16 and 111 and columns 0 and 127, are
  // left out of the comparison. The assertion ends the test at the first differing pixel instead
  // of reporting thousands.
  for (int32 y = 17; y < 111; ++y) {
    for (int32 x = 1; x < 127; ++x) ASSERT_EQ(out.at(x, y), expected.at(x, y)) << x << "," << y;
  }
  // Row 2 lies in the upper band, where the plain resampling gives black. One differing pixel is
  // enough, so the test does not fix the exact tone.
  int32 changed = 0;
  for (int32 x = 0; x < 128; ++x) changed += out.at(x, 2) != expected.at(x, 2);
  EXPECT_GT(changed, 0);
}

// Runs one table of settings against a fresh module and a carrier whose box is empty. A row that
// needs a box sets one itself; the others reach the whole image fallback or raise on the way.
TEST_F(CrpRszCnv, FallbacksAndErrors) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what they
    // need comes in through the two arguments.
    void (*configure)(epi_CrpRszCnv&, epi_CommonDCR&);
    std::string error;  // empty: runs, the roi is checked
  };
  const std::string box = "bounding box of image info is zero";
  const Case cases[] = {
      {"graph section, no graph: the image info box",
       [](epi_CrpRszCnv& c, epi_CommonDCR& d) {
         // The default action applies here: the missing graph leads to the image info box. The
         // same section under epi_WAIVE raises further down.
         c.imageSectionTypeE = epi_GRAPH_BOUNDING_BOX;
         static_cast<eim_ImageInfo&>(d.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).boundingBoxE = ets_FloatRect(100, 100, 200, 150);
       },
       ""},
      {"waive, empty box", [](epi_CrpRszCnv& c, epi_CommonDCR&) { c.actionTypeE = epi_WAIVE; }, box},
      {"enforce, empty box", [](epi_CrpRszCnv& c, epi_CommonDCR&) { c.actionTypeE = epi_ENFORCE; }, box},
      {"waive, no graph",
       [](epi_CrpRszCnv& c, epi_CommonDCR&) {
         c.actionTypeE = epi_WAIVE;
         c.imageSectionTypeE = epi_GRAPH_BOUNDING_BOX;
       },
       "input graph 'epi_MAIN_SPATIAL_GRAPH' not found in data carrier"},
      {"waive, no cluster",
       [](epi_CrpRszCnv& c, epi_CommonDCR&) {
         c.actionTypeE = epi_WAIVE;
         // The cluster id stays at its default, which is why the message names epi_UNUSED.
         c.imageSectionTypeE = epi_POI_BOUNDING_BOX;
       },
       "input poi cluster 'epi_UNUSED' not found in data carrier"},
      {"polygon section", [](epi_CrpRszCnv& c, epi_CommonDCR&) { c.imageSectionTypeE = epi_BOUNDING_POLYGON; },
       std::string(kProcess) + "unhandled image section type 'epi_BOUNDING_POLYGON'"},
      {"width 0", [](epi_CrpRszCnv& c, epi_CommonDCR&) { c.widthE = 0; },
       std::string(kProcess) + "widthE = 0 is smaller or equal zero"},
      {"both 0: height first",
       [](epi_CrpRszCnv& c, epi_CommonDCR&) {
         c.widthE = 0;
         c.heightE = 0;
       },
       std::string(kProcess) + "heightE = 0 is smaller or equal zero"},
      {"pixel count beyond int32",
       [](epi_CrpRszCnv& c, epi_CommonDCR&) {
         // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits, so the check must not rest on
         // an int32 product.
         c.widthE = 65536;
         c.heightE = 65536;
       },
       std::string(kProcess) + "output size 65536 x 65536 has more pixels than int32 counts"},
      {"output beyond 4096 x 4096 pixels",
       [](epi_CrpRszCnv& c, epi_CommonDCR&) {
         // 32768 * 32768 is 2^30 and fits an int32, so this size passes the previous check and
         // meets the limit of 4096 * 4096 = 16777216.
         c.widthE = 32768;
         c.heightE = 32768;
       },
       std::string(kProcess) + "output size 32768 x 32768 has more than 16777216 pixels"},
      {"crop beyond 2^26 pixels",
       [](epi_CrpRszCnv& c, epi_CommonDCR& d) {
         // A side of 100 divided by 0.01 is 10000, so the crop has 10^8 pixels, above 2^26 =
         // 67108864, and reaches far outside the 320 x 240 image.
         c.objectSizeRatioE = 0.01f;
         static_cast<eim_ImageInfo&>(d.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).boundingBoxE = ets_FloatRect(100, 100, 200, 200);
       },
       std::string(kProcess) + "crop of 10000 x 10000 pixels has more than 67108864 pixels"},
      {"crop beyond 2^26 pixels inside the image",
       [](epi_CrpRszCnv& c, epi_CommonDCR& d) {
         c.imageSectionTypeE = epi_WHOLE_IMAGE;
         // The limit of 2^26 does not apply to a crop within the image. With the lock on, the
         // single row would grow to a square 67108928 pixels high and leave the image, so the lock
         // must be off here.
         c.lockAspectRatioE = false;
         eim_ByteImage& image = static_cast<eim_ByteImage&>(d.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
         image.size((1 << 26) + 64, 1);
         image.fill(7);
       },
       ""},
      {"crop sides spanning the int32 range",
       [](epi_CrpRszCnv& c, epi_CommonDCR& d) {
         // 100 / 1e-9 is about 10^11, beyond any int32 coordinate. The sides in the message are
         // 2147483647 - (-2147483648) = 4294967295, the full span between the int32 limits.
         c.objectSizeRatioE = 1e-9f;
         static_cast<eim_ImageInfo&>(d.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).boundingBoxE = ets_FloatRect(100, 100, 200, 200);
       },
       std::string(kProcess) + "crop of 4294967295 x 4294967295 pixels has more pixels than int32 counts"},
      {"no image", [](epi_CrpRszCnv& c, epi_CommonDCR&) { c.inImageIdE = epi_TEMP_IMAGE; },
       std::string(kProcess) + "input image 'epi_TEMP_IMAGE' not found in data carrier"},
      {"no image info", [](epi_CrpRszCnv& c, epi_CommonDCR&) { c.inImageInfoIdE = epi_TEMP_IMAGE_INFO; },
       std::string(kProcess) + "input image info 'epi_TEMP_IMAGE_INFO' not found in data carrier"},
      {"empty sub box", [](epi_CrpRszCnv& c, epi_CommonDCR&) { c.subBoundingBoxE = ets_FloatRect(0, 0, 0, 1); },
       std::string(kProcess) + "sub bounding box is zero"},
      {"ratio 0",
       [](epi_CrpRszCnv& c, epi_CommonDCR& d) {
         c.objectSizeRatioE = 0;
         // The ratio divides the size of a box, so the box must not be empty: with an empty one
         // the whole image is taken and the ratio goes unused, as a later row shows.
         static_cast<eim_ImageInfo&>(d.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).boundingBoxE = ets_FloatRect(100, 100, 200, 150);
       },
       std::string(kProcess) + "object size ratio 0 is zero or not a number"},
      {"ratio not a number",
       [](epi_CrpRszCnv& c, epi_CommonDCR& d) {
         // NaN compares unequal to 0, so it needs a test of its own beside the one for zero.
         c.objectSizeRatioE = NAN;
         static_cast<eim_ImageInfo&>(d.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).boundingBoxE = ets_FloatRect(100, 100, 200, 150);
       },
       std::string(kProcess) + "object size ratio nan is zero or not a number"},
      {"ratio 0 on the whole image is not used", [](epi_CrpRszCnv& c, epi_CommonDCR&) { c.objectSizeRatioE = 0; },
       ""},
      {"empty graph carried over, unused cluster entry of another class",
       [](epi_CrpRszCnv&, epi_CommonDCR& d) {
         d.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph));
         // The wrong class under this id does no harm because the module's cluster id is still
         // epi_UNUSED. The next row names such an entry and is refused.
         d.set(epi_MAIN_POI_CLUSTER, eim_classIdOf(eim_CID_ByteImage));
       },
       ""},
      {"cluster of another class",
       [](epi_CrpRszCnv& c, epi_CommonDCR& d) {
         c.inPoiClusterIdE = c.outPoiClusterIdE = epi_TEMP_IMAGE;
         d.set(epi_TEMP_IMAGE, eim_classIdOf(eim_CID_ByteImage));
       },
       std::string(kProcess) + "input poi cluster 'epi_TEMP_IMAGE' of type 'eim_ByteImage' is not an ege_Cluster2D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    epi_CommonDCR dcr = carrier(ets_FloatRect());
    // A new module for each row keeps the settings of one case out of the next.
    epi_CrpRszCnv cnv;
    c.configure(cnv, dcr);
    std::string error = errorOf([&] { cnv.in(dcr); });
    // errorOf gives "(no error)" when nothing is thrown, so the rows that must run are compared
    // with that text.
    EXPECT_EQ(error, c.error.empty() ? "(no error)" : err(kCrpRszCnvWrap + c.error));
    if (c.error.empty()) {
      EXPECT_TRUE(dcr.objectPtr(epi_MAIN_ROI) != nullptr);
    }
  }
}

// A region without a usable height or width is replaced by 10 x 10 pixels with a warning, and
// processing goes on. The tests check the size of the region, not its position.
TEST_F(CrpRszCnv, DegenerateCropsTakeATenPixelSquare) {
  struct Case {
    const char* what;
    ets_FloatRect sub;
    float ratio;
    // The expected warnings in order. One about the height can stand for both sides, since the
    // second row has neither height nor width yet warns once.
    std::vector<std::string> warnings;
  };
  const std::string height = "epi_CrpRszCnv::inProcess(): height of region of interest is zero";
  const std::string width = "epi_CrpRszCnv::inProcess(): width of region of interest is zero";
  const ets_FloatRect all(0, 0, 1, 1);
  // The sub box is given in fractions of the box: min y is 100 + 0.6 * 50 = 130 and max y is 100 +
  // 0.4 * 50 = 120, a height of -10.
  for (const Case& c : {Case{"min y above max y", ets_FloatRect(0, 0.6f, 1, 0.4f), 1, {height}},
                        Case{"rounds to nothing", ets_FloatRect(0.5f, 0.5f, 0.50001f, 0.50001f), 1, {height}},
                        Case{"not a number", ets_FloatRect(0, NAN, 1, 1), 1, {height, height}},
                        // Factor 0: the crop shrinks to the box's centre.
                        Case{"infinite ratio", all, INFINITY, {height}},
                        Case{"negative infinite ratio", all, -INFINITY, {height}}}) {
    SCOPED_TRACE(c.what);
    epi_CommonDCR dcr = carrier(ets_FloatRect(100, 100, 200, 150));
    epi_CrpRszCnv cnv;
    cnv.objectSizeRatioE = c.ratio;
    cnv.lockAspectRatioE = false;
    cnv.subBoundingBoxE = c.sub;
    fa_test::WarningLog log;
    cnv.in(dcr);
    // Comparing the whole list also catches a surplus or a repeated warning.
    EXPECT_EQ(log.texts, c.warnings);
    ets_FloatRect r = roi(dcr);
    EXPECT_FLOAT_EQ(r.vecMax.x - r.vecMin.x, 10);
    EXPECT_FLOAT_EQ(r.vecMax.y - r.vecMin.y, 10);
    EXPECT_EQ(dcr.image(epi_MAIN_BYTE_IMAGE).width(), 128);
  }
}

TEST_F(CrpRszCnv, HoldsInputsSharingOutputIdsAndCarriesTheCluster) {
  // A float input under the output's id is replaced by the byte output, yet
  // read whole first; the cluster maps in place.
  epi_CommonDCR dcr = carrier(ets_FloatRect(100, 100, 200, 150));
  // The bytes must be copied before the next statement, which puts a float image under the same
  // id.
  eim_ByteImage bytes = imageOf(dcr), expected;
  eim_FloatImage& floats =
      static_cast<eim_FloatImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_FloatImage)));
  floats = bytes;
  ege_Cluster2D& cluster = static_cast<ege_Cluster2D&>(dcr.set(epi_TEMP_IMAGE, ege_classIdOf(ege_CID_Cluster2D)));
  cluster.size(1);
  cluster[0] = ets_Float2DVec(150, 125);
  epi_CrpRszCnv cnv;
  cnv.objectSizeRatioE = 0.5f;
  // One id for input and output makes the module map the cluster in place. The id is simply a free
  // entry; what counts is the class of the object stored there.
  cnv.inPoiClusterIdE = cnv.outPoiClusterIdE = epi_TEMP_IMAGE;
  cnv.in(dcr);
  expected.rescale(bytes, ets_IntRect(50, 25, 250, 225), 128, 128);
  EXPECT_TRUE(epi_test::samePixels(imageOf(dcr), expected));
  const ege_Cluster2D& mapped = static_cast<const ege_Cluster2D&>(*dcr.objectPtr(epi_TEMP_IMAGE));
  EXPECT_FLOAT_EQ(mapped[0].x, 64);
  EXPECT_FLOAT_EQ(mapped[0].y, 64);

  // The cluster as the section: its bounding box is the region.
  epi_CommonDCR second = carrier(ets_FloatRect());
  // The image info box is empty here, so the region can come from the cluster alone. Its points
  // span the usual (100, 100)-(200, 150), and the ratio of 0.5 still set gives the same square as
  // before.
  ege_Cluster2D& points = static_cast<ege_Cluster2D&>(second.set(epi_TEMP_IMAGE, ege_classIdOf(ege_CID_Cluster2D)));
  points.size(2);
  points[0] = ets_Float2DVec(100, 100);
  points[1] = ets_Float2DVec(200, 150);
  cnv.imageSectionTypeE = epi_POI_BOUNDING_BOX;
  cnv.in(second);
  expectRect(roi(second), 50, 25, 250, 225);
}

// Covers the text and binary forms, copying, and reading of older, hand-edited and newer forms.
// The fields set first differ from their defaults, while the untouched ones show theirs, such as
// height 128 and ratio 0.7.
TEST_F(CrpRszCnv, StoredFormsAndOlderLayouts) {
  epi_CrpRszCnv cnv;
  cnv.moduleIdE = 4;
  cnv.widthE = 64;
  cnv.srcWidthE = 0.25f;
  cnv.cropOnlyE = true;
  cnv.inPoiClusterIdE = epi_TEMP_IMAGE;
  std::string text = formOf(cnv);
  size_t body = text.find("epi_CrpRszCnv version");
  ASSERT_NE(body, std::string::npos);
  // A leading line break ties a fragment to the start of a line, and fragments of several lines
  // also fix the order of the fields.
  for (const char* line :
       {"epi_CrpRszCnv version = 2.03 \naction type =           epi_FALLBACK\n",
        "\nimage section type =    epi_BOUNDING_BOX\ngroup id mask =         0XFFFFFFFF\nsub bounding box:\n",
        "\nwidth =              64\nheight =             128\nobject size ratio =  0.7\n",
        "\nin poi cluster id =  epi_TEMP_IMAGE\nout image id =       epi_MAIN_BYTE_IMAGE\n",
        "\nout poi cluster id = epi_UNUSED\nlock aspect ratio =  true\nsrc width =  0.25\nsrc height = 0\n"
        "crop only =          true\n#### END OF epi_CrpRszCnv ####\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  std::string binary = formOf(cnv, esm_IO_BINARY);
  // The explicit length keeps the zero bytes; without it the string would end at the first of
  // them.
  EXPECT_EQ(binary.substr(binary.size() - 10), std::string("\x01\0\0\x80\x3e\0\0\0\0\x01", 10));

  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_CrpRszCnv back;
    epi_test::readFrom(back, formOf(cnv, type), type);
    // Comparing stored forms covers the stored fields at once, with no need to compare the modules
    // member by member.
    EXPECT_EQ(formOf(back, type), formOf(cnv, type));
  }
  epi_CrpRszCnv copied(cnv);
  EXPECT_EQ(formOf(copied), text);
  // Assignment through the base class accepts any object at compile time, so the class is checked
  // at run time.
  EXPECT_EQ(errorOf([&] { copied = ebs_IntObj(1); }),
            err("ebs_Object& epi_CrpRszCnv::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_CrpRszCnv&'"));

  // Cuts from the first label up to, but not including, the second. The text is taken by value, so
  // the caller's string stays whole. Both labels must occur in it, in this order.
  auto without = [&](std::string textA, const char* fromA, const char* toA) {
    size_t from = textA.find(fromA), to = textA.find(toA);
    return textA.erase(from, to - from);
  };
  // 2.00: no poi ids, lock, src sizes or crop only; lock becomes true, the
  // rest keeps its values.
  std::string old = text;
  old.replace(old.find("2.03"), 4, "2.00");
  old = without(old, "in poi cluster id", "out image id");
  old = without(old, "out poi cluster id", "#### END");
  epi_CrpRszCnv target;
  // These values differ from what the stored text holds, so the checks can tell a field that was
  // set by the read from one that was left alone.
  target.lockAspectRatioE = false;
  target.srcHeightE = 3;
  target.cropOnlyE = true;
  target.inPoiClusterIdE = epi_USER1;
  epi_test::readFrom(target, old);
  EXPECT_TRUE(target.lockAspectRatioE);
  EXPECT_FLOAT_EQ(target.srcHeightE, 3);
  EXPECT_TRUE(target.cropOnlyE);
  EXPECT_EQ(target.inPoiClusterIdE, epi_USER1);
  // The width is part of the old layout, so 64 proves that the form was really read.
  EXPECT_EQ(target.widthE, 64);

  std::string oneBlank = text;
  oneBlank.replace(oneBlank.find("ratio =  true"), 13, "ratio = true");
  EXPECT_NE(errorOf([&] { epi_test::readFrom(target, oneBlank); }), "");
  std::string shortName = text;
  shortName.replace(shortName.find("epi_FALLBACK"), 12, "Fallback");
  // Set to another value first, because the earlier read already left epi_FALLBACK here. The short
  // name without its prefix must bring it back.
  target.actionTypeE = epi_WAIVE;
  epi_test::readFrom(target, shortName);
  EXPECT_EQ(target.actionTypeE, epi_FALLBACK);
  std::string newer = text;
  // A version above the current 2.03 is refused, and the message has to say so.
  newer.replace(newer.find("2.03"), 4, "2.04");
  EXPECT_NE(errorOf([&] { epi_test::readFrom(target, newer); }).find("newer"), std::string::npos);
}

}  // namespace
