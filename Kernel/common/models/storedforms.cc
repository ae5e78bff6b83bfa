/*
 * Turns objects, model bytes and fixture files into named byte strings, each paired with the
 * reader that can parse it. Most builders serialise through Written, which lets ert_Error pass;
 * DefaultObjects and WhatDoesNotReadBack catch it, the other builders let it end the call. A form
 * owns a copy of its bytes, so it outlives the object, stream or carrier it came from. Lists are
 * built anew on each call and share no state.
 */
#include "Kernel/common/models/storedforms.h"

#include <fstream>
#include <iterator>
#include <set>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/copycnv.h"
#include "Kernel/common/src/API/generalmodule.h"
#include "Kernel/common/src/API/rflandmarker.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/FaceRecognition/clusterrelators.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Image/sep2dconvolution.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/RectangleFeature/localfeatureset.h"
#include "Kernel/common/src/RectangleFeature/testing/unit_features.h"
#include "Kernel/common/src/Statistics/kalmanfilters.h"
#include "Kernel/common/src/Tensor/triangle.h"
#include "Kernel/common/models/testing/carrier_seed.h"
#include "Kernel/common/models/testing/learned_feature_seeds.h"
#include "Kernel/common/models/testing/model_seeds.h"
#include "Kernel/common/models/testing/pose_detector_seeds.h"
#include "Kernel/common/models/testing/quantized_template_seeds.h"
#include "Kernel/common/models/testing/registered_classes.h"

namespace stored_forms {

// The string is made with an explicit length, so zero bytes inside a binary form do not cut it
// short.
std::string Written(const ebs_Object& objectA, esm_IOType typeA) {
  ert_TmplArr<uint8> bytes;
  objectA.writeToByteArr(bytes, typeA);
  return std::string(reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.size()));
}

// Writes the reference rather than the object, so the bytes carry what ebs_ObjectRef adds around
// it and need Reader::kReference to be read.
std::string WrittenInReference(const ebs_Object& objectA, esm_IOType typeA) {
  ebs_ObjectRef ref;
  ref.assign(objectA);
  esm_OutMemStream out(typeA);
  ref.write(out);
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

// Compares bytes, not objects: write, read into a new object, write that again in the same io
// type. Text is tried before binary and the first failure returns, so a text failure hides the
// binary result.
std::string WhatDoesNotReadBack(const ebs_Object& objectA) {
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const char* name = type == esm_IO_ASCII ? "text" : "binary";
    std::string bytes;
    try {
      bytes = Written(objectA, type);
    } catch (const ert_Error&) {
      continue;  // refused to write: a failure the caller hears of
    }
    // The stream may be told one byte more than a text form's size because std::string keeps a
    // zero after its last character: 10 characters give 11 readable bytes at data().
    try {
      // A text form is read as written, terminating zero included.
      esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()) + (type == esm_IO_ASCII ? 1 : 0), type);
      ebs_ObjectPtr back;
      ebs_readObject(in, back);
      if (back.isNull()) return std::string("its ") + name + " form reads as no object";
      // An ert_Error raised by this second write also lands in the catch below, and is reported as
      // a form that does not read back.
      if (Written(*back, type) != bytes) return std::string("its ") + name + " form reads back as another";
    } catch (const ert_Error& e) {
      return std::string("its ") + name + " form does not read back: " + e.message;
    }
  }
  return "";
}

std::vector<Form> DefaultObjects(Reader readerA, esm_IOType typeA) {
  std::vector<Form> forms;
  for (const ebs_ObjectPtr& object : fuzz_seed::defaultObjects()) {
    // The try sits inside the loop, so a refusal drops one object and the walk goes on. The write
    // is done before push_back runs, so no half-filled form is left behind.
    try {
      forms.push_back({object->classId().name,
                       readerA == Reader::kReference ? WrittenInReference(*object, typeA) : Written(*object, typeA),
                       readerA, typeA});
    } catch (const ert_Error&) {
      // A class without a stored form in this io type (the pyramid).
    }
  }
  return forms;
}

namespace {

Form ObjectForm(const ebs_Object& objectA, esm_IOType typeA) {
  return {objectA.classId().name, Written(objectA, typeA), Reader::kObject, typeA};
}

}  // namespace

