// An observer of library registrations, for tests that check the order in
// which a chain of initialisations registers its libraries. The hook runs
// after a library's table has been bound, with the library record; null (the
// default) observes nothing. One thread, like the registry itself.
#ifndef KERNEL_COMMON_SRC_BASIC_REGISTRYHOOK_H_
#define KERNEL_COMMON_SRC_BASIC_REGISTRYHOOK_H_

#include "Kernel/common/src/Basic/classid.h"

typedef void (*ebs_RegisterHookFPtr)(const ebs_LibId& libA);

// Returns the hook it replaces.
ebs_RegisterHookFPtr ebs_setRegisterHook(ebs_RegisterHookFPtr hookA);

#endif  // KERNEL_COMMON_SRC_BASIC_REGISTRYHOOK_H_
