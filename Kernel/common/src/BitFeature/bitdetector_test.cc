// The detector bases: class checks of their assignments, equality by class,
// and the "not implemented" answers of what a derived detector leaves out
// (the region forms of the detection library included: they would forward
// to each other).
#include <gtest/gtest.h>

#include "Kernel/common/src/BitFeature/bitdetector.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "testing/vtable_slot.h"

namespace {

using vbf_test::err;
using vbf_test::errorOf;

// Overrides just what it needs to be instantiable. Both process forms and classId() stay with the
// base, which is why the errors expected below name vbf_Detector and not this class.
class BareDetector : public vbf_Detector {
 public:
  int32 patchWidth() const override { return 4; }
  int32 patchHeight() const override { return 5; }
  const egp_SpatialGraph& refGraph() const override { return graph_; }
  void setRange(float, float) override {}

 private:
  // A member because refGraph() returns a reference, which has to outlive the call.
  egp_SpatialGraph graph_;
};

// Derives from vde_Detector directly, so it is a detector but no vbf_Detector: the source that the
// class check has to refuse.
class OtherDetector : public vde_Detector {
 public:
  int32 patchWidth() const override { return 1; }
  int32 patchHeight() const override { return 1; }
};

class BareLocal : public vbf_LocalDetector {
 public:
  float process(const eim_ByteImage&, const egp_SpatialGraph&, egp_SpatialGraph&) const override { return 0.5f; }
};

class BitDetectorTest : public vbf_test::BitFeatureTest {};

// Runs the detector base first, then the local base, comparing whole error texts except for the
// region form.
TEST_F(BitDetectorTest, BasesCheckClassesAndAnswerNotImplemented) {
  BareDetector a, b;
  BareLocal local;
  OtherDetector other;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(other));
  // Assigning through the root type reaches the virtual untyped operator. A plain a = b would use
  // the assignment the compiler generates for BareDetector and skip the class check.
  ebs_Object& target = a;
  ebs_Object& localTarget = local;
  EXPECT_TRUE(a.isA(ebs_classId("vde_Detector")));
  EXPECT_NO_THROW(target = static_cast<const ebs_Object&>(b));
  // The source is reported as vde_Detector because OtherDetector has no classId() of its own.
  EXPECT_EQ(err("ebs_Object& vbf_Detector::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vde_Detector&' into 'vbf_Detector&'"),
            errorOf([&] { target = static_cast<const ebs_Object&>(other); }));
  eim_ByteImage image(8, 8);
  ets_Float3DVecArr uls, out;
  ebs_FloatArr act;
  EXPECT_EQ(err("int32 vbf_Detector::process( const eim_ByteImage& imageA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& "
                "actArrA ) const:\nFunction is not implemented in vbf_Detector"),
            errorOf([&] { a.process(image, uls, act); }));
  EXPECT_EQ(err("int32 vbf_Detector::process( const eim_ByteImage& imageA, const ets_Float3DVecArr& inUlsArrA, "
                "ets_Float3DVecArr& outUlsArrA, ebs_FloatArr& outActArrA ) const:\nFunction is not implemented in "
                "vbf_Detector"),
            errorOf([&] { a.process(image, uls, out, act); }));
  vde_DetInfoArr infos;
  // This text comes from the detection library, so only a fragment is matched, in its lower-case
  // spelling.
  EXPECT_NE(std::string::npos, errorOf([&] { a.process(image, infos); }).find("function is not implemented in"));

  EXPECT_TRUE(local == BareLocal());
  // Both are ebs_Object, but the right side is not a vbf_LocalDetector, so equality fails without
  // an error.
  EXPECT_FALSE(local == static_cast<const ebs_Object&>(a));
  EXPECT_EQ(err("const ebs_FloatArr& vbf_LocalDetector::actArr() const:\nFunction is not implemented"),
            errorOf([&] { local.actArr(); }));
  EXPECT_EQ(err("ebs_Object& vbf_LocalDetector::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vbf_Detector&' into 'vbf_LocalDetector&'"),
            errorOf([&] { localTarget = static_cast<const ebs_Object&>(a); }));
}

// Detectors built elsewhere call through these slots: after the detection
// library's thirty-one, the typed assignment, then the whole-image and the
// candidate process; the local base's three follow the object root's twelve.
TEST(BitDetectorSlots, NewOperationsFollowTheBaseOperations) {
  using Whole = int32 (vbf_Detector::*)(const eim_ByteImage&, ets_Float3DVecArr&, ebs_FloatArr&) const;
  using Candidates = int32 (vbf_Detector::*)(const eim_ByteImage&, const ets_Float3DVecArr&, ets_Float3DVecArr&,
                                             ebs_FloatArr&) const;
  // Slots count from 0: the thirty-one inherited ones take 0 to 30, so the first new one is 31.
  // The casts pick one overload of each name. Declaring another virtual ahead of these in the
  // header, or reordering them, would shift the numbers.
  EXPECT_EQ(31, VtableSlotOf(static_cast<vbf_Detector& (vbf_Detector::*)(const vbf_Detector&)>(
                    &vbf_Detector::operator=)));
  EXPECT_EQ(32, VtableSlotOf(static_cast<Whole>(&vbf_Detector::process)));
  EXPECT_EQ(33, VtableSlotOf(static_cast<Candidates>(&vbf_Detector::process)));
  // Twelve root slots take 0 to 11, so the local base begins at 12.
  EXPECT_EQ(12, VtableSlotOf(static_cast<vbf_LocalDetector& (vbf_LocalDetector::*)(const vbf_LocalDetector&)>(
                    &vbf_LocalDetector::operator=)));
  EXPECT_EQ(13, VtableSlotOf(&vbf_LocalDetector::actArr));
  // A pure virtual function takes up a slot like the others.
  EXPECT_EQ(14, VtableSlotOf(&vbf_LocalDetector::process));
}

}  // namespace
