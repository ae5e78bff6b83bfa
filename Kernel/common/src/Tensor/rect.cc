#include "Kernel/common/src/Tensor/rect.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/intconv.h"
#include "Kernel/common/src/Tensor/rectobj.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const char kFloatRectAssign[] =
    "ebs_Object& ets_FloatRect::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'";
const char kIntRectAssign[] =
    "ebs_Object& ets_IntRect::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into '%s&'";

// One axis of FloatRect::applyFrame: (1 - c) * min in double, c * max in float.
float framed(float cA, float minA, float maxA) {
  double lower = (1.0 - static_cast<double>(cA)) * static_cast<double>(minA);
  double upper = cA * maxA;
  // A float product of finite values that overflows (the fraction 2 of a
  // frame at 3e38 gave infinity for the point 3e38) is taken in double.
  if (std::isinf(upper) && std::isfinite(cA) && std::isfinite(maxA)) upper = static_cast<double>(cA) * maxA;
  return static_cast<float>(lower + upper);
}

// One axis of FloatRect::invertFrame, in place.
void invertAxis(float& minA, float& maxA) {
  float w = maxA - minA;
  if (std::isinf(w) && std::isfinite(minA) && std::isfinite(maxA)) {
    // Finite corners whose float width overflowed (-3e38 to 3e38) gave
    // the axis [0, 0]; in double, where their difference stays in range.
    double width = static_cast<double>(maxA) - minA;
    double oldMin = minA;
    minA = static_cast<float>(-oldMin / width);
    maxA = static_cast<float>((1.0 - oldMin) / width);
    return;
  }
  if (static_cast<double>(std::fabs(w)) >= 1e-20) {
    float oldMin = minA;
    minA = -oldMin / w;
    maxA = static_cast<float>((1.0 - static_cast<double>(oldMin)) / static_cast<double>(w));
  } else {
    minA = 0;
    maxA = 1;
  }
}

int32 roundedToInt32(float valueA, ebs_FloatConvType convTypeA) {
  double v = valueA;
  switch (convTypeA) {
    case ebs_ROUND:
      return ets_truncToInt32(std::floor(v + 0.5));
    case ebs_FLOOR:
      return ets_truncToInt32(std::floor(v));
    case ebs_CEIL:
      return ets_truncToInt32(std::ceil(v));
  }
  return 0;
}

// "vecMin = ( .. ) vecMax = ( .. ) " in text, the raw corners in binary.
template <class Rect>
esm_OutStream& writeCorners(const Rect& rectA, esm_OutStream& outA) {
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("vecMin = ");
  rectA.vecMin.write(outA);
  if (text) outA.write(" vecMax = ");
  rectA.vecMax.write(outA);
  if (text) outA.write(" ");
  return outA;
}

template <class Rect>
esm_InStream& readCorners(Rect& rectA, esm_InStream& inA) {
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect("vecMin =");
  rectA.vecMin.read(inA);
  if (text) inA.expect("vecMax =");
  rectA.vecMax.read(inA);
  return inA;
}

// The centre coordinate (max + min) * 0.5 in float; in double where the float
// sum of two finite corners overflows (2e38 and 3e38 gave an infinite centre
// and NaN corners when scaled).
float midpoint(float minA, float maxA) {
  float sum = maxA + minA;
  if (std::isinf(sum) && std::isfinite(minA) && std::isfinite(maxA)) {
    return static_cast<float>((static_cast<double>(maxA) + minA) * 0.5);
  }
  return sum * 0.5f;
}

// The length of a rectangle's diagonal; in double where the float
// difference of its finite corners overflows.
double diagonal(const ets_FloatRect& rectA) {
  ets_Float2DVec d = rectA.vecMax - rectA.vecMin;
  bool corners = std::isfinite(rectA.vecMin.x) && std::isfinite(rectA.vecMin.y) && std::isfinite(rectA.vecMax.x) &&
                 std::isfinite(rectA.vecMax.y);
  if ((std::isfinite(d.x) && std::isfinite(d.y)) || !corners) return d.norm();
  return std::hypot(static_cast<double>(rectA.vecMax.x) - rectA.vecMin.x,
                    static_cast<double>(rectA.vecMax.y) - rectA.vecMin.y);
}

