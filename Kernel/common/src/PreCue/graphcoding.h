// Landmark graphs of face crops in coded form: node count, principal matrix
// (16.16, rounded to even) and per node position (24.8, truncated toward
// zero), id and group bits (bit 31 not kept, set on decoding) as biased
// words in four byte planes, run-length coded. Edges and tags are not kept;
// a graph with edges is refused. Coordinates and matrix elements whose
// scaled value is not finite or leaves int32 are refused too.
//
// The decoder reads stored data: a decoded length that is not 20n + 40 for
// a sound n (at least the 4 bytes of n, n >= 0, no overflow) is refused with
// "size mismatch"; the run-length decoder's errors pass on unchanged.
#ifndef KERNEL_COMMON_SRC_PRECUE_GRAPHCODING_H_
#define KERNEL_COMMON_SRC_PRECUE_GRAPHCODING_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

ebs_ByteArr vpt_graphEncode(const egp_SpatialGraph& graphA);
egp_SpatialGraph vpt_graphDecode(const ebs_ByteArr& inA);
// The distance between the latest nodes with ids 0 and 1 seen up to the
// first node at which both have been seen, or -1 without both.
float vpt_refDistance(const egp_SpatialGraph& graphA);

#endif  // KERNEL_COMMON_SRC_PRECUE_GRAPHCODING_H_
