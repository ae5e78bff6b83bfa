// The float and integer rectangles: geometry tables, frames and section
// scaling, the transform fit, conversions with their refusals and the exact
// stream forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::readFrom;
using ets_test::streamOf;

class Rect : public ets_test::TensorTest {};

// Exact corners, printed on failure.
void expectRect(const ets_FloatRect& rA, float x1A, float y1A, float x2A, float y2A) {
  EXPECT_TRUE(rA.vecMin.x == x1A && rA.vecMin.y == y1A && rA.vecMax.x == x2A && rA.vecMax.y == y2A)
      << streamOf(rA) << " expected " << x1A << "," << y1A << " " << x2A << "," << y2A;
}

void expectRect(const ets_IntRect& rA, int32 x1A, int32 y1A, int32 x2A, int32 y2A) {
  EXPECT_TRUE(rA == ets_IntRect(x1A, y1A, x2A, y2A)) << streamOf(rA);
}

TEST_F(Rect, FloatGeometry) {
  EXPECT_TRUE(ets_FloatRect().isEmpty());
  EXPECT_TRUE(ets_FloatRect(0, 0, 2, 0).isEmpty());
  ets_FloatRect inverted(2, 2, 0, 0);
  EXPECT_FALSE(inverted.isEmpty());
  EXPECT_FALSE(inverted.isInside(1, 1));
  ets_FloatRect r(0, 0, 2, 2);
  EXPECT_TRUE(r.isInside(0, 0));
  EXPECT_TRUE(r.isInside(1.999f, 1.999f));
  EXPECT_FALSE(r.isInside(2, 1));
  EXPECT_FALSE(r.isInside(1, 2));

  ets_FloatRect out;
  expectRect(out.intersect(ets_FloatRect(0, 0, 1, 1), ets_FloatRect(2, 3, 4, 5)), 2, 3, 2, 3);
  expectRect(out.intersect(ets_FloatRect(0, 0, 4, 4), ets_FloatRect(2, 1, 6, 3)), 2, 1, 4, 3);
  expectRect(out.unite(ets_FloatRect(), ets_FloatRect(2, 3, 4, 5)), 0, 0, 4, 5);
  expectRect(ets_FloatRect(0, 0, 2, 2).shrink(3), -1, -1, -1, -1);
  expectRect(ets_FloatRect(0, 0, 2, 2).expand(-3), -1, -1, -1, -1);
  expectRect(ets_FloatRect(0, 0, 2, 2).enlarge(1), -1, -1, 3, 3);
  expectRect(ets_FloatRect(ets_Float2DVec(10, 20), 4, 6), 8, 17, 12, 23);
  expectRect(ets_FloatRect(ets_Float2DVec(10, 20), -4, 6), 12, 17, 8, 23);
  expectRect(ets_FloatRect(0, 0, 2, 4).scaled(2), -1, -2, 3, 6);
  expectRect(ets_FloatRect(0, 0, 2, 4).scaled(-1), 2, 4, 0, 0);
  // Corners whose float sum overflows (the centre came out infinite and the
  // corners NaN).
  expectRect(ets_FloatRect(2e38f, -3e38f, 3e38f, -2e38f).scaled(0.5f), 2.25e38f, -2.75e38f, 2.75e38f, -2.25e38f);
  // A far corner's offset times the factor overflows where the corner does
  // not (it came out -inf).
  expectRect(ets_FloatRect(0x1.8p127f, 0, 0x1.cp127f, 0).scaled(16), -0x1.8p125f, 0, INFINITY, 0);
  expectRect(ets_FloatRect(1, 2, 3, 4).translated(ets_Float2DVec(-1, 0.5f)), 0, 2.5f, 2, 4.5f);

  expectRect(ets_FloatRect(2, 4, 4, 8).invertFrame(), -1, -1, -0.5f, -0.75f);
  expectRect(ets_FloatRect(3, 2, 3, 6).invertFrame(), 0, -0.5f, 1, -0.25f);
  // The float nearest 1e-20 lies below 1e-20: that width counts as none.
  expectRect(ets_FloatRect(0, 0, 1e-20f, 1).invertFrame(), 0, 0, 1, 1);
  // A width beyond the float range (it gave the axis [0, 0]).
  expectRect(ets_FloatRect(-3e38f, 0, 3e38f, 1).invertFrame(), 0.5f, 0, 0.5f, 1);
  expectRect(ets_FloatRect(0.25f, 0.5f, 0.75f, 1).appliedFrame(ets_FloatRect(0, 0, 4, 8)), 1, 4, 3, 8);
  // A fraction whose float product with the frame overflows (it gave
  // infinity for a point that lies at 3e38).
  expectRect(ets_FloatRect(0, 0, 2, 2).appliedFrame(ets_FloatRect(3e38f, 3e38f, 3e38f, 3e38f)), 3e38f, 3e38f, 3e38f, 3e38f);
  // Read in the old rectangle's frame, the inverted frame is the unit square.
  ets_FloatRect frame(2, 4, 4, 8);
  ets_FloatRect unit(frame);
  expectRect(unit.invertFrame().applyFrame(frame), 0, 0, 1, 1);
  ets_FloatRect self(0.25f, 0.5f, 0.75f, 1);
  expectRect(self.applyFrame(self), 0.375f, 0.75f, 0.625f, 1);  // frame copied before it changes

  ets_IntRect section(0, 0, 100, 200);
  expectRect(out.assignScaled(ets_FloatRect(10, 20, 30, 40), section, 50, 50), 5, 5, 15, 10);
  expectRect(out.assignInvScaled(ets_FloatRect(out), section, 50, 50), 10, 20, 30, 40);
  // A section whose width passes the int32 range: wrapped, it read -1 and
  // mapped the rectangle beyond the patch with its sign turned.
  ets_IntRect full(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  expectRect(out.assignScaled(ets_FloatRect(0, 0, 0x1p31f, 0x1p31f), full, 64, 64), 32, 32, 64, 64);
  expectRect(out.assignInvScaled(ets_FloatRect(32, 32, 64, 64), full, 64, 64), 0, 0, 0x1p31f, 0x1p31f);

  ets_Float2DAlt shift;
  shift.setScale(2, ets_Float2DVec(0, 0));
  shift.vec = ets_Float2DVec(1, -1);
  expectRect(ets_FloatRect(0, 0, 2, 2).transform(shift), 1, -1, 5, 3);
  shift.mat = ets_Float2DMat(-1, 0, 0, 1);
  expectRect(ets_FloatRect(0, 0, 2, 2).transform(shift), 1, -1, -1, 1);  // corners not reordered

  // Equality is relative: a zero coordinate equals only zero.
  EXPECT_TRUE(ets_FloatRect(0, 0, 1, 1) == ets_FloatRect(0, 0, 1.00005f, 1));
  EXPECT_FALSE(ets_FloatRect(0, 0, 1, 1) == ets_FloatRect(0.00001f, 0, 1, 1));
  const ebs_Object& a = ets_FloatRect(0, 0, 1, 1);
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(ets_FloatRect(5, 5, 6, 6)));
}

