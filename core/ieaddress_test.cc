#include "core/ieaddress.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tabformfixture.h"
#include "core/uoledragdrop.h"
#include "core/uregistry.h"
#include "platform/win/draw.h"
#include "platform/win/ole.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

class AddressBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryRegistry();
    RegisterClassW(u"THost", nullptr);
    host_ = CreateWindowExW(0, u"THost", u"", WS_VISIBLE, 100, 50, 400, 300, 0);
    bar_.CreateWnd(host_);
    bar_.OnUrlSelected = [this](std::u16string_view url, bool* insert) {
      selected_.emplace_back(url);
      if (refuse_) *insert = false;
    };
  }
  void TearDown() override { DestroyWindow(host_); }
  void Key(WORD key, bool ctrl = false, bool alt = false) {
    BYTE state[256] = {};
    if (ctrl) state[VK_CONTROL] = 0x80;
    if (alt) state[VK_MENU] = 0x80;
    SetKeyboardState(state);
    SendMessageW(bar_.EditHandle(), WM_KEYDOWN, key, 0);
    BYTE none[256] = {};
    SetKeyboardState(none);
  }
  void Enter(std::u16string_view text) {
    bar_.SetText(text);
    Key(VK_RETURN);
  }
  // Url1.. as stored; "-" for a value that is not there.
  std::vector<std::u16string> Stored(int upto) {
    std::vector<std::u16string> out;
    for (int n = 1; n <= upto; ++n) {
      std::u16string v;
      out.push_back(ReadWideValue(HKEY_CURRENT_USER, kTypedUrlsKey, u"Url" + AsciiToWide(std::to_string(n)), &v)
                        ? v
                        : u"-");
    }
    return out;
  }
  void Fill(int count) {
    bar_.Items.clear();
    for (int i = 0; i < count; ++i) bar_.Items.push_back(u"http://h" + AsciiToWide(std::to_string(i)) + u".test");
  }

  HWND host_ = 0;
  TIEAddress bar_;
  std::vector<std::u16string> selected_;
  bool refuse_ = false;
};

TEST_F(AddressBarTest, EnteredAddressesAreRecordedAsTyped) {
  struct Row {
    const char16_t* typed;
    std::vector<std::u16string> items;  // the list afterwards
  } rows[] = {
      {u"site.test", {u"http://site.test"}},
      {u"word", {u"http://site.test"}},  // a search word is not recorded
      {u"host:8080", {u"host:8080", u"http://site.test"}},
      {u"http://a.test/", {u"http://a.test", u"host:8080", u"http://site.test"}},
      {u"HTTP://SITE.TEST/", {u"http://a.test", u"host:8080", u"HTTP://SITE.TEST"}},  // replaced in place
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.typed));
    Enter(r.typed);
    EXPECT_EQ(selected_.back(), r.typed);
    EXPECT_EQ(bar_.CurrentUrl, r.typed);
    EXPECT_EQ(bar_.Items, r.items);
  }
  // The in-place replacement wrote nothing; one empty value follows the last.
  EXPECT_EQ(Stored(5), (std::vector<std::u16string>{u"http://a.test", u"host:8080", u"http://site.test", u"", u"-"}));
  refuse_ = true;  // the form took it without recording
  Enter(u"b.test");
  EXPECT_EQ(bar_.Items.size(), 3u);

  TIEAddress again;
  again.LoadHistory();
  EXPECT_EQ(again.Items, (std::vector<std::u16string>{u"http://a.test", u"host:8080", u"http://site.test"}));
  EXPECT_EQ(again.ItemIndex, -1);
}

TEST_F(AddressBarTest, SavingWritesOneEmptyValueAfterAShortListAndAtMost25) {
  struct Row {
    int items;
    int written;  // values written, counting the empty one
  } rows[] = {{0, 1}, {3, 4}, {23, 24}, {24, 25}, {30, 25}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.items);
    RegDeleteTree(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\TypedURLs");
    for (int n = 1; n <= 26; ++n)
      WriteWideValue(HKEY_CURRENT_USER, kTypedUrlsKey, u"Url" + AsciiToWide(std::to_string(n)), u"old");
    Fill(r.items);
    bar_.SaveHistory();
    auto stored = Stored(26);
    for (int n = 1; n <= 26; ++n) {
      std::u16string want = n <= r.items && n <= r.written ? bar_.Items[static_cast<size_t>(n - 1)]
                            : n <= r.written                ? u""
                                                            : u"old";
      EXPECT_EQ(stored[static_cast<size_t>(n - 1)], want) << "Url" << n;
    }
  }
}

