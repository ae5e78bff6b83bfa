// stand-in: implements what our callers use, no more.
// COM-like activation and dispatch. Class ids and ProgIDs are texts
// ("{...}") looked up in HKEY_CLASSES_ROOT as the system does (ProgID\CLSID,
// CLSID\{id}\LocalServer32). A process registers class objects for the
// classes it serves; CoCreateInstance finds one in its own process, else one
// of another process of the session, else starts the LocalServer32 command
// line with "-Embedding" and waits (bounded) for it to register. Single-use
// class objects serve one activation and are then withdrawn. Objects of
// another process are reached through proxies: every call is a send to the
// owner's class-object window, so it runs on the thread that registered the
// class (the owner's main thread, through its loop) while the caller serves
// sends of its own; answers are HRESULTs. A server started by automation
// quits (posts WM_QUIT) when its last object is released or when the
// processes holding its objects have all ended. Needs cross-process windows
// (EnableCrossProcessWindows) for anything beyond one process.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/win/wintypes.h"

namespace win {

using DISPID = int32_t;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005u);
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

// The values that cross between processes.
using VARIANT = std::variant<std::monostate, int32_t, bool, double, std::u16string>;

// An automation object: reference counted, called by DISPID. Objects of
// this process are used directly; those of others through proxies.
class IDispatch {
 public:
  virtual ~IDispatch() = default;
  uint32_t AddRef() { return ++refs_; }
  uint32_t Release();
  virtual HRESULT Invoke(DISPID id, const std::vector<VARIANT>& args, VARIANT* result) = 0;
  // The interface ids the object answers (besides IDispatch itself).
  virtual bool Supports(const std::u16string& iid) const { (void)iid; return true; }

 private:
  std::atomic<uint32_t> refs_{1};
};

// Holds one reference.
class DispatchPtr {
 public:
  DispatchPtr() = default;
  explicit DispatchPtr(IDispatch* adopt) : p_(adopt) {}
  DispatchPtr(const DispatchPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  DispatchPtr& operator=(DispatchPtr o) { std::swap(p_, o.p_); return *this; }
  ~DispatchPtr() { if (p_) p_->Release(); }
  IDispatch* get() const { return p_; }
  IDispatch* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { DispatchPtr().swap(*this); }
  void swap(DispatchPtr& o) { std::swap(p_, o.p_); }

 private:
  IDispatch* p_ = nullptr;
};

// Makes an object of a class for a client; host is the window the client
// gives the object to show itself in (0 for none).
using ClassFactory = std::function<DispatchPtr(HWND host)>;

constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;

// Registers a class object on the calling thread (its loop serves the
// calls); answers a cookie for CoRevokeClassObject, 0 on failure.
DWORD CoRegisterClassObject(const std::u16string& clsid, ClassFactory factory, DWORD cls_flags);
void CoRevokeClassObject(DWORD cookie);

// The class id registered for a ProgID ("InternetExplorer.Application"),
// or the text itself when it already is a class id; empty when unknown.
std::u16string CLSIDFromProgID(const std::u16string& prog_id);

HRESULT CoCreateInstance(const std::u16string& clsid, HWND host, DWORD cls_context,
                         DispatchPtr* out);

// Whether this process was started by COM to serve its class objects
// ("-Embedding" or "/Embedding" in its command line).
bool StartedByAutomation();
// Turns on quitting (WM_QUIT to the thread that registered the first class
// object) once every object handed to other processes is released.
void QuitOnLastRelease(bool on);
// Objects of this process that other processes hold.
size_t ExternalObjectCount();

// Object tokens: the answer to WM_HTML_GETOBJECT in one process, turned
// back into an object (a proxy when it is another process's) in another.
LRESULT LresultFromObject(const DispatchPtr& object);
HRESULT ObjectFromLresult(LRESULT token, DispatchPtr* out);

// ---- in-process objects ----------------------------------------------------
// Interfaces of objects that stay in their process (protocol handlers and
// their streams): no proxies. Interface ids are texts; an interface's
// operations sit in the order the interface gives (after the three of
// IUnknown), and an object ends in its own Release.
inline constexpr char16_t IID_IUnknown[] = u"{00000000-0000-0000-C000-000000000046}";
inline constexpr char16_t IID_IClassFactory[] = u"{00000001-0000-0000-C000-000000000046}";
inline constexpr char16_t IID_IStream[] = u"{0000000C-0000-0000-C000-000000000046}";
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

class IUnknown {
 public:
  virtual HRESULT QueryInterface(std::u16string_view iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Holds one reference to an in-process interface.
template <class I>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller holds.
  explicit ComPtr(I* adopt) : p_(adopt) {}
  ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  ComPtr& operator=(ComPtr o) { std::swap(p_, o.p_); return *this; }
  ~ComPtr() { if (p_) p_->Release(); }
  I* get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() { ComPtr().swap(*this); }
  void swap(ComPtr& o) { std::swap(p_, o.p_); }
  // For out parameters: the held reference goes first.
  I** put() { reset(); return &p_; }
  void** put_void() { return reinterpret_cast<void**>(put()); }

 private:
  I* p_ = nullptr;
};

// A reference count for in-process objects: Release of the last reference
// deletes the object.
template <class Derived>
class TRefCount {
 public:
  ULONG AddRefCount() { return ++refs_; }
  ULONG ReleaseCount() {
    ULONG left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, std::u16string_view iid, void** out) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// The stream part the callers read.
class IStream : public IUnknown {
 public:
  virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;

