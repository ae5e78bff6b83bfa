#include "core/ufrmdata.h"

#include <vector>

#include "core/test.h"
#include "core/uconfig.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/utransferdata.h"
#include "platform/win/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"

using namespace win;

namespace cv {

namespace {
std::vector<Tfrmdata*>& Live() {
  static std::vector<Tfrmdata*> live;
  return live;
}
}  // namespace

Tfrmdata* Tfrmdata::FirstShown() {
  for (Tfrmdata* d : Live())
    if (d->form_->Visible) return d;
  return nullptr;
}

Tfrmdata::~Tfrmdata() { std::erase(Live(), this); }

void Tfrmdata::SetCloudButtons(bool enable) {
  bool save_shown = form_->Find(u"SaveToFile")->Visible, load_shown = form_->Find(u"LoadFromFile")->Visible;
  form_->Find(u"DriveSave")->Enabled = enable && save_shown;
  form_->Find(u"DriveLoad")->Enabled = enable && load_shown;
  form_->Find(u"Logout")->Enabled = enable && !account_->Caption.empty();
  form_->Find(u"Login")->Enabled = enable && account_->Caption.empty();
}

Tfrmdata::Tfrmdata(TPluginTestForm* tab_form, bool import_view)
    : tab_form_(tab_form), import_view_(import_view), form_(std::make_unique<Tfrmmodal>(tab_form, u"frmdata", tab_form->Handle())) {
  form_->Width = 541;
  form_->Height = 225;
  memo_ = AddControl(form_.get(), u"Memo", u"Memo1");
  TControl* ok = AddControl(form_.get(), u"Button", u"BitBtn1");
  TControl* cancel = AddControl(form_.get(), u"Button", u"BitBtn2");
  TControl* load = AddControl(form_.get(), u"Button", u"LoadFromFile");
  TControl* save = AddControl(form_.get(), u"Button", u"SaveToFile");
  tab_form_->LocalizeOr(u"msg_ok", u"OK", &ok->Caption);
  tab_form_->LocalizeOr(u"msg_cancel", u"Cancel", &cancel->Caption);
  tab_form_->LocalizeOr(u"msg_loadfromfile", u"Load from file", &load->Caption);
  tab_form_->LocalizeOr(u"msg_savetofile", u"Save to file", &save->Caption);
  cancel->ModalResult = IDCANCEL;
  load->Visible = import_view;
  save->Visible = !import_view;
  ok->OnClick = [this](TControl*) { OkClick(); };
  // The cloud-drive panel stays hidden in this form of the dialog.
  TControl* cloud = AddControl(form_.get(), u"Panel", u"CloudPanel");
  cloud->Visible = false;
  for (const char16_t* name : {u"DriveSave", u"DriveLoad", u"Login", u"Logout"}) AddControl(cloud, u"Button", name);
  account_ = AddControl(cloud, u"Label", u"AccountLabel");
  account_->Caption = tab_form_->Config().CloudAccount;
  SetCloudButtons(true);
  Live().push_back(this);
  load->OnClick = [this](TControl*) { LoadFromFile(); };
  save->OnClick = [this](TControl*) { SaveToFile(); };
}

// Over the tab form like every dialog: the host stays disabled meanwhile.
int Tfrmdata::ShowModal() {
  // The earlier local export left its text here. A root too near a drive's
  // top has no folder two levels above it, and nothing is deleted there.
  std::u16string root = tab_form_->GetRootDir();
  std::u16string up_one = ParentFolder(root), up_two = ParentFolder(up_one);
  if (up_one != root && up_two != up_one) DeleteFileW(up_two + u"exportdata.dat");
  DeleteFileW(root + u"corvessa\\exportdata.dat");
  return ShowModalDialog(tab_form_, form_.get());
}

std::u16string Tfrmdata::ImportQuestion() const {
  std::u16string reopen;
  if (!tab_form_->LocalizeOr(u"msg_reopenapply", u"", &reopen))
    reopen = u"If you reopen " + tab_form_->ProductTitle + u", will be applied.";
  // The closing sentence names the program itself; only the reopen sentence
  // takes the product's (possibly localised) name.
  std::u16string text = u"All current data will be overwritten.\r\nAfter import program data, " +
                        std::u16string(kProductTitle) + u" will be closed automatically.\r\n" + reopen +
                        u"\r\n\r\n";
  // Programs the container starts later come from these values: a text from
  // elsewhere that sets c_externalbrowser to a program of its choosing (under
  // a menu name it sets too) would have it run on the next external-browser
  // command without the user ever seeing it. Only such a text gets the lines.
  auto paths = Ttransferdata::ProgramPathsIn(WideToUtf8(memo_->Caption));
  if (!paths.empty()) {
    text += u"The imported data sets these programs:\r\n";
    for (const auto& [name, value] : paths) text += name + u" = " + value + u"\r\n";
    text += u"\r\n";
  }
  return text + u"Do you want to continue?";
}

void Tfrmdata::OkClick() {
  if (!import_view_) {
    form_->ModalResult = IDOK;
    return;
  }
  if (TrimW(memo_->Caption).empty()) {
    ShowMessageBox(form_->Handle(), tab_form_->NoInputText, u"Error", MB_OK | MB_ICONERROR);
    return;
  }
  if (ShowMessageBox(form_->Handle(), ImportQuestion(), u"Confirm", MB_YESNO | MB_ICONQUESTION) == IDYES)
    form_->ModalResult = IDOK;
}

void Tfrmdata::LoadFromFile() {
  std::u16string path = tab_form_->Config().ReadString(u"c_lastdir", u"");
  if (!GetOpenFileNameW(form_->Handle(), u"Text files (*.txt)|*.TXT|All file (*.*)|*.*", &path)) return;
  tab_form_->Config().WriteString(u"c_lastdir", ParentFolder(path));
  std::string bytes;
  if (ReadFileBytes(path, &bytes)) memo_->Caption = DecodeTextFile(bytes);
}

void Tfrmdata::SaveToFile() {
  std::u16string path = tab_form_->Config().ReadString(u"c_lastdir", u"");
  if (!GetSaveFileNameW(form_->Handle(), u"Text files (*.txt)|*.TXT|All file (*.*)|*.*", &path)) return;
  path = AnsiToWide(WideToAnsi(path));
  if (!WideLower(path).ends_with(u".txt")) path += u".txt";
  // The text holds the whole program state, stored logins included. A file
  // that cannot be written (a folder of that name, a full disk) is an error,
  // never "Saved".
  if (!WritePrivateFileBytes(path, EncodeTextFile(memo_->Caption))) {
    ShowMessageBox(form_->Handle(), u"Cannot create file \"" + path + u"\"", u"Error", MB_OK | MB_ICONERROR);
    return;
  }
  tab_form_->Config().WriteString(u"c_lastdir", ParentFolder(path));
  MessageBoxW(form_->Handle(), u"Saved", u"information", MB_OK);
}

}  // namespace cv
