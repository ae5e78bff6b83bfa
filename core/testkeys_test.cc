// The tab form's input hooks: keys and mouse paths are injected as the
// system would (keybd_event, mouse_event and the cursor) and taken from the
// thread's queue, so they pass the form's hooks on their way to the page.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tabformfixture.h"
#include "core/uconfig.h"
#include "core/ufrmwb.h"
#include "core/ugesture.h"
#include "core/usitewarden.h"
#include "platform/win/forms.h"
#include "platform/win/ole.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

// A test first calls Watch, which loads a page and hooks a recorder into its content window, then
// injects input with Press, MoveTo or Click, each of which pumps the queue before it returns. What
// got past the form ends up in seen_, so an event missing there was taken on the way. Press
// empties seen_ itself. The mouse helpers do not, so a mouse test clears it between two checks.
class InputHookTest : public TabFormFixture {
 protected:
  void SetUp() override {
    TabFormFixture::SetUp();
    BrowserControlVersion("11.0.9600.0");
    // The 3000 is the scroll height that the msg_gobottom row in the named command test counts on.
    // Change the two together.
    Page("site.test/a.html", "<html><head><title>A</title></head><body data-scroll=\"300,3000\"></body></html>");
    Page("site.test/dir/b.html", "<html><head><title>B</title></head><body></body></html>");
    Page("site.test/c.html", "<html><head><title>C</title></head><body></body></html>");
    TPluginTestForm& f = Form();
    f.FormShow();
    ShowWindow(f.Handle(), SW_SHOW);
    // The mouse and drop tests use fixed client points of an 800 by 600 form, such as (200, 590)
    // for the status bar and (795, 15) for the menu button's strip. Another size would move those
    // parts away from the points.
    MoveWindow(f.Handle(), 0, 0, 800, 600, TRUE);
    Run(100);
  }
  void TearDown() override {
    // Each modifier gets a key-up whether or not it is held, so that no pressed state is carried
    // into the next test. The events are pumped before the base fixture is torn down.
    for (BYTE k : {VK_CONTROL, VK_MENU, VK_SHIFT}) keybd_event(k, 0, KEYEVENTF_KEYUP, 0);
    PumpPendingMessages();
    TabFormFixture::TearDown();
  }
  // The current page shows url and takes the keys; what reaches its
  // content window is recorded.
  Tfrmwb* Watch(const std::u16string& url) {
    // The page is the one current at the time of the call, so a test that opens, closes or
    // switches tabs has to call this again. A second call on a window already watched wraps the
    // first recorder and records a message twice. That does no harm, because the helpers only ask
    // whether a message is present.
    Tfrmwb* page = Form().CurrentPage();
    page->wb1().Navigate(url);
    Run(50);
    Form().LayoutPages();
    HWND server = page->wb1().ServerWindow();
    WNDPROC old = GetWindowProc(server);
    SetWindowProc(server, [this, old](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // The mouse range covers down, up and double click of the left, right and middle buttons.
      // Moves lie below it and the wheel above it, and key releases are left out too. Every
      // message, recorded or not, is still passed on to the old procedure.
      if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN || (m >= WM_LBUTTONDOWN && m <= WM_MBUTTONUP))
        seen_.push_back({m, w});
      return old ? CallWindowProcW(old, h, m, w, l) : DefWindowProcW(h, m, w, l);
    });
    // Injected keys go to the window with the focus. Without this Press could return false merely
    // because the keys went elsewhere.
    SetFocus(server);
    return page;
  }
  // Presses key with the modifiers held; answers whether the page saw it.
  bool Press(std::vector<BYTE> mods, BYTE key) {
    // All events are queued before the first one is pumped, so the modifiers are already released
    // when the form handles the key. A false result means that the key was kept from the watched
    // window.
    seen_.clear();
    for (BYTE m : mods) keybd_event(m, 0, 0, 0);
    keybd_event(key, 0, 0, 0);
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
    for (BYTE m : mods) keybd_event(m, 0, KEYEVENTF_KEYUP, 0);
    PumpPendingMessages();
    // A key pressed with Alt arrives as WM_SYSKEYDOWN, hence the two messages. The modifiers' own
    // key-downs are recorded as well but carry another key code, so they do not count.
    for (auto& s : seen_)
      if ((s.first == WM_KEYDOWN || s.first == WM_SYSKEYDOWN) && s.second == key) return true;
    return false;
  }
  // This looks at everything recorded since seen_ was last cleared, not just at the latest click.
  bool PageSaw(UINT message) const {
    for (auto& s : seen_)
      if (s.first == message) return true;
    return false;
  }
  // The cursor moves over the page and the page's window hears it.
  void MoveTo(Tfrmwb* page, int x, int y) {
    SetCursorPos(x, y);
    POINT client{x, y};
    HWND server = page->wb1().ServerWindow();
    ScreenToClient(server, &client);
    // A mouse message packs client y into the high word and x into the low word. The mask keeps a
    // negative x from spilling into y: -40 becomes 0xFFD8.
    PostMessageW(server, WM_MOUSEMOVE, 0, static_cast<LPARAM>((client.y << 16) | (client.x & 0xFFFF)));
    PumpPendingMessages();
  }
  // No move flag is passed, so the event happens where the cursor stands and the caller has to
  // place it first. Flags for down and up may be joined, which queues both before the pump.
  void Click(DWORD flags) {
    mouse_event(flags, 0, 0, 0, 0);
    PumpPendingMessages();
  }
  std::vector<std::pair<UINT, WPARAM>> seen_;
};

