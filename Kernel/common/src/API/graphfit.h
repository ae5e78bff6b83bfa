// Pairing detections with annotated objects by the 2-D fit of their graphs.
// An entry takes part when it is an object set holding a spatial graph under
// id 2; any other entry (other objects, other classes under id 2) is skipped.
#ifndef KERNEL_COMMON_SRC_API_GRAPHFIT_H_
#define KERNEL_COMMON_SRC_API_GRAPHFIT_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/objectlist.h"

class egp_SpatialGraph;

// The index of the best-fitting entry (ties go to the later one, a fit equal
// to minFitA counts), -1 when none reaches minFitA.
int32 epi_bestFitIndex(const egp_SpatialGraph& graphA, const ebs_ObjectCollection& collectionA, float minFitA);
// Pairs the two lists greedily by decreasing fit (fits below max( minFitA, 0 )
// end the pairing); afterwards entry k of one list goes with entry k of the
// other and unpaired entries are gone. An empty list empties both. Lists of
// more than 2^24 pairs raise the arrays' allocation error and stay as they
// were.
void epi_matchByFit(ebs_ObjectList& list1A, ebs_ObjectList& list2A, float minFitA);

#endif  // KERNEL_COMMON_SRC_API_GRAPHFIT_H_