TEST_F(Rect, FloatAltFit) {
  struct Case {
    ets_FloatRect from, to;
    ets_AltType type;
    float xx, xy, yx, yy, vx, vy;
  };
  const Case kCases[] = {
      {{0, 0, 2, 2}, {10, 10, 14, 14}, ets_TRANS_SCALE, 2, 0, 0, 2, 10, 10},
      {{0, 0, 2, 2}, {10, 10, 14, 14}, ets_RIGID, 2, 0, 0, 2, 10, 10},
      {{0, 0, 2, 2}, {10, 10, 14, 14}, ets_TRANS, 1, 0, 0, 1, 11, 11},
      {{0, 0, 2, 2}, {10, 10, 14, 14}, ets_IDENTITY, 1, 0, 0, 1, 0, 0},
      {{0, 0, 2, 1}, {0, 0, 1, 2}, ets_LINEAR, 1, 0, 0, 1, -0.5f, 0.5f},
      {{0, 0, 2, 1}, {0, 0, 1, 2}, ets_RIGID_MIRROR, 1, 0, 0, 1, -0.5f, 0.5f},
      // Diagonals whose float squares overflow (the factor came out NaN).
      {{0, 0, 0x1p70f, 0x1p70f}, {0, 0, 0x1p71f, 0x1p71f}, ets_TRANS_SCALE, 2, 0, 0, 2, 0, 0},
      // Diagonals beyond the float range (the factor came out NaN or infinite).
      {{-3e38f, -3e38f, 3e38f, 3e38f}, {-1.5e38f, -1.5e38f, 1.5e38f, 1.5e38f}, ets_TRANS_SCALE, 0.5f, 0, 0, 0.5f, 0, 0},
      {{-1, -1, 1, 1}, {-3e38f, -3e38f, 3e38f, 3e38f}, ets_LINEAR, 3e38f, 0, 0, 3e38f, 0, 0},
      {{0, 0, 2, 2}, {2e38f, 2e38f, 3e38f, 3e38f}, ets_TRANS, 1, 0, 0, 1, 2.5e38f - 1, 2.5e38f - 1},
      // A scaled centre beyond the float range whose move is not (it gave -inf).
      {{0x1.8p126f, 0x1.8p126f, 0x1.cp127f, 0x1.cp127f}, {-0x1p125f, -0x1p125f, 0x1.cp127f, 0x1.cp127f}, ets_TRANS_SCALE,
       2, 0, 0, 2, -0x1.cp127f, -0x1.cp127f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(ets_string(c.type).cStr());
    ets_Float2DAlt alt = c.from.alt(c.to, c.type);
    EXPECT_EQ(c.xx, alt.mat.xx);
    EXPECT_EQ(c.xy, alt.mat.xy);
    EXPECT_EQ(c.yx, alt.mat.yx);
    EXPECT_EQ(c.yy, alt.mat.yy);
    EXPECT_EQ(c.vx, alt.vec.x);
    EXPECT_EQ(c.vy, alt.vec.y);
  }
  // A point rectangle scales against 1e-20: huge, no error.
  EXPECT_GT(ets_FloatRect(1, 1, 1, 1).alt(ets_FloatRect(0, 0, 1, 1), ets_TRANS_SCALE).mat.xx, 1e19f);
  const std::string prefix =
      "ert_Error ets_Float2DAlt ets_FloatRect::alt( const ets_FloatRect& rectA, ets_AltType altTypeA ) const: altType '";
  for (ets_AltType type : {ets_RIGID_L2, ets_RIGID_MIRROR_L2, ets_TRANS_SCALE_XYZ}) {
    EXPECT_EQ(prefix + ets_string(type).cStr() + "' is not handled",
              errorOf([&] { ets_FloatRect().alt(ets_FloatRect(), type); }));
  }
  EXPECT_EQ("ert_Error ebs_String ets_string( ets_AltType altTypeA ): invalid type number '0'",
            errorOf([&] { ets_FloatRect().alt(ets_FloatRect(), static_cast<ets_AltType>(0)); }));
}

TEST_F(Rect, IntGeometry) {
  EXPECT_TRUE(ets_IntRect().isEmpty());
  EXPECT_TRUE(ets_IntRect(0, 0, 5, 0).isEmpty());
  EXPECT_FALSE(ets_IntRect(5, 5, 0, 0).isEmpty());
  EXPECT_FALSE(ets_IntRect(5, 5, 0, 0).isInside(2, 2));
  ets_IntRect r(0, 0, 10, 10);
  EXPECT_TRUE(r.isInside(0, 0));
  EXPECT_FALSE(r.isInside(10, 5));
  EXPECT_FALSE(r.isInside(5, 10));
  EXPECT_TRUE(r.isInside(0, 0, 10, 10));
  EXPECT_FALSE(r.isInside(5, 5, 11, 6));
  EXPECT_FALSE(ets_IntRect(0, 0, 2, 2).overlaps(ets_IntRect(2, 0, 4, 2)));
  EXPECT_TRUE(ets_IntRect(0, 0, 2, 2).overlaps(ets_IntRect(1, 1, 3, 3)));
  EXPECT_FALSE(ets_IntRect(0, 0, 2, 2).overlaps(ets_IntRect(1, 2, 3, 3)));

  ets_IntRect out;
  expectRect(out.intersect(ets_IntRect(0, 0, 1, 1), ets_IntRect(2, 3, 4, 5)), 2, 3, 2, 3);
  expectRect(ets_IntRect(ets_Int2DVec(10, 10), 5, 4), 8, 8, 13, 12);
  expectRect(ets_IntRect(ets_Int2DVec(10, 10), -3, 4), 12, 8, 9, 12);
  expectRect(out.unite(ets_IntRect(0, 0, 2, 2), ets_Int2DVec(5, -1)), 0, -1, 5, 2);
  expectRect(out.unite(ets_Int2DVec(3, 1), ets_Int2DVec(1, 4)), 1, 1, 3, 4);
  expectRect(out.unite(ets_IntRect(0, 0, 2, 2), ets_IntRect(-1, 1, 1, 5)), -1, 0, 2, 5);
  expectRect(ets_IntRect(0, 0, 2, 2).shrink(3), -1, -1, -1, -1);
  expectRect(ets_IntRect(0, 0, 2, 2).expand(1), -1, -1, 3, 3);
  expectRect(ets_IntRect(0, 0, 3, 3).scaled(2), -1, -1, 5, 5);
  expectRect(ets_IntRect(0, 0, 10, 10).scaled(0.5f), 3, 3, 7, 7);
  expectRect(ets_IntRect(-3, -3, 0, 0).scaled(0), -2, -2, -2, -2);
  expectRect(ets_IntRect(1, 2, 3, 4).translate(ets_Int2DVec(-1, 1)), 0, 3, 2, 5);

  expectRect(out.assignScaled(ets_IntRect(10, 20, 30, 40), ets_IntRect(0, 0, 100, 200), 50, 50), 5, 5, 15, 10);
  expectRect(out.assignScaled(ets_IntRect(1, 1, 3, 3), ets_IntRect(0, 0, 4, 4), 2, 2), 0, 0, 1, 1);
  expectRect(out.assignInvScaled(ets_IntRect(0, 0, 1, 1), ets_IntRect(0, 0, 4, 4), 2, 2), 0, 0, 2, 2);
  // A section wider than int32 holds (wrapped, its width read -1), and a
  // quotient beyond int32 added to its corner (saturated first, the far
  // corner came back as -1).
  const ets_IntRect full(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  expectRect(out.assignScaled(ets_IntRect(0, 0, INT32_MAX, INT32_MAX), full, 64, 64), 32, 32, 64, 64);
  expectRect(out.assignInvScaled(ets_IntRect(32, 32, 64, 64), full, 64, 64), -1, -1, INT32_MAX, INT32_MAX);
  // A zero-size section or frame gives infinities and NaN: they saturate or
  // give 0 instead of undefined conversions.
  expectRect(out.assignScaled(ets_IntRect(-1, 0, 1, 2), ets_IntRect(0, 0, 0, 4), 2, 2), INT32_MIN, 0, INT32_MAX, 1);
  expectRect(out.assignInvScaled(ets_IntRect(0, 1, 1, 1), ets_IntRect(0, 0, 4, 4), 0, 2), 0, 2, INT32_MAX, 2);
  // Coordinates wrap instead of overflowing.
  expectRect(ets_IntRect(0, 0, INT32_MAX, 1).expand(1), INT32_MIN, -1, INT32_MIN, 2);
}

TEST_F(Rect, Conversions) {
  ets_FloatRect f(-1.7f, 2.7f, 3.2f, -0.5f);
  expectRect(ets_IntRect(f), -1, 2, 3, 0);
  ets_IntRect i;
  i = f;
  expectRect(i, -1, 2, 3, 0);
  static_cast<ebs_Object&>(i) = static_cast<const ebs_Object&>(f);
  expectRect(i, -1, 2, 3, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  expectRect(ets_IntRect(ets_FloatRect(nan, 3e9f, -3e9f, INFINITY)), 0, INT32_MAX, INT32_MIN, INT32_MAX);

  struct Import {
    ebs_FloatConvType type;
    int32 x1, y1, x2, y2;
  };
  for (const Import& c : {Import{ebs_ROUND, -1, 3, 4, 0}, Import{ebs_FLOOR, -2, 2, 3, -1}, Import{ebs_CEIL, -1, 3, 4, 0}}) {
    expectRect(ets_IntRect().import(ets_FloatRect(-1.5f, 2.5f, 3.5f, -0.5f), c.type), c.x1, c.y1, c.x2, c.y2);
  }
  ets_IntRect kept(1, 2, 3, 4);
  EXPECT_EQ("ert_Error ets_Int2DVec& ets_Int2DVec::import( const ets_Float2DVec& float2DVecA, ebs_FloatConvType "
            "convTypeA ): unhandled conversion type",
            errorOf([&] { kept.import(f, static_cast<ebs_FloatConvType>(0)); }));
  expectRect(kept, 1, 2, 3, 4);

  ets_FloatRect fromInt;
  static_cast<ebs_Object&>(fromInt) = static_cast<const ebs_Object&>(ets_IntRect(1, 2, 3, 4));
  expectRect(fromInt, 1, 2, 3, 4);
  expectRect(ets_FloatRect(ets_IntRect(-5, 6, 7, 8)), -5, 6, 7, 8);

  // Other classes are refused and the target keeps its corners.
  ets_Float2DAlt other;
  EXPECT_EQ("ert_Error ebs_Object& ets_FloatRect::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_Float2DAlt&' into 'ets_FloatRect&'",
            errorOf([&] { static_cast<ebs_Object&>(fromInt) = other; }));
  expectRect(fromInt, 1, 2, 3, 4);
  EXPECT_EQ("ert_Error ebs_Object& ets_IntRect::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_Float2DAlt&' into 'ets_IntRect&'",
            errorOf([&] { ets_IntRect copy(static_cast<const ebs_Object&>(other)); }));
  expectRect(ets_IntRect(static_cast<const ebs_Object&>(ets_IntRect(4, 3, 2, 1))), 4, 3, 2, 1);
}

std::string le32(const void* pA) { return std::string(static_cast<const char*>(pA), 4); }

TEST_F(Rect, StreamForms) {
  ets_FloatRect f(1, 2, 3.5f, 4);
  EXPECT_EQ("ets_FloatRect vecMin = ( 1, 2 ) vecMax = ( 3.5, 4 ) ", streamOf(f));
  ets_IntRect i(1, 2, 30, 40);
  EXPECT_EQ("ets_IntRect vecMin = ( 1, 2 ) vecMax = ( 30, 40 ) ", streamOf(i));

  // Binary: byte 0, the io-type byte, the class number, four raw values.
  std::string fb = streamOf(f, esm_IO_BINARY);
  std::string ib = streamOf(i, esm_IO_BINARY);
  ASSERT_EQ(22u, fb.size());
  ASSERT_EQ(22u, ib.size());
  uint32 fid = 0x1013, iid = 0x101a;
  EXPECT_EQ(le32(&fid), fb.substr(2, 4));
  EXPECT_EQ(le32(&iid), ib.substr(2, 4));
  float fv[4] = {1, 2, 3.5f, 4};
  int32 iv[4] = {1, 2, 30, 40};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fv), 16), fb.substr(6));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(iv), 16), ib.substr(6));
  EXPECT_EQ(fb.substr(0, 2), ib.substr(0, 2));

  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_FloatRect fBack;
    readFrom(fBack, streamOf(ets_FloatRect(-0.125f, 3e-7f, 1e9f, -2), type), type);
    expectRect(fBack, -0.125f, 3e-7f, 1e9f, -2);
    ets_IntRect iBack;
    readFrom(iBack, streamOf(ets_IntRect(INT32_MIN, -1, 0, INT32_MAX), type), type);
    expectRect(iBack, INT32_MIN, -1, 0, INT32_MAX);
  }
  // Blanks, line ends and comments between tokens; a missing label fails.
  ets_FloatRect spaced;
  EXPECT_EQ("(no error)", errorOf([&] { readFrom(spaced, "ets_FloatRect\n vecMin = # lower\n (1,2)\nvecMax = ( 3 , 4 )"); }));
  expectRect(spaced, 1, 2, 3, 4);
  EXPECT_NE("(no error)", errorOf([&] { readFrom(spaced, "ets_FloatRect vecMax = ( 1, 2 ) vecMin = ( 3, 4 )"); }));
  EXPECT_NE("(no error)", errorOf([&] { readFrom(i, "ets_IntRect vecMin = ( 1.5, 2 ) vecMax = ( 3, 4 )"); }));
}

}  // namespace
