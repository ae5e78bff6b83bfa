// vde_RefDistance: two landmarks of a graph named by node id and a reference
// value for the distance between them. The distance is measured in a spatial
// graph in 3-D or on x and y alone; -1 when either landmark is missing
// (equal ids never make a pair). Any two compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_REFDISTANCE_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_REFDISTANCE_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

class vde_RefDistance : public ebs_Object {
 public:
  vde_RefDistance() {}
  vde_RefDistance(int32 id1A, int32 id2A, float valueA) : id1(id1A), id2(id2A), value(valueA) {}
  vde_RefDistance(const vde_RefDistance& distanceA);
  explicit vde_RefDistance(const ebs_Object& objectA);
  ~vde_RefDistance() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vde_RefDistance& operator=(const vde_RefDistance& distanceA);

  void set(int32 id1A, int32 id2A, float valueA) {
    id1 = id1A;
    id2 = id2A;
    value = valueA;
  }
  float distance(const egp_SpatialGraph& graphA) const;
  float distanceXY(const egp_SpatialGraph& graphA) const;

  int32 id1 = 0;
  int32 id2 = 1;
  float value = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_REFDISTANCE_H_
