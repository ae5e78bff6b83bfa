/*
 * Exercises the class tests of the two clustering bases through minimal concrete classes, since
 * the bases themselves are abstract. Each assignment or construction that may be refused runs in a
 * lambda under errorOf, which yields the thrown text or "(no error)", so accepted and refused
 * sources are compared in the same way. The concrete classes leave classId to their bases, which
 * is why the expected messages carry the base names.
 */
#include "Kernel/common/src/VisualCue/clustering.h"

#include <gtest/gtest.h>

#include <functional>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;

class ClusteringBases : public evc_test::VisualCueTest {};

// Stand-ins: every position selected in order, the answers fixed.
class AllClusterer : public evc_Clusterer {
 public:
  AllClusterer() {}
  // ert_RefCounted can be initialised here only because it is a virtual base, which the
  // most-derived class constructs itself. The class check happens in the evc_Clusterer
  // constructor.
  explicit AllClusterer(const ebs_Object& objectA) : ert_RefCounted(), evc_Clusterer(objectA) {}
  using evc_Clusterer::operator=;
  int32 createClusters(const ebs_ObjectCollection&, const evc_Relator&, ebs_IntArr&, float, int32) const override {
    return 0;
  }
  int32 assignClusters(const ebs_ObjectCollection&, const evc_Relator&, ebs_IntArr&, float) const override {
    return 0;
  }
  int32 selectCues(const ebs_ObjectCollection&, const evc_Relator&, int32 countA, ebs_IntArr& indexArrA) const override {
    // A negative or zero count gives an empty index array; a count of 3 gives 0, 1, 2. The cue
    // collection is ignored, so the count is not limited by its size.
    indexArrA.size(countA > 0 ? countA : 0);
    for (int32 i = 0; i < indexArrA.size(); ++i) indexArrA[i] = i;
    return indexArrA.size();
  }
};

class HalfRelator : public evc_ClusterRelator {
 public:
  HalfRelator() {}
  explicit HalfRelator(const ebs_Object& objectA) : ert_RefCounted(), evc_ClusterRelator(objectA) {}
  using evc_ClusterRelator::operator=;
  float compareClusters(const evc_Relator&, const ebs_ObjectCollection&, const ebs_ObjectCollection&) const override {
    return 0.5f;
  }
  float compareToCluster(const evc_Relator&, const evc_Cue&, const ebs_ObjectCollection&) const override {
    return 0.5f;
  }
};

TEST_F(ClusteringBases, EqualityAndClassTests) {
  AllClusterer a;
  AllClusterer b;
  HalfRelator r;
  evc_Relator relator;
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(relator));
  EXPECT_TRUE(r == static_cast<const ebs_Object&>(HalfRelator()));
  EXPECT_FALSE(r == static_cast<const ebs_Object&>(a));
  // The qualified call bypasses the virtual table and runs the base's version directly.
  EXPECT_EQ(errorOf([&] { r.evc_ClusterRelator::operator=(static_cast<const ebs_Object&>(a)); }),
            err("ebs_Object& evc_ClusterRelator::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_Clusterer&' into 'evc_ClusterRelator&'"));
  // This form needs the using declaration in AllClusterer: the implicit copy assignment would
  // otherwise hide the inherited overload that takes an ebs_Object.
  EXPECT_EQ(errorOf([&] { a = static_cast<const ebs_Object&>(relator); }),
            err("ebs_Object& evc_Clusterer::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_Relator&' into 'evc_Clusterer&'"));
  EXPECT_EQ(errorOf([&] { a = static_cast<const ebs_Object&>(b); }), "(no error)");
  // The later name reaches the same slot.
  ebs_IntArr indexes;
  // Three positions come back although the cue array is empty, which shows that the count and the
  // index array pass through selectRepresentatives unchanged.
  EXPECT_EQ(a.selectRepresentatives(ebs_ObjectArr(), relator, 3, indexes), 3);
  EXPECT_EQ(indexes[2], 2);
}

// The base part built from an object goes through the base's own class test.
TEST_F(ClusteringBases, ConstructionFromAnObjectTestsTheClass) {
  AllClusterer clusterer;
  HalfRelator clusterRelator;
  evc_Relator relator;
  struct Case {
    const char* what;
    // Construction is wrapped because a refused constructor throws and leaves no object to
    // inspect; only the error text can be compared.
    std::function<void()> construct;
    std::string error;
  };
  const Case cases[] = {
      {"clusterer from a clusterer", [&] { AllClusterer made(static_cast<const ebs_Object&>(clusterer)); },
       "(no error)"},
      {"clusterer from a relator", [&] { AllClusterer made(static_cast<const ebs_Object&>(relator)); },
       err("ebs_Object& evc_Clusterer::operator=( const ebs_Object& objectA ) : cannot convert class "
           "'evc_Relator&' into 'evc_Clusterer&'")},
      {"cluster relator from a cluster relator",
       [&] { HalfRelator made(static_cast<const ebs_Object&>(clusterRelator)); }, "(no error)"},
      {"cluster relator from a clusterer", [&] { HalfRelator made(static_cast<const ebs_Object&>(clusterer)); },
       err("ebs_Object& evc_ClusterRelator::operator=( const ebs_Object& objectA ) : cannot convert class "
           "'evc_Clusterer&' into 'evc_ClusterRelator&'")},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.construct), c.error) << c.what;
}

}  // namespace
