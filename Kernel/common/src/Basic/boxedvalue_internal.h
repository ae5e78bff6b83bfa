// Reading a boxed value (ebs_IntObj, ebs_Int64Obj, ebs_FloatObj,
// ebs_DoubleObj, ebs_BoolObj, ebs_StringObj) as another type, as the keyed
// sets' typed readers do: each target tests the classes in a fixed order and
// converts the first match; none raises "<sigA>:\ncannot convert '<class>' to
// <type>". Floating values become integers by truncation toward zero, NaN
// giving 0 and values beyond the range the nearest limit. A string is read as
// a leading decimal integer (int32, saturated) or a leading floating-point
// number (float, double), 0 when it starts with none; it is not read as bool
// or int64. A finite double or text beyond the float range, and a text beyond
// the double range, raise "cannot convert" rather than give an infinity.
#ifndef KERNEL_COMMON_SRC_BASIC_BOXEDVALUE_INTERNAL_H_
#define KERNEL_COMMON_SRC_BASIC_BOXEDVALUE_INTERNAL_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/string.h"

int32 ebs_boxedToInt32(const ebs_Object& objectA, const char* sigA);
int64 ebs_boxedToInt64(const ebs_Object& objectA, const char* sigA);
float ebs_boxedToFloat(const ebs_Object& objectA, const char* sigA);
double ebs_boxedToDouble(const ebs_Object& objectA, const char* sigA);
bool ebs_boxedToBool(const ebs_Object& objectA, const char* sigA);
// The string inside an ebs_StringObj, no copy.
const ebs_String& ebs_boxedToString(const ebs_Object& objectA, const char* sigA);

#endif  // KERNEL_COMMON_SRC_BASIC_BOXEDVALUE_INTERNAL_H_
