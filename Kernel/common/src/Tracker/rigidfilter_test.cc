// The rigid filters: the worked fits (scale, shift, roll in both
// conventions), restart and predict, the noise factor handed on, group-0
// nodes, the refused mirrored fits, an output that is also the input, the
// stored forms with the older binary version word, the class checks and the
// order of the virtual slots.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Kernel/common/src/Tracker/range.h"
#include "Kernel/common/src/Tracker/rigidfilter.h"
#include "Kernel/common/src/Tracker/scalarfilter.h"
#include "Kernel/common/src/Tracker/testing/tr_test_util.h"
#include "testing/vtable_slot.h"

namespace {

using vtr_test::err;
using vtr_test::errorOf;
using vtr_test::formOf;
using vtr_test::graphOf;
using vtr_test::readFrom;

// Records what it is fed and passes it through.
class Recorder : public vtr_ScalarFilter {
 public:
  const ebs_ClassId& classId() const override { return vtr_classIdOf(vtr_CID_KalmanScalarFilter); }
  void reset() override { ++resets; }
  float process(double, float valueA) override { return valueA; }
  float process(double timeA, float valueA, float noiseFactorA) override {
    values.push_back(valueA);
    factors.push_back(noiseFactorA);
    (void)timeA;
    return valueA;
  }
  float predict(double timeA) const override { return static_cast<float>(timeA); }
  int resets = 0;
  std::vector<float> values, factors;
};

egp_SpatialGraph reference() {
  return graphOf({{-10, -8, 2}, {12, -6, -1}, {0, 10, 4}, {-4, 3, -5}, {6, 2, 0}, {1, -1, 7}});
}

// The reference scaled by s and turned by degA about z around its centre,
// the centre then at (cx, cy, cz).
egp_SpatialGraph moved(float sA, double degA, float cxA, float cyA, float czA) {
  egp_SpatialGraph g = reference();
  ets_Float3DVec c = g.centerOfGravity(ebs_BitField(0xffffffffu));
  double a = degA * M_PI / 180.0;
  for (int32 i = 0; i < g.numberOfNodes(); ++i) {
    ets_Float3DVec& p = g.node(i).position;
    double x = p.x - c.x, y = p.y - c.y, z = p.z - c.z;
    p = ets_Float3DVec(static_cast<float>(sA * (std::cos(a) * x - std::sin(a) * y) + cxA),
                       static_cast<float>(sA * (std::sin(a) * x + std::cos(a) * y) + cyA),
                       static_cast<float>(sA * z + czA));
  }
  return g;
}

template <class Filter>
Filter withReference() {
  Filter filter;
  filter.refGraphE.assign(reference());
  return filter;
}

class RigidFilter : public vtr_test::TrackerTest {};

TEST_F(RigidFilter, WorkedFits) {
  vtr_RigidFilter rigid = withReference<vtr_RigidFilter>();
  egp_SpatialGraph out;
  EXPECT_EQ(0.75f, rigid.process(0.75f, 0.0, moved(2, 0, 10, 20, 5), out));
  const float* pose = rigid.pose();
  EXPECT_NEAR(10, pose[0], 1e-4);
  EXPECT_NEAR(20, pose[1], 1e-4);
  EXPECT_NEAR(0.69245, pose[2], 1e-5);
  for (int k = 3; k < 6; ++k) EXPECT_NEAR(0, pose[k], 1e-3);
  egp_SpatialGraph want = reference();
  ets_Float3DVec c = want.centerOfGravity(ebs_BitField(0xffffffffu));
  for (int32 i = 0; i < out.numberOfNodes(); ++i) {
    const ets_Float3DVec& p = want.node(i).position;
    EXPECT_NEAR(1.99861 * (p.x - c.x) + 10, out.node(i).position.x, 2e-3);
    EXPECT_NEAR(1.99861 * (p.y - c.y) + 20, out.node(i).position.y, 2e-3);
    EXPECT_NEAR(1.99861 * (p.z - c.z), out.node(i).position.z, 2e-3);
  }

  vtr_RigidPlanarFilter planar = withReference<vtr_RigidPlanarFilter>();
  planar.process(1.0f, 0.0, moved(2, 0, 10, 20, 5), out);
  EXPECT_NEAR(0.693147, planar.pose()[2], 1e-5);
  for (int32 i = 0; i < out.numberOfNodes(); ++i) {
    EXPECT_NEAR(2 * (want.node(i).position.z - c.z), out.node(i).position.z, 1e-3);
  }
  planar.reset();
  planar.process(1.0f, 1.0, moved(1, 30, 0, 0, 0), out);
  EXPECT_NEAR(0.5235988, planar.pose()[3], 1e-5);
  rigid.reset();
  rigid.process(1.0f, 1.0, moved(1, 30, 0, 0, 0), out);
  EXPECT_NEAR(0, rigid.pose()[3], 1e-3);
  EXPECT_NEAR(0, rigid.pose()[4], 1e-3);
  EXPECT_NEAR(30, rigid.pose()[5], 1e-3);
}

TEST_F(RigidFilter, MissingReferenceAndFreshPredict) {
  vtr_RigidFilter empty;
  vtr_RigidPlanarFilter emptyPlanar;
  egp_SpatialGraph out = graphOf({{1, 2, 3}});
  egp_SpatialGraph in = reference();
  struct Case {
    std::function<void()> call;
    const char* signature;
  };
  const Case cases[] = {
      {[&] { empty.process(1, 0, in, out); },
       "float vtr_RigidFilter::process( float confidenceA, double timeStampA, const egp_SpatialGraph& inGraphA, "
       "egp_SpatialGraph& outGraphA ) const"},
      {[&] { empty.predict(0, out); }, "float vtr_RigidFilter::predict( double timeA, egp_SpatialGraph& outGraphA ) const"},
      {[&] { emptyPlanar.process(1, 0, in, out); },
       "float vtr_RigidPlanarFilter::process( float confidenceA, double timeStampA, const egp_SpatialGraph& "
       "inGraphA, egp_SpatialGraph& outGraphA ) const"},
      {[&] { emptyPlanar.predict(0, out); },
       "float vtr_RigidPlanarFilter::predict( double timeA, egp_SpatialGraph& outGraphA ) const"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(err(std::string(c.signature) + ":\nreference graph missing"), errorOf(c.call));
    EXPECT_EQ(1, out.numberOfNodes());
  }
  vtr_RigidFilter fresh = withReference<vtr_RigidFilter>();
  EXPECT_EQ(0.0f, fresh.predict(5.0, out));
  ets_Float3DVec c = out.centerOfGravity(ebs_BitField(0xffffffffu));
  EXPECT_NEAR(0, std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z), 1e-5);
}

TEST_F(RigidFilter, ScalarFiltersRestartAndTakeTheNoiseFactor) {
  vtr_RigidFilter rigid = withReference<vtr_RigidFilter>();
  Recorder* x = new Recorder;
  rigid.xFilterE.ptr().adopt(x);
  rigid.smoothness(0.1f);
  egp_SpatialGraph out;
  for (float conf : {0.5f, 0.0f, -1.0f, std::nanf("")}) rigid.process(conf, 1.0, moved(1, 0, 3, 4, 0), out);
  EXPECT_EQ(1, x->resets);
  ASSERT_EQ(4u, x->factors.size());
  EXPECT_FLOAT_EQ(0.2f, x->factors[0]);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(0.1f, x->factors[k]);
  // predict takes the filter's prediction (the time, here) for x and the
  // stored pose for the rest; it changes nothing.
  EXPECT_TRUE(std::isnan(rigid.predict(7.0, out)));  // the last confidence passed in
  ets_Float3DVec c = out.centerOfGravity(ebs_BitField(0xffffffffu));
  EXPECT_NEAR(7.0, c.x, 1e-4);
  EXPECT_NEAR(4.0, c.y, 1e-4);
  rigid.reset();
  EXPECT_EQ(0.0f, rigid.predict(7.0, out));
  EXPECT_EQ(4u, x->values.size());
  // Assignment clones the parameters and keeps the run state.
  vtr_RigidFilter running = withReference<vtr_RigidFilter>();
  running.process(1.0f, 0.0, reference(), out);
  vtr_RigidFilter source = withReference<vtr_RigidFilter>();
  source.xFilterE.assign(vtr_KalmanScalarFilter());
  running = static_cast<const ebs_Object&>(source);
  EXPECT_FALSE(running.restarting());
  EXPECT_EQ(1.0f, running.lastConfidence());
  EXPECT_NE(source.xFilterE.get(), running.xFilterE.get());
  EXPECT_TRUE(vtr_RigidFilter(source).restarting());
}

TEST_F(RigidFilter, GroupZeroNodesStayAndMirroredFitsAreNotFed) {
  egp_SpatialGraph ref = graphOf({{-10, -8, 0}, {12, -6, 0}, {0, 10, 0}, {50, 50, 1, 0}});
  vtr_RigidPlanarFilter planar;
  planar.refGraphE.assign(ref);
  Recorder* scale = new Recorder;
  planar.scaleFilterE.ptr().adopt(scale);
  egp_SpatialGraph in = graphOf({{-5, -4, 0}, {17, -2, 0}, {5, 14, 0}, {0, 0, 0}});
  egp_SpatialGraph out;
  planar.process(1.0f, 0.0, in, out);
  EXPECT_EQ(50.0f, out.node(3).position.x);
  EXPECT_EQ(1.0f, out.node(3).position.z);
  EXPECT_FALSE(planar.restarting());

  // A measurement collapsed to a point has no log scale: not fed; the
  // output is the pose predicted to the time stamp.
  egp_SpatialGraph point = graphOf({{3, 3, 0}, {3, 3, 0}, {3, 3, 0}, {3, 3, 0}});
  egp_SpatialGraph predicted;
  planar.predict(2.0, predicted);
  EXPECT_EQ(0.5f, planar.process(0.5f, 2.0, point, out));
  EXPECT_EQ(1u, scale->values.size());
  for (int32 i = 0; i < out.numberOfNodes(); ++i) EXPECT_EQ(predicted.node(i).position.x, out.node(i).position.x);
  // The 3-D fit may mirror: that is refused the same way.
  // (Four common nodes off one plane: three could be turned over instead.)
  egp_SpatialGraph ref3 = graphOf({{-10, -8, 1}, {12, -6, -2}, {0, 10, 3}, {2, 1, 8}, {50, 50, 1, 0}});
  egp_SpatialGraph mirrored = graphOf({{10, -8, 1}, {-12, -6, -2}, {0, 10, 3}, {-2, 1, 8}, {0, 0, 0}});
  vtr_RigidFilter rigid;
  rigid.refGraphE.assign(ref3);
  rigid.process(1.0f, 0.0, mirrored, out);
  EXPECT_TRUE(rigid.restarting());  // nothing measured: the centred reference
  EXPECT_NEAR(-11, out.node(0).position.x, 1e-4);

  // The output may be the input: measured before it is overwritten.
  egp_SpatialGraph same = in;
  planar.reset();
  planar.process(1.0f, 3.0, same, same);
  planar.reset();
  planar.process(1.0f, 3.0, in, out);
  for (int32 i = 0; i < 3; ++i) EXPECT_EQ(out.node(i).position.x, same.node(i).position.x);
}

TEST_F(RigidFilter, StoredForms) {
  vtr_RigidFilter rigid = withReference<vtr_RigidFilter>();
  vtr_KalmanScalarFilter kalman;
  kalman.r = 2;
  rigid.xFilterE.assign(kalman);
  rigid.smoothnessE = 0.1f;
  std::string text = formOf(rigid);
  EXPECT_EQ(0u, text.find("vtr_RigidFilter 1.01\nref graph =    ebs_ObjectRef to egp_SpatialGraph"));
  EXPECT_NE(std::string::npos, text.find("\ntilt filter =  ebs_ObjectRef to NULL \nsmoothness = 0.1\n"));
  // Binary 1.00 carries a second version word.
  std::string binary = formOf(rigid, esm_IO_BINARY);
  std::string old = binary.substr(0, 6) + std::string("\x64\0\0\0\x64\0\0\0", 8) + binary.substr(10);
  vtr_RigidFilter back;
  readFrom(back, old, esm_IO_BINARY);
  EXPECT_EQ(0.1f, back.smoothnessE);
  EXPECT_FALSE(back.xFilterE.isNull());
  EXPECT_EQ(binary, formOf(back, esm_IO_BINARY));
  // Only 1.00 does: 0.99 has one word.
  vtr_RigidFilter older;
  readFrom(older, binary.substr(0, 6) + std::string("\x63\0\0\0", 4) + binary.substr(10), esm_IO_BINARY);
  EXPECT_EQ(binary, formOf(older, esm_IO_BINARY));
  std::string newer = binary.substr(0, 6) + std::string("\x64\0\0\0\x66\0\0\0", 8) + binary.substr(10);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(back, newer, esm_IO_BINARY); }).find("is newer than"));
  // Text 1.00 reads as 1.01.
  std::string text100 = text;
  text100.replace(16, 4, "1.00");
  readFrom(back, text100);
  EXPECT_EQ(0.1f, back.smoothnessE);

  // A reference of another family is taken as stored, in both forms; the
  // filter refuses it where it uses it: a scalar filter with that base's
  // conversion text, the reference graph with the graph's.
  struct Foreign {
    const char* name;
    std::function<void(vtr_RigidFilter&)> spoil;
    std::string error;
  };
  const Foreign foreign[] = {
      {"x filter", [](vtr_RigidFilter& f) { f.xFilterE.assign(vtr_Range()); },
       vtr_test::refused("vtr_ScalarFilter", "vtr_Range")},
      {"ref graph", [](vtr_RigidFilter& f) { f.refGraphE.assign(vtr_Range()); },
       err("ebs_Object& egp_RawGraph::operator=( const ebs_Object& objectA ) : cannot convert class 'vtr_Range&' "
           "into 'egp_RawGraph&'")},
  };
  for (const Foreign& row : foreign) {
    vtr_RigidFilter stored = withReference<vtr_RigidFilter>();
    row.spoil(stored);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(testing::Message() << row.name << " " << type);
      vtr_RigidFilter fromStore;
      ASSERT_EQ("(no error)", errorOf([&] { readFrom(fromStore, formOf(stored, type), type); }));
      egp_SpatialGraph out;
      EXPECT_EQ(row.error, errorOf([&] { fromStore.process(1.0f, 0.0, reference(), out); }));
    }
  }

  vtr_RigidPlanarFilter planar = withReference<vtr_RigidPlanarFilter>();
  EXPECT_EQ(0u, formOf(planar).find("vtr_RigidPlanarFilter 1.00\nref graph =    "));
  EXPECT_EQ(std::string::npos, formOf(planar).find("pan filter"));
  auto same = [](const ebs_Object& aA, const ebs_Object& bA) { return aA == bA; };
  EXPECT_TRUE(same(rigid, planar));
  EXPECT_EQ(err("ebs_Object& vtr_RigidPlanarFilter::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vtr_RigidFilter&' into 'vtr_RigidPlanarFilter&'"),
            errorOf([&] { planar = static_cast<const ebs_Object&>(rigid); }));
}

