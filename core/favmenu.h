// TFavoritesMenu: the tab form's favourites drop-down, built from the user's
// Favorites folder: folders become submenus filled when first opened,
// shortcuts entries that open their address. Entries are sorted (folders
// first, then by name or by the file's last write), long names shortened,
// and a watch on the folder updates the menu in place. An add entry and an
// organize entry head the menu. Item id lists are file paths here (the
// shell's id lists are not built). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/forms.h"
#include "platform/win/shell.h"

namespace win {
class WebBrowser;
}

namespace cv {

enum Tsortordertype { sotnameasc, sotnamedec, sottimeasc, sottimedec };

struct TLocalization {
  std::u16string AddFavorites = u"Add Favorites";
  std::u16string OrganizeFavorites = u"Organize Favorites";
  std::u16string ImportFavorites = u"Import Favorites";
  std::u16string ExportFavorites = u"Export Favorites";
  std::u16string Empty = u"(Empty)";
};

// A menu entry with the index of its small icon.
class TFavItem : public win::TControl {
 public:
  TFavItem(std::u16string_view kind, std::u16string_view name, win::TControl* parent)
      : win::TControl(kind, name, parent) {}
  int ImageIndex = -1;
  bool IsSubmenu() const { return Kind() == u"SubmenuItem"; }
};

class TFavoritesMenu {
 public:
  struct TEntry {
    int32_t tag = 0;
    std::u16string relative;  // the child's name in its folder
    std::u16string absolute;  // its path
    bool folder = false;
    bool filled = false;
    int32_t time = -1;  // DOS date (high word) and time (low word); -1: no file
  };

  TFavoritesMenu();
  ~TFavoritesMenu();
  TFavoritesMenu(const TFavoritesMenu&) = delete;
  TFavoritesMenu& operator=(const TFavoritesMenu&) = delete;

  // Before every popup: built on the first call, rebuilt when Rebuild is set.
  void Prepare();
  std::u16string FavoritesPath() const { return favorites_; }
  // Another folder in place of the user's Favorites (before the first
  // Prepare).
  void SetFavoritesPath(std::u16string_view folder) { favorites_ = std::u16string(folder); }
  void ItemClick(win::TControl* entry);
  void OrganizeFavorites();
  // The folder watch's handler.
  void FolderChanged(win::TShellEvent event, const std::u16string& item1, const std::u16string& item2);
  // The record of an entry's tag, null for none.
  TEntry* EntryOf(int32_t tag);
  // Every menu of the process rebuilds at its next popup (a favourite was
  // added elsewhere).
  static void RebuildAll();

  win::WebBrowser* Webbrowser = nullptr;
  TLocalization Localization;
  win::TControl* MainMenu2 = nullptr;  // the popup menu to fill (not owned)
  int Menupos = 1;
  int MaxWidth = 40;
  Tsortordertype sortordertype = sottimeasc;
  bool Rebuild = false;
  bool ShowImages = true;
  win::HWND OwnerWindow = 0;
  std::function<void(win::TControl* sender, const std::u16string& url)> OnURLSelected;
  std::function<void(win::TControl* sender)> OnClick;
  std::function<void(TFavoritesMenu* sender, bool* handled)> OnOrganizeFavorite;
  // The Add Favorites entry's handler (the tab form replaces it after every
  // Prepare); by default the page goes to the shell's add-to-favourites
  // dialog.
  std::function<void(win::TControl* sender)> OnAddFavorites;

  std::u16string ChannelTypeName, InternetShortcutTypeName;
  std::vector<std::unique_ptr<TEntry>> Entries;
  int32_t NextTag = 0;
  bool Built = false;
  std::unique_ptr<win::TShellChangeNotifier> Watcher;

  // Exposed for the tests: the order of two records.
  int CompareFavorites(const TEntry& a, const TEntry& b) const;
  // The caption of a name: cut to MaxWidth UTF-16 units (never inside a
  // surrogate pair) with "..." after it.
  std::u16string ShortName(std::u16string_view name) const;

 private:
  void RebuildMenu();
  void AddFixedItems();
  void FillFolder(win::TControl* menu, const std::u16string& folder);
  std::unique_ptr<TEntry> MakeEntry(const std::u16string& folder, const std::u16string& name);
  std::unique_ptr<TFavItem> MakeItem(win::TControl* menu, TEntry& entry);
  std::u16string FavoriteUrl(const TEntry& entry);
  void DefaultAddFavorites();
  // The entry whose record is the item: its menu and index.
  bool FindEntry(const std::u16string& item, win::TControl* menu, win::TControl** parent, size_t* index);
  void RemoveEntry(const std::u16string& item, bool folder);
  void CreateEntry(const std::u16string& item);
  void InsertEntry(win::TControl* menu, const std::u16string& parent, const std::u16string& item);
  void DropRecords(win::TControl* item);
  std::u16string favorites_;
};

}  // namespace cv
