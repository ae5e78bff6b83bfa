#include "Kernel/common/src/Topology/topology.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Topology/topologylib.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace {

const int32 kVersion = 100;
const float kThird = 0.33333334f;

// The full symmetric matrix of a pair's six floats.
ets_Float3DMat expand(const float* pA) {
  return ets_Float3DMat(pA[0], pA[1], pA[2], pA[1], pA[3], pA[4], pA[2], pA[4], pA[5]);
}

float weightOf(const float* pA) { return (pA[0] + pA[3] + pA[5]) * kThird; }

bool allFinite(const float* vA, int32 nA) {
  for (int32 i = 0; i < nA; ++i) {
    if (!std::isfinite(vA[i])) return false;
  }
  return true;
}

// A pair's error term in double, for the pairs whose float term is not
// finite: a deviation of 1e20 against a precision of 1e-30 (a term of 1e10)
// overflowed its float square and the error came back infinite, or NaN where
// an infinite diagonal met an infinite mixed part. Non-finite inputs keep
// their float term termA.
double termInDouble(float termA, const float* pA, const float* mA, const float* precA, int32 iA, int32 jA) {
  if (!allFinite(pA + 3 * iA, 3) || !allFinite(pA + 3 * jA, 3) || !allFinite(mA + 3 * iA, 3) ||
      !allFinite(mA + 3 * jA, 3) || !allFinite(precA, 6)) {
    return static_cast<double>(termA);
  }
  double d[3];
  for (int32 a = 0; a < 3; ++a) {
    d[a] = (static_cast<double>(pA[3 * iA + a]) - mA[3 * iA + a]) -
           (static_cast<double>(pA[3 * jA + a]) - mA[3 * jA + a]);
  }
  const double diagonal = d[0] * d[0] * precA[0] + d[1] * d[1] * precA[3] + d[2] * d[2] * precA[5];
  const double mixed = (precA[1] * d[1] + precA[2] * d[2]) * d[0] + precA[4] * d[1] * d[2];
  return diagonal + 2.0 * mixed;
}

typedef float FourFloats __attribute__((vector_size(16)));

// B^T (P B) of a pair's six floats eA (one pair, or one per lane) into
// outA, with the 3-D matrix product's sums left to right; only the upper
// triangle of the symmetric result is stored.
template <class T>
inline void turnPair(const T (&eA)[6], const float (&bA)[3][3], const float (&btA)[3][3], T (&outA)[6]) {
  const T p[3][3] = {{eA[0], eA[1], eA[2]}, {eA[1], eA[3], eA[4]}, {eA[2], eA[4], eA[5]}};
  T pb[3][3];
  for (int32 i = 0; i < 3; ++i) {
    for (int32 j = 0; j < 3; ++j) pb[i][j] = p[i][0] * bA[0][j] + p[i][1] * bA[1][j] + p[i][2] * bA[2][j];
  }
  auto r = [&](int32 iA, int32 jA) { return btA[iA][0] * pb[0][jA] + btA[iA][1] * pb[1][jA] + btA[iA][2] * pb[2][jA]; };
  outA[0] = r(0, 0);
  outA[1] = r(0, 1);
  outA[2] = r(0, 2);
  outA[3] = r(1, 1);
  outA[4] = r(1, 2);
  outA[5] = r(2, 2);
}

}  // namespace

ebs_Object& vtp_Topology::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(vtp_classIdOf(vtp_CID_Topology))) {
    throw ert_Error("ebs_Object& vtp_Topology::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "vtp_Topology");
  }
  return operator=(static_cast<const vtp_Topology&>(objectA));
}

vtp_Topology& vtp_Topology::operator=(const vtp_Topology& topologyA) {
  if (&topologyA == this) return *this;
  idArrE = topologyA.idArrE;
  posVecE = topologyA.posVecE;
  precVecE = topologyA.precVecE;
  return *this;
}

bool vtp_Topology::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vtp_classIdOf(vtp_CID_Topology));
}