// The scalar filters are public members: an object of another family put
// there after the read is refused where it is used, with the family's
// conversion error.
TEST_F(RigidFilter, ForeignScalarFiltersAreRefusedAtUse) {
  vtr_RigidFilter filter = withReference<vtr_RigidFilter>();
  filter.xFilterE.assign(vtr_Range());
  egp_SpatialGraph out;
  EXPECT_EQ(vtr_test::refused("vtr_ScalarFilter", "vtr_Range"),
            errorOf([&] { filter.process(1.0f, 0.0, reference(), out); }));
}

// Trackers built elsewhere call the filters through their slots: after the
// object root's twelve, the filter family's five (its assignment, reset,
// process, predict, smoothness), then the typed assignment; nothing shared
// by the two filters lies between.
// A scale filter whose output is a log scale of 100: a scale past float.
class FarScale : public Recorder {
 public:
  float process(double, float, float) override { return 100.0f; }
};

bool allFinite(const egp_SpatialGraph& gA) {
  for (int32 i = 0; i < gA.numberOfNodes(); ++i) {
    const ets_Float3DVec& p = gA.node(i).position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  }
  return true;
}

// A filtered or predicted log scale whose exponential overflows made every
// output position NaN (inf times a zero rotation element): a prediction then
// gives 0 and the centred reference, a frame its measured pose.
template <class Filter>
void farScales() {
  egp_SpatialGraph out;
  Filter predicting = withReference<Filter>();
  predicting.scaleFilterE.ptr().adopt(new Recorder);  // predicts the time: 100
  predicting.process(1.0f, 0.0, moved(2, 0, 10, 20, 0), out);
  EXPECT_EQ(0.0f, predicting.predict(100.0, out));
  EXPECT_TRUE(allFinite(out));
  ets_Float3DVec c = out.centerOfGravity(ebs_BitField(0xffffffffu));
  EXPECT_NEAR(0.0, c.x, 1e-4);
  Filter filtering = withReference<Filter>();
  filtering.scaleFilterE.ptr().adopt(new FarScale);
  EXPECT_EQ(1.0f, filtering.process(1.0f, 0.0, moved(2, 0, 10, 20, 0), out));
  EXPECT_TRUE(allFinite(out));
  c = out.centerOfGravity(ebs_BitField(0xffffffffu));
  EXPECT_NEAR(10.0, c.x, 1e-3);
}

