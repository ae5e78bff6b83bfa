// The concrete plug-in class of npcorvessaspa: TFormPlugin with its script
// property nativeProperty, the plug-in's form (unless the embed asks for
// blank="1") and the script methods through which the extension page drives
// the container, opens pages in the system browser and starts the
// standalone container. Script arguments arrive escaped and are unescaped
// and trimmed; returned texts pass through EscapeReturnText.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "npplugin/npplugin.h"
#include "npplugin/npsubcls.h"
#include "platform/win/wintypes.h"

namespace npc {

class TPluginTestForm;

// The base of the forms a form plug-in places into its window: a borderless
// form that knows its plug-in and is a child of the plug-in window when the
// instance has one.
class TPluginForm {
 public:
  // The framework's border styles; a new form is sizeable until InitForm.
  enum TBorderStyle { bsNone, bsSingle, bsSizeable };

  // plugin: the owning instance (null for a form made on its own);
  // plugin_window: its window (0: none, the form is then a window of its own).
  TPluginForm(TFormPlugin* plugin, win::HWND plugin_window, std::u16string_view window_class,
              std::u16string_view caption);
  virtual ~TPluginForm();
  TPluginForm(const TPluginForm&) = delete;
  TPluginForm& operator=(const TPluginForm&) = delete;

  TFormPlugin* Plugin() const { return plugin_; }
  win::HWND Handle() const { return handle_; }
  TBorderStyle BorderStyle = bsSizeable;

  // Called by the constructor and again by a derived form once its own
  // controls exist (its override then runs).
  virtual void InitForm() { BorderStyle = bsNone; }
  // Moves the form and lays its aligned controls out for the new size.
  void SetBounds(int left, int top, int width, int height);

 protected:
  // Fits the controls aligned to the whole form to its client area.
  virtual void AlignControls() {}
  win::HWND handle_ = 0;

 private:
  TFormPlugin* plugin_;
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
  TPluginTestForm* Form() const;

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
