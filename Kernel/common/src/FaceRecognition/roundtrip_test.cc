// Every class the vfr_ factory creates: created by class id, filled, written
// and read back through the generic reader in text and binary form; the
// read object must write the same bytes.
#include <gtest/gtest.h>

#include <type_traits>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/FaceRecognition/facefinder.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreatorarr.h"
#include "Kernel/common/src/FaceRecognition/gaborfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/gradphasefeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/highresfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/sivcue.h"
#include "Kernel/common/src/FaceRecognition/toolkitgraphcreator.h"
#include "Kernel/common/src/FaceRecognition/clusterrelators.h"
#include "Kernel/common/src/FaceRecognition/relators.h"
#include "Kernel/common/src/FaceRecognition/sowgrowclusterer.h"
#include "Kernel/common/src/FaceRecognition/advancedconverter.h"
#include "Kernel/common/src/FaceRecognition/converter.h"
#include "Kernel/common/src/FaceRecognition/directfeaturevectorcreator.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/FaceRecognition/fusedconverter.h"
#include "Kernel/common/src/FaceRecognition/fusedcue.h"
#include "Kernel/common/src/FaceRecognition/groupcue.h"
#include "Kernel/common/src/FaceRecognition/livecheckmodule.h"
#include "Kernel/common/src/FaceRecognition/multiposefacedetector.h"
#include "Kernel/common/src/FaceRecognition/qualityfilter.h"
#include "Kernel/common/src/FaceRecognition/vbffacefinder.h"
#include "Kernel/common/src/FaceRecognition/vbflandmarker.h"
#include "Kernel/common/src/FaceRecognition/vdefacefinder.h"
#include "Kernel/common/src/FaceRecognition/vdelandmarker.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/BitFeature/scandetector.h"
#include "Kernel/common/src/RectangleFeature/cascade.h"