// cA - s * c in float; in double where the float product of finite values
// overflows (a factor 2 on a centre near 2.9e38 gave -inf for a move of
// -3e38).
float movedCentre(float cAA, float sA, float cA) {
  float product = sA * cA;
  if (std::isinf(product) && std::isfinite(sA) && std::isfinite(cA) && std::isfinite(cAA)) {
    return ets_internal::floatOrInfinity(cAA - static_cast<double>(sA) * cA);
  }
  return cAA - product;
}

// c + s * (p - c) in float; in double where the float product of finite
// values overflows (a factor 16 on a corner 2^124 from a centre near 2.8e38
// gave -inf for the corner -6.4e37).
float scaledAbout(float centreA, float sA, float pointA) {
  float offset = pointA - centreA;
  float product = sA * offset;
  if (std::isinf(product) && std::isfinite(sA) && std::isfinite(offset) && std::isfinite(centreA)) {
    return ets_internal::floatOrInfinity(centreA + static_cast<double>(sA) * offset);
  }
  return centreA + product;
}

// A section corner plus a truncated quotient. A quotient beyond int32 whose
// sum with the corner is inside (INT32_MIN plus 4294967295) saturated before
// the sum and gave -1 for INT32_MAX; such a sum is formed in double.
int32 cornerPlus(int32 cornerA, double quotientA) {
  if (!(std::fabs(quotientA) < 2147483648.0)) {
    double sum = std::trunc(quotientA) + cornerA;
    if (sum >= INT32_MIN && sum <= INT32_MAX) return static_cast<int32>(sum);
  }
  return ets_wrapAdd(cornerA, ets_truncToInt32(quotientA));
}

int32 minOf(int32 aA, int32 bA) { return aA < bA ? aA : bA; }
int32 maxOf(int32 aA, int32 bA) { return aA > bA ? aA : bA; }

}  // namespace

// ---------------------------------------------------------------- FloatRect

ets_FloatRect::ets_FloatRect(const ets_IntRect& rectA) { operator=(rectA); }

ets_FloatRect& ets_FloatRect::operator=(const ets_IntRect& rectA) {
  vecMin = ets_Float2DVec(static_cast<float>(rectA.vecMin.x), static_cast<float>(rectA.vecMin.y));
  vecMax = ets_Float2DVec(static_cast<float>(rectA.vecMax.x), static_cast<float>(rectA.vecMax.y));
  return *this;
}

ebs_Object& ets_FloatRect::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_FloatRect))) {
    return operator=(static_cast<const ets_FloatRect&>(objectA));
  }
  if (objectA.isA(ets_classIdOf(ets_CID_IntRect))) {
    return operator=(static_cast<const ets_IntRect&>(objectA));
  }
  if (objectA.isA(ets_classIdOf(ets_CID_FloatRectObj))) {
    if (const ets_FloatRectObj* obj = dynamic_cast<const ets_FloatRectObj*>(&objectA)) return operator=(obj->rect);
  }
  throw ert_Error(kFloatRectAssign, objectA.classId().name, "ets_FloatRect");
}

const ebs_ClassId& ets_FloatRect::classId() const { return ets_classIdOf(ets_CID_FloatRect); }

esm_OutStream& ets_FloatRect::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  return writeFields(outA);
}

esm_InStream& ets_FloatRect::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  return readFields(inA);
}

esm_OutStream& ets_FloatRect::writeFields(esm_OutStream& outA) const { return writeCorners(*this, outA); }

esm_InStream& ets_FloatRect::readFields(esm_InStream& inA) { return readCorners(*this, inA); }

void ets_FloatRect::set(const ets_Float2DVec& centerA, float widthA, float heightA) {
  double cx = centerA.x, cy = centerA.y, w = widthA, h = heightA;
  vecMin = ets_Float2DVec(static_cast<float>(cx + (-0.5 * w)), static_cast<float>(cy + (-0.5 * h)));
  vecMax = ets_Float2DVec(static_cast<float>(cx + 0.5 * w), static_cast<float>(cy + 0.5 * h));
}

