#include "core/uie_external.h"

#include "core/favmenu.h"
#include "core/test.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "platform/win/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/wintypes.h"

using namespace win;

namespace cv {

namespace {

constexpr const char16_t* kMethods[] = {
    u"AutoCompleteSaveForm",
    u"AddChannel",
    u"AddDesktopComponent",
    u"AddFavorite",
    u"AddSearchProvider",
    u"AddService",
    u"AddToFavoritesBar",
    u"AutoScan",
    u"bubbleEvent",
    u"ContentDiscoveryReset",
    u"ImportExportFavorites",
    u"InPrivateFilteringEnabled",
    u"IsSearchProviderInstalled",
    u"IsServiceInstalled",
    u"IsSubscribed",
    u"msActiveXFilteringEnabled",
    u"msAddSiteMode",
    u"msAddTrackingProtectionList",
    u"msIsSiteMode",
    u"msIsSiteModeFirstRun",
    u"msProvisionNetworks",
    u"msReportSafeUrl",
    u"msSiteModeActivate",
    u"msSiteModeAddButtonStyle",
    u"msSiteModeAddJumpListItem",
    u"msSiteModeAddThumbBarButton",
    u"msSiteModeClearBadge",
    u"msSiteModeClearIconOverlay",
    u"msSiteModeClearJumpList",
    u"msSiteModeCreateJumpList",
    u"msSiteModeRefreshBadge",
    u"msSiteModeSetIconOverlay",
    u"msSiteModeShowButtonStyle",
    u"msSiteModeShowJumpList",
    u"msSiteModeShowThumbBar",
    u"msSiteModeUpdateThumbBarButton",
    u"msTrackingProtectionEnabled",
    u"NavigateAndFind",
    u"raiseEvent",
    u"setContextMenu",
    u"ShowBrowserUI",
};
static_assert(std::size(kMethods) == Texternal::kLastDispId - Texternal::kFirstDispId + 1);

std::u16string TextArg(const std::vector<VARIANT>& args, size_t i) {
  if (i >= args.size()) return std::u16string();
  const auto* text = std::get_if<std::u16string>(&args[i]);
  return text ? *text : std::u16string();
}

bool HasLineBreak(std::u16string_view text) { return text.find_first_of(u"\r\n") != std::u16string_view::npos; }

}  // namespace

const char16_t* Texternal::MethodName(DISPID id) {
  if (id < kFirstDispId || id > kLastDispId) return nullptr;
  return kMethods[id - kFirstDispId];
}

Tfrmwb* Texternal::Page() const {
  std::shared_ptr<Tfrmwb*> alive = page_.lock();
  return alive ? *alive : nullptr;
}

bool WriteFavoriteShortcut(std::u16string_view file, std::u16string_view url) {
  if (HasLineBreak(url)) return false;
  return WriteFileBytes(file, EncodeTextFile(u"[InternetShortcut]\r\nURL=" + std::u16string(url) + u"\r\n"));
}

HRESULT Texternal::Invoke(DISPID id, const std::vector<VARIANT>& args, VARIANT* result) {
  if (!MethodName(id)) return DISP_E_MEMBERNOTFOUND;
  try {
    VARIANT out;
    switch (id) {
      case 212: case 215: case 216: case 219: case 237: out = false; break;
      case 213: case 214: case 220: case 224: case 226: out = int32_t{0}; break;
      case 221: out = int32_t{1}; break;
      case 241: out = VARIANT(); break;  // the shell helper's answer is not passed on
      default: break;
    }
    if (result && out.index() != 0) *result = out;
    if (result && id == 241) *result = VARIANT();
    // A page closed but not yet freed is gone as well: a late call from its
    // scripts opened the add-favourite dialog for a tab no longer shown.
    Tfrmwb* page = Page();
    if (!page || page->Closed) return S_OK;  // the page is gone: nothing to do
    if (id == 204) AddFavorite(page, TextArg(args, 0), TextArg(args, 1));
    if (id == 238) NavigateAndFind(page, TextArg(args, 0), TextArg(args, 2));
  } catch (...) {
  }
  return S_OK;
}

void Texternal::AddFavorite(Tfrmwb* page, const std::u16string& url, const std::u16string& given_title) {
  TPluginTestForm& form = *page->Form();
  if (!form.IsCurrentPage(page)) {
    form.Tabs().SelectPageTab(page);
    SetTimer(form.Handle(), 8, 500, nullptr);
  }
  std::u16string title = given_title;
  if (title.empty()) title = TruncateDisplayText(url, 60);
  title = RemoveInvalidFileNameChars(title);
  if (title.size() > 260) title.resize(260);
  std::u16string path;
  if (!SHGetSpecialFolderPathW(CSIDL_FAVORITES, &path)) return;
  if (DoAddToFavDlgW(form.Handle(), &path, title)) WriteFavoriteShortcut(path, url);
  // Offering the dialog counts as adding, also when the user cancels: the
  // tab form's own menu rebuilds at its next popup (the others follow the
  // folder through their watch).
  if (TFavoritesMenu* menu = form.FavoritesMenu()) menu->Rebuild = true;
}

void Texternal::NavigateAndFind(Tfrmwb* page, const std::u16string& url, const std::u16string& given_target) {
  std::u16string target = given_target.empty() ? u"_top" : given_target;
  WebBrowser* browser = &page->wb1();
  if (!browser->Document()) {
    browser = nullptr;
    std::function<WebBrowser*(WebBrowser*, int)> find = [&](WebBrowser* b, int depth) -> WebBrowser* {
      if (depth >= 32) return nullptr;
      for (const auto& frame : b->Frames()) {
        if (frame->Document()) return frame.get();
        if (WebBrowser* inner = find(frame.get(), depth + 1)) return inner;
      }
      return nullptr;
    };
    browser = find(&page->wb1(), 0);
  }
  if (!browser) return;
  if (SameTextW(target, u"_blank"))
    browser->RaiseNewWindow(url);
  else if (SameTextW(target, u"_self") || SameTextW(target, u"_parent"))
    browser->Navigate(url);
  else
    browser->Top()->Navigate(url);
}

}  // namespace cv
