// The bit-feature face finder with a detector that answers the brightness
// of 8 x 8 windows: candidates upright and on a slant, the placed reference
// graph (a node with flag word 0 stays put), the commands' table and
// refusals, and the older stored form.
#include "Kernel/common/src/FaceRecognition/vbffacefinder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/testing/finder_fixtures.h"
#include "Kernel/common/src/DetectionFramework/postprocess.h"

namespace {

using vfr_testing::BrightDetector;

// Supplies the three parts the tests combine: a module with a detector attached, a carrier with a
// drawn square whose place and turn are known, and a command call that yields its error as text.
class VbfFaceFinderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }

  static vfr_VbfFaceFinder finder() {
    vfr_VbfFaceFinder m;
    ebs_ObjectPtr d;
    // adopt hands the new detector to d, and the module's reference keeps it alive after d is
    // gone.
    d.adopt(new BrightDetector());
    m.detectorE = d;
    return m;
  }

  // A dark image with one bright square of side 9.4 centred at (cx, cy),
  // turned by angle (radians).
  static epi_CommonDCR carrier(float cxA, float cyA, float angleA) {
    eim_ByteImage image(64, 56);
    for (int32 y = 0; y < 56; ++y) {
      for (int32 x = 0; x < 64; ++x) {
        // Pixels are judged at their centres, and the offset is turned back by the angle so that
        // the square can be tested along its own axes. With cx = 20 and no turn, columns 15 to 24
        // are bright (centres 15.5 to 24.5, at most 4.5 away), which leaves room for an 8 pixel
        // window starting at 15, 16 or 17.
        const double dx = x + 0.5 - cxA, dy = y + 0.5 - cyA;
        const double u = std::cos(angleA) * dx + std::sin(angleA) * dy;
        const double v = -std::sin(angleA) * dx + std::cos(angleA) * dy;
        image.data[y * 64 + x] = std::fabs(u) < 4.7 && std::fabs(v) < 4.7 ? 240 : 20;
      }
    }
    epi_CommonDCR dcr;
    ebs_ObjectPtr held;
    held.adopt(new eim_ByteImage(image));
    dcr.set(epi_MAIN_BYTE_IMAGE) = held;
    dcr.setApproved(true);
    return dcr;
  }

  // Passes two floats even for "set roll", which needs one; bA is then just filler. Success comes
  // back as "(no error)", so a test can compare either outcome as a string.
  static std::string command(vfr_VbfFaceFinder& mA, const char* textA, float aA, float bA = 0) {
    float args[2] = {aA, bA};
    return fa_test::errorOf([&] { mA.execute(ebs_String(textA), args); });
  }
};

TEST_F(VbfFaceFinderTest, AFailedDetectionHandsOutNoFaceOfTheImageBefore) {
  vfr_VbfFaceFinder m = finder();
  // A successful run comes first so that there are candidates a later failure could wrongly hand
  // out.
  m.in(carrier(20, 30, 0));
  EXPECT_TRUE(vfr_testing::noFaceAfterAFailedDetection(m));
}

TEST_F(VbfFaceFinderTest, PlacesTheReferenceGraphUprightAndOnASlant) {
  vfr_VbfFaceFinder m = finder();
  m.in(carrier(20, 30, 0));
  epi_CommonDCR r = m.out();
  ASSERT_TRUE(r.approved());
  const egp_SpatialGraph& g = r.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  const auto* box = dynamic_cast<const ets_FloatRect*>(r.objectPtr(epi_TOOLKIT_BOUNDING_BOX));
  ASSERT_NE(nullptr, box);
  // Fully bright windows start at columns 15 to 17, so their centres lie between 19 and 21; hence
  // the tolerance of 1.
  EXPECT_NEAR(20, (box->vecMin.x + box->vecMax.x) / 2, 1.0);
  EXPECT_EQ(ets_Float3DVec(box->vecMin.x + 2, box->vecMin.y + 3, 1), g.node(0).position);
  EXPECT_EQ(ets_Float3DVec(4, 6, 2), g.node(2).position);
  EXPECT_TRUE(g == r.spatialGraph(epi_TOOLKIT_GRAPH));
  // The bound makes a module that never stops handing out approved carriers fail the test instead
  // of hanging it.
  int32 more = 0;
  while (m.out().approved() && more < 100) ++more;
  EXPECT_LT(more, 100);

  EXPECT_EQ("(no error)", command(m, "set roll step range", 30, 30));
  // A roll of 30 in steps of 30 gives one angle on either side of upright: -30, 0 and 30.
  EXPECT_EQ(3, m.slantStepsE);
  const float a = static_cast<float>(30 * M_PI / 180);
  m.in(carrier(33, 27, a));
  r = m.out();
  ASSERT_TRUE(r.approved());
  const egp_SpatialGraph& turned = r.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  box = dynamic_cast<const ets_FloatRect*>(r.objectPtr(epi_TOOLKIT_BOUNDING_BOX));
  ASSERT_NE(nullptr, box);
  // The box keeps the window's side of 8 though the window is turned; a box enclosing the turned
  // window would be about 10.9 wide.
  EXPECT_NEAR(8.0f, box->vecMax.x - box->vecMin.x, 1e-4);
  EXPECT_NEAR(33, (box->vecMin.x + box->vecMax.x) / 2, 1.0);
  EXPECT_NEAR(27, (box->vecMin.y + box->vecMax.y) / 2, 1.0);
  // The eye line turned with the square, z of the turned nodes 0; the node
  // with flag word 0 at its reference position.
  const ets_Float3DVec e0 = turned.node(0).position, e1 = turned.node(1).position;
  EXPECT_NEAR(30 * M_PI / 180, std::fabs(std::atan2(e1.y - e0.y, e1.x - e0.x)), 1e-3);
  EXPECT_EQ(0.0f, e0.z);
  EXPECT_EQ(ets_Float3DVec(4, 6, 2), turned.node(2).position);
}

