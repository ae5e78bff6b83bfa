// Stand-in cues and cue images for the tests of the image, graph and relator
// classes: a cue placed at a point whose similarity falls with the distance
// to the other cue's point, scaled by its own weight (so the operand order
// shows), an image that re-aims one such cue at every call and counts the
// calls, and an integrator that halves the mean similarity.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_TESTING_STAND_INS_H_
#define KERNEL_COMMON_SRC_VISUALCUE_TESTING_STAND_INS_H_

#include <initializer_list>
#include <utility>
#include <vector>

#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/VisualCue/cuegraph.h"
#include "Kernel/common/src/VisualCue/cueimage.h"
#include "Kernel/common/src/VisualCue/integrator.h"

namespace evc_test {

class PointCue : public evc_Cue {
 public:
  PointCue(float xA = 0, float yA = 0, float weightA = 1) : x(xA), y(yA), weight(weightA) {}
  PointCue(const PointCue& cueA) : ert_RefCounted(), evc_Cue(), x(cueA.x), y(cueA.y), weight(cueA.weight) {}
  PointCue& operator=(const PointCue& cueA) {
    x = cueA.x;
    y = cueA.y;
    weight = cueA.weight;
    return *this;
  }
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override {
    const PointCue& other = dynamic_cast<const PointCue&>(cueA);
    ++calls;
    float dx = other.x - x;
    float dy = other.y - y;
    return weight / (1.0f + dx * dx + dy * dy);
  }
  // The displacement toward the other cue's point.
  float disp(const evc_Cue& cueA, ets_Float2DVec& vecA) const override {
    const PointCue& other = dynamic_cast<const PointCue&>(cueA);
    vecA = ets_Float2DVec(other.x - x, other.y - y);
    return sim(cueA);
  }
  float x, y, weight;
  mutable int calls = 0;
};

// Cues of weight 1 at the position asked; sub-pixel precision on request.
class PointImage : public evc_CueImage {
 public:
  explicit PointImage(bool subPixelA = false) : subPixel(subPixelA) {}
  int32 width() const override { return 64; }
  int32 height() const override { return 48; }
  const evc_Cue& cue(float xA, float yA) const override {
    ++calls;
    current = PointCue(xA, yA, 1.0f);
    return current;
  }
  bool subPixelPrecision() const override { return subPixel; }
  bool subPixel;
  mutable PointCue current;
  mutable int calls = 0;
};

// Members in the given order; assignment copies nothing.
class PointCollection : public evc_CueCollection {
 public:
  explicit PointCollection(std::vector<PointCue> cuesA = {}) : cues(std::move(cuesA)) {}
  ebs_Object& operator=(const ebs_Object&) override { return *this; }
  int32 size() const override { return static_cast<int32>(cues.size()); }
  const evc_Cue& cue(int32 indexA) const override { return cues[static_cast<size_t>(indexA)]; }
  std::vector<PointCue> cues;
};

// Half the mean similarity.
class HalfIntegrator : public evc_Integrator {
 public:
  float integrate(const ebs_FloatArr& simArrA) const override { return 0.5f * simArrA.mean(); }
};

inline ege_Cluster2D cluster2D(std::initializer_list<ets_Float2DVec> pointsA) {
  ege_Cluster2D result;
  for (const ets_Float2DVec& p : pointsA) result.add(p);
  return result;
}

// A cue graph whose node i sits at (x, y, 0) of pointsA[i] and holds
// membersA[i]; no ids, bit fields or edges beyond one per node.
inline evc_CueGraphPtr pointGraph(const std::vector<ets_Float2DVec>& pointsA, std::vector<PointCue> membersA) {
  evc_CueGraphPtr graph;
  graph.create(evc_classIdOf(evc_CID_CueGraph));
  ebs_ObjectPtr positions;
  positions.create(ege_classIdOf(ege_CID_Cluster3D));
  ege_Cluster3D& cluster = static_cast<ege_Cluster3D&>(*positions);
  for (const ets_Float2DVec& p : pointsA) cluster.add(ets_Float3DVec(p.x, p.y, 0.0f));
  graph->clusterRefE.ptr() = positions;
  graph->cueCollectionRefE.ptr().adopt(new PointCollection(std::move(membersA)));
  graph->idArrE.size(cluster.size());
  graph->groupBitFieldArrE.size(cluster.size());
  return graph;
}

}  // namespace evc_test

#endif  // KERNEL_COMMON_SRC_VISUALCUE_TESTING_STAND_INS_H_
