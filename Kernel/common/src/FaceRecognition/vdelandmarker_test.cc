// The detector-based landmarker with a local detector and a pose estimator
// that follow fixed rules: refinement, pose and its angles, the SDK graph
// warp, the confidence exponent and "lm-conf", the refusals (all before any
// change but the pose estimator's, which follows the refinement), and the
// stored versions with the old collection form.
#include "Kernel/common/src/FaceRecognition/vdelandmarker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/DetectionFramework/poseestimator.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

// x becomes 2 x + 1 on every node; answers conf.
class ShiftDetector : public vde_LocalDetector {
 public:
  explicit ShiftDetector(float confA) : conf_(confA) {}
  // The copy constructor carries conf_ along, so a clone answers with the same confidence as its
  // source.
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new ShiftDetector(*this));
    return copy;
  }
  using vde_LocalDetector::process;
  float process(const eim_Image&, const egp_SpatialGraph& inA, egp_SpatialGraph& outA) const override {
    // inProcess passes one graph as both input and output, so this assignment must tolerate outA
    // being inA; the shift below then works on outA alone.
    outA = inA;
    for (int32 i = 0; i < outA.numberOfNodes(); ++i) outA.node(i).position.x = 2 * outA.node(i).position.x + 1;
    return conf_;
  }

 private:
  float conf_;
};

// The pose (tilt 10, pan -20, roll 5) in convention 1.
class FixedPose : public vde_PoseEstimator {
 public:
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new FixedPose(*this));
    return copy;
  }
  using vde_PoseEstimator::process;
  void process(const ebs_Object&, const egp_SpatialGraph&, ets_Float3DMat& outA) const override {
    // The landmarker turns this matrix back into angles in the same convention, so the test can
    // expect 10, -20 and 5 again up to float rounding.
    outA = vde_poseMat(ets_Float3DVec(10, -20, 5), vde_EULER_CONVENTION_1);
  }
};

// The modulo terms keep the nodes off one straight line: with offset 10, node 3 lies at (19, 1,
// 1.5) and node 4 at (23, 8, 2). Ids start at 0, so graphs of 6 and 10 nodes share the ids 0 to 5.
egp_SpatialGraph graphOf3D(int32 countA, float offsetA) {
  egp_SpatialGraph g;
  g.numberOfNodes(countA);
  for (int32 i = 0; i < countA; ++i) {
    g.node(i).id = i;
    g.node(i).position = ets_Float3DVec(offsetA + 3.0f * i + (i % 3) * (i % 3), 2.0f * i - (i % 2) * 5.0f, 0.5f * i);
  }
  return g;
}

class VdeLandmarkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }

  // A run needs a carrier of its own, because the refinement writes into the graph the carrier
  // holds: a second run on the same graph would take node 3 from x = 39 to 79.
  static epi_CommonDCR carrier() {
    epi_CommonDCR dcr;
    ebs_ObjectPtr image;
    image.adopt(new eim_ByteImage(16, 16));
    dcr.set(epi_MAIN_BYTE_IMAGE) = image;
    ebs_ObjectPtr graph = graphOf3D(6, 10).clone();
    dcr.set(epi_MAIN_SPATIAL_GRAPH) = graph;
    dcr.setApproved(true);
    return dcr;
  }
  static float lmConf(const epi_CommonDCR& dcrA) {
    const auto* set = dynamic_cast<const ebs_ObjectSSet*>(dcrA.objectPtr(epi_ATTRIBUTES));
    EXPECT_NE(nullptr, set);
    // EXPECT_NE does not leave the function, so the null set is caught here; NAN equals nothing,
    // which makes the caller's comparison fail too.
    if (set == nullptr) return NAN;
    return static_cast<const ebs_FloatObj&>(const_cast<ebs_ObjectSSet&>(*set).set(ebs_String("lm-conf"))
                                                .get()[0])
        .value;
  }
};

