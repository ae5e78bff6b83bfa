#include "Kernel/common/src/ColorCascade/colorcascadelib.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/ColorCascade/anglemap.h"
#include "Kernel/common/src/ColorCascade/channelarr.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/ColorCascade/patchsize.h"
#include "Kernel/common/src/ColorCascade/precisiondetector.h"
#include "Kernel/common/src/ColorCascade/quadfeature.h"
#include "Kernel/common/src/ColorCascade/rectfeature.h"
#include "Kernel/common/src/ColorCascade/sequence.h"
#include "Kernel/common/src/ColorCascade/specs.h"
#include "Kernel/common/src/ColorCascade/wavefeature.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"

namespace {

const int32 kColorCascadeClassCount = 18;

// Constant-initialised: usable before any other static initialiser runs.
// The base names resolve when vcf_init registers the table, so the
// detection library (the precision detector's base) comes first.
constinit ebs_ClassId g_colorCascadeClasses[kColorCascadeClassCount] = {
    {0x427000, "vcf_NoClass", "vcf_NoClass"},
    {0x427001, "vcf_RectData", "vcf_NoClass"},
    {0x427002, "vcf_QuadData", "vcf_NoClass"},
    {0x427003, "vcf_WaveData", "vcf_NoClass"},
    {0x427004, "vcf_Patch", "ebs_Object"},
    {0x427005, "vcf_Opinion", "ebs_Object"},
    {0x427006, "vcf_Feature", "ebs_Object"},
    {0x427007, "vcf_Sequence", "vcf_Feature"},
    {0x427008, "vcf_Specs", "ebs_Object"},
    {0x427009, "vcf_RectFeature", "vcf_Feature"},
    {0x42700a, "vcf_QuadFeature", "vcf_Feature"},
    {0x42700b, "vcf_WaveFeature", "vcf_Feature"},
    {0x42700c, "vcf_PatchSize", "ebs_Object"},
    {0x42700d, "vcf_ChannelArr", "ebs_Object"},
    {0x42700e, "vcf_AngleMap", "ebs_Object"},
    {0x42700f, "vcf_PatchBuf", "ebs_Object"},
    {0x427010, "vcf_PrecisionDetector", "vde_Detector"},
    {0x427011, "vcf_Image3C", "ebs_Object"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The plain data
// records and the abstract feature stay null for good; a class whose code
// has not arrived yet joins by filling its line with make<Type>.
constinit const Creator g_creators[kColorCascadeClassCount] = {
    nullptr,  // 0x427000 vcf_NoClass
    nullptr,  // 0x427001 vcf_RectData (plain record)
    nullptr,  // 0x427002 vcf_QuadData (plain record)
    nullptr,  // 0x427003 vcf_WaveData (plain record)
    make<vcf_Patch>,  // 0x427004
    make<vcf_Opinion>,  // 0x427005
    nullptr,  // 0x427006 vcf_Feature (abstract)
    make<vcf_Sequence>,  // 0x427007
    make<vcf_Specs>,  // 0x427008
    make<vcf_RectFeature>,  // 0x427009
    make<vcf_QuadFeature>,  // 0x42700a
    make<vcf_WaveFeature>,  // 0x42700b
    make<vcf_PatchSize>,  // 0x42700c
    make<vcf_ChannelArr>,  // 0x42700d
    make<vcf_AngleMap>,  // 0x42700e
    make<vcf_PatchBuf>,  // 0x42700f
    make<vcf_PrecisionDetector>,  // 0x427010
    make<vcf_Image3C>,  // 0x427011
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vcf_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_colorCascadeClasses[positionA].name);
}

}  // namespace

int32 vcf_classCount() { return kColorCascadeClassCount; }

const ebs_ClassId& vcf_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_colorCascadeClasses[position < static_cast<uint32>(kColorCascadeClassCount) ? position : 0];
}

ebs_Object* vcf_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do,
  // even when the position names a creatable class.
  if (classIdA - 0x427000u < static_cast<uint32>(kColorCascadeClassCount)) {
    uint32 position = classIdA - 0x427000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kColorCascadeClassCount)) {
    throw ert_Error("ebs_Object* vcf_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vcf_registerClasses() {
  // The flag is set first: a call made while the registration runs, or after
  // it failed, returns at once instead of registering twice.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x427, g_colorCascadeClasses, kColorCascadeClassCount, vcf_create);
}

void vcf_init() {
  if (g_initDone) return;
  g_initDone = true;
  // The detection library's init brings in the base, tensor and image
  // libraries the patches and images build on, and vde_Detector, the
  // precision detector's base.
  vde_init();
  vcf_registerClasses();
}
