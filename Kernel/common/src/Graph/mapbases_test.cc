// The merger and spatial map bases through small concrete classes: the
// dispatch by input class, the refusals naming the concrete class, equality
// by family and the class-checked assignment.
#include "Kernel/common/src/Graph/mapbases.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/Graph/testing/graph_test_util.h"

namespace {

using egp_test::errorOf;

class MapBases : public egp_test::GraphTest {};

// A map that overrides only the spatial form: shifts every node by 1 in x.
class ShiftMap : public egp_SpatialMap {
 public:
  using egp_SpatialMap::map;
  void map(const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const override {
    outGraphA = inGraphA;
    outGraphA.translate(ets_Float3DVec(1, 0, 0));
  }
};

// A map that overrides nothing.
class EmptyMap : public egp_SpatialMap {};

// Records the output graph it is handed.
class RecordingMerger : public egp_GraphMerger {
 public:
  using egp_GraphMerger::merge;
  void merge(const egp_SpatialGraph&, const egp_SpatialGraph&, egp_SpatialGraph& outGraphA) const override {
    handed = outGraphA.numberOfNodes();
    outGraphA.numberOfNodes(3);
  }
  RecordingMerger() {}
  explicit RecordingMerger(const ebs_Object& objectA) : egp_GraphMerger(objectA) {}
  mutable int32 handed = -1;
};

TEST_F(MapBases, MapsAndMergers) {
  egp_SpatialGraph in, out;
  in.numberOfNodes(1);
  ShiftMap shift;
  shift.map(static_cast<const egp_Graph&>(in), out);
  EXPECT_EQ(1, out.node(0).position.x);
  egp_RawGraph raw;
  EXPECT_EQ("ert_Error void egp_SpatialMap::map( const egp_Graph& inGraphA, egp_SpatialGraph& outGraphA ) const:\n"
            "Mapping egp_RawGraph -> egp_SpatialGraph not implemented in egp_SpatialMap",
            errorOf([&] { shift.map(raw, out); }));
  EmptyMap empty;
  EXPECT_EQ("ert_Error void egp_SpatialMap::map( const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) "
            "const:\nFunction is not implemented in egp_SpatialMap",
            errorOf([&] { empty.map(in, out); }));

  RecordingMerger merger;
  egp_SpatialGraph merged = merger.merge(in, in);
  EXPECT_EQ(0, merger.handed);
  EXPECT_EQ(3, merged.numberOfNodes());
  EXPECT_TRUE(static_cast<const ebs_Object&>(merger) == static_cast<const ebs_Object&>(RecordingMerger()));
  EXPECT_FALSE(static_cast<const ebs_Object&>(merger) == static_cast<const ebs_Object&>(shift));
  EXPECT_EQ("ert_Error ebs_Object& egp_GraphMerger::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'egp_SpatialMap&' into 'egp_GraphMerger&'",
            errorOf([&] { static_cast<ebs_Object&>(merger) = static_cast<const ebs_Object&>(shift); }));
  EXPECT_EQ("ert_Error ebs_Object& egp_SpatialMap::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'egp_GraphMerger&' into 'egp_SpatialMap&'",
            errorOf([&] { static_cast<ebs_Object&>(shift) = static_cast<const ebs_Object&>(merger); }));

  // Constructed from any object: the family is checked as in the assignment.
  const ebs_Object& mapObject = shift;
  const ebs_Object& mergerObject = merger;
  egp_SpatialMap fromMap(mapObject);
  RecordingMerger fromMerger(mergerObject);
  EXPECT_TRUE(static_cast<const ebs_Object&>(fromMap) == mapObject);
  EXPECT_TRUE(static_cast<const ebs_Object&>(fromMerger) == mergerObject);
  EXPECT_EQ("ert_Error ebs_Object& egp_SpatialMap::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'egp_GraphMerger&' into 'egp_SpatialMap&'",
            errorOf([&] { egp_SpatialMap refused(mergerObject); }));
  EXPECT_EQ("ert_Error ebs_Object& egp_GraphMerger::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'egp_SpatialMap&' into 'egp_GraphMerger&'",
            errorOf([&] { RecordingMerger refused(mapObject); }));
}

}  // namespace
