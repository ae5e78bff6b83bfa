// enn_ActivityScheme: a stored parameter record of net training (distances
// for positive and negative samples, a pattern type, a number of positions
// and a border distance). Nothing here reads its values; it is stored,
// read, copied and compared field by field, and must round-trip exactly.
#ifndef KERNEL_COMMON_SRC_NEURALNET_ACTIVITYSCHEME_H_
#define KERNEL_COMMON_SRC_NEURALNET_ACTIVITYSCHEME_H_

#include "Kernel/common/src/Basic/object.h"

class enn_ActivityScheme : public ebs_Object {
 public:
  enn_ActivityScheme() {}
  enn_ActivityScheme(const enn_ActivityScheme& schemeA) : ert_RefCounted(), ebs_Object() { operator=(schemeA); }
  explicit enn_ActivityScheme(const ebs_Object& objectA) { operator=(objectA); }
  ~enn_ActivityScheme() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual enn_ActivityScheme& operator=(const enn_ActivityScheme& schemeA);

  void reset() { *this = enn_ActivityScheme(); }

  float posDistanceE = 0.0f;
  float negDistanceE = 0.0f;
  int32 patternTypeE = 0;
  int32 positionsE = 0;
  float borderDistanceE = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_NEURALNET_ACTIVITYSCHEME_H_