// The function key codes are consecutive: F(5) is VK_F1 + 4, which is VK_F5.
constexpr BYTE F(int n) { return static_cast<BYTE>(VK_F1 + n - 1); }

// A deferred shortcut leaves its number in EditprocTag for a timer to act on. Each row therefore
// checks two things: whether the page saw the key, and which action is waiting. Ctrl+W must leave
// 1 and stay hidden from the page, while Ctrl+Shift+W must reach the page and leave 0.
TEST_F(InputHookTest, BuiltInShortcutsAreTakenOrDeferredAndOthersReachThePage) {
  Watch(u"http://site.test/a.html");
  TPluginTestForm& f = Form();
  struct Row {
    std::vector<BYTE> mods;
    BYTE key;
    int deferred;  // the editproc tag; 0: none, -1: not a shortcut
  } rows[] = {
      {{}, F(5), 4},
      {{}, F(7), 7},
      {{}, F(9), 5},
      {{}, F(10), 6},
      {{VK_MENU}, 'O', 10},
      {{VK_MENU}, 'R', 16},
      {{VK_MENU}, 'X', 17},
      {{VK_MENU}, 'Z', 15},
      {{VK_MENU}, F(1), 8},
      {{VK_MENU}, F(7), 14},
      {{VK_MENU}, F(9), 11},
      {{VK_MENU}, F(10), 12},
      {{VK_CONTROL}, 'W', 1},
      {{VK_CONTROL}, 'N', 2},
      {{VK_CONTROL}, 'S', 20},
      {{VK_CONTROL}, F(9), 18},
      {{VK_CONTROL}, F(10), 19},
      {{VK_CONTROL, VK_SHIFT}, 'W', -1},
      {{VK_SHIFT}, F(5), -1},
      {{VK_CONTROL, VK_MENU}, 'W', -1},
      {{}, 'A', -1},
      {{VK_CONTROL}, 'Q', -1},
      {{VK_MENU}, VK_LEFT, 0},  // Back disabled: nothing, still taken
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.key) + " with " + std::to_string(r.mods.size()) + " modifiers");
    f.EditprocTag = 0;
    bool reached = Press(r.mods, r.key);
    EXPECT_EQ(reached, r.deferred < 0);
    EXPECT_EQ(f.EditprocTag, r.deferred < 0 ? 0 : r.deferred);
    // The waiting action is dropped before its timer can fire. Otherwise the Ctrl+W row could
    // close the very tab that the following rows press their keys on.
    KillTimer(f.Handle(), TPluginTestForm::kEditprocTimerId);
  }
}

