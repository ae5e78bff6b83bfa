// The library's exports and its load and unload hooks. Only the three entry
// points are visible outside the library.
#include <dlfcn.h>

#include "npplugin/dllsync.h"
#include "npplugin/npplugin.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"

#define NP_EXPORT extern "C" __attribute__((visibility("default")))

NP_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs* funcs) { return npc::GetEntryPoints(funcs); }
NP_EXPORT NPError NP_Initialize(NPNetscapeFuncs* funcs) { return npc::Initialize(funcs); }
NP_EXPORT NPError NP_Shutdown() { return npc::Shutdown(); }

namespace {

__attribute__((constructor)) void OnLoad() {
  try {
    // The module is this library, not the host program.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OnLoad), &info) && info.dli_fname)
      win::SetModuleFileName(win::Utf8ToWide(info.dli_fname));
    npc::LibraryMain();
  } catch (...) {
  }
}

__attribute__((destructor)) void OnUnload() {
  try {
    npc::LibraryEnd();
  } catch (...) {
  }
}

}  // namespace
