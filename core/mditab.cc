/*
 * Turns the strip window's mouse messages into selecting, closing and reordering tabs, and redraws
 * the strip from its records after a change. Pages, texts_ and SavedCloseHandlers are parallel
 * lists: an index means the same tab in them, so code that adds, moves or removes a tab has to
 * touch the three together. Closing runs in a circle: ClosePageTab asks the page to close, the
 * OnClose hook set by AddPageTab leads to PageClosed, and that removes the tab through DeleteTab.
 * A left press stores its place, which later moves and releases read to tell a click from a drag.
 */
#include "core/mditab.h"

#include <algorithm>
#include <cstdlib>

#include "core/test.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/uoledragdrop.h"
#include "platform/win/draw.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {

constexpr int kClickSlop = 10;  // pixels a press may move and still be a click

// The int16_t cast keeps the sign: a packed 0xFFFB is -5, left of the window, and not 65531.
int X(LPARAM l) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(l))); }
int Y(LPARAM l) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(l))); }

// Drops the last character; a surrogate pair goes whole.
void DropLastCharacter(std::u16string& text) {
  if (text.empty()) return;
  bool low = text.back() >= 0xDC00 && text.back() <= 0xDFFF;
  text.pop_back();
  if (low && !text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
}

}  // namespace

TMDITab::TMDITab(TPluginTestForm* form) : form_(form) {}

TMDITab::~TMDITab() {
  if (handle_ && IsWindow(handle_)) {
    ClearDrawList(handle_);
    DestroyWindow(handle_);
  }
}

void TMDITab::CreateWnd(HWND parent) {
  // The static registers the class once in the process, for the first strip's window; later strips
  // skip it.
  static bool registered = RegisterClassW(u"TMDITab", nullptr);
  (void)registered;
  RECT r{};
  GetClientRect(parent, &r);
  handle_ = CreateWindowExW(0, u"TMDITab", u"", WS_CHILD | WS_VISIBLE, 0, 0, r.right, TabHeight, parent);
  SetWindowProc(handle_, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WndProc(h, m, w, l); });
}

