#include "Kernel/common/src/Tensor/floatpolygon.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/intconv.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"

const ebs_ClassId& ets_FloatPolygon::classId() const { return ets_classIdOf(ets_CID_FloatPolygon); }

ets_FloatPolygon& ets_FloatPolygon::operator=(const ets_FloatRect& rectA) {
  ets_internal::setCorners(*this, rectA.vecMin, rectA.vecMax);
  return *this;
}

ets_FloatPolygon& ets_FloatPolygon::operator=(const ets_IntRect& rectA) {
  ets_internal::setCorners(*this, ets_Float2DVec(static_cast<float>(rectA.vecMin.x), static_cast<float>(rectA.vecMin.y)),
                           ets_Float2DVec(static_cast<float>(rectA.vecMax.x), static_cast<float>(rectA.vecMax.y)));
  return *this;
}

bool ets_FloatPolygon::isInside(float xA, float yA) const {
  int32 n = size();
  if (n < 3) return false;
  int32 crossings = 0;
  for (int32 i = 0; i < n; ++i) {
    const ets_Float2DVec& p = data[i];
    const ets_Float2DVec& q = data[i + 1 < n ? i + 1 : 0];
    float dy = p.y - q.y;
    if (!(std::isfinite(dy) && std::isfinite(q.x - p.x) && std::isfinite(p.y - yA)) && std::isfinite(p.x) &&
        std::isfinite(p.y) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(xA) && std::isfinite(yA)) {
      // Finite coordinates whose float differences overflow (an edge from
      // -3e38 to 3e38): the crossing came out NaN and was lost, so the
      // origin fell outside such a triangle. In double for that edge.
      double ddy = static_cast<double>(p.y) - q.y;
      if (!(std::fabs(ddy) >= 1e-20)) continue;
      double t = (static_cast<double>(p.y) - yA) / ddy;
      if (!(t >= 0 && t < 1)) continue;
      if ((static_cast<double>(q.x) - p.x) * t + p.x >= xA) ++crossings;
      continue;
    }
    if (!(static_cast<double>(std::fabs(dy)) >= 1e-20)) continue;  // horizontal, or NaN
    float t = (p.y - yA) / dy;
    if (!(t >= 0 && t < 1)) continue;
    float x = (q.x - p.x) * t + p.x;
    if (x >= xA) ++crossings;
  }
  return (crossings & 1) != 0;
}

namespace {

// (p - c) * f + c in float; in double where the float product of finite
// values overflows (a factor 16 on a vertex 2^124 from a centre near 2.8e38
// gave -inf for -6.4e37).
float aboutCentre(float pointA, float centreA, float factorA) {
  float offset = pointA - centreA;
  float product = offset * factorA;
  if (std::isinf(product) && std::isfinite(offset) && std::isfinite(centreA) && std::isfinite(factorA)) {
    return ets_internal::floatOrInfinity(static_cast<double>(offset) * factorA + centreA);
  }
  return product + centreA;
}

// One coordinate mapped from a frame [lo, hi] onto [0, size], (s - lo) *
// factor in float; in double where a difference of finite values passed the
// float range (a frame from -3e38 to 3e38 has the factor 0 and mapped every
// vertex to 0, a vertex 3e38 beyond the frame's start gave infinity).
float toFrame(float sA, float loA, float hiA, float sizeA, float factorA) {
  float x = (sA - loA) * factorA;
  bool finite = std::isfinite(sA) && std::isfinite(loA) && std::isfinite(hiA) && std::isfinite(sizeA);
  if (finite && hiA != loA && (!std::isfinite(x) || std::isinf(hiA - loA))) {
    return ets_internal::floatOrInfinity((static_cast<double>(sA) - loA) * (sizeA / (static_cast<double>(hiA) - loA)));
  }
  return x;
}

// The way back, s * factor + lo in float; in double where that passed the
// float range for finite values (the frame's width infinite in float).
float fromFrame(float sA, float loA, float hiA, float sizeA, float factorA) {
  float x = sA * factorA + loA;
  bool finite = std::isfinite(sA) && std::isfinite(loA) && std::isfinite(hiA) && std::isfinite(sizeA);
  if (finite && sizeA != 0 && !std::isfinite(x)) {
    return ets_internal::floatOrInfinity(static_cast<double>(sA) * ((static_cast<double>(hiA) - loA) / sizeA) + loA);
  }
  return x;
}

bool finiteVertices(const ets_Float2DVecArr& arrA) {
  for (int32 i = 0; i < arrA.size(); ++i) {
    if (!std::isfinite(arrA.data[i].x) || !std::isfinite(arrA.data[i].y)) return false;
  }
  return true;
}

}  // namespace