const ebs_ClassId& vtp_Topology::classId() const { return vtp_classIdOf(vtp_CID_Topology); }

float vtp_Topology::error(const ets_FloatVec& pA) const {
  const int32 n = nodes();
  if (static_cast<int64>(pA.size()) != 3 * static_cast<int64>(n)) {
    throw ert_Error("%s:\npA has incorrect size", "float vtp_Topology::error( const ets_FloatVec& pA ) const");
  }
  const float* m = posVecE.data;
  const float* p = pA.data;
  double sum = 0.0;
  const float* prec = precVecE.data;
  for (int32 i = 1; i < n; ++i) {
    for (int32 j = 0; j < i; ++j, prec += 6) {
      const float dx = (p[3 * i] - m[3 * i]) - (p[3 * j] - m[3 * j]);
      const float dy = (p[3 * i + 1] - m[3 * i + 1]) - (p[3 * j + 1] - m[3 * j + 1]);
      const float dz = (p[3 * i + 2] - m[3 * i + 2]) - (p[3 * j + 2] - m[3 * j + 2]);
      const float diagonal = dx * dx * prec[0] + dy * dy * prec[3] + dz * dz * prec[5];
      const float mixed = (prec[1] * dy + prec[2] * dz) * dx + prec[4] * dy * dz;
      const float term = diagonal + 2.0f * mixed;
      sum += std::isfinite(term) ? static_cast<double>(term) : termInDouble(term, p, m, prec, i, j);
    }
  }
  return static_cast<float>(sum);
}

void vtp_Topology::precisionMat(ets_FloatMat& matA) const {
  const int32 n = nodes();
  matA.size(3 * n, 3 * n);
  matA.fill(0.0f);
  const float* prec = precVecE.data;
  for (int32 i = 1; i < n; ++i) {
    for (int32 j = 0; j < i; ++j, prec += 6) {
      const ets_Float3DMat p = expand(prec);
      const float* e = &p.xx;
      for (int32 r = 0; r < 3; ++r) {
        for (int32 c = 0; c < 3; ++c) {
          const float v = e[3 * r + c];
          matA[3 * i + r][3 * j + c] = -v;
          matA[3 * j + r][3 * i + c] = -v;
          matA[3 * i + r][3 * i + c] += v;
          matA[3 * j + r][3 * j + c] += v;
        }
      }
    }
  }
}

void vtp_Topology::isotropicMat(ets_FloatMat& matA) const {
  const int32 n = nodes();
  matA.size(n, n);
  matA.fill(0.0f);
  const float* prec = precVecE.data;
  for (int32 i = 1; i < n; ++i) {
    for (int32 j = 0; j < i; ++j, prec += 6) {
      const float w = weightOf(prec);
      matA[i][j] = -w;
      matA[j][i] = -w;
      matA[i][i] += w;
      matA[j][j] += w;
    }
  }
}

// One of our own arrays given as the output was sized and zeroed before the
// shape and the precisions were read from it: the result is formed aside.
void vtp_Topology::precisionVec(ets_FloatVec& vecA) const {
  if (&vecA == &posVecE || &vecA == &precVecE) {
    ets_FloatVec aside;
    precisionVec(aside);
    vecA = aside;
    return;
  }
  const int32 n = nodes();
  vecA.size(3 * n);
  vecA.fill(0.0f);
  const float* m = posVecE.data;
  const float* prec = precVecE.data;
  for (int32 i = 1; i < n; ++i) {
    for (int32 j = 0; j < i; ++j, prec += 6) {
      const ets_Float3DVec d(m[3 * i] - m[3 * j], m[3 * i + 1] - m[3 * j + 1], m[3 * i + 2] - m[3 * j + 2]);
      const ets_Float3DMat p = expand(prec);
      const ets_Float3DVec u(p.xx * d.x + p.xy * d.y + p.xz * d.z, p.yx * d.x + p.yy * d.y + p.yz * d.z,
                             p.zx * d.x + p.zy * d.y + p.zz * d.z);
      vecA[3 * i] += u.x;
      vecA[3 * i + 1] += u.y;
      vecA[3 * i + 2] += u.z;
      vecA[3 * j] -= u.x;
      vecA[3 * j + 1] -= u.y;
      vecA[3 * j + 2] -= u.z;
    }
  }
}

