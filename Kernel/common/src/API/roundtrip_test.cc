// Every class the processing library's factory creates goes through the
// registry-wide round trip (text and binary, defaults and filled, then
// hostile mutations). A class joins by getting a filler here. The general
// module is stored as the module it wraps, so it reads back as that class:
// its own round trip is in module_test.
#include <gtest/gtest.h>

#include "Kernel/common/src/API/altcnv.h"
#include "Kernel/common/src/API/bcksupcnv.h"
#include "Kernel/common/src/API/copycnv.h"
#include "Kernel/common/src/API/crprszcnv.h"
#include "Kernel/common/src/API/datachannel.h"
#include "Kernel/common/src/API/detectortest.h"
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
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/API/statuscnv.h"
#include "Kernel/common/src/API/visualcuecnv.h"
#include "Kernel/common/src/GaborCue/abshomtrf.h"
#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Tensor/float3dalt.h"

namespace {

class ApiRoundTrip : public epi_test::ApiTest {};

// Builds the carrier that several fillers and the second test share. The caller picks the image id
// so that two carriers in one object can be told apart. The confidence 0.625 is 5/8, which a
// binary float holds exactly, so no rounding of the literal blurs a comparison of forms.
epi_CommonDCR filledCarrier(int32 idA) {
  epi_CommonDCR dcr;
  dcr.setImageID(idA);
  dcr.setConfidence(0.625f);
  dcr.setImageTag("tag");
  // The cast is unchecked and holds only because the class id passed to set names the same class.
  // Working through the reference fills the image inside the carrier; a local copy would leave the
  // carrier's own image unsized.
  eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
  image.size(3, 2);
  image.fill(9);
  dcr.set(epi_USER3);
  dcr.setApproved(true);
  return dcr;
}

// Maps a class id to the function that fills an object of that class. The table is built at the
// first call and then shared by both tests, which read it only. Each filler casts the object
// without a check, so the id in a row and the class in its cast have to agree.
const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {epi_CID_CommonDCR, [](ebs_Object& o) { static_cast<epi_CommonDCR&>(o) = filledCarrier(7); }},
      {epi_CID_AltCnv, [](ebs_Object& o) {
         epi_AltCnv& cnv = static_cast<epi_AltCnv&>(o);
         cnv.moduleIdE = 8;
         cnv.srcRefObjIdE = epi_MAIN_IMAGE_INFO;
         // Only a file name is given here, no object, so the forms have to carry a reference that
         // is known by name alone.
         cnv.dstRefObjRefE.ptr().setFileName("reference.rect");
         cnv.groupBfE.word = 0x6;
         cnv.altTypeE = ets_TRANS_SCALE;
         // The vector parts 1, 2, 3 all differ and the diagonal holds a single 2, so the value
         // can't be mistaken for an identity alteration.
         cnv.preAltRefE.assign(ets_Float3DAlt(ets_Float3DVec(1, 2, 3), ets_Float3DMat(1, 0, 0, 0, 2, 0, 0, 0, 1)));
         cnv.effAltIdE = epi_UNUSED;
         cnv.addObject(epi_MAIN_BYTE_IMAGE, epi_TEMP_IMAGE);
         cnv.widthE = 32;
       }},
      {epi_CID_BckSupCnv, [](ebs_Object& o) {
         epi_BckSupCnv& cnv = static_cast<epi_BckSupCnv&>(o);
         cnv.moduleIdE = 1;
         cnv.actionTypeE = epi_WAIVE;
         cnv.imageSectionTypeE = epi_BOUNDING_BOX;
         cnv.outImageInfoIdE = epi_UNUSED;
         cnv.subBoundingBoxE = ets_FloatRect(0.125f, 0.25f, 0.875f, 1);
       }},
      {epi_CID_CopyCnv, [](ebs_Object& o) {
         // Its copies take the actions only, so the module part keeps its
         // defaults here.
         epi_CopyCnv& cnv = static_cast<epi_CopyCnv&>(o);
         // One array serves all three appends and is changed in between. The actions are {1, main
         // image, temp image}, then {2, main image, temp image}, then {1, main image, unused}.
         ebs_IntArr action;
         action.size(3);
         action[0] = 1;
         action[1] = epi_MAIN_BYTE_IMAGE;
         action[2] = epi_TEMP_IMAGE;
         cnv.appendAction(action);
         action[0] = 2;
         cnv.appendAction(action);
         action[2] = epi_UNUSED;
         action[0] = 1;
         cnv.appendAction(action);
       }},
      {epi_CID_CrpRszCnv, [](ebs_Object& o) {
         epi_CrpRszCnv& cnv = static_cast<epi_CrpRszCnv&>(o);
         cnv.moduleIdE = 2;
         cnv.actionTypeE = epi_WAIVE;
         cnv.imageSectionTypeE = epi_POI_BOUNDING_BOX;
         // 0x30 sets bits 4 and 5 and no others.
         cnv.groupIdMaskE.word = 0x30u;
         cnv.subBoundingBoxE = ets_FloatRect(0.125f, 0.25f, 0.875f, 1);
         cnv.widthE = 48;
         cnv.objectSizeRatioE = 0.5f;
         cnv.inPoiClusterIdE = epi_MAIN_POI_CLUSTER;
         cnv.outGraphIdE = epi_UNUSED;
         cnv.lockAspectRatioE = false;
         cnv.srcHeightE = 0.75f;
         cnv.cropOnlyE = true;
       }},
      {epi_CID_DataChannel, [](ebs_Object& o) {
         epi_DataChannel& channel = static_cast<epi_DataChannel&>(o);
         channel.moduleIdE = 3;
         // The limit of 3 is set before the two carriers go in, so their number stays below it.
         // Their image ids 1 and 2 make a swapped order visible.
         channel.maxBufferSize(3);
         channel.in(filledCarrier(1));
         channel.in(filledCarrier(2));
       }},
      {epi_CID_VisualCueCnv, [](ebs_Object& o) {
         epi_VisualCueCnv& cnv = static_cast<epi_VisualCueCnv&>(o);
         cnv.moduleIdE = 10;
         cnv.trafoRefE.assign(egc_AbsHomTrf());
       }},
      {epi_CID_HstEquCnv, [](ebs_Object& o) {
         epi_HstEquCnv& cnv = static_cast<epi_HstEquCnv&>(o);
         cnv.moduleIdE = 9;
         cnv.actionTypeE = epi_FALLBACK;
         cnv.imageSectionTypeE = epi_WHOLE_IMAGE;
         cnv.inImageInfoIdE = epi_TEMP_IMAGE_INFO;
       }},
      {epi_CID_ModuleList, [](ebs_Object& o) {
         epi_ModuleList& list = static_cast<epi_ModuleList&>(o);
         list.listModeE = epi_SELECT_HIGHEST_CONFIDENCE;
         list.moduleIdE = -4;
         // The insert call hands back the new module as a reference, so it is set up in place
         // inside the list. As above, the class id passed and the cast must match.
         static_cast<epi_DataChannel&>(list.insert(0, epi_classIdOf(epi_CID_DataChannel))).maxBufferSize(2);
         // A list inside the list, with a module of its own, makes the forms nest more than one
         // level deep.
         epi_ModuleList& inner = static_cast<epi_ModuleList&>(list.insert(1, epi_classIdOf(epi_CID_ModuleList)));
         inner.processApprovedOnlyE = false;
         inner.insert(0, epi_test::testClasses()[1]).moduleIdE = 12;
         // The manager replaces an entry of the same name, so this adds "gain" if there is none
         // and otherwise overwrites it.
         list.sharedItemManagerE.insert(epi_SharedItem("gain", ebs_IntObj(5), "m"));
       }},
      {epi_CID_MotionCor, [](ebs_Object& o) {
         epi_MotionCor& cor = static_cast<epi_MotionCor&>(o);
         cor.moduleIdE = 5;
         cor.outImageInfoIdE = epi_UNUSED;
         cor.factorE = 0.75f;
         cor.selectGroupMaskE.word = 0x30;
         cor.useTimeStampsE = true;
         cor.estimateCollectiveMotionE = true;
         cor.processModuleE.ptr().setFileName("tracker.mod");
       }},
      {epi_CID_PoseEst, [](ebs_Object& o) {
         epi_PoseEst& est = static_cast<epi_PoseEst&>(o);
         est.moduleIdE = 9;
         est.inGraphIdE = epi_TOOLKIT_GRAPH;
         est.evaluationGroupMaskE.word = 0x5;
         egp_SpatialGraph reference;
         reference.appendNode();
         est.referenceGraph(ebs_ObjectFRef(reference));
         ets_Int3DVecArr triangles;
         triangles.size(1);
         // The graph above has a single node, so 0 is the only node index there is and the
         // triangle repeats it.
         triangles[0] = ets_Int3DVec(0, 0, 0);
         est.triangleArr(triangles);
         est.maxAverageNodeDeviationE = 1.25f;
       }},
      {epi_CID_RFObjectFinder, [](ebs_Object& o) {
         epi_RFObjectFinder& finder = static_cast<epi_RFObjectFinder&>(o);
         finder.moduleIdE = 3;
         finder.featureRefE.assign(ebs_IntObj(12));
         finder.scanParamE.refGridBaseE = 0.125f;
         finder.scanParamE.minRefDistanceE = 20;
         finder.scanParamE.maxRefDistanceE = 200;
         finder.mirrorArrE.size(2);
         // The array is sized first, then gets one 0 and one 1, so both values and their order are
         // covered.
         finder.mirrorArrE[0] = 0;
         finder.mirrorArrE[1] = 1;
         finder.denseSearchE = true;
         finder.imageBorderFractionE = 0.25f;
       }},
      {epi_CID_RFLandmarker, [](ebs_Object& o) {
         epi_RFLandmarker& marker = static_cast<epi_RFLandmarker&>(o);
         marker.moduleIdE = 2;
         marker.featureRefE.assign(ebs_IntObj(4));
         marker.dimPcaSubSpaceE = 3;
         egp_SpatialGraph layout;
         layout.appendNode();
         marker.sdkGraphRefE.assign(layout);
         marker.workWidthE = 48;
         marker.workEyeDistanceE = 16;
         marker.softConfidenceE = true;
       }},
      {epi_CID_DetectorTest, [](ebs_Object& o) {
         epi_DetectorTest& test = static_cast<epi_DetectorTest&>(o);
         test.moduleE.assign(epi_StatusCnv());
         test.minDistanceE = 10;
         test.maxDistanceE = 90;
         test.maxRollE = 20;
         test.groundTruthE.assign(ebs_ObjectList());
         test.graphSimThresholdE = 0.75f;
         test.maxFprE = 2;
         test.maxFnrE = 0.25f;
       }},
      {epi_CID_MotionCorState, [](ebs_Object& o) {
         epi_MotionCorState& state = static_cast<epi_MotionCorState&>(o);
         state.seqCountE = 2;
         state.timeE = 1.5;
         state.timeQE = 0.25;
         state.inSpatialGraphE.appendNode();
         state.momentumArrE.size(1);
         // Three different parts, one negative and one a fraction, show a lost sign, a swap or a
         // cut to whole numbers.
         state.momentumArrE[0] = ets_Float3DVec(1, -2, 0.5f);
       }},
      {epi_CID_PosCorCnv, [](ebs_Object& o) {
         epi_PosCorCnv& cnv = static_cast<epi_PosCorCnv&>(o);
         cnv.moduleIdE = 6;
         cnv.processApprovedOnlyE = true;
         cnv.inImageIdE = epi_TEMP_IMAGE;
         cnv.outSpatialGraphIdE = epi_TOOLKIT_GRAPH;
       }},
      {epi_CID_SpcGrpCnv, [](ebs_Object& o) {
         epi_SpcGrpCnv& cnv = static_cast<epi_SpcGrpCnv&>(o);
         cnv.moduleIdE = 11;
         cnv.outSpatialGraphIdE = epi_TOOLKIT_GRAPH;
         egp_SpatialGraph layout;
         layout.appendNode();
         cnv.outputGraphE.assign(layout);
         cnv.inputReferenceGraphE.ptr().setFileName("reference.grf");
       }},
      {epi_CID_StatusCnv, [](ebs_Object& o) {
         // Copies take the masks only: the module part keeps its defaults.
         epi_StatusCnv& cnv = static_cast<epi_StatusCnv&>(o);
         // 0x7FFFFFFF is every bit but the highest; 0x80000001 below is just the highest and the
         // lowest. Together they exercise the top bit, which a signed 32 bit reading would turn
         // into a minus sign.
         cnv.statusAndE.word = 0x7FFFFFFFu;
         cnv.statusXorE.word = 0x80000001u;
       }},
      {epi_CID_SharedItem,
       [](ebs_Object& o) { static_cast<epi_SharedItem&>(o) = epi_SharedItem("name", ebs_StringObj("x"), "kept"); }},
      {epi_CID_SharedItemManager, [](ebs_Object& o) {
         epi_SharedItemManager& manager = static_cast<epi_SharedItemManager&>(o);
         // The two names must differ, since an insert under a known name replaces that entry. The
         // first has an empty maintenance name, the second holds a whole carrier as its object.
         manager.insert(epi_SharedItem("a", ebs_IntObj(1), ""));
         manager.insert(epi_SharedItem("b", epi_CommonDCR(), "carrier"));
       }},
  };
  return table;
}

