#include "Kernel/common/src/Tensor/triangle.h"

#include <cmath>
#include <initializer_list>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/mat2d.h"
#include "Kernel/common/src/Tensor/tensor_internal.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

template <class Point>
void checkIndices(const ets_Int3DVec& indexA, const ert_TmplArr<Point>& arrA, const char* sigA) {
  for (int32 index : {indexA.x, indexA.y, indexA.z}) {
    if (index < 0 || index >= arrA.size()) {
      throw ert_RangeError("%s: index %i outside the %i points", sigA, index, arrA.size());
    }
  }
}

// Whether q lies left of the edge from a to b: (b - a) x (q - a) > 0, the
// two products compared in the coordinates' type.
template <class Real>
bool leftOf(Real axA, Real ayA, Real bxA, Real byA, Real qxA, Real qyA) {
  return (bxA - axA) * (qyA - ayA) > (qxA - axA) * (byA - ayA);
}

// Whether that float comparison says nothing for finite coordinates: a
// difference overflowed, or a product of non-zero differences under- or
// overflowed (both products then read 0 or infinity and compare equal).
bool sideFailed(float axA, float ayA, float bxA, float byA, float qxA, float qyA) {
  const float d[4] = {bxA - axA, qyA - ayA, qxA - axA, byA - ayA};
  for (float v : d) {
    if (!std::isfinite(v)) return true;
  }
  return (d[0] != 0 && d[1] != 0 && !std::isnormal(d[0] * d[1])) ||
         (d[2] != 0 && d[3] != 0 && !std::isnormal(d[2] * d[3]));
}

bool finitePoint(const ets_Float3DVec& vecA) {
  return std::isfinite(vecA.x) && std::isfinite(vecA.y) && std::isfinite(vecA.z);
}

}  // namespace

ets_Triangle3D& ets_Triangle3D::operator=(const ets_Triangle3D& triangleA) {
  if (this == &triangleA) return *this;
  p1E = triangleA.p1E;
  p2E = triangleA.p2E;
  p3E = triangleA.p3E;
  return *this;
}

ebs_Object& ets_Triangle3D::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<ets_Triangle3D>(objectA, ets_classIdOf(ets_CID_Triangle3D)));
}

bool ets_Triangle3D::operator==(const ebs_Object& objectA) const {
  if (!objectA.isA(ets_classIdOf(ets_CID_Triangle3D))) return false;
  const ets_Triangle3D& other = static_cast<const ets_Triangle3D&>(objectA);
  return p1E == other.p1E && p2E == other.p2E && p3E == other.p3E;
}

const ebs_ClassId& ets_Triangle3D::classId() const { return ets_classIdOf(ets_CID_Triangle3D); }

esm_OutStream& ets_Triangle3D::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), 100, true);
  if (outA.ioType() != esm_IO_ASCII) {
    p1E.write(outA);
    p2E.write(outA);
    p3E.write(outA);
    return outA;
  }
  outA.write("{");
  outA.newLine();
  outA.indent();
  const char* labels[3] = {"p1 = ", "p2 = ", "p3 = "};
  const ets_Float3DVec* corners[3] = {&p1E, &p2E, &p3E};
  for (int32 i = 0; i < 3; ++i) {
    outA.write(labels[i]);
    corners[i]->write(outA);
    outA.newLine();
  }
  outA.unindent();
  outA.write("}");
  outA.newLine();
  return outA;
}

esm_InStream& ets_Triangle3D::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), 100, true);
  if (inA.ioType() != esm_IO_ASCII) {
    p1E.read(inA);
    p2E.read(inA);
    p3E.read(inA);
    return inA;
  }
  inA.expect("{");
  while (!inA.match("}")) {
    int64 before = inA.tell();
    if (inA.match("p1")) {
      inA.expect("=");
      p1E.read(inA);
    }
    if (inA.match("p2")) {
      inA.expect("=");
      p2E.read(inA);
    }
    if (inA.match("p3")) {
      inA.expect("=");
      p3E.read(inA);
    }
    if (inA.tell() == before) inA.parseError("'}' expected");
  }
  return inA;
}

ets_Triangle3D& ets_Triangle3D::set(const ets_Int3DVec& indexA, const ert_TmplArr<ets_Float3DVec>& pointArrA) {
  checkIndices(indexA, pointArrA,
               "ets_Triangle3D& ets_Triangle3D::set( const ets_Int3DVec& indexA, const ets_Float3DVecArr& pointArrA )");
  p1E = pointArrA[indexA.x];
  p2E = pointArrA[indexA.y];
  p3E = pointArrA[indexA.z];
  return *this;
}

ets_Triangle3D& ets_Triangle3D::set(const ets_Int3DVec& indexA, const ert_TmplArr<ets_Float2DVec>& pointArrA) {
  checkIndices(indexA, pointArrA,
               "ets_Triangle3D& ets_Triangle3D::set( const ets_Int3DVec& indexA, const ets_Float2DVecArr& pointArrA )");
  p1E = ets_Float3DVec(pointArrA[indexA.x].x, pointArrA[indexA.x].y, 0);
  p2E = ets_Float3DVec(pointArrA[indexA.y].x, pointArrA[indexA.y].y, 0);
  p3E = ets_Float3DVec(pointArrA[indexA.z].x, pointArrA[indexA.z].y, 0);
  return *this;
}

ets_FloatRect ets_Triangle3D::boundingBox() const {
  return ets_FloatRect(std::fmin(std::fmin(p1E.x, p2E.x), p3E.x), std::fmin(std::fmin(p1E.y, p2E.y), p3E.y),
                       std::fmax(std::fmax(p1E.x, p2E.x), p3E.x), std::fmax(std::fmax(p1E.y, p2E.y), p3E.y));
}

