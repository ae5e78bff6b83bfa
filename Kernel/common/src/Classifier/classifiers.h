// The two classifier interfaces other libraries' learned classifiers derive
// from. vcl_BinClassifier scores one face for the one class it recognises
// (higher speaks for the class) and names that class by a tag;
// vcl_MultiClassifier scores every class it tells apart, reports the best
// one and names each class. Neither has fields or a stored form beyond the
// class tag; any two of one family compare equal.
#ifndef KERNEL_COMMON_SRC_CLASSIFIER_CLASSIFIERS_H_
#define KERNEL_COMMON_SRC_CLASSIFIER_CLASSIFIERS_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/object.h"

class eim_Image;
class egp_SpatialGraph;

class vcl_BinClassifier : public ebs_Object {
 public:
  vcl_BinClassifier() {}
  vcl_BinClassifier(const vcl_BinClassifier& classifierA);
  explicit vcl_BinClassifier(const ebs_Object& objectA);
  ~vcl_BinClassifier() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual vcl_BinClassifier& operator=(const vcl_BinClassifier&) { return *this; }
  // Null or empty: the classifier has no tag.
  virtual const char* classTag() const = 0;
  virtual float process(eim_Image& imageA, const egp_SpatialGraph& graphA) const = 0;
};

class vcl_MultiClassifier : public ebs_Object {
 public:
  vcl_MultiClassifier() {}
  vcl_MultiClassifier(const vcl_MultiClassifier& classifierA);
  explicit vcl_MultiClassifier(const ebs_Object& objectA);
  ~vcl_MultiClassifier() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual vcl_MultiClassifier& operator=(const vcl_MultiClassifier&) { return *this; }
  virtual int32 numberOfClasses() const = 0;
  virtual const char* classTag(int32 classIdxA) const = 0;
  // One score per class into scoreArrA; the best class's index and score
  // through the pointers when not null (an implementation may leave them
  // unwritten). Answers the classifier's confidence.
  virtual float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ebs_FloatArr& scoreArrA,
                        int32* classIdxPtrA, float* scorePtrA) const = 0;
};

#endif  // KERNEL_COMMON_SRC_CLASSIFIER_CLASSIFIERS_H_
