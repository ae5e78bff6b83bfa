#include "Kernel/common/src/Image/absphaseimage.h"

#include "Kernel/common/src/Image/imagelib.h"

const ebs_ClassId& eim_AbsPhaseImage::classId() const { return eim_classIdOf(eim_CID_AbsPhaseImage); }
