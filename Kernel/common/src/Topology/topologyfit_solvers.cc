// The three solvers of vtp_TopologyFit: the positional fit with the full
// 3x3 pair and 2x2 detection precisions, the isotropic one with one weight
// per pair and entry (one n x n inverse serves every axis), and the rigid
// alignment, which reduces all per-node data to Sd, u, v and S once and then
// iterates two 4x4 solves whatever the number of nodes.
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Topology/topologyfit.h"

namespace {

const char kFitSig[] =
    "float vtp_TopologyFit::fit( const vtp_Topology& topologyA, const vtp_Detection& detectionA, ets_FloatVec& pA )";
const char kIsotropicSig[] =
    "float vtp_TopologyFit::isotropicFit( const vtp_Topology& topologyA, const vtp_Detection& detectionA, "
    "ets_FloatVec& pA )";
const char kRigidSig[] =
    "float vtp_TopologyFit::fit( const vtp_Topology& topologyA, const vtp_Detection& detectionA, int32 iterationsA, "
    "ets_Float3DMat& rigidA )";

// Bound of the rigid alignment's iterations (10 by default). The count is
// stored with the fit, and each iteration makes two 4x4 solves: a stored
// count of 2^31 held every fit for hours. Checked where the loop runs, so a
// fit with a larger count is still written and read back as it stands.
const int32 kMaxRigidIterations = 1000;

void checkIds(const char* signatureA, const vtp_Topology& topologyA, const vtp_Detection& detectionA) {
  if (!(detectionA.idArrE == topologyA.idArrE)) throw ert_Error("%s:\nid arrays do not match", signatureA);
  if (topologyA.nodes() == 0) throw ert_Error("%s:\nid array is empty", signatureA);
}

// The isotropic system's inverse: the topology's Laplacian plus the
// detection weights, node 0 pinned when there is no detection. Each call
// builds its own matrix: the solvers keep no state between calls.
ets_FloatMat isotropicInverse(const vtp_Topology& topologyA, const vtp_Detection& detectionA) {
  ets_FloatMat m;
  topologyA.isotropicMat(m);
  detectionA.isotropicMat(m);
  if (detectionA.detectionsE == 0) m[0][0] += 1.0f;
  m.invert(nullptr);
  return m;
}

// (a, b) scaled to unit length; unscaled when its norm is not above 0. The
// reciprocal is taken in double from the float norm.
void normalise(float aA, float bA, float& cA, float& sA, float& normA) {
  const float sq = aA * aA + bA * bA;
  normA = sq < 0.0f ? 0.0f : std::sqrt(sq);
  cA = aA;
  sA = bA;
  if (normA > 0.0f) {
    const float inv = static_cast<float>(1.0 / static_cast<double>(normA));
    cA = aA * inv;
    sA = bA * inv;
  }
}

bool allFinite(const float* vA, int32 nA) {
  for (int32 i = 0; i < nA; ++i) {
    if (!std::isfinite(vA[i])) return false;
  }
  return true;
}

// Weights times positions past the float range overflow the solvers' float
// sums: a detection weight of 1e38 at x = 5, or 1e30 at x = 1e10 (the
// pose's weight 1 / sigma^2 of a stored default std dev of 1e-19 at image
// positions), and every solver handed back NaN as its fit. From finite
// inputs such a fit is refused before anything is written; a NaN or an
// infinity given in is handed on as before.
void checkFinite(const char* signatureA, const vtp_Topology& topologyA, const vtp_Detection& detectionA,
                 const float* outA, int32 countA, float valueA) {
  if (allFinite(outA, countA) && std::isfinite(valueA)) return;
  if (!allFinite(topologyA.posVecE.data, topologyA.posVecE.size()) ||
      !allFinite(topologyA.precVecE.data, topologyA.precVecE.size())) {
    return;
  }
  for (int32 k = 0; k < detectionA.detArrE.size(); ++k) {
    if (!allFinite(detectionA.detArrE[k].data, detectionA.detArrE[k].size())) return;
  }
  throw ert_Error("%s:\nthe fit leaves the float range", signatureA);
}

ets_FloatMat matrix4(const float (&kA)[4][4]) {
  ets_FloatMat m(4, 4);
  for (int32 r = 0; r < 4; ++r) {
    for (int32 c = 0; c < 4; ++c) m[r][c] = kA[r][c];
  }
  return m;
}

ets_FloatVec vector4(const float (&rA)[4]) {
  ets_FloatVec v;
  v.size(4);
  for (int32 i = 0; i < 4; ++i) v[i] = rA[i];
  return v;
}

ets_Float3DMat transposed(const ets_Float3DMat& mA) {
  return ets_Float3DMat(mA.xx, mA.yx, mA.zx, mA.xy, mA.yy, mA.zy, mA.xz, mA.yz, mA.zz);
}

}  // namespace

