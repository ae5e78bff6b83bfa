/*
 * Generates the printf-style constructor of each stream exception and a name() that returns the
 * class's own spelling as text.
 */
#include "Kernel/common/src/Basic/streamerror.h"

#include <cstdarg>

#define ESM_DEFINE_ERROR(Class)                        \
  Class::Class(const char* formatA, ...) { ERT_SET_MESSAGE_FROM_ARGS(formatA); } \
  const char* Class::name() const { return #Class; }

ESM_DEFINE_ERROR(esm_Error)
ESM_DEFINE_ERROR(esm_AccessError)
ESM_DEFINE_ERROR(esm_HandleError)
ESM_DEFINE_ERROR(esm_NotFoundError)
ESM_DEFINE_ERROR(esm_BoundsError)
