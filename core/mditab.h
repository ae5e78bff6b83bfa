// TMDITab: the tab strip of a tab form, one owner-drawn tab per browser
// page. It keeps a record per tab (the page, its full caption), shows the
// fitted caption (".." when cut), the download percentage of a page loading
// in the background, the selected tab with "*" or in bold or its highlight
// colour, pages with auto refresh in italics; it switches pages, closes a
// page from its close glyph, a middle click or a double click, reorders tabs
// by dragging, tells the form about clicks on a tab's icon and right clicks,
// and opens dropped links. What it paints goes to its window's draw list.
// The tab form owns it; main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

namespace cv {

class Tfrmwb;
class TPluginTestForm;
class TOleDrop;

// The colour "none" and the system button face colour.
constexpr win::COLORREF clNone = 0x1FFFFFFF;
constexpr win::COLORREF clBtnFace = 0xFF00000F;

struct TFormData {
  Tfrmwb* page = nullptr;
  std::u16string caption;  // the whole caption, also the tab's hint
  bool background = false;
  bool flag = true;
  int number = -1;
};

enum TTabMouseUpType { tmtIcon, tmtOther };

class TMDITab {
 public:
  explicit TMDITab(TPluginTestForm* form);
  ~TMDITab();
  TMDITab(const TMDITab&) = delete;
  TMDITab& operator=(const TMDITab&) = delete;

  // Makes the strip's window (class "TMDITab") in the form's window.
  void CreateWnd(win::HWND parent);
  win::HWND Handle() const { return handle_; }

  void AddPageTab(Tfrmwb* page, bool flag = true, bool background = false, int number = -1);
  // Closes the page of a tab (nothing while the form holds fewer than two
  // pages).
  void ClosePageTab(int index);
  // The pages' close handler: the page's own handler, then the current page
  // is shown and the tab goes.
  void PageClosed(Tfrmwb* sender);
  void RefreshPageTab(Tfrmwb* page);
  void RefreshAllTabs();
  void SelectPageTab(Tfrmwb* page);
  int PageTabCount() const { return static_cast<int>(Pages.size()); }
  // An index outside the tabs raises std::out_of_range (it read past the
  // records); so do Page and Caption.
  const TFormData& PageAt(int index) const { return Pages.at(static_cast<size_t>(index)); }
  // The tab under a point of the strip's client area, -1 for none.
  int HitTest(win::POINT point) const;
  void SetBold(bool bold);
  void SetColors(win::COLORREF strip, win::COLORREF text);
  // Gives every page its own close handler back and forgets the tabs.
  void ReleasePages();
  // A dropped link or Internet shortcut: into the page of the tab under the
  // point, else into a new page.
  void DropUrl(TOleDrop& drop, win::POINT screen_point);
  // The caption as it fits a tab (with ".." when cut).
  std::u16string FitTabCaption(std::u16string_view text) const;
  // The tab's rectangle in the strip's client area.
  win::RECT ItemRect(int index) const;
  int TabIndex() const { return selected_; }
  // The user picks a tab.
  void SetTabIndex(int index);
  // Draws every tab on the strip's draw list.
  void Paint();

  // The form's short names.
  int Count() const { return PageTabCount(); }
  Tfrmwb* Page(int index) const { return Pages.at(static_cast<size_t>(index)).page; }
  Tfrmwb* Selected() const { return selected_ >= 0 ? Page(selected_) : nullptr; }
  // The tab's text as shown (fitted).
  std::u16string Caption(int index) const { return texts_.at(static_cast<size_t>(index)); }

  int TabWidth = 155;
  int TabHeight = 23;
  bool DragEnabled = true;
  win::COLORREF Color = clBtnFace;
  win::COLORREF TextColor = clNone;
  win::COLORREF HighlightColor = clNone;
  bool Bold = false;
  std::u16string Hint;
  // Where the close glyph's image comes from (index 0 of the toolbar list).
  static constexpr int kCloseGlyph = 0;

  // Each event names the strip that raised it first.
  std::function<void(TMDITab* sender, TTabMouseUpType type, Tfrmwb* page, int x, int y)> OnTabMouseUp;
  std::function<void(TMDITab* sender)> OnCloseClick;
  std::function<void(TMDITab* sender, bool added, bool deleted)> OnAddDelete;
  // Kept for the form's settings; the strip itself never reads them.
  std::function<int(TMDITab* sender, int tab)> OnGetImageIndex;
  bool ShowOnChange = false;
  std::function<void()> OnChange;
  std::function<void(int button, int x, int y)> OnMouseDown;

 private:
  win::LRESULT WndProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  int IndexOf(const Tfrmwb* page) const;
  void Change();
  void MouseDown(int button, int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(int button, int x, int y);
  void DoubleClick(int x, int y);
  bool DragOver(int x, int y) const;
  void DragDrop(int x, int y);
  void DeleteTab(int index);

  TPluginTestForm* form_;
  win::HWND handle_ = 0;
  std::vector<TFormData> Pages;
  std::vector<std::u16string> texts_;  // the tabs' fitted texts
  std::vector<std::function<void(Tfrmwb*)>> SavedCloseHandlers;
  int selected_ = -1;
  int first_visible_ = 0;  // tabs scrolled out on the left
  int PressedTab = -1;
  bool DragArmed = false;
  bool dragging_ = false;
  int PressX = 0, PressY = 0;
  bool skip_erase_ = false;
};

}  // namespace cv
