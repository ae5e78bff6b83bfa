// Feeds arbitrary bytes to the face library's object-stream reader after the
// tensor library's init, as a model load meets tensor classes: the stream
// type detected from the first bytes, the class tag peeked, the object
// created by class id and read, then written again in both forms. Every
// failure must be the library's ert_Error. Given FUZZ_SEED_DIR, writes one
// text and one binary stream of every class the tensor factory creates.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

void writeSeeds() {
  const char* dir = getenv("FUZZ_SEED_DIR");
  if (dir == nullptr) return;
  for (uint32 id = 0x1000; id < 0x1034; ++id) {
    ebs_ObjectPtr object;
    try {
      object.create(ets_classIdOf(id));
    } catch (const ert_Error&) {
      continue;
    }
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      ert_TmplArr<uint8> bytes;
      object->writeToByteArr(bytes, type);
      std::string path = std::string(dir) + "/seed_" + object->classId().name + (type == esm_IO_ASCII ? ".txt" : ".bin");
      if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(bytes.data, 1, static_cast<size_t>(bytes.size()), f);
        fclose(f);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ets_init();
  ert_setWarningHook([](const char*) {});
  writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  try {
    esm_InMemStream in(size > 0 ? data : &kNothing, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    if (!object.isNull()) {
      ert_TmplArr<uint8> bytes;
      object->writeToByteArr(bytes, esm_IO_BINARY);
      ebs_String text;
      object->writeToString(text);
    }
  } catch (const ert_Error&) {
  }
  return 0;
}
