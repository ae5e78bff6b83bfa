// The tab form's menu entries beyond those that reach the page: browsing
// (back, forward, refresh, stop, blank, tabs, zoom, allow right click), the
// address bar, and the entries that work on the page and the program data.
#include <algorithm>
#include <cmath>

#include "core/test.h"
#include "core/uconfig.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "platform/win/browser.h"
#include "platform/win/forms.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {
constexpr LONG kToolbarHeight = 26;
}  // namespace

void TPluginTestForm::BindMoreCommands() {
  auto bind = [this](const char16_t* name, std::function<void()> handler) {
    if (TControl* c = toolbar_->Find(name)) c->OnClick = [handler](TControl*) { handler(); };
  };
  bind(u"TBSubmenuItem1", [this] { TBSubmenuItem1Click(); });
  bind(u"TBXItem50", [this] { TBSubmenuItem1Click(); });
  bind(u"TBSubmenuItem3", [this] { TBSubmenuItem3Click(); });
  bind(u"TBXItem49", [this] { TBSubmenuItem3Click(); });
  bind(u"TBItem5", [this] { TBItem5Click(); });
  bind(u"TBXItem73", [this] { TBItem5Click(); });
  bind(u"TBXItem53", [this] {
    try {
      CurrentPage()->wb1().Stop();
    } catch (...) {
    }
  });
  bind(u"TBItem4", [this] { TBItem4Click(); });
  bind(u"TBItem16", [this] { TBItem16Click(); });
  bind(u"TBItem3", [this] { TBItem3Click(); });
  bind(u"TBItem22", [this] {
    if (!IEAddress1.Text.empty()) OpenUrl(IEAddress1.Text, u"", 0);
  });
  bind(u"TBXItem74", [this] { TBXItem74Click(); });
  bind(u"TBXItem68", [this] { TBXItem74Click(); });
  bind(u"TBXItem10", [this] { AllowRightClickClick(); });
  bind(u"TBXItem9", [this] { ImprovedAllowClickClick(); });
  bind(u"TBXItem63", [this] { ZoomClick(0); });
  bind(u"TBXItem62", [this] { ZoomClick(1); });
}

// Back and Forward disable themselves until the page says it can travel.
void TPluginTestForm::TBSubmenuItem1Click() { TravelClick(false); }
void TPluginTestForm::TBSubmenuItem3Click() { TravelClick(true); }

void TPluginTestForm::TravelClick(bool forward) {
  try {
    if (TControl* item = MenuItem(forward ? u"TBSubmenuItem3" : u"TBSubmenuItem1")) item->Enabled = false;
    (forward ? ForwardEnabled : BackEnabled) = false;
    if (forward) CurrentPage()->wb1().GoForward();
    else CurrentPage()->wb1().GoBack();
  } catch (...) {
  }
}

void TPluginTestForm::TBItem5Click() {
  try {
    WebBrowser& b = CurrentPage()->wb1();
    if (b.Document()) b.Refresh();
    else if (!b.LocationURL.empty()) b.Navigate(b.LocationURL);
  } catch (...) {
  }
}

void TPluginTestForm::TBItem4Click() {
  try {
    WebBrowser& b = CurrentPage()->wb1();
    b.Navigate(u"about:blank");
    DWORD start = GetTickCount();
    while (b.ReadyState != 4 && GetTickCount() - start < 300) PumpPendingMessages();
  } catch (...) {
  }
}

void TPluginTestForm::TBItem16Click() {
  try {
    if (PageCount() < 2) return;
    Tfrmwb* page = CurrentPage();
    SetRedraw(standalone_ ? page->Handle() : handle_, true, false);
    page->RememberClosedPage();
    page->Close();
    if (!standalone_) SetRedraw(handle_, false, false);
    RedrawWindow(CurrentPage()->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
    tabs_.Paint();
  } catch (...) {
  }
}

void TPluginTestForm::TBXItem74Click() {
  try {
    if (ToolbarVisible) {
      SetFocus(IEAddress1.EditHandle());
      return;
    }
    HWND focused = GetFocus();
    TForm dialog(u"frmaddress");
    dialog.Caption = u"frmaddress";
    TControl* address = AddControl(&dialog, u"ComboBox", u"IEAddress1");
    address->Caption = CurrentPage()->wb1().LocationURL;
    RECT window{};
    GetWindowRect(handle_, &window);
    LONG width = window.right - window.left;
    LONG w = std::min<LONG>(width, std::max<LONG>(700, std::lround(width * 0.7)));
    dialog.Width = w;
    dialog.Left = window.left + (width - w) / 2;
    dialog.Top = window.top + kToolbarHeight;
    auto disabled = DisableProcessWindows(handle_, 0);
    int result = dialog.ShowModal();
    EnableProcessWindows(handle_, 0);
    if (focused && IsWindow(focused)) SetFocus(focused);
    if (result == IDOK && !address->Caption.empty()) OpenUrl(address->Caption, u"", 0);
  } catch (...) {
  }
}

}  // namespace cv