TEST_F(InputHookTest, DeferredShortcutsRunOutsideTheHookAndTabsFollowCtrlDigits) {
  Watch(u"http://site.test/a.html");
  TPluginTestForm& f = Form();
  int pages = f.PageCount();
  EXPECT_FALSE(Press({VK_CONTROL}, 'N'));
  EXPECT_EQ(f.PageCount(), pages) << "not inside the hook";
  // Time passes here so that the timer can carry out the waiting command, which a pump inside
  // Press had not yet done.
  Run(60);
  ASSERT_EQ(f.PageCount(), pages + 1);
  f.NewPage();
  Run(50);
  ASSERT_EQ(f.Tabs().Count(), 3);
  SetFocus(f.CurrentPage()->wb1().ServerWindow());
  // With three tabs, Ctrl+9 goes to the last one (index 2), Ctrl+5 names no tab and leaves index 1
  // alone, and Ctrl+Tab wraps from 2 to 0. Each row sets its own starting tab, so the rows do not
  // depend on one another.
  struct Row {
    std::vector<BYTE> mods;
    BYTE key;
    int from, to;
  } rows[] = {
      {{VK_CONTROL}, '9', 0, 2},   {{VK_CONTROL}, '5', 1, 1},  {{VK_CONTROL}, '1', 2, 0},
      {{VK_CONTROL}, VK_TAB, 2, 0}, {{VK_CONTROL}, VK_TAB, 1, 2}, {{VK_CONTROL}, '3', 0, 2},
  };
  for (const Row& r : rows) {
    f.Tabs().SetTabIndex(r.from);
    EXPECT_FALSE(Press(r.mods, r.key));
    EXPECT_EQ(f.Tabs().TabIndex(), r.to) << r.key << " from " << r.from;
  }
  SetFocus(f.CurrentPage()->wb1().ServerWindow());
  EXPECT_FALSE(Press({VK_CONTROL}, 'W'));
  Run(60);
  EXPECT_EQ(f.PageCount(), 2) << "Ctrl+W closed the current tab";
  // A shortcut still waiting when the form is told to close does not run.
  EXPECT_FALSE(Press({VK_CONTROL}, 'N'));
  f.PrepareClose();
  Run(60);
  EXPECT_EQ(f.PageCount(), 2);
}

TEST_F(InputHookTest, UserShortcutsRunTheirCommandOrLeaveTheKeyToThePage) {
  TPluginTestForm& f = Form();
  f.Config().c_enableuserhotkey = 1;
  // A record is command, key and argument separated by \x01, and records are separated by a
  // newline. The literals are broken after \x01 because a hex escape takes in every hex digit that
  // follows: written in one piece, the C of Ctrl+K would become part of the escape.
  f.Config().c_hotkeydata =
      u"msg_newtabopen\x01" u"Ctrl+K\x01http://site.test/c.html\n"
      u"conf_none\x01" u"F5\x01\n"
      u"msg_open_current\x01" u"Alt+Shift+G\x01http://site.test/dir/b.html";
  // The list is parsed here, so it has to be in the configuration first. The on/off flag is
  // different: the end of the test clears it without loading again, and the next key press already
  // follows it.
  TPluginTestForm::SiteWarden()->LoadShortcuts();
  Watch(u"http://site.test/a.html");
  int pages = f.PageCount();
  EXPECT_FALSE(Press({VK_CONTROL}, 'K'));
  Run(50);
  ASSERT_EQ(f.PageCount(), pages + 1);
  EXPECT_EQ(f.CurrentPage()->wb1().LocationURL, u"http://site.test/c.html");
  Tfrmwb* page = Watch(u"http://site.test/a.html");
  f.EditprocTag = 0;
  // F5 is a built-in shortcut as well, with tag 4. A conf_none record for the same key suppresses
  // that action and lets the key through.
  EXPECT_TRUE(Press({}, F(5))) << "conf_none: the page has it";
  EXPECT_EQ(f.EditprocTag, 0) << "no refresh";
  EXPECT_FALSE(Press({VK_MENU, VK_SHIFT}, 'G')) << "a user shortcut may use Shift";
  Run(50);
  EXPECT_EQ(page->wb1().LocationURL, u"http://site.test/dir/b.html");
  f.Config().c_enableuserhotkey = 0;
  EXPECT_TRUE(Press({VK_CONTROL}, 'K')) << "user shortcuts off";
}

