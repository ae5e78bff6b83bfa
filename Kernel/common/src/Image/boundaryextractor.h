// eim_BoundaryExtractor (0x401c): the outline of a bright region of a gray
// image as an integer polygon. The image is convolved (borders wrapping
// around) with a 3x3 kernel, the pixel minus the mean of its eight
// neighbours, whose positive response marks the region's inner boundary; a
// 4-connected chain of positive pixels is traced from the first one in
// raster order, taking the longest continuation wherever the chain
// branches (ties: below, right, above, left); the chain is thinned to the
// vertices whose arc error exceeds maxArcError.
//
// The branch search is exhaustive, as the polygons of thin outlines depend
// on it, but runs without recursion: one image with an undo log of the
// visited marks instead of an image copy per candidate, and a step budget
// (at least 2^24, 16 per pixel) beyond which a thick positive region is
// refused with ert_Error. Only maxArcError is copied, compared, written and
// read. A caller's byte image is shared only while extract runs. One thread
// at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_BOUNDARYEXTRACTOR_H_
#define KERNEL_COMMON_SRC_IMAGE_BOUNDARYEXTRACTOR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/tmpllist.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imageptr.h"
#include "Kernel/common/src/Tensor/intpolygon.h"
#include "Kernel/common/src/Tensor/rect.h"

class eim_BoundaryExtractor : public ebs_Object {
 public:
  eim_BoundaryExtractor();
  eim_BoundaryExtractor(const eim_BoundaryExtractor& extractorA);
  explicit eim_BoundaryExtractor(const ebs_Object& objectA);
  ~eim_BoundaryExtractor() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  virtual eim_BoundaryExtractor& operator=(const eim_BoundaryExtractor& extractorA);
  // True for any extractor: the parameter is not compared.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  void init();
  void setImage(const eim_Image& imageA);
  // The boundary of the region holding the first positive response pixel;
  // empty for an image without pixels or without positive response.
  void extract(const eim_Image& imageA, ets_IntPolygon& polygonA);
  // Extends the trace from its last point (marking visited pixels 0.0 in
  // imageA) until it cannot continue.
  void trace(eim_FloatImage& imageA, ert_TmplList<ets_Int2DVec>& listA);
  // One extension: false when the last point has no positive 4-neighbour
  // inside the region; at a branch the longest continuation is appended
  // whole.
  bool traceStep(eim_FloatImage& imageA, ert_TmplList<ets_Int2DVec>& listA);
  void toPolygon(const ert_TmplList<ets_Int2DVec>& listA, ets_IntPolygon& polygonA);

  float maxArcError;
  eim_ImagePtr imagePtr;
  ets_IntRect region;
  eim_FloatImage kernel;
  eim_FloatImage filteredImage;
  // Pixel visits one branch search may make (0: the default for the image).
  int64 maxTraceSteps;
};

// Convolution of a byte image with a float kernel into a float image of the
// byte image's size, the borders wrapping around; every sum in single
// precision, kernel taps from the last backwards. An image smaller than the
// kernel raises ert_RangeError.
void eim_convolution(const eim_ByteImage& imageA, const eim_FloatImage& kernelA, eim_FloatImage& resultA);

#endif  // KERNEL_COMMON_SRC_IMAGE_BOUNDARYEXTRACTOR_H_
