// vgc_VclClassifier: the gender library's pipeline module that runs one
// binary classifier on the carrier's image and landmark graph and stores
// the score and its complement as the confidences of class ids 1 and 2 in
// the carrier's class-information set (swapped for class type 2). It writes
// no confidence and no attribute, and answers no command of its own.
#ifndef KERNEL_COMMON_SRC_GENDERCLASSIFICATION_VCLCLASSIFIER_H_
#define KERNEL_COMMON_SRC_GENDERCLASSIFICATION_VCLCLASSIFIER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"

class vgc_VclClassifier : public epi_Module {
 public:
  vgc_VclClassifier() {}
  vgc_VclClassifier(const vgc_VclClassifier& moduleA);
  explicit vgc_VclClassifier(const ebs_Object& objectA);
  ~vgc_VclClassifier() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  void uninit() override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;

  virtual vgc_VclClassifier& operator=(const vgc_VclClassifier& moduleA);

  ebs_ObjectRef binClassifierE;  // a vcl_BinClassifier; checked when run
  int32 classTypeE = 0;  // 2: the complement comes first
  bool passColorImageE = false;
};

#endif  // KERNEL_COMMON_SRC_GENDERCLASSIFICATION_VCLCLASSIFIER_H_
