#include "Kernel/common/src/API/apilib.h"

#include "Kernel/common/src/API/altcnv.h"
#include "Kernel/common/src/API/bcksupcnv.h"
#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/copycnv.h"
#include "Kernel/common/src/API/crprszcnv.h"
#include "Kernel/common/src/API/datachannel.h"
#include "Kernel/common/src/API/detectortest.h"
#include "Kernel/common/src/API/generalmodule.h"
#include "Kernel/common/src/API/hstequcnv.h"
#include "Kernel/common/src/API/modulelist.h"
#include "Kernel/common/src/API/motioncor.h"
#include "Kernel/common/src/API/motioncorstate.h"
#include "Kernel/common/src/API/poscorcnv.h"
#include "Kernel/common/src/API/poseest.h"
#include "Kernel/common/src/API/rflandmarker.h"
#include "Kernel/common/src/API/rfobjectfinder.h"
#include "Kernel/common/src/API/shareditem.h"
#include "Kernel/common/src/API/spcgrpcnv.h"
#include "Kernel/common/src/API/statuscnv.h"
#include "Kernel/common/src/API/visualcuecnv.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GaborCue/gaborcuelib.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"

namespace {

const int32 kApiClassCount = 38;

// Constant-initialised: usable before any other static initialiser runs. The
// "removed" rows keep the numbers of withdrawn classes, so stored class ids
// keep their meaning; their base "epi_NoClass" gives them no base at all.
constinit ebs_ClassId g_apiClasses[kApiClassCount] = {
    {0xb000, "epi_NoClass", "epi_NoClass"},
    {0xb001, "epi_BckSupCnv", "epi_Module"},
    {0xb002, "epi_CommonDCR", "ebs_DataCarrier"},
    {0xb003, "epi_CopyCnv", "epi_Module"},
    {0xb004, "epi_CrpRszCnv", "epi_Module"},
    {0xb005, "epi_DataChannel", "epi_Module"},
    {0xb006, "removed", "epi_NoClass"},
    {0xb007, "removed", "epi_NoClass"},
    {0xb008, "removed", "epi_NoClass"},
    {0xb009, "epi_GeneralModule", "epi_Module"},
    {0xb00a, "epi_VisualCueCnv", "epi_Module"},
    {0xb00b, "epi_HstEquCnv", "epi_Module"},
    {0xb00c, "removed", "epi_NoClass"},
    {0xb00d, "removed", "epi_NoClass"},
    {0xb00e, "epi_Landmarker", "epi_Module"},
    {0xb00f, "epi_Module", "ebs_Object"},
    {0xb010, "epi_ModuleList", "epi_Module"},
    {0xb011, "epi_MotionCor", "epi_Module"},
    {0xb012, "epi_PlnGrpCnv", "epi_Module"},
    {0xb013, "epi_PosCorCnv", "epi_Module"},
    {0xb014, "epi_PoseEst", "epi_Module"},
    {0xb015, "epi_RFObjectFinder", "epi_Module"},
    {0xb016, "epi_SpcGrpCnv", "epi_Module"},
    {0xb017, "epi_StatusCnv", "epi_Module"},
    {0xb018, "removed", "epi_NoClass"},
    {0xb019, "epi_VideoSource", "epi_Module"},
    {0xb01a, "epi_AdvancedLandmarker", "epi_Module"},
    {0xb01b, "epi_MPEGSource", "epi_Module"},
    {0xb01c, "epi_PoiScanner", "epi_Module"},
    {0xb01d, "epi_AltCnv", "epi_Module"},
    {0xb01e, "epi_LocalMarker", "epi_Module"},
    {0xb01f, "epi_AdvancedPoiScanner", "epi_Module"},
    {0xb020, "epi_MultiCueExtractor", "epi_Module"},
    {0xb021, "epi_MotionCorState", "ebs_Object"},
    {0xb022, "epi_SharedItem", "ebs_Object"},
    {0xb023, "epi_SharedItemManager", "ebs_Object"},
    {0xb024, "epi_RFLandmarker", "epi_Module"},
    {0xb025, "epi_DetectorTest", "ebs_Test"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal (abstract,
// withdrawn and never-created classes).
constinit const Creator g_creators[kApiClassCount] = {
    nullptr,                   // 0xb000 epi_NoClass
    make<epi_BckSupCnv>,       // 0xb001
    make<epi_CommonDCR>,       // 0xb002
    make<epi_CopyCnv>,         // 0xb003
    make<epi_CrpRszCnv>,       // 0xb004
    make<epi_DataChannel>,     // 0xb005
    nullptr,                   // 0xb006 removed
    nullptr,                   // 0xb007 removed
    nullptr,                   // 0xb008 removed
    make<epi_GeneralModule>,   // 0xb009
    make<epi_VisualCueCnv>,    // 0xb00a
    make<epi_HstEquCnv>,       // 0xb00b
    nullptr,                   // 0xb00c removed
    nullptr,                   // 0xb00d removed
    nullptr,                   // 0xb00e epi_Landmarker (never created)
    nullptr,                   // 0xb00f epi_Module (abstract)
    make<epi_ModuleList>,      // 0xb010
    make<epi_MotionCor>,       // 0xb011
    nullptr,                   // 0xb012 epi_PlnGrpCnv (never created)
    make<epi_PosCorCnv>,       // 0xb013
    make<epi_PoseEst>,         // 0xb014
    make<epi_RFObjectFinder>,  // 0xb015
    make<epi_SpcGrpCnv>,       // 0xb016
    make<epi_StatusCnv>,       // 0xb017
    nullptr,                   // 0xb018 removed
    nullptr,                   // 0xb019 epi_VideoSource (never created)
    nullptr,                   // 0xb01a epi_AdvancedLandmarker (never created)
    nullptr,                   // 0xb01b epi_MPEGSource (never created)
    nullptr,                   // 0xb01c epi_PoiScanner (never created)
    make<epi_AltCnv>,          // 0xb01d
    nullptr,                   // 0xb01e epi_LocalMarker (never created)
    nullptr,                   // 0xb01f epi_AdvancedPoiScanner (never created)
    nullptr,                   // 0xb020 epi_MultiCueExtractor (never created)
    make<epi_MotionCorState>,  // 0xb021
    make<epi_SharedItem>,      // 0xb022
    make<epi_SharedItemManager>,  // 0xb023
    make<epi_RFLandmarker>,    // 0xb024
    make<epi_DetectorTest>,    // 0xb025
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* epi_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_apiClasses[positionA].name);
}

}  // namespace

int32 epi_classCount() { return kApiClassCount; }

const ebs_ClassId& epi_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_apiClasses[position < static_cast<uint32>(kApiClassCount) ? position : 0];
}

ebs_Object* epi_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do.
  if (classIdA - 0xb000u < static_cast<uint32>(kApiClassCount)) {
    uint32 position = classIdA - 0xb000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kApiClassCount)) {
    throw ert_Error("ebs_Object* epi_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void epi_registerClasses() {
  // The flag is set first: a call made while the registration runs, or after
  // it failed, returns at once instead of registering twice.
  if (g_registered) return;
  g_registered = true;
  ebs_registerLib(11, g_apiClasses, kApiClassCount, epi_create);
}

void epi_init() {
  if (g_initDone) return;
  g_initDone = true;
  egc_init();
  erf_init();
  epi_registerClasses();
}
