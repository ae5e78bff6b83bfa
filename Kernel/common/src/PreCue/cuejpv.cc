/*
 * Each call looks its class record up by number through vpt_classIdOf.
 */
#include "Kernel/common/src/PreCue/cuejpv.h"

#include "Kernel/common/src/PreCue/precuelib.h"

const ebs_ClassId& vpt_JpvTraits::paramClass() { return vpt_classIdOf(vpt_CID_JpvParam); }
const ebs_ClassId& vpt_JpvTraits::codecClass() { return vpt_classIdOf(vpt_CID_Jpv); }
