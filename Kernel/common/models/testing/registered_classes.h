// Every class the face library registers, shared by the object-stream
// target (which seeds one form of each) and the stored-form tests (which cut
// each): initObjectLibraries runs the start-up chain of every library the
// target reads (the test-only stub detector's included), registeredClasses
// gives the class records of each table but the stub's, in table order.
#ifndef KERNEL_COMMON_MODELS_TESTING_REGISTERED_CLASSES_H_
#define KERNEL_COMMON_MODELS_TESTING_REGISTERED_CLASSES_H_

#include <vector>

#include "Kernel/common/src/Basic/object.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/BinaryFaceCue/binaryfacecuelib.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/Converter/converterlib.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/GaborCue/gaborcuelib.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graphics/graphicslib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/NeuralNet/nnlib.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/PreImage/preimagelib.h"
#include "Kernel/common/src/QuantizedCue/quantizedcuelib.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/Searcher/searcherlib.h"
#include "Kernel/common/src/Statistics/statisticslib.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Topology/topologylib.h"
#include "Kernel/common/src/Tracker/testing/stubdetectorlib.h"
#include "Kernel/common/src/Tracker/trackerlib.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace fuzz_seed {

// defaultObjects depends on this call as well, since it walks the list of registeredClasses. The
// calls here and the loops there are two separate lists: ets, egr and vpi have a loop below but no
// call under their own prefix here. A library added to one list therefore needs a decision about
// the other.
inline void initObjectLibraries() {
  vbs_init();
  eim_init();
  ege_init();
  enn_init();
  est_init();
  evc_init();
  erf_init();
  egp_init();
  vop_init();
  vbf_init();
  egc_init();
  epi_init();
  vde_init();
  vpf_init();
  vcf_init();
  vpt_init();
  vtr_init();
  // The one prefix started here that has no loop in registeredClasses, so this table is not walked
  // for the list or for defaultObjects.
  vtt_init();
  vtp_init();
  vcl_init();
  vcv_init();
  vcs_init();
  vgc_init();
  vfs_init();
  vlf_init();
  vfh_init();
  vfr_init();
  vfv_init();
  vqc_init();
}

// Position 0 of each library (its "no class" record) included; call
// initObjectLibraries first.
inline std::vector<const ebs_ClassId*> registeredClasses() {
  // Holds the addresses of records that the lookup functions return by reference. The vector owns
  // none of them, so a caller must not delete through these pointers.
  std::vector<const ebs_ClassId*> classes;
  // The basic table is asked by plain position; the loops after it ask by class id instead.
  for (int32 i = 0; i < ebs_basicClassCount(); ++i) classes.push_back(&ebs_basicClassId(i));
  // A class id is the library's base plus the position in its table: positions 0, 1 and 2 ask for
  // 0x1000, 0x1001 and 0x1002. Count, lookup and base must belong to the same library, or the loop
  // asks a table for ids outside its own range.
  for (int32 i = 0; i < ets_classCount(); ++i) classes.push_back(&ets_classIdOf(0x1000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < egr_classCount(); ++i) classes.push_back(&egr_classIdOf(0x2000u + static_cast<uint32>(i)));
  // The order of the result is the order of these loops, not of the ids: 0x4000 comes before
  // 0x3000 here. Moving a loop moves its classes in the result and in defaultObjects.
  for (int32 i = 0; i < eim_classCount(); ++i) classes.push_back(&eim_classIdOf(0x4000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < ege_classCount(); ++i) classes.push_back(&ege_classIdOf(0x3000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < egp_classCount(); ++i) classes.push_back(&egp_classIdOf(0x7000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < enn_classCount(); ++i) classes.push_back(&enn_classIdOf(0xd000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < est_classCount(); ++i) classes.push_back(&est_classIdOf(0xc000u + static_cast<uint32>(i)));
  // The closest bases lie 0x1000 apart, which leaves room for 4096 positions in a table. Position
  // 0x1000 here would give 0x16000, the first id of egc.
  for (int32 i = 0; i < evc_classCount(); ++i) classes.push_back(&evc_classIdOf(0x15000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < erf_classCount(); ++i) classes.push_back(&erf_classIdOf(0x1f000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vop_classCount(); ++i) classes.push_back(&vop_classIdOf(0x42c000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vbf_classCount(); ++i) classes.push_back(&vbf_classIdOf(0x416000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < egc_classCount(); ++i) classes.push_back(&egc_classIdOf(0x16000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < epi_classCount(); ++i) classes.push_back(&epi_classIdOf(0xb000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vde_classCount(); ++i) classes.push_back(&vde_classIdOf(0x41f000u + static_cast<uint32>(i)));
  // The capital C does not change the value, but a text search for this base has to ignore case.
  for (int32 i = 0; i < vpf_classCount(); ++i) classes.push_back(&vpf_classIdOf(0x41C000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vcf_classCount(); ++i) classes.push_back(&vcf_classIdOf(0x427000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vpt_classCount(); ++i) classes.push_back(&vpt_classIdOf(0x42b000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vpi_classCount(); ++i) classes.push_back(&vpi_classIdOf(0x42d000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vtr_classCount(); ++i) classes.push_back(&vtr_classIdOf(0x429000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vtp_classCount(); ++i) classes.push_back(&vtp_classIdOf(0x42f000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vcl_classCount(); ++i) classes.push_back(&vcl_classIdOf(0x42a000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vcv_classCount(); ++i) classes.push_back(&vcv_classIdOf(0x42e000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vcs_classCount(); ++i) classes.push_back(&vcs_classIdOf(0x426000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vgc_classCount(); ++i) classes.push_back(&vgc_classIdOf(0x424000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vfs_classCount(); ++i) classes.push_back(&vfs_classIdOf(0x413000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vlf_classCount(); ++i) classes.push_back(&vlf_classIdOf(0x425000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vfh_classCount(); ++i) classes.push_back(&vfh_classIdOf(0x415000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vfr_classCount(); ++i) classes.push_back(&vfr_classIdOf(0x401000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vfv_classCount(); ++i) classes.push_back(&vfv_classIdOf(0x428000u + static_cast<uint32>(i)));
  for (int32 i = 0; i < vqc_classCount(); ++i) classes.push_back(&vqc_classIdOf(0x423000u + static_cast<uint32>(i)));
  return classes;
}

// The default object of every registered class the registry creates (the
// abstract ones and the no-class records pass), in table order.
inline std::vector<ebs_ObjectPtr> defaultObjects() {
  // The result can be shorter than registeredClasses, because classes that cannot be created leave
  // no gap. An index here is therefore not an index there: if position 0 fails and position 1
  // succeeds, object 0 belongs to class 1. Take the class from the object, not from its place.
  std::vector<ebs_ObjectPtr> objects;
  // The temporary vector lives until the loop ends, and the records it points to are not part of
  // it.
  for (const ebs_ClassId* cid : registeredClasses()) {
    try {
      // The empty pointer is added first and filled in place, so the slot already exists when
      // create throws.
      objects.emplace_back().create(*cid);
    } catch (const ert_Error&) {
      // Takes back the slot added for this class; without it an unfilled pointer would stay in the
      // result. Only ert_Error is treated as a class to pass over; an exception of another type,
      // such as std::bad_alloc, leaves the function and the objects made so far are released with
      // the vector.
      objects.pop_back();
    }
  }
  return objects;
}

}  // namespace fuzz_seed

#endif  // KERNEL_COMMON_MODELS_TESTING_REGISTERED_CLASSES_H_
