// The pose fit of epi_PoseEst: triangle models, the two closed-form
// candidates per usable triangle, their rating, the averaging in Euler
// angles and the least-squares fallback. Single precision except where a
// comment says double.
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/API/poseest.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/warp.h"
#include "Kernel/common/src/Tensor/mat2d.h"

namespace {

// Square roots of float values run in double and are rounded back.
float rootOf(float valueA) { return static_cast<float>(std::sqrt(static_cast<double>(valueA))); }

ets_Float2DVec xyOf(const ets_Float3DVec& vecA) { return ets_Float2DVec(vecA.x, vecA.y); }

// The lift of a triangle's in-plane map (a11 a12; a21 a22) out of the image
// plane, as the fit's float steps form it, but in double: for graphs whose
// positions lie beyond about 1e19 the float squares of the map passed the
// float range and the rotation came out infinite (its zz from 3e30 apart
// corners), though each of its elements fits a float. sigmaA receives the
// lift's scale.
ets_Float3DMat liftInDouble(double a11A, double a12A, double a21A, double a22A, float& sigmaA) {
  const double alpha = (a12A * a12A + a22A * a22A) - (a11A * a11A + a21A * a21A);
  const double beta = 2.0 * (a11A * a12A + a21A * a22A);
  const double lambda2 = 0.5 * (alpha + std::sqrt(alpha * alpha + beta * beta));
  double z1 = 0.0, z2 = 0.0;
  bool degenerate = true;
  if (!(lambda2 < 0.0)) {
    z1 = std::sqrt(lambda2);
    if (!(std::fabs(z1) < 1e-20)) {
      z2 = -(a11A * a12A + a21A * a22A) / z1;
      degenerate = false;
    }
  }
  if (degenerate) z2 = alpha > 0.0 ? 0.0 : std::sqrt(-alpha);
  const double sigma = std::sqrt(a11A * a11A + a21A * a21A + z1 * z1);
  sigmaA = static_cast<float>(sigma);
  return ets_Float3DMat(static_cast<float>(a11A), static_cast<float>(a12A),
                        static_cast<float>((z2 * a21A - z1 * a22A) / sigma), static_cast<float>(a21A),
                        static_cast<float>(a22A), static_cast<float>((z1 * a12A - z2 * a11A) / sigma),
                        static_cast<float>(z1), static_cast<float>(z2),
                        static_cast<float>((a11A * a22A - a12A * a21A) / sigma));
}

}  // namespace

void epi_PoseEst::computeFrontalMatrix(ets_Float3DMat& matA, const ets_Float3DVec& h1A, const ets_Float3DVec& h2A) {
  ets_Float3DVec e1 = h1A.normalized();
  float along = e1 * h2A;
  ets_Float3DVec u(h2A.x - along * e1.x, h2A.y - along * e1.y, h2A.z - along * e1.z);
  float length2 = (u.x * u.x + u.y * u.y) + u.z * u.z;
  if (std::fabs(static_cast<double>(length2)) < 1e-20) {
    throw ert_Error("epi_PosEstCnv::computeFrontalMatrix( ets_Float3DMat&, const ets_Float3DVec&, const "
                    "ets_Float3DVec& ): cannot compute transformation into image plane because vectors are colinear");
  }
  ets_Float3DVec e2 = u.normalized();
  ets_Float3DVec e3 = e1.cross(e2);
  matA = ets_Float3DMat(e1.x, e1.y, e1.z, e2.x, e2.y, e2.z, e3.x, e3.y, e3.z);
}

