// The abstract bases of everything that learns: enn_Net (a trainable map from
// an input object to an array of outputs), enn_Node (a single unit, itself a
// net) and enn_Layer (a map between float arrays that layered nets are built
// of). None has fields. Operations a derived class leaves out raise ert_Error
// naming the object's class; the three-argument batchLearn forms train with
// equal weights through the virtual four-argument forms. enn_weightedError
// is the weighted misclassification of a net over a sample collection, with
// every count checked before the walk. Nets keep working state that const
// operations write: one thread at a time per net.
#ifndef KERNEL_COMMON_SRC_NEURALNET_NET_H_
#define KERNEL_COMMON_SRC_NEURALNET_NET_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/floatarrarr.h"
#include "Kernel/common/src/Basic/object.h"

class egr_Graphics;
class enn_LearnParam;

class enn_Net : public ebs_Object {
 public:
  enn_Net() {}
  enn_Net(const enn_Net&) : ert_RefCounted(), ebs_Object() {}
  ~enn_Net() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  virtual int32 inNodes() const = 0;
  virtual int32 outNodes() const = 0;
  virtual void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA);
  virtual void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA);
  virtual const ebs_FloatArr& recall(const ebs_Object& inObjA) const;
  // Element 0 of recall; refused when recall answers no output.
  virtual float activity(const ebs_Object& inObjA) const;
  virtual const ebs_FloatArr& learn(const ebs_Object& inObjA, const ebs_FloatArr& refArrA,
                                    const enn_LearnParam& learnParamA);
  virtual float learn(const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA);
  virtual float batchLearn(const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA,
                           const enn_LearnParam& learnParamA);
  virtual float batchLearn(const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                           const enn_LearnParam& learnParamA);
  virtual float batchLearn(const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA, const ebs_FloatArr& weightArrA,
                           const enn_LearnParam& learnParamA);
  virtual float batchLearn(const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                           const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA);

  enn_Net& operator=(const enn_Net&) { return *this; }
};

class enn_Node : public enn_Net {
 public:
  enn_Node() {}
  enn_Node(const enn_Node& nodeA) : ert_RefCounted(), enn_Net(nodeA) {}
  ~enn_Node() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) override;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) override;

  using enn_Net::recall;
  // The node's activity for the input values (recorded by the node).
  virtual float recall(const ebs_FloatArr& inArrA) const = 0;

  enn_Node& operator=(const enn_Node&) { return *this; }
};

class enn_Layer : public ebs_Object {
 public:
  enn_Layer() {}
  enn_Layer(const enn_Layer&) : ert_RefCounted(), ebs_Object() {}
  ~enn_Layer() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  virtual int32 inNodes() const = 0;
  virtual int32 outNodes() const = 0;
  virtual void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA);
  virtual void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA);
  virtual const ebs_FloatArr& recall(const ebs_FloatArr& inArrA) const = 0;

  enn_Layer& operator=(const enn_Layer&) { return *this; }
};

// Sum of the weights of the samples netA classifies differently from their
// reference at thresholdA (both tests strict). inObjA must hold at least as
// many samples, and weightArrA as many weights, as there are references;
// otherwise ert_Error before any sample is evaluated.
float enn_weightedError(const enn_Net& netA, const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                        const ebs_FloatArr& weightArrA, float thresholdA);

#endif  // KERNEL_COMMON_SRC_NEURALNET_NET_H_