TEST_F(InputHookTest, PageKeysGoThroughTheControlsAcceleratorsAndQuitIsIgnored) {
  Tfrmwb* page = Watch(u"http://site.test/a.html");
  WebBrowser& b = page->wb1();
  b.AcceleratorKeys = {'F'};
  EXPECT_FALSE(Press({}, 'F')) << "the control took it";
  EXPECT_TRUE(Press({}, 'G'));
  b.OfferedAccelerators.clear();
  EXPECT_TRUE(Press({}, VK_DOWN));
  for (const MSG& m : b.OfferedAccelerators) EXPECT_NE(m.wParam, VK_DOWN) << "arrows stay the document's";
  // GetMessage hands out a quit only after the posted messages, and would then return 0. So the
  // private message must come first, and the quit must follow as a WM_NULL with a true result.
  PostQuitMessage(0);
  PostMessageW(Form().Handle(), WM_USER + 7, 0, 0);
  MSG m{};
  ASSERT_TRUE(GetMessageW(&m, 0, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 7));
  EXPECT_TRUE(GetMessageW(&m, 0, 0, 0)) << "a quit ends no loop of the form's thread";
  EXPECT_EQ(m.message, static_cast<UINT>(WM_NULL));
}

TEST_F(InputHookTest, RightButtonUpOnTheStatusBarIsSwallowedOnThePageItIsNot) {
  Tfrmwb* page = Watch(u"http://site.test/a.html");
  TPluginTestForm& f = Form();
  // With gestures on, the tracker would take the right button itself and hide what this test looks
  // at.
  f.Config().c_enablegesture = 0;
  // The page ends above the status bar: a click there lands on the form,
  // which is watched as well.
  WNDPROC form_proc = GetWindowProc(f.Handle());
  SetWindowProc(f.Handle(), [this, form_proc](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m >= WM_LBUTTONDOWN && m <= WM_MBUTTONUP) seen_.push_back({m, w});
    return CallWindowProcW(form_proc, h, m, w, l);
  });
  POINT bar = OnScreen(f.Handle(), POINT{200, 590});
  SetCursorPos(bar.x, bar.y);
  Click(MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP);
  // The button-down proves that the click landed on a watched window, so the missing button-up
  // means that it was swallowed and not that the click missed.
  EXPECT_TRUE(PageSaw(WM_RBUTTONDOWN));
  EXPECT_FALSE(PageSaw(WM_RBUTTONUP));
  seen_.clear();
  POINT mid = OnScreen(f.Handle(), POINT{300, 300});
  MoveTo(page, mid.x, mid.y);
  Click(MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP);
  EXPECT_TRUE(PageSaw(WM_RBUTTONUP));
  seen_.clear();
  POINT corner = OnScreen(f.Handle(), POINT{795, 15});  // the menu button's strip
  SetCursorPos(corner.x, corner.y);
  Click(MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP);
  EXPECT_FALSE(PageSaw(WM_RBUTTONUP));
}

