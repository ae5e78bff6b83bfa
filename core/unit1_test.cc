/*
 * Exercises the process-level code of the container: parsing of window handles, the registration
 * check, the exception handler, the main form's messages and the unload schedule. Where the code
 * would end the process, TerminateOwnProcess is swapped for a function that records the exit code
 * and returns, so control runs on past the call and the test can look at the result. These paths
 * share globals such as UnsavedTabForms, StandaloneMode and ExitCode, so a test that changes them
 * puts them back before the next one runs. The unload schedule works on its own thread in real
 * time, so its tests sleep and poll.
 */
#include "core/unit1.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "core/corvessaids.h"
#include "core/tabformfixture.h"
#include "core/test.h"
#include "core/uchannel.h"
#include "core/uregistry.h"
#include "platform/win/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

// HandleArgument refuses more than ten characters before it adds up digits, so its 64-bit sum
// cannot overflow. 99999999999 has eleven digits and fails on length; 4294967296 has ten, is
// summed and then fails the range check, being one above the largest 32-bit value.
TEST(CoreStartTest, HandleArgumentsParseWithoutOverflow) {
  struct Row {
    const char16_t* text;
    HWND handle;
  } rows[] = {
      {u"", 0},          {u"0", 0},          {u"123", 123},     {u"4294967295", 4294967295u},
      {u"4294967296", 0}, {u"99999999999", 0}, {u"-5", 0},       {u"12a", 0},
      {u" 12", 0},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text)));
    EXPECT_EQ(HandleArgument(r.text), r.handle);
  }
}

// The check looks for the module folder plus "corvessa_core.exe" anywhere in the command, so the
// quotes round the path do no harm. The two refused commands each differ in one part: the right
// program in another folder, and another program in the right folder.
TEST(CoreStartTest, TheServerCountsAsRegisteredWhenItsCommandNamesTheCoreOfThisFolder) {
  UseMemoryRegistry();
  SetModuleFileName(u"C:\\Ext\\core\\corvessa_core.exe");
  struct Row {
    const char16_t* command;  // nullptr: no value
    bool registered;
  } rows[] = {{nullptr, false},
              {u"\"C:\\Ext\\core\\corvessa_core.exe\"", true},
              {u"\"C:\\Other\\corvessa_core.exe\"", false},
              {u"\"C:\\Ext\\core\\kestrel.exe\"", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.registered);
    // Clears the previous row's command. The key is written under the user's Software\Classes,
    // which CoreServerRegistered sees through HKEY_CLASSES_ROOT.
    RegDeleteTree(HKEY_CURRENT_USER, "Software\\Classes\\CLSID");
    if (r.command) {
      HKEY k;
      ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, std::u16string(u"Software\\Classes\\CLSID\\") + kDocumentClassId +
                                                        u"\\LocalServer32",
                                KEY_WRITE, &k),
                ERROR_SUCCESS);
      std::u16string v = r.command;
      // The registry counts bytes, not characters, and a REG_SZ includes its terminating null: a
      // command of 10 characters is passed as (10 + 1) * 2 = 22 bytes.
      RegSetValueExW(k, u"", REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>((v.size() + 1) * 2));
      RegCloseKey(k);
    }
    EXPECT_EQ(CoreServerRegistered(), r.registered);
  }
  RegDeleteTree(HKEY_CURRENT_USER, "Software\\Classes\\CLSID");
  SetModuleFileName(u"");
}

