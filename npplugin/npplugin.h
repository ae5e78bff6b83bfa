// The generic browser plug-in layer of npcorvessaspa: the registry of plug-in
// classes by MIME type, the instance object TPlugin with its virtual
// operations, the scriptable object through which page script reaches an
// instance's script methods and properties, the conversions between the
// browser's variants and ours, and TBrowserObject for calling into page
// script. Runs on the browser's plug-in thread only. Nothing throws across
// the C boundary: callbacks answer NPERR_GENERIC_ERROR (or false) instead,
// and an error raised by a script method becomes a script exception. Only
// pages whose origin is on the allow-list get an instance.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/win/npapi.h"

namespace npc {

class TPlugin;

// A browser-side script object, reference counted; AddRef/Release retain and
// release the wrapped NPObject as well.
class TBrowserObject;
class TBrowserRef {
 public:
  TBrowserRef() = default;
  explicit TBrowserRef(TBrowserObject* adopt) : p_(adopt) {}  // takes one reference
  TBrowserRef(const TBrowserRef& o);
  TBrowserRef& operator=(const TBrowserRef& o);
  ~TBrowserRef();
  TBrowserObject* get() const { return p_; }
  TBrowserObject* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const TBrowserRef& o) const { return p_ == o.p_; }

 private:
  TBrowserObject* p_ = nullptr;
};

struct TNull {
  bool operator==(const TNull&) const { return true; }
};
// The library's variant: empty, null, integer, double, boolean, 8-bit
// string, wide (OLE) string, interface.
using TVariant =
    std::variant<std::monostate, TNull, int32_t, double, bool, std::string, std::u16string, TBrowserRef>;

// Raised by script methods; the message reaches script as an exception.
struct EScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TBrowserObject {
 public:
  TBrowserObject(NPObject* object, TPlugin* owner);  // retains the object, count 1
  long QueryInterface() { return static_cast<long>(0x80004002L); }  // E_NOINTERFACE
  uint32_t AddRef();
  uint32_t Release();
  bool Invoke(const std::string& name, const std::vector<TVariant>& args, TVariant* result);
  bool InvokeDefault(const std::vector<TVariant>& args, TVariant* result);
  bool Evaluate(const std::string& script, TVariant* result);
  TVariant GetProperty(const std::string& name);
  bool SetProperty(const std::string& name, const TVariant& value);
  bool RemoveProperty(const std::string& name);
  bool HasProperty(const std::string& name);
  bool HasMethod(const std::string& name);
  TBrowserRef GetObjectProperty(const std::string& name);
  NPObject* Object() const { return object_; }

 private:
  ~TBrowserObject() = default;
  NPObject* object_;
  TPlugin* owner_;
  uint32_t count_ = 1;
};

class TPluginForm;
class TFormPlugin;
// A form class: makes the form a form plug-in places into its window.
using TPluginFormClass = std::function<std::unique_ptr<TPluginForm>(TFormPlugin& plugin)>;

// What a registered class hands its instances: the form class they create
// (none for a plug-in without a form).
class TPluginFormInfo {
 public:
  explicit TPluginFormInfo(TPluginFormClass form_class = nullptr) : FormClass(std::move(form_class)) {}
  virtual ~TPluginFormInfo() = default;
  TPluginFormClass FormClass;
};

struct TPluginCreateArgs {
  NPP instance;
  uint16_t mode;
  std::vector<std::string> names;
  std::vector<std::string> values;
  NPSavedData* saved;
  TPluginFormInfo* form_info;
};

using TScriptMethod = std::function<void(TPlugin& self, std::vector<TVariant>& args, TVariant& result)>;
struct TScriptProperty {
  std::function<TVariant(TPlugin& self)> get;
  std::function<void(TPlugin& self, const TVariant& value)> set;
};
struct TScriptTable {
  std::map<std::string, TScriptMethod> methods;
  std::map<std::string, TScriptProperty> properties;
};

class TPlugin {
 public:
  explicit TPlugin(const TPluginCreateArgs& args);
  virtual ~TPlugin();
  TPlugin(const TPlugin&) = delete;
  TPlugin& operator=(const TPlugin&) = delete;

