// The tracking library's table, factory, init and plain similarity, and the
// four component interfaces through minimal derived test classes.
#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tracker/interfaces.h"
#include "Kernel/common/src/Tracker/testing/tr_test_util.h"
#include "Kernel/common/src/Tracker/trackerlib.h"

namespace {

using vtr_test::err;
using vtr_test::errorOf;
using vtr_test::graphOf;

// The suite takes its name from this class, so these tests can be filtered apart from the
// Interfaces tests while both share one base fixture.
class TrackerLib : public vtr_test::TrackerTest {};

TEST_F(TrackerLib, TableAndRefusals) {
  ASSERT_EQ(16, vtr_classCount());
  // The lookup uses the low twelve bits as the table position, so this ties each row to its id;
  // two swapped rows would fail here.
  for (uint32 k = 0; k < 16; ++k) EXPECT_EQ(0x429000u + k, vtr_classIdOf(0x429000u + k).number);
  EXPECT_STREQ("vtr_NoClass", vtr_classIdOf(vtr_CID_NoClass).baseName);
  EXPECT_STREQ("vde_Tracker", vtr_classIdOf(vtr_CID_MultiTracker).baseName);
  const char* disabled = "ebs_Object* vtr_create( uint32 classIdA ): creation of class '%s' is disabled or not "
                         "implemented";
  char text[200];
  struct Case {
    uint32 id;
    const char* name;
  };
  // The last case carries another library's id. 0x41c00e - 0x429000 wraps to a huge unsigned
  // number and misses the table range, then the low bits 0x00e pick row 14. The refusal therefore
  // names vtr_StdTrack, although that class can be created by its own id.
  for (const Case& c : {Case{0x429008, "vtr_Corrector"}, Case{0x42900c, "vtr_Track"}, Case{0x429000, "vtr_NoClass"},
                        Case{0x429001, "vtr_Flow"}, Case{0x429002, "vtr_Filter"}, Case{0x429004, "vtr_ScalarFilter"},
                        Case{0x429009, "vtr_Revisor"}, Case{0x41c00e, "vtr_StdTrack"}}) {
    snprintf(text, sizeof text, disabled, c.name);
    // The delete matters only if a call wrongly succeeds: the object is then freed and the
    // comparison fails.
    EXPECT_EQ(err(text), errorOf([&] { delete vtr_create(c.id); })) << std::hex << c.id;
  }
  // The first id past the table: 0x429010 is 4362256 in decimal, and its position 16 is no longer
  // below the count of 16, so no class name can be given.
  EXPECT_EQ(err("ebs_Object* vtr_create( uint32 classIdA ): cannot create class of type number '4362256' class is "
                "not registred"),
            errorOf([] { delete vtr_create(0x429010); }));
}

// After the first call in the process vtr_init returns at its flag, so the repeated call must
// leave the table usable. The base classes asked for are given by name alone, and vde_Tracker
// comes from another library, which vtr_init initialises before this one.
TEST_F(TrackerLib, InitIsOnceAndRegistersTheTable) {
  vtr_init();
  vtr_init();
  const ebs_ClassId& flow = vtr_classIdOf(vtr_CID_Flow);
  EXPECT_TRUE(flow.isA(ebs_ClassId("ebs_Object")));
  EXPECT_TRUE(vtr_classIdOf(vtr_CID_StdTracker).isA(ebs_ClassId("vde_Tracker")));
}

TEST_F(TrackerLib, PlainSimilarity) {
  egp_SpatialGraph empty;
  EXPECT_EQ(0.0f, vtr_plainSim(empty, empty));
  egp_SpatialGraph three = graphOf({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}});
  egp_SpatialGraph four = graphOf({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {1, 1, 0}});
  const std::string sizes = err(
      "float vtr_plainSim( const egp_SpatialGraph& g1A, const egp_SpatialGraph& g2A ):\ngraphs differ in size");
  // Sizes are compared before the test for empty graphs, so an empty graph against three nodes
  // raises too and does not return 0.
  EXPECT_EQ(sizes, errorOf([&] { vtr_plainSim(three, four); }));
  EXPECT_EQ(sizes, errorOf([&] { vtr_plainSim(empty, three); }));
  // With no distance between pairs the result is m / (0 + m), exactly 1, so no tolerance is
  // needed.
  EXPECT_EQ(1.0f, vtr_plainSim(three, three));
  // Two nodes on one spot have neither spread nor distance. The denominator is 0, and the function
  // must return 0 instead of dividing 0 by 0.
  egp_SpatialGraph point = graphOf({{2, 2, 0}, {2, 2, 0}});
  EXPECT_EQ(0.0f, vtr_plainSim(point, point));

