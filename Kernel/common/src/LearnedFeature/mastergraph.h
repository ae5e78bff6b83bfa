// vlf_masterGraph: the calibrated 3-D facial master graph, 68 landmark nodes
// of a model face (ids of the library's face graphs, all bit fields
// 0x80000000, no edges, identity principal matrix) in units of half the
// distance between the eye centres (nodes 0 and 1). The graph is kept as
// text and parsed anew on every call: each result is the caller's own.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_MASTERGRAPH_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_MASTERGRAPH_H_

#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

egp_SpatialGraph vlf_masterGraph();

// The embedded text form that vlf_masterGraph parses.
const ebs_String& vlf_masterGraphText();

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_MASTERGRAPH_H_
