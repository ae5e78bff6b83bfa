// Feature vectors from images and cues. vfs_imageVec: the pixels of a gray
// patch (row after row) minus their mean, scaled to length 1 (a uniform
// patch gives zeros; an empty image an empty vector after the mean's
// warning). vfs_absVec: the float values of a cue: an id cue's held cue; a
// cue collection's Gabor amplitudes (amplitude cues whole, amplitude-and-
// phase cues their amplitudes, other members nothing) in member order; a
// float cue's values; a compact cue's restored values. Any other class, or
// an id cue without a cue, raises. vfs_pixelVec is the other libraries'
// name for vfs_imageVec.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_FEATUREVEC_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_FEATUREVEC_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/floatvec.h"

ets_FloatVec vfs_imageVec(const eim_ByteImage& imageA);
inline ets_FloatVec vfs_pixelVec(const eim_ByteImage& imageA) { return vfs_imageVec(imageA); }
ets_FloatVec vfs_absVec(const ebs_Object& cueA);

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_FEATUREVEC_H_
