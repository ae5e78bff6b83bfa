// vfh_BitImgRigid32Relator: compares two bit image cues of one frame and size
// without landmarks: a grid of 32 x 32 blocks aligned to the words of the
// first image (one block of margin kept on every side) is searched in the
// second image within 32 pixels every way, and vfh_dispGridScore scores the
// displacements; symmetric mode averages both directions. Cues of other
// classes, images of different words per row or rows and grids that do not
// fit raise; an empty grid gives 0. The work members are rewritten by the
// const sim: one comparison at a time per relator. Reads versions 1.00-1.01.
// Equality compares the class only.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_BITIMGRIGID32RELATOR_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_BITIMGRIGID32RELATOR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/Tensor/intvecarr.h"
#include "Kernel/common/src/VisualCue/cue.h"

class vfh_BitImgCue;

class vfh_BitImgRigid32Relator : public evc_Relator {
 public:
  vfh_BitImgRigid32Relator() {}
  VFH_COMMON_DECLARATIONS(vfh_BitImgRigid32Relator, evc_Relator);
  ~vfh_BitImgRigid32Relator() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;
  // One direction: cue1A's blocks searched in cue2A.
  float sim(const vfh_BitImgCue& cue1A, const vfh_BitImgCue& cue2A) const;

  virtual vfh_BitImgRigid32Relator& operator=(const vfh_BitImgRigid32Relator& relatorA);

  // The shift (each way within -32 .. 32 pixels) that moves block (bxA, byA)
  // of the first image onto its best match in the second, first found with
  // the horizontal shift ascending and, within it, the vertical; returns the
  // differing bits there. Reads the block rows above and below and the word
  // columns left and right of the block: the caller keeps them inside.
  static uint32 matchBlock(int32 bxA, int32 byA, const uint32* img1A, const uint32* img2A, int32 widthA,
                           int32& dxA, int32& dyA);

  int32 xbE = 0;
  int32 ybE = 0;
  int32 colsE = 0;
  int32 rowsE = 0;
  int32 maxDevE = 0;
  bool symmetricE = false;

 private:
  mutable ets_Int2DVecArr dispArrE;
  mutable ebs_IntArr labelArrE;
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_BITIMGRIGID32RELATOR_H_
