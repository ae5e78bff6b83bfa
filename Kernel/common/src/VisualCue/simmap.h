// The maps from a raw similarity s (a dot product of normalised values) to a
// score in [0, 1], with a Fermi centre c and factor f; every result is
// clamped (NaN becomes 0), an unknown map gives 0. Names as stored in text.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_SIMMAP_H_
#define KERNEL_COMMON_SRC_VISUALCUE_SIMMAP_H_

#include "Kernel/common/src/Basic/types.h"

enum evc_SimMapType : int32 {
  evc_SM_RAW_SIM = 0,
  evc_SM_STD_FERMI_SIM = 1,
  evc_SM_SOFT_FERMI_SIM = 2,
};

evc_SimMapType evc_simMapType(const char* nameA);
const char* evc_name(evc_SimMapType typeA);

float evc_mapSim(evc_SimMapType mapA, float simA, float centerA, float factorA);

#endif  // KERNEL_COMMON_SRC_VISUALCUE_SIMMAP_H_
