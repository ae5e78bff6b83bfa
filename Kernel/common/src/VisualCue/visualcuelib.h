// The VisualCue (evc_) library's class table, its create function and its
// init. The table is constant-initialised and registered only by evc_init
// (or evc_registerClasses); evc_init initialises the Image and Graph
// libraries first, because evc_PreCue derives from the image library's
// eim_PreImage. evc_create makes the creatable classes by their exact class
// id and refuses every other number with the library's "disabled or not
// implemented" or "not registred" error. Plain once-flags: initialise on one
// thread before any cue or relator is created.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_VISUALCUELIB_H_
#define KERNEL_COMMON_SRC_VISUALCUE_VISUALCUELIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 21 of the kernel branch): 0x15000 + position.
enum evc_VisualCueClassNumber : uint32 {
  evc_CID_NoClass = 0x15000,
  evc_CID_Cue = 0x15001,
  evc_CID_CueImage = 0x15002,
  evc_CID_Trafo = 0x15003,
  evc_CID_Relator = 0x15004,
  evc_CID_CueCollection = 0x15005,
  evc_CID_CueGraph = 0x15006,
  evc_CID_CueArr = 0x15007,
  evc_CID_GraphImageRelator = 0x15008,
  evc_CID_IdCue = 0x15009,
  evc_CID_CueCollectionRelator = 0x1500a,
  evc_CID_DispSimRelator = 0x1500b,
  evc_CID_Integrator = 0x1500c,
  evc_CID_GraphTrainParam = 0x1500d,
  evc_CID_ScanDispGraphImageRelator = 0x1500e,
  evc_CID_FloatCue = 0x1500f,
  evc_CID_CompactCue = 0x15010,
  evc_CID_CompactCueRelator = 0x15011,
  evc_CID_ObjectCue = 0x15012,
  evc_CID_ArrRelator = 0x15013,
  evc_CID_ExtCue = 0x15014,
  evc_CID_ExtRelator = 0x15015,
  evc_CID_Clusterer = 0x15016,
  evc_CID_ClusterRelator = 0x15017,
  evc_CID_Searcher = 0x15018,
  evc_CID_PreCue = 0x15019,
  evc_CID_PreCueCreator = 0x1501a,
};

class ebs_Object;

int32 evc_classCount();  // 27

// The table record of a cue class, by its full class id (only the position
// bits are used; callers pass an evc_CID_ constant).
const ebs_ClassId& evc_classIdOf(uint32 classIdA);

ebs_Object* evc_create(uint32 classIdA);
void evc_registerClasses();
// The Image library (and through it Tensor and Graphics), then the Graph
// library, then the table above; every later call returns at once.
void evc_init();

#endif  // KERNEL_COMMON_SRC_VISUALCUE_VISUALCUELIB_H_