TEST_F(AddressBarTest, TheOpenListIsWalkedChosenAndPrunedByKeys) {
  Fill(4);
  Key(VK_DOWN);  // opens the list
  EXPECT_TRUE(bar_.DroppedDown);
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_UP);
  EXPECT_EQ(bar_.ItemIndex, 0);
  Key(VK_DOWN);
  EXPECT_EQ(bar_.Text, u"http://h1.test");
  // Ctrl+Delete removes the entry only while allowed.
  Key(VK_DELETE, true);
  EXPECT_EQ(bar_.Items.size(), 4u);
  bar_.DeleteWithCtrlDel = 1;
  Key(VK_DELETE, true);
  EXPECT_EQ(bar_.Items.size(), 3u);
  EXPECT_EQ(Stored(4), (std::vector<std::u16string>{u"http://h0.test", u"http://h2.test", u"http://h3.test", u""}));
  Key(VK_DOWN);
  Key(VK_DOWN);  // h2 selected
  Key(VK_RETURN);  // to the top, shown, taken, saved
  EXPECT_FALSE(bar_.DroppedDown);
  EXPECT_EQ(selected_.back(), u"http://h2.test");
  EXPECT_EQ(bar_.Items[0], u"http://h2.test");
  EXPECT_EQ(Stored(1)[0], u"http://h2.test");
  // Alt+Up and Escape close; with the list closed Escape undoes the edit.
  Key(VK_DOWN);
  Key(VK_UP, false, true);
  EXPECT_FALSE(bar_.DroppedDown);
  bar_.SetText(u"typo");
  Key(VK_ESCAPE);
  EXPECT_EQ(bar_.Text, u"http://h2.test");
  // Closed: Ctrl+Delete deletes nothing.
  Key(VK_DELETE, true);
  EXPECT_EQ(bar_.Items.size(), 3u);
  // Down on the last entry of a short list: no next one, the selection
  // stays and the form hears of the key all the same; at the last history
  // index nothing happens.
  int changes = 0;
  bar_.OnKeyChange = [&] { ++changes; };
  Key(VK_DOWN);  // opens
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(bar_.ItemIndex, 2);
  EXPECT_EQ(changes, 3);
  Key(VK_DOWN);
  EXPECT_EQ(bar_.ItemIndex, 2);
  EXPECT_EQ(bar_.Text, u"http://h3.test");
  EXPECT_EQ(changes, 4);
  Fill(30);
  bar_.ItemIndex = bar_.MaxHistoryIndex;
  Key(VK_DOWN);
  EXPECT_EQ(bar_.ItemIndex, 24);
  EXPECT_EQ(changes, 4);
}

// The icon area is drawn only with an image list; a list entry draws its
// icon and text, an index outside the list only fills its rectangle; a
// selected one tells the form first.
// A width at an int's end places the edit part within an int (its width
// less the icon and the thumb overflowed).
TEST_F(AddressBarTest, AWidthAtAnIntsEndPlacesTheEditWithinAnInt) {
  bar_.SetBounds(0, 0, INT32_MIN, 22);
  RECT r{};
  GetWindowRect(bar_.EditHandle(), &r);
  EXPECT_EQ(r.left, bar_.IconWidth + 7);
}

