#include "Kernel/common/src/Basic/floatarrarr.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"

// A line break after "(" and after each ",": one inner array a line.
EBS_NESTED_ARR_MEMBERS(ebs_FloatArrArr, ebs_FloatArr, ebs_CID_FloatArrArr, true)
