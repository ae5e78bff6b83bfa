// Feeds arbitrary text to the script operator: once as an expression that
// map parses and evaluates (at a few inputs), once as the inside of the
// unquoted text form "{ ... }" (the stream may end before "}"), whose
// expression is then mapped too. Every failure must be the library's
// ert_Error; deep nesting must be refused, never exhaust the stack.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Operator/scriptsclop.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  eim_init();
  egp_init();
  vop_init();
  ert_setWarningHook([](const char*) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vop_ScriptSclOp op(text.c_str());
  for (float x : {0.0f, -1.5f, 3e38f}) {
    try {
      (void)op.map(x);
    } catch (const ert_Error&) {
    }
  }
  const std::string form = "vop_ScriptSclOp 1.00\n{" + text;
  try {
    esm_InMemStream in(form.data(), static_cast<int64>(form.size()), esm_IO_ASCII);
    vop_ScriptSclOp read;
    read.read(in);
    (void)read.map(1.0f);
  } catch (const ert_Error&) {
  }
  return 0;
}
