#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/anglemap.h"
#include "Kernel/common/src/LearnedFeature/binclassifier.h"
#include "Kernel/common/src/LearnedFeature/binsymclassifier.h"
#include "Kernel/common/src/LearnedFeature/branch.h"
#include "Kernel/common/src/LearnedFeature/channelarr.h"
#include "Kernel/common/src/LearnedFeature/channeldetector.h"
#include "Kernel/common/src/LearnedFeature/compactquadfeature.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/compactwavefeature.h"
#include "Kernel/common/src/LearnedFeature/localdetector.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayer.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayerdetector.h"
#include "Kernel/common/src/LearnedFeature/mclregsclmap.h"
#include "Kernel/common/src/LearnedFeature/multiclassifier.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/patchimagetrafo.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"
#include "Kernel/common/src/LearnedFeature/selectivegraphmerger.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/singlelocaldetector.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/tree.h"
#include "Kernel/common/src/LearnedFeature/twopointposeestimator.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Topology/topologylib.h"

namespace {

const int32 kLearnedFeatureClassCount = 30;

// Constant-initialised, so usable before any static initialiser runs and
// with nothing to release at exit. The atom records and the placeholder name
// the placeholder as their base: the registry gives them none.
constinit ebs_ClassId g_learnedFeatureClasses[kLearnedFeatureClassCount] = {
    {0x425000, "vlf_NoClass", "vlf_NoClass"},
    {0x425001, "vlf_Feature", "ebs_Object"},
    {0x425002, "vlf_Patch", "ebs_Object"},
    {0x425003, "vlf_Opinion", "ebs_Object"},
    {0x425004, "vlf_Sequence", "vlf_Feature"},
    {0x425005, "vlf_PatchSize", "ebs_Object"},
    {0x425006, "vlf_CompactRectData", "vlf_NoClass"},
    {0x425007, "vlf_CompactRectFeature", "vlf_Feature"},
    {0x425008, "vlf_CompactQuadData", "vlf_NoClass"},
    {0x425009, "vlf_CompactQuadFeature", "vlf_Feature"},
    {0x42500a, "vlf_CompactWaveData", "vlf_NoClass"},
    {0x42500b, "vlf_CompactWaveFeature", "vlf_Feature"},
    {0x42500c, "vlf_Specs", "ebs_Object"},
    {0x42500d, "vlf_ChannelDetector", "vde_Detector"},
    {0x42500e, "vlf_AngleMap", "ebs_Object"},
    {0x42500f, "vlf_LocalDetector", "vde_LocalDetector"},
    {0x425010, "vlf_ChannelArr", "ebs_Object"},
    {0x425011, "vlf_AdvancedDetector", "vde_Detector"},
    {0x425012, "vlf_BinClassifier", "vcl_BinClassifier"},
    {0x425013, "vlf_BinSymClassifier", "vcl_BinClassifier"},
    {0x425014, "vlf_MclRegSclMap", "ets_ScalarMap"},
    {0x425015, "vlf_PatchImageTrafo", "vde_ImageTrafo"},
    {0x425016, "vlf_MultiClassifier", "vcl_MultiClassifier"},
    {0x425017, "vlf_SingleLocalDetector", "vde_LocalDetector"},
    {0x425018, "vlf_Branch", "vlf_Feature"},
    {0x425019, "vlf_Tree", "vlf_Feature"},
    {0x42501a, "vlf_SelectiveGraphMerger", "egp_GraphMerger"},
    {0x42501b, "vlf_TwoPointPoseEstimator", "vde_PoseEstimator"},
    {0x42501c, "vlf_LocalTopologyLayer", "ebs_Object"},
    {0x42501d, "vlf_LocalTopologyLayerDetector", "vde_LocalDetector"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per row; null is the library's refusal. The placeholder, the
// abstract feature and the atom records (plain records inside the compact
// features) stay null for good; a class whose code has not arrived yet joins
// by filling its line with make<Type>.
constinit const Creator g_creators[kLearnedFeatureClassCount] = {
    nullptr,  // 0x425000 vlf_NoClass
    nullptr,  // 0x425001 vlf_Feature (abstract)
    make<vlf_Patch>,  // 0x425002
    make<vlf_Opinion>,  // 0x425003
    make<vlf_Sequence>,  // 0x425004
    make<vlf_PatchSize>,  // 0x425005
    nullptr,  // 0x425006 vlf_CompactRectData (atom record)
    make<vlf_CompactRectFeature>,  // 0x425007
    nullptr,  // 0x425008 vlf_CompactQuadData (atom record)
    make<vlf_CompactQuadFeature>,  // 0x425009
    nullptr,  // 0x42500a vlf_CompactWaveData (atom record)
    make<vlf_CompactWaveFeature>,  // 0x42500b
    make<vlf_Specs>,  // 0x42500c
    make<vlf_ChannelDetector>,  // 0x42500d
    make<vlf_AngleMap>,  // 0x42500e
    make<vlf_LocalDetector>,  // 0x42500f
    make<vlf_ChannelArr>,  // 0x425010
    make<vlf_AdvancedDetector>,  // 0x425011
    make<vlf_BinClassifier>,  // 0x425012
    make<vlf_BinSymClassifier>,  // 0x425013
    make<vlf_MclRegSclMap>,  // 0x425014
    make<vlf_PatchImageTrafo>,  // 0x425015
    make<vlf_MultiClassifier>,  // 0x425016
    make<vlf_SingleLocalDetector>,  // 0x425017
    make<vlf_Branch>,  // 0x425018
    make<vlf_Tree>,  // 0x425019
    make<vlf_SelectiveGraphMerger>,  // 0x42501a
    make<vlf_TwoPointPoseEstimator>,  // 0x42501b
    make<vlf_LocalTopologyLayer>,  // 0x42501c
    make<vlf_LocalTopologyLayerDetector>,  // 0x42501d
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 rowA) {
  throw ert_Error("ebs_Object* vlf_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_learnedFeatureClasses[rowA].name);
}

}  // namespace

int32 vlf_classCount() { return kLearnedFeatureClassCount; }

const ebs_ClassId& vlf_classIdOf(uint32 classIdA) {
  const uint32 row = classIdA & 0xfff;
  return g_learnedFeatureClasses[row < static_cast<uint32>(kLearnedFeatureClassCount) ? row : 0];
}

ebs_Object* vlf_create(uint32 classIdA) {
  if (classIdA - 0x425000u < static_cast<uint32>(kLearnedFeatureClassCount)) {
    const uint32 row = classIdA - 0x425000u;
    if (g_creators[row] != nullptr) return g_creators[row]();
    refuse(row);
  }
  // Ids of other libraries whose low bits fall inside the table are named
  // by this table's class, as every library of the registry does.
  const uint32 row = classIdA & 0xfff;
  if (row >= static_cast<uint32>(kLearnedFeatureClassCount)) {
    throw ert_Error("ebs_Object* vlf_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(row);
}

void vlf_registerClasses() {
  // The flag is set first: a failed registration is not retried.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x425, g_learnedFeatureClasses, kLearnedFeatureClassCount, vlf_create);
}

void vlf_init() {
  if (g_initDone) return;
  g_initDone = true;
  // Every library holding a base class of the table is registered before
  // the table's base names are resolved.
  vde_init();
  vcl_init();
  vop_init();
  vtp_init();
  vlf_registerClasses();
}
