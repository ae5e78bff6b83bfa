#include "core/ieaddress.h"

#include <algorithm>
#include <cstdint>

#include "core/test.h"
#include "core/uoledragdrop.h"
#include "core/uregistry.h"
#include "platform/win/draw.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {

constexpr DWORD SHACF_URLMRU = 0x4, SHACF_USETAB = 0x8, SHACF_URLALL = 0x6,
                SHACF_AUTOSUGGEST_FORCE_ON = 0x10000000, SHACF_AUTOAPPEND_FORCE_OFF = 0x80000000;
constexpr int kHistorySize = 25;
// A style bit the bar sets beside CBS_OWNERDRAWFIXED on top of the combo's
// own; it names no combo style of its own.
constexpr DWORD kComboStyle04 = 0x0004;

int X(LPARAM l) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(l))); }

std::u16string Number(int n) { return AsciiToWide(std::to_string(n)); }

}  // namespace

TCustomIEAddress::TCustomIEAddress() = default;

TCustomIEAddress::~TCustomIEAddress() {
  // The edit part gets its own procedure back.
  if (edit_ && IsWindow(edit_) && edit_former_) SetWindowProc(edit_, edit_former_);
  if (handle_ && IsWindow(handle_)) {
    ClearDrawList(handle_);
    DestroyWindow(handle_);
  }
}

void TCustomIEAddress::CreateWnd(HWND parent) {
  static bool registered = RegisterClassW(u"TIEAddress", nullptr) && RegisterClassW(u"Edit", nullptr);
  (void)registered;
  handle_ = CreateWindowExW(0, u"TIEAddress", u"",
                            WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_OWNERDRAWFIXED | kComboStyle04, 0, 0, Width,
                            Height, parent);
  edit_ = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 3, 3, Width - 6, Height - 6, handle_);
  SetWindowProc(handle_, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WndProc(h, m, w, l); });
  SetWindowProc(edit_, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return EditDefault(h, m, w, l); });
  // The shell's suggestions on the edit part: typed addresses only when the
  // hidden option asks for it, else history and typed addresses.
  AutoCompleteFlags = SHACF_AUTOAPPEND_FORCE_OFF | SHACF_AUTOSUGGEST_FORCE_ON | SHACF_USETAB |
                      (SuggestTypedUrlsOnly ? SHACF_URLMRU : SHACF_URLALL);
  edit_former_ = SetWindowProc(edit_, [this](HWND h, UINT m, WPARAM w, LPARAM l) { return EditWndProc(h, m, w, l); });
  SetBounds(0, 0, Width, Height);
}

void TCustomIEAddress::SetBounds(int left, int top, int width, int height) {
  Width = width;
  Height = height;
  if (handle_) MoveWindow(handle_, left, top, width, height, TRUE);
  if (EditRect.left == -1 && edit_) {
    RECT r{};
    GetWindowRect(edit_, &r);  // relative to the combo
    EditRect = RECT{r.left, r.top, r.right, r.bottom - r.top};
  }
  PlaceEdit();
}

void TCustomIEAddress::PlaceEdit() {
  if (!edit_ || EditRect.left == -1) return;
  // The edit's width is taken in 64 bits: a width at an int's end overflowed.
  int64_t width = int64_t{Width} - GetSystemMetrics(SM_CXHTHUMB) - IconWidth - 10;
  MoveWindow(edit_, IconWidth + 7, EditRect.top, static_cast<int>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX)),
             EditRect.bottom, TRUE);
}

int TCustomIEAddress::GetIconIndex(std::u16string_view text) {
  int index = -1;
  if (OnGetImageIndex) OnGetImageIndex(text, &index);
  return index;
}

void TCustomIEAddress::DrawIcon(int index) {
  if (!handle_ || IconImages.empty()) return;
  ClearDrawList(handle_);
  TCanvas canvas(handle_);
  canvas.FillRect(RECT{EditRect.left, EditRect.top, IconWidth + 7, EditRect.top + EditRect.bottom});
  canvas.Draw(IconLeft, IconTop, index);
}

void TCustomIEAddress::DrawItem(int index, RECT rect, bool selected) {
  bool exists = index >= 0 && index < static_cast<int>(Items.size());
  std::u16string text = exists ? Items[static_cast<size_t>(index)] : std::u16string();
  if (selected && OnListSelected) OnListSelected(index, rect);
  TCanvas canvas(handle_);
  canvas.FillRect(rect);
  if (!exists) return;
  canvas.Draw(rect.left + 3, (rect.top + rect.bottom - 16) / 2, GetIconIndex(text));
  canvas.TextOut(rect.left + 22, rect.top, text);
}

void TCustomIEAddress::SetText(std::u16string_view text) {
  undo_text_ = Text;
  Text = std::u16string(text);
  SetWindowTextW(edit_, Text);
  // Change: the list closes and the icon follows the text.
  DroppedDown = false;
  DrawIcon(GetIconIndex(Text));
}

