// vcf_Sequence, staged colour features chained into one longer cascade: a
// patch goes to the next member only while every member before it neither
// rejected nor accepted it early. To its users it is one more vcf_Feature;
// the active stages of the whole are spread over the members from the
// front, and the active size counts the members that take part.
// Every member is a vcf_Feature whose patch does not exceed the first
// member's (a later member would read past the window the scan sizes by the
// first); add and read refuse anything else. A stored active size is taken
// as it stands: -1 counts every member in activeStages() and runs none in
// the evaluations, a larger one counts as every member; no evaluation runs
// past the last member.
// The plain evaluations keep their opinion in the sequence (mutable): one
// caller at a time.
#ifndef KERNEL_COMMON_SRC_COLORCASCADE_SEQUENCE_H_
#define KERNEL_COMMON_SRC_COLORCASCADE_SEQUENCE_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/ColorCascade/feature.h"
#include "Kernel/common/src/ColorCascade/opinion.h"

class vcf_Sequence : public vcf_Feature {
 public:
  vcf_Sequence() {}
  VCF_COMMON_DECLS(vcf_Sequence);
  ~vcf_Sequence() override {}
  // Members stay.
  void free() override {}
  vcf_Feature& operator=(const vcf_Feature& featureA) override;
  virtual vcf_Sequence& operator=(const vcf_Sequence& sequenceA);

  void init() { activeSizeE = 0; }
  // A new member of that class, or a copy of featureA, at the end; the
  // active size becomes the member count.
  void add(const ebs_ClassId& classIdA);
  void add(const vcf_Feature& featureA);
  int32 size() const { return arrE.size(); }
  // arrE is public, so what it holds is checked at each use: an index
  // outside the members, an empty member or one of another class raises.
  const vcf_Feature& member(int32 indexA) const;
  vcf_Feature& member(int32 indexA);

  int32 step() const override;
  int32 patchWidth() const override;
  int32 patchHeight() const override;
  int32 atoms() const override;
  int32 stages() const override;
  int32 activeStages() const override;
  float fpr(int32 stagesA) const override { return vcf_Feature::fpr(stagesA); }
  const vcf_Specs& specs() const override;
  void specs(const vcf_Specs& specsA) override;
  void activeStages(int32 stagesA) override;
  void resetActiveStages() override;
  void checkIntegrity() const override;
  float activity(const vcf_Patch& patchA) const override;
  int32 evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA) const override;
  int32 evaluate(const vcf_Patch& patchA) const override;
  int32 evaluate(const vcf_Patch& patchA, float normA) const override;
  int32 evaluate(const vcf_Patch& patchA, vcf_Opinion& opinionA, float normA) const override;
  void roll(float angleA) override;
  void mirror(float angleA) override;

  // The last opinion of the plain evaluations.
  const vcf_Opinion& opinion() const { return opinionE; }

  ebs_ObjectArr arrE;
  int32 activeSizeE = 0;

 private:
  // The stored form into this object as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  // Members that an evaluation runs: the active size within 0 .. members.
  int32 running() const;
  // The feature objectA is; raises for none or another class.
  static const vcf_Feature& asMember(const ebs_Object* objectA, int32 indexA, const char* signatureA);
  // Refuses what is not a feature or is larger than the first member.
  void checkMember(const ebs_Object* objectA, int32 indexA, const char* signatureA) const;
  template <class Eval>
  int32 cascade(vcf_Opinion& opinionA, Eval evalA) const;

  mutable vcf_Opinion opinionE;
};

#endif  // KERNEL_COMMON_SRC_COLORCASCADE_SEQUENCE_H_
