// vfh_Converter: the processing module that turns a face (the carrier's gray
// image and landmark graph) into a recognition cue of band vectors: the face
// is brought into the frame of a reference graph scaled to a set eye distance
// (the box around the selected nodes widened by half a patch), a square patch
// around each selected node is background-faded, normalised and transformed,
// one ring of its spatial frequencies (radius-weighted amplitudes, [f min,
// f max) in radians per pixel) becomes its vector, optionally mapped and cut,
// and the patches of lowest equal error rate are kept with weights from their
// rates. Output: a vfr_SivCue of the patch vectors (float, sign bits or
// compact, by "cue bits"), or the vfh_BitVecArrCue made from it when "create
// bit vec arr cue" is set. Gates on confidence and eye distance
// remove the visual cue instead (no error).
//
// Refused (the library's error): per-patch arrays shorter than the patch
// count, values of another class, an eer of 1 or more, foreign or missing
// references and carrier entries, frames of 0 or fewer or more than 16384
// pixels a side; reading refuses the same reference families (the per-patch
// settings are checked on use only), patch widths outside 0 .. 4096, patch
// bits outside -1 .. 31 and sub dims or cue vectors below -1.
// A weight sum of 0 gives equal weights; a length sum of 0 leaves the vectors.
// Reads versions 1.00-1.08. inProcess rewrites the work members: one carrier
// at a time.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_CONVERTER_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_CONVERTER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/GaborCue/fft2d.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

class vfh_Converter : public epi_Module {
 public:
  vfh_Converter() {}
  VFH_COMMON_DECLARATIONS(vfh_Converter, epi_Module);
  ~vfh_Converter() override {}

  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void inProcess() const override;

  virtual vfh_Converter& operator=(const vfh_Converter& moduleA);

  // The per-patch settings of patch indexA (its place among the selected
  // nodes): 0 when empty, the one value of an ebs_FloatObj, element indexA of
  // an ebs_FloatArr.
  float fMin(int32 indexA) const;
  float fMax(int32 indexA) const;
  float eer(int32 indexA) const;
  float thr(int32 indexA) const;
  // The angular frequencies of the ring positions patch indexA keeps, in the
  // order of its band vector's elements.
  ebs_FloatArr frequencyArr(int32 indexA) const;

  // Debugging aids of the last conversion: the normalised face, the patch
  // centres (the selected nodes of the work graph) and the patch vectors
  // kept, before they became the cue.
  const eim_ByteImage& workImage() const { return workImageE; }
  const egp_SpatialGraph& workGraph() const { return workGraphE; }
  const ets_FloatVecArr& patchVectors() const { return vecArrE; }

  ebs_ObjectRef lmRefE;
  ebs_ObjectRef refGraphE;
  float eyeDistanceE = 0.0f;
  int32 patchWidthE = 0;
  int32 patchBitE = 0;
  bool warpImageE = true;
  ebs_ObjectRef fMinE;
  ebs_ObjectRef fMaxE;
  ebs_ObjectRef uniMapE;
  ebs_ObjectRef vectorMapArrE;
  ebs_ObjectRef eerE;
  ebs_ObjectRef thrE;
  ebs_ObjectRef regionAnalyzerE;
  int32 subDimE = -1;
  int32 cueVectorsE = -1;
  bool zeroAvgE = false;
  bool normalizeE = true;
  int32 cueBitsE = 0;
  int32 cueFormatIdE = 0;
  float fermiCenterE = 0.5f;
  float fermiFactorE = 4.0f;
  float minEyeDistanceE = -1.0f;
  float minConfidenceE = -1.0f;
  bool createBitVecArrCueE = false;

 private:
  mutable eim_ByteImage workImageE;
  mutable ege_RBFMap2D rbfMapE;
  mutable egp_SpatialGraph workGraphE;
  mutable eim_FloatImage patchImageE;
  mutable eim_FloatImage spectrumE;
  mutable egc_FFT2D fftE;
  mutable ets_FloatVecArr vecArrE;
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_CONVERTER_H_
