#include "Kernel/common/src/PreImage/preimagelib.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/PreImage/jpv.h"
#include "Kernel/common/src/PreImage/jpvpreimage.h"
#include "Kernel/common/src/PreImage/jpvpreimagecreator.h"
#include "Kernel/common/src/PreImage/preimagetest.h"

namespace {

const int32 kPreImageClassCount = 8;

// Constant-initialised: usable before any other static initialiser runs.
// The scaled pre-image and its creator exist only as table rows: stored
// streams and class checks know their names, nothing creates them.
constinit ebs_ClassId g_preImageClasses[kPreImageClassCount] = {
    {0x42d000, "vpi_NoClass", "vpi_NoClass"},
    {0x42d001, "vpi_SclPreImage", "eim_PreImage"},
    {0x42d002, "vpi_SclPreImageCreator", "eim_PreImageCreator"},
    {0x42d003, "vpi_JpvParam", "ebs_Object"},
    {0x42d004, "vpi_Jpv", "ebs_Object"},
    {0x42d005, "vpi_JpvPreImage", "eim_PreImage"},
    {0x42d006, "vpi_JpvPreImageCreator", "eim_PreImageCreator"},
    {0x42d007, "vpi_PreImageTest", "ebs_Test"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. Rows 0-2 stay
// null for good; a class whose code has not arrived yet joins by filling its
// line with make<Type>.
constinit const Creator g_creators[kPreImageClassCount] = {
    nullptr,  // 0x42d000 vpi_NoClass
    nullptr,  // 0x42d001 vpi_SclPreImage (table row only)
    nullptr,  // 0x42d002 vpi_SclPreImageCreator (table row only)
    make<vpi_JpvParam>,  // 0x42d003
    make<vpi_Jpv>,  // 0x42d004
    make<vpi_JpvPreImage>,  // 0x42d005
    make<vpi_JpvPreImageCreator>,  // 0x42d006
    make<vpi_PreImageTest>,  // 0x42d007
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vpi_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_preImageClasses[positionA].name);
}

}  // namespace

int32 vpi_classCount() { return kPreImageClassCount; }

const ebs_ClassId& vpi_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_preImageClasses[position < static_cast<uint32>(kPreImageClassCount) ? position : 0];
}

ebs_Object* vpi_create(uint32 classIdA) {
  if (classIdA - 0x42d001u < static_cast<uint32>(kPreImageClassCount - 1)) {
    uint32 position = classIdA - 0x42d000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kPreImageClassCount)) {
    throw ert_Error("ebs_Object* vpi_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vpi_registerClasses() {
  // The flag is set first: after a failed registration a later call does
  // not try again.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x42d, g_preImageClasses, kPreImageClassCount, vpi_create);
}

void vpi_init() {
  if (g_initDone) return;
  g_initDone = true;
  vbs_init();
  eim_init();
  vpi_registerClasses();
}
