// evc_Trafo: the abstract transform that turns an image into a cue image of
// one class (the Gabor transforms derive from it). It has no fields and keeps
// ebs_Object's untested assignment, class-number equality and tag-only stored
// form; isEquivalent tells interchangeable transforms. evc_TrafoPtr holds
// transforms only, so the answer of a cue's trafo() can be kept as one.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_TRAFO_H_
#define KERNEL_COMMON_SRC_VISUALCUE_TRAFO_H_

#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/VisualCue/cueimage.h"
#include "Kernel/common/src/VisualCue/familyptr.h"

class evc_Trafo : public ebs_Object {
 public:
  evc_Trafo() {}
  evc_Trafo(const evc_Trafo&) : ert_RefCounted(), ebs_Object() {}
  ~evc_Trafo() override {}

  const ebs_ClassId& classId() const override;

  virtual evc_Trafo& operator=(const evc_Trafo& trafoA);
  // Same transform class producing the same cue images.
  virtual bool isEquivalent(const evc_Trafo& trafoA) const = 0;
  // The class of the cue image transform() fills.
  virtual const ebs_ClassId& cueImageClassId() const = 0;
  virtual evc_CueImage& transform(const eim_Image& imageA, evc_CueImage& outCueImageA) const = 0;

  // A new cue image of cueImageClassId(), filled by the virtual transform;
  // on failure nothing is kept and the error passes on.
  evc_CueImagePtr transform(const eim_Image& imageA) const;

  using ebs_Object::operator=;
};

class evc_TrafoPtr : public evc_FamilyPtr<evc_TrafoPtr, evc_Trafo, evc_CID_Trafo> {
 public:
  static constexpr const char* kWhat = "a transform";
  using evc_FamilyPtr::operator=;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_TRAFO_H_