LRESULT TMDITab::WndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  try {
    switch (m) {
      case WM_ERASEBKGND:
        // One-shot: Change sets the flag, and the next erase is answered with 1, meaning done, so
        // the old picture stays until the new one covers it.
        if (skip_erase_) {
          skip_erase_ = false;
          return 1;
        }
        break;
      case WM_LBUTTONDOWN: {
        // The control's own handling first: a press selects the tab.
        int i = HitTest(POINT{X(l), Y(l)});
        if (i >= 0 && i != selected_) SetTabIndex(i);
        // Comes after the selection, so OnMouseDown handlers already find the pressed tab
        // selected.
        MouseDown(1, X(l), Y(l));
        return 0;
      }
      case WM_RBUTTONDOWN: MouseDown(2, X(l), Y(l)); return 0;
      case WM_MBUTTONDOWN: MouseDown(3, X(l), Y(l)); return 0;
      case WM_MOUSEMOVE: MouseMove(X(l), Y(l)); return 0;
      case WM_LBUTTONUP: MouseUp(1, X(l), Y(l)); return 0;
      case WM_RBUTTONUP: MouseUp(2, X(l), Y(l)); return 0;
      case WM_MBUTTONUP: MouseUp(3, X(l), Y(l)); return 0;
      case WM_LBUTTONDBLCLK: DoubleClick(X(l), Y(l)); return 0;
      default: break;
    }
  } catch (...) {
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

int TMDITab::IndexOf(const Tfrmwb* page) const {
  for (size_t i = 0; i < Pages.size(); ++i)
    if (Pages[i].page == page) return static_cast<int>(i);
  return -1;
}

RECT TMDITab::ItemRect(int index) const {
  // Tabs scrolled out get a negative left edge, which SelectPageTab tests for. With TabWidth 155
  // and first_visible_ 1, tab 3 spans 310 to 465.
  int left = (index - first_visible_) * TabWidth;
  return RECT{left, 0, left + TabWidth, TabHeight};
}

int TMDITab::HitTest(POINT point) const {
  if (point.y < 0 || point.y >= TabHeight) return -1;
  for (int i = first_visible_; i < PageTabCount(); ++i) {
    RECT r = ItemRect(i);
    if (point.x >= r.left && point.x < r.right) return i;
  }
  return -1;
}

std::u16string TMDITab::FitTabCaption(std::u16string_view text) const {
  // The selected tab may be drawn with a leading "*": leave room for it.
  std::u16string measured = Bold ? std::u16string(text) : u"*" + std::u16string(text);
  // At 7 pixels a character and TabWidth 155 the limit is 129. Eighteen letters and the star take
  // 133, so the loop cuts to 115, the room beside the dots: the star and 15 letters, 112 pixels.
  if (TCanvas::TextWidth(measured) > TabWidth - 26) {
    LONG dots = TCanvas::TextWidth(u"..");
    while (!measured.empty() && TCanvas::TextWidth(measured) > TabWidth - dots - 26) DropLastCharacter(measured);
    measured += u"..";
  }
  // Without Bold this takes off the star added for measuring. In a tab too narrow for text the
  // star is already cut, and a dot goes instead, leaving one.
  return Bold ? measured : measured.substr(1);
}

void TMDITab::AddPageTab(Tfrmwb* page, bool flag, bool background, int number) {
  // A page gets one tab: a second record would save this strip's own hook as the page's handler.
  if (!page || IndexOf(page) >= 0) return;
  SavedCloseHandlers.push_back(page->OnClose);
  page->OnClose = [this](Tfrmwb* sender) { PageClosed(sender); };
  Pages.push_back(TFormData{page, page->Title, background, flag, number});
  texts_.push_back(FitTabCaption(page->Title));
  if (OnAddDelete) OnAddDelete(this, true, false);
  if (!background) {
    // Set directly, without Change, so no page windows are swapped here; the form needs a current
    // page by now.
    selected_ = PageTabCount() - 1;
    form_->CurrentPage()->ShowPage();
  }
  Paint();
  if (OnChange) OnChange();
}

void TMDITab::SetTabIndex(int index) {
  if (index < 0 || index >= PageTabCount() || index == selected_) return;
  selected_ = index;
  Change();
}

// Swaps the pages with the form's drawing switched off, so the steps in between don't show.
// ShowPage comes last, when the page is in front and laid out.
void TMDITab::Change() {
  if (selected_ >= 0 && Page(selected_)) {
    Tfrmwb* page = Page(selected_);
    HWND form = form_->Handle();
    SendMessageW(form, WM_SETREDRAW, FALSE, 0);
    form_->BringPageToFront(page);
    form_->LayoutPages();
    ShowWindow(page->Handle(), SW_SHOW);
    for (const TFormData& d : Pages)
      if (d.page != page) ShowWindow(d.page->Handle(), SW_HIDE);
    SendMessageW(form, WM_SETREDRAW, TRUE, 0);
    // WM_SETREDRAW with TRUE repaints nothing by itself, so the page and its child windows are
    // invalidated here.
    RedrawWindow(page->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    skip_erase_ = true;
    Paint();
    page->ShowPage();
  }
  if (OnChange) OnChange();
}

void TMDITab::SelectPageTab(Tfrmwb* page) {
  int i = IndexOf(page);
  if (i < 0) return;
  Pages[static_cast<size_t>(i)].background = false;
  selected_ = i;
  // The selected tab comes into view when the strip holds more than fit.
  RECT r = ItemRect(i), client{};
  GetClientRect(handle_, &client);
  // With a client width of 400 and TabWidth 155, two whole tabs fit; selecting tab 4 sets
  // first_visible_ to 4 + 1 - 2 = 3, so tabs 3 and 4 show.
  if (r.left < 0) first_visible_ = i;
  else if (r.right > client.right && client.right > 0)
    first_visible_ = std::max(0, i + 1 - static_cast<int>(client.right / std::max(1, TabWidth)));
  Paint();
  if (OnChange) OnChange();
}

void TMDITab::RefreshPageTab(Tfrmwb* page) {
  try {
    int i = IndexOf(page);
    if (i < 0) return;
    std::u16string caption = page->Title;
    // Progress 40 puts "[40%]" before the title. It is added before fitting, so it takes room from
    // the title.
    if (page->BackgroundProgress > 0)
      caption = FormatText(u"[%d%%]", {AsciiToWide(std::to_string(page->BackgroundProgress))}) + caption;
    Pages[static_cast<size_t>(i)].caption = caption;
    texts_[static_cast<size_t>(i)] = FitTabCaption(caption);
    Paint();
    if (OnChange) OnChange();
  } catch (...) {
  }
}

// texts_ holds captions fitted to an earlier TabWidth and Bold; run this after changing either. It
// takes the plain titles, so a percentage is gone until RefreshPageTab next runs for that page.
void TMDITab::RefreshAllTabs() {
  for (size_t i = 0; i < Pages.size(); ++i) {
    Pages[i].caption = Pages[i].page->Title;
    texts_[i] = FitTabCaption(Pages[i].caption);
  }
  Paint();
}

void TMDITab::SetBold(bool bold) {
  Bold = bold;
  RefreshAllTabs();
}

void TMDITab::SetColors(COLORREF strip, COLORREF text) {
  Color = strip;
  TextColor = text;
  Paint();
}

void TMDITab::ClosePageTab(int index) {
  if (form_->PageCount() < 2 || index < 0 || index >= PageTabCount()) return;
  Tfrmwb* page = Page(index);
  // In StandaloneMode just the closing page's window is frozen, and it isn't thawed here.
  // Otherwise the form is frozen, and the block below thaws it even when closing threw.
  HWND frozen = StandaloneMode ? page->Handle() : form_->Handle();
  SendMessageW(frozen, WM_SETREDRAW, FALSE, 0);
  try {
    page->RememberClosedPage();
    page->Close();
  } catch (...) {
  }
  if (!StandaloneMode) {
    try {
      SendMessageW(form_->Handle(), WM_SETREDRAW, TRUE, 0);
      if (Tfrmwb* now = form_->CurrentPage())
        RedrawWindow(now->Handle(), nullptr, nullptr, RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
      Paint();
    } catch (...) {
    }
  }
}

void TMDITab::PageClosed(Tfrmwb* sender) {
  int i = IndexOf(sender);
  if (i < 0) return;
  // The handler is copied out of the list, so the call stays valid even if it changes
  // SavedCloseHandlers.
  if (auto saved = SavedCloseHandlers[static_cast<size_t>(i)]) saved(sender);
  // The closing page no longer counts: the page shown before it comes back.
  form_->CurrentPage()->ShowPage();
  // The handler and ShowPage may have changed the tabs, so the index is looked up again.
  i = IndexOf(sender);
  if (i < 0) return;
  DeleteTab(i);
  if (OnAddDelete) OnAddDelete(this, false, true);
}

void TMDITab::DeleteTab(int index) {
  Pages.erase(Pages.begin() + index);
  texts_.erase(texts_.begin() + index);
  SavedCloseHandlers.erase(SavedCloseHandlers.begin() + index);
  // Closing tab 1 while tab 2 is selected makes the selection 1, the same page. Closing the
  // selected tab leaves none selected.
  if (index == selected_) selected_ = -1;
  else if (index < selected_) --selected_;
  if (first_visible_ >= PageTabCount()) first_visible_ = std::max(0, PageTabCount() - 1);
  Paint();
}

// The hooks hold a pointer to this strip, so this must run before the strip goes if its pages live
// on.
void TMDITab::ReleasePages() {
  for (size_t i = 0; i < Pages.size(); ++i) Pages[i].page->OnClose = SavedCloseHandlers[i];
  Pages.clear();
  texts_.clear();
  SavedCloseHandlers.clear();
  selected_ = -1;
}

void TMDITab::Paint() {
  if (!handle_) return;
  try {
    ClearDrawList(handle_);
    TCanvas canvas(handle_);
    canvas.BrushColor = Color;
    for (int i = first_visible_; i < PageTabCount(); ++i) {
      RECT r = ItemRect(i);
      std::u16string text = texts_[static_cast<size_t>(i)];
      canvas.Bold = false;
      canvas.Italic = Page(i)->AutoRefreshOn();
      canvas.FontColor = TextColor != clNone ? TextColor : 0;
      if (i != selected_) {
        canvas.TextOut(r.left + 6, r.top + 3, text);
        canvas.Draw(r.right - 18, r.top + 2, kCloseGlyph);
        continue;
      }
      // The selected tab is marked by colour, by bold or by both; the star is the fallback when
      // neither is set.
      bool highlighted = HighlightColor != clNone;
      if (highlighted) canvas.FontColor = HighlightColor;
      if (Bold) {
        canvas.Bold = true;
        highlighted = true;
      }
      if (!highlighted) text = u"*" + text;
      canvas.TextOut(r.left + 10, r.top + 4, text);
      canvas.Draw(r.right - 18, r.top + 3, kCloseGlyph);
    }
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE);
  } catch (...) {
  }
}

void TMDITab::MouseDown(int button, int x, int y) {
  PressedTab = HitTest(POINT{x, y});
  // Other buttons change PressedTab but leave the press position of the last left press in place.
  if (button == 1) {
    DragArmed = true;
    PressX = x;
    PressY = y;
  }
  if (OnMouseDown) OnMouseDown(button, x, y);
}

void TMDITab::MouseMove(int x, int y) {
  // Just sideways movement counts: after a press at x 10, x 20 is still a click and x 21 starts a
  // drag.
  if (DragArmed && DragEnabled && std::abs(x - PressX) > kClickSlop) dragging_ = true;
  int i = HitTest(POINT{x, y});
  Hint = i >= 0 ? Pages[static_cast<size_t>(i)].caption : u"";
}

void TMDITab::MouseUp(int button, int x, int y) {
  // PressedTab must still name the tab the drag began on, so this branch returns before the click
  // code overwrites it.
  if (dragging_) {
    // The drag ends where the button is let go.
    dragging_ = false;
    if (button == 1 && DragOver(x, y)) DragDrop(x, y);
    DragArmed = false;
    return;
  }
  DragArmed = false;
  if (button == 3) {
    int i = HitTest(POINT{x, y});
    if (i >= 0) ClosePageTab(i);
    return;
  }
  // For a right click too this measures from the last left press: after one at 167, a right
  // release at 172 counts and one at 215 doesn't.
  if (std::abs(x - PressX) > kClickSlop) return;
  PressedTab = HitTest(POINT{x, y});
  if (PressedTab < 0) return;
  RECT r = ItemRect(PressedTab);
  Tfrmwb* page = Page(PressedTab);
  if (button == 1) {
    // The zone matches where Paint puts the glyph, 18 pixels from the right edge. OnCloseClick is
    // raised even when ClosePageTab then refuses.
    if (x >= r.right - 18 && x <= r.right) {
      if (OnCloseClick) OnCloseClick(this);
      ClosePageTab(PressedTab);
    } else if (x > r.left + 5 && x <= r.left + 21) {
      if (OnTabMouseUp) OnTabMouseUp(this, tmtIcon, page, x, y);
    }
  } else if (button == 2 && PressedTab == selected_) {
    if (OnTabMouseUp) OnTabMouseUp(this, tmtOther, page, x, y);
  }
}

void TMDITab::DoubleClick(int x, int y) {
  int i = HitTest(POINT{x, y});
  if (i < 0) return;
  DragArmed = false;
  ClosePageTab(i);
}

bool TMDITab::DragOver(int x, int y) const {
  int i = HitTest(POINT{x, y});
  return i >= 0 && i != PressedTab;
}

void TMDITab::DragDrop(int x, int y) {
  int to = HitTest(POINT{x, y});
  int from = PressedTab;
  DragArmed = false;
  if (from < 0 || to < 0 || from >= PageTabCount()) return;
  Tfrmwb* selected = Selected();
  auto move = [&](auto& list) {
    // Moving A from 0 to 2 in A, B, C: the erase leaves B, C and the insert gives B, C, A. The
    // target index counts after the erase, so the last place is the list's end.
    auto item = list[static_cast<size_t>(from)];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, item);
  };
  move(Pages);
  move(texts_);
  move(SavedCloseHandlers);
  // The selection follows the page, not the index; with no selection the null page isn't found and
  // -1 stays.
  selected_ = IndexOf(selected);
  Paint();
}

void TMDITab::DropUrl(TOleDrop& drop, POINT screen_point) {
  try {
    std::u16string url;
    if (!DroppedLink(drop, &url)) return;
    POINT local = screen_point;
    ScreenToClient(handle_, &local);
    int i = HitTest(local);
    // Beside the tabs the link gets a page of its own, whatever the count.
    Tfrmwb* page = i >= 0 ? Page(i) : form_->NewPage();
    if (page) page->wb1().Navigate(url);
  } catch (...) {
  }
}

}  // namespace cv
