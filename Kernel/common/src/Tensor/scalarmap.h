// The abstract scalar building blocks stored models hold by class: the
// scalar map (a vector to a score), the scalar relation (two vectors to a
// kernel value) and the scalar operator (a float to a float). No data, no
// stream form beyond the class tag; the class table never creates them.
// Equality holds against any object of the same base family; assignment
// from an object outside the family raises the base's "cannot convert"
// error, and derived classes forward the typed assignment to their own
// object assignment.
#ifndef KERNEL_COMMON_SRC_TENSOR_SCALARMAP_H_
#define KERNEL_COMMON_SRC_TENSOR_SCALARMAP_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Tensor/floatvec.h"

class ets_ScalarMap : public ebs_Object {
 public:
  ets_ScalarMap() {}
  ets_ScalarMap(const ets_ScalarMap& mapA) : ert_RefCounted(), ebs_Object(mapA) {}
  ~ets_ScalarMap() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  virtual ets_ScalarMap& operator=(const ets_ScalarMap&) { return *this; }
  virtual float map(const ets_FloatVec& vecA) const = 0;
};

class ets_ScalarRelation : public ebs_Object {
 public:
  ets_ScalarRelation() {}
  ets_ScalarRelation(const ets_ScalarRelation& relA) : ert_RefCounted(), ebs_Object(relA) {}
  ~ets_ScalarRelation() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  virtual ets_ScalarRelation& operator=(const ets_ScalarRelation&) { return *this; }
  // True for a plain dot product, whose support vectors may be folded.
  virtual bool isLinear() const { return false; }
  virtual float relation(const ets_FloatVec& vec1A, const ets_FloatVec& vec2A) const = 0;
  // The relation of a vector with itself.
  virtual float relation(const ets_FloatVec& vecA) const { return relation(vecA, vecA); }
  // The same two under the name the statistics kernels' users call them by.
  float relate(const ets_FloatVec& vec1A, const ets_FloatVec& vec2A) const { return relation(vec1A, vec2A); }
  float relate(const ets_FloatVec& vecA) const { return relation(vecA); }
};

class ets_ScalarOperator : public ebs_Object {
 public:
  ets_ScalarOperator() {}
  ets_ScalarOperator(const ets_ScalarOperator& opA) : ert_RefCounted(), ebs_Object(opA) {}
  ~ets_ScalarOperator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  virtual ets_ScalarOperator& operator=(const ets_ScalarOperator&) { return *this; }
  virtual float map(float valA) const = 0;
};

#endif  // KERNEL_COMMON_SRC_TENSOR_SCALARMAP_H_
