// The triangle: typed equality and conversion refusals, corners from point
// arrays with checked indices, bounding box, the affine fit, the right-angle
// corner, the inside test in both corner orders and the braced text form.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Tensor/test_util.h"
#include "Kernel/common/src/Tensor/triangle.h"

namespace {

using ets_test::errorOf;
using ets_test::readFrom;
using ets_test::streamOf;

class Triangle : public ets_test::TensorTest {};

// The class has no constructor from three corners, so the public fields are filled one by one,
// which lets each test write its corners as brace lists.
ets_Triangle3D triangleOf(ets_Float3DVec aA, ets_Float3DVec bA, ets_Float3DVec cA) {
  ets_Triangle3D t;
  t.p1E = aA;
  t.p2E = bA;
  t.p3E = cA;
  return t;
}

TEST_F(Triangle, ObjectModel) {
  ets_Triangle3D a, b;
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  // An object of another class compares unequal and raises nothing, whereas the assignment further
  // down refuses it with an error.
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(ets_FloatRect()));
  b.p2E.y = 1;
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(b));
  // The cast selects the virtual assignment from ebs_Object; a plain a = b would resolve to the
  // overload for ets_Triangle3D and leave the checked conversion untested.
  static_cast<ebs_Object&>(a) = b;
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(b));
  EXPECT_EQ("ert_Error ebs_Object& ets_Triangle3D::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_FloatRect&' into 'ets_Triangle3D&'",
            errorOf([&] { static_cast<ebs_Object&>(a) = ets_FloatRect(1, 2, 3, 4); }));
  // The refused assignment must leave the 1 that was copied from b.
  EXPECT_EQ(1, a.p2E.y);
}