float ets_FloatPolygon::area() const {
  int32 n = size();
  if (n < 3) return 0;
  float s = 0;
  for (int32 i = 0; i + 1 < n; ++i) s += data[i + 1].y * data[i].x - data[i + 1].x * data[i].y;
  float c = data[0].y * data[n - 1].x - data[0].x * data[n - 1].y;
  float result = (c + s) * 0.5f;
  if (std::isfinite(result) || !finiteVertices(*this)) return result;
  // Finite vertices whose float products or sums overflowed (far from the
  // origin, beyond about 1.8e19) gave NaN or infinity for an area that a
  // float holds; in double the products of floats are exact.
  double sum = 0;
  for (int32 i = 0; i < n; ++i) {
    const ets_Float2DVec& p = data[i];
    const ets_Float2DVec& q = data[i + 1 < n ? i + 1 : 0];
    sum += static_cast<double>(q.y) * p.x - static_cast<double>(q.x) * p.y;
  }
  return static_cast<float>(sum * 0.5);
}

float ets_FloatPolygon::perimeter() const {
  int32 n = size();
  float sum = 0;
  for (int32 i = 0; i < n; ++i) {
    sum = static_cast<float>(static_cast<double>(sum) + (data[i + 1 < n ? i + 1 : 0] - data[i]).norm());
  }
  return sum;
}

ets_Float2DVec ets_FloatPolygon::center() const {
  int32 n = size();
  if (n == 0) return ets_Float2DVec();
  ets_Float2DVec sum;
  for (int32 i = 0; i < n; ++i) sum += data[i];
  float f = static_cast<float>(1.0 / n);
  if (!(std::isfinite(sum.x) && std::isfinite(sum.y)) && finiteVertices(*this)) {
    // Finite vertices whose float sum overflowed (two of 3e38) gave an
    // infinite centre; their mean lies among them, so the sum is taken in
    // double.
    double x = 0, y = 0;
    for (int32 i = 0; i < n; ++i) x += data[i].x, y += data[i].y;
    return ets_Float2DVec(static_cast<float>(x / n), static_cast<float>(y / n));
  }
  return ets_Float2DVec(sum.x * f, sum.y * f);
}

ets_FloatRect ets_FloatPolygon::boundingBox() const {
  const float kMax = 3.4028235e38f;
  float x1 = kMax, y1 = kMax, x2 = -kMax, y2 = -kMax;
  for (int32 i = 0; i < size(); ++i) {
    if (data[i].x < x1) x1 = data[i].x;
    if (data[i].y < y1) y1 = data[i].y;
    if (data[i].x > x2) x2 = data[i].x;
    if (data[i].y > y2) y2 = data[i].y;
  }
  return ets_FloatRect(x1, y1, x2, y2);
}

ets_Float2DVec ets_FloatPolygon::pointAt(float lengthA) const {
  int32 n = size();
  if (n == 0) {
    throw ert_RangeError("ets_Float2DVec ets_FloatPolygon::pointAt( float lengthA ) const: polygon has no vertices");
  }
  float p = perimeter();
  // A zero outline has no whole laps; huge or NaN quotients saturate.
  int32 k = p == 0 ? 0 : ets_truncToInt32(lengthA / p);
  // No whole lap leaves the length as it is (0 times an infinite outline
  // made it NaN).
  float r = k == 0 ? lengthA : lengthA - static_cast<float>(k) * p;
  // More laps than an int32 counts (1e10 along an outline of 3): the
  // saturated count left a remainder longer than the outline and the walk
  // ended at vertex 0; the remainder of the division is exact.
  if (p != 0 && std::isfinite(lengthA) && std::isfinite(p) && !(std::fabs(lengthA / p) < 2147483648.0f)) {
    r = std::fmod(lengthA, p);
  }
  for (int32 i = 0; i < n; ++i) {
    const ets_Float2DVec& next = data[i + 1 < n ? i + 1 : 0];
    ets_Float2DVec d = next - data[i];
    float l = static_cast<float>(d.norm());
    if (!(std::isfinite(d.x) && std::isfinite(d.y)) && finiteVertices(*this) && std::isfinite(r)) {
      // An edge whose float difference overflows (from -3e38 to 3e38) put
      // every point on it at NaN or at its start; it is walked in double.
      double dx = static_cast<double>(next.x) - data[i].x, dy = static_cast<double>(next.y) - data[i].y;
      double length = std::hypot(dx, dy);
      if (length > r) {
        double t = r / length;
        return ets_Float2DVec(static_cast<float>(dx * t + data[i].x), static_cast<float>(t * dy + data[i].y));
      }
    }
    if (l > r) {
      if (static_cast<double>(std::fabs(l)) < 1e-20) return data[i];
      float t = r / l;
      return ets_Float2DVec(d.x * t + data[i].x, t * d.y + data[i].y);
    }
    r -= l;
  }
  return data[0];  // the outline closes at vertex 0
}