ets_FloatRect& ets_FloatRect::expand(float marginA) {
  vecMin.x -= marginA;
  vecMax.x += marginA;
  if (vecMin.x > vecMax.x) vecMin.x = vecMax.x;
  vecMin.y -= marginA;
  vecMax.y += marginA;
  if (vecMin.y > vecMax.y) vecMin.y = vecMax.y;
  return *this;
}

ets_FloatRect& ets_FloatRect::translate(const ets_Float2DVec& vecA) {
  // vecA may be one of the corners (a move by vecMin moved vecMax by twice
  // vecMin): it is taken before vecMin changes.
  const ets_Float2DVec move(vecA);
  vecMin += move;
  vecMax += move;
  return *this;
}

ets_FloatRect& ets_FloatRect::scale(float factorA) {
  float cx = midpoint(vecMin.x, vecMax.x);
  float cy = midpoint(vecMin.y, vecMax.y);
  vecMin = ets_Float2DVec(scaledAbout(cx, factorA, vecMin.x), scaledAbout(cy, factorA, vecMin.y));
  vecMax = ets_Float2DVec(scaledAbout(cx, factorA, vecMax.x), scaledAbout(cy, factorA, vecMax.y));
  return *this;
}

ets_FloatRect& ets_FloatRect::transform(const ets_VectorMap2D& mapA) {
  ets_Float2DVec lower = mapA * vecMin;
  ets_Float2DVec upper = mapA * vecMax;
  vecMin = lower;
  vecMax = upper;
  return *this;
}

ets_FloatRect& ets_FloatRect::intersect(const ets_FloatRect& aA, const ets_FloatRect& bA) {
  float loX = aA.vecMin.x > bA.vecMin.x ? aA.vecMin.x : bA.vecMin.x;
  float loY = aA.vecMin.y > bA.vecMin.y ? aA.vecMin.y : bA.vecMin.y;
  float hiX = aA.vecMax.x < bA.vecMax.x ? aA.vecMax.x : bA.vecMax.x;
  float hiY = aA.vecMax.y < bA.vecMax.y ? aA.vecMax.y : bA.vecMax.y;
  if (hiX < loX) hiX = loX;
  if (hiY < loY) hiY = loY;
  set(loX, loY, hiX, hiY);
  return *this;
}

ets_FloatRect& ets_FloatRect::unite(const ets_FloatRect& aA, const ets_FloatRect& bA) {
  set(aA.vecMin.x < bA.vecMin.x ? aA.vecMin.x : bA.vecMin.x, aA.vecMin.y < bA.vecMin.y ? aA.vecMin.y : bA.vecMin.y,
      aA.vecMax.x > bA.vecMax.x ? aA.vecMax.x : bA.vecMax.x, aA.vecMax.y > bA.vecMax.y ? aA.vecMax.y : bA.vecMax.y);
  return *this;
}

ets_FloatRect& ets_FloatRect::applyFrame(const ets_FloatRect& frameA) {
  ets_FloatRect frame(frameA);  // frameA may be this rectangle
  set(framed(vecMin.x, frame.vecMin.x, frame.vecMax.x), framed(vecMin.y, frame.vecMin.y, frame.vecMax.y),
      framed(vecMax.x, frame.vecMin.x, frame.vecMax.x), framed(vecMax.y, frame.vecMin.y, frame.vecMax.y));
  return *this;
}

ets_FloatRect& ets_FloatRect::invertFrame() {
  invertAxis(vecMin.x, vecMax.x);
  invertAxis(vecMin.y, vecMax.y);
  return *this;
}

