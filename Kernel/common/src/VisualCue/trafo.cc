/*
 * Creates a cue image of the class the transform names, then has the virtual overload fill it.
 */
#include "Kernel/common/src/VisualCue/trafo.h"

const ebs_ClassId& evc_Trafo::classId() const { return evc_classIdOf(evc_CID_Trafo); }

evc_Trafo& evc_Trafo::operator=(const evc_Trafo&) { return *this; }

evc_CueImagePtr evc_Trafo::transform(const eim_Image& imageA) const {
  evc_CueImagePtr image;
  image.create(cueImageClassId());
  transform(imageA, *image);
  return image;
}
