// Test doubles of the classifier interfaces, in a test-only library (type
// 0x40d, prefix vct_) so that model streams can name them and references
// can clone them. vct_FixedBinClassifier answers its stored score and tag;
// vct_FixedSwitch answers its stored case for any graph. Stored form 1.00:
// "score =" float and "tag =" quoted text; "case =" int32. Each counts the
// calls of its process.
#ifndef KERNEL_COMMON_SRC_CLASSIFIER_TESTING_DOUBLES_H_
#define KERNEL_COMMON_SRC_CLASSIFIER_TESTING_DOUBLES_H_

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Classifier/classifiers.h"
#include "Kernel/common/src/Classifier/switches.h"

enum vct_ClassNumber : uint32 {
  vct_CID_NoClass = 0x40d000,
  vct_CID_FixedBinClassifier = 0x40d001,
  vct_CID_FixedSwitch = 0x40d002,
  vct_CID_FixedMultiClassifier = 0x40d003,
};

class vct_FixedBinClassifier : public vcl_BinClassifier {
 public:
  vct_FixedBinClassifier(float scoreA = 0, const char* tagA = "") : scoreE(scoreA), tagE(tagA) {}
  vct_FixedBinClassifier(const vct_FixedBinClassifier& otherA) : ert_RefCounted(), vcl_BinClassifier() {
    operator=(otherA);
  }
  using vcl_BinClassifier::operator=;
  vct_FixedBinClassifier& operator=(const vct_FixedBinClassifier& otherA) {
    vcl_BinClassifier::operator=(static_cast<const ebs_Object&>(otherA));
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vcl_BinClassifier& operator=(const vcl_BinClassifier& otherA) override;
  const char* classTag() const override { return tagE.cStr(); }
  float process(eim_Image& imageA, const egp_SpatialGraph& graphA) const override;

  float scoreE;
  ebs_String tagE;
  mutable int calls = 0;
};

class vct_FixedSwitch : public vcl_Switch {
 public:
  explicit vct_FixedSwitch(int32 caseA = 0) : caseE(caseA) {}
  vct_FixedSwitch(const vct_FixedSwitch& otherA) : ert_RefCounted(), vcl_Switch() { operator=(otherA); }
  vct_FixedSwitch& operator=(const vct_FixedSwitch& otherA) {
    operator=(static_cast<const vcl_Switch&>(otherA));
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vcl_Switch& operator=(const vcl_Switch& otherA) override;
  using vcl_Switch::process;
  int32 process(const egp_SpatialGraph& graphA) const override;

  int32 caseE;
};

// Answers its scores, tags and confidence; the best class and score are
// written only when bestIndex is not -2 (so a classifier that leaves them
// unwritten can be played). No stored fields.
class vct_FixedMultiClassifier : public vcl_MultiClassifier {
 public:
  vct_FixedMultiClassifier() {}
  vct_FixedMultiClassifier(const vct_FixedMultiClassifier& otherA) : ert_RefCounted(), vcl_MultiClassifier() {
    operator=(otherA);
  }
  vct_FixedMultiClassifier& operator=(const vct_FixedMultiClassifier& otherA) {
    operator=(static_cast<const vcl_MultiClassifier&>(otherA));
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  vcl_MultiClassifier& operator=(const vcl_MultiClassifier& otherA) override;
  int32 numberOfClasses() const override { return static_cast<int32>(tags.size()); }
  const char* classTag(int32 classIdxA) const override { return tags.at(static_cast<size_t>(classIdxA)).c_str(); }
  float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ebs_FloatArr& scoreArrA, int32* classIdxPtrA,
                float* scorePtrA) const override;

  std::vector<std::string> tags;
  std::vector<float> scores;
  int32 bestIndex = -2;
  float bestScore = 0;
  float confidence = 0;
};

const ebs_ClassId& vct_classIdOf(uint32 classIdA);
// vcl_init, then the doubles' table; once.
void vct_init();

#endif  // KERNEL_COMMON_SRC_CLASSIFIER_TESTING_DOUBLES_H_
