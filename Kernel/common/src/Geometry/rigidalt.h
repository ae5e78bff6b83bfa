// ege_rigidAlt: the pose of a 3-D point set from its image. The returned
// transform (a rotation with one uniform scale, plus a translation) carries
// the source points so that their x and y, after dropping z, best match the
// 2-D points paired by index. A source flat in z is fitted as a plane seen
// face-on; a singular scatter (one point, collinear points) gives the zero
// matrix with the centroid shift. Clusters of different sizes raise
// ert_Error before anything is computed.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_RIGIDALT_H_
#define KERNEL_COMMON_SRC_GEOMETRY_RIGIDALT_H_

#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Tensor/float3dalt.h"

ets_Float3DAlt ege_rigidAlt(const ege_Cluster3D& srcA, const ege_Cluster2D& dstA);

#endif  // KERNEL_COMMON_SRC_GEOMETRY_RIGIDALT_H_
