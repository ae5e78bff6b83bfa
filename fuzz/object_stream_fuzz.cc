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

#include "Kernel/common/src/API/generalmodule.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/streamerror.h"
#include "Kernel/common/src/Basic/testing/nesting_probe.h"
#include "Kernel/common/models/testing/registered_classes.h"

#ifdef ME_FACE_MODELS
#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/testing/model_seeds.h"
#endif

namespace {

void writeSeed(const char* dirA, const std::string& nameA, const ert_TmplArr<uint8>& bytesA) {
  const std::string path = std::string(dirA) + "/seed-" + nameA;
  if (FILE* f = fopen(path.c_str(), "wb")) {
    if (bytesA.size() > 0) (void)fwrite(bytesA.data, 1, static_cast<size_t>(bytesA.size()), f);
    fclose(f);
  }
}

// What the library writes it reads back: an object that read, written in
// binary and in text, reads back from each form without an error and writes
// the same bytes again; a copy and an assignment of it write the binary
// bytes of the original; its writer counts the levels of its nesting as its
// reader does, in each form (written with as many levels held as the writer
// takes, it reads back with as many, and not with one more). A form the
// writer refuses (a class without a stored form, a bound its writer checks)
// is no finding; one it writes and the reader then refuses, or that reads
// back as something else, is: the class and the stage are printed and the
// run aborts.
[[noreturn]] void oracleFails(const ebs_Object& objectA, const char* whatA, const char* detailA) {
  fprintf(stderr, "object_stream_fuzz oracle: %s (class %s): %s\n", whatA,
          objectA.classId().name != nullptr ? objectA.classId().name : "?", detailA);
  abort();
}

bool sameBytes(const ert_TmplArr<uint8>& aA, const ert_TmplArr<uint8>& bA) {
  return aA.size() == bA.size() && (aA.size() == 0 || memcmp(aA.data, bA.data, static_cast<size_t>(aA.size())) == 0);
}

// Where two written forms part: the byte offset, and in text the line of
// each from there.
std::string difference(const uint8* aA, int32 aSizeA, const uint8* bA, int32 bSizeA) {
  int32 at = 0;
  while (at < aSizeA && at < bSizeA && aA[at] == bA[at]) ++at;
  int32 line = at;
  while (line > 0 && aA[line - 1] != '\n') --line;
  auto rest = [&](const uint8* bytesA, int32 sizeA) {
    std::string text;
    for (int32 i = line; i < sizeA && i < line + 120 && bytesA[i] != '\n'; ++i) text += static_cast<char>(bytesA[i]);
    return text;
  };
  return "at byte " + std::to_string(at) + " of " + std::to_string(aSizeA) + "/" + std::to_string(bSizeA) + ": '" +
         rest(aA, aSizeA) + "' / '" + rest(bA, bSizeA) + "'";
}

std::string difference(const ert_TmplArr<uint8>& aA, const ert_TmplArr<uint8>& bA) {
  return difference(aA.data, aA.size(), bA.data, bA.size());
}

ebs_ObjectPtr readBack(const ebs_Object& objectA, const void* bytesA, int64 sizeA, esm_IOType typeA) {
  static const uint8 kNothing = 0;
  ebs_ObjectPtr back;
  try {
    esm_InMemStream in(sizeA > 0 ? bytesA : &kNothing, sizeA, typeA);
    ebs_readObject(in, back);
  } catch (const ert_Error& e) {
    oracleFails(objectA, typeA == esm_IO_ASCII ? "its text form does not read back" : "its binary form does not read back",
                e.message);
  }
  if (back.isNull()) oracleFails(objectA, "its written form reads back as nothing", "");
  if (&back->classId() != &objectA.classId()) oracleFails(objectA, "its written form reads back as", back->classId().name);
  return back;
}

// Whether a text holds a pipeline module (of any class derived from it).
bool holdsModule(const ebs_String& textA) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> modules;
    const int32 module = epi_classIdOf(epi_CID_Module).number;
    for (const ebs_ClassId* cid : fuzz_seed::registeredClasses()) {
      for (const ebs_ClassId* c = cid; c != nullptr; c = c->base == c ? nullptr : c->base) {
        if (c->number == module) {
          modules.push_back(cid->name);
          break;
        }
      }
    }
    return modules;
  }();
  for (const std::string& name : names) {
    if (strstr(textA.cStr(), name.c_str()) != nullptr) return true;
  }
  return false;
}

bool holdsConvertingReaders(const ebs_String& textA) {
  for (const char* name : {"vpf_SatFeature", "vpf_PyramidSatFeature", "vpf_SatDetector", "vpf_PyramidSatDetector"}) {
    if (strstr(textA.cStr(), name) != nullptr) return true;
  }
  return false;
}

