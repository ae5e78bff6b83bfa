#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/Converter/converterlib.h"
#include "Kernel/common/src/FaceRecognition/advancedconverter.h"
#include "Kernel/common/src/FaceRecognition/advancedsowgrowrelator.h"
#include "Kernel/common/src/FaceRecognition/clusterrelators.h"
#include "Kernel/common/src/FaceRecognition/relators.h"
#include "Kernel/common/src/FaceRecognition/sowgrowclusterer.h"
#include "Kernel/common/src/FaceRecognition/sowgrowclusterrelator.h"
#include "Kernel/common/src/FaceRecognition/converter.h"
#include "Kernel/common/src/FaceRecognition/directfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/facefinder.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreatorarr.h"
#include "Kernel/common/src/FaceRecognition/fusedconverter.h"
#include "Kernel/common/src/FaceRecognition/gaborfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/gradphasefeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/highresfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/fusedcue.h"
#include "Kernel/common/src/FaceRecognition/groupcue.h"
#include "Kernel/common/src/FaceRecognition/livecheckmodule.h"
#include "Kernel/common/src/FaceRecognition/multiposefacedetector.h"
#include "Kernel/common/src/FaceRecognition/qualityfilter.h"
#include "Kernel/common/src/FaceRecognition/sivcue.h"
#include "Kernel/common/src/FaceRecognition/toolkitgraphcreator.h"
#include "Kernel/common/src/FaceRecognition/vbffacefinder.h"
#include "Kernel/common/src/FaceRecognition/vbflandmarker.h"
#include "Kernel/common/src/FaceRecognition/vdefacefinder.h"
#include "Kernel/common/src/FaceRecognition/vdelandmarker.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"

