// Assignments whose source is an object the target holds: outer =
// *outer.member for every member that holds an object. Unmended, assigning
// that member released the source while the rest of it was still to be
// read (heap use after free); each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/API/altcnv.h"
#include "Kernel/common/src/API/detectortest.h"
#include "Kernel/common/src/API/motioncor.h"
#include "Kernel/common/src/API/poseest.h"
#include "Kernel/common/src/API/rflandmarker.h"
#include "Kernel/common/src/API/rfobjectfinder.h"
#include "Kernel/common/src/API/shareditem.h"
#include "Kernel/common/src/API/spcgrpcnv.h"
#include "Kernel/common/src/API/visualcuecnv.h"
#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/Basic/objectfref.h"
#include "Kernel/common/src/API/apilib.h"

namespace {

// outer takes the object its file reference holds.
template <class Type>
bool takesFromOwnFRef(const std::function<ebs_ObjectFRef&(Type&)>& memberA) {
  Type outer;
  Type inner;
  memberA(outer).assign(inner);
  const Type* source = dynamic_cast<const Type*>(memberA(outer).ptr().object());
  if (source == nullptr) return false;
  const std::string expected = fa_test::formOf(*source);
  outer.operator=(*source);
  return fa_test::formOf(outer) == expected;
}

class APIAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { epi_init(); }
};

TEST_F(APIAliasing, AssignedAnObjectTheyHold) {
  fa_test::expectEachHoldsInChild({
      {"epi_AltCnv.dstRefObjRefE",
       [] { return takesFromOwnFRef<epi_AltCnv>([](epi_AltCnv& o) -> ebs_ObjectFRef& { return o.dstRefObjRefE; }); }},
      {"epi_AltCnv.preAltRefE",
       [] { return fa_test::takesFromOwnRef<epi_AltCnv>([](epi_AltCnv& o) -> ebs_ObjectRef& { return o.preAltRefE; }); }},
      {"epi_AltCnv.postAltRefE",
       [] { return fa_test::takesFromOwnRef<epi_AltCnv>([](epi_AltCnv& o) -> ebs_ObjectRef& { return o.postAltRefE; }); }},
      {"epi_DetectorTest.moduleE",
       [] { return fa_test::takesFromOwnRef<epi_DetectorTest>([](epi_DetectorTest& o) -> ebs_ObjectRef& { return o.moduleE; }); }},
      {"epi_DetectorTest.groundTruthE",
       [] { return fa_test::takesFromOwnRef<epi_DetectorTest>([](epi_DetectorTest& o) -> ebs_ObjectRef& { return o.groundTruthE; }); }},
      {"epi_MotionCor.processModuleE",
       [] { return takesFromOwnFRef<epi_MotionCor>([](epi_MotionCor& o) -> ebs_ObjectFRef& { return o.processModuleE; }); }},
      {"epi_RFLandmarker.featureRefE",
       [] { return fa_test::takesFromOwnRef<epi_RFLandmarker>([](epi_RFLandmarker& o) -> ebs_ObjectRef& { return o.featureRefE; }); }},
      {"epi_RFLandmarker.pcaMapRefE",
       [] { return fa_test::takesFromOwnRef<epi_RFLandmarker>([](epi_RFLandmarker& o) -> ebs_ObjectRef& { return o.pcaMapRefE; }); }},
      {"epi_RFLandmarker.outGraphRefE",
       [] { return fa_test::takesFromOwnRef<epi_RFLandmarker>([](epi_RFLandmarker& o) -> ebs_ObjectRef& { return o.outGraphRefE; }); }},
      {"epi_RFLandmarker.sdkGraphRefE",
       [] { return fa_test::takesFromOwnRef<epi_RFLandmarker>([](epi_RFLandmarker& o) -> ebs_ObjectRef& { return o.sdkGraphRefE; }); }},
      {"epi_RFObjectFinder.featureRefE",
       [] { return fa_test::takesFromOwnRef<epi_RFObjectFinder>([](epi_RFObjectFinder& o) -> ebs_ObjectRef& { return o.featureRefE; }); }},
      {"epi_RFObjectFinder.slantDetectorRefE",
       [] { return fa_test::takesFromOwnRef<epi_RFObjectFinder>([](epi_RFObjectFinder& o) -> ebs_ObjectRef& { return o.slantDetectorRefE; }); }},
      {"epi_SharedItem.sharedRefE",
       [] { return fa_test::takesFromOwnRef<epi_SharedItem>([](epi_SharedItem& o) -> ebs_ObjectRef& { return o.sharedRefE; }); }},
      {"epi_SpcGrpCnv.outputGraphE",
       [] { return takesFromOwnFRef<epi_SpcGrpCnv>([](epi_SpcGrpCnv& o) -> ebs_ObjectFRef& { return o.outputGraphE; }); }},
      {"epi_SpcGrpCnv.inputReferenceGraphE",
       [] { return takesFromOwnFRef<epi_SpcGrpCnv>([](epi_SpcGrpCnv& o) -> ebs_ObjectFRef& { return o.inputReferenceGraphE; }); }},
      {"epi_VisualCueCnv.trafoRefE",
       [] { return fa_test::takesFromOwnRef<epi_VisualCueCnv>([](epi_VisualCueCnv& o) -> ebs_ObjectRef& { return o.trafoRefE; }); }},
      {"epi_CommonDCR, given a carrier held in its own set",
       [] {
         epi_CommonDCR outer;
         epi_CommonDCR inner;
         inner.setImageID(7);
         outer.set(5).assign(inner);
         const epi_CommonDCR& held = static_cast<const epi_CommonDCR&>(*outer.heldObject(5));
         outer = held;
         return outer.imageID() == 7 && outer.heldObject(5) == nullptr;
       }},
  });
}

}  // namespace