  // A shifted copy: s / (s + |t|), s the rms spread about the centre; z
  // plays no part.
  egp_SpatialGraph shifted = graphOf({{3, 4, 9}, {7, 4, 9}, {3, 7, 9}});
  // The centre of the three nodes is (4/3, 1). The squared distances from it add up to 16.67, so s
  // = sqrt(16.67 / 3) = 2.357. The shift (3, 4) has length 5, which gives 2.357 / 7.357 = 0.320.
  double cx = 4.0 / 3, cy = 1.0;
  double s = std::sqrt(((cx * cx + cy * cy) + ((4 - cx) * (4 - cx) + cy * cy) + (cx * cx + 4.0)) / 3);
  EXPECT_NEAR(s / (s + 5.0), vtr_plainSim(three, shifted), 1e-6);
  // No group bit set: spreads from the origin (node 0 at the origin counts
  // nothing, the others their full length).
  egp_SpatialGraph ungrouped = graphOf({{0, 0, 0, 0}, {4, 0, 0, 0}, {0, 3, 0, 0}});
  egp_SpatialGraph ungroupedShift = graphOf({{1, 0, 0, 0}, {5, 0, 0, 0}, {1, 3, 0, 0}});
  // Measured from the origin, a shift changes the spread: s1 = sqrt(25 / 3) = 2.887 and s2 =
  // sqrt(36 / 3) = 3.464. The smaller one counts, giving 2.887 / 3.887 = 0.743; taking s2 would
  // give 0.776.
  double s1 = std::sqrt((16.0 + 9.0) / 3), s2 = std::sqrt((1.0 + 25.0 + 10.0) / 3);
  EXPECT_NEAR(s1 / (s1 + 1.0), vtr_plainSim(ungrouped, ungroupedShift), 1e-6);
  // Guards the expected value above, which holds only while s1 is the smaller spread.
  EXPECT_LT(s1, s2);

  // Finite positions whose squared spreads overflow single precision: the
  // result stays the finite ratio, not NaN.
  egp_SpatialGraph far = graphOf({{0, 0, 0}, {4e20f, 0, 0}, {0, 3e20f, 0}});
  egp_SpatialGraph farShifted = graphOf({{3e20f, 4e20f, 0}, {7e20f, 4e20f, 0}, {3e20f, 7e20f, 0}});
  struct Far {
    const egp_SpatialGraph& other;
    double expected;
  };
  for (const Far& c : {Far{far, 1.0}, Far{farShifted, s / (s + 5.0)}}) {
    EXPECT_NEAR(c.expected, vtr_plainSim(far, c.other), 1e-6) << c.expected;
  }
}

// ---- the interfaces ----

// A track that replaces nothing; it names itself by the standard track's
// record, as a derived class does.
class BareTrack : public vtr_Track {
 public:
  // The refusals of the base operations contain the name from this record, which is why the tests
  // expect vtr_StdTrack and not the name of this class.
  const ebs_ClassId& classId() const override { return vtr_classIdOf(vtr_CID_StdTrack); }
};

