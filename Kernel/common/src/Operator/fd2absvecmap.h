// vop_Fd2AbsVecMap: reads its input as a square gray image (row by row),
// fades it towards its mean outside a central disc, and returns, for the
// frequencies of the upper half plane whose radius lies in [f min, f max)
// (radians per pixel), the spectrum's magnitude times the radius, scaled to
// unit length (an all-zero result stays zero). A width of 0 or below other
// than -1, or an input that is not width x height values, raises before the
// image is loaded; the transform raises for sides that are not a power of
// two of at least 8 or images that are not square. The output is written
// only on success. Work images, result and transform tables are kept in the
// object between calls: one map call at a time per object.
//
// The quantised-cue library's map of the same kind shares the steps up to
// the band (vop_fd2AbsBand) and the final scaling; the two differ in the
// 1/pi constant of the band limits and in the order in which the squares
// are summed, so each keeps those.
#ifndef KERNEL_COMMON_SRC_OPERATOR_FD2ABSVECMAP_H_
#define KERNEL_COMMON_SRC_OPERATOR_FD2ABSVECMAP_H_

#include "Kernel/common/src/GaborCue/fft2d.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Operator/opcommon.h"
#include "Kernel/common/src/Tensor/vectormap.h"

// The work objects of a Fourier band map, reused from call to call: the
// transform (tables of the last width), the windowed image, its amplitudes
// and the band being built.
struct vop_Fd2AbsWork {
  egc_FFT2D fft;
  eim_FloatImage image;
  eim_FloatImage spectrum;
  ets_FloatVec result;
};

// Loads inVecA as an image widthA wide (-1: square), fades it towards its
// mean outside the central disc, transforms it and leaves in workA.result,
// for the rows above the centre row, radius times amplitude of every pixel
// whose radius lies in [fMinA, fMaxA) * invPiA * cx (limits in double,
// narrowed to float). Not normalised; a finite input whose band overflows
// float is taken scaled down by a power of two. A width of 0 or below -1 and an
// input that is not width x height values raise (texts after signatureA)
// before the image is loaded.
void vop_fd2AbsBand(const ets_FloatVec& inVecA, int32 widthA, float fMinA, float fMaxA, double invPiA,
                    vop_Fd2AbsWork& workA, const char* signatureA);

// Multiplies every element of vA by the float nearest 1 / sqrt(squaresA)
// (taken in double) when squaresA > 0; otherwise leaves vA alone. An
// infinite squaresA (a float sum that overflowed) divides by the length
// summed in double instead.
void vop_scaleByInvRoot(ets_FloatVec& vA, float squaresA);

// The fields of the stored form after the class head: width (in text only
// when it is not -1; read only when its key comes next, else it keeps its
// value), f min, f max.
void vop_writeFd2AbsFields(esm_OutStream& outA, int32 widthA, float fMinA, float fMaxA);
void vop_readFd2AbsFields(esm_InStream& inA, int32& widthA, float& fMinA, float& fMaxA);

class vop_Fd2AbsVecMap : public ets_VectorMap {
 public:
  vop_Fd2AbsVecMap() {}
  VOP_COMMON_DECLARATIONS(vop_Fd2AbsVecMap, ets_VectorMap);
  ~vop_Fd2AbsVecMap() override {}

  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override;
  virtual vop_Fd2AbsVecMap& operator=(const vop_Fd2AbsVecMap& mapA);

  int32 width() const { return widthE; }
  float fMin() const { return fMinE; }
  float fMax() const { return fMaxE; }

 private:
  int32 widthE = -1;
  float fMinE = 0.0f;
  float fMaxE = 3.14159274f;
  // Working storage, neither stored nor copied.
  mutable vop_Fd2AbsWork workE;
};

#endif  // KERNEL_COMMON_SRC_OPERATOR_FD2ABSVECMAP_H_
