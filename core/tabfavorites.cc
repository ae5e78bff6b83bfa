// The tab form's favourites drop-down and its add entry.
#include <algorithm>

#include "core/favmenu.h"
#include "core/test.h"
#include "core/uconfig.h"
#include "core/udialogs.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "platform/win/browser.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

// Made at the first click on the favourites button and kept for the later ones. menu is given the
// address of popup, so both belong to one object that stays where it was made.
struct TFavoritesState {
  TFavoritesMenu menu;
  TControl popup{u"PopupMenu", u"TBXPopupMenu1", nullptr};
};

// Static, so one flag serves the tab forms of the process. It is true just while the popup runs.
bool TPluginTestForm::FavoritesPopupOpen = false;

namespace {

constexpr UINT kWmCommand = 0x0111;
constexpr UINT kAddToFavoritesCommand = 2261;

// A tab, CR or LF counts, a blank (0x20) does not.
bool HasControlCharacter(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

// The first limit characters of a text; a cut that would leave half of a
// surrogate pair in a file name (a broken character) leaves out the pair.
std::u16string CutText(std::u16string_view text, size_t limit) {
  if (text.size() <= limit) return std::u16string(text);
  // With limit 60 and text[59] the first half of a pair, 59 units are kept.
  if (limit > 0 && text[limit - 1] >= 0xD800 && text[limit - 1] <= 0xDBFF) --limit;
  return std::u16string(text.substr(0, limit));
}

}  // namespace

// Null until the drop-down has been opened once.
TFavoritesMenu* TPluginTestForm::FavoritesMenu() { return favorites_ ? &favorites_->menu : nullptr; }

void TPluginTestForm::TBXItem13Click() {
  try {
    if (!favorites_) {
      favorites_ = std::make_shared<TFavoritesState>();
      TFavoritesMenu& m = favorites_->menu;
      m.MainMenu2 = &favorites_->popup;
      m.OwnerWindow = handle_;
      // A stored value outside 0 to 3 goes to the nearer end before the cast: 7 becomes 3, -1
      // becomes 0.
      m.sortordertype = static_cast<Tsortordertype>(std::clamp(config_->c_favsorttype, 0, 3));
      m.OnURLSelected = [this](TControl*, const std::u16string& url) { OpenFavoriteUrl(url); };
      LocalizeOr(u"msg_addfavorite", u"Add Favorites", &m.Localization.AddFavorites);
      LocalizeOr(u"msg_editfavorite", u"Edit Favorites", &m.Localization.OrganizeFavorites);
      LocalizeOr(u"conf_none", u"Empty", &m.Localization.Empty);
    }
    TFavoritesMenu& m = favorites_->menu;
    m.Prepare();
    Tfrmwb* page = CurrentPage();
    m.Webbrowser = page ? &page->wb1() : nullptr;
    if (!favorites_->popup.Controls().empty()) {
      // The first entry is the add entry. It is set after Prepare at each opening, so an entry
      // made since the last one also gets its handler and the current page's state.
      TControl* add = favorites_->popup.Controls()[0].get();
      add->Enabled = page && !page->wb1().LocationURL.empty();
      add->OnClick = [this](TControl*) { AddFavorite(); };
    }
    POINT at{0, 0};
    if (TControl* button = MenuItem(u"TBXItem13")) at = POINT{button->Left, button->Top + button->Height};
    POINT origin{0, 0};
    // Screen point 0,0 in client coordinates is the negated client origin, so subtracting it turns
    // client into screen coordinates: with the client area at 100,50, a point 10,24 becomes
    // 110,74.
    ScreenToClient(handle_, &origin);
    at = POINT{at.x - origin.x, at.y - origin.y};
    FavoritesPopupOpen = true;
    TrackPopupMenu(favorites_->popup, at);
    FavoritesPopupOpen = false;
  } catch (...) {
    FavoritesPopupOpen = false;
  }
}

void TPluginTestForm::OpenFavoriteUrl(const std::u16string& url) {
  if (!url.empty()) {
    OpenUrl(url, u"", 0);
    return;
  }
  ShowMessageBox(handle_, u"Can't find specified URL.", u"Error", MB_OK | MB_ICONERROR);
}

// Takes one of two roads: a loaded web or ftp page goes to the control's own dialog, other
// addresses go to the form's dialog and a shortcut file written here.
void TPluginTestForm::AddFavorite() {
  try {
    Tfrmwb* page = CurrentPage();
    if (!page) return;
    std::u16string title = page->wb1().LocationName, url = page->wb1().LocationURL;
    if (url.empty()) return;
    // A URL with line breaks would add lines (IconFile=...) to the file.
    if (HasControlCharacter(url)) return;
    std::u16string lower = WideLower(url);
    if (page->wb1().Document() &&
        (lower.starts_with(u"http://") || lower.starts_with(u"https://") || lower.starts_with(u"ftp://"))) {
      // The control's own add-to-favourites dialog.
      if (HWND server = FindIEServerWindow(page->Handle())) SendMessageW(server, kWmCommand, kAddToFavoritesCommand, 0);
      if (favorites_) favorites_->menu.Rebuild = true;
      return;
    }
    std::u16string folder = favorites_ ? favorites_->menu.FavoritesPath() : u"";
    if (folder.empty()) SHGetSpecialFolderPathW(CSIDL_FAVORITES, &folder);
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    bool file_url = lower.starts_with(u"file:///");
    std::u16string name = CutText(title, 60);
    if (file_url) {
      std::u16string local = url.substr(8);
      std::replace(local.begin(), local.end(), u'/', u'\\');
      local = UnescapePercent(local);
      size_t slash = local.find_last_of(u'\\');
      std::u16string file = slash == std::u16string::npos ? local : local.substr(slash + 1);
      name = file.empty() ? CutText(local, 60) : file;
    }
    Tfrmbookmark dialog(this, handle_);
    dialog.Caption = u"Add Favorites";
    if (Localize(u"msg_add")) dialog.Caption = LocalizedText;
    dialog.Title->Caption = RemoveInvalidFileNameChars(name);
    dialog.Url->Caption = url;
    // Held weakly, so the token tells whether the form still exists without keeping it alive. It
    // must be taken before the dialog runs.
    std::weak_ptr<void> life = LifeToken();
    if (ShowModalDialog(this, &dialog) != IDOK) return;
    if (life.expired()) return;  // the tab was closed while the dialog was open
    // Both fields could be edited in the dialog, so name and address are cleaned and checked
    // again.
    name = RemoveInvalidFileNameChars(TrimW(dialog.Title->Caption));
    std::u16string target = TrimW(dialog.Url->Caption);
    if (name.empty() || HasControlCharacter(target)) return;
    auto write = [&](bool overwrite) {
      if (file_url) {
        // The minimum keeps substr in range when the edited address is shorter than 8 characters:
        // the path is then empty and nothing is thrown.
        std::u16string local = target.substr(std::min<size_t>(8, target.size()));
        std::replace(local.begin(), local.end(), u'/', u'\\');
        return CreateShortcutIfMissing(folder, name, UnescapePercent(local), overwrite);
      }
      return CreateInternetShortcut(folder, u"", name, target, u"", overwrite);
    };
    // The first try never overwrites; a true answer means the name is taken, and only a Yes leads
    // to the second write.
    if (write(false)) {
      std::u16string exists;
      LocalizeOr(u"msg_bookmarkexist", u"Bookmark already exists.", &exists);
      if (ShowMessageBox(handle_, name + u"\r\n" + exists + u"\r\n\r\nDo you want to overwrite?", u"Confirm",
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
      write(true);
    }
    if (favorites_) favorites_->menu.Rebuild = true;
    ShowMessageBox(handle_, u"Favorites added.", u"information", MB_OK);
  } catch (const EShortcutWriteError& e) {
    ShowMessageBox(handle_, AnsiToWide(e.what()), u"Error", MB_ICONERROR);
  } catch (...) {
  }
}

}  // namespace cv