ets_FloatRect& ets_FloatRect::assignScaled(const ets_FloatRect& srcA, const ets_IntRect& sectionA, int32 widthA,
                                           int32 heightA) {
  float sx = static_cast<float>(sectionA.vecMin.x), sy = static_cast<float>(sectionA.vecMin.y);
  // In 64 bits: a section wider than int32 holds wrapped to a negative width.
  double sw = static_cast<double>(int64(sectionA.vecMax.x) - sectionA.vecMin.x);
  double sh = static_cast<double>(int64(sectionA.vecMax.y) - sectionA.vecMin.y);
  auto onX = [&](float xA) { return static_cast<float>(static_cast<double>(xA - sx) * widthA / sw); };
  auto onY = [&](float yA) { return static_cast<float>(static_cast<double>(yA - sy) * heightA / sh); };
  set(onX(srcA.vecMin.x), onY(srcA.vecMin.y), onX(srcA.vecMax.x), onY(srcA.vecMax.y));
  return *this;
}

ets_FloatRect& ets_FloatRect::assignInvScaled(const ets_FloatRect& srcA, const ets_IntRect& sectionA, int32 widthA,
                                              int32 heightA) {
  float sx = static_cast<float>(sectionA.vecMin.x), sy = static_cast<float>(sectionA.vecMin.y);
  // In 64 bits: a section wider than int32 holds wrapped to a negative width.
  double sw = static_cast<double>(int64(sectionA.vecMax.x) - sectionA.vecMin.x);
  double sh = static_cast<double>(int64(sectionA.vecMax.y) - sectionA.vecMin.y);
  auto onX = [&](float xA) { return sx + static_cast<float>(sw * xA / widthA); };
  auto onY = [&](float yA) { return sy + static_cast<float>(sh * yA / heightA); };
  set(onX(srcA.vecMin.x), onY(srcA.vecMin.y), onX(srcA.vecMax.x), onY(srcA.vecMax.y));
  return *this;
}

ets_Float2DAlt ets_FloatRect::alt(const ets_FloatRect& rectA, ets_AltType altTypeA) const {
  ets_Float2DAlt result;
  result.setIdentity();
  ets_Float2DVec c(midpoint(vecMin.x, vecMax.x), midpoint(vecMin.y, vecMax.y));
  ets_Float2DVec cA(midpoint(rectA.vecMin.x, rectA.vecMax.x), midpoint(rectA.vecMin.y, rectA.vecMax.y));
  switch (altTypeA) {
    case ets_IDENTITY:
      return result;
    case ets_TRANS:
      result.vec = cA - c;
      return result;
    case ets_TRANS_SCALE:
    case ets_RIGID:
    case ets_LINEAR:
    case ets_RIGID_MIRROR: {
      double dd = diagonal(*this), ddA = diagonal(rectA);
      float d = static_cast<float>(dd);
      float dA = static_cast<float>(ddA);
      if (d < 1e-20f) d = 1e-20f;
      float s = dA / d;
      // Diagonals beyond the float range (a rectangle from -3e38 to 3e38)
      // made the factor NaN or infinite; their quotient is taken in double.
      if (!std::isfinite(d) || !std::isfinite(dA)) s = static_cast<float>(ddA / std::fmax(dd, 1e-20));
      result.mat = ets_Float2DMat(s, 0, 0, s);
      result.vec = ets_Float2DVec(movedCentre(cA.x, s, c.x), movedCentre(cA.y, s, c.y));
      return result;
    }
    default:
      throw ert_Error(
          "ets_Float2DAlt ets_FloatRect::alt( const ets_FloatRect& rectA, ets_AltType altTypeA ) const: altType '%s' "
          "is not handled",
          ets_string(altTypeA).cStr());
  }
}

// ------------------------------------------------------------------ IntRect

ets_IntRect& ets_IntRect::operator=(const ets_FloatRect& rectA) {
  vecMin = ets_Int2DVec(ets_truncToInt32(rectA.vecMin.x), ets_truncToInt32(rectA.vecMin.y));
  vecMax = ets_Int2DVec(ets_truncToInt32(rectA.vecMax.x), ets_truncToInt32(rectA.vecMax.y));
  return *this;
}

