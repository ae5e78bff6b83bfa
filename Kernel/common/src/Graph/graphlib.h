// The Graph (egp_) library's class table, its create function and its init.
// The table is constant-initialised and registered only by egp_init (or
// egp_registerClasses), which runs ege_init first so that ebs_Object and the
// tensor and geometry rows resolve as bases. egp_create makes the creatable
// classes by their exact class id and refuses every other number with the
// library's "disabled or not implemented" or "not registred" error.
// Plain once-flags: initialise on one thread before any object is created.
#ifndef KERNEL_COMMON_SRC_GRAPH_GRAPHLIB_H_
#define KERNEL_COMMON_SRC_GRAPH_GRAPHLIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 7 of the kernel branch): 0x7000 + position.
enum egp_GraphClassNumber : uint32 {
  egp_CID_NoClass = 0x7000,
  egp_CID_BunchGraph = 0x7001,
  egp_CID_BunchNode = 0x7002,
  egp_CID_Edge = 0x7003,
  egp_CID_Graph = 0x7004,
  egp_CID_JetGraph = 0x7005,
  egp_CID_JetNode = 0x7006,
  egp_CID_ObjGraph = 0x7007,
  egp_CID_ObjNode = 0x7008,
  egp_CID_PlainGraph = 0x7009,
  egp_CID_PlainGraphList = 0x700a,
  egp_CID_PlainNode = 0x700b,
  egp_CID_RawGraph = 0x700c,
  egp_CID_RawNode = 0x700d,
  egp_CID_SpatialGraph = 0x700e,
  egp_CID_SpatialNode = 0x700f,
  egp_CID_JetNetGraph = 0x7010,
  egp_CID_JetNetNode = 0x7011,
  egp_CID_SpatialMap = 0x7012,
  egp_CID_VectorMap2DCreator = 0x7013,
  egp_CID_GraphMetric = 0x7014,
  egp_CID_StdGraphMetric = 0x7015,
  egp_CID_GraphMerger = 0x7016,
  egp_CID_GraphOperator = 0x7017,
  egp_CID_RigidFit = 0x7018,
  egp_CID_StdRigidFit = 0x7019,
};

int32 egp_classCount();  // 26

// The table record of a graph class, by its full class id (only the position
// bits are used; callers pass an egp_CID_ constant).
const ebs_ClassId& egp_classIdOf(uint32 classIdA);

ebs_Object* egp_create(uint32 classIdA);
void egp_registerClasses();
// The Geometry library first (and through it Tensor and Basic), then the
// table above; every later call returns at once.
void egp_init();

#endif  // KERNEL_COMMON_SRC_GRAPH_GRAPHLIB_H_