// One module serves four runs and its settings add up: the detector alone, two exponents, then
// pose and SDK graph. The exponent 0 is still set in the last run, whose confidence is not
// checked.
TEST_F(VdeLandmarkerTest, RefinesPosesWarpsAndRates) {
  vfr_VdeLandmarker m;
  m.detectorE.assign(ShiftDetector(0.64f));
  m.in(carrier());
  epi_CommonDCR r = m.out();
  EXPECT_TRUE(r.approved());
  EXPECT_FLOAT_EQ(0.64f, r.confidence());
  EXPECT_FLOAT_EQ(r.confidence(), lmConf(r));
  // Node 3 starts at x = 10 + 9 + 0 = 19 and moves to 39; such small whole numbers are exact in
  // float, so no tolerance is needed.
  EXPECT_EQ(2 * graphOf3D(6, 10).node(3).position.x + 1, r.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(3).position.x);
  // With neither a pose estimator nor an SDK graph attached, both optional blocks are skipped and
  // must leave no entry behind.
  EXPECT_EQ(nullptr, r.heldObject(epi_POSE_INFO));
  EXPECT_EQ(nullptr, r.heldObject(epi_TOOLKIT_GRAPH));

  // 0.64 to the power 0.5 is 0.8, and to the power 0 it is 1.
  const struct {
    float exp, conf;
  } exps[] = {{0.5f, 0.8f}, {0.0f, 1.0f}};
  for (const auto& e : exps) {
    m.confExpE = e.exp;
    m.in(carrier());
    r = m.out();
    EXPECT_FLOAT_EQ(e.conf, r.confidence());
    EXPECT_FLOAT_EQ(e.conf, lmConf(r));
  }

  m.poseEstimatorE.assign(FixedPose());
  // This graph starts well away from the landmarks: its node 0 has x = -3 and must end at the
  // refined 2 x 10 + 1 = 21.
  m.sdkGraphE.assign(graphOf3D(10, -3));
  m.depthSdkGraphE = true;
  m.in(carrier());
  r = m.out();
  const auto* angles = dynamic_cast<const ets_FloatVec*>(r.objectPtr(epi_POSE_INFO));
  // Fatal checks, since the lines below index the vector.
  ASSERT_NE(nullptr, angles);
  ASSERT_EQ(3, angles->size());
  EXPECT_NEAR(10, (*angles)[0], 1e-3);
  EXPECT_NEAR(-20, (*angles)[1], 1e-3);
  EXPECT_NEAR(5, (*angles)[2], 1e-3);
  const egp_SpatialGraph& g = r.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  const egp_SpatialGraph& t = r.spatialGraph(epi_TOOLKIT_GRAPH);
  ASSERT_EQ(10, t.numberOfNodes());
  EXPECT_TRUE(g.principalMat == t.principalMat);
  // Only the first six nodes have a refined landmark to land on. z is left out because the warp
  // maps x and y alone.
  for (int32 i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(g.node(i).position.x, t.node(i).position.x, 1e-3);
    EXPECT_NEAR(g.node(i).position.y, t.node(i).position.y, 1e-3);
  }
}