  virtual void WindowDetaching() {}
  virtual void WindowAttached() {}
  virtual void WindowResized() {}
  virtual NPError SetWindow(NPWindow* window);
  virtual NPError NewStream(const char*, NPStream*, NPBool, uint16_t*) { return 0; }
  virtual NPError DestroyStream(NPStream*, NPReason) { return 0; }
  virtual int32_t WriteReady(NPStream*) { return 0; }
  virtual int32_t Write(NPStream*, int32_t, int32_t, void*) { return 0; }
  virtual void StreamAsFile(NPStream*, const std::string&) {}
  virtual void Print(void*) {}
  virtual void URLNotify(const std::string&, NPReason, void*) {}
  virtual int16_t HandleEvent(void*) { return 0; }
  virtual NPObject* GetScriptableObject();
  virtual void Invalidate() {}
  virtual bool HasMethod(const std::string& name);
  virtual bool Invoke(const std::string& name, const NPVariant* args, uint32_t count,
                      NPVariant* result);
  virtual bool InvokeDefault(const NPVariant*, uint32_t, NPVariant*) { return false; }
  virtual bool HasProperty(const std::string& name);
  virtual bool GetProperty(const std::string& name, NPVariant* result);
  virtual bool SetProperty(const std::string& name, const NPVariant* value);
  virtual bool RemoveProperty(const std::string&) { return false; }

  // The most derived class's script methods and properties.
  virtual const TScriptTable* ScriptTable() const { return nullptr; }

  // 1 Gecko, 2 Opera, 3 Kestrel, 4 other; cached after the first call.
  uint8_t BrowserKind();
  TBrowserRef GetWindowObject();

  NPP Instance() const { return instance_; }
  uintptr_t Window() const { return window_; }
  const std::vector<std::string>& ArgNames() const { return arg_names_; }
  const std::vector<std::string>& ArgValues() const { return arg_values_; }
  TPluginFormInfo* FormInfo() const { return form_info_; }
  NPObject* ScriptableObject() const { return scriptable_; }
  // Called by the scriptable object's deallocation.
  void ForgetScriptableObject() { scriptable_ = nullptr; }

 private:
  NPP instance_;
  uintptr_t window_ = 0;
  TPluginFormInfo* form_info_;
  std::vector<std::string> arg_names_;
  std::vector<std::string> arg_values_;
  NPObject* scriptable_ = nullptr;
  uint8_t browser_kind_ = 0;
};

using TPluginCreator = std::function<std::unique_ptr<TPlugin>(const TPluginCreateArgs&)>;

class TPluginClassInfo {
 public:
  TPluginClassInfo(TPluginCreator creator, const std::string& mime_list,
                   std::unique_ptr<TPluginFormInfo> form_info);
  bool Matches(const std::string& mime_type) const;
  void SetFormInfo(std::unique_ptr<TPluginFormInfo> info) { form_info_ = std::move(info); }
  TPluginFormInfo* FormInfo() const { return form_info_.get(); }
  const std::vector<std::string>& MimeTypes() const { return mime_types_; }
  const TPluginCreator& Creator() const { return creator_; }

 private:
  std::vector<std::string> mime_types_;
  TPluginCreator creator_;
  std::unique_ptr<TPluginFormInfo> form_info_;
};

class TPlugins {
 public:
  // Last registered first; null when nothing matches.
  static TPluginClassInfo* FindForMimeType(const std::string& mime_type);
  static void Register(std::unique_ptr<TPluginClassInfo> info);
  static void Clear();
  static size_t Count();
};

void RegisterPluginClass(TPluginCreator creator, const std::string& mime_list,
                         std::unique_ptr<TPluginFormInfo> form_info);

// Conversions (exposed for tests and for the concrete plug-in).
void VariantToNPVariant(const TVariant& v, NPVariant* out);
TVariant NPVariantToVariant(const NPVariant& v, TPlugin* owner);
std::string VariantToText(const TVariant& v);

// The browser's function table while initialised, else null.
NPNetscapeFuncs* BrowserFuncs();

// The origins whose pages may create instances: HKCU product key value
// "c_allowedorigins" (one a line, or separated by ";"), by default the
// extension's own origin. Compared without regard to case.
std::vector<std::string> AllowedOrigins();
// "scheme://host[:port]" of an address, lower-cased; empty when it has none.
std::string OriginOf(const std::string& url);
inline constexpr char kDefaultExtensionOrigin[] =
    "kestrel-extension://pjkdmcorvessaspaextensionhmnbqwe";

// The exported entry points' work.
NPError GetEntryPoints(NPPluginFuncs* funcs);
NPError Initialize(NPNetscapeFuncs* funcs);
NPError Shutdown();

}  // namespace npc
