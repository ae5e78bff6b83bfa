// erf_Feature: the interface of every feature evaluated on an integral image
// (an eim_IntImage whose pixel (x, y) holds the inclusive sum of the gray
// values at or above-left of it). A feature looks at a patch placed with its
// top-left corner at (x, y) and scaled by a factor, and answers one float,
// its activity; the caller keeps the scaled patch inside the image. The
// mirror code's low three bits pick one of the patch's eight symmetries (bit
// 0 mirrors x, bit 1 mirrors y, bit 2 then exchanges the axes). No fields:
// the base's operations either copy nothing or raise "Function is not
// available in <class>" naming the actual class. Whether one feature may be
// evaluated from several threads at once is each class's own statement.
#ifndef KERNEL_COMMON_SRC_RECTANGLEFEATURE_FEATURE_H_
#define KERNEL_COMMON_SRC_RECTANGLEFEATURE_FEATURE_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"

class erf_Feature : public ebs_Object {
 public:
  erf_Feature() {}
  erf_Feature(const erf_Feature& featureA) : ert_RefCounted(), ebs_Object(featureA) {}
  ~erf_Feature() override {}

  // The class check against erf_Feature, then the typed assignment of the
  // actual class.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;

  virtual erf_Feature& operator=(const erf_Feature& featureA);
  virtual const ege_Cluster2D& refCluster() const;
  virtual const ebs_IntArr& refIdArr() const;
  virtual int32 patchWidth() const;
  virtual int32 patchHeight() const;
  virtual void paint(eim_FloatImage& imageA) const;
  virtual float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA, uint32 mirrorA) const;
  virtual float activity(const eim_IntImage& imageA, int32 xA, int32 yA, float scaleA) const = 0;
  virtual float activity(const eim_IntImage& patchA, float scaleA) const;
};

#endif  // KERNEL_COMMON_SRC_RECTANGLEFEATURE_FEATURE_H_
