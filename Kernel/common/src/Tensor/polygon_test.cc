// The integer polygon: its boundary rules, rectangle and frame assignments
// (the polygon itself as source), vertex reduction with the clamped costs,
// stream forms under its own tag and the class table's refusal. shapely
// checks the inside test on random polygons in shapes_crosscheck_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Tensor/intpolygon.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::readFrom;
using ets_test::streamOf;

class IntPolygon : public ets_test::TensorTest {};

ets_IntPolygon polygonOf(std::initializer_list<ets_Int2DVec> pointsA) { return ets_test::polygonOf<ets_IntPolygon>(pointsA); }

std::string pointsOf(const ets_IntPolygon& polygonA) {
  std::string text;
  for (int32 i = 0; i < polygonA.size(); ++i) {
    text += (i > 0 ? " " : "") + std::to_string(polygonA[i].x) + "," + std::to_string(polygonA[i].y);
  }
  return text;
}

TEST_F(IntPolygon, InsideFollowsTheEdgeRules) {
  ets_IntPolygon square = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  struct Case {
    int32 x, y;
    bool inside;
  };
  const Case kCases[] = {{5, 5, true},  {10, 5, true},  {5, 0, true},   {0, 0, true},  {10, 0, true},
                         {0, 10, true}, {0, 5, false},  {5, 10, false}, {10, 10, false}, {-1, 5, false},
                         {11, 5, false}, {5, -1, false}};
  for (const Case& c : kCases) EXPECT_EQ(c.inside, square.isInside(c.x, c.y)) << c.x << "," << c.y;
  EXPECT_FALSE(polygonOf({{0, 0}, {10, 0}}).isInside(5, 0));
  EXPECT_FALSE(ets_IntPolygon().isInside(0, 0));
  // Coordinates at the int32 limits wrap instead of overflowing.
  EXPECT_FALSE(polygonOf({{INT32_MIN, INT32_MIN}, {INT32_MAX, 0}, {0, INT32_MAX}}).isInside(INT32_MAX, INT32_MIN));
}

TEST_F(IntPolygon, AssignmentsAndFrames) {
  ets_IntPolygon p(ets_FloatRect(1.7f, -1.7f, 5.2f, 7.9f));
  EXPECT_EQ("1,-1 5,-1 5,7 1,7", pointsOf(p));
  p = ets_IntRect(3, 4, 1, 2);  // corners as stored, not reordered
  EXPECT_EQ("3,4 1,4 1,2 3,2", pointsOf(p));
  p = ets_FloatRect(NAN, 3e9f, -3e9f, 0);
  EXPECT_EQ("0,2147483647 -2147483648,2147483647 -2147483648,0 0,0", pointsOf(p));

  ert_TmplArr<ets_Float2DVec> floats;
  floats.size(2);
  floats[0] = ets_Float2DVec(2.9f, -2.9f);
  floats[1] = ets_Float2DVec(-0.5f, 0.5f);
  EXPECT_EQ("2,-2 0,0", pointsOf(ets_IntPolygon(floats)));
  ets_Int2DVecArr arr = polygonOf({{1, 2}, {3, 4}});
  EXPECT_EQ("1,2 3,4", pointsOf(ets_IntPolygon(arr)));
  ets_Int2DVecArr back;
  static_cast<ebs_Object&>(back) = polygonOf({{5, 6}});  // a polygon is an Int2DVecArr
  EXPECT_EQ(5, back[0].x);
  EXPECT_EQ("ert_Error ebs_Object& ets_Int2DVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_IntRect&' into 'ets_Int2DVecArr&'",
            errorOf([&] { static_cast<ebs_Object&>(p) = ets_IntRect(); }));

  ets_IntPolygon one = polygonOf({{15, 20}});
  ets_IntRect frame(10, 10, 20, 30);
  EXPECT_EQ("50,100", pointsOf(ets_IntPolygon().assignScaled(one, frame, 100, 200)));
  EXPECT_EQ("15,20", pointsOf(ets_IntPolygon().assignInvScaled(polygonOf({{50, 100}}), frame, 100, 200)));
  // The polygon as its own source, with a resize that replaces the block.
  ets_IntPolygon self = polygonOf({{15, 20}, {20, 30}, {10, 10}});
  self.fitMemory = true;
  self.assignScaled(self, frame, 100, 200);
  EXPECT_EQ("50,100 100,200 0,0", pointsOf(self));
  self.assignInvScaled(self, frame, 100, 200);
  EXPECT_EQ("15,20 20,30 10,10", pointsOf(self));
  // A zero-size frame saturates instead of converting infinities.
  EXPECT_EQ("2147483647,-2",
            pointsOf(ets_IntPolygon().assignScaled(polygonOf({{11, 5}}), ets_IntRect(10, 10, 10, 20), 5, 5)));
  EXPECT_EQ("0,0", pointsOf(ets_IntPolygon().assignScaled(polygonOf({{10, 10}}), ets_IntRect(10, 10, 10, 10), 5, 5)));
  EXPECT_EQ("3,-1", pointsOf(polygonOf({{1, 2}}).translate(ets_Int2DVec(2, -3))));
}