float vtp_TopologyFit::fit(const vtp_Topology& topologyA, const vtp_Detection& detectionA, ets_FloatVec& pA) {
  checkIds(kFitSig, topologyA, detectionA);
  ets_FloatMat m;
  topologyA.precisionMat(m);
  detectionA.precisionMat(m);
  if (detectionA.detectionsE == 0) {
    m[0][0] += 1.0f;
    m[1][1] += 1.0f;
  }
  m[2][2] += 1.0f;
  ets_FloatVec b;
  topologyA.precisionVec(b);
  detectionA.precisionVec(b);
  const ets_FloatVec p = m.solve(b, nullptr);
  const float energy = topologyA.error(p);
  checkFinite(kFitSig, topologyA, detectionA, p.data, p.size(), energy);
  pA = p;
  return energy;
}

float vtp_TopologyFit::isotropicFit(const vtp_Topology& topologyA, const vtp_Detection& detectionA, ets_FloatVec& pA) {
  checkIds(kIsotropicSig, topologyA, detectionA);
  const ets_FloatMat m = isotropicInverse(topologyA, detectionA);
  ets_FloatVec bx, by, bz, dx, dy;
  topologyA.isotropicVec(bx, by, bz);
  detectionA.isotropicVec(dx, dy);
  bx += dx;
  by += dy;
  const ets_FloatVec px = m * bx;
  const ets_FloatVec py = m * by;
  const ets_FloatVec pz = m * bz;
  const int32 n = dx.size();
  ets_FloatVec p;
  p.size(3 * n);
  for (int32 k = 0; k < n; ++k) {
    p[3 * k] = px[k];
    p[3 * k + 1] = py[k];
    p[3 * k + 2] = pz[k];
  }
  const float energy = topologyA.error(p);
  checkFinite(kIsotropicSig, topologyA, detectionA, p.data, p.size(), energy);
  pA = p;
  return energy;
}

