#include "Kernel/common/src/Basic/floatarrarrarr.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"

// No line breaks of its own: the inner arrays bring theirs.
EBS_NESTED_ARR_MEMBERS(ebs_FloatArrArrArr, ebs_FloatArrArr, ebs_CID_FloatArrArrArr, false)
