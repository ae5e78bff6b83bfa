// Left/right partners of face-graph nodes, found by name in a node registry:
// a name's side words "Left" and "Right" (case-sensitive, every occurrence)
// are swapped and the swapped name looked up. vlf_mirrorId answers one id
// (the id itself when it has no side or no registered partner);
// vlf_leftRightIdMap lists every left node with its partner as consecutive
// id pairs, in the registry's name order. A name that needs the swap but
// already holds the swap's placeholder "####" raises, as does a pairing that
// contradicts an earlier pair; nothing partial is returned. The registry is
// only read; no state is kept.
#ifndef KERNEL_COMMON_SRC_LEARNEDFEATURE_MIRRORID_H_
#define KERNEL_COMMON_SRC_LEARNEDFEATURE_MIRRORID_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/intassoc.h"

int32 vlf_mirrorId(const ebs_IntAssoc& assocA, int32 idA);
ebs_IntArr vlf_leftRightIdMap(const ebs_IntAssoc& assocA);

#endif  // KERNEL_COMMON_SRC_LEARNEDFEATURE_MIRRORID_H_
