#include "core/uchannel.h"

#include "core/ufunction2.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {

using namespace win;

bool SendCopyData(HWND target, WPARAM code, std::string_view text, bool abort_if_hung) {
  COPYDATASTRUCT cds{0, static_cast<DWORD>(text.size()), text.data()};
  uintptr_t ignored = 0;
  return SendMessageTimeoutW(target, WM_COPYDATA, code, reinterpret_cast<LPARAM>(&cds),
                             abort_if_hung ? SMTO_ABORTIFHUNG : SMTO_NORMAL, kChannelTimeoutMs,
                             &ignored) != 0;
}

std::string ReadCopyData(LPARAM lparam) {
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  if (!cds || !cds->lpData || !cds->cbData) return std::string();
  return std::string(static_cast<const char*>(cds->lpData), cds->cbData);
}

bool IsPartnerWindow(HWND hwnd, bool abort_if_hung) {
  if (GetClassNameW(hwnd) != kPartnerClass) return false;
  uintptr_t answer = 0;
  return SendMessageTimeoutW(hwnd, WM_TABFORM_PING, 0, 0,
                             abort_if_hung ? SMTO_ABORTIFHUNG : SMTO_NORMAL, kChannelTimeoutMs,
                             &answer) != 0;
}

HWND FindTabFormWindow(HWND plugin_form) {
  HWND found = 0;
  EnumChildWindows(plugin_form, [&](HWND h) {
    if (IsPartnerWindow(h, false)) {
      found = h;
      return false;
    }
    return true;
  });
  return found;
}

HWND FindPluginAncestor(HWND tab_form) {
  for (HWND h = GetParent(tab_form); h; h = GetParent(h))
    if (IsPartnerWindow(h, true)) return h;
  return 0;
}

std::string CommandText(std::u16string_view word, std::u16string_view argument) {
  return UrlEscape(std::u16string(word) + std::u16string(argument), false);
}

TPageChannel::TPageChannel(HWND tab_form, bool hosted) : tab_form_(tab_form), hosted_(hosted) {}

// Only a found window is kept: a form not yet placed inside the plug-in (or
// whose plug-in did not answer in time) looks again at the next command.
HWND TPageChannel::FindPluginWindow() {
  if (!plugin_) plugin_ = FindPluginAncestor(tab_form_);
  return plugin_;
}

void TPageChannel::SendToPage(UINT code, std::string_view escaped) {
  if (hosted_) {
    if (HWND plugin = FindPluginWindow()) SendCopyData(plugin, code, escaped, true);
    return;  // no plug-in window: the command of this moment is dropped
  }
  if (!StandaloneCommand) return;
  std::u16string text = UrlUnescape(escaped, true);
  for (std::u16string word : {u"openurlwindow", u"openurltab"}) {
    std::u16string prefix = word + u":";
    if (text.compare(0, prefix.size(), prefix) == 0) {
      StandaloneCommand(word, {text.substr(prefix.size())});
      return;
    }
  }
  StandaloneCommand(u"notsupport", {});
}

void TPageChannel::SendPluginMessage(UINT msg) {
  if (HWND plugin = FindPluginWindow()) {
    uintptr_t ignored;
    SendMessageTimeoutW(plugin, msg, 0, 0, SMTO_NORMAL, kChannelTimeoutMs, &ignored);
  }
}

void TPageChannel::CopyDataFromPlugin(WPARAM code, LPARAM lparam) {
  if (code != WM_INPUT_DATA) return;
  HandleExtensionAnswer(UrlUnescape(ReadCopyData(lparam), true));
}

void TPageChannel::HandleExtensionAnswer(std::u16string_view text) {
  size_t colon = text.find(u':');
  if (colon == std::u16string_view::npos) return;
  std::u16string name(text.substr(0, colon)), value(text.substr(colon + 1));
  if (name == u"ui_alert_info" || name == u"ui_alert_error") {
    if (ShowAlert) ShowAlert(name, value);
    return;
  }
  if (name == u"load_vdoc_kestreldata" || name == u"logout_vdoc_kestreldata" ||
      name == u"login_vdoc_kestreldata" || name == u"end_vdoc_kestreldata") {
    if (CloudDriveAnswer) CloudDriveAnswer(name, value);
    return;
  }
  // One slot: a newer answer replaces one still pending.
  pending_ = true;
  pending_name_ = std::move(name);
  pending_value_ = std::move(value);
  SetTimer(tab_form_, kDeferredAnswerTimer, 10, nullptr);
}

void TPageChannel::HandleDeferredAnswer() {
  KillTimer(tab_form_, kDeferredAnswerTimer);
  if (!pending_) return;
  pending_ = false;
  std::u16string name = std::move(pending_name_), value = std::move(pending_value_);
  auto it = DeferredHandlers.find(name);
  if (it != DeferredHandlers.end() && it->second) it->second(name, value);
}

}  // namespace cv
