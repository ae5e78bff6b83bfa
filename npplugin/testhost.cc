#include "npplugin/testhost.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace nphost {
namespace {

TTestBrowser* g_host = nullptr;
std::map<std::string, std::unique_ptr<std::string>> g_ids;

// Page objects: the window and its location.
enum class Kind { kWindow, kLocation };
struct PageObject {
  NPObject header;
  Kind kind;
};

NPIdentifier GetStringIdentifier(const char* name) {
  auto& slot = g_ids[name ? name : ""];
  if (!slot) slot = std::make_unique<std::string>(name ? name : "");
  return slot.get();
}

char* Utf8FromIdentifier(NPIdentifier id) {
  const std::string* s = static_cast<const std::string*>(id);
  char* out = static_cast<char*>(std::malloc(s->size() + 1));
  std::memcpy(out, s->c_str(), s->size() + 1);
  return out;
}

NPObject* CreateObject(NPP npp, NPClass* cls) {
  NPObject* obj = cls && cls->allocate ? cls->allocate(npp, cls)
                                       : static_cast<NPObject*>(std::calloc(1, sizeof(NPObject)));
  if (!obj) return nullptr;
  obj->_class = cls;
  obj->referenceCount = 1;
  ++g_host->live_objects;
  return obj;
}

NPObject* RetainObject(NPObject* obj) {
  if (obj) ++obj->referenceCount;
  return obj;
}

void ReleaseObject(NPObject* obj) {
  if (!obj || --obj->referenceCount) return;
  --g_host->live_objects;
  if (obj->_class && obj->_class->deallocate)
    obj->_class->deallocate(obj);
  else
    std::free(obj);
}

void ReleaseVariantValue(NPVariant* v) {
  if (!v) return;
  if (v->type == NPVariantType_String) std::free(const_cast<char*>(v->value.stringValue.UTF8Characters));
  if (v->type == NPVariantType_Object) ReleaseObject(v->value.objectValue);
  v->type = NPVariantType_Void;
}

bool PageGetProperty(NPObject* obj, NPIdentifier name, NPVariant* result);
bool PageHasProperty(NPObject*, NPIdentifier name) {
  const std::string& n = *static_cast<const std::string*>(name);
  return n == "location" || n == "href";
}
void PageDeallocate(NPObject* obj) { delete reinterpret_cast<PageObject*>(obj); }
NPObject* PageAllocate(NPP, NPClass*) { return &(new PageObject{{}, Kind::kWindow})->header; }
NPClass g_page_class = {1, PageAllocate, PageDeallocate, nullptr, nullptr, nullptr, nullptr,
                        PageHasProperty, PageGetProperty, nullptr, nullptr, nullptr, nullptr};

NPObject* NewPageObject(Kind kind) {
  NPObject* obj = CreateObject(nullptr, &g_page_class);
  reinterpret_cast<PageObject*>(obj)->kind = kind;
  return obj;
}

bool PageGetProperty(NPObject* obj, NPIdentifier name, NPVariant* result) {
  const std::string& n = *static_cast<const std::string*>(name);
  auto* page = reinterpret_cast<PageObject*>(obj);
  if (page->kind == Kind::kWindow && n == "location") {
    result->type = NPVariantType_Object;
    result->value.objectValue = NewPageObject(Kind::kLocation);
    return true;
  }
  if (page->kind == Kind::kLocation && n == "href") {
    const std::string& url = g_host->page_url;
    char* s = static_cast<char*>(std::malloc(url.size() + 1));
    std::memcpy(s, url.c_str(), url.size() + 1);
    result->type = NPVariantType_String;
    result->value.stringValue = NPString{s, static_cast<uint32_t>(url.size())};
    return true;
  }
  return false;
}

NPError GetValue(NPP, NPNVariable variable, void* value) {
  if (variable != NPNVWindowNPObject || !value) return NPERR_GENERIC_ERROR;
  *static_cast<NPObject**>(value) = NewPageObject(Kind::kWindow);
  return NPERR_NO_ERROR;
}

bool BrowserInvoke(NPP, NPObject* obj, NPIdentifier name, const NPVariant* args, uint32_t n,
            NPVariant* result) {
  return obj && obj->_class && obj->_class->invoke && obj->_class->invoke(obj, name, args, n, result);
}
bool InvokeDefault(NPP, NPObject* obj, const NPVariant* args, uint32_t n, NPVariant* result) {
  return obj && obj->_class && obj->_class->invokeDefault &&
         obj->_class->invokeDefault(obj, args, n, result);
}
bool Evaluate(NPP, NPObject*, NPString* script, NPVariant* result) {
  if (!script || (!script->UTF8Characters && script->UTF8Length)) return false;
  g_host->evaluated.emplace_back(script->UTF8Characters ? script->UTF8Characters : "", script->UTF8Length);
  if (result) result->type = NPVariantType_Void;
  return true;
}
bool GetProperty(NPP, NPObject* obj, NPIdentifier name, NPVariant* result) {
  return obj && obj->_class && obj->_class->getProperty && obj->_class->getProperty(obj, name, result);
}
bool SetProperty(NPP, NPObject* obj, NPIdentifier name, const NPVariant* value) {
  return obj && obj->_class && obj->_class->setProperty && obj->_class->setProperty(obj, name, value);
}
bool RemoveProperty(NPP, NPObject* obj, NPIdentifier name) {
  return obj && obj->_class && obj->_class->removeProperty && obj->_class->removeProperty(obj, name);
}
bool HasProperty(NPP, NPObject* obj, NPIdentifier name) {
  return obj && obj->_class && obj->_class->hasProperty && obj->_class->hasProperty(obj, name);
}
bool HasMethod(NPP, NPObject* obj, NPIdentifier name) {
  return obj && obj->_class && obj->_class->hasMethod && obj->_class->hasMethod(obj, name);
}
void SetException(NPObject*, const char* message) { g_host->last_exception = message ? message : ""; }
const char* UserAgent(NPP) { return g_host->user_agent.c_str(); }
void* MemAlloc(uint32_t size) { return std::malloc(size); }
void MemFree(void* p) { std::free(p); }

}  // namespace