void TCustomIEAddress::SetDroppedDown(bool open) {
  DroppedDown = open;
  if (open) DrawIcon(GetIconIndex(Text));  // the paint after opening
}

void TCustomIEAddress::ShowUrl(std::u16string_view text) {
  std::u16string shown(text);
  if (!BlankText.empty() && SameTextW(text, u"about:blank")) shown = BlankText;
  CurrentUrl = shown;
  SetText(shown);
}

void TCustomIEAddress::SelectItem(int index) {
  ItemIndex = index;
  // The combo puts the entry into the edit part without a change notice.
  if (index >= 0 && index < static_cast<int>(Items.size())) {
    Text = Items[static_cast<size_t>(index)];
    SetWindowTextW(edit_, Text);
  }
}

void TCustomIEAddress::MoveItemToTop(int index) {
  std::u16string item = Items[static_cast<size_t>(index)];
  Items.erase(Items.begin() + index);
  Items.insert(Items.begin(), item);
}

void TCustomIEAddress::SetSelection(int start, int length) {
  // The end is summed in LPARAM's width: start + length overflowed an int
  // for a length reaching past it; an end past the text is the text's end.
  SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(start) + length);
}

LRESULT TCustomIEAddress::EditWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_SETFOCUS: {
      LRESULT r = CallWindowProcW(edit_former_, h, m, w, l);
      if (OnEnter) OnEnter();
      return r;
    }
    case WM_KILLFOCUS: {
      KillFocusPending = true;
      if (OnKillFocus) OnKillFocus();
      LRESULT r = CallWindowProcW(edit_former_, h, m, w, l);
      if (OnExit) OnExit();
      return r;
    }
    case EM_SETSEL:
      // Only the edit with the focus (or just losing it) takes a selection.
      if (!KillFocusPending && GetFocus() != edit_) return 0;
      if (!KeepSelection && static_cast<int>(w) == static_cast<int>(l)) w = l = 10000;
      KillFocusPending = false;
      break;
    case WM_MOUSEWHEEL:
      if (!DroppedDown) {
        if (OnEditMouseWheel) OnEditMouseWheel(w, l);
        return 0;
      }
      break;
    default: break;
  }
  return CallWindowProcW(edit_former_, h, m, w, l);
}

LRESULT TCustomIEAddress::EditDefault(HWND h, UINT m, WPARAM w, LPARAM l) {
  int length = static_cast<int>(Text.size());
  switch (m) {
    case EM_SETSEL: {
      int start = static_cast<int>(w), end = static_cast<int>(l);
      if (start < 0 || start > length) start = length;
      if (end < 0 || end > length) end = length;
      sel_start_ = std::min(start, end);
      sel_end_ = std::max(start, end);
      return 0;
    }
    case EM_GETSEL:
      if (w) *reinterpret_cast<DWORD*>(w) = static_cast<DWORD>(sel_start_);
      if (l) *reinterpret_cast<DWORD*>(l) = static_cast<DWORD>(sel_end_);
      // The two places packed in 16-bit words of an unsigned 32-bit answer, as
      // an edit answers: an end past 32,767 shifted into an int's sign and the
      // answer came back negative. Past 65,535 they do not fit: -1.
      if (sel_end_ > 0xFFFF) return -1;
      return static_cast<LRESULT>((static_cast<DWORD>(sel_end_) << 16) | static_cast<DWORD>(sel_start_));
    case WM_UNDO: {
      std::u16string before = undo_text_;
      SetText(before);
      return 1;
    }
    case WM_KEYDOWN: {
      WORD key = static_cast<WORD>(w);
      KeyDown(key, GetKeyState(VK_MENU) < 0, GetKeyState(VK_CONTROL) < 0);
      return 0;
    }
    default: return DefWindowProcW(h, m, w, l);
  }
}

