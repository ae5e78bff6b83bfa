// vcl_ScorerModule: the pipeline module that turns the attributes gathered
// in its carrier into one score: all attributes collected, a vector picked
// by its selection, mapped to a float by its scalar map, stored as the
// carrier's confidence and, with a score tag, as that float attribute (so a
// later scorer can select it). Text form in braces, entries optional and in
// any order. No commands of its own.
#ifndef KERNEL_COMMON_SRC_CLASSIFIER_SCORERMODULE_H_
#define KERNEL_COMMON_SRC_CLASSIFIER_SCORERMODULE_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/string.h"

class vcl_ScorerModule : public epi_Module {
 public:
  vcl_ScorerModule() {}
  vcl_ScorerModule(const vcl_ScorerModule& moduleA);
  explicit vcl_ScorerModule(const ebs_Object& objectA);
  ~vcl_ScorerModule() override {}

  using epi_Module::operator=;
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  void inProcess() const override;

  virtual vcl_ScorerModule& operator=(const vcl_ScorerModule& moduleA);

  ebs_ObjectRef attrSelectionE;  // an ebs_ObjectCollection of selection entries; checked when run
  ebs_ObjectRef scalarMapE;  // an ets_ScalarMap; checked when run
  ebs_String scoreTagE;
};

#endif  // KERNEL_COMMON_SRC_CLASSIFIER_SCORERMODULE_H_
