// The float polygon: boundary rules of the inside test in both vertex
// orders, the outline's area, perimeter, mean, box and walk (with the walks
// that run past the closing edge), the transforms with the polygon itself as
// source, conversions and the stream forms under its own tag. shapely checks
// area, perimeter, bounds and inside on random polygons in
// shapes_crosscheck_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Kernel/common/src/Tensor/floatpolygon.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/intpolygon.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::readFrom;
using ets_test::streamOf;

class FloatPolygon : public ets_test::TensorTest {};

ets_FloatPolygon floatPolygonOf(std::initializer_list<ets_Float2DVec> pointsA) { return ets_test::polygonOf<ets_FloatPolygon>(pointsA); }

std::string textOf(const ets_Float2DVec& vA) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g,%.9g", vA.x, vA.y);
  return text;
}

std::string pointsOf(const ets_Float2DVecArr& arrA) {
  std::string text;
  for (int32 i = 0; i < arrA.size(); ++i) text += (i > 0 ? " " : "") + textOf(arrA[i]);
  return text;
}

// A copy whose block is larger than its vertices and fitMemory set, so that
// the next resize replaces the block.
ets_FloatPolygon roomy(const ets_FloatPolygon& polygonA) {
  ets_FloatPolygon polygon;
  polygon.size(2 * polygonA.size() + 1);
  polygon.size(polygonA.size());
  for (int32 i = 0; i < polygonA.size(); ++i) polygon[i] = polygonA[i];
  polygon.fitMemory = true;
  return polygon;
}

const ets_FloatPolygon kSquare = floatPolygonOf({{0, 0}, {1, 0}, {1, 1}, {0, 1}});

