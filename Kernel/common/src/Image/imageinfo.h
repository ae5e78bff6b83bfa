// eim_ImageInfo: the record that travels beside an image through the
// pipeline: where and when it was taken, the region that matters (box and
// polygon), the camera, a principal matrix, a confidence, and whether
// background suppression and histogram equalisation were already applied
// (so a later pass can skip them). The data carrier and the converters use
// the fields directly. One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_IMAGEINFO_H_
#define KERNEL_COMMON_SRC_IMAGE_IMAGEINFO_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/timevalue.h"
#include "Kernel/common/src/Image/camera.h"
#include "Kernel/common/src/Tensor/floatpolygon.h"
#include "Kernel/common/src/Tensor/mat3d.h"
#include "Kernel/common/src/Tensor/rect.h"

class eim_ImageInfo : public ebs_Object {
 public:
  // Sequence number -1, identity principal matrix, the construction time.
  eim_ImageInfo();
  eim_ImageInfo(const eim_ImageInfo& infoA);
  explicit eim_ImageInfo(const ebs_Object& objectA);
  ~eim_ImageInfo() override {}

  // Not virtual: the converters copy records between carrier entries with it.
  eim_ImageInfo& operator=(const eim_ImageInfo& infoA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Derived records compare too; acquisition times must match exactly,
  // matrix and confidence within 1e-4 of the larger magnitude.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // The tag and the polygon go; numbers, box, camera, time and flags stay.
  void free() override;
  // Kept in its slot after the object operations; always 106.
  virtual int32 recordKind() const { return 106; }

  int32 idE;
  int32 sequenceNumberE;
  int32 sequenceCounterE;
  int32 imageNumberE;
  ets_FloatRect boundingBoxE;
  ets_FloatPolygon boundingPolygonE;
  eim_Camera cameraParamE;
  ebs_String imageTagE;
  ets_Float3DMat principalMatrixE;
  ebs_Time acquisitionTimeE;
  double confidenceE;
  bool backgroundSuppressionE;
  bool histogramEqualizationE;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_IMAGEINFO_H_