 protected:
  ~IStream() = default;
};

// A stream over a copy of the bytes; Read answers S_FALSE once it gives
// fewer bytes than asked for.
IStream* SHCreateMemStream(const BYTE* data, UINT size);

// Registers an in-process class object for clients of the calling thread
// (CoGetClassObject); the table holds a reference until CoRevokeClassObject.
HRESULT CoRegisterClassObject(const std::u16string& clsid, IUnknown* class_object,
                              DWORD cls_context, DWORD cls_flags, DWORD* cookie);
// The class object registered for clsid on the calling thread (the caller
// gets a reference); class objects of other processes are not reached.
HRESULT CoGetClassObject(const std::u16string& clsid, DWORD cls_context, void* server_info,
                         std::u16string_view iid, void** out);

enum TClassInstancing { ciInternal, ciSingleInstance, ciMultiInstance };
enum TThreadingModel { tmSingle, tmApartment, tmFree, tmBoth, tmNeutral };

// The class object of one class: it creates the objects by its creator, and
// while it exists it is registered for clients (single use for
// ciSingleInstance, multiple use for ciMultiInstance, none for
// ciInternal). Its owner deletes it; references only count.
class TComObjectFactory : public IClassFactory {
 public:
  // Makes a new object with one reference; nullptr when it cannot.
  using TCreator = std::function<IUnknown*()>;
  TComObjectFactory(std::u16string class_id, std::u16string class_name,
                    std::u16string description, TClassInstancing instancing,
                    TThreadingModel threading_model, TCreator creator);
  TComObjectFactory(const TComObjectFactory&) = delete;
  TComObjectFactory& operator=(const TComObjectFactory&) = delete;
  virtual ~TComObjectFactory();

  HRESULT QueryInterface(std::u16string_view iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  HRESULT CreateInstance(IUnknown* outer, std::u16string_view iid, void** out) override;
  HRESULT LockServer(BOOL lock) override;

  const std::u16string& ClassID() const { return class_id_; }
  const std::u16string& ClassName() const { return class_name_; }
  const std::u16string& Description() const { return description_; }
  TClassInstancing Instancing() const { return instancing_; }
  TThreadingModel ThreadingModel() const { return threading_model_; }
  // References held, the registration's one included.
  ULONG References() const { return refs_; }

 private:
  std::u16string class_id_, class_name_, description_;
  TClassInstancing instancing_;
  TThreadingModel threading_model_;
  TCreator creator_;
  std::atomic<ULONG> refs_{0};
  std::atomic<int> locks_{0};
  DWORD cookie_ = 0;
};

}  // namespace win
