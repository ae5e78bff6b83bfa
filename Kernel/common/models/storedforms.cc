#include "Kernel/common/models/storedforms.h"

#include <fstream>
#include <iterator>
#include <set>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "fuzz/carrier_seed.h"
#include "fuzz/learned_feature_fuzz.h"
#include "fuzz/model_seeds.h"
#include "fuzz/registered_classes.h"

namespace stored_forms {

std::string Written(const ebs_Object& objectA, esm_IOType typeA) {
  ert_TmplArr<uint8> bytes;
  objectA.writeToByteArr(bytes, typeA);
  return std::string(reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.size()));
}

std::string WrittenInReference(const ebs_Object& objectA, esm_IOType typeA) {
  ebs_ObjectRef ref;
  ref.assign(objectA);
  esm_OutMemStream out(typeA);
  ref.write(out);
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

std::vector<Form> DefaultObjects(Reader readerA, esm_IOType typeA) {
  std::vector<Form> forms;
  for (const ebs_ObjectPtr& object : fuzz_seed::defaultObjects()) {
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

std::vector<Form> FinderFixtures() {
  std::vector<Form> forms;
  for (const char* name : {"finder_tracker_100.bin", "finder_tracker_101.bin"}) {
    std::ifstream file(std::string(FINDER_FIXTURES) + "/" + name, std::ios::binary);
    forms.push_back({name, std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
                     Reader::kObject});
  }
  return forms;
}

std::vector<Form> LearnedFeatureSeeds() {
  return {{"finder", Written(fuzz_seed::finder()), Reader::kObject},
          {"channels", Written(fuzz_seed::channelDetector()), Reader::kObject},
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
    forms.push_back({"model of " + std::to_string(model.size) + " bytes",
                     std::string(reinterpret_cast<const char*>(model.data), model.size), Reader::kObject});
  }
  return forms;
}

namespace {

std::string Block(const epi_CommonDCR& dcrA) {
  const std::vector<uint8_t> block = fuzz_seed::blockOf(dcrA);
  return std::string(block.begin(), block.end());
}

}  // namespace

std::vector<Form> Carriers() {
  epi_CommonDCR dcr;
  std::vector<Form> forms = {{"empty carrier", Block(dcr), Reader::kCarrier}};
  fuzz_seed::fillSeedCarrier(dcr);
  forms.push_back({"filled carrier", Block(dcr), Reader::kCarrier});
  return forms;
}

}  // namespace stored_forms