TEST_F(VdeLandmarkerTest, Refusals) {
  const std::string head = "void vfr_VdeLandmarker::inProcess() const:\n";
  const struct {
    const char* name;
    std::function<void(vfr_VdeLandmarker&, epi_CommonDCR&)> setUp;
    std::string message;
    bool refined;  // the pose estimator is checked after the refinement
  } cases[] = {
      {"none", [](vfr_VdeLandmarker&, epi_CommonDCR&) {}, "detector is missing", false},
      {"wrong", [](vfr_VdeLandmarker& m, epi_CommonDCR&) { m.detectorE.assign(ebs_FloatArr()); },
       "Incorrect detector attached 'ebs_FloatArr'", false},
      {"pose",
       [](vfr_VdeLandmarker& m, epi_CommonDCR&) {
         // A valid detector carries the run past the refinement, to the point where the
         // estimator's class is looked at.
         m.detectorE.assign(ShiftDetector(1));
         m.poseEstimatorE.assign(ebs_IntArr());
       },
       "Incorrect pose estimator attached 'ebs_IntArr'", true},
      {"sdk",
       [](vfr_VdeLandmarker& m, epi_CommonDCR&) {
         // The SDK graph's class is checked before the detector runs, so the landmarks must stay
         // as they were.
         m.detectorE.assign(ShiftDetector(1));
         m.sdkGraphE.assign(ebs_IntArr());
       },
       "sdk graph of class 'ebs_IntArr' is not a egp_SpatialGraph", false},
      {"graph",
       [](vfr_VdeLandmarker& m, epi_CommonDCR& c) {
         m.detectorE.assign(ShiftDetector(1));
         c.objectSet().remove(epi_MAIN_SPATIAL_GRAPH);
       },
       "epi_MAIN_SPATIAL_GRAPH holds no spatial graph", false},
      // Confidences whose power is no float.
      {"root of negative",
       [](vfr_VdeLandmarker& m, epi_CommonDCR&) {
         // std::pow gives NaN for a negative base and a fractional exponent; NaN fails the
         // comparison with FLT_MAX and is refused.
         m.detectorE.assign(ShiftDetector(-0.25f));
         m.confExpE = 0.5f;
       },
       "confidence -0.25 to the power 0.5 gives no float confidence", true},
      {"pole",
       [](vfr_VdeLandmarker& m, epi_CommonDCR&) {
         m.detectorE.assign(ShiftDetector(0.0f));
         m.confExpE = -1.0f;
       },
       "confidence 0 to the power -1 gives no float confidence", true},
      {"past float",
       [](vfr_VdeLandmarker& m, epi_CommonDCR&) {
         // The power 1e60 still fits a double, so it is the comparison with FLT_MAX, about 3.4e38,
         // that refuses it.
         m.detectorE.assign(ShiftDetector(1e30f));
         m.confExpE = 2.0f;
       },
       "confidence 1e+30 to the power 2 gives no float confidence", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vfr_VdeLandmarker m;
    // Held by name because the checks below inspect what the refused run left in it.
    epi_CommonDCR frame = carrier();
    c.setUp(m, frame);
    const std::string error = fa_test::errorOf([&] { m.in(frame); });
    EXPECT_NE(std::string::npos, error.find(head + c.message)) << error;
    // The "graph" row removed this entry itself and has nothing to compare.
    if (frame.heldObject(epi_MAIN_SPATIAL_GRAPH) != nullptr) {
      egp_SpatialGraph want = graphOf3D(6, 10);
      if (c.refined) {
        for (int32 i = 0; i < want.numberOfNodes(); ++i) want.node(i).position.x = 2 * want.node(i).position.x + 1;
      }
      EXPECT_TRUE(want == frame.spatialGraph(epi_MAIN_SPATIAL_GRAPH));
      // The "pose" row throws before the angles are stored, and the other rows attach no
      // estimator.
      EXPECT_EQ(nullptr, frame.heldObject(epi_POSE_INFO));
    }
  }
}

TEST_F(VdeLandmarkerTest, StoredVersionsAndOldCollections) {
  vfr_VdeLandmarker m;
  m.confExpE = 2.0f;
  m.allowColorE = true;
  const std::string text = fa_test::formOf(m);
  // "sdk graph =" also ends the depth label; the run of blanks keeps this search from matching
  // there.
  const size_t sdk = text.find("sdk graph =       ");
  const size_t depth = text.find("depth sdk graph = ");
  const size_t conf = text.find("conf exp =        2");
  ASSERT_NE(std::string::npos, sdk);
  EXPECT_TRUE(sdk < depth && depth < conf);
  ASSERT_NE(std::string::npos, text.find("\n1.05\ndetector =        "));
  ASSERT_NE(std::string::npos, text.find("\npose estimator =  "));
  ASSERT_NE(std::string::npos, text.find("\nallow color =     "));

  // Old versions: the lines of later fields removed, the detector a
  // collection written in its place.
  auto old = [&](const char* versionA, const ebs_ObjectArr& detectorsA, bool keepPoseA) {
    vfr_VdeLandmarker holder;
    holder.detectorE.assign(detectorsA);
    std::string s = fa_test::formOf(holder);
    // The length 6 counts both newlines around the four characters of the version.
    s.replace(s.find("\n1.05\n"), 6, std::string("\n") + versionA + "\n");
    // Cuts from the key through the end of its line, newline included, so it suits only fields
    // whose value stays on that line.
    auto drop = [&](const char* keyA) {
      const size_t at = s.find(keyA);
      s.erase(at, s.find('\n', at) + 1 - at);
    };
    if (!keepPoseA) drop("pose estimator =");
    // read asks for this line from 105 on, so it goes from every older form; "conf exp" is
    // expected from 101 and "allow color" from 103.
    drop("depth sdk graph =");
    if (std::string(versionA) == "1.00") drop("conf exp =");
    // The versions have equal width, so text order is also number order.
    if (std::string(versionA) < "1.03") drop("allow color =");
    return s;
  };
  ebs_ObjectArr two;
  two.pushBack(vde_LocalDetectorSequence());
  two.pushBack(vde_LocalDetectorSequence());
  // Up to 101, read turns a stored collection into a detector sequence, one entry per element.
  for (const char* version : {"1.00", "1.01"}) {
    SCOPED_TRACE(version);
    const std::string s = old(version, two, false);
    vfr_VdeLandmarker back;
    esm_InMemStream in(s.data(), static_cast<int32>(s.size()), esm_IO_ASCII);
    ASSERT_EQ("(no error)", fa_test::errorOf([&] { back.read(in); }));
    const auto* sequence = dynamic_cast<const vde_LocalDetectorSequence*>(back.detectorE.get());
    ASSERT_NE(nullptr, sequence);
    EXPECT_EQ(2, sequence->sequence.size());
    // The 1.00 form has no such line and the member keeps its default 1; the 1.01 form reads the 1
    // that holder wrote.
    EXPECT_EQ(1.0f, back.confExpE);
    EXPECT_FALSE(back.allowColorE);
  }
  ebs_ObjectArr bad = two;
  // The first two elements convert; this one is neither a collection nor a local detector, so the
  // conversion throws.
  bad.pushBack(ebs_FloatArr());
  const std::string s101 = old("1.01", bad, false);
  vfr_VdeLandmarker refused;
  esm_InMemStream in(s101.data(), static_cast<int32>(s101.size()), esm_IO_ASCII);
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { refused.read(in); })
                                   .find("esm_InStream& vfr_VdeLandmarker::read( esm_InStream& inA ):\nInvalid "
                                         "detector object (ebs_FloatArr)"));
  // From 102 on the collection is taken as it stands: read does not check the detector's class,
  // which is left to inProcess.
  const std::string s102 = old("1.02", two, false);
  vfr_VdeLandmarker kept;
  esm_InMemStream in2(s102.data(), static_cast<int32>(s102.size()), esm_IO_ASCII);
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { kept.read(in2); }));
  EXPECT_NE(nullptr, dynamic_cast<const ebs_ObjectArr*>(kept.detectorE.get()));
  // 104 is the first version with the pose estimator line, so that line stays and only the depth
  // line is missing.
  const std::string s104 = old("1.04", two, true);
  vfr_VdeLandmarker four;
  esm_InMemStream in3(s104.data(), static_cast<int32>(s104.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", fa_test::errorOf([&] { four.read(in3); }));

  // Copies clone their references.
  vfr_VdeLandmarker source;
  source.detectorE.assign(vde_LocalDetectorSequence());
  vfr_VdeLandmarker copy(source);
  EXPECT_NE(source.detectorE.get(), copy.detectorE.get());
}

}  // namespace