TEST_F(IntPolygon, ReduceAndCosts) {
  struct Case {
    std::vector<ets_Int2DVec> points;
    float threshold;
    const char* result;
  };
  const Case kCases[] = {
      {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, "0,0 10,0 10,10 0,10"},
      {{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, -1, "0,0 5,0 10,0 10,10 0,10"},
      {{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, 0, "0,0 10,0 10,10 0,10"},
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100, "10,0 0,10"},
      {{{0, 0}, {10, 0}, {11, 1}, {10, 10}, {0, 10}}, 3, "0,0 11,1 10,10 0,10"},
      // The collinear (2, 2) costs about 0, not NaN, now that the cosines are
      // clamped: it goes, and so does the next cheapest flat vertex.
      {{{2, 2}, {5, 5}, {5, 0}, {3, 0}, {0, 0}}, 0.5f, "5,5 5,0 0,0"},
      {{{5, 5}, {5, 0}, {3, 0}, {0, 0}, {2, 2}}, 0.5f, "5,5 5,0 0,0"},
      {{{0, 0}, {1, 0}}, 100, "0,0 1,0"},
      {{{0, 0}, {1, 0}, {0, 1}}, 100, "1,0 0,1"},
  };
  for (const Case& c : kCases) {
    ets_IntPolygon p;
    for (const ets_Int2DVec& v : c.points) p.pushBack(v);
    p.reduce(c.threshold);
    EXPECT_EQ(c.result, pointsOf(p));
  }

  ert_TmplList<ets_Int2DVec> list;
  for (ets_Int2DVec v : {ets_Int2DVec(0, 0), ets_Int2DVec(2, 2), ets_Int2DVec(5, 5)}) list.append(v);
  float cost = ets_IntPolygon().vertexCost(list, 1);
  EXPECT_FALSE(std::isnan(cost));
  EXPECT_LT(cost, 1e-3f);
  // Positions wrap around in both directions.
  EXPECT_EQ(ets_IntPolygon().vertexCost(list, 1), ets_IntPolygon().vertexCost(list, 4));
  EXPECT_EQ(ets_IntPolygon().vertexCost(list, 2), ets_IntPolygon().vertexCost(list, -1));
  EXPECT_NEAR(M_PI * std::sqrt(18.0), ets_IntPolygon().vertexCost(list, -1), 1e-5);
  ert_TmplList<ets_Int2DVec> spike;
  for (ets_Int2DVec v : {ets_Int2DVec(0, 0), ets_Int2DVec(3, 4), ets_Int2DVec(0, 0)}) spike.append(v);
  EXPECT_EQ(6.2831855f, ets_IntPolygon().vertexCost(spike, 1));
  EXPECT_EQ(0, ets_IntPolygon().vertexCost(spike, 2));

  ert_TmplList<float> values;
  for (float v : {3.0f, 1.0f, 1.0f}) values.append(v);
  EXPECT_EQ(1, ets_IntPolygon().indexSmallest(values));
  ert_TmplList<float> empty;
  EXPECT_EQ("ert_RangeError int32 ets_IntPolygon::indexSmallest( const ert_TmplList<float>& floatListA ) const: "
            "float list is empty",
            errorOf([&] { ets_IntPolygon().indexSmallest(empty); }));
}

TEST_F(IntPolygon, StreamsAndTheClassTable) {
  ets_IntPolygon p = polygonOf({{1, 2}, {-3, 4}});
  EXPECT_EQ("ets_IntPolygon size = 2 ( ( 1, 2 ), ( -3, 4 ) )", streamOf(p));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_IntPolygon back;
    readFrom(back, streamOf(p, type), type);
    EXPECT_TRUE(back == p);
  }
  ebs_ObjectPtr copy = p.clone();
  ASSERT_EQ(ets_CID_IntPolygon, copy->classId().number);
  EXPECT_TRUE(static_cast<const ets_IntPolygon&>(*copy) == p);
  EXPECT_TRUE(p.isA(ets_classIdOf(ets_CID_Int2DVecArr)));
}

}  // namespace
