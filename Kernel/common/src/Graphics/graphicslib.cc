#include "Kernel/common/src/Graphics/graphicslib.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kGraphicsClassCount = 11;

// Constant-initialised: usable before any other static initialiser runs.
// Rows 0x2004, 0x2006 and 0x2008 name classes this program does not have;
// their numbers stay taken.
constinit ebs_ClassId g_graphicsClasses[kGraphicsClassCount] = {
    {0x2000, "egr_NoClass", "egr_NoClass"},
    {0x2001, "egr_Bitmap", "egr_NoClass"},
    {0x2002, "egr_Bmp", "egr_NoClass"},
    {0x2003, "egr_Tiff", "egr_NoClass"},
    {0x2004, "egr_ImageGear", "egr_NoClass"},
    {0x2005, "egr_Graphics", "ebs_Object"},
    {0x2006, "egr_LTRasterPro", "egr_NoClass"},
    {0x2007, "egr_Pgm", "egr_NoClass"},
    {0x2008, "egr_GDIPlus", "egr_NoClass"},
    {0x2009, "egr_Ppm", "egr_NoClass"},
    {0x200a, "egr_BitmapObj", "ebs_Object"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. Only the bitmap
// object is an ebs_Object that can stand alone: the codecs and the bitmap
// are plain classes, the drawing surface is abstract.
constinit const Creator g_creators[kGraphicsClassCount] = {
    nullptr,               // 0x2000 egr_NoClass
    nullptr,               // 0x2001 egr_Bitmap (plain class)
    nullptr,               // 0x2002 egr_Bmp (plain class)
    nullptr,               // 0x2003 egr_Tiff (plain class)
    nullptr,               // 0x2004 egr_ImageGear (not in this program)
    nullptr,               // 0x2005 egr_Graphics (abstract)
    nullptr,               // 0x2006 egr_LTRasterPro (not in this program)
    nullptr,               // 0x2007 egr_Pgm (plain class)
    nullptr,               // 0x2008 egr_GDIPlus (not in this program)
    nullptr,               // 0x2009 egr_Ppm (plain class)
    make<egr_BitmapObj>,   // 0x200a
};

bool g_registered = false;
bool g_initDone = false;

}  // namespace

int32 egr_classCount() { return kGraphicsClassCount; }

const ebs_ClassId& egr_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_graphicsClasses[position < static_cast<uint32>(kGraphicsClassCount) ? position : 0];
}

ebs_Object* egr_create(uint32 classIdA) {
  // Only the exact number creates; other bits above a creatable position
  // never do.
  if (classIdA - 0x2000u < static_cast<uint32>(kGraphicsClassCount) && g_creators[classIdA - 0x2000u] != nullptr) {
    return g_creators[classIdA - 0x2000u]();
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kGraphicsClassCount)) {
    throw ert_Error(
        "ebs_Object* egr_create( uint32 classIdA ): cannot create class of type number '%u' class is not registred",
        classIdA);
  }
  throw ert_Error("ebs_Object* egr_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_graphicsClasses[position].name);
}

void egr_registerClasses() {
  if (g_registered) return;
  g_registered = true;
  ebs_registerLib(2, g_graphicsClasses, kGraphicsClassCount, egr_create);
}

void egr_init() {
  // Set first: a re-entrant call during initialisation returns at once.
  if (g_initDone) return;
  g_initDone = true;
  ets_init();
  egr_registerClasses();
}