TEST_F(AddressBarTest, TheIconAreaAndListEntriesAreDrawn) {
  EXPECT_EQ(GetWindowLongW(bar_.Handle(), GWL_STYLE) & 0x14, 0x14) << "owner-drawn entries and bit 0x04";
  Fill(2);
  bar_.OnGetImageIndex = [](std::u16string_view, int* index) { *index = 14; };
  std::vector<int> told;
  size_t ops_when_told = 0;
  bar_.OnListSelected = [&](int index, RECT) {
    told.push_back(index);
    ops_when_told = DrawList(bar_.Handle()).size();
  };
  struct Row {
    const char* name;
    const char16_t* images;  // IconImages
    int index;               // -2: the icon of the text, not a list entry
    bool selected;
    std::vector<TDrawOp::Kind> ops;
    bool told;
  } rows[] = {
      {"icon without a list", u"", -2, false, {}, false},
      {"icon", u"Small", -2, false, {TDrawOp::kFill, TDrawOp::kImage}, false},
      {"entry", u"", 1, false, {TDrawOp::kFill, TDrawOp::kImage, TDrawOp::kText}, false},
      {"selected entry", u"Small", 0, true, {TDrawOp::kFill, TDrawOp::kImage, TDrawOp::kText}, true},
      {"past the list", u"Small", 2, false, {TDrawOp::kFill}, false},
      {"selected past the list", u"Small", 5, true, {TDrawOp::kFill}, true},
      {"selected before the list", u"", -1, true, {TDrawOp::kFill}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ClearDrawList(bar_.Handle());
    told.clear();
    bar_.IconImages = r.images;
    if (r.index == -2)
      bar_.SetText(u"http://a.test/");
    else
      bar_.DrawItem(r.index, RECT{0, 16, 120, 32}, r.selected);
    std::vector<TDrawOp::Kind> kinds;
    for (const TDrawOp& op : DrawList(bar_.Handle())) kinds.push_back(op.kind);
    EXPECT_EQ(kinds, r.ops);
    EXPECT_EQ(told, r.told ? std::vector<int>{r.index} : std::vector<int>{});
    if (r.told) {
      EXPECT_EQ(ops_when_told, 0u) << "before the fill";
    }
    if (r.ops.size() == 3) {
      EXPECT_EQ(DrawList(bar_.Handle())[2].text, bar_.Items[static_cast<size_t>(r.index)]);
    }
  }
}

TEST_F(AddressBarTest, ACaretWithoutSelectionGoesToTheEndUnlessKept) {
  bar_.SetText(u"http://x.test/");
  HWND edit = bar_.EditHandle();
  SendMessageW(edit, EM_SETSEL, 2, 5);
  EXPECT_EQ(bar_.SelLengthOf(), 0);  // without the focus the edit takes no selection
  int enters = 0, exits = 0;
  bar_.OnEnter = [&] { ++enters; };
  bar_.OnExit = [&] { ++exits; };
  SetFocus(edit);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 0);
  SendMessageW(edit, EM_SETSEL, 2, 5);
  EXPECT_EQ(bar_.SelStartOf(), 2);
  EXPECT_EQ(bar_.SelLengthOf(), 3);
  SendMessageW(edit, EM_SETSEL, 4, 4);
  EXPECT_EQ(bar_.SelStartOf(), 14);  // the caret goes to the end
  bar_.KeepSelection = true;
  bar_.SetSelection(4, 0);
  EXPECT_EQ(bar_.SelStartOf(), 4);
  bar_.KeepSelection = false;
  // The edit just lost the focus: one selection is still taken.
  int kills = 0;
  bar_.OnKillFocus = [&] { ++kills; };
  SetFocus(host_);
  EXPECT_EQ(kills, 1);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(enters, 1);
  bar_.SetSelection(1, 2);
  EXPECT_EQ(bar_.SelLengthOf(), 2);
  bar_.SetSelection(3, 3);
  EXPECT_EQ(bar_.SelLengthOf(), 2);
  // A selection reaching past an int ends at the text's end.
  SetFocus(edit);
  bar_.SetSelection(5, INT_MAX);
  EXPECT_EQ(bar_.SelStartOf(), 5);
  EXPECT_EQ(bar_.SelLengthOf(), 9);
}

// The selection of a long text (a long address) as EM_GETSEL answers it:
// the places in full through the pointers; packed in the answer's two 16-bit
// words while they fit (past 32,767 the end overflowed an int's shift), and
// -1 once either passes 65,535, as an edit answers.
TEST_F(AddressBarTest, TheSelectionOfALongTextIsAnsweredWithoutOverflow) {
  struct Case {
    int length, start;
    LRESULT answer;
  } cases[] = {{40000, 7, (LRESULT{40000} << 16) | 7}, {65535, 0, LRESULT{65535} << 16}, {70000, 3, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.length);
    bar_.SetText(std::u16string(static_cast<size_t>(k.length), u'a'));
    SetFocus(bar_.EditHandle());
    bar_.SetSelection(k.start, k.length);
    DWORD start = 0, end = 0;
    EXPECT_EQ(SendMessageW(bar_.EditHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                           reinterpret_cast<LPARAM>(&end)),
              k.answer);
    EXPECT_EQ(start, static_cast<DWORD>(k.start));
    EXPECT_EQ(end, static_cast<DWORD>(k.length));
  }
}

