// Tfrmdata: the data dialog that shows an export text or takes an import
// text: a memo, "OK" and "Cancel", and "Save to file" (export view) or
// "Load from file" (import view). Before an import it asks for
// confirmation, naming the program paths the text would set. Files it
// saves are user-only. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "core/udialogs.h"
#include "platform/win/forms.h"

namespace cv {

class TPluginTestForm;

class Tfrmdata {
 public:
  // import_view: "Load from file" shown and "OK" asks first; else "Save to
  // file" shown. Opening the dialog deletes the earlier local export's
  // leftover exportdata.dat files.
  Tfrmdata(TPluginTestForm* tab_form, bool import_view);
  ~Tfrmdata();
  Tfrmdata(const Tfrmdata&) = delete;
  Tfrmdata& operator=(const Tfrmdata&) = delete;
  // The first data dialog on the screen (shown), else null.
  static Tfrmdata* FirstShown();
  // The cloud-drive panel (kept hidden): drive save and load follow the
  // file button shown, login and logout the account label.
  void SetCloudButtons(bool enable);
  win::TControl& AccountLabel() { return *account_; }
  win::TControl* CloudButton(std::u16string_view name) { return form_->Find(name); }
  win::TForm& Form() { return *form_; }
  win::TControl& Memo() { return *memo_; }
  int ShowModal();
  void LoadFromFile();
  void SaveToFile();
  // The import view's question before "OK" closes (empty text: refused).
  std::u16string ImportQuestion() const;

 private:
  void OkClick();
  TPluginTestForm* tab_form_;
  bool import_view_;
  std::unique_ptr<Tfrmmodal> form_;
  win::TControl* memo_ = nullptr;
  win::TControl* account_ = nullptr;
};

}  // namespace cv