class BareFlow : public vtr_Flow {
 public:
  // Has to be written out, because declaring the constructor below suppresses the implicit default
  // one.
  BareFlow() {}
  // Hands the object to the base constructor, which lets the tests reach its class check.
  explicit BareFlow(const ebs_Object& objectA) : vtr_Flow(objectA) {}
  // A borrowed record: messages about a BareFlow as source name vtr_GaborFlow.
  const ebs_ClassId& classId() const override { return vtr_classIdOf(vtr_CID_GaborFlow); }
  void init(const eim_Image&, const egp_SpatialGraph&) const override {}
  float process(const eim_Image&, egp_SpatialGraph&) const override { return 1.0f; }
};

class BareFilter : public vtr_Filter {
 public:
  BareFilter() {}
  explicit BareFilter(const ebs_Object& objectA) : vtr_Filter(objectA) {}
  const ebs_ClassId& classId() const override { return vtr_classIdOf(vtr_CID_RigidFilter); }
  // Passes the confidence through and leaves the output graph untouched; the tests need only a
  // class that can be instantiated.
  float process(float c, double, const egp_SpatialGraph&, egp_SpatialGraph&) const override { return c; }
  float predict(double, egp_SpatialGraph&) const override { return 0.0f; }
};

class BareRevisor : public vtr_Revisor {
 public:
  BareRevisor() {}
  explicit BareRevisor(const ebs_Object& objectA) : vtr_Revisor(objectA) {}
  const ebs_ClassId& classId() const override { return vtr_classIdOf(vtr_CID_ScanRevisor); }
  float process(const eim_Image&, const egp_SpatialGraph&, egp_SpatialGraph&) const override { return 0.0f; }
};

class Interfaces : public vtr_test::TrackerTest {};

TEST_F(Interfaces, TrackOperationsNameTheDerivedClass) {
  BareTrack track;
  // Empty arguments and a null detector are enough, since each operation is expected to refuse.
  eim_ByteImage image;
  egp_SpatialGraph graph;
  const char* tail = ":\nfunction is not implemented in vtr_StdTrack";
  struct Case {
    const char* signature;
    // The lambdas hold the locals above by reference, so track, image and graph must outlive the
    // table.
    std::function<void()> call;
  };
  const Case cases[] = {
      {"const egp_SpatialGraph& vtr_Track::graph() const", [&] { track.graph(); }},
      {"float vtr_Track::confidence() const", [&] { track.confidence(); }},
      {"int32 vtr_Track::trackId() const", [&] { track.trackId(); }},
      {"vde_TrackInfo vtr_Track::trackInfo() const", [&] { track.trackInfo(); }},
      {"void vtr_Track::quality( float qualityA )", [&] { track.quality(0.5f); }},
      {"void vtr_Track::smoothness( float smoothnessA )", [&] { track.smoothness(0.5f); }},
      {"void vtr_Track::init( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA, "
       "float confidenceA, double timeA, int32 idA )",
       [&] { track.init(nullptr, image, graph, 1.0f, 0.0, 0); }},
      {"float vtr_Track::process( const eim_Image& imageA, double timeA )", [&] { track.process(image, 0.0); }},
      {"void vtr_Track::inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA, double "
       "timeA )",
       [&] { track.inject(image, graph, 1.0f, 0.0); }},
  };
  for (const Case& c : cases) EXPECT_EQ(err(std::string(c.signature) + tail), errorOf(c.call));
}