// Each row makes one call of ApplicationException with a prepared answer, then checks the saved
// tabs, the box's text, owner and buttons, and whether the process was ended. Four separate
// windows stand for the possible owners, so a wrong choice shows up as a different handle.
TEST(CoreStartTest, ApplicationExceptionSavesTabsAndReportsToTheActiveTabForm) {
  UseMemoryRegistry();
  RegisterClassW(u"ExceptionTestForm", nullptr);
  HWND tab = CreateWindowExW(0, u"ExceptionTestForm", u"", 0, 0, 0, 1, 1, 0);
  HWND other = CreateWindowExW(0, u"ExceptionTestForm", u"", 0, 0, 0, 1, 1, 0);
  HWND active = CreateWindowExW(0, u"ExceptionTestForm", u"", 0, 0, 0, 1, 1, 0);
  HWND application = CreateWindowExW(0, u"ExceptionTestForm", u"", 0, 0, 0, 1, 1, 0);
  {
    std::lock_guard<std::mutex> lock(OpenTabsSnapshotLock);
    OpenTabsSnapshot = u"http://a.test/\r\nhttp://b.test/";
  }
  auto saved_terminate = TerminateOwnProcess;
  std::vector<unsigned> ended;
  // The lambda holds a reference to the local ended, so the saved function has to be back in place
  // before this test returns.
  TerminateOwnProcess = [&](unsigned code) { ended.push_back(code); };
  const std::u16string question =
      u"x\r\n\r\nError has occurred.\r\nThis program may be unstable.\r\n"
      u"Do you want to terminate \"Corvessa process\" now?";
  struct Row {
    const char* name;
    const char16_t* message;
    bool standalone;
    // 0xDEAD in the third row is a handle that IsWindow refuses, which sends the hosted case on to
    // GetActiveWindow.
    HWND tab_form;
    HWND active;  // the thread's active window (the foreground stays other's)
    bool access_violation;
    int answer;
    std::u16string text;
    HWND owner;
    bool ends;
  } rows[] = {{"message, to the active tab form", u"list index out of bounds", false, tab, active, false, IDOK,
               u"list index out of bounds", tab, false},
              {"no message", u"", false, tab, active, false, IDOK, u"Unknown error", tab, false},
              {"tab form gone: the active window", u"x", false, 0xDEAD, active, false, IDOK, u"x", active, false},
              {"standalone: the active window", u"x", true, tab, active, false, IDOK, u"x", active, false},
              {"access violation, kept", u"x", false, tab, active, true, IDNO, question, tab, false},
              {"access violation, ended", u"x", false, tab, active, true, IDYES, question, tab, true},
              {"standalone, none active: the application", u"x", true, tab, 0, false, IDOK, u"x", application,
               false}};
  ResetMessageBoxes();
  ApplicationHandle = application;
  int saved_unsaved = 0;
  {
    // The lock is held only for this block: ApplicationException reaches SaveOpenTabsSnapshot,
    // which takes the same non-recursive mutex on this thread and would deadlock if it were still
    // held.
    std::lock_guard<std::mutex> lock(TabsSaveLock);
    saved_unsaved = UnsavedTabForms;
    UnsavedTabForms = 1;  // a tab form that has not saved its own tabs
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Overwrites what the previous row saved, so the comparison below proves a save made by this
    // row's own call.
    WriteCoreValue(u"c_lastopened", u"");
    StandaloneMode = r.standalone;
    ActiveTabForm = r.tab_form;
    // With the foreground on one window and the active window on another, an owner taken from the
    // foreground would fail the check.
    if (r.active) {
      SetForegroundWindow(other);
      SetActiveWindow(r.active);
    } else {
      // The row without an active window has to stay last, because it destroys the window that the
      // others use. Zeroing the handle keeps the cleanup loop from destroying it a second time.
      DestroyWindow(active);
      active = 0;
    }
    ended.clear();
    // The answer is set up before the call because the box is shown, and its result used, inside
    // ApplicationException.
    ExpectMessageBox(r.text, r.answer);
    ApplicationException(r.message, r.access_violation);
    std::u16string saved;
    ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_lastopened", &saved);
    EXPECT_EQ(saved, u"http://a.test/\r\nhttp://b.test/");
    ASSERT_FALSE(ShownMessageBoxes().empty());
    EXPECT_EQ(ShownMessageBoxes().back().caption, u"Error");
    EXPECT_EQ(ShownMessageBoxes().back().owner, r.owner);
    // MB_YESNO is 4 and MB_OK is 0, so the mask drops the icon bits: a question leaves 4, a plain
    // error box leaves 0.
    EXPECT_EQ(ShownMessageBoxes().back().type & MB_YESNO, r.access_violation ? MB_YESNO : 0u);
    EXPECT_EQ(ended.size(), r.ends ? 1u : 0u);
  }
  // What the other sudden ends keep: the list every tab form saved for
  // itself, and nothing at all once all program data was deleted.
  struct Kept {
    const char* name;
    int unsaved;
    bool deleted;
  } kept[] = {{"every tab form has saved its tabs", 0, false}, {"all program data deleted", 1, true}};
  // Each row leaves just one reason not to save. The first has no unsaved form; the second has
  // one, so only the AllProgramDataDeleted flag can stop the write.
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.name);
    WriteCoreValue(u"c_lastopened", u"http://kept.test/");
    {
      std::lock_guard<std::mutex> lock(TabsSaveLock);
      UnsavedTabForms = k.unsaved;
    }
    AllProgramDataDeleted = k.deleted;
    ExpectMessageBox(u"x", IDOK);
    ApplicationException(u"x");
    std::u16string saved;
    ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_lastopened", &saved);
    EXPECT_EQ(saved, u"http://kept.test/");
  }
  // Left set, the flag would make SaveOpenTabsSnapshot return at once in later tests of the same
  // process.
  AllProgramDataDeleted = false;
  {
    std::lock_guard<std::mutex> lock(TabsSaveLock);
    UnsavedTabForms = saved_unsaved;
  }
  EXPECT_EQ(ResetMessageBoxes(), 0u);
  TerminateOwnProcess = saved_terminate;
  StandaloneMode = false;
  ApplicationHandle = 0;
  ActiveTabForm = 0;
  for (HWND h : {tab, other, active, application})
    if (h) DestroyWindow(h);
}

