// The integer polygon: its boundary rules, rectangle and frame assignments
// (the polygon itself as source), vertex reduction with the clamped costs,
// stream forms under its own tag and the class table's refusal. shapely
// checks the inside test on random polygons in shapes_crosscheck_test.py.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Kernel/common/src/Tensor/floatpolygon.h"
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
  // A frame wider than int32 holds (wrapped, its width read -1).
  const ets_IntRect full(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ("32,32", pointsOf(ets_IntPolygon().assignScaled(polygonOf({{0, 0}}), full, 64, 64)));
  EXPECT_EQ("0,0", pointsOf(ets_IntPolygon().assignInvScaled(polygonOf({{32, 32}}), full, 64, 64)));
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
      // The collinear (2, 2) costs NaN (its first cosine rounds to just above
      // 1): at position 0 it is chosen and stops the reduction; later it is
      // never chosen and (3, 0) goes.
      {{{2, 2}, {5, 5}, {5, 0}, {3, 0}, {0, 0}}, 0.5f, "2,2 5,5 5,0 3,0 0,0"},
      {{{5, 5}, {5, 0}, {3, 0}, {0, 0}, {2, 2}}, 0.5f, "5,5 5,0 0,0 2,2"},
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
  EXPECT_TRUE(std::isnan(ets_IntPolygon().vertexCost(list, 1)));
  ert_TmplList<ets_Int2DVec> shorter;
  for (ets_Int2DVec v : {ets_Int2DVec(0, 0), ets_Int2DVec(1, 1), ets_Int2DVec(2, 2)}) shorter.append(v);
  EXPECT_NEAR(0.00098f, ets_IntPolygon().vertexCost(shorter, 1), 1e-4f);
  // Positions wrap around in both directions.
  ert_TmplList<ets_Int2DVec> triangle;
  for (ets_Int2DVec v : {ets_Int2DVec(0, 0), ets_Int2DVec(3, 0), ets_Int2DVec(0, 4)}) triangle.append(v);
  EXPECT_EQ(ets_IntPolygon().vertexCost(triangle, 1), ets_IntPolygon().vertexCost(triangle, 4));
  EXPECT_EQ(ets_IntPolygon().vertexCost(triangle, 2), ets_IntPolygon().vertexCost(triangle, -1));
  EXPECT_NEAR(std::acos(0.6) * 5 + M_PI / 2 * 4, ets_IntPolygon().vertexCost(triangle, -1), 1e-5);
  // Any int32 index: the neighbours of INT32_MIN and INT32_MAX overflowed
  // (UBSan, in a child process). INT32_MIN is 1 and INT32_MAX is 1 modulo 3.
  for (int32 index : {INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1}) {
    SCOPED_TRACE(index);
    const float expected = ets_IntPolygon().vertexCost(triangle, static_cast<int32>((index % 3 + 3) % 3));
    auto same = [&] { return ets_IntPolygon().vertexCost(triangle, index) == expected; };
    EXPECT_EXIT(exit(same() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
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
  EXPECT_EQ("ert_Error ebs_Object* ets_create( uint32 classIdA ): creation of class 'ets_IntPolygon' is disabled or "
            "not implemented",
            errorOf([&] { p.clone(); }));
  EXPECT_TRUE(p.isA(ets_classIdOf(ets_CID_Int2DVecArr)));
}

// Both polygons load into their counted pointers from a stream and from a
// named file: each load holds a new polygon alone (the old one let go), and
// a failed read keeps the new, partly read one.
template <class Polygon>
void checkPointerLoads(const Polygon& polygonA) {
  ert_TmplPtr<Polygon> ptr;
  ert_TmplPtr<Polygon> other;
  other.adopt(new Polygon());
  ptr = other;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(type);
    const std::string stored = streamOf(polygonA, type);
    esm_InMemStream in(stored.data(), static_cast<int64>(stored.size()), esm_IO_DETECT);
    Polygon* before = ptr.get();
    esm_InStream& back = ptr.load(in);
    EXPECT_EQ(&in, &back);
    EXPECT_TRUE(*ptr == polygonA);
    EXPECT_NE(before, ptr.get());
    EXPECT_EQ(1, ptr->refCount);
  }
  EXPECT_EQ(1, other->refCount);  // released by the first load

  const std::string file = testing::TempDir() + "polygon_" + std::to_string(getpid()) + ".txt";
  const std::string stored = streamOf(polygonA, esm_IO_BINARY);
  FILE* f = fopen(file.c_str(), "wb");
  ASSERT_NE(nullptr, f);
  fwrite(stored.data(), 1, stored.size(), f);
  fclose(f);
  ert_TmplPtr<Polygon> fromFile;
  fromFile.load(file.c_str());
  ASSERT_FALSE(fromFile.isNull());
  EXPECT_TRUE(*fromFile == polygonA);
  remove(file.c_str());
  EXPECT_NE("", errorOf([&] { fromFile.load(file.c_str()); }));
  EXPECT_NE("", errorOf([&] { fromFile.load(static_cast<const char*>(nullptr)); }));

  const std::string broken = streamOf(polygonA).substr(0, 25);
  esm_InMemStream in(broken.data(), static_cast<int64>(broken.size()), esm_IO_ASCII);
  Polygon* before = ptr.get();
  EXPECT_NE("", errorOf([&] { ptr.load(in); }));
  EXPECT_FALSE(ptr.isNull());
  EXPECT_NE(before, ptr.get());
}

TEST_F(IntPolygon, CountedPointersLoadBothPolygons) {
  checkPointerLoads(polygonOf({{1, 2}, {-3, 4}, {7, 7}}));
  checkPointerLoads(ets_test::polygonOf<ets_FloatPolygon>({{1.5f, 2}, {-3, 4.25f}, {7, 7}}));
}

// Each polygon takes the other's points, and any array of either kind, by
// its typed assignments and constructors (a float array is an array and an
// object at once, so an inherited assignment alone would be ambiguous).
TEST_F(IntPolygon, TypedAssignmentsBetweenThePolygons) {
  ets_FloatPolygon floats = ets_test::polygonOf<ets_FloatPolygon>({{2.9f, -2.9f}, {-0.5f, 7.5f}});
  const ets_Float2DVecArr& floatArr = floats;
  ets_IntPolygon ints;
  ints = floatArr;
  EXPECT_EQ("2,-2 0,7", pointsOf(ints));
  ints = ets_IntPolygon();
  ints = floats;
  EXPECT_EQ("2,-2 0,7", pointsOf(ints));
  EXPECT_EQ("2,-2 0,7", pointsOf(ets_IntPolygon(floatArr)));
  EXPECT_EQ("2,-2 0,7", pointsOf(ets_IntPolygon(floats)));

  ets_FloatPolygon back;
  back = ints;
  EXPECT_EQ(2.0f, back[0].x);
  EXPECT_EQ(7.0f, back[1].y);
  const ets_Int2DVecArr& intArr = ints;
  back = ets_FloatPolygon();
  back = intArr;
  EXPECT_EQ(2, back.size());
  EXPECT_EQ(-2.0f, ets_FloatPolygon(ints)[0].y);
  back = floatArr;
  EXPECT_TRUE(back == floats);
}

}  // namespace
