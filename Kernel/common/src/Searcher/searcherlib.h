// The searcher (vcs_) library's class table, its create function and its
// init: library 38 of the application branch, class ids 0x426000 plus the
// position. vcs_init initialises the cue library first (both searchers
// derive from evc_Searcher). Plain once-flags: initialise on one thread
// before any object of the library is used.
#ifndef KERNEL_COMMON_SRC_SEARCHER_SEARCHERLIB_H_
#define KERNEL_COMMON_SRC_SEARCHER_SEARCHERLIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vcs_SearcherClassNumber : uint32 {
  vcs_CID_NoClass = 0x426000,
  vcs_CID_Exhaustive = 0x426001,
  vcs_CID_RandomFlatCluster = 0x426002,
};

int32 vcs_classCount();  // 3

// The table record of a searcher class, by its full class id (only the
// position bits are used; callers pass a vcs_CID_ constant).
const ebs_ClassId& vcs_classIdOf(uint32 classIdA);

ebs_Object* vcs_create(uint32 classIdA);
void vcs_registerClasses();
// evc_init, then the table above; every later call returns at once.
void vcs_init();

#endif  // KERNEL_COMMON_SRC_SEARCHER_SEARCHERLIB_H_
