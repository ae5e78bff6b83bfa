// Switches map a face (its graph, and where needed its image) to a case
// index. vcl_Switch fixes the interface (an open number of cases, no graph
// operation of its own); vcl_BinSwitch answers 1 or 0: with a switch as
// processor, whether the inner case equals the decision rounded half to
// even; with a binary classifier, whether its score reaches the decision.
// Any two switches compare equal whatever their fields.
#ifndef KERNEL_COMMON_SRC_CLASSIFIER_SWITCHES_H_
#define KERNEL_COMMON_SRC_CLASSIFIER_SWITCHES_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/string.h"

class eim_Image;
class egp_SpatialGraph;

class vcl_Switch : public ebs_Object {
 public:
  vcl_Switch() {}
  vcl_Switch(const vcl_Switch& switchA);
  explicit vcl_Switch(const ebs_Object& objectA);
  ~vcl_Switch() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual vcl_Switch& operator=(const vcl_Switch&) { return *this; }
  // -1: the number of cases is open.
  virtual int32 numberOfClasses() const { return -1; }
  virtual ebs_String classTag() const { return ebs_String(); }
  virtual int32 process(const egp_SpatialGraph& graphA) const;
  // The graph alone decides unless a switch overrides this.
  virtual int32 process(const eim_Image& imageA, const egp_SpatialGraph& graphA) const;
  virtual int32 process(eim_Image& imageA, const egp_SpatialGraph& graphA) {
    return process(static_cast<const eim_Image&>(imageA), graphA);
  }
};

class vcl_BinSwitch : public vcl_Switch {
 public:
  vcl_BinSwitch() {}
  vcl_BinSwitch(const vcl_BinSwitch& switchA);
  explicit vcl_BinSwitch(const ebs_Object& objectA);
  ~vcl_BinSwitch() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // The processor stays attached.
  void free() override {}

  vcl_Switch& operator=(const vcl_Switch& switchA) override;
  int32 numberOfClasses() const override { return 2; }
  int32 process(const egp_SpatialGraph& graphA) const override;
  int32 process(const eim_Image& imageA, const egp_SpatialGraph& graphA) const override;
  using vcl_Switch::process;

  virtual vcl_BinSwitch& operator=(const vcl_BinSwitch& switchA);

  ebs_ObjectRef processorE;  // a vcl_Switch or a vcl_BinClassifier; checked when used
  float decisionE = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_CLASSIFIER_SWITCHES_H_