// DR: down, then right (the definitions' letters in the order drawn).
TEST_F(InputHookTest, GestureDownThenRightClosesTheTabAndSwallowsTheRelease) {
  TPluginTestForm& f = Form();
  f.Config().c_enablegesture = 1;
  f.Config().c_gesture_showpreview = 0;
  // The gesture closes one tab, and the second one leaves a page for the rest of the test. The
  // page pointer from the first Watch belongs to the closed tab, so it is taken anew afterwards.
  f.NewPage();
  Tfrmwb* page = Watch(u"http://site.test/a.html");
  ASSERT_EQ(f.PageCount(), 2);
  POINT start = OnScreen(f.Handle(), POINT{300, 300});
  MoveTo(page, start.x, start.y);
  Click(MOUSEEVENTF_RIGHTDOWN);
  EXPECT_FALSE(PageSaw(WM_RBUTTONDOWN)) << "the tracker started";
  // Fifty pixels down and then fifty to the right give the two strokes D and R. The cursor has to
  // stop at the corner, since a single move to the end point would be one diagonal.
  MoveTo(page, start.x, start.y + 50);
  MoveTo(page, start.x + 50, start.y + 50);
  EXPECT_TRUE(IsWindowVisible(f.GesturePanel())) << "the trail shows";
  Click(MOUSEEVENTF_RIGHTUP);
  EXPECT_FALSE(PageSaw(WM_RBUTTONUP)) << "no context menu";
  EXPECT_EQ(f.PageCount(), 1) << "msg_closecurrenttab";
  EXPECT_FALSE(IsWindowVisible(f.GesturePanel()));

  // A plain right click reaches the page on release.
  page = Watch(u"http://site.test/a.html");
  MoveTo(page, start.x, start.y);
  Click(MOUSEEVENTF_RIGHTDOWN);
  Click(MOUSEEVENTF_RIGHTUP);
  EXPECT_TRUE(PageSaw(WM_RBUTTONUP));

  // A left click cancels a gesture; the release after it is swallowed too.
  seen_.clear();
  // The move to the left would be the stroke for msg_back. An unchanged request count at the end
  // shows that the cancelled gesture ran nothing.
  size_t requests = page->wb1().Requests().size();
  Click(MOUSEEVENTF_RIGHTDOWN);
  MoveTo(page, start.x - 40, start.y);
  Click(MOUSEEVENTF_LEFTDOWN);
  EXPECT_FALSE(PageSaw(WM_LBUTTONDOWN));
  EXPECT_FALSE(f.Gesture().Active);
  Click(MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(PageSaw(WM_LBUTTONUP)) << "only the event during the gesture";
  Click(MOUSEEVENTF_RIGHTUP);
  EXPECT_FALSE(PageSaw(WM_RBUTTONUP));
  EXPECT_EQ(page->wb1().Requests().size(), requests) << "msg_back did not run";
}

TEST_F(InputHookTest, WheelOverTheStripSwitchesTabsWithoutWrapping) {
  TPluginTestForm& f = Form();
  f.NewPage();
  f.NewPage();
  Run(50);
  ASSERT_EQ(f.Tabs().Count(), 3);
  ASSERT_TRUE(IsWindowVisible(f.Tabs().Handle()));
  RECT strip{};
  GetWindowRect(f.Tabs().Handle(), &strip);
  SetCursorPos(strip.left + 5, strip.top + 5);
  // A negative delta goes to the next tab and a positive one to the previous. The first and last
  // rows start at an end, 2 and 0, and have to stay there.
  struct Row {
    int from;
    int delta;
    int to;
  } rows[] = {{2, -WHEEL_DELTA, 2}, {1, -WHEEL_DELTA, 2}, {1, WHEEL_DELTA, 0}, {0, WHEEL_DELTA, 0}};
  for (const Row& r : rows) {
    f.Tabs().SetTabIndex(r.from);
    // The parameter is unsigned, so a delta of -120 travels as 0xFFFFFF88 and is read back as a
    // signed number.
    mouse_event(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(r.delta), 0);
    PumpPendingMessages();
    EXPECT_EQ(f.Tabs().TabIndex(), r.to) << r.from << " by " << r.delta;
  }
  f.Tabs().SetTabIndex(1);
  POINT below = OnScreen(f.Handle(), POINT{300, 400});
  // The handler is called directly here because its result matters: false for a point outside the
  // strip, and false over the strip when the setting is off. The tab index stays 1 through both.
  EXPECT_FALSE(f.FormMouseWheel(-WHEEL_DELTA, below));
  f.Config().c_enablewheelswitchtab2 = 0;
  EXPECT_FALSE(f.FormMouseWheel(-WHEEL_DELTA, POINT{strip.left + 5, strip.top + 5}));
  EXPECT_EQ(f.Tabs().TabIndex(), 1);
}

TEST_F(InputHookTest, NamedCommandsRunTheirEntriesAndPageActions) {
  TPluginTestForm& f = Form();
  Tfrmwb* page = Watch(u"http://site.test/dir/b.html");
  f.ExecuteCommand(u"msg_parentdir", u"", POINT{}, false);
  Run(50);
  EXPECT_EQ(page->wb1().Requests().back(), u"http://site.test/") << "one folder above the page's";
  f.ExecuteCommand(u"msg_open_current", u"http://site.test/a.html", POINT{}, false);
  Run(50);
  EXPECT_EQ(page->wb1().LocationURL, u"http://site.test/a.html");
  int pages = f.PageCount();
  f.ExecuteCommand(u"msg_newtabopen", u"", POINT{}, true);
  ASSERT_EQ(f.PageCount(), pages + 1);
  EXPECT_EQ(f.CurrentPage()->wb1().Requests().back(), f.SearchUrl() + u"&fr=gtab");
  f.ExecuteCommand(u"msg_closecurrenttab", u"", POINT{}, true);
  EXPECT_EQ(f.PageCount(), pages);
  // Command names are matched with their case, so the upper-case spelling of a valid command does
  // nothing, just like an unknown or empty name.
  for (const char16_t* ignored : {u"MSG_NEWTABOPEN", u"msg_unknown", u"", u"conf_none"}) {
    f.ExecuteCommand(ignored, u"", POINT{}, false);
    EXPECT_EQ(f.PageCount(), pages) << WideToUtf8(ignored);
  }

  page = f.CurrentPage();
  Run(50);
  HtmlDocument* doc = page->wb1().Document();
  ASSERT_NE(doc, nullptr);
  RECT view{};
  GetClientRect(page->wb1().Window(), &view);
  int client = view.bottom - view.top;
  // A page step is the client height less 45. The bound keeps that step clearly positive, so that
  // the rows below can tell the positions apart.
  ASSERT_GT(client, 100);
  struct Row {
    const char16_t* command;
    int y;
  } rows[] = {{u"msg_pagedown", client - 45}, {u"msg_pagedown", 2 * (client - 45)}, {u"msg_pageup", client - 45},
              {u"msg_gobottom", 3000 - client}, {u"msg_gotop", 0}};
  POINT inside = OnScreen(page->Handle(), POINT{20, 20});
  // The rows build on each other and must keep their order. With a client height of 500 the
  // positions are 455, 910, 455, 2500 and 0.
  for (const Row& r : rows) {
    f.ExecuteCommand(r.command, u"", inside, true);
    EXPECT_EQ(doc->scroll_y, r.y) << WideToUtf8(r.command);
  }
  size_t requests = page->wb1().Requests().size();
  f.ExecuteCommand(u"msg_refresh", u"", inside, true);
  Run(50);
  EXPECT_EQ(page->wb1().LocationURL, u"http://site.test/a.html");
  EXPECT_EQ(page->wb1().Requests().size(), requests) << "a refresh, not a new request";
}

// A page's scroll height at the end of its type: the top command negated it
// in int. Run in a child, where an overflow ends only that one.
TEST_F(InputHookTest, GoTopOnTheSmallestScrollHeightStaysOnThePage) {
  Page("site.test/low.html", "<html><body data-scroll=\"300,-2147483648\"></body></html>");
  Tfrmwb* page = Form().CurrentPage();
  page->wb1().Navigate(u"http://site.test/low.html");
  Run(50);
  ASSERT_NE(page->wb1().Document(), nullptr);
  // This makes sure that the page really holds the extreme value. If the number were cut down
  // while parsing, the child would pass without testing anything.
  ASSERT_EQ(page->wb1().Document()->scroll_height, INT32_MIN);
  // The statement runs in a child process whose changes are lost to the parent, so the result has
  // to come back as the exit code. std::_Exit ends the child at once, without running the
  // fixture's destructors.
  EXPECT_EXIT(
      {
        Form().ExecuteCommand(u"msg_gotop", u"", POINT{}, false);
        std::_Exit(page->wb1().Document()->scroll_y == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// Only 1 to 9 name a tab; any other number, to the ends of an int, selects
// nothing (the smallest overflowed on its way to an index).
TEST_F(InputHookTest, TabNumbersOutsideOneToNineSelectNothing) {
  TPluginTestForm& f = Form();
  f.NewPage();
  f.NewPage();
  Run(50);
  ASSERT_EQ(f.Tabs().Count(), 3);
  // The middle tab is the starting point, so a number wrongly mapped to the first or to the last
  // tab would show as index 0 or 2.
  f.Tabs().SetTabIndex(1);
  EXPECT_EXIT(
      {
        for (int n : {0, -1, INT32_MIN, INT32_MAX, 10}) f.SelectTabNumber(n);
        std::_Exit(f.Tabs().TabIndex() == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(InputHookTest, AltDClicksTheHostsAddressBoxAndPutsTheCursorBack) {
  Watch(u"http://site.test/a.html");
  RegisterClassW(u"Kestrel_OmniboxView", nullptr);
  HWND box = CreateWindowExW(0, u"Kestrel_OmniboxView", u"", WS_CHILD | WS_VISIBLE, 100, 0, 400, 20, container_);
  std::vector<UINT> clicks;
  // The procedure refers to the local vector, so the window has to be destroyed before the test
  // returns.
  SetWindowProc(box, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) clicks.push_back(m);
    return DefWindowProcW(h, m, w, l);
  });
  // An odd position is chosen so that a cursor left on the box, or put back somewhere else, is
  // noticed.
  SetCursorPos(7, 300);
  EXPECT_FALSE(Press({VK_MENU}, 'D'));
  PumpPendingMessages();
  EXPECT_EQ(clicks, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  POINT now{};
  GetCursorPos(&now);
  EXPECT_EQ(now.x, 7);
  EXPECT_EQ(now.y, 300);
  ShowWindow(box, SW_HIDE);
  clicks.clear();
  Watch(u"http://site.test/a.html");
  Press({VK_MENU}, 'D');
  EXPECT_TRUE(clicks.empty()) << "a hidden box is left alone";
  DestroyWindow(box);
}

TEST_F(InputHookTest, RightClickMenuOnlyWithoutToolbarOrMenuButton) {
  TPluginTestForm& f = Form();
  int popups = 0;
  auto expect = [&](bool toolbar_hidden) {
    // The inner lambda runs after expect has returned, so it copies toolbar_hidden, which lives
    // only during that call. The counter belongs to the test itself and can be taken by reference.
    ExpectPopupMenu([&, toolbar_hidden](TControl& menu) {
      ++popups;
      EXPECT_EQ(menu.Find(u"TBXItem50")->Visible, toolbar_hidden);
      EXPECT_EQ(menu.Find(u"TBXItem71")->Visible, toolbar_hidden);
      EXPECT_FALSE(menu.Find(u"TBXItem73")->Visible) << "Refresh stays hidden";
    });
  };
  f.FormMouseDown(2);
  EXPECT_EQ(popups, 0) << "toolbar and menu button shown";
  f.Config().c_hidemenubutton = 1;
  expect(false);
  f.FormMouseDown(2);
  EXPECT_EQ(popups, 1);
  f.ToolbarVisible = false;
  expect(true);
  f.FormMouseDown(1);
  EXPECT_EQ(popups, 1) << "only the right button";
  f.FormMouseDown(2);
  EXPECT_EQ(popups, 2);
  for (const char16_t* name : {u"TBXItem50", u"TBXItem49", u"TBXItem74", u"TBXItem71"})
    EXPECT_FALSE(f.MenuItem(name)->Visible) << "hidden again";
}

TEST_F(InputHookTest, LinksDroppedOnTheStripOrToolbarOpenTheirPage) {
  TPluginTestForm& f = Form();
  f.NewPage();
  Run(50);
  ASSERT_TRUE(IsWindowVisible(f.Tabs().Handle()));
  RECT strip{};
  GetWindowRect(f.Tabs().Handle(), &strip);
  // Both formats hold null-terminated text. A std::string does not count its own terminator in its
  // size, so one is appended to the data by hand.
  TBlockDataObject link, text;
  link.Add(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(u"UniformResourceLocator")),
           std::string("http://site.test/c.html") + '\0');
  text.Add(CF_TEXT, std::string("plain") + '\0');
  struct Row {
    const char* name;
    TBlockDataObject* data;
    POINT at;
    bool taken;
  } rows[] = {
      {"a link over the strip", &link, POINT{strip.right - 5, strip.top + 5}, true},
      {"a link over the toolbar", &link, OnScreen(f.Handle(), POINT{790, 5}), true},
      {"plain text over the strip", &text, POINT{strip.right - 5, strip.top + 5}, false},
      {"a link over the page", &link, OnScreen(f.Handle(), POINT{400, 400}), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    int pages = f.PageCount();
    // The effect is passed by pointer and may be changed by the drop, so each row starts with a
    // fresh one.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    HRESULT hr = DragOnto(f.Handle(), r.data, 0, POINTL{r.at.x, r.at.y}, &effect, true);
    Run(50);
    EXPECT_EQ(hr == S_OK, r.taken);
    EXPECT_EQ(f.PageCount(), pages + (r.taken ? 1 : 0)) << "beside the tabs: a page of its own";
    if (r.taken) {
      EXPECT_EQ(f.CurrentPage()->wb1().LocationURL, u"http://site.test/c.html");
    }
  }
  // Data and point are those of the first row, which was taken. Only the offered effect differs,
  // so that alone must cause the refusal.
  DWORD effect = 0;
  EXPECT_EQ(DragOnto(f.Handle(), &link, 0, POINTL{strip.right - 5, strip.top + 5}, &effect, true), S_FALSE)
      << "no effect offered";
}

}  // namespace
}  // namespace cv
