// The plug-in base that subclasses the plug-in window.
#pragma once

#include "npplugin/npplugin.h"
#include "platform/win/window.h"

namespace npc {

// A plug-in that subclasses its window while attached: WindowProc sees every
// message of the plug-in window first and passes it to the saved procedure.
class TSubclassedPlugin : public TPlugin {
 public:
  explicit TSubclassedPlugin(const TPluginCreateArgs& args) : TPlugin(args) {}
  ~TSubclassedPlugin() override;
  void WindowDetaching() override;
  void WindowAttached() override;

 protected:
  virtual win::LRESULT WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wparam, win::LPARAM lparam);

 private:
  void Unsubclass();
  win::WNDPROC saved_proc_;
  bool subclassed_ = false;
};

}  // namespace npc
