// The FeatureSpace (vfs_) library's class table, its create function and its
// init: library 19 of the application branch, class ids 0x413000 plus the
// position. The table is constant-initialised and registered only by
// vfs_init (or vfs_registerClasses); vfs_init runs the application branch's
// base library, the processing library and the statistics library first.
// vfs_create makes the creatable classes by their exact class id and refuses
// every other number with the library's own errors (the abstract normaliser
// base and the placeholder row 0x41300f are never created). Plain
// once-flags: initialise on one thread before any object is created.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_FEATURESPACELIB_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_FEATURESPACELIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vfs_FeatureSpaceClassNumber : uint32 {
  vfs_CID_NoClass = 0x413000,
  vfs_CID_Projector = 0x413001,
  vfs_CID_ImageProjector = 0x413002,
  vfs_CID_PolarMap = 0x413003,
  vfs_CID_KernelMap = 0x413004,
  vfs_CID_LdpMap = 0x413005,
  vfs_CID_LocalMapArr = 0x413006,
  vfs_CID_IdentityMap = 0x413007,
  vfs_CID_SplitMap = 0x413008,
  vfs_CID_BiMap = 0x413009,
  vfs_CID_KernelScalarMap = 0x41300a,
  vfs_CID_SubVecMap = 0x41300b,
  vfs_CID_TransVecMap = 0x41300c,
  vfs_CID_CascadeMap = 0x41300d,
  vfs_CID_ScalarMapRelator = 0x41300e,
  vfs_CID_LdcScalarMap = 0x41300f,
  vfs_CID_Hist2DScalarMap = 0x413010,
  vfs_CID_SimNormer = 0x413011,
  vfs_CID_AvgSimNormer = 0x413012,
  vfs_CID_L1SimNormer = 0x413013,
  vfs_CID_L2SimNormer = 0x413014,
  vfs_CID_DummySimNormer = 0x413015,
  vfs_CID_MaxQSimNormer = 0x413016,
  vfs_CID_StdDevSimNormer = 0x413017,
  vfs_CID_SimNormerArr = 0x413018,
  vfs_CID_WindowSimNormer = 0x413019,
  vfs_CID_RelatorSimNormerArrRelator = 0x41301a,
};

int32 vfs_classCount();  // 27

// The table record of a feature-space class, by its full class id (only the
// position bits are used; callers pass a vfs_CID_ constant).
const ebs_ClassId& vfs_classIdOf(uint32 classIdA);

ebs_Object* vfs_create(uint32 classIdA);
void vfs_registerClasses();
void vfs_init();

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_FEATURESPACELIB_H_
