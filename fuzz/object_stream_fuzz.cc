// Feeds arbitrary bytes to the face library's object-stream reader as the
// module reads its embedded models: a memory stream whose type is detected
// from the first bytes, the class tag peeked, the object created by class id
// and read. Every failure must be the library's ert_Error.
#include <cstddef>
#include <cstdint>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    vbs_init();
    ert_setWarningHook([](const char*) {});
    return true;
  }();
  (void)ready;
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
