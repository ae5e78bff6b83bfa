// Generated frames for the flow and tracker tests: a textured blob (a few
// sinusoids of 6 to 20 px wavelength under a Gaussian envelope, light
// noise) rendered analytically through the inverse of a known similarity
// motion (no resampling), and the face finder model's flow parameters.
#ifndef KERNEL_COMMON_SRC_TRACKER_TESTING_TR_SEQUENCE_H_
#define KERNEL_COMMON_SRC_TRACKER_TESTING_TR_SEQUENCE_H_

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tracker/gaborflow.h"
#include "Kernel/common/src/Tracker/rigidfilter.h"
#include "Kernel/common/src/Tracker/scalarfilter.h"
#include "Kernel/common/src/Tracker/testing/tr_graphs.h"

namespace vtr_test {

// x' = s R(angle) (x - c) + c + t, about the blob centre c.
struct Motion {
  double dx = 0, dy = 0, angleDeg = 0, scale = 1;

  void apply(double cxA, double cyA, double xA, double yA, double& outXA, double& outYA) const {
    double a = angleDeg * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    double x = xA - cxA, y = yA - cyA;
    outXA = scale * (c * x - s * y) + cxA + dx;
    outYA = scale * (s * x + c * y) + cyA + dy;
  }
  void invert(double cxA, double cyA, double xA, double yA, double& outXA, double& outYA) const {
    double a = angleDeg * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    double x = (xA - cxA - dx) / scale, y = (yA - cyA - dy) / scale;
    outXA = c * x + s * y + cxA;
    outYA = -s * x + c * y + cyA;
  }
};

class Blob {
 public:
  static const int32 kSize = 160;
  static constexpr double kCentre = 80.0;

  explicit Blob(unsigned seedA) : rng_(seedA) {
    std::uniform_real_distribution<double> u(0, 1);
    for (int k = 0; k < 8; ++k) {
      double lambda = 6 + 14 * u(rng_), dir = 2 * M_PI * u(rng_);
      waves_.push_back({2 * M_PI * std::cos(dir) / lambda, 2 * M_PI * std::sin(dir) / lambda, 2 * M_PI * u(rng_),
                        18 + 12 * u(rng_)});
    }
  }

  // The blob moved by motionA; noiseOnlyA renders noise without the blob.
  eim_ByteImage frame(const Motion& motionA, bool noiseOnlyA = false) {
    eim_ByteImage image(kSize, kSize);
    std::normal_distribution<double> noise(0, noiseOnlyA ? 40 : 1.5);
    for (int32 y = 0; y < kSize; ++y) {
      for (int32 x = 0; x < kSize; ++x) {
        double u = 0, v = 0;
        motionA.invert(kCentre, kCentre, x, y, u, v);
        double value = 128 + noise(rng_);
        if (!noiseOnlyA) {
          double du = u - kCentre, dv = v - kCentre;
          double envelope = std::exp(-(du * du + dv * dv) / (2 * 32.0 * 32.0));
          double sum = 0;
          for (const Wave& w : waves_) sum += w.amp * std::cos(w.kx * u + w.ky * v + w.phase);
          value += envelope * sum;
        }
        image.data[y * kSize + x] = static_cast<uint8>(value < 0 ? 0 : (value > 255 ? 255 : std::lround(value)));
      }
    }
    return image;
  }

 private:
  struct Wave {
    double kx, ky, phase, amp;
  };
  std::mt19937 rng_;
  std::vector<Wave> waves_;
};

// The face finder model's six-node graph in model units.
inline egp_SpatialGraph modelGraph() {
  egp_SpatialGraph graph = graphOf({{8, 11, -4}, {20, 11, -4}, {14, 21.64f, -4}, {14, 15.98f, -8}, {2, 15.98f, 8},
                                    {26, 15.98f, 8}});
  const int32 ids[6] = {0, 1, 45, 9, 240, 241};
  for (int32 i = 0; i < 6; ++i) graph.node(i).id = ids[i];
  return graph;
}

// The face finder model's flow.
inline vtr_GaborFlow modelFlow() {
  vtr_GaborFlow flow;
  flow.gaborParamE.init(3, 8, 2, 0.5, 4, 10);
  flow.refGraphE.assign(modelGraph());
  flow.refDistanceE.set(0, 1, 20.0f);
  flow.workWidthE = 64;
  flow.yOffsE = 4;
  const float points[7][2] = {{24, 24}, {32, 24}, {40, 24}, {26, 32}, {32, 32}, {38, 32}, {32, 40}};
  for (const auto& p : points) flow.initClusterE.add(ets_Float2DVec(p[0], p[1]));
  flow.dispIterationsE = 3;
  flow.simThrE = 0.6f;
  flow.confOffsetE = -0.5f;
  return flow;
}

// The face finder model's rigid filter: Kalman filters for x, y and scale
// (p init (1, 1, 0), q (1, 1, 0), r 2, 2, 20), smoothness 0.1.
inline vtr_RigidFilter modelRigidFilter() {
  vtr_RigidFilter filter;
  filter.refGraphE.assign(modelGraph());
  const std::pair<ebs_ObjectRef*, float> filters[3] = {
      {&filter.xFilterE, 2.0f}, {&filter.yFilterE, 2.0f}, {&filter.scaleFilterE, 20.0f}};
  for (const auto& [ref, r] : filters) {
    vtr_KalmanScalarFilter k;
    k.pInit = ets_Float3DVec(1, 1, 0);
    k.q = ets_Float3DVec(1, 1, 0);
    k.r = r;
    ref->assign(k);
  }
  filter.smoothnessE = 0.1f;
  return filter;
}

// The model graph placed on the blob: eye distance 30 px, centred.
inline egp_SpatialGraph startGraph() {
  egp_SpatialGraph graph = modelGraph();
  ets_Float3DVec c = graph.centerOfGravity(ebs_BitField(0xffffffffu));
  for (int32 i = 0; i < graph.numberOfNodes(); ++i) {
    ets_Float3DVec& p = graph.node(i).position;
    p = ets_Float3DVec(2.5f * (p.x - c.x) + static_cast<float>(Blob::kCentre),
                       2.5f * (p.y - c.y) + static_cast<float>(Blob::kCentre), 2.5f * (p.z - c.z));
  }
  return graph;
}

// Mean x-y distance of outA's nodes from startA's moved by motionA.
inline double meanError(const egp_SpatialGraph& startA, const Motion& motionA, const egp_SpatialGraph& outA) {
  double sum = 0;
  for (int32 i = 0; i < startA.numberOfNodes(); ++i) {
    double x = 0, y = 0;
    motionA.apply(Blob::kCentre, Blob::kCentre, startA.node(i).position.x, startA.node(i).position.y, x, y);
    sum += std::hypot(outA.node(i).position.x - x, outA.node(i).position.y - y);
  }
  return sum / startA.numberOfNodes();
}

}  // namespace vtr_test

#endif  // KERNEL_COMMON_SRC_TRACKER_TESTING_TR_SEQUENCE_H_