LRESULT TCustomIEAddress::WndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  try {
    switch (m) {
      case WM_MOUSEMOVE:
        // A press on the icon that moves starts a drag of the page's link.
        if (IconPressed && X(l) < 24) {
          IconPressed = false;
          std::u16string title, url;
          if (OnCurrentPage) OnCurrentPage(&title, &url);
          DraggedTitle = title.substr(0, 100);
          DraggedUrl = WideToAnsi(url);
        }
        return 0;
      // MouseDown and MouseUp, whichever button.
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN: IconPressed = true; break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP: IconPressed = false; break;
      default: break;
    }
  } catch (...) {
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

void TCustomIEAddress::Click() {
  // Only a choice made with the mouse inside the open list counts.
  POINT at{};
  GetCursorPos(&at);
  POINT origin{0, 0};
  ScreenToClient(handle_, &origin);
  int left = -origin.x, top = -origin.y;
  int rows = std::min<int>(static_cast<int>(Items.size()), DropDownCount);
  int bottom = top + Height + rows * ItemHeight + 2;
  if (at.x < left || at.x > left + Width || at.y < top + Height || at.y > bottom) return;
  CurrentUrl = Text;
  bool insert = true;
  if (OnUrlSelected) OnUrlSelected(Text, &insert);
}

void TCustomIEAddress::ChooseListItem(int index) {
  if (!DroppedDown || index < 0 || index >= static_cast<int>(Items.size())) return;
  SelectItem(index);
  Click();
  DroppedDown = false;
}

void TCustomIEAddress::KeyDown(WORD& key, bool alt, bool ctrl) {
  if (DroppedDown) {
    if (key == VK_RETURN) {
      key = VK_CLEAR;
      if (ItemIndex >= 0 && ItemIndex < static_cast<int>(Items.size())) {
        MoveItemToTop(ItemIndex);
        ShowUrl(Items[0]);
        DroppedDown = false;
        SelectItem(0);
      }
      bool insert = true;
      if (OnUrlSelected) OnUrlSelected(Text, &insert);
      if (insert) SaveHistory();
    } else if ((alt && (key == VK_DOWN || key == VK_UP)) || key == VK_ESCAPE) {
      key = VK_CLEAR;
      DroppedDown = false;
    } else if (key == VK_DOWN) {
      key = VK_CLEAR;
      if (ItemIndex < MaxHistoryIndex) {
        // On the last entry of a shorter list there is no next one: the
        // selection stays, the caret and the notice follow all the same.
        if (ItemIndex + 1 < static_cast<int>(Items.size())) SelectItem(ItemIndex + 1);
        SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(-1), 0);
        if (OnKeyChange) OnKeyChange();
      }
    } else if (key == VK_UP) {
      key = VK_CLEAR;
      if (ItemIndex > 0) {
        SelectItem(ItemIndex - 1);
        SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(-1), 0);
        if (OnKeyChange) OnKeyChange();
      }
    } else if (key == VK_DELETE && ctrl && DeleteWithCtrlDel == 1 && ItemIndex >= 0 &&
               ItemIndex < static_cast<int>(Items.size())) {
      Items.erase(Items.begin() + ItemIndex);
      ItemIndex = -1;
      SaveHistory();
    }
    return;
  }
  if (key == VK_RETURN) {
    CurrentUrl = Text;
    std::u16string t = Text;
    bool insert = true;
    if (OnUrlSelected) OnUrlSelected(Text, &insert);
    if (!insert) return;
    if (!t.empty() && t.back() == u'/') t.pop_back();
    if (t.find(u"://") == std::u16string::npos) {
      bool dot = t.find(u'.') != std::u16string::npos, colon = t.find(u':') != std::u16string::npos;
      if (!dot && !colon) return;  // a search word is not recorded
      if (!colon) t = u"http://" + t;
    }
    for (auto& item : Items) {
      if (SameTextW(item, t)) {
        item = t;
        Text = t;
        SetWindowTextW(edit_, Text);
        return;
      }
    }
    Items.insert(Items.begin(), t);
    SaveHistory();
  } else if (key == VK_DOWN) {
    key = VK_CLEAR;
    if (DropOnDown) SetDroppedDown(true);
    if (OnKeyChange) OnKeyChange();
  } else if (key == VK_UP) {
    key = VK_CLEAR;
  } else if (key == VK_ESCAPE) {
    SendMessageW(edit_, WM_UNDO, 0, 0);
  }
}

void TCustomIEAddress::LoadHistory() {
  Items.clear();
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kTypedUrlsKey, KEY_READ, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    for (int n = 1; n <= kHistorySize; ++n) {
      std::u16string value;
      if (ReadWideValue(HKEY_CURRENT_USER, kTypedUrlsKey, u"Url" + Number(n), &value) && !value.empty())
        Items.push_back(value);
    }
  }
  ItemIndex = -1;
}

void TCustomIEAddress::SaveHistory() {
  // One empty value after the last entry clears one left from before a
  // deletion.
  int count = static_cast<int>(Items.size()) < MaxHistoryIndex ? static_cast<int>(Items.size()) + 1 : kHistorySize;
  for (int n = 1; n <= count; ++n) {
    size_t i = static_cast<size_t>(n - 1);
    WriteWideValue(HKEY_CURRENT_USER, kTypedUrlsKey, u"Url" + Number(n), i < Items.size() ? Items[i] : u"");
  }
}

void TCustomIEAddress::DropText(TOleDrop& drop) {
  try {
    std::u16string url;
    if (!DroppedLink(drop, &url)) return;
    SetText(url);
    bool insert = true;
    if (OnUrlSelected) OnUrlSelected(Text, &insert);
  } catch (...) {
  }
}

}  // namespace cv