TEST_F(FloatPolygon, InsideFollowsTheEdgeRulesInBothOrders) {
  ets_FloatPolygon reversed = floatPolygonOf({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  struct Case {
    float x, y;
    bool inside, insideReversed;
  };
  const Case kCases[] = {
      {0.5f, 0.5f, true, true}, {1, 0.5f, true, true},      {0.5f, 0, true, false}, {0, 0, true, true},
      {1, 0, true, false},      {0, 1, true, true},         {0, 0.5f, false, false}, {0.5f, 1, false, true},
      {1, 1, false, true},     {2, 0.5f, false, false},    {-1, 0.5f, false, false}, {0.5f, NAN, false, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.inside, kSquare.isInside(c.x, c.y)) << c.x << "," << c.y;
    EXPECT_EQ(c.insideReversed, reversed.isInside(c.x, c.y)) << c.x << "," << c.y;
  }
  EXPECT_FALSE(floatPolygonOf({{0, 0}, {1, 0}}).isInside(0.5f, 0));
  EXPECT_FALSE(ets_FloatPolygon().isInside(0, 0));
  // A NaN vertex makes its edges skip instead of counting.
  EXPECT_FALSE(floatPolygonOf({{0, 0}, {1, NAN}, {1, 1}}).isInside(0.9f, 0.5f));
}

TEST_F(FloatPolygon, OutlineMeasures) {
  ets_FloatPolygon reversed = floatPolygonOf({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  EXPECT_EQ(1.0f, kSquare.area());
  EXPECT_EQ(-1.0f, reversed.area());
  EXPECT_EQ(4.0f, kSquare.perimeter());
  EXPECT_EQ("0.5,0.5", textOf(kSquare.center()));
  ets_FloatRect box = kSquare.boundingBox();
  EXPECT_EQ("0,0 1,1", textOf(box.vecMin) + " " + textOf(box.vecMax));

  ets_FloatPolygon two = floatPolygonOf({{0, 0}, {3, 4}});
  EXPECT_EQ(0.0f, two.area());
  EXPECT_EQ(10.0f, two.perimeter());
  EXPECT_EQ(0.0f, floatPolygonOf({{3, 4}}).perimeter());
  EXPECT_EQ(0.0f, ets_FloatPolygon().perimeter());
  EXPECT_EQ("0,0", textOf(ets_FloatPolygon().center()));
  EXPECT_EQ("1,1.33333337", textOf(floatPolygonOf({{0, 0}, {3, 0}, {0, 4}}).center()));
  box = ets_FloatPolygon().boundingBox();
  EXPECT_EQ("3.40282347e+38,3.40282347e+38 -3.40282347e+38,-3.40282347e+38",
            textOf(box.vecMin) + " " + textOf(box.vecMax));
}

// Outlines whose float squares, products or sums overflow keep their
// measures: the square of side 1e20 had the perimeter infinity and every
// point along it at vertex 0, the square of side 2^50 at 2^67 the area NaN,
// and three vertices near 3e38 an infinite centre.
TEST_F(FloatPolygon, MeasuresOfOutlinesBeyondTheFloatSquares) {
  ets_FloatPolygon big = floatPolygonOf({{0, 0}, {1e20f, 0}, {1e20f, 1e20f}, {0, 1e20f}});
  EXPECT_FLOAT_EQ(4e20f, big.perimeter());
  ets_Float2DVec along = big.pointAt(1.5e20f);
  EXPECT_FLOAT_EQ(1e20f, along.x);
  EXPECT_FLOAT_EQ(0.5e20f, along.y);
  const float far = 0x1p67f, side = 0x1p50f;
  ets_FloatPolygon distant = floatPolygonOf({{far, far}, {far + side, far}, {far + side, far + side}, {far, far + side}});
  EXPECT_EQ(0x1p100f, distant.area());
  ets_Float2DVec c = floatPolygonOf({{3e38f, 0}, {3e38f, 1}, {2e38f, 0}}).center();
  EXPECT_FLOAT_EQ(8e38 / 3, c.x);
  EXPECT_FLOAT_EQ(1.0f / 3, c.y);
  // Edges whose float differences overflow: the origin fell outside this
  // triangle, and a point along its first edge was its start.
  ets_FloatPolygon wide = floatPolygonOf({{-3e38f, -3e38f}, {3e38f, -3e38f}, {0, 3e38f}});
  EXPECT_TRUE(wide.isInside(0, 0));
  EXPECT_FALSE(wide.isInside(-2.9e38f, 2.9e38f));
  ets_Float2DVec onEdge = wide.pointAt(1e38f);
  EXPECT_FLOAT_EQ(-2e38f, onEdge.x);
  EXPECT_FLOAT_EQ(-3e38f, onEdge.y);
}

TEST_F(FloatPolygon, PointAlongTheOutline) {
  struct Case {
    float length;
    const char* point;
  };
  const Case kCases[] = {{0, "0,0"},     {1.5f, "1,0.5"}, {4, "0,0"},   {5, "1,0"},
                         {7.5f, "0,0.5"}, {-1, "-1,0"},    {3, "0,1"},   {1e30f, "0,0"},
                         {NAN, "0,0"}};
  for (const Case& c : kCases) EXPECT_EQ(c.point, textOf(kSquare.pointAt(c.length))) << c.length;
  // Laps beyond the int32 range: the saturated count left a remainder longer
  // than the outline, and every such distance ended at vertex 0.
  ets_FloatPolygon segment = floatPolygonOf({{0, 0}, {1.5f, 0}});
  EXPECT_EQ("1,0", textOf(segment.pointAt(1e10f)));
  EXPECT_EQ("-1,0", textOf(segment.pointAt(-1e10f)));
  // A zero outline: every distance that is not negative walks past the
  // closing edge and ends at vertex 0; a negative one stops at edge 0.
  ets_FloatPolygon dot = floatPolygonOf({{2, 3}, {2, 3}});
  for (float length : {0.0f, 1.0f, -1.0f, INFINITY}) EXPECT_EQ("2,3", textOf(dot.pointAt(length))) << length;
  EXPECT_EQ("ert_RangeError ets_Float2DVec ets_FloatPolygon::pointAt( float lengthA ) const: polygon has no vertices",
            errorOf([] { ets_FloatPolygon().pointAt(1); }));
}

TEST_F(FloatPolygon, AssignmentsAndConversions) {
  EXPECT_EQ("1,2 5,2 5,7 1,7", pointsOf(ets_FloatPolygon(ets_FloatRect(1, 2, 5, 7))));
  EXPECT_EQ("3,4 1,4 1,2 3,2", pointsOf(ets_FloatPolygon(ets_IntRect(3, 4, 1, 2))));  // as stored
  ets_IntPolygon ints;
  ints.pushBack(ets_Int2DVec(16777217, -2));
  ets_FloatPolygon p(ints);
  EXPECT_EQ("16777216,-2", pointsOf(p));
  p = floatPolygonOf({{1, 2}});
  static_cast<ebs_Object&>(p) = ints;  // through the object assignment
  EXPECT_EQ("16777216,-2", pointsOf(p));
  ets_Float2DVecArr arr;
  static_cast<ebs_Object&>(arr) = kSquare;
  EXPECT_EQ("0,0 1,0 1,1 0,1", pointsOf(ets_FloatPolygon(arr)));
  EXPECT_EQ("ert_Error ebs_Object& ets_Float2DVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_IntRect&' into 'ets_Float2DVecArr&'",
            errorOf([&] { static_cast<ebs_Object&>(p) = ets_IntRect(); }));
  EXPECT_EQ("16777216,-2", pointsOf(p));
  EXPECT_TRUE(ets_FloatPolygon(kSquare) == kSquare);
}

TEST_F(FloatPolygon, TransformsWithTheirOwnSource) {
  struct Case {
    const char* name;
    ets_FloatPolygon& (*apply)(ets_FloatPolygon&, const ets_FloatPolygon&);
    const char* result;
  };
  const Case kCases[] = {
      {"translate", [](ets_FloatPolygon& d, const ets_FloatPolygon& s) -> ets_FloatPolygon& {
         return d.translate(ets_Float2DVec(2, -1), s);
       }, "2,-1 3,-1 3,0 2,0"},
      {"stretchX", [](ets_FloatPolygon& d, const ets_FloatPolygon& s) -> ets_FloatPolygon& {
         return d.stretchX(ets_Float2DVec(1, 1), s, 3);
       }, "-2,0 1,0 1,1 -2,1"},
      {"stretchY", [](ets_FloatPolygon& d, const ets_FloatPolygon& s) -> ets_FloatPolygon& {
         return d.stretchY(ets_Float2DVec(1, 1), s, 3);
       }, "0,-2 1,-2 1,1 0,1"},
      {"scale", [](ets_FloatPolygon& d, const ets_FloatPolygon& s) -> ets_FloatPolygon& {
         return d.scale(ets_Float2DVec(1, 1), s, 2);
       }, "-1,-1 1,-1 1,1 -1,1"},
      {"rotate", [](ets_FloatPolygon& d, const ets_FloatPolygon& s) -> ets_FloatPolygon& {
         return d.rotate(ets_Float2DVec(0, 0), s, 3.14159274f);
       }, "0,0 -1,-8.74227766e-08 -0.99999994,-1.00000012 8.74227766e-08,-1"},
  };
  for (const Case& k : kCases) {
    ets_FloatPolygon fresh;
    EXPECT_EQ(k.result, pointsOf(k.apply(fresh, kSquare))) << k.name;
    // The polygon as its own source, with a block that every resize replaces.
    ets_FloatPolygon self = roomy(kSquare);
    EXPECT_EQ(k.result, pointsOf(k.apply(self, self))) << k.name;
  }

  EXPECT_EQ("-4.37113883e-08,1", pointsOf(floatPolygonOf({{1, 0}}).rotate(ets_Float2DVec(), floatPolygonOf({{1, 0}}), 1.57079637f)));
  ets_FloatRect frame(10, 10, 20, 30);
  ets_FloatPolygon self = roomy(floatPolygonOf({{15, 20}, {20, 30}}));
  EXPECT_EQ("50,100 100,200", pointsOf(self.assignScaled(self, frame, 100, 200)));
  EXPECT_EQ("15,20 20,30", pointsOf(self.assignInvScaled(self, frame, 100, 200)));
  EXPECT_EQ("inf,-nan", pointsOf(ets_FloatPolygon().assignScaled(floatPolygonOf({{11, 10}}), ets_FloatRect(10, 10, 10, 10), 5, 0)));

  // A far vertex's offset times the factor overflows where the vertex does
  // not (it came out -inf).
  const ets_FloatPolygon farX = floatPolygonOf({{0x1.8p127f, 0}}), farY = floatPolygonOf({{0, 0x1.8p127f}});
  const ets_Float2DVec centreX(0x1.ap127f, 0), centreY(0, 0x1.ap127f);
  const std::string nearX = pointsOf(floatPolygonOf({{-0x1.8p125f, 0}}));
  const std::string nearY = pointsOf(floatPolygonOf({{0, -0x1.8p125f}}));
  ets_FloatPolygon out;
  EXPECT_EQ(nearX, pointsOf(out.scale(centreX, farX, 16)));
  EXPECT_EQ(nearY, pointsOf(out.scale(centreY, farY, 16)));
  EXPECT_EQ(nearX, pointsOf(out.stretchX(centreX, farX, 16)));
  EXPECT_EQ(nearY, pointsOf(out.stretchY(centreY, farY, 16)));

  // A frame whose float width overflows: every vertex mapped to 0, and back
  // to infinity.
  const ets_FloatRect wide(-0x1p127f, -0x1p127f, 0x1p127f, 0x1p127f);
  const ets_FloatPolygon inWide = floatPolygonOf({{0, 0}, {0x1p126f, 0x1p127f}});
  EXPECT_EQ("64,64 96,128", pointsOf(out.assignScaled(inWide, wide, 128, 128)));
  EXPECT_EQ(pointsOf(inWide), pointsOf(out.assignInvScaled(floatPolygonOf({{64, 64}, {96, 128}}), wide, 128, 128)));
  // A vertex whose distance from the frame passes the float range.
  EXPECT_EQ("100,50", pointsOf(out.assignScaled(floatPolygonOf({{3e38f, 0}}), ets_FloatRect(-3e38f, -1, 0, 1), 50, 100)));

  // Any 2-D vector map: x' = 2x + 1, y' = 3y - 1.
  ets_Float2DAlt alt(ets_Float2DVec(1, -1), ets_Float2DMat(2, 0, 0, 3));
  EXPECT_EQ("1,-1 3,-1 3,2 1,2", pointsOf(ets_FloatPolygon(kSquare).transform(alt)));
}

TEST_F(FloatPolygon, StreamsAndTheClassTable) {
  ets_FloatPolygon p = floatPolygonOf({{1.5f, 2}, {-3, 4}});
  EXPECT_EQ("ets_FloatPolygon size = 2 ( ( 1.5, 2 ), ( -3, 4 ) )", streamOf(p));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_FloatPolygon back;
    readFrom(back, streamOf(p, type), type);
    EXPECT_TRUE(back == p);
  }
  ets_FloatPolygon bad;
  EXPECT_NE("", errorOf([&] { readFrom(bad, "ets_FloatPolygon size = -1 ( )"); }));
  EXPECT_EQ(0, bad.size());
  EXPECT_EQ("ert_Error ebs_Object* ets_create( uint32 classIdA ): creation of class 'ets_FloatPolygon' is disabled or "
            "not implemented",
            errorOf([&] { p.clone(); }));
  EXPECT_TRUE(p.isA(ets_classIdOf(ets_CID_Float2DVecArr)));
}

}  // namespace
