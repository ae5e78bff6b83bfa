// vde_DetInfo, the record of one detection: the upper-left corner of the
// detected patch and its scale to the image (uls), the pose angles in
// degrees, the detector's score, the index of the reference graph that found
// it and the number of raw finds merged into it. Any two records compare
// equal (classes only).
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETINFO_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETINFO_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class vde_DetInfo : public ebs_Object {
 public:
  vde_DetInfo() {}
  vde_DetInfo(const ets_Float3DVec& ulsA, float actA, float tiltA, float panA, float rollA, int32 gdxA, int32 hitA)
      : uls(ulsA), tilt(tiltA), pan(panA), roll(rollA), act(actA), gdx(gdxA), hit(hitA) {}
  vde_DetInfo(const vde_DetInfo& infoA);
  explicit vde_DetInfo(const ebs_Object& objectA);
  ~vde_DetInfo() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vde_DetInfo& operator=(const vde_DetInfo& infoA);

  void clear() { *this = vde_DetInfo(); }

  ets_Float3DVec uls;
  float tilt = 0;
  float pan = 0;
  float roll = 0;
  float act = 0;
  int32 gdx = 0;
  int32 hit = 1;
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETINFO_H_
