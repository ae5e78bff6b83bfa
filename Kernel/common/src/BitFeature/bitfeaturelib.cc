/*
 * Two parallel tables, one of class records and one of creator functions, are indexed by the same
 * position, the low twelve bits of a class id. vbf_init brings up the image and detection
 * libraries and then, through vbf_registerClasses, hands the record table and vbf_create to the
 * class registry. From then on an id given to vbf_create selects a creator by position and yields
 * a new object, or ends in an exception that names the class or the number. Both tables are
 * constant-initialised, so their contents are ready before any start-up code runs; only the two
 * once-flags change here.
 */
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/BitFeature/advancedlocalscandetector.h"
#include "Kernel/common/src/BitFeature/bitparam.h"
#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/fullfeature.h"
#include "Kernel/common/src/BitFeature/l01features.h"
#include "Kernel/common/src/BitFeature/l04features.h"
#include "Kernel/common/src/BitFeature/l06features.h"
#include "Kernel/common/src/BitFeature/localscandetector.h"
#include "Kernel/common/src/BitFeature/localscanner.h"
#include "Kernel/common/src/BitFeature/loosefeature.h"
#include "Kernel/common/src/BitFeature/w16features.h"
#include "Kernel/common/src/BitFeature/l00tld1x1ftr.h"
#include "Kernel/common/src/BitFeature/patterntableftr.h"
#include "Kernel/common/src/BitFeature/scandetector.h"
#include "Kernel/common/src/BitFeature/scanner.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

// Sizes both tables. An initialiser list with more lines than this does not compile, but a shorter
// one does: the missing positions are then filled with zeros, which for the creators means a null
// and so a refusal. A new class therefore needs this count, a record, a creator line and an enum
// number together.
const int32 kBitFeatureClassCount = 40;

// vbf_Detector derives from the detection library's vde_Detector, whose
// table vbf_init registers first so that the base name resolves.
constinit ebs_ClassId g_bitFeatureClasses[kBitFeatureClassCount] = {
    {0x416000, "vbf_NoClass", "vbf_NoClass"},
    {0x416001, "vbf_Scanner", "ebs_Object"},
    {0x416002, "vbf_Feature", "ebs_Object"},
    {0x416003, "vbf_Cascade", "vbf_Feature"},
    {0x416004, "vbf_BitParam", "ebs_Object"},
    {0x416005, "vbf_Detector", "vde_Detector"},
    {0x416006, "vbf_ScanDetector", "vbf_Detector"},
    {0x416007, "vbf_FullFeature", "vbf_Feature"},
    {0x416008, "vbf_Sequence", "vbf_Feature"},
    {0x416009, "vbf_L04Cpt6x6Ftr", "vbf_Feature"},
    {0x41600a, "vbf_L04Cpt4x4Ftr", "vbf_Feature"},
    {0x41600b, "vbf_L01Cpt4x4Ftr", "vbf_Feature"},
    {0x41600c, "vbf_L01Sum2x2Ftr", "vbf_Feature"},
    {0x41600d, "vbf_L01Raa2x2Ftr", "vbf_Feature"},
    {0x41600e, "vbf_L01Roo2x2Ftr", "vbf_Feature"},
    {0x41600f, "vbf_L01Rao2x2Ftr", "vbf_Feature"},
    {0x416010, "vbf_L00Tld1x1Ftr", "vbf_Feature"},
    {0x416011, "vbf_L01Tld1x1Ftr", "vbf_Feature"},
    {0x416012, "vbf_AdvancedLocalScanDetector", "vbf_LocalDetector"},
    {0x416013, "vbf_LocalScanner", "ebs_Object"},
    {0x416014, "vbf_Loose1x8Feature", "vbf_Feature"},
    {0x416015, "vbf_Loose2x4Feature", "vbf_Feature"},
    {0x416016, "vbf_L04Dns2x2Ftr", "vbf_Feature"},
    {0x416017, "vbf_CoverFeature", "vbf_Feature"},
    {0x416018, "vbf_I04Dns2x2Ftr", "vbf_Feature"},
    {0x416019, "vbf_I04Tld2x4Ftr", "vbf_Feature"},
    {0x41601a, "vbf_I04Dns2x4Ftr", "vbf_Feature"},
    {0x41601b, "vbf_L01Tld2x4Ftr", "vbf_Feature"},
    {0x41601c, "vbf_L01Dns2x4Ftr", "vbf_Feature"},
    {0x41601d, "vbf_L04Dns2x4Ftr", "vbf_Feature"},
    {0x41601e, "vbf_W16Dns3x3Ftr", "vbf_Feature"},
    {0x41601f, "vbf_L04Dns3x3Ftr", "vbf_Feature"},
    {0x416020, "vbf_L06Dns3x3Ftr", "vbf_Feature"},
    {0x416021, "vbf_W16Dns4x4Ftr", "vbf_Feature"},
    {0x416022, "vbf_L06Dns4x4Ftr", "vbf_Feature"},
    {0x416023, "vbf_L06DnsNx4x4Ftr", "vbf_Feature"},
    {0x416024, "vbf_LocalDetector", "ebs_Object"},
    {0x416025, "vbf_LocalScanDetector", "vbf_LocalDetector"},
    {0x416026, "vbf_LocalScanInfo", "ebs_Object"},
    {0x416027, "vbf_L04Tld2x4Ftr", "vbf_Feature"},
};

// A plain function pointer rather than a function object, so that the creator table can be
// constant-initialised and a null can mark a refused class.
typedef ebs_Object* (*Creator)();