ets_Float2DAlt ets_Triangle3D::alt(const ets_Triangle3D& triangleA) const {
  const ets_Triangle3D& b = triangleA;
  const float corners[12] = {p1E.x, p1E.y, p2E.x, p2E.y, p3E.x, p3E.y, b.p1E.x, b.p1E.y, b.p2E.x, b.p2E.y, b.p3E.x, b.p3E.y};
  bool finite = true, edgeOverflow = false;
  for (int i = 0; i < 12; ++i) {
    finite = finite && std::isfinite(corners[i]);
    if (i % 6 >= 2) edgeOverflow = edgeOverflow || !std::isfinite(corners[i] - corners[i - i % 6 + i % 2]);
  }
  if (finite && edgeOverflow) {
    // An edge of finite corners near the float's end, such as from
    // (-3e38, 0) to (3e38, 0), overflowed and the fit became NaN. Both
    // triangles halved keep their edges finite; the map between the halves
    // has the same matrix and half the vector.
    ets_Triangle3D halfA(*this), halfB(b);
    for (ets_Float3DVec* h : {&halfA.p1E, &halfA.p2E, &halfA.p3E, &halfB.p1E, &halfB.p2E, &halfB.p3E}) *h *= 0.5f;
    ets_Float2DAlt half = halfA.alt(halfB);
    half.vec *= 2.0f;
    return half;
  }
  ets_Float2DMat a(p2E.x - p1E.x, p3E.x - p1E.x, p2E.y - p1E.y, p3E.y - p1E.y);
  ets_Float2DMat mb(b.p2E.x - b.p1E.x, b.p3E.x - b.p1E.x, b.p2E.y - b.p1E.y, b.p3E.y - b.p1E.y);
  a.invert();
  ets_Float2DMat mat = mb * a;
  ets_Float2DVec vec = ets_Float2DVec(b.p1E.x, b.p1E.y) - mat * ets_Float2DVec(p1E.x, p1E.y);
  if (finite && !(std::isfinite(vec.x) && std::isfinite(vec.y)) && std::isfinite(mat.xx) && std::isfinite(mat.xy) &&
      std::isfinite(mat.yx) && std::isfinite(mat.yy)) {
    // The mapped first corner passed the float range where the vector does
    // not (a factor 2 on a corner at 2.1e38 gave -inf for -1.3e38): in
    // double.
    double x = p1E.x, y = p1E.y;
    vec = ets_Float2DVec(ets_internal::floatOrInfinity(b.p1E.x - (mat.xx * x + mat.xy * y)),
                         ets_internal::floatOrInfinity(b.p1E.y - (mat.yx * x + mat.yy * y)));
  }
  return ets_Float2DAlt(vec, mat);
}

int32 ets_Triangle3D::rightAngleCorner() const {
  ets_Float3DVec e12 = p1E - p2E, e23 = p2E - p3E, e31 = p3E - p1E;
  if (finitePoint(p1E) && finitePoint(p2E) && finitePoint(p3E) &&
      !(finitePoint(e12) && finitePoint(e23) && finitePoint(e31))) {
    // An edge of finite corners near the float's end, such as from
    // (-3e38, 0, 0) to (3e38, 0, 0), overflowed and its direction became
    // NaN, so any corner could be named. The angles do not change with the
    // scale, and halving the corners keeps every edge finite.
    ets_Float3DVec h1 = p1E, h2 = p2E, h3 = p3E;
    for (ets_Float3DVec* h : {&h1, &h2, &h3}) *h *= 0.5f;
    e12 = h1 - h2;
    e23 = h2 - h3;
    e31 = h3 - h1;
  }
  e12.normalize();
  e23.normalize();
  e31.normalize();
  float ca = std::fabs(e12 * e31), cb = std::fabs(e12 * e23), cc = std::fabs(e31 * e23);
  int32 r = ca <= cb ? 0 : 1;
  float m = cb < ca ? cb : ca;
  if (m > cc) r = 2;
  return r;
}

bool ets_Triangle3D::inside(const ets_Float2DVec& q) const {
  bool a = leftOf(p2E.x, p2E.y, p3E.x, p3E.y, q.x, q.y);
  bool b = leftOf(p3E.x, p3E.y, p1E.x, p1E.y, q.x, q.y);
  bool c = leftOf(p1E.x, p1E.y, p2E.x, p2E.y, q.x, q.y);
  bool finite = true;
  for (float v : {p1E.x, p1E.y, p2E.x, p2E.y, p3E.x, p3E.y, q.x, q.y}) finite = finite && std::isfinite(v);
  if (finite && (sideFailed(p2E.x, p2E.y, p3E.x, p3E.y, q.x, q.y) || sideFailed(p3E.x, p3E.y, p1E.x, p1E.y, q.x, q.y) ||
                 sideFailed(p1E.x, p1E.y, p2E.x, p2E.y, q.x, q.y))) {
    // Float products that overflowed or underflowed made a point of a huge
    // triangle ((0, 0), (1e20, 0), (0, 1e20)) outside and any point near a
    // tiny one (side 1e-24) inside; products of floats are exact in double.
    double p[8] = {p1E.x, p1E.y, p2E.x, p2E.y, p3E.x, p3E.y, q.x, q.y};
    a = leftOf(p[2], p[3], p[4], p[5], p[6], p[7]);
    b = leftOf(p[4], p[5], p[0], p[1], p[6], p[7]);
    c = leftOf(p[0], p[1], p[2], p[3], p[6], p[7]);
  }
  return a == b && b == c;
}
