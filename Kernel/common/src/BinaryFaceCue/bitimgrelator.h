// vfh_BitImgRelator: compares two bit image cues by how consistently a grid of
// patches moves. The reference graph is warped onto the first cue's stored
// graph (thin-plate spline with a mirrored rigid part); its selected nodes,
// row after row, are the grid; the patch (16 or 32 pixels) around each point
// of the first image is searched in a window of the second; neighbouring
// points whose best matches are displaced alike (closer than max dev) form
// regions, and vfh_dispGridScore turns their sizes into a score in [0, 1].
// cols <= 0, no selected node or an empty grid give 0; a point count that is
// not rows x cols, cues of other classes, a patch width other than 16 or 32
// a patch bit outside -1 .. 31 and missing or foreign graphs raise; reading
// takes every parameter as stored. The work members are rewritten by the const sim: one
// comparison at a time per relator. Equality compares the class only.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_BITIMGRELATOR_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_BITIMGRELATOR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/intvecarr.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfh_BitImgRelator : public evc_Relator {
 public:
  vfh_BitImgRelator() {}
  VFH_COMMON_DECLARATIONS(vfh_BitImgRelator, evc_Relator);
  ~vfh_BitImgRelator() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;

  virtual vfh_BitImgRelator& operator=(const vfh_BitImgRelator& relatorA);

  int32 patchWidthE = 32;
  int32 searchWidthE = 96;
  int32 maxDevE = 0;
  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph
  int32 patchBitE = 12;
  int32 colsE = 0;

 private:
  mutable egp_SpatialGraph workGraphE;
  mutable ege_RBFMap2D rbfMapE;
  mutable ets_Int2DVecArr pointArrE;
  mutable ets_Int2DVecArr dispArrE;
  mutable ebs_IntArr labelArrE;
};

// The consistency of a rows x cols grid of displacements (row-major):
// neighbours (4-neighbourhood) whose displacements differ by less than maxDevA
// are joined; each connected region of k cells adds k - 2, and the sum over
// the cell count, at most 1, is the score. rows or cols <= 0 give 0; a grid
// larger than the array raises. labelA is working storage.
float vfh_dispGridScore(const ets_Int2DVecArr& dispA, int32 rowsA, int32 colsA, int32 maxDevA, ebs_IntArr& labelA);

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_BITIMGRELATOR_H_
