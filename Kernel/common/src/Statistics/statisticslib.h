// The Statistics (est_) library's class table, its create function and its
// init. The table is constant-initialised and registered only by est_init,
// which first initialises the Basic and Tensor libraries (their scalar-map
// and scalar-relation bases must be known when this table's base names are
// resolved). est_create makes the creatable classes by their exact class id
// and refuses every other number with the library's "disabled or not
// implemented" or "not registred" error. Plain once-flags: initialise on one
// thread first. The numeric routines (eigenspace.h, leastsquares.h) are free
// functions and need no initialisation.
#ifndef KERNEL_COMMON_SRC_STATISTICS_STATISTICSLIB_H_
#define KERNEL_COMMON_SRC_STATISTICS_STATISTICSLIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 12 of the kernel branch): 0xc000 + position.
enum est_StatisticsClassNumber : uint32 {
  est_CID_NoClass = 0xc000,
  est_CID_FloatPCAResult = 0xc001,
  est_CID_Histogram = 0xc002,
  est_CID_PCA = 0xc003,
  est_CID_PCAResult = 0xc004,
  est_CID_FloatLinEstResult = 0xc005,
  est_CID_LinearEstimator = 0xc006,
  est_CID_SvdEstimator = 0xc007,
  est_CID_Kalman = 0xc008,
  est_CID_KalmanReg = 0xc009,
  est_CID_KalmanSeq = 0xc00a,
  est_CID_KalmanSRIF = 0xc00b,
  est_CID_LDA = 0xc00c,
  est_CID_ICA = 0xc00d,
  est_CID_SVM = 0xc00e,
  est_CID_SVMTrainParam = 0xc00f,
  est_CID_IdentityKernel = 0xc010,
  est_CID_GaussianKernel = 0xc011,
  est_CID_SVMTrainData = 0xc012,
  est_CID_FermiKernel = 0xc013,
};

int32 est_classCount();  // 20

// The table record of a statistics class, by its full class id (only the
// position bits are used; callers pass an est_CID_ constant).
const ebs_ClassId& est_classIdOf(uint32 classIdA);

ebs_Object* est_create(uint32 classIdA);
void est_registerClasses();
void est_init();

#endif  // KERNEL_COMMON_SRC_STATISTICS_STATISTICSLIB_H_
