// Feeds arbitrary bytes to the face library's object-stream readers as the
// module reads its embedded models: a memory stream whose type is detected
// from the first bytes, read once as one object of any class and once as an
// owning reference (which also follows quoted file names and written file
// references). It runs in an empty folder of its own with no search path, so
// the names it makes up find no files. Every failure must be the library's
// ert_Error.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "fuzz/registered_classes.h"

#ifdef ME_FACE_MODELS
#include "Kernel/common/models/facemodels.h"
#include "fuzz/model_seeds.h"
#endif

namespace {

void writeSeed(const char* dirA, const std::string& nameA, const ert_TmplArr<uint8>& bytesA) {
  const std::string path = std::string(dirA) + "/seed-" + nameA;
  if (FILE* f = fopen(path.c_str(), "wb")) {
    if (bytesA.size() > 0) (void)fwrite(bytesA.data, 1, static_cast<size_t>(bytesA.size()), f);
    fclose(f);
  }
}

}  // namespace

// Given FUZZ_SEED_DIR, writes every class the library registers
// (fuzz/registered_classes.h) and can create, alone and inside a reference,
// in text and binary form.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz_seed::initObjectLibraries();
  ert_setWarningHook([](const char*) {});
  const char* seeds = getenv("FUZZ_SEED_DIR");
  if (seeds != nullptr && *seeds != '\0') {
    for (const ebs_ClassId* classId : fuzz_seed::registeredClasses()) {
      ebs_ObjectPtr object;
      try {
        object.create(*classId);
      } catch (const ert_Error&) {
        continue;
      }
      ebs_ObjectRef ref;
      ref = object;
      // A class without a stored form of its own (the pyramid) seeds nothing.
      try {
        ert_TmplArr<uint8> probe;
        object->writeToByteArr(probe, esm_IO_BINARY);
      } catch (const ert_Error&) {
        continue;
      }
      for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
        const std::string suffix = std::to_string(classId->number) + (type == esm_IO_ASCII ? ".txt" : ".bin");
        ert_TmplArr<uint8> bytes;
        object->writeToByteArr(bytes, type);
        writeSeed(seeds, suffix, bytes);
        esm_OutMemStream out(type);
        ref.write(out);
        ert_TmplArr<uint8> refBytes;
        refBytes.size(static_cast<int32>(out.size()));
        if (out.size() > 0) memcpy(refBytes.data, out.data(), static_cast<size_t>(out.size()));
        writeSeed(seeds, "ref-" + suffix, refBytes);
      }
    }
  }
#ifdef ME_FINDER_FIXTURES
  if (seeds != nullptr && *seeds != '\0') {
    for (const char* name : {"finder_tracker_100.bin", "finder_tracker_101.bin"}) {
      FILE* f = fopen((std::string(ME_FINDER_FIXTURES) + "/" + name).c_str(), "rb");
      if (f == nullptr) continue;
      ert_TmplArr<uint8> bytes;
      bytes.size(1 << 16);
      size_t n = fread(bytes.data, 1, static_cast<size_t>(bytes.size()), f);
      fclose(f);
      bytes.size(static_cast<int32>(n));
      writeSeed(seeds, name, bytes);
    }
  }
#endif
#ifdef ME_FACE_MODELS
  // Our face models, as the system carries them.
  if (seeds != nullptr && *seeds != '\0') {
    const FaceModelBytes models[2] = {FaceFinderModel(), LandmarkerModel()};
    const char* names[2] = {"face_finder.bin", "face_landmarker.bin"};
    for (int32 i = 0; i < 2; ++i) {
      ert_TmplArr<uint8> bytes;
      bytes.size(static_cast<int32>(models[i].size));
      memcpy(bytes.data, models[i].data, models[i].size);
      writeSeed(seeds, names[i], bytes);
    }
    // And every stored model the build made (the synthetic tracking and
    // benchmark finders and landmarkers, the translated ones when made).
    fuzz_seed::writeModelFiles(seeds);
  }
#endif
  char folder[] = "/tmp/object_stream_fuzz_XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) abort();
  unsetenv("ORN_PATH");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  const uint8_t* bytes = size > 0 ? data : &kNothing;
  try {
    esm_InMemStream in(bytes, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    if (!object.isNull()) {
      ert_TmplArr<uint8> written;
      object->writeToByteArr(written, esm_IO_BINARY);
      ebs_String text;
      object->writeToString(text);
    }
  } catch (const ert_Error&) {
  }
  try {
    esm_InMemStream in(bytes, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectRef ref;
    ref.read(in);
    esm_OutMemStream out(esm_IO_BINARY);
    ref.write(out);
  } catch (const ert_Error&) {
  }
  return 0;
}