void vtp_Topology::isotropicVec(ets_FloatVec& xA, ets_FloatVec& yA, ets_FloatVec& zA) const {
  for (const ets_FloatVec* own : {&posVecE, &precVecE}) {
    if (&xA == own || &yA == own || &zA == own) {  // formed aside, as precisionVec
      ets_FloatVec x, y, z;
      isotropicVec(x, y, z);
      xA = x;
      yA = y;
      zA = z;
      return;
    }
  }
  const int32 n = nodes();
  ets_FloatVec* axes[3] = {&xA, &yA, &zA};
  for (ets_FloatVec* v : axes) {
    v->size(n);
    v->fill(0.0f);
  }
  const float* m = posVecE.data;
  const float* prec = precVecE.data;
  for (int32 i = 1; i < n; ++i) {
    for (int32 j = 0; j < i; ++j, prec += 6) {
      const float w = weightOf(prec);
      for (int32 a = 0; a < 3; ++a) {
        const float u = w * (m[3 * i + a] - m[3 * j + a]);
        (*axes[a])[i] += u;
        (*axes[a])[j] -= u;
      }
    }
  }
}

void vtp_Topology::isotropicVec(ets_FloatVec& vecA) const {
  // The per-axis sums are the same float operations in the same order.
  ets_FloatVec axes[3];
  isotropicVec(axes[0], axes[1], axes[2]);
  const int32 n = nodes();
  vecA.size(3 * n);
  for (int32 k = 0; k < n; ++k) {
    for (int32 a = 0; a < 3; ++a) vecA[3 * k + a] = axes[a][k];
  }
}

void vtp_Topology::transform(const ets_Float3DMat& matA) {
  const int32 n = nodes();
  float* m = posVecE.data;
  for (int32 k = 0; k < n; ++k) {
    const ets_Float3DVec v(m[3 * k], m[3 * k + 1], m[3 * k + 2]);
    m[3 * k] = matA.xx * v.x + matA.xy * v.y + matA.xz * v.z;
    m[3 * k + 1] = matA.yx * v.x + matA.yy * v.y + matA.yz * v.z;
    m[3 * k + 2] = matA.zx * v.x + matA.zy * v.y + matA.zz * v.z;
  }
  const ets_Float3DMat inverse = matA.inverted();
  const float* bv = &inverse.xx;
  float b[3][3], bt[3][3];
  for (int32 i = 0; i < 3; ++i) {
    for (int32 j = 0; j < 3; ++j) b[i][j] = bt[j][i] = bv[3 * i + j];
  }
  float* prec = precVecE.data;
  const int64 pairs = static_cast<int64>(n) * (n - 1) / 2;
  int64 k = 0;
  // Four pairs side by side, each lane the one pair's float operations.
  for (; k + 4 <= pairs; k += 4, prec += 24) {
    FourFloats e[6], out[6];
    for (int32 q = 0; q < 6; ++q) {
      for (int32 l = 0; l < 4; ++l) e[q][l] = prec[6 * l + q];
    }
    turnPair(e, b, bt, out);
    for (int32 q = 0; q < 6; ++q) {
      for (int32 l = 0; l < 4; ++l) prec[6 * l + q] = out[q][l];
    }
  }
  for (; k < pairs; ++k, prec += 6) {
    float e[6], out[6];
    for (int32 q = 0; q < 6; ++q) e[q] = prec[q];
    turnPair(e, b, bt, out);
    for (int32 q = 0; q < 6; ++q) prec[q] = out[q];
  }
}

