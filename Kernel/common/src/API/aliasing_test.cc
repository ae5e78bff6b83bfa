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
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectfref.h"
#include "Kernel/common/src/API/apilib.h"

namespace {

// outer takes the object its file reference holds.
template <class Type>
bool takesFromOwnFRef(const std::function<ebs_ObjectFRef&(Type&)>& memberA) {
  Type outer;
  Type inner;
  memberA(outer).assign(inner);
  // source points into the object outer's own reference holds. If the member holds nothing of this
  // class, source is null and the row fails instead of passing without an aliased assignment.
  const Type* source = dynamic_cast<const Type*>(memberA(outer).ptr().object());
  if (source == nullptr) return false;
  // Taken before the assignment: source is held through the very member that gets overwritten, so
  // it may be gone once operator= returns and must not be read after that.
  const std::string expected = fa_test::formOf(*source);
  outer.operator=(*source);
  return fa_test::formOf(outer) == expected;
}

// A module pointer holds a motion correction module whose process module
// reference keeps, in a byte array, the stored form readA then reads from:
// the module must outlive the read.
bool readsFromBytesItsModuleKeeps(esm_IOType typeA, const std::function<void(epi_ModulePtr&, esm_InStream&)>& readA) {
  std::string form;
  // Only the binary row goes through the pointer's own read, which takes this byte first. The text
  // row hands the stream to epi_readMotionCor, which starts at the module's form itself.
  if (typeA != esm_IO_ASCII) form.push_back(1);  // the pointer's presence byte
  form += fa_test::formOf(epi_MotionCor(), typeA);
  epi_MotionCor* module = new epi_MotionCor();
  ebs_ByteArr bytes;
  bytes.size(static_cast<int32>(form.size()));
  memcpy(bytes.data, form.data(), form.size());
  module->processModuleE.assign(bytes);
  // The stream has to run over the array inside the module. The local bytes lives until the
  // function returns, so reading from it would pass even if the module were released in the middle
  // of the read.
  ebs_ByteArr* kept = dynamic_cast<ebs_ByteArr*>(module->processModuleE.ptr().object());
  if (kept == nullptr) return false;
  epi_ModulePtr ptr;
  ptr.adopt(module);
  esm_InMemStream in(kept->data, kept->size(), typeA);
  readA(ptr, in);
  // The null test comes first because the class and the form are reached through the pointer.
  return !ptr.isNull() && ptr->isA(epi_MotionCor().classId()) &&
         fa_test::formOf(*ptr, typeA) == fa_test::formOf(epi_MotionCor(), typeA);
}

// Shared fixture: epi_init runs once, before the first test creates a module or asks for a class
// id.
class APIAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { epi_init(); }
};

TEST_F(APIAliasing, ReadFromBytesTheirModuleKeeps) {
  fa_test::expectEachHoldsInChild({
      {"new module read into the pointer",
       [] {
         return readsFromBytesItsModuleKeeps(esm_IO_ASCII,
                                             [](epi_ModulePtr& p, esm_InStream& in) { epi_readMotionCor(p, in); });
       }},
      {"module pointer read as a field",
       [] { return readsFromBytesItsModuleKeeps(esm_IO_BINARY, [](epi_ModulePtr& p, esm_InStream& in) { p.read(in); }); }},
  });
}

TEST_F(APIAliasing, AssignedAnObjectTheyHold) {
  // Members of type ebs_ObjectFRef go through the local helper, those of type ebs_ObjectRef
  // through the one in fa_test. Each accessor spells out its reference return type: without it the
  // lambda would return a copy, which cannot bind to a non-const reference. A module that gains a
  // member holding an object needs a row here.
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
         // Here the holder is the carrier's object set, not a reference member, so the row is
         // written out: entry 5 of outer holds a carrier with image id 7, whose own set was given
         // no entry 5.
         epi_CommonDCR outer;
         epi_CommonDCR inner;
         inner.setImageID(7);
         outer.set(5).assign(inner);
         // held refers to an object in outer's own set, which the assignment replaces; it is not
         // read after that. The unchecked cast relies on the assign just above.
         const epi_CommonDCR& held = static_cast<const epi_CommonDCR&>(*outer.heldObject(5));
         outer = held;
         // Id 7 shows that the fields came from held, and the absent entry 5 shows that outer took
         // held's set in place of its former one.
         return outer.imageID() == 7 && outer.heldObject(5) == nullptr;
       }},
  });
}

}  // namespace