TEST_F(AddressBarTest, WheelListClicksAndDropsReachTheForm) {
  int wheels = 0;
  bar_.OnEditMouseWheel = [&](WPARAM, LPARAM) { ++wheels; };
  SendMessageW(bar_.EditHandle(), WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0);
  EXPECT_EQ(wheels, 1);
  Fill(3);
  bar_.SetDroppedDown(true);
  SendMessageW(bar_.EditHandle(), WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0);
  EXPECT_EQ(wheels, 1);  // the open list scrolls itself

  // A mouse choice counts only with the cursor inside the open list.
  SetCursorPos(100 + 20, 50 + 22 + 20);
  bar_.ChooseListItem(1);
  ASSERT_EQ(selected_.size(), 1u);
  EXPECT_EQ(selected_[0], u"http://h1.test");
  bar_.SetDroppedDown(true);
  SetCursorPos(100 + 20, 50 + 10);  // on the edit part
  bar_.ChooseListItem(2);
  EXPECT_EQ(selected_.size(), 1u);

  TBlockDataObject data;
  data.Add(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"UniformResourceLocator")), std::string(" http://d.test/\0", 16));
  TOleDrop drop;
  drop.Register(host_, true);
  DWORD effect = DROPEFFECT_COPY;
  DragOnto(host_, &data, 0, POINTL{0, 0}, &effect, true);
  bar_.DropText(drop);
  EXPECT_EQ(bar_.Text, u"http://d.test/");
  EXPECT_EQ(selected_.back(), u"http://d.test/");

  bar_.BlankText = u"Enter your search terms here!";
  bar_.ShowUrl(u"ABOUT:blank");
  EXPECT_EQ(bar_.Text, u"Enter your search terms here!");
}

// A press of any button on the combo's icon area that moves there drags
// the current page's link away; a release first, or a move past the icon
// area, drags nothing.
TEST_F(AddressBarTest, APressOnTheIconThatMovesDragsThePagesLink) {
  bar_.OnCurrentPage = [](std::u16string* title, std::u16string* url) {
    *title = std::u16string(120, u't');
    *url = u"http://site.test/page";
  };
  struct Row {
    const char* name;
    UINT down, up;  // up 0: no release before the move
    int x;
    bool drags;
  } rows[] = {{"left", WM_LBUTTONDOWN, 0, 10, true},
              {"right", WM_RBUTTONDOWN, 0, 10, true},
              {"middle", WM_MBUTTONDOWN, 0, 23, true},
              {"released first", WM_LBUTTONDOWN, WM_LBUTTONUP, 10, false},
              {"right released first", WM_RBUTTONDOWN, WM_RBUTTONUP, 10, false},
              {"past the icon", WM_LBUTTONDOWN, 0, 24, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    bar_.DraggedTitle.clear();
    bar_.DraggedUrl.clear();
    bar_.IconPressed = false;
    SendMessageW(bar_.Handle(), r.down, 0, MAKELPARAM(5, 5));
    if (r.up) SendMessageW(bar_.Handle(), r.up, 0, MAKELPARAM(5, 5));
    SendMessageW(bar_.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(r.x, 5));
    EXPECT_EQ(bar_.DraggedUrl, r.drags ? "http://site.test/page" : "");
    EXPECT_EQ(bar_.DraggedTitle.size(), r.drags ? 100u : 0u);
  }
}

class AddressBarFormTest : public TabFormFixture {};

// What is entered in the form's bar goes to the form's address entry: a
// single word is searched for, an address opens as it is.
TEST_F(AddressBarFormTest, EnteredTextIsSearchedOrOpened) {
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  Tfrmwb* page = f.CurrentPage();
  const std::u16string search = f.SearchUrl();
  struct Row {
    const char16_t* text;
    std::u16string url;
  } rows[] = {{u"cats", search + u"cats"},
              {u"site.test/a.html", u"site.test/a.html"},
              {u"localhost:8080", u"localhost:8080"},
              {u"http://site.test/", u"http://site.test/"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.text));
    f.IEAddress1.SetText(r.text);
    SendMessageW(f.IEAddress1.EditHandle(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(page->wb1().Requests().back(), r.url);
  }
}

TEST_F(AddressBarFormTest, TheFormShowsBlankTextAndRestoresTheSelection) {
  Page("site.test/index.html", "<html><head><title>Site</title></head></html>");
  TPluginTestForm& f = Form();
  f.FormShow();
  Run(100);
  EXPECT_EQ(f.Address(), u"Enter your search terms here!");
  Open(u"http://site.test/");
  EXPECT_EQ(f.Address(), u"http://site.test/");
  SetFocus(f.IEAddress1.EditHandle());
  f.IEAddress1.SetSelection(7, 4);
  SetFocus(f.CurrentPage()->Handle());  // the form keeps the selection
  f.IEAddress1.SetSelection(0, 0);
  f.FocusAddressBar();
  EXPECT_EQ(GetFocus(), f.IEAddress1.EditHandle());
  EXPECT_EQ(f.IEAddress1.SelStartOf(), 7);
  EXPECT_EQ(f.IEAddress1.SelLengthOf(), 4);
}

}  // namespace
}  // namespace cv