TEST_F(Triangle, Geometry) {
  // Both triangles cover the same area: unit runs counterclockwise, flipped swaps p2 and p3 and so
  // runs clockwise.
  ets_Triangle3D unit = triangleOf({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  ets_Triangle3D flipped = triangleOf({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
  struct Case {
    float x, y;
    bool inUnit, inFlipped;
  };
  // (0.5, 0) lies on an edge and (0, 0) on a corner; both count as inside for the clockwise order
  // only. The other points lie clearly in or out, so the order must not matter there.
  for (const Case& c : {Case{0.25f, 0.25f, true, true}, Case{2, 2, false, false}, Case{0.5f, 0, false, true},
                        Case{0, 0, false, true}, Case{-0.1f, 0.5f, false, false}}) {
    EXPECT_EQ(c.inUnit, unit.inside(ets_Float2DVec(c.x, c.y))) << c.x << "," << c.y;
    EXPECT_EQ(c.inFlipped, flipped.inside(ets_Float2DVec(c.x, c.y))) << c.x << "," << c.y;
  }

  // Triangles whose edge products overflow or underflow the float: the
  // side tests still see the point.
  struct Scaled {
    float scale, x, y;
    bool in;
  };
  // In float, 1e20 * 1e20 passes the maximum of about 3.4e38, and 1e-24 * 1e-24 falls below the
  // smallest subnormal, about 1.4e-45, and becomes 0.
  for (const Scaled& c : {Scaled{1e20f, 0.25f, 0.25f, true}, Scaled{1e20f, 2, 2, false},
                          Scaled{1e-24f, 0.25f, 0.25f, true}, Scaled{1e-24f, 2, 2, false},
                          Scaled{1e-24f, -0.5f, 0.5f, false}}) {
    ets_Triangle3D scaled = triangleOf({0, 0, 0}, {c.scale, 0, 0}, {0, c.scale, 0});
    EXPECT_EQ(c.in, scaled.inside(ets_Float2DVec(c.x * c.scale, c.y * c.scale))) << c.scale << ":" << c.x;
  }

  ets_Float2DAlt same = unit.alt(unit);
  EXPECT_EQ("ets_Float2DAlt mat = ets_Float2DMat ( ( 1, 0 ), ( 0, 1 ) )\nvec = ( 0, 0 )\n", streamOf(same));
  // The edges from p1 are (2, 0) and (0, 3) in XY, so the fit must scale by 2 and 3 and then add
  // (5, 5): (0, 1) goes to (5, 8). The z of 9 must have no effect.
  ets_Triangle3D target = triangleOf({5, 5, 9}, {7, 5, 0}, {5, 8, 0});
  ets_Float2DAlt fit = unit.alt(target);
  for (const ets_Float3DVec* pair : {&unit.p1E, &unit.p2E, &unit.p3E}) {
    ets_Float2DVec image = fit * ets_Float2DVec(pair->x, pair->y);
    // The address of the source corner tells which target corner belongs to it.
    const ets_Float3DVec& goal = pair == &unit.p1E ? target.p1E : (pair == &unit.p2E ? target.p2E : target.p3E);
    EXPECT_EQ(goal.x, image.x);
    EXPECT_EQ(goal.y, image.y);
  }
  // These corners are collinear only in XY, where the edges (1, 1) and (2, 2) have determinant 0;
  // the z of 5 must not rescue the fit.
  ets_Float2DAlt flat = triangleOf({0, 0, 0}, {1, 1, 0}, {2, 2, 5}).alt(target);
  EXPECT_EQ("ets_Float2DAlt mat = ets_Float2DMat ( ( 0, 0 ), ( 0, 0 ) )\nvec = ( 5, 5 )\n", streamOf(flat));

  // The edge from p1 to p2 is 6e38 long, beyond the float range, although each corner is finite.
  ets_Triangle3D huge = triangleOf({-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 3e38f, 0});
  ets_Float2DAlt hugeFit = huge.alt(huge);  // edges that overflow the float
  for (const ets_Float3DVec* corner : {&huge.p1E, &huge.p2E, &huge.p3E}) {
    ets_Float2DVec image = hugeFit * ets_Float2DVec(corner->x, corner->y);
    // Neighbouring floats near 3e38 are about 2e31 apart, so 1e32 allows roughly five steps of
    // rounding.
    EXPECT_NEAR(corner->x, image.x, 1e32f);
    EXPECT_NEAR(corner->y, image.y, 1e32f);
  }
  // A fit whose scaled first corner passes the float range while its vector
  // does not (the vector came out -inf).
  ets_Triangle3D far = triangleOf({0x1.4p127f, 0, 0}, {0x1.4p127f + 0x1p110f, 0, 0}, {0x1.4p127f, 0x1p110f, 0});
  ets_Triangle3D farther = triangleOf({0x1.cp127f, 0, 0}, {0x1.cp127f + 0x1p111f, 0, 0}, {0x1.cp127f, 0x1p111f, 0});
  // The edges double from 2^110 to 2^111, hence the factor 2. The translation is 1.75 * 2^127 - 2
  // * 1.25 * 2^127 = -0.75 * 2^127; the product 2.5 * 2^127 alone does not fit a float.
  EXPECT_EQ("ets_Float2DAlt mat = ets_Float2DMat ( ( 2, 0 ), ( 0, 2 ) )\nvec = ( -1.27606e+38, 0 )\n",
            streamOf(far.alt(farther)));

  // The limits come from different corners: the smallest y from p2, the largest from p3.
  ets_FloatRect box = triangleOf({0, 0, 5}, {2, -1, 0}, {1, 3, 0}).boundingBox();
  EXPECT_EQ("ets_FloatRect vecMin = ( 0, -1 ) vecMax = ( 2, 3 ) ", streamOf(box));
  EXPECT_EQ(0, unit.rightAngleCorner());
  EXPECT_EQ(1, triangleOf({0, 1, 0}, {0, 0, 0}, {1, 0, 0}).rightAngleCorner());
  EXPECT_EQ(2, triangleOf({0, 1, 0}, {1, 0, 0}, {0, 0, 0}).rightAngleCorner());
  // All three angles are 60 degrees, so the tie goes to the first corner. The XY projection alone
  // would have its right angle at corner 2, so this also shows that z counts.
  EXPECT_EQ(0, triangleOf({1, 0, 0}, {0, 1, 0}, {0, 0, 1}).rightAngleCorner());
  // Edges of finite corners that overflow the float.
  EXPECT_EQ(2, triangleOf({-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 3e38f, 0}).rightAngleCorner());
  EXPECT_EQ(0, triangleOf({-3e38f, -3e38f, 0}, {3e38f, -3e38f, 0}, {-3e38f, 3e38f, 0}).rightAngleCorner());

  ert_TmplArr<ets_Float2DVec> flatPoints;
  flatPoints.size(3);
  flatPoints[0] = ets_Float2DVec(1, 2);
  flatPoints[1] = ets_Float2DVec(3, 4);
  flatPoints[2] = ets_Float2DVec(5, 6);
  ets_Triangle3D t;
  // p1 takes point 2, p2 point 0 and p3 point 1, a rotation that would expose swapped or ignored
  // indices.
  t.set(ets_Int3DVec(2, 0, 1), flatPoints);
  EXPECT_TRUE(t == static_cast<const ebs_Object&>(triangleOf({5, 6, 0}, {1, 2, 0}, {3, 4, 0})));
  ert_TmplArr<ets_Float3DVec> points;
  points.size(2);
  points[1] = ets_Float3DVec(7, 8, 9);
  // A repeated index is allowed: p1 and p2 both take point 1. p3 takes point 0, which was never
  // assigned and is expected to have z = 0.
  t.set(ets_Int3DVec(1, 1, 0), points);
  EXPECT_EQ(9, t.p2E.z);
  EXPECT_EQ(0, t.p3E.z);
  // With two points, 2 is the first index past the end; -1 covers the negative side.
  for (ets_Int3DVec bad : {ets_Int3DVec(0, 2, 0), ets_Int3DVec(-1, 0, 0)}) {
    EXPECT_NE("(no error)", errorOf([&] { t.set(bad, points); }));
  }
  EXPECT_EQ("ert_RangeError ets_Triangle3D& ets_Triangle3D::set( const ets_Int3DVec& indexA, const "
            "ets_Float2DVecArr& pointArrA ): index 3 outside the 3 points",
            errorOf([&] { t.set(ets_Int3DVec(0, 1, 3), flatPoints); }));
  // Only the third index was bad. Had p2 been written before the check, its z would now be 0, as
  // for every 2-D point.
  EXPECT_EQ(9, t.p2E.z);
}

TEST_F(Triangle, StreamForms) {
  ets_Triangle3D t = triangleOf({1, 2, 3}, {-4, 5.5f, 6}, {0, 0, 1e-7f});
  EXPECT_EQ("ets_Triangle3D 1.00\n{\n\tp1 = ( 1, 2, 3 )\n\tp2 = ( -4, 5.5, 6 )\n\tp3 = ( 0, 0, 1e-07 )\n}\n", streamOf(t));
  std::string bytes = streamOf(t, esm_IO_BINARY);
  float raw[9] = {1, 2, 3, -4, 5.5f, 6, 0, 0, 1e-7f};
  int32 version = 100;
  // After the first six bytes, which are not compared, the binary form holds version 1.00 as the
  // int32 100 and then nine raw floats, without names or braces.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&version), 4) + std::string(reinterpret_cast<const char*>(raw), 36),
            bytes.substr(6));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_Triangle3D back;
    readFrom(back, streamOf(t, type), type);
    EXPECT_TRUE(back == static_cast<const ebs_Object&>(t));
  }
  struct Case {
    const char* body;
    const char* result;  // nullptr: refused
  };
  // Corners left out keep their earlier value, and the last of two entries for one corner wins. An
  // unknown name or a missing brace on either side is refused.
  const Case kCases[] = {
      {"{}", "( 1, 1, 1 ) ( 2, 2, 2 ) ( 3, 3, 3 )"},
      {"{ p3 = ( 9, 9, 9 ) p1 = ( 7, 7, 7 ) }", "( 7, 7, 7 ) ( 2, 2, 2 ) ( 9, 9, 9 )"},
      {"{ p2 = (0,0,0) p2 = (5,5,5) }", "( 1, 1, 1 ) ( 5, 5, 5 ) ( 3, 3, 3 )"},
      {"{ q = ( 1, 1, 1 ) }", nullptr},
      {"{ p1 = ( 1, 1, 1 )", nullptr},
      {"p1 = ( 1, 1, 1 ) }", nullptr},
  };
  for (const Case& c : kCases) {
    // Different start values per corner show which ones the reader left alone.
    ets_Triangle3D back = triangleOf({1, 1, 1}, {2, 2, 2}, {3, 3, 3});
    std::string error = errorOf([&] { readFrom(back, std::string("ets_Triangle3D 1.00\n") + c.body); });
    if (c.result == nullptr) {
      EXPECT_NE("(no error)", error) << c.body;
    } else {
      EXPECT_EQ("(no error)", error) << c.body;
      EXPECT_EQ(c.result, streamOf(back.p1E) + " " + streamOf(back.p2E) + " " + streamOf(back.p3E));
    }
  }
  ets_Triangle3D back;
  // An unknown name is reported as a missing closing brace. The header is followed here by a
  // space, not a line break.
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(back, "ets_Triangle3D 1.00 { q = ( 1, 1, 1 ) }"); }).find("'}' expected"));
  // The empty body is valid under 1.00, so the refusal comes from the version.
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, "ets_Triangle3D 1.01 { }"); }));
}

}  // namespace
