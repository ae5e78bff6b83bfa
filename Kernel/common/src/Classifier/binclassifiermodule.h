// vcl_BinClassifierModule: the pipeline module that runs one binary
// classifier on the face of its carrier and writes the score as the
// carrier's confidence and, when the classifier has a tag, as the float
// attribute of that name in the carrier's attribute set. Copies own their
// classifier. "get class tag" answers the classifier's tag.
#ifndef KERNEL_COMMON_SRC_CLASSIFIER_BINCLASSIFIERMODULE_H_
#define KERNEL_COMMON_SRC_CLASSIFIER_BINCLASSIFIERMODULE_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"

class vcl_BinClassifierModule : public epi_Module {
 public:
  vcl_BinClassifierModule() {}
  vcl_BinClassifierModule(const vcl_BinClassifierModule& moduleA);
  explicit vcl_BinClassifierModule(const ebs_Object& objectA);
  ~vcl_BinClassifierModule() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override;
  void uninit() override;

  void inProcess() const override;
  epi_Module& operator=(const epi_Module& moduleA) override;
  void* execute(const ebs_String& commandA, void* argPtrA) override;
  // The module's own pointer form, for a read-only argument (a const class
  // index): the same dispatch as the slot's. A template, so that a null
  // argument (nullptr or NULL), which converts to both pointer types alike,
  // is not an ambiguous call: it deduces no ArgT and takes the slot's form.
  template <typename ArgT>
  const void* execute(const ebs_String& commandA, const ArgT* argPtrA) {
    // The command only reads the index; the slot's form never writes through it.
    return execute(commandA, const_cast<void*>(static_cast<const void*>(argPtrA)));
  }
  bool canExecute(const ebs_String& commandA) const override;

  virtual vcl_BinClassifierModule& operator=(const vcl_BinClassifierModule& moduleA);

  ebs_ObjectRef classifierE;  // a vcl_BinClassifier; any object may be stored, checked when run
  bool passColorImageE = false;
};

#endif  // KERNEL_COMMON_SRC_CLASSIFIER_BINCLASSIFIERMODULE_H_
