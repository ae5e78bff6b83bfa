/*
 * Builds the text of a stored-data refusal and throws it as an ert_Error headed by the refusing
 * class's read signature.
 */
#include "Kernel/common/src/Topology/tp_internal.h"

#include <cstdarg>
#include <cstdio>

namespace vtp_internal {

void refuseRead(const ebs_ClassId& cidA, const char* formatA, ...) {
  char reason[512];
  va_list args;
  va_start(args, formatA);
  // A longer reason is cut to 511 characters.
  vsnprintf(reason, sizeof reason, formatA, args);
  va_end(args);
  throw ert_Error("esm_InStream& %s::read( esm_InStream& inA ):\n%s", cidA.name, reason);
}

}  // namespace vtp_internal