// Walks the class ids in two ranges that leave out epi_CID_GeneralModule. The second range ends at
// epi_CID_DetectorTest, so a class with a higher id is reached only once that bound is raised.
TEST_F(ApiRoundTrip, EveryCreatableClass) {
  fa_test::Fillers before, after;
  // Splits the table at the same id as the ranges, so that each call gets the fillers of its own
  // range and none of the other.
  for (const auto& row : fillers()) (row.first < epi_CID_GeneralModule ? before : after).insert(row);
  fa_test::roundTripEveryClass(epi_CID_NoClass, epi_CID_GeneralModule - 1, epi_classIdOf, before, true, 800);
  fa_test::roundTripEveryClass(epi_CID_GeneralModule + 1, epi_CID_DetectorTest, epi_classIdOf, after, true, 800);
}

// A refused or cut form read into a module already in use (run once)
// leaves it as it was: it writes what it wrote before and runs as before.
// Read in place, a module kept its module part and the fields read before
// the refusal. Every prefix of a filled module's forms that its reader
// refuses (text at each line end, binary at each byte).
TEST_F(ApiRoundTrip, RefusedReadLeavesAModuleAsItWas) {
  // One constant carrier feeds every run, so a difference between two runs can't come from the
  // input.
  const epi_CommonDCR carrier = filledCarrier(3);
  // Cut tone-down forms read as the old format, with a warning each.
  const ert_HookFPtr previous = ert_setWarningHook([](const char*) {});
  for (const auto& row : fillers()) {
    ebs_ObjectPtr filled;
    filled.create(epi_classIdOf(row.first));
    // The table also holds classes that are no modules, such as the carrier and the shared item.
    // They have to be passed over before the cast to epi_Module further down.
    if (!filled->isA(epi_classIdOf(epi_CID_Module))) continue;
    SCOPED_TRACE(filled->classId().name);
    // Only this object is filled. The modules that read its cut forms start from their defaults,
    // so fields taken over from a refused form show up as a change.
    row.second(*filled);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(type == esm_IO_ASCII ? "text" : "binary");
      const std::string form = fa_test::formOf(*filled, type);
      std::vector<size_t> cuts;
      for (size_t at = 0; at < form.size(); ++at) {
        // A cut at a position keeps the bytes before it. The text "a\nb\n" is cut at 1 and 3,
        // giving "a" and "a\nb"; as binary the same four bytes are cut at 0, 1, 2 and 3. The whole
        // form is never among the cuts.
        if (type == esm_IO_BINARY || form[at] == '\n') cuts.push_back(at);
      }
      size_t refused = 0;
      for (size_t at : cuts) {
        ebs_ObjectPtr inUse;
        // A new module for each cut, so that what one read did can't hide or cause a difference in
        // the next.
        inUse.create(epi_classIdOf(row.first));
        epi_Module& module = static_cast<epi_Module&>(*inUse);
        // The first run puts the module in use. Some modules may refuse this carrier, which is
        // fine: the outcome is kept as text and only has to be the same later.
        const std::string ran = fa_test::errorOf([&] { module.in(carrier); });
        // Taken after the run, because running may itself change what the module writes.
        const std::string before = fa_test::formOf(module, type);
        const std::string cut = form.substr(0, at);
        esm_InMemStream in(cut.data(), static_cast<int64>(cut.size()), type);
        // A cut form that still reads well has rightly changed the module, so there is nothing to
        // compare and the cut isn't counted.
        if (fa_test::errorOf([&] { module.read(in); }) == "(no error)") continue;
        ++refused;
        std::string after;
        // Writing goes through errorOf so that a module which can no longer be written is reported
        // with its cut, and the loop goes on.
        EXPECT_EQ("(no error)", fa_test::errorOf([&] { after = fa_test::formOf(module, type); })) << "cut at " << at;
        EXPECT_EQ(before, after) << "cut at " << at;
        // The second run comes after the form was taken, since it could change the state being
        // compared. An error has to match the first one word for word.
        EXPECT_EQ(ran, fa_test::errorOf([&] { module.in(carrier); })) << "cut at " << at;
      }
      // Without a single refusal the checks above would never have run, and the test would pass
      // without having tested this class and form.
      EXPECT_LT(0u, refused);
    }
  }
  // Puts back the hook that was in place before. A failed EXPECT doesn't leave the function, so
  // this is reached after failed comparisons too.
  ert_setWarningHook(previous);
}

}  // namespace
