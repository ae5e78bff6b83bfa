/*
 * Defines the members of the array of float array arrays through a shared macro, and the pointer's
 * loading from a stream or a named file.
 */
#include "Kernel/common/src/Basic/floatarrarrarr.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/typedarr_internal.h"

// No line breaks of its own: the inner arrays bring theirs.
EBS_NESTED_ARR_MEMBERS(ebs_FloatArrArrArr, ebs_FloatArrArr, ebs_CID_FloatArrArrArr, false)

esm_InStream& ebs_FloatArrArrArrPtr::load(esm_InStream& inA) {
  create(ebs_basicClassId(ebs_CID_FloatArrArrArr));
  get()->read(inA);
  return inA;
}

void ebs_FloatArrArrArrPtr::load(const char* fileA) {
  // A throw here comes before create() runs.
  esm_InStreamPtr in(ert_String(fileA), esm_IO_DETECT);
  load(*in);
}
