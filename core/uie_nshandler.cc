#include "core/uie_nshandler.h"

#include "core/usitewarden.h"
#include "platform/win/kernel.h"
#include "platform/win/text.h"
#include "platform/win/urlsession.h"

namespace cv {
namespace {

bool g_registered = false;
bool g_factory = false;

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

win::HRESULT TCorvessaNSHandler::Start(std::u16string_view url) {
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

win::HRESULT TCorvessaNSHandler::Terminate() { return 0; }

bool RegisterNSHandlerFactory() {
  auto args = win::CommandLineToArgvW(win::GetCommandLineW());
  if (args.size() > 1 && args[1] == u"newrendering") return false;
  g_factory = true;
  return true;
}

void RevokeNSHandlerFactory() {
  SetNamespaceHandler(false);
  g_factory = false;
}

void SetNamespaceHandler(bool enable) {
  NSHandlerState().flashfix_enable = enable;
  if (enable && !g_registered) {
    if (!g_factory) return;  // no class object to register
    auto start = [](std::u16string_view url) { return TCorvessaNSHandler().Start(url); };
    win::RegisterNameSpace(u"http", start);
    win::RegisterNameSpace(u"https", start);
    g_registered = true;
  } else if (!enable && g_registered) {
    win::UnregisterNameSpace(u"http");
    win::UnregisterNameSpace(u"https");
    g_registered = false;
  }
}

bool NamespaceHandlerRegistered() { return g_registered; }

}  // namespace cv
