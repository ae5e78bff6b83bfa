// The Geometry (ege_) library's class table, its create function and its
// init. The table is constant-initialised and registered only by ege_init
// (or ege_registerClasses), which libraries built on clusters call before
// they create any geometry object by class id. ege_create makes the
// creatable classes by their exact class id and refuses every other number
// with the library's "disabled or not implemented" or "not registred" error.
// Plain once-flags: initialise on one thread before any object is created.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_GEOMETRYLIB_H_
#define KERNEL_COMMON_SRC_GEOMETRY_GEOMETRYLIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 3 of the kernel branch): 0x3000 + position.
enum ege_GeometryClassNumber : uint32 {
  ege_CID_NoClass = 0x3000,
  ege_CID_Object2D = 0x3001,
  ege_CID_Cluster2D = 0x3002,
  ege_CID_Removed3 = 0x3003,
  ege_CID_BallCluster2D = 0x3004,
  ege_CID_Object3D = 0x3005,
  ege_CID_Cluster3D = 0x3006,
  ege_CID_Removed7 = 0x3007,
  ege_CID_Removed8 = 0x3008,
  ege_CID_Removed9 = 0x3009,
  ege_CID_Removed10 = 0x300a,
  ege_CID_RBFMap3D = 0x300b,
  ege_CID_Cluster3DArr = 0x300c,
  ege_CID_Cluster2DArr = 0x300d,
  ege_CID_RBFMap2D = 0x300e,
};

int32 ege_classCount();  // 15

// The table record of a geometry class, by its full class id (only the
// position bits are used; callers pass an ege_CID_ constant).
const ebs_ClassId& ege_classIdOf(uint32 classIdA);

ebs_Object* ege_create(uint32 classIdA);
void ege_registerClasses();
// The Tensor library first (and through it the Basic library), then the
// table above; every later call returns at once.
void ege_init();

#endif  // KERNEL_COMMON_SRC_GEOMETRY_GEOMETRYLIB_H_