namespace {

const int32 kFaceRecognitionClassCount = 58;

// Constant-initialised: usable before any other static initialiser runs.
// The base names resolve when vfr_init registers the table, after the
// processing (epi_Module), cue (evc_) and feature-vector (vcv_) libraries.
// A base named "vfr_NoClass" means no base at all.
constinit ebs_ClassId g_faceRecognitionClasses[kFaceRecognitionClassCount] = {
    {0x401000, "vfr_NoClass", "vfr_NoClass"},
    {0x401001, "vfr_VdeFaceFinder", "epi_Module"},
    {0x401002, "vfr_BckImgMDC", "epi_Module"},
    {0x401003, "vfr_DifImgMDC", "epi_Module"},
    {0x401004, "vfr_LinearLightCor", "epi_Module"},
    {0x401005, "vfr_ObjectSizeFilter", "epi_Module"},
    {0x401006, "vfr_SivCue", "evc_Cue"},
    {0x401007, "vfr_PoiMarker", "epi_Module"},
    {0x401008, "vfr_IdCueCollectionRelator", "evc_CueCollectionRelator"},
    {0x401009, "vfr_Identifier", "vfr_NoClass"},
    {0x40100a, "vfr_Verifier", "vfr_NoClass"},
    {0x40100b, "vfr_ToolkitGraphCreator", "epi_Module"},
    {0x40100c, "vfr_VbfLandmarker", "epi_Module"},
    {0x40100d, "vfr_VdeLandmarker", "epi_Module"},
    {0x40100e, "vfr_InterlaceMotionCor", "epi_Module"},
    {0x40100f, "vfr_FaceFinder", "epi_Module"},
    {0x401010, "vfr_ExperimentalConverter", "epi_Module"},
    {0x401011, "vfr_DispCueArrThrIndexRelator", "evc_DispSimRelator"},
    {0x401012, "vfr_RangePoiScanner", "epi_Module"},
    {0x401013, "vfr_AbsFocusSpcCueImg", "evc_CueImage"},
    {0x401014, "vfr_AbsPyrFocusSpcCueImg", "evc_CueImage"},
    {0x401015, "vfr_Converter", "epi_Module"},
    {0x401016, "vfr_LiveCheckModule", "epi_Module"},
    {0x401017, "vfr_GroupCue", "evc_CueCollection"},
    {0x401018, "vfr_GroupRelator", "evc_Relator"},
    {0x401019, "vfr_CpsCue", "evc_CueCollection"},
    {0x40101a, "vfr_CscCue", "evc_CueCollection"},
    {0x40101b, "vfr_ExperimentalCue", "evc_Cue"},
    {0x40101c, "vfr_ExperimentalRelator", "evc_Relator"},
    {0x40101d, "vfr_FusedConverter", "epi_Module"},
    {0x40101e, "vfr_FusedCue", "evc_Cue"},
    {0x40101f, "vfr_FusedRelator", "evc_Relator"},
    {0x401020, "vfr_QualityFilter", "epi_Module"},
    {0x401021, "vfr_FeatureVectorCreator", "vcv_FeatureVectorCreator"},
    {0x401022, "vfr_GaborFeatureVectorCreator", "vfr_FeatureVectorCreator"},
    {0x401023, "vfr_DirectFeatureVectorCreator", "vfr_FeatureVectorCreator"},
    {0x401024, "vfr_FeatureVectorCreatorArr", "vfr_FeatureVectorCreator"},
    {0x401025, "vfr_HighResFeatureVectorCreator", "vfr_FeatureVectorCreator"},
    {0x401026, "vfr_AdvancedConverter", "epi_Module"},
    {0x401027, "vfr_CascadeRelator", "evc_Relator"},
    {0x401028, "vfr_FermiRelator", "evc_Relator"},
    {0x401029, "vfr_DummyRelator", "evc_Relator"},
    {0x40102a, "vfr_ScalarMapRelator", "evc_Relator"},
    {0x40102b, "vfr_ConfCue", "evc_Cue"},
    {0x40102c, "vfr_ConfConverter", "epi_Module"},
    {0x40102d, "vfr_DistanceRelator", "evc_Relator"},
    {0x40102e, "vfr_VbfFaceFinder", "epi_Module"},
    {0x40102f, "vfr_MirrorConverter", "epi_Module"},
    {0x401030, "vfr_MirrorCue", "evc_Cue"},
    {0x401031, "vfr_SowGrowClusterRelator", "evc_Relator"},
    {0x401032, "vfr_AdvancedSowGrowRelator", "evc_Relator"},
    {0x401033, "vfr_MultiPoseFaceDetector", "epi_Module"},
    {0x401034, "vfr_SowGrowClusterer", "evc_Clusterer"},
    {0x401035, "vfr_StdClusterRelator", "evc_ClusterRelator"},
    {0x401036, "vfr_SdkRelator", "evc_Relator"},
    {0x401037, "vfr_GradPhaseFeatureVectorCreator", "vfr_FeatureVectorCreator"},
    {0x401038, "vfr_SowGrowStampClusterer", "evc_Clusterer"},
    {0x401039, "vfr_SimMapClusterRelator", "evc_ClusterRelator"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per position; null is the library's refusal. The classes that
// are names only stay null for good; a class whose code has not arrived yet
// joins by filling its line with make<Type>.
constinit const Creator g_creators[kFaceRecognitionClassCount] = {
    nullptr,  // 0x401000 vfr_NoClass (name only, never made)
    make<vfr_VdeFaceFinder>,  // 0x401001
    nullptr,  // 0x401002 vfr_BckImgMDC (name only, never made)
    nullptr,  // 0x401003 vfr_DifImgMDC (name only, never made)
    nullptr,  // 0x401004 vfr_LinearLightCor (name only, never made)
    nullptr,  // 0x401005 vfr_ObjectSizeFilter (name only, never made)
    make<vfr_SivCue>,  // 0x401006
    nullptr,  // 0x401007 vfr_PoiMarker (name only, never made)
    nullptr,  // 0x401008 vfr_IdCueCollectionRelator (name only, never made)
    nullptr,  // 0x401009 vfr_Identifier (name only, never made)
    nullptr,  // 0x40100a vfr_Verifier (name only, never made)
    make<vfr_ToolkitGraphCreator>,  // 0x40100b
    make<vfr_VbfLandmarker>,  // 0x40100c
    make<vfr_VdeLandmarker>,  // 0x40100d
    nullptr,  // 0x40100e vfr_InterlaceMotionCor (name only, never made)
    make<vfr_FaceFinder>,  // 0x40100f
    nullptr,  // 0x401010 vfr_ExperimentalConverter (name only, never made)
    nullptr,  // 0x401011 vfr_DispCueArrThrIndexRelator (name only, never made)
    nullptr,  // 0x401012 vfr_RangePoiScanner (name only, never made)
    nullptr,  // 0x401013 vfr_AbsFocusSpcCueImg (name only, never made)
    nullptr,  // 0x401014 vfr_AbsPyrFocusSpcCueImg (name only, never made)
    make<vfr_Converter>,  // 0x401015
    make<vfr_LiveCheckModule>,  // 0x401016
    make<vfr_GroupCue>,  // 0x401017
    make<vfr_GroupRelator>,  // 0x401018
    nullptr,  // 0x401019 vfr_CpsCue (name only, never made)
    nullptr,  // 0x40101a vfr_CscCue (name only, never made)
    nullptr,  // 0x40101b vfr_ExperimentalCue (name only, never made)
    nullptr,  // 0x40101c vfr_ExperimentalRelator (name only, never made)
    make<vfr_FusedConverter>,  // 0x40101d
    make<vfr_FusedCue>,  // 0x40101e
    make<vfr_FusedRelator>,  // 0x40101f
    make<vfr_QualityFilter>,  // 0x401020
    nullptr,  // 0x401021 vfr_FeatureVectorCreator (abstract)
    make<vfr_GaborFeatureVectorCreator>,  // 0x401022
    make<vfr_DirectFeatureVectorCreator>,  // 0x401023
    make<vfr_FeatureVectorCreatorArr>,  // 0x401024
    make<vfr_HighResFeatureVectorCreator>,  // 0x401025
    make<vfr_AdvancedConverter>,  // 0x401026
    nullptr,  // 0x401027 vfr_CascadeRelator (name only, never made)
    nullptr,  // 0x401028 vfr_FermiRelator (name only, never made)
    nullptr,  // 0x401029 vfr_DummyRelator (name only, never made)
    make<vfr_ScalarMapRelator>,  // 0x40102a
    nullptr,  // 0x40102b vfr_ConfCue (name only, never made)
    nullptr,  // 0x40102c vfr_ConfConverter (name only, never made)
    nullptr,  // 0x40102d vfr_DistanceRelator (name only, never made)
    make<vfr_VbfFaceFinder>,  // 0x40102e
    nullptr,  // 0x40102f vfr_MirrorConverter (name only, never made)
    nullptr,  // 0x401030 vfr_MirrorCue (name only, never made)
    make<vfr_SowGrowClusterRelator>,  // 0x401031
    make<vfr_AdvancedSowGrowRelator>,  // 0x401032
    make<vfr_MultiPoseFaceDetector>,  // 0x401033
    make<vfr_SowGrowClusterer>,  // 0x401034
    make<vfr_StdClusterRelator>,  // 0x401035
    make<vfr_SdkRelator>,  // 0x401036
    make<vfr_GradPhaseFeatureVectorCreator>,  // 0x401037
    make<vfr_SowGrowStampClusterer>,  // 0x401038
    make<vfr_SimMapClusterRelator>,  // 0x401039
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 positionA) {
  throw ert_Error("ebs_Object* vfr_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_faceRecognitionClasses[positionA].name);
}

}  // namespace

int32 vfr_classCount() { return kFaceRecognitionClassCount; }

const ebs_ClassId& vfr_classIdOf(uint32 classIdA) {
  uint32 position = classIdA & 0xfff;
  return g_faceRecognitionClasses[position < static_cast<uint32>(kFaceRecognitionClassCount) ? position : 0];
}

ebs_Object* vfr_create(uint32 classIdA) {
  // Only the exact numbers create: other bits above the position never do.
  if (classIdA - 0x401000u < static_cast<uint32>(kFaceRecognitionClassCount)) {
    uint32 position = classIdA - 0x401000u;
    if (g_creators[position] != nullptr) return g_creators[position]();
    refuse(position);
  }
  uint32 position = classIdA & 0xfff;
  if (position >= static_cast<uint32>(kFaceRecognitionClassCount)) {
    throw ert_Error("ebs_Object* vfr_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(position);
}

void vfr_registerClasses() {
  // The flag is set first: a registration that failed is not retried.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x401, g_faceRecognitionClasses, kFaceRecognitionClassCount, vfr_create);
}

void vfr_init() {
  if (g_initDone) return;
  g_initDone = true;
  vbs_init();
  vfs_init();
  vde_init();
  epi_init();
  erf_init();
  vbf_init();
  vpf_init();
  vcv_init();
  vfr_registerClasses();
}
