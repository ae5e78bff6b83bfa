// The operations that move every node of a mesh at once and keep
// principalAlt the composition of the affine ones.

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Topology/mesh.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace {

// A then P: matrix A.m P.m, translation A(P.t).
ets_Float3DAlt composed(const ets_Float3DAlt& aA, const ets_Float3DAlt& pA) {
  // The result applies pA first and aA second: aA.mat * (pA.mat * x + pA.vec) + aA.vec.
  // Multiplying pA.vec by the whole of aA, not just its matrix, carries aA's translation in.
  return ets_Float3DAlt(aA * pA.vec, aA.mat * pA.mat);
}

bool isFinite(const ets_Float3DVec& vA) { return std::isfinite(vA.x) && std::isfinite(vA.y) && std::isfinite(vA.z); }

// normalsCenter's steps in double, for corners near the float range's end:
// their float sums and products were infinite and the centre NaN.
ets_Float3DVec normalsCenterInDouble(const vtp_Mesh& meshA) {
  double s[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  double b[3] = {0, 0, 0};
  for (int32 t = 0; t < meshA.triangles(); ++t) {
    const ets_Int3DVec& c = meshA.triagArr[t];
    const ets_Float3DVec* p[3] = {&meshA.posArr[c.x], &meshA.posArr[c.y], &meshA.posArr[c.z]};
    double q[3][3];
    for (int32 k = 0; k < 3; ++k) q[k][0] = p[k]->x, q[k][1] = p[k]->y, q[k][2] = p[k]->z;
    double centre[3], u[3], v[3];
    for (int32 r = 0; r < 3; ++r) {
      centre[r] = (q[0][r] + q[1][r] + q[2][r]) * 0.333333f;
      u[r] = q[1][r] - q[0][r];
      v[r] = q[2][r] - q[1][r];
    }
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // Corners near 1e38 give cross products near 1e76 and squares near 1e152, which double still
    // holds.
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area keeps n at zero, so it adds -I to S and -centre to b and pulls the
    // result towards its centroid.
    if (length > 0) {
      for (double& e : n) e /= length;
    }
    const double d = centre[0] * n[0] + centre[1] * n[1] + centre[2] * n[2];
    for (int32 r = 0; r < 3; ++r) {
      for (int32 k = 0; k < 3; ++k) s[r][k] += n[r] * n[k] - (r == k ? 1.0 : 0.0);
      b[r] += n[r] * d - centre[r];
    }
  }
  // S^-1 b by the adjugate; a singular S gives the zero vector.
  const double a00 = s[1][1] * s[2][2] - s[1][2] * s[2][1], a01 = s[0][2] * s[2][1] - s[0][1] * s[2][2],
               a02 = s[0][1] * s[1][2] - s[0][2] * s[1][1];
  // Expansion along the first column of S, whose cofactors are a00, a01 and a02. A mesh without
  // triangles leaves S zero and takes the zero return below.
  const double det = s[0][0] * a00 + s[1][0] * a01 + s[2][0] * a02;
  if (det == 0) return ets_Float3DVec(0.0f, 0.0f, 0.0f);
  const double a10 = s[1][2] * s[2][0] - s[1][0] * s[2][2], a11 = s[0][0] * s[2][2] - s[0][2] * s[2][0],
               a12 = s[0][2] * s[1][0] - s[0][0] * s[1][2];
  const double a20 = s[1][0] * s[2][1] - s[1][1] * s[2][0], a21 = s[0][1] * s[2][0] - s[0][0] * s[2][1],
               a22 = s[0][0] * s[1][1] - s[0][1] * s[1][0];
  return ets_Float3DVec(static_cast<float>((a00 * b[0] + a01 * b[1] + a02 * b[2]) / det),
                        static_cast<float>((a10 * b[0] + a11 * b[1] + a12 * b[2]) / det),
                        static_cast<float>((a20 * b[0] + a21 * b[1] + a22 * b[2]) / det));
}

}  // namespace

void vtp_Mesh::transform(const ets_Float3DAlt& altA) {
  for (int32 i = 0; i < nodes(); ++i) posArr[i] = altA * posArr[i];
  principalAlt = composed(altA, principalAlt);
}

void vtp_Mesh::transform(const ets_Float3DMat& matA, const ets_Float3DVec* centerA) {
  const ets_Float3DVec c = centerA != nullptr ? *centerA : ets_Float3DVec(0.0f, 0.0f, 0.0f);
  // This translation makes c the fixed point. Scaling by 2 about (1, 0, 0) gives the translation
  // (-1, 0, 0), so a node at x = 3 goes to 6 - 1 = 5 and its distance from c doubles from 2 to 4.
  transform(ets_Float3DAlt(c - matA * c, matA));
}

void vtp_Mesh::scale(float factorA, const ets_Float3DVec* centerA) {
  transform(ets_Float3DMat(factorA, 0.0f, 0.0f, 0.0f, factorA, 0.0f, 0.0f, 0.0f, factorA), centerA);
}

void vtp_Mesh::translate(const ets_Float3DVec& vecA) {
  for (int32 i = 0; i < nodes(); ++i) posArr[i] = posArr[i] + vecA;
  // A pure translation leaves the matrix part alone, so this equals composing with an identity
  // matrix and vecA.
  principalAlt.vec = principalAlt.vec + vecA;
}

void vtp_Mesh::map(const ets_VectorMap3D& mapA, const ets_Float3DVec* centerA) {
  // principalAlt is left as it was, because a general vector map need not have an affine form to
  // compose.
  for (int32 i = 0; i < nodes(); ++i) {
    posArr[i] = centerA != nullptr ? mapA * (posArr[i] - *centerA) + *centerA : mapA * posArr[i];
  }
}

void vtp_Mesh::transform(const ege_RBFMap3D& mapA) {
  for (int32 i = 0; i < nodes(); ++i) posArr[i] = mapA * posArr[i];
  // The nodes take the full map, but only its affine part can enter principalAlt.
  principalAlt = composed(mapA.alt(), principalAlt);
}

ege_RBFMap3D vtp_Mesh::morph(const egp_SpatialGraph& graphA) {
  const ebs_BitField all(0xffffffffu);
  ebs_IntArr selected;  // graph node indices of the selected nodes
  for (int32 k = 0; k < graphA.numberOfNodes(); ++k) {
    // A node whose group word is 0 shares no bit with the mask and is left out, even though the
    // mask has every bit set.
    if ((graphA.node(k).groupBF.word & all.word) != 0) selected.append(k);
  }
  // Sized by the pairs found: repeated mesh ids may pair more nodes than
  // the graph has.
  ege_Cluster3D src, dst;
  for (int32 i = 0; i < nodes(); ++i) {
    // An id of -1 marks a mesh node that is never paired; it still moves with the map.
    if (idArr[i] == -1) continue;
    for (int32 s = 0; s < selected.size(); ++s) {
      const egp_SpatialNode& node = graphA.node(selected[s]);
      if (node.id == idArr[i]) {
        src.add(posArr[i]);
        dst.add(node.position);
        // The first selected graph node with the id wins. Two mesh nodes with the same id both get
        // that node's position as their target.
        break;
      }
    }
  }
  ege_RBFMap3D r;
  r.type(ege_RBF_LINEAR);
  r.altType(ets_RIGID);
  r.srcCluster(src);
  r.dstCluster(dst);
  // The type, the affine type and both clusters are set before init, and the pairs hold the node
  // positions from before transform moves them.
  r.init();
  transform(r);
  // Replaces what transform(r) has just composed, so it must follow that call: after a morph the
  // principal frame is the graph's. With no node selected the matrix is still the graph's and the
  // translation is zero.
  principalAlt.mat = graphA.principalMat;
  principalAlt.vec = selected.size() > 0 ? graphA.centerOfGravity(all) : ets_Float3DVec(0.0f, 0.0f, 0.0f);
  return r;
}

void vtp_Mesh::alignToPrincipal() {
  const ets_Float3DVec c = centerOfGravity();
  const ets_Float3DMat m = principalAlt.mat.inverted();
  // Composing the inverse with principalAlt.mat brings the matrix back to identity up to rounding,
  // while c stays in place. The matrix must therefore be invertible, which a scale by 0 would
  // prevent.
  transform(m, &c);
}

ets_Float3DVec vtp_Mesh::normalsCenter() const {
  // Finds the point with the least sum of squared distances to the lines that run through each
  // triangle's centre along its normal. A triangle with normal (0, 0, 1) adds -1 to S in x and y
  // only, so it says nothing about z.
  double s[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  double b[3] = {0, 0, 0};
  bool cornersFinite = true;
  for (int32 t = 0; t < triangles(); ++t) {
    const ets_Int3DVec& c = triagArr[t];
    const ets_Float3DVec& p1 = posArr[c.x];
    const ets_Float3DVec& p2 = posArr[c.y];
    const ets_Float3DVec& p3 = posArr[c.z];
    cornersFinite = cornersFinite && isFinite(p1) && isFinite(p2) && isFinite(p3);
    const ets_Float3DVec sum = (p1 + p2) + p3;
    const ets_Float3DVec centre(sum.x * 0.333333f, sum.y * 0.333333f, sum.z * 0.333333f);
    const ets_Float3DVec n = vtp_internal::normalized((p2 - p1).cross(p3 - p2));
    const float d = centre * n;
    const float nv[3] = {n.x, n.y, n.z};
    const float cv[3] = {centre.x, centre.y, centre.z};
    for (int32 r = 0; r < 3; ++r) {
      for (int32 k = 0; k < 3; ++k) s[r][k] += static_cast<double>(nv[r] * nv[k] - (r == k ? 1.0f : 0.0f));
      b[r] += static_cast<double>(nv[r]) * d - cv[r];
    }
  }
  const ets_Float3DMat m(static_cast<float>(s[0][0]), static_cast<float>(s[0][1]), static_cast<float>(s[0][2]),
                         static_cast<float>(s[1][0]), static_cast<float>(s[1][1]), static_cast<float>(s[1][2]),
                         static_cast<float>(s[2][0]), static_cast<float>(s[2][1]), static_cast<float>(s[2][2]));
  const ets_Float3DVec centre =
      m.inverted() * ets_Float3DVec(static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]));
  // Finite corners whose float steps left the float range are redone in
  // double; every centre the float steps give keeps its bits.
  if (isFinite(centre) || !cornersFinite) return centre;
  return normalsCenterInDouble(*this);
}
