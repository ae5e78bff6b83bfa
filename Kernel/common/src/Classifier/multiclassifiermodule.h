// vcl_MultiClassifierModule: the pipeline module that runs one multi-class
// classifier on the face of its carrier and writes the confidence, the best
// score (also under an optional further carrier id), the best class's class
// type and every class's score keyed by class type. Class types come from
// an optional int-to-tag association, else index + 32768. A class index
// the assoc cannot be asked for raises where its type is stored, leaving
// what the run wrote before it. Copies own their classifier and assoc.
#ifndef KERNEL_COMMON_SRC_CLASSIFIER_MULTICLASSIFIERMODULE_H_
#define KERNEL_COMMON_SRC_CLASSIFIER_MULTICLASSIFIERMODULE_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"

class vcl_MultiClassifier;

class vcl_MultiClassifierModule : public epi_Module {
 public:
  vcl_MultiClassifierModule() {}
  vcl_MultiClassifierModule(const vcl_MultiClassifierModule& moduleA);
  explicit vcl_MultiClassifierModule(const ebs_Object& objectA);
  ~vcl_MultiClassifierModule() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  void uninit() override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  // "get number of classes", "get class tag", "get class type"; integer
  // answers point at a slot the next such command overwrites.
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  bool canExecute(const ebs_String& commandA) const override;

  virtual vcl_MultiClassifierModule& operator=(const vcl_MultiClassifierModule& moduleA);

  // The class type of a class index: the assoc's key of the class's tag,
  // else index + 32768 (an index whose sum passes the int32 top is out of
  // range). Needs an attached multi-class classifier.
  int32 classType(int32 classIdxA) const;

  ebs_ObjectRef classifierE;  // a vcl_MultiClassifier; checked when used
  ebs_ObjectRef classTypeAssocE;  // an ebs_IntAssoc or empty; checked when used
  bool passColorImageE = false;
  int32 classValueDcrIdE = -1;

 private:
  const vcl_MultiClassifier& classifier(const char* signatureA) const;
  int32 commandResultE = 0;
};

#endif  // KERNEL_COMMON_SRC_CLASSIFIER_MULTICLASSIFIERMODULE_H_
