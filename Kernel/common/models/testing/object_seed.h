// The seed writer the face-library fuzz targets share: an object stored in
// text and binary form (binary only without textA) as seed-<name>.txt and
// seed-<name>.bin in the folder FUZZ_SEED_DIR names.
#ifndef KERNEL_COMMON_MODELS_TESTING_OBJECT_SEED_H_
#define KERNEL_COMMON_MODELS_TESTING_OBJECT_SEED_H_

#include <cstdio>
#include <string>

#include "Kernel/common/src/Basic/object.h"

namespace fuzz_seed {

inline void writeObjectSeed(const char* dirA, const std::string& nameA, const ebs_Object& objectA,
                            bool textA = true) {
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    if (type == esm_IO_ASCII && !textA) continue;
    ert_TmplArr<uint8> bytes;
    objectA.writeToByteArr(bytes, type);
    const std::string path = std::string(dirA) + "/seed-" + nameA + (type == esm_IO_ASCII ? ".txt" : ".bin");
    if (FILE* f = fopen(path.c_str(), "wb")) {
      if (bytes.size() > 0) (void)fwrite(bytes.data, 1, static_cast<size_t>(bytes.size()), f);
      fclose(f);
    }
  }
}

}  // namespace fuzz_seed

#endif  // KERNEL_COMMON_MODELS_TESTING_OBJECT_SEED_H_