ets_FloatPolygon& ets_FloatPolygon::transform(const ets_VectorMap2D& mapA) {
  for (int32 i = 0; i < size(); ++i) data[i] = mapA * data[i];
  return *this;
}

ets_FloatPolygon& ets_FloatPolygon::translate(const ets_Float2DVec& offsetA, const ets_FloatPolygon& srcA) {
  ets_Float2DVec offset(offsetA);  // may be a vertex that the copy replaces
  if (&srcA != this) operator=(static_cast<const ets_Float2DVecArr&>(srcA));
  for (int32 i = 0; i < size(); ++i) data[i] = ets_Float2DVec(data[i].x + offset.x, data[i].y + offset.y);
  return *this;
}

ets_FloatPolygon& ets_FloatPolygon::stretch(float ets_Float2DVec::*axisA, const ets_Float2DVec& centerA,
                                            const ets_FloatPolygon& srcA, float factorA) {
  float c = centerA.*axisA;
  if (&srcA != this) operator=(static_cast<const ets_Float2DVecArr&>(srcA));
  for (int32 i = 0; i < size(); ++i) data[i].*axisA = aboutCentre(data[i].*axisA, c, factorA);
  return *this;
}

ets_FloatPolygon& ets_FloatPolygon::stretchX(const ets_Float2DVec& centerA, const ets_FloatPolygon& srcA,
                                             float factorA) {
  return stretch(&ets_Float2DVec::x, centerA, srcA, factorA);
}

ets_FloatPolygon& ets_FloatPolygon::stretchY(const ets_Float2DVec& centerA, const ets_FloatPolygon& srcA,
                                             float factorA) {
  return stretch(&ets_Float2DVec::y, centerA, srcA, factorA);
}

// The resizing transforms read the source from a copy: with fitMemory set
// the resize replaces the block that srcA (this polygon) reads from.
ets_FloatPolygon& ets_FloatPolygon::scale(const ets_Float2DVec& centerA, const ets_FloatPolygon& srcA,
                                          float factorA) {
  ets_Float2DVecArr src(srcA);
  ets_Float2DVec c(centerA);
  size(src.size());
  for (int32 i = 0; i < src.size(); ++i) {
    data[i] = ets_Float2DVec(aboutCentre(src[i].x, c.x, factorA), aboutCentre(src[i].y, c.y, factorA));
  }
  return *this;
}

ets_FloatPolygon& ets_FloatPolygon::rotate(const ets_Float2DVec& centerA, const ets_FloatPolygon& srcA,
                                           float angleA) {
  ets_Float2DVecArr src(srcA);
  ets_Float2DVec c(centerA);
  double s = std::sin(static_cast<double>(angleA));
  double co = std::cos(static_cast<double>(angleA));
  size(src.size());
  for (int32 i = 0; i < src.size(); ++i) {
    double u = src[i].x - c.x;
    double v = src[i].y - c.y;
    data[i] = ets_Float2DVec(static_cast<float>((co * u + c.x) - s * v), static_cast<float>((u * s + v * co) + c.y));
  }
  return *this;
}

ets_FloatPolygon& ets_FloatPolygon::assignScaled(const ets_FloatPolygon& srcA, const ets_FloatRect& rectA,
                                                 int32 widthA, int32 heightA) {
  ets_Float2DVecArr src(srcA);
  ets_Float2DVec lo(rectA.vecMin), hi(rectA.vecMax);
  float fx = static_cast<float>(widthA) / (hi.x - lo.x);
  float fy = static_cast<float>(heightA) / (hi.y - lo.y);
  size(src.size());
  const float w = static_cast<float>(widthA), h = static_cast<float>(heightA);
  for (int32 i = 0; i < src.size(); ++i) {
    data[i] = ets_Float2DVec(toFrame(src[i].x, lo.x, hi.x, w, fx), toFrame(src[i].y, lo.y, hi.y, h, fy));
  }
  return *this;
}

ets_FloatPolygon& ets_FloatPolygon::assignInvScaled(const ets_FloatPolygon& srcA, const ets_FloatRect& rectA,
                                                    int32 widthA, int32 heightA) {
  ets_Float2DVecArr src(srcA);
  ets_Float2DVec lo(rectA.vecMin), hi(rectA.vecMax);
  float fx = (hi.x - lo.x) / static_cast<float>(widthA);
  float fy = (hi.y - lo.y) / static_cast<float>(heightA);
  size(src.size());
  const float w = static_cast<float>(widthA), h = static_cast<float>(heightA);
  for (int32 i = 0; i < src.size(); ++i) {
    data[i] = ets_Float2DVec(fromFrame(src[i].x, lo.x, hi.x, w, fx), fromFrame(src[i].y, lo.y, hi.y, h, fy));
  }
  return *this;
}