TTestBrowser::TTestBrowser() {
  g_host = this;
  browser_funcs.size = sizeof browser_funcs;
  browser_funcs.version = 27;  // major 0, minor 27
  browser_funcs.uagent = UserAgent;
  browser_funcs.memalloc = MemAlloc;
  browser_funcs.memfree = MemFree;
  browser_funcs.getvalue = GetValue;
  browser_funcs.getstringidentifier = GetStringIdentifier;
  browser_funcs.utf8fromidentifier = Utf8FromIdentifier;
  browser_funcs.createobject = CreateObject;
  browser_funcs.retainobject = RetainObject;
  browser_funcs.releaseobject = ReleaseObject;
  browser_funcs.invoke = BrowserInvoke;
  browser_funcs.invokeDefault = InvokeDefault;
  browser_funcs.evaluate = Evaluate;
  browser_funcs.getproperty = GetProperty;
  browser_funcs.setproperty = SetProperty;
  browser_funcs.removeproperty = RemoveProperty;
  browser_funcs.hasproperty = HasProperty;
  browser_funcs.hasmethod = HasMethod;
  browser_funcs.releasevariantvalue = ReleaseVariantValue;
  browser_funcs.setexception = SetException;
  plugin_funcs.size = sizeof plugin_funcs;
}

TTestBrowser::~TTestBrowser() {
  Unload();
  g_host = nullptr;
}

bool TTestBrowser::Load(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) return false;
  get_entry_points = reinterpret_cast<NP_GetEntryPointsFunc>(dlsym(handle_, "NP_GetEntryPoints"));
  initialize = reinterpret_cast<NP_InitializeFunc>(dlsym(handle_, "NP_Initialize"));
  shutdown = reinterpret_cast<NP_ShutdownFunc>(dlsym(handle_, "NP_Shutdown"));
  return get_entry_points && initialize && shutdown;
}

bool TTestBrowser::Unload() {
  if (!handle_) return true;
  std::string probe_path;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(get_entry_points), &info) && info.dli_fname)
    probe_path = info.dli_fname;
  dlclose(handle_);
  handle_ = nullptr;
  // Gone when no mapping of the file is left.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (!probe_path.empty() && line.find(probe_path) != std::string::npos) return false;
  return true;
}

NPError TTestBrowser::Start() {
  NPError e = get_entry_points(&plugin_funcs);
  if (e != NPERR_NO_ERROR) return e;
  return initialize(&browser_funcs);
}

NPP TTestBrowser::NewInstance(const std::string& mime, const std::vector<std::string>& names,
                              const std::vector<std::string>& values, NPError* error) {
  auto npp = std::make_unique<NPP_t>();
  npp->pdata = nullptr;
  npp->ndata = this;
  std::vector<char*> n, v;
  for (auto& s : names) n.push_back(const_cast<char*>(s.c_str()));
  for (auto& s : values) v.push_back(const_cast<char*>(s.c_str()));
  NPError e = plugin_funcs.newp(const_cast<char*>(mime.c_str()), npp.get(), 1,
                                static_cast<int16_t>(n.size()), n.data(), v.data(), nullptr);
  if (error) *error = e;
  if (e != NPERR_NO_ERROR) return nullptr;
  instances_.push_back(std::move(npp));
  return instances_.back().get();
}

NPError TTestBrowser::Destroy(NPP instance) {
  NPError e = plugin_funcs.destroy(instance, nullptr);
  windows_.erase(instance);
  return e;
}

NPError TTestBrowser::SetWindow(NPP instance, uintptr_t window, uint32_t width, uint32_t height) {
  NPWindow& w = windows_[instance];
  w = NPWindow{reinterpret_cast<void*>(window), 0, 0, width, height};
  return plugin_funcs.setwindow(instance, window ? &w : nullptr);
}

NPObject* TTestBrowser::ScriptObject(NPP instance) {
  NPObject* obj = nullptr;
  if (plugin_funcs.getvalue(instance, NPPVpluginScriptableNPObject, &obj) != NPERR_NO_ERROR)
    return nullptr;
  return obj;
}

bool TTestBrowser::Invoke(NPObject* obj, const std::string& method,
                          const std::vector<NPVariant>& args, NPVariant* result) {
  result->type = NPVariantType_Void;
  return obj->_class->invoke(obj, GetStringIdentifier(method.c_str()), args.data(),
                             static_cast<uint32_t>(args.size()), result);
}

NPVariant TTestBrowser::String(const std::string& utf8) {
  strings.push_back(std::make_unique<std::string>(utf8));
  NPVariant v;
  v.type = NPVariantType_String;
  v.value.stringValue = NPString{strings.back()->c_str(), static_cast<uint32_t>(utf8.size())};
  return v;
}

NPVariant TTestBrowser::Int(int32_t i) {
  NPVariant v;
  v.type = NPVariantType_Int32;
  v.value.intValue = i;
  return v;
}

std::string TTestBrowser::Text(const NPVariant& v) const {
  if (v.type != NPVariantType_String) return "<not a string>";
  return std::string(v.value.stringValue.UTF8Characters, v.value.stringValue.UTF8Length);
}

void TTestBrowser::ReleaseVariant(NPVariant* v) { ReleaseVariantValue(v); }

}  // namespace nphost
