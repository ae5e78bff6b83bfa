// Two free functions of the feature-vector library. vfv_mirrorNodeIds
// turns a face's landmark graph into the mirrored face's as far as node
// identities and pose go: names of a node registry that say "Left" pair
// with the same names saying "Right", paired ids swap, and the principal
// pose's second angle changes sign. vfv_gaborResponse is the floating-point
// counterpart of the Gabor bank's response: the Gaussian-weighted, mean-free
// correlation with the conjugate plane wave over the disc where the
// envelope stays above 1 / precision.
#ifndef KERNEL_COMMON_SRC_FEATUREVECTOR_VFVFUNCTIONS_H_
#define KERNEL_COMMON_SRC_FEATUREVECTOR_VFVFUNCTIONS_H_

#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/vec2d.h"

// Raises "%s:\npartial string '####' is used as indentifyer in node
// registry" and "%s:\nid mismatch (%i, %i)" before the graph changes.
void vfv_mirrorNodeIds(egp_SpatialGraph& graphA, const ebs_IntAssoc& registryA);

// Zero for a zero wave vector or width, a precision of 1 or below, a
// window without pixels, and for positions, wave vectors or windows that
// are not finite.
ebs_Complex vfv_gaborResponse(const eim_ByteImage& imageA, const ets_Float2DVec& posA, const ets_Float2DVec& kVecA,
                              float sigmaA, float precisionA);

#endif  // KERNEL_COMMON_SRC_FEATUREVECTOR_VFVFUNCTIONS_H_