// The main form's handlers are its own: a "run" start and a later one post
// WM_CORE_READY with the main form's handle to their plug-in forms, timer 99
// ends the process once no tab form is left.
TEST(CoreStartTest, TheMainFormAnswersStartsAndEndsOnItsTimer) {
  // A "run" start writes the browser feature values under HKEY_CURRENT_USER in FormShow, so the
  // memory registry has to be in use before the form is shown.
  UseMemoryRegistry();
  RegisterClassW(u"PluginFormForTest", nullptr);
  std::vector<std::pair<HWND, WPARAM>> ready;
  auto plugin_form = [&] {
    HWND h = CreateWindowExW(0, u"PluginFormForTest", u"", 0, 0, 0, 1, 1, 0);
    SetWindowProc(h, [&ready](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      // Records which window got the message as well as its wParam, so an answer sent to the wrong
      // plug-in form is noticed. The message is posted, not sent: nothing arrives here until the
      // test pumps the queue.
      if (m == WM_CORE_READY) ready.emplace_back(w, wp);
      return DefWindowProcW(w, m, wp, lp);
    });
    return h;
  };
  HWND first = plugin_form(), later = plugin_form();
  // HandleArgument accepts decimal digits only, so the handles are passed in that form.
  auto decimal = [](HWND h) { return AsciiToWide(std::to_string(static_cast<uintptr_t>(h))); };
  auto saved_terminate = TerminateOwnProcess;
  std::vector<unsigned> ended;
  TerminateOwnProcess = [&](unsigned code) { ended.push_back(code); };
  {
    // The constructor takes the whole command line, so the plug-in form is args[2] and the library
    // window args[3]. The "0" parses to a null handle, which ScheduleUnload ignores, so no unload
    // thread is started.
    TForm1 form(u"run", {u"corvessa_core.exe", u"run", decimal(first), u"0"});
    form.FormCreate();
    form.FormShow();
    PumpPendingMessages();
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0], std::make_pair(first, static_cast<WPARAM>(form.Handle())));
    // These parameters begin at the mode, without the program name, so each index is one lower
    // than in the constructor's list: the plug-in form is params[1].
    form.InstanceStarted({u"run", decimal(later), u"0"});
    form.InstanceStarted({u"other", decimal(first)});
    PumpPendingMessages();
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_EQ(ready[1], std::make_pair(later, static_cast<WPARAM>(form.Handle())));
    form.WndProc(form.Handle(), WM_TIMER, 99, 0);
    // The braces build a vector of one element with the value 0, so this checks both that the
    // process was ended once and that the code was 0, not ExitCode.
    EXPECT_EQ(ended, std::vector<unsigned>{0}) << "no tab form left";
  }
  TerminateOwnProcess = saved_terminate;
  DestroyWindow(first);
  DestroyWindow(later);
}

