// The tracking (vtr_) library's class table of 16 entries, its create
// function, its init and the plain similarity of two graphs. The table is
// constant-initialised and registered only by vtr_init (or
// vtr_registerClasses); vtr_init initialises the processing, Gabor and
// detection libraries first. vtr_create makes the creatable classes by their
// exact class id; the abstract classes, the name-only vtr_Corrector and those
// whose code has not arrived yet get the "disabled or not implemented"
// refusal, every number beyond the table "not registred". Plain once-flags:
// initialise on one thread before any tracking class is created by id.
#ifndef KERNEL_COMMON_SRC_TRACKER_TRACKERLIB_H_
#define KERNEL_COMMON_SRC_TRACKER_TRACKERLIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 0x429 of the application branch): 0x429000 +
// position. The numbers are stored in binary models and never change.
enum vtr_TrackerClassNumber : uint32 {
  vtr_CID_NoClass = 0x429000,
  vtr_CID_Flow = 0x429001,
  vtr_CID_Filter = 0x429002,
  vtr_CID_StdTracker = 0x429003,
  vtr_CID_ScalarFilter = 0x429004,
  vtr_CID_KalmanScalarFilter = 0x429005,
  vtr_CID_RigidFilter = 0x429006,
  vtr_CID_GaborFlow = 0x429007,
  vtr_CID_Corrector = 0x429008,
  vtr_CID_Revisor = 0x429009,
  vtr_CID_ScanRevisor = 0x42900a,
  vtr_CID_Range = 0x42900b,
  vtr_CID_Track = 0x42900c,
  vtr_CID_MultiTracker = 0x42900d,
  vtr_CID_StdTrack = 0x42900e,
  vtr_CID_RigidPlanarFilter = 0x42900f,
};

class ebs_Object;
class egp_SpatialGraph;

int32 vtr_classCount();  // 16

// The table record of a tracking class, by its full class id (only the
// position bits are used; callers pass a vtr_CID_ constant).
const ebs_ClassId& vtr_classIdOf(uint32 classIdA);

ebs_Object* vtr_create(uint32 classIdA);
void vtr_registerClasses();
void vtr_init();

// Similarity of the x-y node positions of two graphs of equal node count,
// paired by node order: the smaller root-mean-square spread about the two
// centres of gravity (all group bits) over itself plus the root-mean-square
// distance of paired nodes; 0 for empty graphs and for no spread. Graphs of
// different sizes raise.
float vtr_plainSim(const egp_SpatialGraph& g1A, const egp_SpatialGraph& g2A);

#endif  // KERNEL_COMMON_SRC_TRACKER_TRACKERLIB_H_