// Nothing is caught here, unlike in DefaultObjects: each object has to be filled far enough to
// write in typeA, or the whole list is lost.
std::vector<Form> BuiltObjects(esm_IOType typeA) {
  std::vector<Form> forms;
  eim_Sep2DConvolution convolution;
  ets_FloatVec kernel;
  kernel.size(3);
  // Gives the kernel 0.25, 0.5, 0.75; it is sized first because the loop assigns by index.
  for (int32 i = 0; i < 3; ++i) kernel[i] = 0.25f * static_cast<float>(i + 1);
  convolution.xKernel(kernel);
  convolution.yKernel(kernel);
  forms.push_back(ObjectForm(convolution, typeA));
  est_KalmanSRIF kalman;
  kalman.systemClassE = 1;
  kalman.size(1, 1, 0, 1, 1, 0);
  kalman.setTransCoeff(0, 0, 0, 1.0f);
  kalman.setR(0, 0, 2.0f);
  kalman.transJacobianE.setIdentity(1);
  // A filter of one dimension: the start covariance is 1 x 1 holding 3.0 and the start state has
  // the single value 0.5. Both go in through init, after the coefficients are set.
  ets_FloatMat p0(1, 1);
  p0[0][0] = 3.0f;
  ets_FloatVec x0;
  x0.size(1);
  x0[0] = 0.5f;
  kalman.init(x0, p0);
  forms.push_back(ObjectForm(kalman, typeA));
  epi_GeneralModule general;
  // The cast makes the argument a plain ebs_Object, which selects the assignment that takes an
  // object to wrap.
  general = static_cast<const ebs_Object&>(epi_CopyCnv());
  forms.push_back(ObjectForm(general, typeA));
  // back() is the form pushed just above, so the rename has to stay directly after that push.
  forms.back().name = "epi_GeneralModule";  // it writes, and reads back as, the module it wraps
  forms.push_back(ObjectForm(fuzz_seed::satDetector(), typeA));
  forms.push_back(ObjectForm(fuzz_seed::pyramidSatDetector(), typeA));
  vpf_PyramidSatFeature pyramid;
  pyramid.mainFeatureRefE.assign(fuzz_seed::poseRectFeature());
  pyramid.mainPoseListE.pushBack(ets_Float3DVec(0.0f, 10.0f, 0.0f));
  pyramid.mainGraphListE.pushBack(fuzz_seed::smallPoseGraph());
  forms.push_back(ObjectForm(pyramid, typeA));
  forms.push_back(ObjectForm(fuzz_seed::layerDetector(), typeA));
  forms.push_back(ObjectForm(fuzz_seed::relatorOf(4, 8, 0.5f, 2), typeA));
  vfr_SimMapClusterRelator simMap;
  simMap.clusterRelatorE.assign(vfr_StdClusterRelator());
  // 0.125 and 0.75 are exact in binary floating point, so neither is rounded when stored here.
  simMap.aE = 0.125f;
  simMap.tMaxE = 0.75f;
  forms.push_back(ObjectForm(simMap, typeA));
  return forms;
}

// No io type is passed on: Written's default and Form's default are both binary, and the two have
// to stay equal for these forms to be labelled rightly.
std::vector<Form> PoseDetectorSeeds() {
  std::vector<Form> forms;
  // The summed-area-table detectors are among the built objects.
  forms.push_back({"pose seed eigen shape map", Written(fuzz_seed::eigenShapeMap()), Reader::kObject});
  forms.push_back({"pose seed scan detector", Written(fuzz_seed::scanDetector()), Reader::kObject});
  forms.push_back({"pose seed local detector", Written(fuzz_seed::localDetector()), Reader::kObject});
  return forms;
}

std::vector<Form> QuantizedTemplateSeeds() {
  std::vector<Form> forms;
  for (const vqc_Relator& relator : fuzz_seed::templateRelators()) {
    // The size is read before the push, so the names count from 0.
    forms.push_back({"template relator " + std::to_string(forms.size()), Written(relator), Reader::kObject});
  }
  return forms;
}

