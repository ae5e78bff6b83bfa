// The class tables against the C++ classes: many readers and modules take an
// object from a carrier, a reference or a stream, check only that its class
// record isA some family, and then static_cast it to that family's C++ class.
// That is sound only while every registered class whose record names the
// family among its bases really derives from the C++ class; a table entry
// with a wrong base name would make each such check pass an object of
// another layout. Every class of every library the SDK registers is created
// and held against the families those casts use.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boolobj.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/Classifier/classifiers.h"
#include "Kernel/common/src/Converter/converterlib.h"
#include "Kernel/common/src/Converter/cuecreator.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"
#include "Kernel/common/src/FeatureSpace/imageprojector.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/NeuralNet/learnparam.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"
#include "Kernel/common/src/PoseFeature/feature.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/RectangleFeature/localfeatureset.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/scanfeature.h"
#include "Kernel/common/src/RectangleFeature/slantdetector.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vectormap.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

struct Family {
  const char* name;
  std::function<const ebs_ClassId&()> classId;
  std::function<bool(const ebs_Object&)> holds;
};

template <class Type>
bool holdsAs(const ebs_Object& objectA) {
  return dynamic_cast<const Type*>(&objectA) != nullptr;
}

#define FAMILY(Type, lookup) {#Type, [] () -> const ebs_ClassId& { return lookup; }, holdsAs<Type>}

TEST(ClassFamilies, EveryClassThatIsAFamilyDerivesFromItsClass) {
  vtk_init();
  const Family families[] = {
      FAMILY(ebs_IntObj, ebs_basicClassId(ebs_CID_IntObj)),
      FAMILY(ebs_Int64Obj, ebs_basicClassId(ebs_CID_Int64Obj)),
      FAMILY(ebs_FloatObj, ebs_basicClassId(ebs_CID_FloatObj)),
      FAMILY(ebs_DoubleObj, ebs_basicClassId(ebs_CID_DoubleObj)),
      FAMILY(ebs_StringObj, ebs_basicClassId(ebs_CID_StringObj)),
      FAMILY(ebs_IntArr, ebs_basicClassId(ebs_CID_IntArr)),
      FAMILY(ebs_IntAssoc, ebs_basicClassId(ebs_CID_IntAssoc)),
      FAMILY(ebs_ObjectCollection, ebs_basicClassId(ebs_CID_ObjectCollection)),
      FAMILY(ebs_ObjectSet, ebs_basicClassId(ebs_CID_ObjectSet)),
      FAMILY(ebs_ObjectSSet, ebs_basicClassId(ebs_CID_ObjectSSet)),
      FAMILY(ets_FloatRect, ets_classIdOf(ets_CID_FloatRect)),
      FAMILY(ets_VectorMap, ets_classIdOf(ets_CID_VectorMap)),
      FAMILY(ege_Cluster2D, ege_classIdOf(ege_CID_Cluster2D)),
      FAMILY(egp_SpatialGraph, egp_classIdOf(egp_CID_SpatialGraph)),
      FAMILY(eim_Image, eim_classIdOf(eim_CID_Image)),
      FAMILY(eim_ByteImage, eim_classIdOf(eim_CID_ByteImage)),
      FAMILY(eim_ImageInfo, eim_classIdOf(eim_CID_ImageInfo)),
      FAMILY(evc_Cue, evc_classIdOf(evc_CID_Cue)),
      FAMILY(evc_IdCue, evc_classIdOf(evc_CID_IdCue)),
      FAMILY(epi_Module, epi_classIdOf(epi_CID_Module)),
      FAMILY(vcv_FeatureVectorCreator, vcv_classIdOf(vcv_CID_FeatureVectorCreator)),
      FAMILY(vcv_ScoredCue, vcv_classIdOf(vcv_CID_ScoredCue)),
      FAMILY(vfs_ImageProjector, vfs_classIdOf(vfs_CID_ImageProjector)),
      FAMILY(erf_ScanFeature, erf_classIdOf(erf_CID_ScanFeature)),
      FAMILY(erf_SlantDetector, erf_classIdOf(erf_CID_SlantDetector)),
      FAMILY(erf_LocalFeatureSet, erf_classIdOf(erf_CID_LocalFeatureSet)),
      FAMILY(ebs_BoolObj, ebs_basicClassId(ebs_CID_BoolObj)),
      FAMILY(vpf_Feature, vpf_classIdOf(vpf_CID_Feature)),
      FAMILY(enn_LearnParam, enn_classIdOf(enn_CID_LearnParam)),
      FAMILY(vcl_MultiClassifier, vcl_classIdOf(vcl_CID_MultiClassifier)),
      FAMILY(ets_IntRect, ets_classIdOf(ets_CID_IntRect)),
      FAMILY(ege_Cluster3D, ege_classIdOf(ege_CID_Cluster3D)),
      FAMILY(evc_CueCollection, evc_classIdOf(evc_CID_CueCollection)),
  };
  int created[sizeof(families) / sizeof(families[0])] = {};
  for (int32 b = 0; b < ebs_branches(); ++b) {
    const ebs_BranchId& branch = ebs_branchId(b);
    for (int32 l = 0; l < branch.size; ++l) {
      for (int32 c = 0; c < branch.libs[l].size; ++c) {
        const ebs_ClassId& cid = ebs_classIdByIndex(b, l, c);
        if ((cid.number & 0xfff) == 0) continue;
        ebs_ObjectPtr object;
        try {
          object.create(cid);
        } catch (const ert_Error&) {
          continue;  // abstract: nothing of this class can reach a cast
        }
        if (object.isNull()) continue;
        for (size_t f = 0; f < sizeof(families) / sizeof(families[0]); ++f) {
          const Family& family = families[f];
          if (!cid.isA(family.classId())) continue;
          ++created[f];
          EXPECT_TRUE(family.holds(*object)) << cid.name << " is registered as a " << family.name
                                             << " but is no such C++ class";
        }
      }
    }
  }
  // Every family must be met by some class, or the test above says nothing
  // about it.
  for (size_t f = 0; f < sizeof(families) / sizeof(families[0]); ++f) {
    EXPECT_GT(created[f], 0) << families[f].name;
  }
}

#undef FAMILY

}  // namespace