void vtp_Topology::scale(const vde_RefDistance& refDistanceA) {
  const char* sig = "void vtp_Topology::scale( const vde_RefDistance& refDistanceA )";
  const int32 i1 = idArrE.index(refDistanceA.id1);
  const int32 i2 = idArrE.index(refDistanceA.id2);
  if (i1 >= nodes() || i2 >= nodes()) {
    throw ert_Error("%s:\nrefernce nodes (%i,%i) not found", sig, refDistanceA.id1, refDistanceA.id2);
  }
  const float* m = posVecE.data;
  const double dx = static_cast<double>(m[3 * i1]) - m[3 * i2];
  const double dy = static_cast<double>(m[3 * i1 + 1]) - m[3 * i2 + 1];
  const double dz = static_cast<double>(m[3 * i1 + 2]) - m[3 * i2 + 2];
  const float distance = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
  // A zero distance would turn every coordinate into infinity or NaN.
  if (!(distance > 0.0f)) {
    throw ert_Error("%s:\nreference nodes (%i,%i) coincide", sig, refDistanceA.id1, refDistanceA.id2);
  }
  const float s = refDistanceA.value / distance;
  // Positions scale by s and precisions by 1 / s^2: a stored distance of
  // 1e-30 scaled the precisions past the float range, and the layers' nodes
  // came out at non-finite positions. A scale that turns a finite position
  // or precision non-finite is refused, the topology as it was.
  const ets_FloatVec positions = posVecE, precisions = precVecE;
  transform(ets_Float3DMat(s, 0.0f, 0.0f, 0.0f, s, 0.0f, 0.0f, 0.0f, s));
  auto lost = [](const ets_FloatVec& beforeA, const ets_FloatVec& afterA) {
    for (int32 i = 0; i < afterA.size(); ++i) {
      if (std::isfinite(beforeA[i]) && !std::isfinite(afterA[i])) return true;
    }
    return false;
  };
  if (lost(positions, posVecE) || lost(precisions, precVecE)) {
    posVecE = positions;
    precVecE = precisions;
    throw ert_Error("%s:\nreference distance %g scales the topology by %g, past the float range", sig,
                    static_cast<double>(refDistanceA.value), static_cast<double>(s));
  }
}

float vtp_Topology::logDet() const {
  const int32 n = nodes();
  double sum = 0.0;
  const float* p = precVecE.data;
  const int64 pairs = static_cast<int64>(n) * (n - 1) / 2;
  for (int64 k = 0; k < pairs; ++k, p += 6) {
    const float xx = p[0], xy = p[1], xz = p[2], yy = p[3], yz = p[4], zz = p[5];
    double det = static_cast<double>(xx * (yy * zz - yz * yz)) - static_cast<double>(xy * (xy * zz - xz * yz)) +
                 static_cast<double>(xz * (xy * yz - yy * xz));
    // Float products past the range (a diagonal of 1e20 gives 1e60) made
    // the determinant infinite or NaN: the log came back infinite, or the
    // pair was dropped. Redone in double for finite precisions only.
    if (!std::isfinite(det) && allFinite(p, 6)) {
      const double dxx = xx, dxy = xy, dxz = xz, dyy = yy, dyz = yz, dzz = zz;
      det = dxx * (dyy * dzz - dyz * dyz) - dxy * (dxy * dzz - dxz * dyz) + dxz * (dxy * dyz - dyy * dxz);
    }
    if (det > 0.0) sum += std::log(det);
  }
  return static_cast<float>(sum);
}

egp_SpatialGraph vtp_Topology::graphOf(const float* posA) const {
  egp_SpatialGraph g;
  const int32 n = nodes();
  g.numberOfNodes(n);
  for (int32 k = 0; k < n; ++k) {
    egp_SpatialNode& node = g.node(k);
    node.id = idArrE[k];
    node.position = ets_Float3DVec(posA[3 * k], posA[3 * k + 1], posA[3 * k + 2]);
  }
  return g;
}