std::vector<Form> ObjectsWithContent() {
  // Clusters of a few points and a triangle with corners: their defaults
  // hold none, and their drives compute from what they hold.
  ege_Cluster2D cluster2D;
  ege_Cluster3D cluster3D;
  for (int32 i = 0; i < 5; ++i) {
    // The points are (0,0), (3,1), (6,4), (2,4), (5,1), all distinct; in space z runs from -2 to
    // 2.
    const float x = static_cast<float>(3 * i % 7), y = static_cast<float>(i * i % 5);
    cluster2D.add(ets_Float2DVec(x, y));
    cluster3D.add(ets_Float3DVec(x, y, static_cast<float>(i) - 2.0f));
  }
  ets_Triangle3D triangle;
  // The edges from this corner are (10,2,1) and (3,8,-2), which are not parallel, so the triangle
  // has an area.
  triangle.p1E = ets_Float3DVec(2, 1, 0);
  triangle.p2E = ets_Float3DVec(12, 3, 1);
  triangle.p3E = ets_Float3DVec(5, 9, -1);
  // A landmarker with a feature of each eye node, over a 64 x 64 work
  // image: the default holds no feature set, and runs nothing.
  erf_LocalFeatureSet features;
  egp_SpatialGraph eyes;
  for (int32 i = 0; i < 2; ++i) {
    // static_cast does no check at run time: this relies on the graph appending nodes of type
    // egp_SpatialNode.
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(eyes.appendNode());
    node.id = i;
    node.position = ets_Float3DVec(20.0f * static_cast<float>(i), 0, 0);
    // Uses the node's position, so it has to follow the assignment above.
    features.append(erf_localEntry(erf_test::unitSet(), node.position, ets_Float3DVec(3, 3, 0),
                                   ets_Float3DVec(1, 1, 0), "eye"));
  }
  // Assigned after the loop, when the graph has both nodes.
  features.refGraphRef().assign(eyes);
  epi_RFLandmarker landmarker;
  landmarker.featureRefE.assign(features);
  landmarker.workWidthE = 64;
  // Equal to the spacing of the two nodes, at x = 0 and x = 20.
  landmarker.workEyeDistanceE = 20;
  return {{"staged compact feature", Written(fuzz_seed::stagedCompactFeature()), Reader::kObject},
          {"rated pyramid feature", Written(fuzz_seed::ratedPyramidFeature()), Reader::kObject},
          {"cluster of five points", Written(cluster2D), Reader::kObject},
          {"cluster of five points in space", Written(cluster3D), Reader::kObject},
          {"triangle with corners", Written(triangle), Reader::kObject},
          {"landmarker with features", Written(landmarker), Reader::kObject}};
}

std::vector<Form> FinderFixtures() {
  std::vector<Form> forms;
  for (const char* name : {"finder_tracker_100.bin", "finder_tracker_101.bin"}) {
    // Binary mode and stream-buffer iterators take every byte as it is, whitespace included. A
    // file that does not open gives a form with empty bytes.
    std::ifstream file(std::string(FINDER_FIXTURES) + "/" + name, std::ios::binary);
    forms.push_back({name, std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
                     Reader::kObject});
  }
  return forms;
}

std::vector<Form> LearnedFeatureSeeds() {
  return {{"finder", Written(fuzz_seed::finder()), Reader::kObject},
          {"channels", Written(fuzz_seed::channelDetector()), Reader::kObject},
          {"one-column channels", Written(fuzz_seed::oneColumnChannels()), Reader::kObject},
          {"main cascade", Written(fuzz_seed::mainCascade()), Reader::kObject},
          {"pre cascade", Written(fuzz_seed::preCascade()), Reader::kObject},
          {"reference graph", Written(fuzz_seed::refGraph()), Reader::kObject}};
}

// The classes the targets take from the models (face detector, face model,
// graph stream, learned feature), each distinct form once.
std::vector<Form> ModelObjects() {
  std::vector<Form> forms;
  std::set<std::string> seen;
  const auto take = [&](const std::string& modelA, int32 numberA, const ebs_Object& objectA) {
    std::string bytes = Written(objectA);
    // insert reports false for bytes already held, so an object found in several models is listed
    // once, under the model and number that came first.
    if (!seen.insert(bytes).second) return;
    forms.push_back({modelA + " " + std::to_string(numberA) + " " + objectA.classId().name, bytes, Reader::kObject});
  };
  fuzz_seed::forEachModelObject({vlf_CID_AdvancedDetector, vlf_CID_ChannelDetector, vlf_CID_LocalTopologyLayerDetector,
                                 vtp_CID_Topology, egp_CID_SpatialGraph},
                                take);
  return forms;
}

std::vector<Form> CarriedModels() {
  std::vector<Form> forms;
  for (const FaceModelBytes& model : {FaceFinderModel(), LandmarkerModel()}) {
    // The bytes are copied as they stand, not written again through Written.
    forms.push_back({"model of " + std::to_string(model.size) + " bytes",
                     std::string(reinterpret_cast<const char*>(model.data), model.size), Reader::kObject});
  }
  return forms;
}

namespace {

std::string Block(const epi_CommonDCR& dcrA) {
  // Held in a local so that begin and end belong to the same vector.
  const std::vector<uint8_t> block = fuzz_seed::blockOf(dcrA);
  return std::string(block.begin(), block.end());
}

}  // namespace

std::vector<Form> Carriers() {
  epi_CommonDCR dcr;
  // The empty block has to be taken before the same carrier is filled below; Block returns a copy,
  // so filling does not change it.
  std::vector<Form> forms = {{"empty carrier", Block(dcr), Reader::kCarrier}};
  fuzz_seed::fillSeedCarrier(dcr);
  forms.push_back({"filled carrier", Block(dcr), Reader::kCarrier});
  return forms;
}

}  // namespace stored_forms
