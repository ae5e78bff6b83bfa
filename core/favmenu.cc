/*
 * Keeps a popup menu in step with a folder tree by pairing each listed file or folder with a
 * control in the menu and a record in Entries, joined by a shared tag; controls that stand for no
 * file carry tag -1. Prepare does nothing until MainMenu2 is set; its first call attaches the
 * watcher and builds the root level, and later calls rebuild only when Rebuild is set. FillFolder
 * reads one level, so ItemClick reads deeper ones as submenus open. Disk changes reach
 * FolderChanged, which edits controls and records together or sets Rebuild to leave the work to
 * the next popup.
 */
#include "core/favmenu.h"

#include <algorithm>

#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/uie_external.h"
#include "platform/win/browser.h"
#include "platform/win/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

using namespace win;

namespace cv {

namespace {

// Raw pointers, not owned: the constructor adds each menu and the destructor takes it out, so
// RebuildAll never meets a dead one.
std::vector<TFavoritesMenu*>& Menus() {
  static std::vector<TFavoritesMenu*> menus;
  return menus;
}

// The default value of a class key, or the fallback when the key is absent, the value is not text,
// or it does not fit the buffer.
std::u16string ClassTypeName(std::u16string_view cls, std::u16string_view fallback) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, cls, KEY_READ, &k) != ERROR_SUCCESS) return std::u16string(fallback);
  std::u16string text(260, u'\0');
  DWORD type = 0, size = static_cast<DWORD>(text.size() * 2);
  bool ok = RegQueryValueExW(k, u"", &type, reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  RegCloseKey(k);
  if (!ok) return std::u16string(fallback);
  // The registry counts bytes, terminator included: "Internet Shortcut" comes back as 36 bytes, so
  // 18 units, and 17 once the trailing null is trimmed.
  text.resize(size / 2);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

// A drive root already ends in a backslash, so "C:\" and "a" give "C:\a" and not a doubled
// separator.
std::u16string Join(const std::u16string& folder, const std::u16string& name) {
  if (!folder.empty() && folder.back() == u'\\') return folder + name;
  return folder + u"\\" + name;
}

std::u16string ParentOf(const std::u16string& path) {
  size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// Trailing backslashes do not count, so "C:\Fav\" matches "C:\Fav"; the limit of 3 keeps the root
// "C:\" whole.
bool SamePath(std::u16string_view a, std::u16string_view b) {
  auto trim = [](std::u16string_view p) {
    while (p.size() > 3 && p.back() == u'\\') p.remove_suffix(1);
    return p;
  };
  return SameTextW(trim(a), trim(b));
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

TFavoritesMenu::TFavoritesMenu() {
  SHGetSpecialFolderPathW(CSIDL_FAVORITES, &favorites_);
  // These names are later compared with SHGetTypeName to tell channels and internet shortcuts from
  // other items.
  ChannelTypeName = ClassTypeName(u"ChannelShortcut", u"Channel Shortcut");
  InternetShortcutTypeName = ClassTypeName(u"InternetShortcut", u"Internet Shortcut");
  Menus().push_back(this);
}

TFavoritesMenu::~TFavoritesMenu() {
  // The watch's handler captures this. It must go first, because favorites_ is declared after
  // Watcher and would otherwise be destroyed before it.
  Watcher.reset();
  auto& m = Menus();
  m.erase(std::remove(m.begin(), m.end(), this), m.end());
}

void TFavoritesMenu::RebuildAll() {
  // Only the flag is set here; each menu does the work in its own Prepare.
  for (TFavoritesMenu* m : Menus()) m->Rebuild = true;
}

void TFavoritesMenu::Prepare() {
  if (!MainMenu2) return;
  if (Built) {
    if (Rebuild) RebuildMenu();
    return;
  }
  if (!Watcher) {
    Watcher = std::make_unique<TShellChangeNotifier>();
    // The root is taken once, when the watch is made, which is why the folder has to be chosen
    // before the first Prepare.
    Watcher->Root = favorites_;
    Watcher->Filter = neFileChange | neFileCreate | neFileDelete | neFileRename | neFolderCreate | neFolderDelete |
                      neFolderRename | neFolderUpdate;
    Watcher->OnChange = [this](TShellEvent e, const std::u16string& a, const std::u16string& b) {
      FolderChanged(e, a, b);
    };
    Watcher->Enabled = true;
    Watcher->WatchDisk();
  }
  Built = true;
  NextTag = 0;
  Entries.clear();
  MainMenu2->Tag = -1;
  MainMenu2->OnClick = [this](TControl* sender) {
    if (OnClick) OnClick(sender);
  };
  AddFixedItems();
  FillFolder(MainMenu2, favorites_);
}

void TFavoritesMenu::RebuildMenu() {
  // NextTag is not reset, so tags and the control names made from them are not reused after a
  // rebuild. The watch stays as it is.
  Rebuild = false;
  Entries.clear();
  while (!MainMenu2->Controls().empty()) MainMenu2->Remove(MainMenu2->Controls().back().get());
  AddFixedItems();
  FillFolder(MainMenu2, favorites_);
}

void TFavoritesMenu::AddFixedItems() {
  auto add = AddControl<TFavItem>(MainMenu2, u"MenuItem", u"favadd");
  add->Caption = Localization.AddFavorites;
  add->Tag = -1;
  // OnAddFavorites is read at the click, so a handler assigned after the menu was built still
  // takes effect.
  add->OnClick = [this](TControl* sender) {
    if (OnAddFavorites)
      OnAddFavorites(sender);
    else
      DefaultAddFavorites();
  };
  auto organize = AddControl<TFavItem>(MainMenu2, u"MenuItem", u"favorganize");
  organize->Caption = Localization.OrganizeFavorites;
  organize->Tag = -1;
  organize->OnClick = [this](TControl*) { OrganizeFavorites(); };
  AddControl<TFavItem>(MainMenu2, u"Separator", u"favseparator")->Tag = -1;
}

void TFavoritesMenu::DefaultAddFavorites() {
  if (!Webbrowser || Webbrowser->LocationURL.empty()) return;
  // The dialog gets the Favorites folder as its starting path and may change it; the shortcut is
  // written to whatever path it leaves there.
  std::u16string path = favorites_;
  std::u16string title = RemoveInvalidFileNameChars(Webbrowser->LocationName);
  if (DoAddToFavDlgW(OwnerWindow, &path, title) && WriteFavoriteShortcut(path, Webbrowser->LocationURL))
    Rebuild = true;
}

std::unique_ptr<TFavoritesMenu::TEntry> TFavoritesMenu::MakeEntry(const std::u16string& folder,
                                                                const std::u16string& name) {
  auto e = std::make_unique<TEntry>();
  e->relative = name;
  e->absolute = Join(folder, name);
  // A channel is a directory on disk but counts as a plain entry, so it opens an address instead
  // of becoming a submenu.
  e->folder = DirectoryExistsW(e->absolute) && SHGetTypeName(e->absolute) != ChannelTypeName;
  uint32_t dos = 0;
  e->time = GetFileDosDateTime(e->absolute, &dos) ? static_cast<int32_t>(dos) : -1;
  return e;
}

std::u16string TFavoritesMenu::ShortName(std::u16string_view name) const {
  // A negative MaxWidth turns shortening off. The dots come on top of the limit: 41 characters at
  // width 40 become 43.
  if (MaxWidth < 0 || name.size() <= static_cast<size_t>(MaxWidth)) return std::u16string(name);
  size_t cut = static_cast<size_t>(MaxWidth);
  // Never half a character: a high surrogate before the cut goes too.
  if (cut > 0 && name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;
  return std::u16string(name.substr(0, cut)) + u"...";
}

// Makes the control and writes its tag into the record, which is what lets EntryOf lead from one
// to the other. The caller must still put the control into the menu and the record into Entries.
std::unique_ptr<TFavItem> TFavoritesMenu::MakeItem(TControl* menu, TEntry& entry) {
  auto item = std::make_unique<TFavItem>(entry.folder ? u"SubmenuItem" : u"MenuItem",
                                         AsciiToWide("fav" + std::to_string(NextTag)), menu);
  item->OnClick = [this](TControl* sender) { ItemClick(sender); };
  item->Tag = NextTag;
  entry.tag = NextTag;
  item->Caption = ShortName(SHGetDisplayName(entry.absolute));
  if (ShowImages) item->ImageIndex = SHGetSmallIconIndex(entry.absolute);
  ++NextTag;
  return item;
}

void TFavoritesMenu::FillFolder(TControl* menu, const std::u16string& folder) {
  std::vector<std::unique_ptr<TEntry>> found;
  std::vector<DirEntry> children = ListDirectoryW(folder);
  // The shell lists a folder by name; the sort below keeps that order for
  // records that compare equal.
  std::sort(children.begin(), children.end(),
            [](const DirEntry& a, const DirEntry& b) { return WideLower(a.name) < WideLower(b.name); });
  for (const DirEntry& child : children) found.push_back(MakeEntry(folder, child.name));
  // The placeholder is disabled and has no record; InsertEntry finds it by the name "favempty", so
  // the two must agree.
  if (found.empty()) {
    auto empty = AddControl<TFavItem>(menu, u"MenuItem", u"favempty");
    empty->Caption = Localization.Empty;
    empty->Enabled = false;
    empty->Tag = -1;
    return;
  }
  // Stable, so records with the same time stay in the name order made above.
  std::stable_sort(found.begin(), found.end(), [this](const std::unique_ptr<TEntry>& a, const std::unique_ptr<TEntry>& b) {
    return CompareFavorites(*a, *b) < 0;
  });
  for (auto& e : found) {
    menu->Adopt(MakeItem(menu, *e));
    Entries.push_back(std::move(e));
  }
}

// Returns exactly -1, 0 or 1; InsertEntry tests for -1, so no other negative number may be
// returned. Folders come first in descending orders too.
int TFavoritesMenu::CompareFavorites(const TEntry& a, const TEntry& b) const {
  if (a.folder != b.folder) return a.folder ? -1 : 1;
  switch (sortordertype) {
    case sotnameasc:
    case sotnamedec: {
      std::u16string x = WideLower(SHGetDisplayName(a.absolute)), y = WideLower(SHGetDisplayName(b.absolute));
      int c = x < y ? -1 : x > y ? 1 : 0;
      return sortordertype == sotnameasc ? c : -c;
    }
    case sottimeasc:
    case sottimedec: {
      // The DOS date sets the sign bit from 2044 on: taken as a signed
      // number such a file sorted as older than any other, even one that
      // cannot be found (-1, which stays first).
      auto when = [](int32_t t) { return t == -1 ? int64_t{-1} : int64_t{static_cast<uint32_t>(t)}; };
      // Years count from 1980 and sit 9 bits up in the high word: 2044 gives 64 << 9 = 0x8000, the
      // sign bit. Newest first puts a missing file last.
      int64_t x = when(a.time), y = when(b.time);
      return sortordertype == sottimeasc ? Sign(x < y ? -1 : x > y ? 1 : 0) : Sign(x > y ? -1 : x < y ? 1 : 0);
    }
  }
  return 0;
}

// The pointer stays good while Entries grows or shrinks, since each record is its own allocation,
// and ends only when that record is erased.
TFavoritesMenu::TEntry* TFavoritesMenu::EntryOf(int32_t tag) {
  if (tag < 0) return nullptr;
  for (auto& e : Entries)
    if (e->tag == tag) return e.get();
  return nullptr;
}

void TFavoritesMenu::ItemClick(TControl* item) {
  try {
    TEntry* e = EntryOf(item->Tag);
    if (!e) return;
    if (!e->folder) {
      std::u16string url = FavoriteUrl(*e);
      if (OnURLSelected)
        OnURLSelected(item, url);
      else if (Webbrowser)
        Webbrowser->Navigate(url);
      return;
    }
    // A single child may be the placeholder or a lone entry; either way the folder is read again.
    // CreateEntry relies on this.
    if (!e->filled || item->Controls().size() == 1) {
      // A refill starts from an empty submenu (its placeholder or entries
      // made by the watch would otherwise stay twice).
      while (!item->Controls().empty()) {
        // Records go before the control, because their tags are read from it. The record e belongs
        // to the submenu itself and survives.
        DropRecords(item->Controls().back().get());
        item->Remove(item->Controls().back().get());
      }
      std::u16string folder = e->absolute;
      e->filled = true;
      FillFolder(item, folder);
    }
  } catch (...) {
  }
}

// The shell's type name picks the reading: a shortcut yields its stored URL, a link such as
// prog.lnk its target, and anything else, such as plain.txt, its own path.
std::u16string TFavoritesMenu::FavoriteUrl(const TEntry& e) {
  std::u16string type = SHGetTypeName(e.absolute);
  TShellLink link;
  if (type == ChannelTypeName) return LoadShellLink(e.absolute, &link) ? SHGetDisplayName(link.target) : u"";
  if (type == InternetShortcutTypeName) return ReadInternetShortcutUrl(e.absolute);
  if (LoadShellLink(e.absolute, &link) && !link.target.empty()) return link.target;
  return e.absolute;
}

void TFavoritesMenu::OrganizeFavorites() {
  // A handler that leaves this false still gets the standard dialog after it.
  bool handled = false;
  if (OnOrganizeFavorite) OnOrganizeFavorite(this, &handled);
  if (handled) return;
  DoOrganizeFavDlg(GetBrowserMajorVersion() < 7 ? u"shdocvw.dll" : u"ieframe.dll", OwnerWindow,
                   WideToAnsi(favorites_));
}

void TFavoritesMenu::DropRecords(TControl* item) {
  for (const auto& child : item->Controls()) DropRecords(child.get());
  if (item->Tag < 0) return;
  int32_t tag = item->Tag;
  Entries.erase(std::remove_if(Entries.begin(), Entries.end(), [tag](const auto& e) { return e->tag == tag; }),
                Entries.end());
}

// Searches depth first through the controls that exist, so items in a submenu not yet opened are
// not found. The outputs are set only on success.
bool TFavoritesMenu::FindEntry(const std::u16string& path, TControl* menu, TControl** parent, size_t* index) {
  const auto& items = menu->Controls();
  for (size_t i = 0; i < items.size(); ++i) {
    TControl* item = items[i].get();
    if (TEntry* e = EntryOf(item->Tag); e && SamePath(e->absolute, path)) {
      *parent = menu;
      *index = i;
      return true;
    }
    if (FindEntry(path, item, parent, index)) return true;
  }
  return false;
}

void TFavoritesMenu::RemoveEntry(const std::u16string& item, bool) {
  TControl* parent = nullptr;
  size_t index = 0;
  if (!FindEntry(item, MainMenu2, &parent, &index)) return;
  // A folder's entries go with it, at every depth.
  TControl* entry = parent->Controls()[index].get();
  DropRecords(entry);
  parent->Remove(entry);
}

void TFavoritesMenu::CreateEntry(const std::u16string& item) {
  // Removing first makes a repeated notice harmless: the item is placed anew instead of appearing
  // twice.
  RemoveEntry(item, false);
  std::u16string parent = ParentOf(item);
  if (SamePath(parent, favorites_)) {
    InsertEntry(MainMenu2, favorites_, item);
    return;
  }
  TControl* menu = nullptr;
  size_t index = 0;
  if (!FindEntry(parent, MainMenu2, &menu, &index)) return;
  TControl* folder = menu->Controls()[index].get();
  // A filled submenu with one child is left alone as well, since ItemClick reads it again when it
  // is next opened.
  TEntry* e = EntryOf(folder->Tag);
  // Unfilled submenus pick the item up when they fill.
  if (e && e->filled && folder->Controls().size() > 1) InsertEntry(folder, parent, item);
}

void TFavoritesMenu::InsertEntry(TControl* menu, const std::u16string& parent, const std::u16string& item) {
  // The empty placeholder gives way wherever it sits, the root included (there
  // it follows the fixed entries), so it never stays beside a real entry.
  for (const auto& c : menu->Controls())
    if (c->Tag == -1 && c->Name() == u"favempty") {
      menu->Remove(c.get());
      // Remove changes the list being walked, so the loop must end here.
      break;
    }
  // The item may be gone again by the time its notice is handled.
  if (!FileExistsW(item) && !DirectoryExistsW(item)) return;
  size_t slash = item.find_last_of(u'\\');
  auto entry = MakeEntry(parent, item.substr(slash + 1));
  size_t at = menu->Controls().size();
  for (size_t i = 0; i < menu->Controls().size(); ++i) {
    TEntry* other = EntryOf(menu->Controls()[i]->Tag);
    if (!other) continue;
    // The new entry goes before the first one that does not sort ahead of it. With a at day 3 and
    // c at day 5, b at day 4 passes a and stops at c, index 1. Controls without a record are
    // skipped, so the fixed entries keep their place at the top.
    if (CompareFavorites(*other, *entry) != -1) {
      at = i;
      break;
    }
  }
  menu->AdoptAt(MakeItem(menu, *entry), at);
  Entries.push_back(std::move(entry));
}

void TFavoritesMenu::FolderChanged(TShellEvent event, const std::u16string& given1, const std::u16string& given2) {
  try {
    // Copies: a path given as an entry's own record text is freed when the
    // change removes that entry, before the change adds it again.
    const std::u16string item1 = given1, item2 = given2;
    // While a rebuild is pending changes can be dropped, as the rebuild reads the folder afresh.
    if (Rebuild || !Built || (item1.empty() && item2.empty()) || item1.empty()) return;
    switch (event) {
      case neFileCreate:
      case neFolderCreate: CreateEntry(item1); break;
      case neFileDelete:
      case neFolderDelete: RemoveEntry(item1, event == neFolderDelete); break;
      case neFileRename:
      case neFolderRename: {
        TControl* menu = nullptr;
        size_t index = 0;
        // An old name without an entry is no obstacle: the new name is still added. An empty new
        // name leaves just the removal.
        if (FindEntry(item1, MainMenu2, &menu, &index)) RemoveEntry(item1, event == neFolderRename);
        if (!item2.empty()) CreateEntry(item2);
        break;
      }
      case neFolderUpdate:
        if (SamePath(item1, favorites_)) {
          Rebuild = true;
        } else {
          // The folder comes back as an unfilled submenu, sorted by its current date, and its
          // contents are read when it is next opened.
          RemoveEntry(item1, true);
          CreateEntry(item1);
        }
        break;
      default: break;
    }
  } catch (...) {
  }
}

}  // namespace cv
