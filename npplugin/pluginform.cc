#include "npplugin/pluginform.h"

#include "platform/win/window.h"

using namespace win;

namespace npc {

TPluginForm::TPluginForm(TFormPlugin* plugin, HWND plugin_window, std::u16string_view window_class,
                         std::u16string_view caption)
    : plugin_(plugin) {
  RegisterClassW(window_class, nullptr);  // the first form registers it
  RECT r{0, 0, 0, 0};
  if (plugin_window) GetClientRect(plugin_window, &r);
  // Inside the plug-in window: a plain child at its origin.
  handle_ = CreateWindowExW(0, window_class, caption,
                            plugin_window ? WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN : 0, 0, 0,
                            r.right, r.bottom, plugin_window);
  InitForm();
}

TPluginForm::~TPluginForm() {
  if (IsWindow(handle_)) DestroyWindow(handle_);
}

void TPluginForm::SetBounds(int left, int top, int width, int height) {
  MoveWindow(handle_, left, top, width, height, TRUE);
  AlignControls();
}

}  // namespace npc
