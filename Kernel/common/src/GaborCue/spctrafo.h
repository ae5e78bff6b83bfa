// egc_SpcTrafo: Gabor jets at single points by direct convolution of an
// 8-bit image pyramid with a family of spatial kernels, each applied at its
// own level and corrected to the full-resolution pixel by its phase tables;
// every jet operation writes the transform's one jet and returns it. Points
// wrap around the (non-empty) image; optional cache slots keep level
// responses per kernel (a slot index outside the slots means no cache).
// Jet operations before init, kernel ranges outside the family, non-finite
// positions and pyramids that are not 8-bit or too small raise ert_Error.
// No stored form. One thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_SPCTRAFO_H_
#define KERNEL_COMMON_SRC_GABORCUE_SPCTRAFO_H_

#include <vector>

#include "Kernel/common/src/GaborCue/aphcue.h"
#include "Kernel/common/src/GaborCue/spckernel.h"
#include "Kernel/common/src/Image/pyramidalimage.h"
#include "Kernel/common/src/Tensor/intvecarr.h"

class egc_SpcTrafo : public ebs_Object {
 public:
  egc_SpcTrafo() {}
  egc_SpcTrafo(const egc_SpcTrafo& trafoA);
  explicit egc_SpcTrafo(const ebs_Object& objectA);
  ~egc_SpcTrafo() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  virtual egc_SpcTrafo& operator=(const egc_SpcTrafo& trafoA);

  void init(const egc_GaborParam& gaborParamA, int32 imageWidthA, int32 maxLevelA);
  const egc_APhCue& cue(int32 xA, int32 yA, const eim_PyramidalImage& pyramidA, int32 beginA, int32 countA,
                        int32 slotA);
  const egc_APhCue& cue(const eim_PyramidalImage& pyramidA, float xA, float yA, int32 beginA, int32 countA,
                        int32 slotA);
  const egc_APhCue& normCue(const eim_PyramidalImage& pyramidA, float xA, float yA, int32 slotA);
  void amplitudes(float* ampsA, const eim_PyramidalImage& pyramidA, int32 beginA, int32 countA, float xA, float yA);
  void copyImageSection(const eim_Image& srcImageA, int32 xA, int32 yA, int32 widthA, int32 heightA);
  void cacheSize(int32 sizeA);
  void resetCache();
  void resetCache(int32 slotA);
  void reset();

  int32 imageWidthE = 0;
  ert_TmplArr<egc_SpcKernel> kernelArrE;
  egc_APhCue jetE;
  eim_ShortImage sectionE;
  ert_TmplArr<ets_Int2DVecArr> cachePosArrE;
  ert_TmplArr<ebs_ComplexArr> cacheResponseArrE;

 private:
  // The level response of kernel iA at full-resolution pixel (xA, yA).
  ebs_Complex levelResponse(int32 iA, int32 xA, int32 yA, const eim_PyramidalImage& pyramidA, int32 slotA,
                            int32 (&lastA)[4]);
  void dotProducts(int32 iA, int32 x0A, int32 y0A, const eim_PyramidalImage& pyramidA, int32 (&lastA)[4], int32& reA,
                   int32& imA);
  void checkRange(const eim_PyramidalImage& pyramidA, int32 beginA, int32 countA, const char* sigA) const;
  // The pixels of an 8-bit image after the section checks.
  static const uint8* sectionSource(const eim_Image& srcImageA, int32 widthA, int32 heightA);
  // Lays the kernels out for the dot products (see paddedKernelArrE).
  void padKernels();

  // Run state, rebuilt from the kernels: each kernel's real then imaginary
  // rows with the row stride rounded up to 8 (zeros after the kernel's
  // columns), from paddedOffsetArrE[i] on; the section of the last dot
  // products in the same layout (its padding columns hold anything), with
  // room for the largest kernel.
  std::vector<int16> paddedKernelArrE;
  std::vector<int32> paddedOffsetArrE;
  std::vector<int16> paddedSectionE;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_SPCTRAFO_H_
