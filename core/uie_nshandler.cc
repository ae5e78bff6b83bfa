#include "core/uie_nshandler.h"

#include <memory>

#include "core/usitewarden.h"
#include "platform/win/kernel.h"
#include "platform/win/text.h"
#include "platform/win/urlsession.h"

namespace cv {
namespace {

bool g_registered = false;
std::unique_ptr<win::TComObjectFactory> g_factory;
// Held while the handler is registered.
win::ComPtr<win::IClassFactory> g_class_object;
win::ComPtr<win::IInternetSession> g_session;

}  // namespace

std::string LastUrlSegment(std::string_view url) {
  size_t slash = url.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  std::string_view seg = url.substr(slash + 1);
  return std::string(seg.substr(0, seg.find('?')));
}

TNSHandlerState& NSHandlerState() {
  static TNSHandlerState state;
  return state;
}

win::HRESULT TCorvessaNSHandler::QueryInterface(std::u16string_view iid, void** out) {
  if (!out) return win::E_POINTER;
  *out = nullptr;
  if (!win::SameTextW(iid, win::IID_IUnknown) && !win::SameTextW(iid, win::IID_IInternetProtocolRoot) &&
      !win::SameTextW(iid, win::IID_IInternetProtocol))
    return win::E_NOINTERFACE;
  AddRef();
  *out = static_cast<win::IInternetProtocol*>(this);
  return win::S_OK;
}

win::HRESULT TCorvessaNSHandler::Start(std::u16string_view url, win::IInternetProtocolSink*,
                                       win::IInternetBindInfo*, win::DWORD, uintptr_t) {
  try {
    std::string u = win::AnsiLower(win::WideToAnsi(url));
    if (u.find(".swf") != std::string::npos &&
        LastUrlSegment(u).find(".swf") != std::string::npos) {
      const TNSHandlerState& s = NSHandlerState();
      if (s.flashfix_enable && s.patterns && s.patterns->MatchesFlashFix(s.last_finished_page))
        win::DeleteUrlCacheEntryW(url);
    }
  } catch (...) {
    // A request is never blocked by the handler's own trouble.
  }
  return win::INET_E_USE_DEFAULT_PROTOCOLHANDLER;
}

win::HRESULT TCorvessaNSHandler::Terminate(win::DWORD) {
  Stream.reset();
  ProtSink.reset();
  return win::S_OK;
}

win::HRESULT TCorvessaNSHandler::Read(void* buffer, win::ULONG size, win::ULONG* read) {
  // Without a held stream (Start never takes one) there is nothing to read
  // from: a failure, where reading through the empty reference would crash.
  if (!Stream) return win::E_FAIL;
  win::ULONG got = 0;
  Stream->Read(buffer, size, &got);
  if (read) *read = got;
  ReadCount += got;
  return ReadCount == ExpectedSize ? win::S_FALSE : win::E_PENDING;
}

bool RegisterNSHandlerFactory() {
  auto args = win::CommandLineToArgvW(win::GetCommandLineW());
  if (args.size() > 1 && args[1] == u"newrendering") return false;
  if (!g_factory)
    g_factory = std::make_unique<win::TComObjectFactory>(
        kNSHandlerClassId, kNSHandlerClassName, kNSHandlerClassName, win::ciMultiInstance,
        win::tmApartment, []() -> win::IUnknown* { return new TCorvessaNSHandler(); });
  return true;
}

win::TComObjectFactory* NSHandlerFactory() { return g_factory.get(); }

void RevokeNSHandlerFactory() {
  SetNamespaceHandler(false);
  g_session.reset();
  g_factory.reset();
}

void SetNamespaceHandler(bool enable) {
  try {
    NSHandlerState().flashfix_enable = enable;
    if (enable && !g_registered) {
      win::ComPtr<win::IClassFactory> class_object;
      if (win::FAILED(win::CoGetClassObject(kNSHandlerClassId,
                                       win::CLSCTX_LOCAL_SERVER | win::CLSCTX_INPROC_SERVER, nullptr,
                                       win::IID_IClassFactory, class_object.put_void())) ||
          !class_object)
        return;  // no class object to register
      if (!g_session && win::FAILED(win::CoInternetGetSession(0, g_session.put(), 0))) return;
      g_session->RegisterNameSpace(class_object.get(), kNSHandlerClassId, u"http", 0, nullptr, 0);
      g_session->RegisterNameSpace(class_object.get(), kNSHandlerClassId, u"https", 0, nullptr, 0);
      g_class_object = class_object;
      g_registered = true;
    } else if (!enable && g_registered) {
      g_session->UnregisterNameSpace(g_class_object.get(), u"http");
      g_session->UnregisterNameSpace(g_class_object.get(), u"https");
      g_class_object.reset();
      g_registered = false;
    }
  } catch (...) {
  }
}

bool NamespaceHandlerRegistered() { return g_registered; }

}  // namespace cv