void epi_PoseEst::linearRansacInit() const {
  if (triangleArrE.size() == 0) {
    throw ert_RangeError("void epi_PoseEst::linearRansacInit() const: cannot apply RANSAC algorithm because "
                         "triangle array is empty");
  }
  const ebs_Object* object = resolvedReference();
  if (object == nullptr || !object->isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    throw ert_RangeError("void epi_PoseEst::linearRansacInit() const: cannot initialize because reference graph is "
                         "not accessible");
  }
  const egp_SpatialGraph& ref = static_cast<const egp_SpatialGraph&>(*object);
  int32 n = ref.numberOfNodes();
  int32 count = triangleArrE.size();
  frontalMatArrE.size(count);
  firstEdgeArrE.size(count);
  secondEdgeArrE.size(count);
  // The resized tables keep the models of an earlier build: a triangle this
  // build does not reach (after a colinear one) was posed from another
  // triangle's frame. Cleared, it has no frame and gives no candidate.
  for (int32 t = 0; t < count; ++t) {
    frontalMatArrE[t] = ets_Float3DMat();
    firstEdgeArrE[t] = ets_Float2DVec();
    secondEdgeArrE[t] = ets_Float2DVec();
  }
  for (int32 t = 0; t < count; ++t) {
    const ets_Int3DVec& tri = triangleArrE[t];
    // A stored corner outside the reference graph would read past its
    // nodes: that triangle gets no model, and the search skips it by the same
    // bound (triangleUsable, the table having one entry per reference node);
    // the other triangles are built and searched as usual.
    bool inside = true;
    for (int32 corner : {tri.x, tri.y, tri.z}) inside = inside && corner >= 0 && corner < n;
    if (!inside) continue;
    const ets_Float3DVec& pa = ref.node(tri.x).position;
    ets_Float3DVec h1 = ref.node(tri.y).position - pa;
    ets_Float3DVec h2 = ref.node(tri.z).position - pa;
    computeFrontalMatrix(frontalMatArrE[t], h1, h2);
    firstEdgeArrE[t] = xyOf(frontalMatArrE[t] * h1);
    secondEdgeArrE[t] = xyOf(frontalMatArrE[t] * h2);
  }
}

bool epi_PoseEst::triangleUsable(const ets_Int3DVec& triangleA, const egp_SpatialGraph& graphA) const {
  int32 observed = graphA.numberOfNodes();
  for (int32 corner : {triangleA.x, triangleA.y, triangleA.z}) {
    if (corner < 0 || corner >= nodeMapE.size()) return false;
    int32 j = nodeMapE[corner];
    if (j < 0 || j >= observed) return false;
    if ((selectGroupMaskE.word & graphA.node(j).groupBF.word) == 0) return false;
  }
  return true;
}

float epi_PoseEst::nodeDeviation(const egp_SpatialGraph& graphA, const ets_Float3DMat& trafoA,
                                 const ets_Float3DVec& refAnchorA, const ets_Float2DVec& imageAnchorA) const {
  const egp_SpatialGraph& ref = reference();
  int32 n = ref.numberOfNodes() < nodeMapE.size() ? ref.numberOfNodes() : nodeMapE.size();
  int32 observed = graphA.numberOfNodes();
  float sum = 0;
  int32 count = 0;
  for (int32 i = 0; i < n; ++i) {
    int32 j = nodeMapE[i];
    if (j < 0 || j >= observed) continue;
    const egp_SpatialNode& node = graphA.node(j);
    if ((selectGroupMaskE.word & node.groupBF.word) == 0 || (evaluationGroupMaskE.word & node.groupBF.word) == 0) {
      continue;
    }
    ets_Float3DVec offset = trafoA * (ref.node(i).position - refAnchorA);
    float dx = (imageAnchorA.x + offset.x) - node.position.x;
    float dy = (imageAnchorA.y + offset.y) - node.position.y;
    float squared = dx * dx + dy * dy;
    // The running sum is added in double and kept as a float.
    sum = static_cast<float>(static_cast<double>(sum) + static_cast<double>(squared));
    ++count;
  }
  if (count == 0) return FLT_MAX;
  return rootOf(sum / static_cast<float>(count));
}

void epi_PoseEst::zyxAngles(const ets_Float3DMat& matA, float& gammaA, float& betaA, float& alphaA) {
  // The bound is the real 1e-20, compared in double: the float 1e-20f lies
  // below it.
  if (std::fabs(static_cast<double>(matA.zy)) >= 1e-20 || std::fabs(static_cast<double>(matA.zz)) >= 1e-20) {
    gammaA = static_cast<float>(std::atan2(static_cast<double>(matA.yx), static_cast<double>(matA.xx)));
    float planar = matA.xx * matA.xx + matA.yx * matA.yx;
    betaA = static_cast<float>(std::atan2(-static_cast<double>(matA.zx), std::sqrt(static_cast<double>(planar))));
    alphaA = static_cast<float>(std::atan2(static_cast<double>(matA.zy), static_cast<double>(matA.zz)));
  } else {
    gammaA = 0.0f;
    betaA = 1.5707964f;
    alphaA = static_cast<float>(std::atan2(static_cast<double>(matA.xy), static_cast<double>(matA.yy)));
  }
}

