// The concrete plug-in class of npcorvessaspa: TFormPlugin with its script
// property nativeProperty, the plug-in's form (unless the embed asks for
// blank="1") and the script methods through which the extension page drives
// the container, opens pages in the system browser and starts the
// standalone container. Script arguments arrive escaped and are unescaped
// and trimmed; returned texts pass through EscapeReturnText.
#pragma once

#include <memory>

#include "npplugin/npplugin.h"
#include "npplugin/test.h"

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

class TFormPlugin : public TSubclassedPlugin {
 public:
  explicit TFormPlugin(const TPluginCreateArgs& args);
  ~TFormPlugin() override;
  const TScriptTable* ScriptTable() const override;
  void WindowAttached() override;
  void WindowResized() override;

  TVariant nativeProperty;
  int OsVersionIndex() const { return os_index_; }
  // The form this instance created; none for an embed with blank="1" or
  // when making it failed.
  TPluginForm* PluginForm() const { return form_.get(); }
  // That form when it is a TPluginTestForm (the script methods need one).
  TPluginTestForm* Form() const { return dynamic_cast<TPluginTestForm*>(form_.get()); }

  // The form fills the plug-in window's client area.
  virtual void ResizeForm();
  // A new form of the registered form class for this instance; raises
  // when the class registered none.
  virtual std::unique_ptr<TPluginForm> CreateForm();

 protected:
  // The form covers the window: erasing its background would only flicker.
  win::LRESULT WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  int os_index_ = -1;
  std::unique_ptr<TPluginForm> form_;
};

// Registers TFormPlugin for the MIME types of the list (empty: every type),
// its instances creating forms of form_class.
void RegisterPluginForm(const std::string& mime_list, TPluginFormClass form_class);

// The n-th script argument as unescaped, trimmed text (empty when missing).
std::u16string ArgText(const std::vector<TVariant>& args, size_t n);
// The n-th argument as a decimal integer, dflt when missing, not a number or
// out of the 32-bit range.
int ArgInt(const std::vector<TVariant>& args, size_t n, int dflt);

}  // namespace npc