TEST_F(Interfaces, FamiliesCompareAndAssignByClassOnly) {
  BareFlow flow1, flow2;
  BareFilter filter;
  BareRevisor revisor;
  BareTrack track;
  // Takes both sides as ebs_Object, so that objects of different families can be compared at all.
  auto same = [](const ebs_Object& aA, const ebs_Object& bA) { return aA == bA; };
  // Two separate objects of one class count as equal; the pairs of different classes below must
  // not, and flow against filter is tried in both orders.
  EXPECT_TRUE(same(flow1, flow2));
  EXPECT_FALSE(same(flow1, filter));
  EXPECT_FALSE(same(filter, flow1));
  EXPECT_TRUE(same(revisor, revisor));
  EXPECT_FALSE(same(track, revisor));

  struct Case {
    std::function<void()> assign;
    const char* own;
    const char* source;
  };
  // The qualified name is needed because the assignment operator implicitly declared in each
  // derived class hides the base's. It also calls exactly that family's version, and the cast
  // selects the overload for a general object. own is thus the family, source the name in the
  // source's borrowed record.
  const Case cases[] = {
      {[&] { static_cast<vtr_Filter&>(filter).vtr_Filter::operator=(static_cast<const ebs_Object&>(flow1)); },
       "vtr_Filter", "vtr_GaborFlow"},
      {[&] { flow1.vtr_Flow::operator=(static_cast<const ebs_Object&>(filter)); }, "vtr_Flow", "vtr_RigidFilter"},
      {[&] { revisor.vtr_Revisor::operator=(static_cast<const ebs_Object&>(track)); }, "vtr_Revisor",
       "vtr_StdTrack"},
      {[&] { track.vtr_Track::operator=(static_cast<const ebs_Object&>(revisor)); }, "vtr_Track",
       "vtr_ScanRevisor"},
      // Construction from an object goes through the same checked assignment.
      {[&] { BareFlow made{static_cast<const ebs_Object&>(filter)}; }, "vtr_Flow", "vtr_RigidFilter"},
      {[&] { BareFilter made{static_cast<const ebs_Object&>(flow1)}; }, "vtr_Filter", "vtr_GaborFlow"},
      {[&] { BareRevisor made{static_cast<const ebs_Object&>(track)}; }, "vtr_Revisor", "vtr_StdTrack"},
      {[&] { vtr_Track made{static_cast<const ebs_Object&>(revisor)}; }, "vtr_Track", "vtr_ScanRevisor"},
  };
  for (const Case& c : cases) {
    char text[200];
    // own fills the first and the last place, source the middle one: assigning flow1 to filter
    // must report that 'vtr_GaborFlow&' cannot be converted into 'vtr_Filter&'.
    snprintf(text, sizeof text,
             "ebs_Object& %s::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'", c.own,
             c.source, c.own);
    EXPECT_EQ(err(text), errorOf(c.assign));
  }
  BareFilter other;
  // Within one family the assignment succeeds and returns the target itself, so the addresses must
  // match.
  EXPECT_EQ(&filter, &filter.vtr_Filter::operator=(static_cast<const ebs_Object&>(other)));

  // The counterpart of the refused constructions: a source of the same family must pass the check
  // in all four classes.
  EXPECT_EQ("(no error)", errorOf([&] {
              BareFlow fromFlow{static_cast<const ebs_Object&>(flow2)};
              BareFilter fromFilter{static_cast<const ebs_Object&>(other)};
              BareRevisor fromRevisor{static_cast<const ebs_Object&>(revisor)};
              vtr_Track fromTrack{static_cast<const ebs_Object&>(track)};
            }));
}

TEST_F(Interfaces, BaseDefaultsDoNothing) {
  BareRevisor revisor;
  EXPECT_FALSE(revisor.usesDetector());
  EXPECT_FALSE(revisor.needsDetector());
  // Any non-null address will do. It is never a real detector, so the cast holds only as long as
  // the base setters do not follow the pointer.
  int dummy = 0;
  revisor.detector(reinterpret_cast<vde_Detector*>(&dummy));
  revisor.setDetector(reinterpret_cast<vde_Detector*>(&dummy));
  // Still null after both setters, which shows that the base stores nothing.
  EXPECT_EQ(nullptr, revisor.detector());
  // False for a plausible and for a negative value alike: the base neither takes a sensitivity nor
  // raises over its range.
  EXPECT_FALSE(revisor.setSensitivity(0.5f));
  EXPECT_FALSE(revisor.setSensitivity(-1.0f));
  BareFilter filter;
  // These return nothing to compare; the test passes if neither call raises.
  filter.reset();
  filter.smoothness(0.3f);
}

}  // namespace
