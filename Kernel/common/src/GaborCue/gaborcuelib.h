// The GaborCue (egc_) library's class table, its create function, its init
// and the transform factory egc_createTrafo. The table is
// constant-initialised and registered only by egc_init (or
// egc_registerClasses); egc_init runs evc_init, then enn_init, then
// registers. egc_create makes the classes whose code is in by their exact
// class id and refuses every other number with the library's "disabled or
// not implemented" or "not registred" error. Plain once-flags: initialise on
// one thread before any Gabor object is created.
#ifndef KERNEL_COMMON_SRC_GABORCUE_GABORCUELIB_H_
#define KERNEL_COMMON_SRC_GABORCUE_GABORCUELIB_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/object.h"

// Full class ids (library 22 of the kernel branch): 0x16000 + position.
enum egc_GaborCueClassNumber : uint32 {
  egc_CID_NoClass = 0x16000,
  egc_CID_GaborParam = 0x16001,
  egc_CID_SpcTrafo = 0x16002,
  egc_CID_FrqTrafo = 0x16003,
  egc_CID_SpcKernel = 0x16004,
  egc_CID_FrqKernel = 0x16005,
  egc_CID_AbsCue = 0x16006,
  egc_CID_APhCue = 0x16007,
  egc_CID_AbsHomCueArr = 0x16008,
  egc_CID_APhHomCueArr = 0x16009,
  egc_CID_AbsHomCueImg = 0x1600a,
  egc_CID_APhHomCueImg = 0x1600b,
  egc_CID_AbsPyrCueImg = 0x1600c,
  egc_CID_APhPyrCueImg = 0x1600d,
  egc_CID_APhSpcCueImg = 0x1600e,
  egc_CID_AbsHomTrf = 0x1600f,
  egc_CID_APhHomTrf = 0x16010,
  egc_CID_AbsPyrTrf = 0x16011,
  egc_CID_APhPyrTrf = 0x16012,
  egc_CID_APhSpcTrf = 0x16013,
  egc_CID_AbsNetCue = 0x16014,
  egc_CID_AbsNetCueArr = 0x16015,
  egc_CID_AbsNetGraph = 0x16016,
  egc_CID_APhBunchCue = 0x16017,
  egc_CID_APhBunchCueArr = 0x16018,
  egc_CID_APhBunchGraph = 0x16019,
  egc_CID_DispGraphImageRelator = 0x1601a,
  egc_CID_DispCueArrThrRelator = 0x1601b,
  egc_CID_DispCueArrThrWgtRelator = 0x1601c,
  egc_CID_NetIntegrator = 0x1601d,
  egc_CID_TrainDataParam = 0x1601e,
  egc_CID_NetGraphTrainParam = 0x1601f,
  egc_CID_APhCompactCueArr = 0x16020,
  egc_CID_APhCompactCueArrRelator = 0x16021,
  egc_CID_APhReducedCueArr = 0x16022,
};

class egc_GaborParam;

int32 egc_classCount();  // 35

// The table record of a Gabor class, by its full class id (only the
// position bits are used; callers pass an egc_CID_ constant).
const ebs_ClassId& egc_classIdOf(uint32 classIdA);

ebs_Object* egc_create(uint32 classIdA);
void egc_registerClasses();
// The cue library (and through it Image, Tensor, Graphics and Graph), the
// neural-net library, then the table above; every later call returns at once.
void egc_init();

// The transform that computes jets of class cueCidA (egc_AbsCue or
// egc_APhCue, or derived) with a copy of gaborParamA: precision 0 the pyramid
// transform, 1 the single-resolution frequency-domain one, 2 (amplitude
// jets) the pyramid with sub-pixel precision, anything else the spatial one.
// A transform class whose code is not in yet is refused by egc_create.
ebs_ObjectPtr egc_createTrafo(const ebs_ClassId& cueCidA, const egc_GaborParam& gaborParamA, int32 precisionA);

#endif  // KERNEL_COMMON_SRC_GABORCUE_GABORCUELIB_H_