ebs_Object& ets_IntRect::operator=(const ebs_Object& objectA) {
  if (objectA.isA(ets_classIdOf(ets_CID_IntRect))) {
    return operator=(static_cast<const ets_IntRect&>(objectA));
  }
  if (objectA.isA(ets_classIdOf(ets_CID_FloatRect))) {
    return operator=(static_cast<const ets_FloatRect&>(objectA));
  }
  throw ert_Error(kIntRectAssign, objectA.classId().name, "ets_IntRect");
}

ets_IntRect& ets_IntRect::import(const ets_FloatRect& rectA, ebs_FloatConvType convTypeA) {
  if (convTypeA != ebs_ROUND && convTypeA != ebs_FLOOR && convTypeA != ebs_CEIL) {
    throw ert_Error(
        "ets_Int2DVec& ets_Int2DVec::import( const ets_Float2DVec& float2DVecA, ebs_FloatConvType convTypeA ): "
        "unhandled conversion type");
  }
  set(roundedToInt32(rectA.vecMin.x, convTypeA), roundedToInt32(rectA.vecMin.y, convTypeA),
      roundedToInt32(rectA.vecMax.x, convTypeA), roundedToInt32(rectA.vecMax.y, convTypeA));
  return *this;
}

const ebs_ClassId& ets_IntRect::classId() const { return ets_classIdOf(ets_CID_IntRect); }

esm_OutStream& ets_IntRect::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  return writeFields(outA);
}

esm_InStream& ets_IntRect::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  return readFields(inA);
}

esm_OutStream& ets_IntRect::writeFields(esm_OutStream& outA) const { return writeCorners(*this, outA); }

esm_InStream& ets_IntRect::readFields(esm_InStream& inA) { return readCorners(*this, inA); }

void ets_IntRect::set(const ets_Int2DVec& centerA, int32 widthA, int32 heightA) {
  // centerA may be vecMin (the upper corner was placed about the new lower
  // one): it is taken before vecMin changes.
  const ets_Int2DVec c(centerA);
  int32 hw = widthA >> 1, hh = heightA >> 1;
  vecMin = ets_Int2DVec(ets_wrapSub(c.x, hw), ets_wrapSub(c.y, hh));
  vecMax = ets_Int2DVec(ets_wrapAdd(ets_wrapAdd(c.x, hw), widthA & 1), ets_wrapAdd(ets_wrapAdd(c.y, hh), heightA & 1));
}

bool ets_IntRect::overlaps(const ets_IntRect& rectA) const {
  if (maxOf(vecMin.x, rectA.vecMin.x) >= minOf(vecMax.x, rectA.vecMax.x)) return false;
  return maxOf(vecMin.y, rectA.vecMin.y) < minOf(vecMax.y, rectA.vecMax.y);
}

ets_IntRect& ets_IntRect::expand(int32 marginA) {
  vecMin.x = ets_wrapSub(vecMin.x, marginA);
  vecMax.x = ets_wrapAdd(vecMax.x, marginA);
  if (vecMin.x > vecMax.x) vecMin.x = vecMax.x;
  vecMin.y = ets_wrapSub(vecMin.y, marginA);
  vecMax.y = ets_wrapAdd(vecMax.y, marginA);
  if (vecMin.y > vecMax.y) vecMin.y = vecMax.y;
  return *this;
}

ets_IntRect& ets_IntRect::shrink(int32 marginA) {
  vecMin.x = ets_wrapAdd(vecMin.x, marginA);
  vecMax.x = ets_wrapSub(vecMax.x, marginA);
  if (vecMin.x > vecMax.x) vecMin.x = vecMax.x;
  vecMin.y = ets_wrapAdd(vecMin.y, marginA);
  vecMax.y = ets_wrapSub(vecMax.y, marginA);
  if (vecMin.y > vecMax.y) vecMin.y = vecMax.y;
  return *this;
}

ets_IntRect& ets_IntRect::translate(const ets_Int2DVec& vecA) {
  // vecA may be one of the corners (a move by vecMin moved vecMax by twice
  // vecMin): it is taken before vecMin changes.
  const ets_Int2DVec move(vecA);
  vecMin += move;
  vecMax += move;
  return *this;
}