float vtp_TopologyFit::fit(const vtp_Topology& topologyA, const vtp_Detection& detectionA, int32 iterationsA,
                           ets_Float3DMat& rigidA) {
  checkIds(kRigidSig, topologyA, detectionA);
  if (iterationsA > kMaxRigidIterations) {
    throw ert_Error("%s:\n%i iterations exceed the %i the alignment runs", kRigidSig, iterationsA, kMaxRigidIterations);
  }
  const ets_FloatMat m = isotropicInverse(topologyA, detectionA);
  ets_FloatVec a, b, c, d, e;
  detectionA.isotropicVec(a, b);
  topologyA.isotropicVec(c, d, e);
  a = m * a;
  b = m * b;
  c = m * c;
  d = m * d;
  e = m * e;

  // The residuals of the isotropic prediction, reduced once.
  float sd = 0.0f;
  ets_Float3DVec u(0.0f, 0.0f, 0.0f), v(0.0f, 0.0f, 0.0f);
  float sxx = 0.0f, sxy = 0.0f, sxz = 0.0f, syy = 0.0f, syz = 0.0f, szz = 0.0f;
  for (int32 k = 0; k < detectionA.detArrE.size(); ++k) {
    const ets_FloatVec& entries = detectionA.detArrE[k];
    const float cx = c[k], cy = d[k], cz = e[k];
    for (int32 r = 0; r + 5 <= entries.size(); r += 5) {
      const float w = (entries[r + 2] + entries[r + 4]) * 0.5f;
      const float rx = a[k] - entries[r];
      const float ry = b[k] - entries[r + 1];
      sd += w * (rx * rx + ry * ry);
      const float wx = w * rx, wy = w * ry;
      u.x += wx * cx;
      u.y += wx * cy;
      u.z += wx * cz;
      v.x += wy * cx;
      v.y += wy * cy;
      v.z += wy * cz;
      sxx += w * cx * cx;
      sxy += w * cx * cy;
      sxz += w * cx * cz;
      syy += w * cy * cy;
      syz += w * cy * cz;
      szz += w * cz * cz;
    }
  }
  ets_Float3DMat s(sxx, sxy, sxz, sxy, syy, syz, sxz, syz, szz);

  ets_Float3DMat rigid(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  double energy = 0.0;
  for (int32 it = 0; it < iterationsA; ++it) {
    // Stage one: in-plane rotation and scale of the residual against a turn
    // about the y axis.
    const float k1[4][4] = {{sd, 0.0f, u.x, -u.z},
                            {0.0f, sd, v.x, -v.z},
                            {u.x, v.x, s.xx, -s.xz},
                            {-u.z, -v.z, -s.xz, s.zz}};
    const float r1[4] = {-v.y, u.y, 0.0f, 0.0f};
    const ets_FloatVec sa = matrix4(k1).solve(vector4(r1), nullptr);
    float ct, st, nt;
    normalise(sa[2], sa[3], ct, st, nt);

    // Stage two: the turn about x and the in-plane rotation, the y turn
    // fixed.
    const float st2 = st * st;
    const float k01 = 0.0f;
    const float k02 = v.y - st * u.z, k03 = st * u.y + v.z;
    const float k12 = -u.y - st * v.z, k13 = st * v.y - u.z;
    const float k22 = s.zz * st2 + s.yy, k23 = (1.0f - st2) * s.yz;
    const float k33 = st2 * s.yy + s.zz;
    const float k2[4][4] = {{sd, k01, k02, k03}, {k01, sd, k12, k13}, {k02, k12, k22, k23}, {k03, k13, k23, k33}};
    const float r2[4] = {-ct * u.x, -ct * v.x, st * ct * s.xz, -st * ct * s.xy};
    const float kappa = ct * ct * s.xx;
    const ets_FloatVec sb = matrix4(k2).solve(vector4(r2), nullptr);

    // The stage-two energy at its minimum, over the lower triangle.
    double q = 0.0;
    for (int32 i = 0; i < 4; ++i) {
      q += static_cast<double>(k2[i][i]) * sb[i] * sb[i];
      for (int32 j = 0; j < i; ++j) q += 2.0 * static_cast<double>(k2[i][j]) * sb[i] * sb[j];
      q -= 2.0 * static_cast<double>(r2[i]) * sb[i];
    }
    energy = q + static_cast<double>(kappa);

    float cp, sp, n1, cg, sg, n0;
    normalise(sb[2], sb[3], cp, sp, n1);
    normalise(sb[0], sb[1], cg, sg, n0);
    const float sigma = n0 > 0.0f ? n1 / n0 : n1;

    ets_Float3DMat delta(cg * ct, cg * sp * st - sg * cp, -sg * sp - cg * cp * st, sg * ct, cg * cp + sg * sp * st,
                         cg * sp - sg * cp * st, st, -sp * ct, cp * ct);
    delta *= sigma;

    rigid = delta * rigid;
    u = delta * u;
    v = delta * v;
    s = delta * (s * transposed(delta));
  }
  checkFinite(kRigidSig, topologyA, detectionA, &rigid.xx, 9, static_cast<float>(energy));
  rigidA = rigid;
  return static_cast<float>(energy);
}
