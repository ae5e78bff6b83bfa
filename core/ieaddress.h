// TIEAddress: the tab form's address bar, a combo box with an icon area on
// the left, an edit part and a drop-down list of recently typed addresses
// shared with the system browser (HKCU ...\Internet Explorer\TypedURLs,
// Url1 to Url25). It shows the current page's address ("about:blank" as the
// blank text), hands entered or chosen addresses to the form, records what
// was typed, deletes entries on Ctrl+Delete when allowed, passes the wheel
// to the page, keeps the caret at the end unless the form restores a
// selection, lets the page's address be dragged from the icon and takes
// dropped links and shortcuts. The edit part's own behaviour (selection,
// undo, keys) stands in for the system's edit control. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/wintypes.h"

namespace cv {

class TOleDrop;

enum TFileOption { History, MRU, Shell };

// Edit and combo messages the address bar uses.
constexpr win::UINT EM_GETSEL = 0x00B0;
constexpr win::UINT EM_SETSEL = 0x00B1;
constexpr win::UINT WM_UNDO = 0x0304;
constexpr win::UINT CB_SHOWDROPDOWN = 0x014F;
// Combo styles: drop-down (an edit part over the list) and owner-drawn
// entries of one height.
constexpr win::DWORD CBS_DROPDOWN = 0x0002;
constexpr win::DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr win::WORD VK_CLEAR = 12;
constexpr win::WORD VK_ESCAPE = 27;

class TCustomIEAddress {
 public:
  TCustomIEAddress();
  virtual ~TCustomIEAddress();
  TCustomIEAddress(const TCustomIEAddress&) = delete;
  TCustomIEAddress& operator=(const TCustomIEAddress&) = delete;

  // Makes the combo's window and its edit part in parent, and replaces the
  // edit's procedure (CreateWnd).
  void CreateWnd(win::HWND parent);
  win::HWND Handle() const { return handle_; }
  win::HWND EditHandle() const { return edit_; }

  void ShowUrl(std::u16string_view text);
  void LoadHistory();
  void SaveHistory();
  void DropText(TOleDrop& drop);
  int SelStartOf() const { return sel_start_; }
  int SelLengthOf() const { return sel_end_ - sel_start_; }
  void SetSelection(int start, int length);
  void SetBounds(int left, int top, int width, int height);
  // The user picks list entry i with the mouse (the cursor lies on it).
  void ChooseListItem(int index);
  // The combo's list opens or closes.
  void SetDroppedDown(bool open);
  // Draws one list entry on the combo's draw list (an index outside the
  // list fills its rectangle only).
  void DrawItem(int index, win::RECT rect, bool selected);
  int GetIconIndex(std::u16string_view text);
  // The text changes (typed or set); the icon follows.
  void SetText(std::u16string_view text);

  std::u16string Text;
  std::vector<std::u16string> Items;
  int ItemIndex = -1;
  bool DroppedDown = false;
  int DropDownCount = 15;
  int ItemHeight = 16;
  int Width = 145, Height = 22;
  std::u16string CurrentUrl;
  // The image list the icons come from, by name (the tab form gives its
  // small-icon list); empty: none, and the icon area is not drawn.
  std::u16string IconImages;
  int IconWidth = 16;
  int IconLeft = 4, IconTop = 3;
  bool IconPressed = false;
  win::RECT EditRect{-1, 0, 0, 0};
  bool KillFocusPending = false;
  int MaxHistoryIndex = 24;
  bool DropOnDown = true;
  bool KeepSelection = false;
  int DeleteWithCtrlDel = 0;
  std::u16string BlankText;
  std::u16string Hint;
  TFileOption FileOptions = History;
  // The shell's suggestions asked for on the edit part (SHACF_* bits).
  win::DWORD AutoCompleteFlags = 0;
  // The last link dragged away from the icon: title and address.
  std::u16string DraggedTitle;
  std::string DraggedUrl;

  std::function<void(std::u16string_view url, bool* insert)> OnUrlSelected;
  std::function<void(std::u16string_view text, int* image_index)> OnGetImageIndex;
  std::function<void(win::WPARAM wparam, win::LPARAM lparam)> OnEditMouseWheel;
  std::function<void()> OnKillFocus;
  std::function<void()> OnKeyChange;
  std::function<void(int index, win::RECT rect)> OnListSelected;
  // The edit part takes, respectively loses, the keyboard focus.
  std::function<void()> OnEnter;
  std::function<void()> OnExit;
  // The current page's title and address for a drag from the icon.
  std::function<void(std::u16string* title, std::u16string* url)> OnCurrentPage;

  // Keys reach the combo after the edit's own handling; key may become
  // VK_CLEAR (handled).
  void KeyDown(win::WORD& key, bool alt, bool ctrl);

 private:
  win::LRESULT EditWndProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  // The system edit's own handling.
  win::LRESULT EditDefault(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  win::LRESULT WndProc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  void PlaceEdit();
  void DrawIcon(int index);
  void Click();
  void SelectItem(int index);
  void MoveItemToTop(int index);

  win::HWND handle_ = 0, edit_ = 0;
  win::WNDPROC edit_former_;
  int sel_start_ = 0, sel_end_ = 0;
  std::u16string undo_text_;
};

class TIEAddress : public TCustomIEAddress {};

// Where the address bar's history lives.
inline constexpr char16_t kTypedUrlsKey[] = u"Software\\Microsoft\\Internet Explorer\\TypedURLs";

}  // namespace cv