ets_IntRect& ets_IntRect::scale(float factorA) {
  // The centre rounds toward minus infinity; both corners use it.
  int32 cx = ets_wrapAdd(vecMax.x, vecMin.x) >> 1;
  int32 cy = ets_wrapAdd(vecMax.y, vecMin.y) >> 1;
  auto moved = [&](int32 pA, int32 cA) {
    return ets_wrapAdd(cA, ets_truncToInt32(static_cast<float>(ets_wrapSub(pA, cA)) * factorA));
  };
  set(moved(vecMin.x, cx), moved(vecMin.y, cy), moved(vecMax.x, cx), moved(vecMax.y, cy));
  return *this;
}

ets_IntRect& ets_IntRect::intersect(const ets_IntRect& aA, const ets_IntRect& bA) {
  int32 loX = maxOf(aA.vecMin.x, bA.vecMin.x), loY = maxOf(aA.vecMin.y, bA.vecMin.y);
  int32 hiX = minOf(aA.vecMax.x, bA.vecMax.x), hiY = minOf(aA.vecMax.y, bA.vecMax.y);
  set(loX, loY, maxOf(hiX, loX), maxOf(hiY, loY));
  return *this;
}

ets_IntRect& ets_IntRect::unite(const ets_IntRect& aA, const ets_IntRect& bA) {
  set(minOf(aA.vecMin.x, bA.vecMin.x), minOf(aA.vecMin.y, bA.vecMin.y), maxOf(aA.vecMax.x, bA.vecMax.x),
      maxOf(aA.vecMax.y, bA.vecMax.y));
  return *this;
}

ets_IntRect& ets_IntRect::unite(const ets_IntRect& rectA, const ets_Int2DVec& pointA) {
  set(minOf(rectA.vecMin.x, pointA.x), minOf(rectA.vecMin.y, pointA.y), maxOf(rectA.vecMax.x, pointA.x),
      maxOf(rectA.vecMax.y, pointA.y));
  return *this;
}

ets_IntRect& ets_IntRect::unite(const ets_Int2DVec& aA, const ets_Int2DVec& bA) {
  set(minOf(aA.x, bA.x), minOf(aA.y, bA.y), maxOf(aA.x, bA.x), maxOf(aA.y, bA.y));
  return *this;
}

ets_IntRect& ets_IntRect::assignScaled(const ets_IntRect& srcA, const ets_IntRect& sectionA, int32 widthA,
                                       int32 heightA) {
  // A zero-size section gives infinities, which saturate. Differences in 64
  // bits: a section wider than int32 holds wrapped to a negative width.
  double sw = static_cast<double>(int64(sectionA.vecMax.x) - sectionA.vecMin.x);
  double sh = static_cast<double>(int64(sectionA.vecMax.y) - sectionA.vecMin.y);
  auto onX = [&](int32 xA) {
    return ets_truncToInt32(static_cast<double>(int64(xA) - sectionA.vecMin.x) * widthA / sw);
  };
  auto onY = [&](int32 yA) {
    return ets_truncToInt32(static_cast<double>(int64(yA) - sectionA.vecMin.y) * heightA / sh);
  };
  set(onX(srcA.vecMin.x), onY(srcA.vecMin.y), onX(srcA.vecMax.x), onY(srcA.vecMax.y));
  return *this;
}

ets_IntRect& ets_IntRect::assignInvScaled(const ets_IntRect& srcA, const ets_IntRect& sectionA, int32 widthA,
                                          int32 heightA) {
  double sw = static_cast<double>(int64(sectionA.vecMax.x) - sectionA.vecMin.x);
  double sh = static_cast<double>(int64(sectionA.vecMax.y) - sectionA.vecMin.y);
  auto onX = [&](int32 xA) { return cornerPlus(sectionA.vecMin.x, sw * xA / widthA); };
  auto onY = [&](int32 yA) { return cornerPlus(sectionA.vecMin.y, sh * yA / heightA); };
  set(onX(srcA.vecMin.x), onY(srcA.vecMin.y), onX(srcA.vecMax.x), onY(srcA.vecMax.y));
  return *this;
}