// Gives every class the one signature the table needs, by converting the new object to its
// ebs_Object base. Type must be default-constructible and not abstract, which is why abstract
// classes have a null line instead. The caller receives a raw pointer from new and owns the
// object.
template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The abstract
// classes stay null for good; the scanning detectors, scanners, cascades and
// sequences join by filling their line when their code arrives.
constinit const Creator g_creators[kBitFeatureClassCount] = {
    nullptr,                  // 0 vbf_NoClass
    make<vbf_Scanner>,        // 1
    nullptr,                  // 2 vbf_Feature (abstract)
    make<vbf_Cascade>,        // 3
    make<vbf_BitParam>,       // 4
    nullptr,                  // 5 vbf_Detector (abstract)
    make<vbf_ScanDetector>,   // 6
    make<vbf_FullFeature>,    // 7
    make<vbf_Sequence>,       // 8
    make<vbf_L04Cpt6x6Ftr>,   // 9
    make<vbf_L04Cpt4x4Ftr>,   // 10
    make<vbf_L01Cpt4x4Ftr>,   // 11
    make<vbf_L01Sum2x2Ftr>,   // 12
    make<vbf_L01Raa2x2Ftr>,   // 13
    make<vbf_L01Roo2x2Ftr>,   // 14
    make<vbf_L01Rao2x2Ftr>,   // 15
    make<vbf_L00Tld1x1Ftr>,   // 16
    make<vbf_L01Tld1x1Ftr>,   // 17
    make<vbf_AdvancedLocalScanDetector>,  // 18
    make<vbf_LocalScanner>,   // 19
    make<vbf_Loose1x8Feature>,  // 20
    make<vbf_Loose2x4Feature>,  // 21
    make<vbf_L04Dns2x2Ftr>,   // 22
    make<vbf_CoverFeature>,   // 23
    make<vbf_I04Dns2x2Ftr>,   // 24
    make<vbf_I04Tld2x4Ftr>,   // 25
    make<vbf_I04Dns2x4Ftr>,   // 26
    make<vbf_L01Tld2x4Ftr>,   // 27
    make<vbf_L01Dns2x4Ftr>,   // 28
    make<vbf_L04Dns2x4Ftr>,   // 29
    make<vbf_W16Dns3x3Ftr>,   // 30
    make<vbf_L04Dns3x3Ftr>,   // 31
    make<vbf_L06Dns3x3Ftr>,   // 32
    make<vbf_W16Dns4x4Ftr>,   // 33
    make<vbf_L06Dns4x4Ftr>,   // 34
    make<vbf_L06DnsNx4x4Ftr>, // 35
    nullptr,                  // 36 vbf_LocalDetector (abstract)
    make<vbf_LocalScanDetector>,  // 37
    make<vbf_LocalScanInfo>,  // 38
    make<vbf_L04Tld2x4Ftr>,   // 39
};

// Kept apart from g_initDone because vbf_registerClasses can also be called directly: a later
// vbf_init then still initialises the other libraries but does not register the table a second
// time.
bool g_registered = false;
bool g_initDone = false;

// Indexes the table without a check, so callers must have shown that positionA is below the class
// count. Being noreturn, it lets vbf_create end on this call without a return value.
[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vbf_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_bitFeatureClasses[positionA].name);
}

}  // namespace

int32 vbf_classCount() { return kBitFeatureClassCount; }

// Looks at the low twelve bits alone: 0x416017 gives position 23, vbf_CoverFeature, and 0x42c017
// gives the same record. A position past the end, such as 40 from 0x416028, falls back to record
// 0, vbf_NoClass, so the reference is valid for any argument. It refers to the table itself, not
// to a copy.
const ebs_ClassId& vbf_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_bitFeatureClasses[position < static_cast<uint32>(kBitFeatureClassCount) ? position : 0];
}

ebs_Object* vbf_create(uint32 classIdA) {
  // One unsigned comparison tests both ends of the range: an id below 0x416000 wraps round to a
  // huge number and fails like one that is too large. 0x416027 gives 39 and passes, 0x416028 gives
  // 40 and does not.
  if (classIdA - 0x416000u < static_cast<uint32>(kBitFeatureClassCount)) {
    uint32 position = classIdA - 0x416000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  // Ids of other libraries whose low bits fall inside the table are named
  // by this table's class: the refusal every library of the registry gives.
  uint32 position = classIdA & 0xfff;
  // For example 0x42c007 masks to 7 and is refused under the name vbf_FullFeature, although that
  // class can be created by its own id 0x416007. 0x416028 masks to 40, has no record to take a
  // name from, and is reported by its decimal number.
  if (position >= static_cast<uint32>(kBitFeatureClassCount)) {
    throw ert_Error("ebs_Object* vbf_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vbf_registerClasses() {
  // The flag is set first: a failed registration is not retried.
  if (g_registered) return;
  g_registered = true;
  // 0x416 is the part of the class ids above the twelve position bits. The registry is given the
  // address of the table, so the records must stay in static storage.
  vbs_registerLib(0x416, g_bitFeatureClasses, kBitFeatureClassCount, vbf_create);
}

// The flag goes up before the work, so a repeated or nested call returns at once, and an exception
// from one of the steps is not followed by a second attempt on the next call.
void vbf_init() {
  if (g_initDone) return;
  g_initDone = true;
  eim_init();
  // vde_Detector, the base of vbf_Detector, must be registered before the
  // table's base names are resolved.
  vde_init();
  vbf_registerClasses();
}