egp_SpatialGraph vtp_Topology::graph() const { return graphOf(posVecE.data); }

egp_SpatialGraph vtp_Topology::graph(const ets_FloatVec& pA) const {
  // Only the first 3n values are read; fewer would be read past.
  if (static_cast<int64>(pA.size()) < 3 * static_cast<int64>(nodes())) {
    throw ert_Error("%s:\npA has incorrect size", "egp_SpatialGraph vtp_Topology::graph( const ets_FloatVec& pA ) const");
  }
  return graphOf(pA.data);
}

void vtp_Topology::subset(const vtp_Topology& topologyA, const ebs_IntArr& idArrA) {
  const ebs_IntArr ids = ebs_IntArr::intersection(topologyA.idArrE, idArrA);
  const int32 n = ids.size();
  ebs_IntArr source;
  source.size(n);
  for (int32 k = 0; k < n; ++k) source[k] = topologyA.idArrE.index(ids[k]);
  ets_FloatVec pos;
  pos.size(3 * n);
  for (int32 k = 0; k < n; ++k) {
    for (int32 a = 0; a < 3; ++a) pos[3 * k + a] = topologyA.posVecE[3 * source[k] + a];
  }
  ets_FloatVec prec;
  prec.size(3 * n * (n - 1 > 0 ? n - 1 : 0));
  float* out = prec.data;
  for (int32 k = 1; k < n; ++k) {
    for (int32 l = 0; l < k; ++l, out += 6) {
      const int64 hi = std::max(source[k], source[l]);
      const int64 lo = std::min(source[k], source[l]);
      const float* in = topologyA.precVecE.data + 6 * (hi * (hi - 1) / 2 + lo);
      for (int32 e = 0; e < 6; ++e) out[e] = in[e];
    }
  }
  // Built aside: topologyA may be this object.
  idArrE = ids;
  posVecE = pos;
  precVecE = prec;
}

esm_OutStream& vtp_Topology::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  if (!vtp_internal::isText(outA)) {
    idArrE.write(outA);
    posVecE.write(outA);
    precVecE.write(outA);
    return outA;
  }
  outA.write("{\n");
  outA.indent();
  outA.write("id arr =   ");
  idArrE.write(outA);
  outA.newLine();
  outA.write("pos vec =  ");
  posVecE.write(outA);
  outA.newLine();
  outA.write("prec vec = ");
  precVecE.write(outA);
  outA.newLine();
  outA.unindent();
  outA.write("}\n");
  return outA;
}

esm_InStream& vtp_Topology::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // Read aside and taken only when the sizes fit the ids: every pair walk
  // relies on them.
  ebs_IntArr ids = idArrE;
  ets_FloatVec pos = posVecE;
  ets_FloatVec prec = precVecE;
  if (!vtp_internal::isText(inA)) {
    ids.read(inA);
    pos.read(inA);
    prec.read(inA);
  } else {
    inA.expect("{");
    while (!inA.match("}")) {
      const int64 before = inA.tell();
      if (inA.match("id arr")) {
        inA.expect("=");
        ids.read(inA);
      }
      if (inA.match("pos vec")) {
        inA.expect("=");
        pos.read(inA);
      }
      if (inA.match("prec vec")) {
        inA.expect("=");
        prec.read(inA);
      }
      if (inA.tell() == before) inA.parseError("'}' expected");
    }
  }
  const int64 n = ids.size();
  if (pos.size() != 3 * n) vtp_internal::refuseRead(classId(), "pos vec holds %i values for %lli nodes", pos.size(),
                                                     static_cast<long long>(n));
  if (prec.size() != 3 * n * (n > 0 ? n - 1 : 0)) {
    vtp_internal::refuseRead(classId(), "prec vec holds %i values for %lli nodes", prec.size(),
                             static_cast<long long>(n));
  }
  idArrE = ids;
  posVecE = pos;
  precVecE = prec;
  return inA;
}