// The unload schedule ends the process (here: counts) once every library
// window it watches has gone, having saved the open tabs where a tab form
// would lose them.
class UnloadScheduleTest : public TabFormFixture {
 protected:
  // The original function is saved before the base fixture runs and restored after the base has
  // torn down, so a replacement made by the base would be undone as well.
  void SetUp() override {
    saved_terminate_ = TerminateOwnProcess;
    TabFormFixture::SetUp();
    terminated_ = 0;
    TerminateOwnProcess = [this](unsigned code) {
      // Stored before the counter goes up: the call comes from the schedule's thread, and a test
      // that sees terminated_ change may read the code straight away.
      exit_code_ = code;
      ++terminated_;
    };
    RegisterClassW(u"UnloadTestLibrary", nullptr);
  }
  void TearDown() override {
    TabFormFixture::TearDown();
    TerminateOwnProcess = saved_terminate_;
  }
  bool WaitTerminated() {
    // Waits at most 500 * 10 ms = 5 s, so a schedule that never ends fails the test instead of
    // hanging it.
    for (int i = 0; i < 500 && terminated_ == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return terminated_ != 0;
  }
  std::atomic<int> terminated_{0};
  std::atomic<unsigned> exit_code_{0};
  std::function<void(unsigned)> saved_terminate_;
};

TEST_F(UnloadScheduleTest, NothingEndsBeforeTheFirstWindowIsAdded) {
  // The thread is started by Add, so this schedule has none, and its destructor has nothing to
  // join.
  TUnloadSchedule schedule;
  // Several of the thread's 100 ms rounds: an empty list must not count as
  // "every window gone".
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  EXPECT_EQ(terminated_, 0);
  EXPECT_EQ(schedule.Count(), 0u);
}

// A tab form still open that has not saved its tabs would lose them when
// the process ends: the snapshot of the open tabs is saved for it. Once every
// tab form has saved its own list (the last one gone, or all closing), that
// list stays.
TEST_F(UnloadScheduleTest, EndsOnlyWhenEveryWindowHasGoneHavingSavedTheTabs) {
  enum Forms { kLastGone, kAllSaved, kOneUnsaved };
  struct Row {
    const char* name;
    Forms forms;
    bool snapshot_saved;
  } rows[] = {
      {"the last tab form has gone", kLastGone, false},
      {"every tab form has saved its tabs", kAllSaved, false},
      {"a tab form has not saved its tabs", kOneUnsaved, true},
  };
  // The process ends with its current exit code.
  unsigned saved_exit = ExitCode;
  // A value other than 0 shows that the schedule passes on ExitCode and not a fixed zero.
  ExitCode = 7;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    terminated_ = 0;
    WriteCoreValue(u"c_lastopened", u"http://earlier.test/");
    Form().NewPage()->RequestedUrl = u"http://site.test/open";
    if (r.forms == kLastGone) form_.reset();
    if (r.forms == kAllSaved) Form().PrepareClose();
    // Read only after the form has gone or prepared to close, since either may have stored its own
    // list. That list is what the schedule must leave alone.
    std::u16string before;
    ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_lastopened", &before);
    {
      std::lock_guard<std::mutex> lock(OpenTabsSnapshotLock);
      OpenTabsSnapshot = u"http://snapshot.test/";
    }
    HWND a = CreateWindowExW(0, u"UnloadTestLibrary", u"", 0, 0, 0, 1, 1, 0);
    HWND b = CreateWindowExW(0, u"UnloadTestLibrary", u"", 0, 0, 0, 1, 1, 0);
    // Declared inside the loop so that its destructor joins the thread at the end of each row; no
    // late call can then touch terminated_ after the next row resets it.
    TUnloadSchedule schedule;
    schedule.Add(a);
    // The repeated handle is dropped, which is why three calls give a count of 2.
    schedule.Add(a);
    schedule.Add(b);
    EXPECT_EQ(schedule.Count(), 2u);
    DestroyWindow(a);
    // The thread looks every 100 ms, so 250 ms gives it time to drop the destroyed window and to
    // find that the other still exists.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(terminated_, 0);
    EXPECT_EQ(schedule.Count(), 1u);
    DestroyWindow(b);
    // Execute saves the snapshot before it calls TerminateOwnProcess, so c_lastopened has its
    // final value once this wait succeeds.
    ASSERT_TRUE(WaitTerminated());
    EXPECT_EQ(exit_code_, 7u);
    std::u16string saved;
    ASSERT_TRUE(ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_lastopened", &saved));
    EXPECT_EQ(saved, r.snapshot_saved ? u"http://snapshot.test/" : before);
    form_.reset();
  }
  ExitCode = saved_exit;
}

}  // namespace
}  // namespace cv
