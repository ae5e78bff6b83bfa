#include "Kernel/common/src/API/graphfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

namespace {

using epi_test::errorOf;

class GraphFit : public epi_test::ApiTest {
 protected:
  // Nodes with ids 0..n-1 at ( x, y ) shifted by dx.
  static egp_SpatialGraph graph(std::vector<std::pair<float, float>> pointsA, float dxA = 0) {
    egp_SpatialGraph g;
    g.numberOfNodes(static_cast<int32>(pointsA.size()));
    for (size_t i = 0; i < pointsA.size(); ++i) {
      g.node(static_cast<int32>(i)).id = static_cast<int32>(i);
      g.node(static_cast<int32>(i)).position = ets_Float3DVec(pointsA[i].first + dxA, pointsA[i].second, 0);
    }
    return g;
  }
  static ebs_ObjectSet entry(const ebs_Object& objectA, int32 idA = 2) {
    ebs_ObjectSet set;
    set.add(idA, objectA);
    return set;
  }
  static const std::vector<std::pair<float, float>>& square() {
    static const std::vector<std::pair<float, float>> points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    return points;
  }
};

TEST_F(GraphFit, BestIndexSkipsWhatDoesNotTakePart) {
  egp_SpatialGraph detected = graph(square());
  ebs_ObjectList list;
  EXPECT_EQ(epi_bestFitIndex(detected, list, 0), -1);
  list.pushBack(ebs_IntObj(1));
  list.pushBack(entry(ebs_IntObj(1)));
  list.pushBack(entry(detected, 3));
  EXPECT_EQ(epi_bestFitIndex(detected, list, 0), -1);
  list.pushBack(entry(graph(square(), 1)));
  list.pushBack(entry(graph(square(), 1)));
  EXPECT_EQ(epi_bestFitIndex(detected, list, 0), 4);
  EXPECT_EQ(epi_bestFitIndex(detected, list, 1.5f), -1);
}

TEST_F(GraphFit, MatchPairsByDecreasingFit) {
  ebs_ObjectList detections;
  detections.pushBack(entry(graph(square(), 5)));
  detections.pushBack(entry(ebs_IntObj(0)));
  detections.pushBack(entry(graph(square(), 0.5f)));
  ebs_ObjectList annotations;
  annotations.pushBack(entry(graph(square())));
  annotations.pushBack(entry(graph({{0, 0}})));  // one node: fit 0
  epi_matchByFit(detections, annotations, -1);
  ASSERT_EQ(detections.size(), 2);
  ASSERT_EQ(annotations.size(), 2);
  const ebs_ObjectSet& first = static_cast<const ebs_ObjectSet&>(detections.object(0));
  EXPECT_EQ(static_cast<const egp_SpatialGraph&>(first.object(2)).node(0).position.x, 0.5f);
  EXPECT_EQ(static_cast<const egp_SpatialGraph&>(static_cast<const ebs_ObjectSet&>(annotations.object(1)).object(2))
                .numberOfNodes(),
            1);
  // A fit that is NaN (a node at NaN) is not below the lowest fit: the pair is kept.
  std::vector<std::pair<float, float>> broken = square();
  broken[0].first = std::nanf("");
  ebs_ObjectList nanDetections;
  nanDetections.pushBack(entry(graph(broken)));
  ebs_ObjectList nanAnnotations;
  nanAnnotations.pushBack(entry(graph(square())));
  epi_matchByFit(nanDetections, nanAnnotations, 0);
  EXPECT_EQ(nanDetections.size(), 1);
  EXPECT_EQ(nanAnnotations.size(), 1);

  // A negative or NaN lowest fit pairs as 0 does; NaN once paired the
  // emptied cells without end.
  for (float lowest : {-1.0f, std::nanf("")}) {
    SCOPED_TRACE(lowest);
    ebs_ObjectList ones;
    ones.pushBack(entry(graph(square())));
    ebs_ObjectList others;
    others.pushBack(entry(graph({{0, 0}})));
    others.pushBack(entry(ebs_IntObj(0)));
    epi_matchByFit(ones, others, lowest);
    EXPECT_EQ(ones.size(), 1);
    EXPECT_EQ(others.size(), 1);
  }

  ebs_ObjectList empty;
  epi_matchByFit(empty, annotations, 0);
  EXPECT_EQ(annotations.size(), 0);
}

// The fit matrix holds a float for every pair: lists whose pairs pass 2^24
// (4097 x 4097 here; two of 20 000 asked for 1.6 GB) are refused with the
// arrays' allocation error before anything is allocated or changed.
TEST_F(GraphFit, MatchRefusesAMatrixPastItsBound) {
  ebs_ObjectList ones;
  ebs_ObjectList others;
  for (int32 i = 0; i < 4097; ++i) {
    ones.pushBack(ebs_IntObj(i));
    others.pushBack(ebs_IntObj(i));
  }
  EXPECT_EQ(errorOf([&] { epi_matchByFit(ones, others, 0); }),
            "ert_Error void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate 16785409 units of 4 bytes\n");
  EXPECT_EQ(ones.size(), 4097);
  EXPECT_EQ(others.size(), 4097);
}

}  // namespace