TEST_F(RigidFilter, ScalesPastFloat) {
  farScales<vtr_RigidFilter>();
  farScales<vtr_RigidPlanarFilter>();
}

TEST(RigidFilterSlots, NewOperationsFollowTheBaseOperations) {
  using FamilyAssign = vtr_Filter& (vtr_RigidFilter::*)(const vtr_Filter&);
  EXPECT_EQ(12, VtableSlotOf(static_cast<FamilyAssign>(&vtr_RigidFilter::operator=)));
  EXPECT_EQ(13, VtableSlotOf(&vtr_RigidFilter::reset));
  EXPECT_EQ(14, VtableSlotOf(&vtr_RigidFilter::process));
  EXPECT_EQ(15, VtableSlotOf(&vtr_RigidFilter::predict));
  EXPECT_EQ(16, VtableSlotOf(&vtr_RigidFilter::smoothness));
  EXPECT_EQ(17, VtableSlotOf(static_cast<vtr_RigidFilter& (vtr_RigidFilter::*)(const vtr_RigidFilter&)>(
                    &vtr_RigidFilter::operator=)));
  EXPECT_EQ(17, VtableSlotOf(static_cast<vtr_RigidPlanarFilter& (vtr_RigidPlanarFilter::*)(
                    const vtr_RigidPlanarFilter&)>(&vtr_RigidPlanarFilter::operator=)));
}

}  // namespace
