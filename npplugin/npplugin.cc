#include "npplugin/npplugin.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/uregistry.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

namespace npc {
namespace {

NPNetscapeFuncs* g_browser = nullptr;
NPPluginFuncs* g_plugin_funcs = nullptr;
std::vector<std::unique_ptr<TPluginClassInfo>>& Classes() {
  static std::vector<std::unique_ptr<TPluginClassInfo>> classes;
  return classes;
}

// The scriptable object: the NPObject header followed by its instance.
struct TScriptObject {
  NPObject header;
  TPlugin* plugin;
};

TPlugin* PluginOf(NPObject* obj) {
  return obj ? reinterpret_cast<TScriptObject*>(obj)->plugin : nullptr;
}

std::string IdentifierText(NPIdentifier id) {
  if (!g_browser || !g_browser->utf8fromidentifier || !id) return std::string();
  char* s = g_browser->utf8fromidentifier(id);
  if (!s) return std::string();
  std::string out(s);
  if (g_browser->memfree) g_browser->memfree(s);
  return out;
}

NPIdentifier Identifier(const std::string& name) {
  return g_browser && g_browser->getstringidentifier ? g_browser->getstringidentifier(name.c_str())
                                                     : nullptr;
}

void SetScriptException(TPlugin* plugin, const std::string& message) {
  if (!g_browser || !g_browser->setexception || !plugin) return;
  NPObject* obj = plugin->ScriptableObject();
  std::string utf8 = win::WideToUtf8(win::AnsiToWide(message));
  g_browser->setexception(obj, utf8.c_str());
}

void VoidVariant(NPVariant* v) {
  v->type = NPVariantType_Void;
  v->value.objectValue = nullptr;
}

// ---- the scriptable object's class ------------------------------------------

NPObject* ObjAllocate(NPP npp, NPClass*) {
  auto* o = static_cast<TScriptObject*>(std::calloc(1, sizeof(TScriptObject)));
  if (o && npp) o->plugin = static_cast<TPlugin*>(npp->pdata);
  return o ? &o->header : nullptr;
}

void ObjDeallocate(NPObject* obj) {
  if (TPlugin* p = PluginOf(obj)) p->ForgetScriptableObject();
  std::free(obj);
}

void ObjInvalidate(NPObject* obj) {
  try {
    if (TPlugin* p = PluginOf(obj)) p->Invalidate();
  } catch (...) {
  }
}

bool ObjHasMethod(NPObject* obj, NPIdentifier name) {
  TPlugin* p = PluginOf(obj);
  try {
    return p && p->HasMethod(IdentifierText(name));
  } catch (...) {
    return false;
  }
}

bool ObjHasProperty(NPObject* obj, NPIdentifier name) {
  TPlugin* p = PluginOf(obj);
  try {
    return p && p->HasProperty(IdentifierText(name));
  } catch (...) {
    return false;
  }
}

// Runs a scripted call; a raised error becomes a script exception and the
// entry answers true, as the browser expects of a handled failure.
template <class F>
bool Guarded(TPlugin* p, NPVariant* result, F f) {
  if (!p) return false;  // the instance is gone: the object fails its calls
  try {
    return f();
  } catch (const std::exception& e) {
    if (result) VoidVariant(result);
    SetScriptException(p, e.what());
    return true;
  } catch (...) {
    if (result) VoidVariant(result);
    SetScriptException(p, "error");
    return true;
  }
}

bool ObjInvoke(NPObject* obj, NPIdentifier name, const NPVariant* args, uint32_t count,
               NPVariant* result) {
  if (!result) return false;
  TPlugin* p = PluginOf(obj);
  return Guarded(p, result, [&] { return p->Invoke(IdentifierText(name), args, count, result); });
}

bool ObjInvokeDefault(NPObject* obj, const NPVariant* args, uint32_t count, NPVariant* result) {
  if (!result) return false;
  TPlugin* p = PluginOf(obj);
  return Guarded(p, result, [&] { return p->InvokeDefault(args, count, result); });
}

bool ObjGetProperty(NPObject* obj, NPIdentifier name, NPVariant* result) {
  if (!result) return false;
  TPlugin* p = PluginOf(obj);
  return Guarded(p, result, [&] { return p->GetProperty(IdentifierText(name), result); });
}

bool ObjSetProperty(NPObject* obj, NPIdentifier name, const NPVariant* value) {
  if (!value) return false;
  TPlugin* p = PluginOf(obj);
  return Guarded(p, nullptr, [&] { return p->SetProperty(IdentifierText(name), value); });
}

bool ObjRemoveProperty(NPObject* obj, NPIdentifier name) {
  TPlugin* p = PluginOf(obj);
  return Guarded(p, nullptr, [&] { return p->RemoveProperty(IdentifierText(name)); });
}

NPClass g_script_class = {1,
                          ObjAllocate,
                          ObjDeallocate,
                          ObjInvalidate,
                          ObjHasMethod,
                          ObjInvoke,
                          ObjInvokeDefault,
                          ObjHasProperty,
                          ObjGetProperty,
                          ObjSetProperty,
                          ObjRemoveProperty,
                          nullptr,
                          nullptr};

// ---- instance callbacks -------------------------------------------------------------

TPlugin* InstanceOf(NPP instance) {
  return instance ? static_cast<TPlugin*>(instance->pdata) : nullptr;
}

// The embedding page's origin, read through the page's window object.
std::string PageOrigin(NPP instance) {
  if (!g_browser || !g_browser->getvalue || !g_browser->getproperty) return std::string();
  NPObject* window = nullptr;
  if (g_browser->getvalue(instance, NPNVWindowNPObject, &window) != NPERR_NO_ERROR || !window)
    return std::string();
  std::string href;
  NPVariant loc;
  VoidVariant(&loc);
  if (g_browser->getproperty(instance, window, Identifier("location"), &loc) &&
      loc.type == NPVariantType_Object && loc.value.objectValue) {
    NPVariant h;
    VoidVariant(&h);
    if (g_browser->getproperty(instance, loc.value.objectValue, Identifier("href"), &h) &&
        h.type == NPVariantType_String && h.value.stringValue.UTF8Characters)
      href.assign(h.value.stringValue.UTF8Characters, h.value.stringValue.UTF8Length);
    if (g_browser->releasevariantvalue) g_browser->releasevariantvalue(&h);
  }
  if (g_browser->releasevariantvalue) g_browser->releasevariantvalue(&loc);
  if (g_browser->releaseobject) g_browser->releaseobject(window);
  return OriginOf(href);
}

// An instance starts the container and hands it addresses and cookies on
// the page's word: only the extension's own pages (or the origins the
// product key names) get one, any other page that embeds the type none.
bool OriginAllowed(NPP instance) {
  std::string origin = PageOrigin(instance);
  if (origin.empty()) return false;
  for (const auto& allowed : AllowedOrigins())
    if (win::SameTextA(allowed, origin)) return true;
  return false;
}

NPError NppNew(char* type, NPP instance, uint16_t mode, int16_t argc, char* argn[],
               char* argv[], NPSavedData* saved) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  try {
    if (!OriginAllowed(instance)) return NPERR_GENERIC_ERROR;
    TPluginCreateArgs args{instance, mode, {}, {}, saved, nullptr};
    for (int16_t i = 0; i < argc; ++i) {
      args.names.push_back(argn && argn[i] ? argn[i] : "");
      args.values.push_back(argv && argv[i] ? argv[i] : "");
    }
    TPluginClassInfo* info = TPlugins::FindForMimeType(type ? type : "");
    if (!info || !info->Creator()) return NPERR_GENERIC_ERROR;
    args.form_info = info->FormInfo();
    std::unique_ptr<TPlugin> plugin = info->Creator()(args);
    if (!plugin) return NPERR_GENERIC_ERROR;
    instance->pdata = plugin.release();
    return NPERR_NO_ERROR;
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

NPError NppDestroy(NPP instance, NPSavedData**) {
  TPlugin* p = InstanceOf(instance);
  if (!p) return NPERR_NO_ERROR;
  instance->pdata = nullptr;
  try {
    delete p;
    return NPERR_NO_ERROR;
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

template <class R, class F>
R Call(NPP instance, R on_error, F f) {
  TPlugin* p = InstanceOf(instance);
  if (!p) return on_error;
  try {
    return f(p);
  } catch (...) {
    return on_error;
  }
}

NPError NppSetWindow(NPP instance, NPWindow* window) {
  return Call<NPError>(instance, NPERR_GENERIC_ERROR, [&](TPlugin* p) { return p->SetWindow(window); });
}

NPError NppNewStream(NPP instance, char* type, NPStream* stream, NPBool seekable, uint16_t* stype) {
  return Call<NPError>(instance, NPERR_GENERIC_ERROR,
                       [&](TPlugin* p) { return p->NewStream(type, stream, seekable, stype); });
}

NPError NppDestroyStream(NPP instance, NPStream* stream, NPReason reason) {
  return Call<NPError>(instance, NPERR_GENERIC_ERROR,
                       [&](TPlugin* p) { return p->DestroyStream(stream, reason); });
}

int32_t NppWriteReady(NPP instance, NPStream* stream) {
  return Call<int32_t>(instance, NPERR_GENERIC_ERROR, [&](TPlugin* p) { return p->WriteReady(stream); });
}

int32_t NppWrite(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer) {
  return Call<int32_t>(instance, NPERR_GENERIC_ERROR,
                       [&](TPlugin* p) { return p->Write(stream, offset, len, buffer); });
}

void NppStreamAsFile(NPP instance, NPStream* stream, const char* fname) {
  Call<int>(instance, 0, [&](TPlugin* p) {
    p->StreamAsFile(stream, fname ? fname : "");
    return 0;
  });
}

void NppPrint(NPP instance, void* platform_print) {
  Call<int>(instance, 0, [&](TPlugin* p) {
    p->Print(platform_print);
    return 0;
  });
}

void NppURLNotify(NPP instance, const char* url, NPReason reason, void* data) {
  Call<int>(instance, 0, [&](TPlugin* p) {
    p->URLNotify(url ? url : "", reason, data);
    return 0;
  });
}

NPError NppGetValue(NPP instance, NPPVariable variable, void* value) {
  if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
  if (variable != NPPVpluginScriptableNPObject) return NPERR_GENERIC_ERROR;
  TPlugin* p = InstanceOf(instance);
  if (!p) return NPERR_NO_ERROR;
  if (!value) return NPERR_GENERIC_ERROR;  // storing the object there would crash
  try {
    *static_cast<NPObject**>(value) = p->GetScriptableObject();
    return NPERR_NO_ERROR;
  } catch (...) {
    return NPERR_GENERIC_ERROR;
  }
}

NPError NppSetValue(NPP instance, NPNVariable, void*) {
  return instance ? NPERR_NO_ERROR : NPERR_INVALID_INSTANCE_ERROR;
}

}  // namespace

// ---- TBrowserRef and TBrowserObject -------------------------------------------------

TBrowserRef::TBrowserRef(const TBrowserRef& o) : p_(o.p_) {
  if (p_) p_->AddRef();
}

TBrowserRef& TBrowserRef::operator=(const TBrowserRef& o) {
  if (o.p_) o.p_->AddRef();  // take the new one before letting the old go
  if (p_) p_->Release();
  p_ = o.p_;
  return *this;
}

TBrowserRef::~TBrowserRef() {
  if (p_) p_->Release();
}

TBrowserObject::TBrowserObject(NPObject* object, TPlugin* owner) : object_(object), owner_(owner) {
  if (object_ && g_browser && g_browser->retainobject) g_browser->retainobject(object_);
}

uint32_t TBrowserObject::AddRef() {
  if (object_ && g_browser && g_browser->retainobject) g_browser->retainobject(object_);
  return ++count_;
}

uint32_t TBrowserObject::Release() {
  if (object_ && g_browser && g_browser->releaseobject) g_browser->releaseobject(object_);
  uint32_t left = --count_;
  if (left == 0) delete this;
  return left;
}

namespace {

std::vector<NPVariant> ToNPArgs(const std::vector<TVariant>& args) {
  std::vector<NPVariant> out(args.size() + 1);
  for (auto& v : out) VoidVariant(&v);
  for (size_t i = 0; i < args.size(); ++i) VariantToNPVariant(args[i], &out[i]);
  return out;
}

void ReleaseNPArgs(std::vector<NPVariant>& args) {
  if (g_browser && g_browser->releasevariantvalue)
    for (auto& v : args) g_browser->releasevariantvalue(&v);
}

}  // namespace

bool TBrowserObject::Invoke(const std::string& name, const std::vector<TVariant>& args,
                            TVariant* result) {
  if (!g_browser || !g_browser->invoke || !owner_) return false;
  auto np = ToNPArgs(args);
  NPVariant r;
  VoidVariant(&r);
  bool ok = g_browser->invoke(owner_->Instance(), object_, Identifier(name), np.data(),
                              static_cast<uint32_t>(args.size()), &r);
  ReleaseNPArgs(np);
  if (ok && result) *result = NPVariantToVariant(r, owner_);
  if (g_browser->releasevariantvalue) g_browser->releasevariantvalue(&r);
  return ok;
}

bool TBrowserObject::InvokeDefault(const std::vector<TVariant>& args, TVariant* result) {
  if (!g_browser || !g_browser->invokeDefault || !owner_) return false;
  auto np = ToNPArgs(args);
  NPVariant r;
  VoidVariant(&r);
  bool ok = g_browser->invokeDefault(owner_->Instance(), object_, np.data(),
                                     static_cast<uint32_t>(args.size()), &r);
  ReleaseNPArgs(np);
  if (ok && result) *result = NPVariantToVariant(r, owner_);
  if (g_browser->releasevariantvalue) g_browser->releasevariantvalue(&r);
  return ok;
}

bool TBrowserObject::Evaluate(const std::string& script, TVariant* result) {
  if (!g_browser || !g_browser->evaluate || !owner_) return false;
  try {
    // The script is text of the code page, like every 8-bit string here; the
    // browser reads UTF-8.
    const std::string utf8 = win::WideToUtf8(win::AnsiToWide(script));
    // A script past the browser's 32-bit length would be run cut short.
    if (utf8.size() > UINT32_MAX) return false;
    NPString s{utf8.c_str(), static_cast<uint32_t>(utf8.size())};
    NPVariant r;
    VoidVariant(&r);
    bool ok = g_browser->evaluate(owner_->Instance(), object_, &s, &r);
    if (ok && result) *result = NPVariantToVariant(r, owner_);
    if (g_browser->releasevariantvalue) g_browser->releasevariantvalue(&r);
    return ok;
  } catch (...) {
    return false;
  }
}

TVariant TBrowserObject::GetProperty(const std::string& name) {
  TVariant out;
  if (!g_browser || !g_browser->getproperty || !owner_) return out;
  NPVariant r;
  VoidVariant(&r);
  if (g_browser->getproperty(owner_->Instance(), object_, Identifier(name), &r))
    out = NPVariantToVariant(r, owner_);
  if (g_browser->releasevariantvalue) g_browser->releasevariantvalue(&r);
  return out;
}

bool TBrowserObject::SetProperty(const std::string& name, const TVariant& value) {
  if (!g_browser || !g_browser->setproperty || !owner_) return false;
  NPVariant v;
  VoidVariant(&v);
  VariantToNPVariant(value, &v);
  bool ok = g_browser->setproperty(owner_->Instance(), object_, Identifier(name), &v);
  if (g_browser->releasevariantvalue) g_browser->releasevariantvalue(&v);
  return ok;
}

bool TBrowserObject::RemoveProperty(const std::string& name) {
  return g_browser && g_browser->removeproperty && owner_ &&
         g_browser->removeproperty(owner_->Instance(), object_, Identifier(name));
}

bool TBrowserObject::HasProperty(const std::string& name) {
  return g_browser && g_browser->hasproperty && owner_ &&
         g_browser->hasproperty(owner_->Instance(), object_, Identifier(name));
}

bool TBrowserObject::HasMethod(const std::string& name) {
  return g_browser && g_browser->hasmethod && owner_ &&
         g_browser->hasmethod(owner_->Instance(), object_, Identifier(name));
}

TBrowserRef TBrowserObject::GetObjectProperty(const std::string& name) {
  TVariant v = GetProperty(name);
  if (auto* ref = std::get_if<TBrowserRef>(&v)) return *ref;
  return TBrowserRef();
}

// ---- conversions ----------------------------------------------------------------------

void VariantToNPVariant(const TVariant& v, NPVariant* out) {
  auto string_out = [&](const std::u16string& wide) {
    std::string utf8 = win::WideToUtf8(wide);
    char* mem = nullptr;
    // The browser's lengths are 32-bit: a text of 4 GiB or more would get a
    // block its size wrapped to and be copied past it. Such a result is none.
    if (utf8.size() >= UINT32_MAX) {
      VoidVariant(out);
      return;
    }
    if (g_browser && g_browser->memalloc)
      mem = static_cast<char*>(g_browser->memalloc(static_cast<uint32_t>(utf8.size() + 1)));
    if (!mem) {
      VoidVariant(out);
      return;
    }
    std::memcpy(mem, utf8.c_str(), utf8.size() + 1);
    out->type = NPVariantType_String;
    out->value.stringValue = NPString{mem, static_cast<uint32_t>(utf8.size())};
  };
  switch (v.index()) {
    case 0: VoidVariant(out); break;
    case 1: out->type = NPVariantType_Null; out->value.objectValue = nullptr; break;
    case 2: out->type = NPVariantType_Int32; out->value.intValue = std::get<int32_t>(v); break;
    case 3: out->type = NPVariantType_Double; out->value.doubleValue = std::get<double>(v); break;
    case 4: out->type = NPVariantType_Bool; out->value.boolValue = std::get<bool>(v); break;
    case 5: string_out(win::AnsiToWide(std::get<std::string>(v))); break;
    case 6: string_out(std::get<std::u16string>(v)); break;
    case 7: {
      const TBrowserRef& ref = std::get<TBrowserRef>(v);
      if (ref && ref->Object() && g_browser && g_browser->retainobject) {
        out->type = NPVariantType_Object;
        out->value.objectValue = g_browser->retainobject(ref->Object());
      } else {
        VoidVariant(out);
      }
      break;
    }
  }
}

TVariant NPVariantToVariant(const NPVariant& v, TPlugin* owner) {
  switch (v.type) {
    case NPVariantType_Void: return TVariant();
    case NPVariantType_Null: return TNull{};
    case NPVariantType_Bool: return v.value.boolValue;
    case NPVariantType_Int32: return v.value.intValue;
    case NPVariantType_Double: return v.value.doubleValue;
    case NPVariantType_String:
      // The bytes exactly as received: script methods expect escaped ASCII.
      return v.value.stringValue.UTF8Characters
                 ? std::string(v.value.stringValue.UTF8Characters, v.value.stringValue.UTF8Length)
                 : std::string();
    case NPVariantType_Object:
      if (owner && v.value.objectValue)
        return TBrowserRef(new TBrowserObject(v.value.objectValue, owner));
      return TVariant();
    default:
      return TVariant();  // a type we do not know
  }
}

std::string VariantToText(const TVariant& v) {
  switch (v.index()) {
    case 2: return std::to_string(std::get<int32_t>(v));
    case 3: return std::to_string(std::get<double>(v));
    case 4: return std::get<bool>(v) ? "True" : "False";
    case 5: return std::get<std::string>(v);
    case 6: return win::WideToAnsi(std::get<std::u16string>(v));
    default: return std::string();
  }
}

// ---- TPlugin ------------------------------------------------------------------------

TPlugin::TPlugin(const TPluginCreateArgs& args)
    : instance_(args.instance),
      form_info_(args.form_info),
      arg_names_(args.names),
      arg_values_(args.values) {}

TPlugin::~TPlugin() {
  if (scriptable_) {
    NPObject* obj = scriptable_;
    // Script may still hold the object: from now on its calls fail. It is
    // released once and never freed here, for any browser: the browser frees
    // it at its last release, and freeing it here too would free it twice.
    reinterpret_cast<TScriptObject*>(obj)->plugin = nullptr;
    scriptable_ = nullptr;
    if (g_browser && g_browser->releaseobject) g_browser->releaseobject(obj);
  }
}

NPError TPlugin::SetWindow(NPWindow* window) {
  uintptr_t handle = window ? reinterpret_cast<uintptr_t>(window->window) : 0;
  if (handle != window_) {
    WindowDetaching();
    window_ = handle;
    WindowAttached();
  }
  WindowResized();
  return NPERR_NO_ERROR;
}

NPObject* TPlugin::GetScriptableObject() {
  if (!g_browser || !g_browser->createobject || !g_browser->retainobject) return nullptr;
  if (!scriptable_) scriptable_ = g_browser->createobject(instance_, &g_script_class);
  if (!scriptable_) return nullptr;
  return g_browser->retainobject(scriptable_);
}

bool TPlugin::HasMethod(const std::string& name) {
  const TScriptTable* t = ScriptTable();
  return t && name.size() <= 255 && t->methods.count(name);
}

bool TPlugin::HasProperty(const std::string& name) {
  const TScriptTable* t = ScriptTable();
  return t && name.size() <= 255 && t->properties.count(name);
}

bool TPlugin::Invoke(const std::string& name, const NPVariant* args, uint32_t count,
                     NPVariant* result) {
  const TScriptTable* t = ScriptTable();
  if (!t || name.size() > 255) return false;
  auto it = t->methods.find(name);
  if (it == t->methods.end()) return false;
  std::vector<TVariant> converted;
  if (count && args)
    for (uint32_t i = 0; i < count; ++i) converted.push_back(NPVariantToVariant(args[i], this));
  TVariant r;
  it->second(*this, converted, r);
  VariantToNPVariant(r, result);
  return true;
}

bool TPlugin::GetProperty(const std::string& name, NPVariant* result) {
  if (!HasProperty(name)) return false;
  const TScriptProperty& prop = ScriptTable()->properties.at(name);
  TVariant v = prop.get ? prop.get(*this) : TVariant();
  VariantToNPVariant(v, result);
  return true;
}

bool TPlugin::SetProperty(const std::string& name, const NPVariant* value) {
  const TScriptTable* t = ScriptTable();
  auto it = t ? t->properties.find(name) : decltype(t->properties.end())();
  if (!t || it == t->properties.end() || !it->second.set)
    throw EScriptError("Unknown property " + name);
  it->second.set(*this, NPVariantToVariant(*value, this));
  return true;
}

uint8_t TPlugin::BrowserKind() {
  if (!browser_kind_) {
    const char* agent = g_browser && g_browser->uagent ? g_browser->uagent(instance_) : nullptr;
    std::string ua = agent ? agent : "";
    browser_kind_ = ua.find("Opera") != std::string::npos     ? 2
                    : ua.find("Kestrel") != std::string::npos ? 3
                    : ua.find("Gecko") != std::string::npos   ? 1
                                                              : 4;
  }
  return browser_kind_;
}

TBrowserRef TPlugin::GetWindowObject() {
  NPObject* window = nullptr;
  if (!g_browser || !g_browser->getvalue ||
      g_browser->getvalue(instance_, NPNVWindowNPObject, &window) != NPERR_NO_ERROR || !window)
    return TBrowserRef();
  TBrowserRef ref(new TBrowserObject(window, this));
  if (g_browser->releaseobject) g_browser->releaseobject(window);  // the wrapper holds its own
  return ref;
}

// ---- class registry --------------------------------------------------------------------

TPluginClassInfo::TPluginClassInfo(TPluginCreator creator, const std::string& mime_list,
                                   std::unique_ptr<TPluginFormInfo> form_info)
    : creator_(std::move(creator)), form_info_(std::move(form_info)) {
  std::string piece;
  for (size_t i = 0; i <= mime_list.size(); ++i) {
    if (i == mime_list.size() || mime_list[i] == ';' || mime_list[i] == '|') {
      if (!piece.empty()) mime_types_.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(mime_list[i]);
    }
  }
}

bool TPluginClassInfo::Matches(const std::string& mime_type) const {
  if (mime_types_.empty()) return true;
  for (const auto& m : mime_types_)
    if (win::SameTextA(m, mime_type)) return true;
  return false;
}

TPluginClassInfo* TPlugins::FindForMimeType(const std::string& mime_type) {
  auto& classes = Classes();
  for (auto it = classes.rbegin(); it != classes.rend(); ++it)
    if ((*it)->Matches(mime_type)) return it->get();
  return nullptr;
}

void TPlugins::Register(std::unique_ptr<TPluginClassInfo> info) {
  Classes().push_back(std::move(info));
}

void TPlugins::Clear() { Classes().clear(); }
size_t TPlugins::Count() { return Classes().size(); }

void RegisterPluginClass(TPluginCreator creator, const std::string& mime_list,
                         std::unique_ptr<TPluginFormInfo> form_info) {
  TPlugins::Register(
      std::make_unique<TPluginClassInfo>(std::move(creator), mime_list, std::move(form_info)));
}

NPNetscapeFuncs* BrowserFuncs() { return g_browser; }

std::vector<std::string> AllowedOrigins() {
  std::u16string stored;
  std::vector<std::string> out;
  if (cv::ReadWideValue(win::HKEY_CURRENT_USER, cv::kProductKeyW, u"c_allowedorigins", &stored)) {
    std::string s = win::WideToAnsi(stored), piece;
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == ';' || s[i] == '\r' || s[i] == '\n') {
        std::string t = win::TrimA(piece);
        while (!t.empty() && t.back() == '/') t.pop_back();
        if (!t.empty()) out.push_back(t);
        piece.clear();
      } else {
        piece.push_back(s[i]);
      }
    }
    return out;
  }
  out.push_back(kDefaultExtensionOrigin);
  return out;
}

std::string OriginOf(const std::string& url) {
  size_t scheme = url.find("://");
  if (scheme == std::string::npos || scheme == 0) return std::string();
  size_t end = url.find_first_of("/?#", scheme + 3);
  std::string host = url.substr(scheme + 3, end == std::string::npos ? std::string::npos : end - scheme - 3);
  if (host.empty() || host.find('@') != std::string::npos) return std::string();
  return win::AnsiLower(url.substr(0, scheme) + "://" + host);
}

NPError GetEntryPoints(NPPluginFuncs* funcs) {
  if (!funcs) return NPERR_INVALID_FUNCTABLE_ERROR;
  funcs->version = 19;
  funcs->newp = NppNew;
  funcs->destroy = NppDestroy;
  funcs->setwindow = NppSetWindow;
  funcs->newstream = NppNewStream;
  funcs->destroystream = NppDestroyStream;
  funcs->asfile = NppStreamAsFile;
  funcs->writeready = NppWriteReady;
  funcs->write = NppWrite;
  funcs->print = NppPrint;
  funcs->getvalue = NppGetValue;
  funcs->setvalue = NppSetValue;
  funcs->javaClass = nullptr;
  g_plugin_funcs = funcs;
  return NPERR_NO_ERROR;
}

NPError Initialize(NPNetscapeFuncs* funcs) {
  if (!funcs) return NPERR_INVALID_FUNCTABLE_ERROR;
  if ((funcs->version >> 8) > 0) return NPERR_INCOMPATIBLE_VERSION_ERROR;
  g_browser = funcs;
  if ((funcs->version & 0xFF) >= 9 && g_plugin_funcs) {
    g_plugin_funcs->urlnotify = NppURLNotify;
    g_plugin_funcs->javaClass = nullptr;
  }
  return NPERR_NO_ERROR;
}

NPError Shutdown() {
  g_browser = nullptr;
  return NPERR_NO_ERROR;
}

}  // namespace npc
