// Seeds from the face models the project builds (the synthetic finders and
// landmarkers, and the finder and landmarker translated from the fetched
// cascades when they were made): the models whole, or the objects of the
// wanted classes stored inside them, each written on its own as a seed. The build passes the models' folder as
// ME_FACE_MODELS_DIR; without it, or without models there, nothing is
// written.
#ifndef KERNEL_COMMON_MODELS_TESTING_MODEL_SEEDS_H_
#define KERNEL_COMMON_MODELS_TESTING_MODEL_SEEDS_H_

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/models/testing/object_seed.h"

namespace fuzz_seed {

// Every object of a class in classIdsA that a stored model (binary) holds,
// read where its tag (a zero byte, the model's stream type, the class id)
// appears; what does not read there is passed over. Each is handed to takeA
// with the model's name (the file name without .emd) and its number there.
template <class Take>
void forEachModelObject(std::initializer_list<uint32_t> classIdsA, Take takeA) {
#ifdef ME_FACE_MODELS_DIR
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(ME_FACE_MODELS_DIR, error)) {
    if (entry.path().extension() != ".emd") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 6 || bytes[0] != 0) continue;
    int32 found = 0;
    for (size_t at = 0; at + 6 <= bytes.size(); ++at) {
      if (bytes[at] != 0 || bytes[at + 1] != bytes[1]) continue;
      uint32_t id;
      memcpy(&id, &bytes[at + 2], sizeof id);
      bool wanted = false;
      for (uint32_t c : classIdsA) wanted = wanted || c == id;
      if (!wanted) continue;
      try {
        esm_InMemStream in(&bytes[at], static_cast<int64>(bytes.size() - at), esm_IO_DETECT);
        ebs_ObjectPtr object;
        ebs_readObject(in, object);
        if (object.isNull()) continue;
        takeA(entry.path().stem().string(), found++, *object);
      } catch (const ert_Error&) {
      }
    }
  }
#else
  (void)classIdsA;
  (void)takeA;
#endif
}

// Those objects as seed-model-<model>-<number>.bin.
inline void writeModelSeeds(const char* dirA, std::initializer_list<uint32_t> classIdsA) {
  forEachModelObject(classIdsA, [dirA](const std::string& modelA, int32 numberA, const ebs_Object& objectA) {
    // Binary only: their text runs to megabytes, which would make every
    // input of the run that long.
    writeObjectSeed(dirA, "model-" + modelA + "-" + std::to_string(numberA), objectA, false);
  });
}

// Every stored model the project builds, whole, as seed-model-<name>.emd:
// for the targets that read whole models (the SDK's module reader, the
// object reader).
inline void writeModelFiles(const char* dirA) {
#ifdef ME_FACE_MODELS_DIR
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(ME_FACE_MODELS_DIR, error)) {
    if (entry.path().extension() != ".emd") continue;
    std::filesystem::copy_file(entry.path(), std::string(dirA) + "/seed-model-" + entry.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing, error);
  }
#else
  (void)dirA;
#endif
}

}  // namespace fuzz_seed

#endif  // KERNEL_COMMON_MODELS_TESTING_MODEL_SEEDS_H_