namespace {

// A filled object of every class the factory creates, by class number.
fa_test::Fillers fillers() {
  // The key has to be the number of the class the lambda casts to. The static_cast is unchecked,
  // so a filler stored under another class's number would write through a wrongly typed reference.
  // The numeric value of the key also decides which range of the round-trip test picks the filler
  // up, whatever the order of the entries here.
  fa_test::Fillers f;
  f[vfr_CID_FaceFinder] = [](ebs_Object& o) {
    vfr_FaceFinder& m = static_cast<vfr_FaceFinder&>(o);
    m.scanFeatureE.assign(erf_CascadeFeature());
    // The numbers differ from one another, so a reader that exchanged two fields would make the
    // second write differ from the first. Fractions such as 12.5 and 0.125 are exact in a float
    // and short in decimal.
    m.minEyeDistanceE = 12.5f;
    m.maxEyeDistanceE = 80.0f;
    m.scanImageBorderFractionE = 0.125f;
    m.denseScanIfNoDetectionE = true;
    m.slantStartAngleDegE = -30.0f;
    m.slantStepAngleDegE = 10.0f;
    m.slantStepsE = 7;
    m.moduleIdE = 5;
  };
  f[vfr_CID_DirectFeatureVectorCreator] = [](ebs_Object& o) {
    vfr_DirectFeatureVectorCreator& c = static_cast<vfr_DirectFeatureVectorCreator&>(o);
    egp_SpatialGraph ref;
    // The node count comes first, since node(1) exists only once there are two nodes. Node 0 stays
    // as constructed, so the graph stores one default node and one with its own id and position.
    ref.numberOfNodes(2);
    ref.node(1).id = 1;
    ref.node(1).position = ets_Float3DVec(40, 0, 0);
    c.refGraphE.assign(ref);
    c.eyeDistanceE = 33.25f;
    c.imageWidthE = 96;
    c.normalizeLandmarksE = true;
    c.separateSymmetricHalvesE = true;
    c.normalizeVectorE = false;
  };
  f[vfr_CID_FeatureVectorCreatorArr] = [](ebs_Object& o) {
    vfr_FeatureVectorCreatorArr& a = static_cast<vfr_FeatureVectorCreatorArr&>(o);
    // Two elements of different classes: a creator with one changed field, then an array nested in
    // the array. The nested one gets no elements here, which ends the recursion after one level.
    vfr_DirectFeatureVectorCreator member;
    member.imageWidthE = 32;
    a.arrE.pushBack(member);
    a.arrE.pushBack(vfr_FeatureVectorCreatorArr());
    a.weightByConfidenceE = true;
    a.normalizeVectorE = false;
  };
  f[vfr_CID_GaborFeatureVectorCreator] = [](ebs_Object& o) {
    vfr_GaborFeatureVectorCreator& c = static_cast<vfr_GaborFeatureVectorCreator&>(o);
    // The gradient-phase and live-check fillers pass the same six arguments, so a change to the
    // parameters of init has to be made in all three places.
    c.gaborParamE.init(2, 4, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 2.0);
    c.filterBitE = 5;
    c.mirrorBitE = 6;
    c.eyeDistanceE = 21.5f;
    c.workWidthE = 80;
    c.backgroundSuppressionE = true;
    c.histEqualizationE = true;
    c.cmplVecDataTypeE = vfr_ABS_PHS_CONCAT;
    c.normalizeVectorE = false;
  };
  f[vfr_CID_GradPhaseFeatureVectorCreator] = [](ebs_Object& o) {
    vfr_GradPhaseFeatureVectorCreator& c = static_cast<vfr_GradPhaseFeatureVectorCreator&>(o);
    c.gaborParamE.init(2, 4, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 2.0);
    c.filterBitE = 2;
    c.mirrorBitE = 3;
    c.workWidthE = 48;
    c.backgroundSuppressionE = true;
    c.radiusE = 0.25f;
    c.displacementsE = 6;
    c.trianglesE = true;
  };
  f[vfr_CID_HighResFeatureVectorCreator] = [](ebs_Object& o) {
    vfr_HighResFeatureVectorCreator& c = static_cast<vfr_HighResFeatureVectorCreator&>(o);
    c.patchWidthE = 16;
    // A negative value, so the sign has to survive both stored forms.
    c.patchBitE = -1;
    c.warpImageE = false;
    c.fMinE = 0.25f;
    c.fMaxE = 2.0f;
    // The size is set before the elements are written, and all three are then assigned, so the
    // stored bytes do not depend on what a freshly sized vector holds.
    c.frqProfileVecE.size(3);
    c.frqProfileVecE[0] = 1.0f;
    c.frqProfileVecE[1] = 0.5f;
    c.frqProfileVecE[2] = -0.25f;
    c.confFermiFactorE = 3.0f;
  };
  f[vfr_CID_SivCue] = [](ebs_Object& o) {
    vfr_SivCue& c = static_cast<vfr_SivCue&>(o);
    c.idE = 12;
    // vecArrE, thrArrE, wgtArrE and statusArrE get one entry each, which keeps the additions to
    // the four arrays in step. The vector itself has two elements of opposite sign.
    ets_FloatVec v;
    v.size(2);
    v[0] = 0.5f;
    v[1] = -0.25f;
    c.vecArrE.pushBack(v);
    c.thrArrE.pushBack(0.125f);
    c.wgtArrE.pushBack(2.0f);
    c.fermiCenterE = 0.25f;
    c.fermiFactorE = 3.0f;
    c.statusArrE.pushBack(1.0f);
  };
  f[vfr_CID_VbfFaceFinder] = [](ebs_Object& o) {
    vfr_VbfFaceFinder& m = static_cast<vfr_VbfFaceFinder&>(o);
    m.detectorE.assign(vbf_ScanDetector());
    m.slantStartAngleDegE = -20.0f;
    m.slantStepAngleDegE = 10.0f;
    m.slantStepsE = 5;
  };
  // An (empty) detector collection and a two-node SDK graph.
  f[vfr_CID_VbfLandmarker] = [](ebs_Object& o) {
    vfr_VbfLandmarker& m = static_cast<vfr_VbfLandmarker&>(o);
    m.detectorE.assign(ebs_ObjectArr());
    egp_SpatialGraph sdk;
    sdk.numberOfNodes(2);
    sdk.node(1).id = 7;
    sdk.node(1).position = ets_Float3DVec(3, -2, 0.5f);
    m.sdkGraphE.assign(sdk);
  };
  f[vfr_CID_MultiPoseFaceDetector] = [](ebs_Object& o) {
    vfr_MultiPoseFaceDetector& m = static_cast<vfr_MultiPoseFaceDetector&>(o);
    m.refDistanceScaleE.pushBack(1.5f);
    m.overlapThresholdE = 0.375f;
    m.frontalAdjustFactorE = 1.5f;
    m.slantStartAngleDegE = -45.0f;
    m.slantStepsE = 5;
    // Four different numbers: if the reader exchanged two of them, say 1 and 2, the second write
    // would show 2, 1 and the comparison would fail. With equal numbers the exchange would pass
    // unnoticed.
    m.scanRegionE = ets_IntRect(1, 2, 30, 40);
    m.frontalTakeOverE = true;
    m.minRefDistanceE = 12.0f;
    m.maxRefDistanceE = 90.0f;
  };
  f[vfr_CID_VdeFaceFinder] = [](ebs_Object& o) {
    vfr_VdeFaceFinder& m = static_cast<vfr_VdeFaceFinder&>(o);
    m.slantStartAngleDegE = -45.0f;
    m.slantStepsE = 5;
    m.allowColorE = true;
    m.placeGraphListIntoDcrE = true;
    m.scanRegionE = ets_IntRect(3, 4, 50, 60);
  };
  f[vfr_CID_VdeLandmarker] = [](ebs_Object& o) {
    vfr_VdeLandmarker& m = static_cast<vfr_VdeLandmarker&>(o);
    m.detectorE.assign(vde_LocalDetectorSequence());
    egp_SpatialGraph sdk;
    sdk.numberOfNodes(1);
    m.sdkGraphE.assign(sdk);
    m.depthSdkGraphE = true;
    m.confExpE = 0.5f;
    m.allowColorE = true;
  };
  f[vfr_CID_GroupCue] = [](ebs_Object& o) {
    vfr_GroupCue& g = static_cast<vfr_GroupCue&>(o);
    // The element is of the same class as its holder, so the reader has to create and read a group
    // cue while it is still reading one. The inner cue is left unfilled, which stops the nesting.
    g.cueArrE.pushBack(vfr_GroupCue());
  };
  f[vfr_CID_GroupRelator] = [](ebs_Object& o) {
    vfr_GroupRelator& r = static_cast<vfr_GroupRelator&>(o);
    r.simTypeE = vfr_GS_RMC;
    r.negSimHandlingE = true;
    r.subRelatorE.assign(vfr_GroupRelator());
  };
  f[vfr_CID_FusedCue] = [](ebs_Object& o) {
    static_cast<vfr_FusedCue&>(o).cueArrE.pushBack(vfr_FusedCue());
  };
  f[vfr_CID_FusedRelator] = [](ebs_Object& o) {
    vfr_FusedRelator& r = static_cast<vfr_FusedRelator&>(o);
    // One relator and one weight are added together, so that the two arrays grow by the same
    // count.
    r.relatorArrE.pushBack(vfr_GroupRelator());
    r.weightArrE.pushBack(0.75f);
  };
  f[vfr_CID_FusedConverter] = [](ebs_Object& o) {
    // A face finder serves as the element because the object is only stored and read back here; no
    // conversion is run on it.
    static_cast<vfr_FusedConverter&>(o).converterListE.pushBack(vfr_FaceFinder());
  };
  f[vfr_CID_Converter] = [](ebs_Object& o) {
    vfr_Converter& c = static_cast<vfr_Converter&>(o);
    c.lmRefE.assign(vfr_VbfLandmarker());
    egp_SpatialGraph ref;
    ref.numberOfNodes(2);
    c.refGraphE.assign(ref);
    c.scaleFactorE = 0.75f;
    c.workWidthE = 64;
    c.histEqualizationE = false;
    c.createAbsFloatCueE = true;
    c.subSpaceDimE = 10;
    c.cueBitsE = 8;
    c.cueFormatIdOverlayE = 3;
    // An unfilled object set is enough to make the reference non-null, so that the path for a held
    // object is taken. The advanced converter and the live-check module are filled the same way.
    c.cueMapperRefE.assign(ebs_ObjectSet());
    c.centerGraphE = true;
    c.ipjSubDimE = 4;
  };
  f[vfr_CID_AdvancedConverter] = [](ebs_Object& o) {
    vfr_AdvancedConverter& c = static_cast<vfr_AdvancedConverter&>(o);
    c.cueMapperRefE.assign(ebs_ObjectSet());
    c.outDimE = 12;
    c.cueBitsE = 32;
    c.cueFormatIdE = 7;
    c.fermiCenterE = 0.25f;
    c.setConfidenceE = true;
    c.normalizeVecE = false;
    c.createObjectCueE = true;
  };
  f[vfr_CID_LiveCheckModule] = [](ebs_Object& o) {
    vfr_LiveCheckModule& m = static_cast<vfr_LiveCheckModule&>(o);
    egp_SpatialGraph ref;
    ref.numberOfNodes(2);
    m.refGraphE.assign(ref);
    m.scaleFactorE = 1.25f;
    m.workWidthE = 96;
    m.histEqualizationE = false;
    m.gaborParamE.init(2, 4, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 2.0);
    m.analyzerRefE.assign(ebs_ObjectSet());
    m.bufSizeE = 5;
    m.fermiFactorE = 12.5f;
  };
  f[vfr_CID_QualityFilter] = [](ebs_Object& o) {
    vfr_QualityFilter& q = static_cast<vfr_QualityFilter&>(o);
    egp_SpatialGraph ref;
    ref.numberOfNodes(3);
    q.refGraphE.assign(ref);
    q.scaleFactorE = 1.5f;
    q.workWidthE = 64;
    q.lowFrequencyBandE = 2;
    q.middleFrequencyBandE = 9;
    q.highFrequencyBandE = 30;
    q.saturationRangeE = 12;
    // The order 1, 0 is deliberate in its effect: a reader that sorted the entries would write 0,
    // 1 the second time and fail the comparison.
    q.featureNodeArrE.append(1);
    q.featureNodeArrE.append(0);
    q.outputFurtherInfoE = true;
    q.saturationIntensityThresholdE = 190;
    q.saturationAreaThresholdE = 7;
  };
  f[vfr_CID_ToolkitGraphCreator] = [](ebs_Object& o) {
    vfr_ToolkitGraphCreator& m = static_cast<vfr_ToolkitGraphCreator&>(o);
    m.idArrE.append(4);
    m.idArrE.append(1);
    // The top bit is set: the word is 2415919105, above the int32 limit of 2147483647. Reading it
    // through a signed 32-bit number would not give the same value back.
    m.groupBfMaskE.word = 0x90000001u;
    m.maxNodesE = 6;
    egp_SpatialGraph shape;
    shape.numberOfNodes(3);
    m.outGraphRefE.assign(shape);
  };
  f[vfr_CID_ScalarMapRelator] = [](ebs_Object& o) {
    vfr_ScalarMapRelator& r = static_cast<vfr_ScalarMapRelator&>(o);
    // sclMapE is left empty, so one object covers both a held and a null reference. Offset and
    // factor differ from their defaults 0 and 1: if the reader lost the offset, the second write
    // would show 0 instead of -0.25.
    r.relatorE.assign(vfr_GroupRelator());
    r.simOffsetE = -0.25f;
    r.simFactorE = 2.5f;
  };
  // The argument carries nothing but a type. The null pointer is never dereferenced, and decltype
  // does not evaluate it, so the returned lambda needs no capture. The body is compiled once per
  // class passed in, so a class without one of the five fields fails at compile time.
  auto clustererFiller = [](auto* typeA) {
    return [](ebs_Object& o) {
      auto& c = static_cast<std::remove_pointer_t<decltype(typeA)>&>(o);
      c.simThrE = 0.625f;
      c.maxSimThrE = 0.875f;
      c.fuseThrE = 0.5f;
      // Differs from the stamp clusterer's default of 25000000, so a cap dropped by the reader
      // would show. The other cap gets a different value to tell the two apart.
      c.createClustersPairsCapE = -1;
      c.assignClustersPairsCapE = 400;
    };
  };
  f[vfr_CID_SowGrowClusterer] = clustererFiller(static_cast<vfr_SowGrowClusterer*>(nullptr));
  f[vfr_CID_SowGrowStampClusterer] = clustererFiller(static_cast<vfr_SowGrowStampClusterer*>(nullptr));
  f[vfr_CID_StdClusterRelator] = [](ebs_Object& o) {
    vfr_StdClusterRelator& r = static_cast<vfr_StdClusterRelator&>(o);
    r.compareClustersPairsCapE = -1;
    r.compareClustersNormE = vfr_SIM_NORM_AVG;
    r.compareToClusterNormE = vfr_SIM_NORM_RMS;
  };
  f[vfr_CID_SdkRelator] = [](ebs_Object& o) {
    vfr_SdkRelator& r = static_cast<vfr_SdkRelator&>(o);
    // All three references are set, each with a class its accessor accepts. The round trip would
    // not notice a wrong one: this relator reads and writes foreign objects as they stand and
    // raises only when they are used.
    r.relatorE.assign(vfr_GroupRelator());
    r.clustererE.assign(vfr_SowGrowStampClusterer());
    r.clusterRelatorE.assign(vfr_StdClusterRelator());
  };
  f[vfr_CID_SimMapClusterRelator] = [](ebs_Object& o) {
    vfr_SimMapClusterRelator& r = static_cast<vfr_SimMapClusterRelator&>(o);
    // These values have to be ones the reader accepts. Since it refuses the defaults, this filler
    // is what gives the class a readable form at all.
    r.clusterRelatorE.assign(vfr_StdClusterRelator());
    r.applyToCompareClustersE = true;
    r.clusterSizeCapE = 500;
    r.aE = 0.125f;
    r.bE = 0.03125f;
    r.tMinE = 0.25f;
    r.tMaxE = 0.75f;
  };
  return f;
}

TEST(FaceRecognitionRoundTrip, EveryCreatableClassInBothForms) {
  // Needed before anything is created by class id. Both tests call it, as either can be run alone.
  vfr_init();
  const fa_test::Fillers f = fillers();
  // The two sow-and-grow relators are written but never read (their own
  // tests); the similarity map's defaults are refused on read.
  auto range = [&](uint32 firstA, uint32 lastA, bool defaultsA, int roundsA) {
    // Holds just the fillers whose number lies in the range, both ends included. The second call
    // below ends at vfr_CID_SimMapClusterRelator - 1, so that class's filler is left out there and
    // is picked up by the third call, where first and last are equal.
    fa_test::Fillers part;
    for (const auto& filler : f) {
      if (filler.first >= firstA && filler.first <= lastA) part.insert(filler);
    }
    fa_test::roundTripEveryClass(firstA, lastA, vfr_classIdOf, part, defaultsA, roundsA);
  };
  // The bounds are numeric, so a class numbered between two existing ones joins the range around
  // it. One numbered after vfr_CID_SimMapClusterRelator falls in none of the three calls and needs
  // a wider bound or a call of its own.
  range(vfr_CID_NoClass, vfr_CID_SowGrowClusterRelator - 1, true, 800);
  range(vfr_CID_AdvancedSowGrowRelator + 1, vfr_CID_SimMapClusterRelator - 1, true, 200);
  range(vfr_CID_SimMapClusterRelator, vfr_CID_SimMapClusterRelator, false, 200);
}

// A refused or cut form read into a module already in use leaves it as it
// was: it writes what it wrote before. Read in place, a module kept its
// module part and the fields read before the refusal. Every prefix of a
// filled module's forms that its reader refuses (text at each line end,
// binary at every third byte).
TEST(FaceRecognitionRoundTrip, RefusedReadLeavesAModuleAsItWas) {
  vfr_init();
  for (const auto& row : fillers()) {
    ebs_ObjectPtr filled;
    filled.create(vfr_classIdOf(row.first));
    // Cues and relators are passed over because the promise holds for modules only. The scalar-map
    // relator, for one, keeps what it read before a stream broke off, and its own test expects
    // that.
    if (!filled->isA(epi_classIdOf(epi_CID_Module))) continue;
    SCOPED_TRACE(filled->classId().name);
    // Filled once, before the loop over the two types, so the text and the binary form describe
    // the same state.
    row.second(*filled);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(type == esm_IO_ASCII ? "text" : "binary");
      const std::string form = fa_test::formOf(*filled, type);
      size_t refused = 0;
      for (size_t at = 0; at < form.size(); ++at) {
        // The cut ends just before position at. In text that drops the line end itself; in binary
        // a form of 10 bytes is cut to 0, 3, 6 and 9 bytes, so empty input is tried too. The whole
        // form is never tried, as at stays below its size.
        if (type == esm_IO_ASCII ? form[at] != '\n' : at % 3 != 0) continue;
        // A new object for each cut, so nothing left by one read can reach the next. It is not
        // filled, so a field taken over from the cut form shows up as a difference from its own
        // earlier form.
        ebs_ObjectPtr inUse;
        inUse.create(vfr_classIdOf(row.first));
        const std::string before = fa_test::formOf(*inUse, type);
        const std::string cut = form.substr(0, at);
        esm_InMemStream in(cut.data(), static_cast<int64>(cut.size()), type);
        // A cut can still be readable, for instance when only a final line end is missing. The
        // object then rightly holds the new values, so it is neither compared nor counted.
        if (fa_test::errorOf([&] { inUse->read(in); }) == "(no error)") continue;
        ++refused;
        std::string after;
        // Writing may itself raise if the read left the object half set. Catching that here
        // reports the cut position and lets the loop go on; after then stays empty, so the
        // comparison below fails as well.
        EXPECT_EQ("(no error)", fa_test::errorOf([&] { after = fa_test::formOf(*inUse, type); })) << "cut at " << at;
        EXPECT_EQ(before, after) << "cut at " << at;
      }
      // Guards against a test that passes without checking anything: had the reader accepted every
      // cut, the comparisons above would never have run.
      EXPECT_LT(0u, refused);
    }
  }
}

}  // namespace