void epi_PoseEst::averagedPose(ets_Float3DMat& matA) const {
  if (weightSumE == 0.0f) return;
  float k = 1.0f / weightSumE;
  float s = k * scaleSumE;
  float gamma = k * zSumE;
  float beta = k * ySumE;
  float alpha = k * xSumE;
  float cg = std::cos(gamma), sg = std::sin(gamma);
  float cb = std::cos(beta), sb = std::sin(beta);
  float ca = std::cos(alpha), sa = std::sin(alpha);
  matA.xx = s * cg * cb;
  matA.xy = s * (cg * sb * sa - sg * ca);
  matA.xz = s * (cg * sb * ca + sg * sa);
  matA.yx = s * sg * cb;
  matA.yy = s * (sg * sb * sa + cg * ca);
  matA.yz = s * (sg * sb * ca - cg * sa);
  matA.zx = -s * sb;
  matA.zy = s * cb * sa;
  matA.zz = s * cb * ca;
  poseFoundE = true;
}

void epi_PoseEst::linearRansac(egp_SpatialGraph& graphA) const {
  graphA.principalMat = ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1);
  scaleSumE = zSumE = ySumE = xSumE = weightSumE = 0.0f;
  // The same sums in double: a threshold large enough that the float sums
  // overflow (the weights grow with its square) still has a finite mean.
  double sums[5] = {0, 0, 0, 0, 0};
  bool overflowed = false;
  float best = FLT_MAX;
  const egp_SpatialGraph& ref = reference();
  float theta = maxAverageNodeDeviationE;
  int32 count = triangleArrE.size();
  if (frontalMatArrE.size() < count) return;
  for (int32 t = 0; t < count; ++t) {
    const ets_Int3DVec& tri = triangleArrE[t];
    if (!triangleUsable(tri, graphA)) continue;
    const ets_Float2DVec& p = firstEdgeArrE[t];
    const ets_Float2DVec& q = secondEdgeArrE[t];
    // Coinciding first corners leave no in-plane frame: no candidate.
    if (p.x == 0.0f && p.y == 0.0f) continue;
    ets_Float2DVec ga = xyOf(graphA.node(nodeMapE[tri.x]).position);
    ets_Float2DVec gb = xyOf(graphA.node(nodeMapE[tri.y]).position);
    ets_Float2DVec gc = xyOf(graphA.node(nodeMapE[tri.z]).position);
    ets_Float2DMat f(p.x, q.x, p.y, q.y);
    f.invert();
    ets_Float2DMat d(gb.x - ga.x, gc.x - ga.x, gb.y - ga.y, gc.y - ga.y);
    ets_Float2DMat a = d * f;
    float a11 = a.xx, a12 = a.xy, a21 = a.yx, a22 = a.yy;
    float alpha = (a12 * a12 + a22 * a22) - (a11 * a11 + a21 * a21);
    float beta = 2.0f * (a11 * a12 + a21 * a22);
    // The lift out of the image plane: lambda squared in double.
    double a2 = static_cast<double>(alpha);
    double b2 = static_cast<double>(beta);
    double lambda2 = 0.5 * (a2 + std::sqrt(a2 * a2 + b2 * b2));
    float z1 = 0.0f, z2 = 0.0f;
    bool degenerate = true;
    if (!(static_cast<float>(lambda2) < 0.0f)) {
      z1 = static_cast<float>(std::sqrt(lambda2));
      if (!(std::fabs(static_cast<double>(z1)) < 1e-20)) {
        z2 = -(a11 * a12 + a21 * a22) / z1;
        degenerate = false;
      }
    }
    if (degenerate) z2 = alpha > 0.0f ? 0.0f : rootOf(-alpha);
    float sigma = rootOf(a11 * a11 + a21 * a21 + z1 * z1);
    float inv = 1.0f / sigma;
    ets_Float3DMat r(a11, a12, (z2 * a21 - z1 * a22) * inv, a21, a22, (z1 * a12 - z2 * a11) * inv, z1, z2,
                     (a11 * a22 - a12 * a21) * inv);
    const bool mapFinite = std::isfinite(a11) && std::isfinite(a12) && std::isfinite(a21) && std::isfinite(a22);
    if (mapFinite && (!ets_isFinite(r) || !std::isfinite(sigma))) r = liftInDouble(a11, a12, a21, a22, sigma);
    ets_Float3DMat mirrored = r;
    mirrored.xz = -mirrored.xz;
    mirrored.yz = -mirrored.yz;
    mirrored.zx = -mirrored.zx;
    mirrored.zy = -mirrored.zy;
    const ets_Float3DVec& pa = ref.node(tri.x).position;
    for (const ets_Float3DMat* rotation : {&r, &mirrored}) {
      ets_Float3DMat candidate = *rotation * frontalMatArrE[t];
      float e = nodeDeviation(graphA, candidate, pa, ga);
      if (theta <= 0.0f) {
        if (e < best) {
          graphA.principalMat = candidate;
          best = e;
          poseFoundE = true;
        }
      } else if (e <= theta) {
        ets_Float3DMat unit = candidate;
        unit.normalizeColumns();
        float gamma = 0, beta3 = 0, alpha3 = 0;
        zyxAngles(unit, gamma, beta3, alpha3);
        float w = (theta - e) * (theta - e);
        double wide = static_cast<double>(theta - e) * static_cast<double>(theta - e);
        // A candidate that is no number adds nothing (nor does any under an
        // infinite threshold).
        if (!std::isfinite(sigma) || !std::isfinite(gamma) || !std::isfinite(beta3) || !std::isfinite(alpha3) ||
            !std::isfinite(wide)) {
          continue;
        }
        const float added[5] = {w * sigma, w * gamma, w * beta3, w * alpha3, w};
        bool fits = true;
        for (float value : added) fits = fits && std::isfinite(value);
        if (!fits) {
          // A weight past the float range (a threshold above about 1e19)
          // counts in the double sums only.
          const double addedWide[5] = {wide * sigma, wide * gamma, wide * beta3, wide * alpha3, wide};
          for (int32 i = 0; i < 5; ++i) sums[i] += addedWide[i];
          overflowed = true;
          continue;
        }
        scaleSumE += w * sigma;
        zSumE += w * gamma;
        ySumE += w * beta3;
        xSumE += w * alpha3;
        weightSumE += w;
        for (int32 i = 0; i < 5; ++i) sums[i] += static_cast<double>(added[i]);
      }
    }
  }
  float* accumulators[5] = {&scaleSumE, &zSumE, &ySumE, &xSumE, &weightSumE};
  for (float* sum : accumulators) overflowed = overflowed || !std::isfinite(*sum);
  if (overflowed) {
    // Only where a float sum overflowed: the means from the double sums,
    // kept with the weight 1 (the weights are positive, so their sum is not 0).
    for (int32 i = 0; i < 4; ++i) *accumulators[i] = static_cast<float>(sums[i] / sums[4]);
    weightSumE = 1.0f;
  }
  if (theta > 0.0f) averagedPose(graphA.principalMat);
}

void epi_PoseEst::fallbackPose(egp_SpatialGraph& graphA) const {
  const egp_SpatialGraph& ref = reference();
  int32 n = ref.numberOfNodes() < nodeMapE.size() ? ref.numberOfNodes() : nodeMapE.size();
  int32 observed = graphA.numberOfNodes();
  ets_Float3DVecArr sources, destinations;
  for (int32 i = 0; i < n; ++i) {
    int32 j = nodeMapE[i];
    if (j < 0 || j >= observed) continue;
    const ets_Float3DVec& g = graphA.node(j).position;
    sources.pushBack(ref.node(i).position);
    destinations.pushBack(ets_Float3DVec(g.x, g.y, 0.0f));
  }
  // Without pairs there is nothing to fit: the identity stays.
  if (sources.size() > 0) graphA.principalMat = egp_transformMat(sources, destinations, true);
  poseFoundE = true;
}