void checkWritesAgain(const ebs_Object& objectA, const ert_TmplArr<uint8>& binaryA, const ebs_String& textA) {
  ebs_ObjectPtr fromBinary = readBack(objectA, binaryA.data, binaryA.size(), esm_IO_BINARY);
  ert_TmplArr<uint8> again;
  fromBinary->writeToByteArr(again, esm_IO_BINARY);
  if (!sameBytes(binaryA, again)) oracleFails(objectA, "its binary form read back writes other bytes", difference(binaryA, again).c_str());
  // The text form is read as written, terminating zero included.
  ebs_ObjectPtr fromText = readBack(objectA, textA.data, textA.length + 1, esm_IO_ASCII);
  ebs_String textAgain;
  fromText->writeToString(textAgain);
  // The cue info's text is a one-line summary at three decimals (a value
  // below 0.0005 prints as 0, and sigma and radius are left out at 0): it
  // reads back, but not as the same text, alone or inside a collection that
  // holds it. The summed-area features' and
  // detectors' text readers take a stored detector for the feature or graph
  // it holds and any collection for an object array, on purpose, while
  // their binary form keeps a reference as it stands: a text holding one of
  // them reads back, but may read back converted.
  const bool holdsCueInfo =
      objectA.isA(vfv_classIdOf(vfv_CID_CueInfo)) || strstr(textA.cStr(), "vfv_CueInfo") != nullptr;
  if (!(textAgain == textA) && !holdsCueInfo && !holdsConvertingReaders(textA)) {
    oracleFails(objectA, "its text form read back writes another text",
                difference(reinterpret_cast<const uint8*>(textA.data), textA.length,
                           reinterpret_cast<const uint8*>(textAgain.data), textAgain.length)
                    .c_str());
  }
  // A pipeline module's assignment takes the module's own settings, never the
  // module part (its id, "process approved only"; a data channel's copy
  // setting): its copies are not compared, nor those of a collection that
  // holds one (its elements are copied by their assignment).
  if (objectA.isA(epi_classIdOf(epi_CID_Module)) || holdsModule(textA)) return;
  ebs_ObjectPtr assigned = objectA.clone();
  assigned->writeToByteArr(again, esm_IO_BINARY);
  if (!sameBytes(binaryA, again)) oracleFails(objectA, "an assignment of it writes other bytes", difference(binaryA, again).c_str());
  // A deep copy loads what file references name, and a name that cannot be
  // opened (not there, too long) or that the file chain refuses (a folder
  // such as "/", a device, a chain too deep or back to itself) raises: that
  // copy is not made, and no finding.
  ebs_ObjectPtr copied;
  copied.create(objectA.classId());
  try {
    copied->copy(objectA);
  } catch (const esm_Error&) {
    return;
  } catch (const ert_Error& e) {
    // The message follows the error's class name.
    const char* text = strchr(e.message, ' ');
    if (text != nullptr && strncmp(text + 1, "file reference '", 16) == 0) return;
    throw;
  }
  copied->writeToByteArr(again, esm_IO_BINARY);
  if (!sameBytes(binaryA, again)) oracleFails(objectA, "a copy of it writes other bytes", difference(binaryA, again).c_str());
}

void checkRoundTrip(const ebs_Object& objectA) {
  ert_TmplArr<uint8> binary;
  ebs_String text;
  try {
    objectA.writeToByteArr(binary, esm_IO_BINARY);
    objectA.writeToString(text);
  } catch (const ert_Error&) {
    return;
  }
  // From here on an error is a finding too: what read back must write again,
  // and a copy must be made.
  try {
    checkWritesAgain(objectA, binary, text);
  } catch (const ert_Error& e) {
    oracleFails(objectA, "what read back (or a copy) does not write", e.message);
  }
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const std::string mismatch = fuzz_seed::nestingMismatch(objectA, type);
    if (!mismatch.empty()) {
      oracleFails(objectA, type == esm_IO_ASCII ? "its text writer and reader count its nesting apart"
                                                : "its binary writer and reader count its nesting apart",
                  mismatch.c_str());
    }
  }
}

}  // namespace

// Given FUZZ_SEED_DIR, writes every class the library registers
// (Kernel/common/models/testing/registered_classes.h) and can create, alone and inside a reference,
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
    // A general module writes only the module it wraps, on purpose, so its
    // written form reads back as that module: the wrapped module is checked.
    const ebs_Object* checked = object.get();
    while (const auto* wrapper = dynamic_cast<const epi_GeneralModule*>(checked)) {
      if (wrapper->modulePtr().isNull()) break;
      checked = wrapper->modulePtr().get();
    }
    if (checked != nullptr) checkRoundTrip(*checked);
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
