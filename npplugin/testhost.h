// A small browser for tests: loads a plug-in library with dlopen, hands it a
// function table backed by its own objects, identifiers and memory, and
// plays one page (its address decides the page's origin). Counts live
// script objects so tests can see leaks and early frees. One thread; one
// host at a time.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/npapi.h"

namespace nphost {

class TTestBrowser {
 public:
  TTestBrowser();
  ~TTestBrowser();

  bool Load(const std::string& library_path);
  // dlclose; answers whether the library really left the process.
  bool Unload();

  NP_GetEntryPointsFunc get_entry_points = nullptr;
  NP_InitializeFunc initialize = nullptr;
  NP_ShutdownFunc shutdown = nullptr;
  NPPluginFuncs plugin_funcs{};
  NPNetscapeFuncs browser_funcs{};

  // NP_GetEntryPoints and NP_Initialize in the browser's order.
  NPError Start();

  NPP NewInstance(const std::string& mime, const std::vector<std::string>& names,
                  const std::vector<std::string>& values, NPError* error);
  NPError Destroy(NPP instance);
  NPObject* ScriptObject(NPP instance);  // one reference for the caller
  // Gives the instance a real window (NPP_SetWindow); 0 takes it away.
  NPError SetWindow(NPP instance, uintptr_t window, uint32_t width, uint32_t height);
  bool Invoke(NPObject* obj, const std::string& method, const std::vector<NPVariant>& args,
              NPVariant* result);

  NPVariant String(const std::string& utf8);  // a string variant the host owns
  static NPVariant Int(int32_t v);
  std::string Text(const NPVariant& v) const;
  void ReleaseVariant(NPVariant* v);

  std::string page_url = "kestrel-extension://pjkdmcorvessaspaextensionhmnbqwe/page.html";
  std::string user_agent = "Mozilla/5.0 Kestrel/30.0";
  std::string last_exception;
  // Every script the plug-in had the page evaluate (NPN_Evaluate), in order.
  std::vector<std::string> evaluated;
  int live_objects = 0;
  std::vector<std::unique_ptr<std::string>> strings;

 private:
  void* handle_ = nullptr;
  std::map<NPP, NPWindow> windows_;  // kept while the plug-in may look at them
  std::vector<std::unique_ptr<NPP_t>> instances_;
};

}  // namespace nphost
