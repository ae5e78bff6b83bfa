// The base of the forms a form plug-in places into its window: a borderless
// form that knows its plug-in and is a child of the plug-in window when the
// instance has one.
#pragma once

#include <string_view>

#include "platform/win/wintypes.h"

namespace npc {

class TFormPlugin;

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

}  // namespace npc
