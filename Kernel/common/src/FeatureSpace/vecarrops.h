// Operations on feature vectors and arrays of them. Block-wise: blocks of
// blockSize consecutive elements from element 0, the last one holding the
// rest; a block size below 1 raises. vfs_blockNormalize scales every block
// to length 1 (an all-zero block stays zero). vfs_blockSim: the positive
// parts of the block dot products, sorted descending into blockSimArrA,
// and the mean of the largest trunc(blocks x fraction) of them (0, with the
// mean's warning, when that is none); vec2A shorter than vec1A raises.
// vfs_reversalMat: the permutation that reverses sizeA elements.
// vfs_rmsLength / vfs_sqrLengthProduct: of the vectors mapped by a matrix
// (0 and 1 for no vectors). vfs_map / vfs_mapChain: every vector through a
// map, or through the maps of a collection in order (elements that are no
// vector maps raise). vfs_component: element indexA of every vector (an
// index outside a vector raises); vfs_ranges: per component the minimum
// and maximum, interleaved (an empty array or vectors shorter than the
// first raise). vfs_subVecs: the sub-vectors of countA elements from
// positionA (start clamped into the vector, a negative count as 0, the
// count clipped), also over an object array of vector arrays (other
// elements raise).
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_VECARROPS_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_VECARROPS_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/sparsemat.h"
#include "Kernel/common/src/Tensor/vectormap.h"

void vfs_normalize(ets_FloatVecArr& vecArrA);
void vfs_blockNormalize(ets_FloatVec& vecA, int32 blockSizeA);
float vfs_blockSim(const ets_FloatVec& vec1A, const ets_FloatVec& vec2A, int32 blockSizeA, float fractionA,
                   ebs_FloatArr& blockSimArrA);
ets_SparseMat vfs_reversalMat(int32 sizeA);
float vfs_rmsLength(const ets_FloatVecArr& vecArrA, const ets_FloatMat& matA);
float vfs_sqrLengthProduct(const ets_FloatVecArr& vecArrA, const ets_FloatMat& matA);
void vfs_map(ets_FloatVecArr& vecArrA, const ets_VectorMap& mapA);
void vfs_mapChain(ets_FloatVecArr& vecArrA, const ebs_ObjectCollection& mapArrA);
ebs_FloatArr vfs_component(const ets_FloatVecArr& vecArrA, int32 indexA);
ebs_FloatArr vfs_ranges(const ets_FloatVecArr& vecArrA);
ets_FloatVecArr vfs_subVecs(const ets_FloatVecArr& vecArrA, int32 countA, int32 positionA);
void vfs_subVecs(const ets_FloatVecArr& srcArrA, int32 countA, int32 positionA, ets_FloatVecArr& dstArrA);
ebs_ObjectArr vfs_subVecs(const ebs_ObjectArr& classArrA, int32 countA, int32 positionA);

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_VECARROPS_H_