TEST_F(VbfFaceFinderTest, CommandsAndRefusals) {
  const std::string head =
      "ert_Error const void* vfr_VbfFaceFinder::execute( const ebs_String& commandA, const void* argPtrA ):\n";
  vfr_VbfFaceFinder m = finder();
  EXPECT_EQ("(no error)", command(m, "set roll", 0));  // no step needed for no roll
  EXPECT_EQ(0, m.slantStepsE);
  EXPECT_EQ(head + "module is not configured for roll adjustment (slantStepAngleDegE == 0)", command(m, "set roll", 5));
  // The arguments are step, then roll. 45 over 10 gives four whole steps a side, so 2 * 4 + 1 = 9
  // angles starting at -40, not at -45.
  EXPECT_EQ("(no error)", command(m, "set roll step range", 10, 45));
  EXPECT_EQ(10.0f, m.slantStepAngleDegE);
  EXPECT_EQ(9, m.slantStepsE);
  EXPECT_EQ(-40.0f, m.slantStartAngleDegE);
  // A roll of 200 is treated as 180: 18 steps a side with the stored step of 10, so 37 angles.
  // These values are also what the refusals below must leave unchanged.
  EXPECT_EQ("(no error)", command(m, "set roll", 200));
  EXPECT_EQ(37, m.slantStepsE);
  EXPECT_EQ(-180.0f, m.slantStartAngleDegE);
  const struct {
    const char* command;
    float a, b;
    const char* message;
  } refused[] = {{"set roll step range", 0, 30, "roll step must be positive"},
                 {"set roll step range", 10, -1, "roll angle must be positive or zero"},
                 {"set roll", -2, 0, "roll angle must be positive or zero"},
                 {"set roll step range", INFINITY, 0, "roll angle 0 and step inf must be finite numbers"},
                 {"set roll step range", 1e-37f, 90, "roll angle 90 over step 1e-37 gives no finite number of "
                                                     "slant angles"}};
  // The last row passes two finite numbers whose quotient, 9e38, is beyond the float range, so
  // checking the arguments alone would not catch it.
  for (const auto& row : refused) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(head + row.message, command(m, row.command, row.a, row.b));
    EXPECT_EQ(10.0f, m.slantStepAngleDegE);
    EXPECT_EQ(37, m.slantStepsE);
  }

  EXPECT_EQ("(no error)", command(m, "set range", 120, 60));
  const BrightDetector& d = static_cast<const BrightDetector&>(*m.detectorE.get());
  EXPECT_EQ(120.0f, d.range[0]);
  EXPECT_EQ(120.0f, d.range[1]);
  vfr_VbfFaceFinder bare;
  EXPECT_EQ(head + "detector is missing", command(bare, "set range", 1, 2));
  // canExecute goes by the command's name alone, so it answers true even with no detector
  // attached.
  EXPECT_TRUE(bare.canExecute(ebs_String("set roll step range")));
  EXPECT_FALSE(bare.canExecute(ebs_String("set region")));

  const std::string in = "void vfr_VbfFaceFinder::inProcess() const:\n";
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { bare.in(carrier(9, 9, 0)); }).find(in + "detector is missing"));
  // An object that is no detector gets past the null check and reaches the second refusal, which
  // names the class found.
  bare.detectorE.assign(ebs_IntArr());
  EXPECT_NE(std::string::npos,
            fa_test::errorOf([&] { bare.in(carrier(9, 9, 0)); })
                .find(in + "incorrect detector attached (ebs_IntArr); must inherit vbf_Detector\nYou might want to "
                           "use vfr_VdeFaceFinder instead of this class\n"));
}

TEST_F(VbfFaceFinderTest, OlderStoredFormAndSlantLimit) {
  vfr_VbfFaceFinder m;
  m.slantStepsE = 65535;
  const std::string text = fa_test::formOf(m);
  ASSERT_NE(std::string::npos, text.find("\n1.01\ndetector =  "));
  ASSERT_NE(std::string::npos, text.find("\nslant start angle deg = 0\n"));

  // Version 1.00: the detector alone; the slant fields keep their values.
  std::string old = text.substr(0, text.find("slant start angle deg"));
  // The text form writes version 101 as 1.01. The 6 characters replaced are the four of the number
  // and the line break on either side.
  old.replace(old.find("\n1.01\n"), 6, "\n1.00\n");
  vfr_VbfFaceFinder read;
  // 3 is neither the default 0 nor the 65535 written above, so finding it afterwards shows that
  // the field was not touched.
  read.slantStepsE = 3;
  esm_InMemStream in(old.data(), static_cast<int32>(old.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { read.read(in); }));
  EXPECT_EQ(3, read.slantStepsE);

  // A count past what a detection scans reads back as written; the
  // detection refuses it before turning the image.
  m.slantStepsE = 70000;
  const std::string many = fa_test::formOf(m);
  esm_InMemStream in2(many.data(), static_cast<int32>(many.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { read.read(in2); }));
  EXPECT_EQ(70000, read.slantStepsE);
  // The stored form held no detector, and inProcess checks for one before it looks at the slant
  // count; without this line the error would be the missing detector.
  read.detectorE = finder().detectorE;
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { read.in(carrier(30, 30, 0)); })
                                   .find("void vfr_VbfFaceFinder::inProcess() const:\nslant steps 70000 above 65535"));
}

}  // namespace
