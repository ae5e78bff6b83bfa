// ege_GeometryPtr: the counted pointer of one geometry class family
// (ege_Object2DPtr, ege_Cluster2DPtr, the cluster array pointers, ...), the
// library's family pointer over the geometry class table (familyptr.h).
// kPeekA: the stream's own class tag decides the class that is created (any
// class of the family); otherwise the family's own class is created and its
// read checks the tag. kOwnOpenErrorA: a file that does not open raises the
// pointer's "could not open" error, not the file stream's.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_GEOMETRYPTR_H_
#define KERNEL_COMMON_SRC_GEOMETRY_GEOMETRYPTR_H_

#include "Kernel/common/src/Basic/familyptr.h"
#include "Kernel/common/src/Geometry/geometrylib.h"

template <class Type, uint32 kClassIdA, bool kPeekA, bool kOwnOpenErrorA = false>
using ege_GeometryPtr = ebs_FamilyPtr<Type, kClassIdA, ege_classIdOf, kPeekA, kOwnOpenErrorA>;

#endif  // KERNEL_COMMON_SRC_GEOMETRY_GEOMETRYPTR_H_
