// evc_GraphImageRelator: how well a cue graph matches a cue image when its
// nodes are laid onto the image at given 2-D positions. Node i's cue is
// compared with the image's cue at point i; the whole placement answers the
// graph's integrator of the node similarities (their mean without one), the
// displacement form each node's displacement and similarity and their mean.
// assign hands the relator a graph and an image once, so derived relators
// (the scanning relator, the Gabor bunch-graph relator) can keep work between
// calls. The assigned objects and the work array are working state: not
// stored, copied or compared (equality is by class).
// Outside input and wrong use raise ert_Error instead of being followed: a
// missing assigned graph or image, a graph without cluster or cue
// collection, a collection shorter than the cluster, a node index outside
// the graph, and cues of other classes than graph and image in sim(cue, cue).
// Derived relators override the displacement slots by these names; the
// later names (sim with result arrays, nodeSim) are thin aliases of them.
// A derived class that overrides one overload of sim or disp brings the
// others in with a using-declaration. One thread at a time per relator.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_GRAPHIMAGERELATOR_H_
#define KERNEL_COMMON_SRC_VISUALCUE_GRAPHIMAGERELATOR_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/cuegraph.h"
#include "Kernel/common/src/VisualCue/cueimage.h"
#include "Kernel/common/src/VisualCue/familyptr.h"

class evc_GraphImageRelator : public evc_Relator {
 public:
  evc_GraphImageRelator() {}
  evc_GraphImageRelator(const evc_GraphImageRelator& relatorA);
  explicit evc_GraphImageRelator(const ebs_Object& objectA);
  ~evc_GraphImageRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_Relator& operator=(const evc_Relator& relatorA) override;
  bool isCompatibleCue1(const ebs_ClassId& classIdA) const override;
  bool isCompatibleCue2(const ebs_ClassId& classIdA) const override;
  using evc_Relator::sim;
  // cue1A a cue graph laid onto the cue image cue2A at its own x and y.
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;

  virtual evc_GraphImageRelator& operator=(const evc_GraphImageRelator& relatorA);
  virtual float sim(const evc_CueGraph& graphA, const ege_Cluster2D& clusterA, const evc_CueImage& cueImageA) const;
  using evc_Relator::disp;
  // Node i's displacement and similarity at point i into element i; answers
  // the mean similarity (0 for no points).
  virtual float disp(const evc_CueGraph& graphA, const ege_Cluster2D& clusterA, const evc_CueImage& cueImageA,
                     ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const;
  virtual void assign(const evc_CueGraphPtr& cueGraphPtrA) const;
  virtual void assign(const evc_CueImagePtr& cueImagePtrA) const;
  // The operations below use the assigned graph and image.
  virtual float sim(const ege_Cluster2D& clusterA) const;
  virtual float disp(const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const;
  // At the assigned graph's own x and y.
  virtual float disp(ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const;
  virtual float sim(int32 nodeIndexA, const ets_Float2DVec& posA) const;
  virtual float disp(int32 nodeIndexA, const ets_Float2DVec& posA, ets_Float2DVec& dispA) const;

  // The names the Gabor relators use for the displacement slots.
  float sim(const evc_CueGraph& graphA, const ege_Cluster2D& clusterA, const evc_CueImage& cueImageA,
            ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const {
    return disp(graphA, clusterA, cueImageA, dispArrA, simArrA);
  }
  float sim(const ege_Cluster2D& clusterA, ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const {
    return disp(clusterA, dispArrA, simArrA);
  }
  float sim(ets_Float2DVecArr& dispArrA, ebs_FloatArr& simArrA) const { return disp(dispArrA, simArrA); }
  float nodeSim(int32 nodeIndexA, const ets_Float2DVec& posA) const { return sim(nodeIndexA, posA); }
  float nodeSim(int32 nodeIndexA, const ets_Float2DVec& posA, ets_Float2DVec& dispA) const {
    return disp(nodeIndexA, posA, dispA);
  }

  // The assigned objects; raise when none is assigned.
  const evc_CueGraph& assignedGraph(const char* sigA) const;
  const evc_CueImage& assignedImage(const char* sigA) const;

  mutable evc_CueGraphPtr graphE;
  mutable evc_CueImagePtr cueImageE;
  // Receives the node similarities of sim; grows only.
  mutable ebs_FloatArr simArrE;

 protected:
  // Member nodeIndexA of graphA's collection; the index must name a node.
  static const evc_Cue& nodeCue(const evc_CueGraph& graphA, int32 nodeIndexA, const char* sigA);
  // The collection of graphA, holding at least nA members.
  static const evc_CueCollection& nodeCues(const evc_CueGraph& graphA, int32 nA, const char* sigA);
};

class evc_GraphImageRelatorPtr
    : public evc_FamilyPtr<evc_GraphImageRelatorPtr, evc_GraphImageRelator, evc_CID_GraphImageRelator> {
 public:
  static constexpr const char* kWhat = "a graph-image relator";
  using evc_FamilyPtr::operator=;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_GRAPHIMAGERELATOR_H_
