// vtk_init: the one call that registers the class tables of every library
// the SDK reads models with. Only the first call works; its flag is set
// before the work and never cleared, so a call made while the chain runs,
// or after a registration failed, returns at once. A registration error
// passes unchanged to the caller. Call it on one thread before any other
// use of the library.
#ifndef KERNEL_COMMON_SRC_SDK_SDKINIT_H_
#define KERNEL_COMMON_SRC_SDK_SDKINIT_H_

void vtk_init();

#endif  // KERNEL_COMMON_SRC_SDK_SDKINIT_H_
