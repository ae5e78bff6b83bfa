// The Graphics (egr_) library's class table, its create function and its
// init. The table is constant-initialised and registered only by egr_init
// (or egr_registerClasses); egr_init runs ets_init first and is what the
// Image library's init calls before registering its own table. egr_create
// makes only egr_BitmapObj (by its exact id) and refuses every other number
// with the library's "disabled or not implemented" or "not registred" error.
// Plain once-flags: initialise on one thread before any object is created.
#ifndef KERNEL_COMMON_SRC_GRAPHICS_GRAPHICSLIB_H_
#define KERNEL_COMMON_SRC_GRAPHICS_GRAPHICSLIB_H_

#include "Kernel/common/src/Basic/classid.h"

// Full class ids (library 2 of the kernel branch): 0x2000 + position.
enum egr_GraphicsClassNumber : uint32 {
  egr_CID_NoClass = 0x2000,
  egr_CID_Bitmap = 0x2001,
  egr_CID_Bmp = 0x2002,
  egr_CID_Tiff = 0x2003,
  egr_CID_ImageGear = 0x2004,
  egr_CID_Graphics = 0x2005,
  egr_CID_LTRasterPro = 0x2006,
  egr_CID_Pgm = 0x2007,
  egr_CID_GDIPlus = 0x2008,
  egr_CID_Ppm = 0x2009,
  egr_CID_BitmapObj = 0x200a,
};

int32 egr_classCount();  // 11

// The table record of a graphics class by its full id (position bits only;
// callers pass an egr_CID_ constant).
const ebs_ClassId& egr_classIdOf(uint32 classIdA);

ebs_Object* egr_create(uint32 classIdA);
void egr_registerClasses();
void egr_init();

#endif  // KERNEL_COMMON_SRC_GRAPHICS_GRAPHICSLIB_H_
