#include "core/uhelper.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include <gtest/gtest.h>

#include "core/ufunction2.h"
#include "platform/win/dialogs.h"
#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/shell.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

TEST(WildcardTest, CasesOfTheMatcher) {
  struct Row {
    const char16_t* pattern;
    const char16_t* text;
    bool match;
  } rows[] = {
      {u"http*://site/*", u"HTTPS://SITE/x", true},
      {u"http://*", u"https://a", false},
      {u"*", u"", true},
      {u"", u"", true},
      {u"", u"a", false},
      {u"abc**", u"abc", false},
      {u"abc*", u"abc", true},
      {u"[b-a]x", u"bx", false},
      {u"[!a]x", u"bx", true},
      {u"[^a]x", u"ax", false},
      {u"[]x", u"x", false},
      {u"[ab", u"a", false},
      {u"a*?", u"ab", false},
      {u"a*?", u"abc", true},
      {u"a**", u"ab", true},
      {u"*.swf", u"http://x/movie.SWF", true},
  };
  for (const auto& r : rows)
    EXPECT_EQ(WildcardMatch(r.pattern, r.text), r.match)
        << std::string(r.pattern, r.pattern + std::char_traits<char16_t>::length(r.pattern));
  EXPECT_EQ(MatchPattern(u"abc", u"abd"), MATCH_LITERAL);
  EXPECT_EQ(MatchPattern(u"ab", u"abc"), MATCH_PATTERN_SHORTER);
  EXPECT_EQ(MatchPattern(u"abc", u"ab"), MATCH_END);
  EXPECT_EQ(MatchPattern(u"[x]", u"a"), MATCH_RANGE);
  EXPECT_EQ(MatchPattern(u"[x", u"a"), MATCH_PATTERN);
  // From a star: a used-up text is never valid here, not even for "*".
  struct StarRow {
    const char16_t* pattern;
    const char16_t* text;
    TMatchResult result;
  } star_rows[] = {{u"*", u"", MATCH_END},        {u"*", u"a", MATCH_VALID},    {u"**?", u"a", MATCH_END},
                   {u"*?", u"ab", MATCH_VALID},    {u"*?c", u"abC", MATCH_VALID},
                   {u"*[x-z]", u"ay", MATCH_VALID}, {u"*b", u"ac", MATCH_LITERAL}};
  for (const auto& r : star_rows)
    EXPECT_EQ(MatchAfterStar(r.pattern, r.text), r.result)
        << std::string(r.pattern, r.pattern + std::char_traits<char16_t>::length(r.pattern));
}

TEST(AddressTest, EncodingAndAddressParts) {
  EXPECT_EQ(UrlEncodeAnsi("a b/c", true), "a+b%2Fc");
  EXPECT_EQ(UrlEncodeAnsi("a b/c", false), "a%20b%2Fc");
  EXPECT_EQ(UrlDecodeAnsi("%41+%00"), "A %00");
  EXPECT_EQ(ParentUrl(u"http://a/x/y/"), u"http://a/x/");
  EXPECT_EQ(ParentUrl(u"http://a/x/y.html"), u"http://a/");
  EXPECT_EQ(ParentUrl(u"http://a"), u"http://a");
  EXPECT_EQ(ParentUrl(u"http://a/x.html"), u"http://a/x.html");  // not "http://"
  EXPECT_EQ(ParentUrl(u"http://a/x"), u"http://a/");
  EXPECT_EQ(ParentUrl(u"file:///c"), u"file:///c");
  EXPECT_EQ(HostOfUrl(u"HTTP://WWW.A.com/x"), u"www.a.com");
  EXPECT_EQ(HostOfUrl(u"plain"), u"");
  EXPECT_EQ(HostOfUrlOrText(u"Plain"), u"plain");
  EXPECT_TRUE(IsWebUrl(u"FTP://x"));
  EXPECT_FALSE(IsWebUrl(u"file://x"));
  EXPECT_EQ(TruncateDisplayText(u"abcdefg", 5), u"abcdef...");
  EXPECT_EQ(TruncateDisplayText(u"abcde", 5), u"abcde");
  EXPECT_EQ(TruncateDisplayText(u"ab\u4e2d\u4e2d", 5), u"ab\u4e2d\u4e2d...");
  EXPECT_EQ(TextBetween(u"<a>x</a>", u"<a>", u"</a>"), u"x");
  EXPECT_EQ(TextBetween(u"<a>x", u"<a>", u"</a>"), u"");
  EXPECT_EQ(RemoveInvalidFileNameChars(u"a\\b/c:d*e?f\"g<h>i|j"), u"abcdefghij");
  EXPECT_EQ(GetBrowserMajorVersionFromText(u"8.00.6001.18702"), 8);
  EXPECT_EQ(GetBrowserMajorVersionFromText(u""), 6);
  EXPECT_EQ(AppCommandFromLParam(static_cast<LPARAM>(0xF0070000)), 7);
}

TEST(AddressTest, ParentFolderEndsInABackslashAndStopsAtTheDrive) {
  struct Row {
    const char16_t* path;
    const char16_t* folder;
  } rows[] = {
      {u"C:\\a\\b\\", u"C:\\a\\"},
      {u"C:\\a\\b", u"C:\\a\\"},
      {u"C:\\a\\b.ico", u"C:\\a\\"},
      {u"C:\\x\\", u"C:\\"},
      {u"C:\\", u"C:\\"},
      {u"C:", u"C:\\"},
      {u"C:x.ico", u"C:\\"},
      {u"x.ico", u"\\"},
      {u"", u"\\"},
      {u"\\\\srv\\share\\", u"\\\\srv\\"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.path));
    EXPECT_EQ(ParentFolder(r.path), r.folder);
  }
}

TEST(AddressTest, SplittingAndParameters) {
  std::vector<std::string> a;
  SplitAnsi("x,,y,", &a, ',');
  EXPECT_EQ(a, (std::vector<std::string>{"x", "", "y"}));
  a.clear();
  SplitAnsi("", &a, ',');
  EXPECT_TRUE(a.empty());
  std::vector<std::u16string> w;
  // Every part as given: the parts but the last went through the ANSI code
  // page, and a cookie, a login or a host label lost what it lacks.
  SplitWide(u"p\u4e2d,q\u4e2d,,r\u4e2d,", &w, u',');
  EXPECT_EQ(w, (std::vector<std::u16string>{u"p\u4e2d", u"q\u4e2d", u"", u"r\u4e2d"}));
  std::u16string line = u"\"C:\\Program Files\\x.exe\" \"\" run  -mid \"1 2\"";
  EXPECT_EQ(ParamOf(line, 0), u"C:\\Program Files\\x.exe");
  EXPECT_EQ(ParamOf(line, 1), u"run");
  EXPECT_EQ(ParamOf(line, 3), u"1 2");
  EXPECT_EQ(ParamCountOf(line), 3);
}

TEST(ShellTest, MessageBoxYesNoGetsCancel) {
  ResetMessageBoxes();
  ExpectMessageBox(u"Sure?", IDCANCEL);
  EXPECT_EQ(ShowMessageBox(0, u"Sure?", u"Confirm", MB_YESNO | MB_SYSTEMMODAL | MB_ICONQUESTION),
            IDCANCEL);
  auto shown = ShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
  ResetMessageBoxes();
}

// Giving the windows back after a form is gone enables none of another
// process's windows (a gone window names no process).
TEST(ShellTest, EnablingForAGoneWindowLeavesOthersAlone) {
  RegisterClassW(u"TDisableGone", nullptr);
  HWND gone = CreateWindowExW(0, u"TDisableGone", u"", WS_VISIBLE, 0, 0, 1, 1, 0);
  HWND off = CreateWindowExW(0, u"TDisableGone", u"", WS_VISIBLE, 0, 0, 1, 1, 0);
  EnableWindow(off, FALSE);
  DestroyWindow(gone);
  EnableProcessWindows(gone, 0);
  EXPECT_FALSE(IsWindowEnabled(off));
  DestroyWindow(off);
}

TEST(ShellTest, DisableAndEnableProcessWindows) {
  RegisterClassW(u"TDisableTest", nullptr);
  HWND a = CreateWindowExW(0, u"TDisableTest", u"", WS_VISIBLE, 0, 0, 1, 1, 0);
  HWND b = CreateWindowExW(0, u"TDisableTest", u"", WS_VISIBLE, 0, 0, 1, 1, 0);
  HWND hidden = CreateWindowExW(0, u"TDisableTest", u"", 0, 0, 0, 1, 1, 0);
  auto list = DisableProcessWindows(a, b);
  EXPECT_EQ(std::count(list.begin(), list.end(), a), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), b), 0);
  EXPECT_EQ(std::count(list.begin(), list.end(), hidden), 0);
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_TRUE(IsWindowEnabled(b));
  EnableProcessWindows(a, 0);
  EXPECT_TRUE(IsWindowEnabled(a));
  // A window that is gone names no process: nothing is disabled.
  HWND gone = CreateWindowExW(0, u"TDisableTest", u"", WS_VISIBLE, 0, 0, 1, 1, 0);
  DestroyWindow(gone);
  EXPECT_TRUE(DisableProcessWindows(gone, 0).empty());
  EXPECT_TRUE(IsWindowEnabled(a));
  HWND child = CreateWindowExW(0, u"TDisableTest", u"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, a);
  EXPECT_EQ(TopLevelAncestor(child), a);
  EXPECT_TRUE(IsShownChain(child));
  ShowWindow(a, SW_HIDE);
  EXPECT_FALSE(IsShownChain(child));
  HWND grandchild = CreateWindowExW(0, u"TDisableTest", u"", WS_CHILD, 0, 0, 1, 1, child);
  RepaintForm(a);
  EXPECT_EQ(GetRepaintCount(a), 1);
  EXPECT_EQ(GetRepaintCount(grandchild), 1);
  SetRedraw(a, false, true);
  EXPECT_EQ(GetRepaintCount(grandchild), 2);
  SetRedraw(a, true, true);
  EXPECT_EQ(GetRepaintCount(grandchild), 2);
  for (HWND h : {a, b, hidden}) DestroyWindow(h);
}

TEST(ShellTest, FilesAndShortcuts) {
  std::string root = "/tmp/cvhelper" + std::to_string(getpid());
  SetSandboxRoot(root);
  ASSERT_TRUE(ForceDirectoriesW(u"C:\\d"));
  ASSERT_TRUE(WriteFileBytes(u"C:\\d\\a.lnk", "x"));
  ASSERT_TRUE(WriteFileBytes(u"C:\\d\\a(1).lnk", "x"));
  EXPECT_EQ(UniqueFileName(u"C:\\d\\a.lnk"), u"C:\\d\\a(2).lnk");
  EXPECT_EQ(UniqueFileName(u"C:\\d\\b.lnk"), u"C:\\d\\b.lnk");
  EXPECT_FALSE(CreateInternetShortcut(u"C:\\fav\\", u"sub\\", u"Site", u"http://s/", u"C:\\i.ico"));
  EXPECT_EQ(ReadInternetShortcutUrl(u"C:\\fav\\sub\\Site.url"), u"http://s/");
  EXPECT_TRUE(CreateInternetShortcut(u"C:\\fav\\", u"sub\\", u"Site", u"http://t/", u""));
  EXPECT_EQ(ReadInternetShortcutUrl(u"C:\\fav\\sub\\Site.url"), u"http://s/");
  EXPECT_FALSE(CreateInternetShortcut(u"C:\\fav\\", u"sub\\", u"Site", u"http://t/", u"", true));
  EXPECT_EQ(ReadInternetShortcutUrl(u"C:\\fav\\sub\\Site.url"), u"http://t/");
  std::string raw;
  ASSERT_TRUE(ReadFileBytes(u"C:\\fav\\sub\\Site.url", &raw));
  EXPECT_EQ(DecodeTextFile(raw), u"[InternetShortcut]\r\nURL=http://t/\r\nIconIndex=0\r\nIconFile=");
  // A line break would add lines of its own (the address read back cut):
  // refused, the existing shortcut kept as it was.
  struct {
    const char16_t* address;
    const char16_t* icon;
  } broken[] = {
      {u"http://u/\r\nIconFile=\\\\h\\x.ico", u""},
      {u"http://u/\nx", u""},
      {u"http://u/", u"C:\\i.ico\rURL=http://v/"},
  };
  for (const auto& b : broken) {
    SCOPED_TRACE(WideToUtf8(std::u16string(b.address) + b.icon));
    EXPECT_THROW(CreateInternetShortcut(u"C:\\fav\\", u"sub\\", u"Site", b.address, b.icon, true), EShortcutWriteError);
    ASSERT_TRUE(ReadFileBytes(u"C:\\fav\\sub\\Site.url", &raw));
    EXPECT_EQ(DecodeTextFile(raw), u"[InternetShortcut]\r\nURL=http://t/\r\nIconIndex=0\r\nIconFile=");
  }
  DeleteFilesInFolder(u"C:\\d", u"*.lnk");
  EXPECT_FALSE(FileExistsW(u"C:\\d\\a.lnk"));
  DeleteTreeW(Utf8ToWide(root));
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

TEST(WindowRoutinesTest, CenteringCursorAndKeystrokes) {
  RegisterClassW(u"TRoutineTest", nullptr);
  SetWorkArea(RECT{0, 0, 800, 600});
  HWND big = CreateWindowExW(0, u"TRoutineTest", u"", WS_VISIBLE, 600, 400, 400, 300, 0);
  HWND form = CreateWindowExW(0, u"TRoutineTest", u"", WS_VISIBLE, 0, 0, 300, 200, 0);
  CenterOverWindow(big, form);
  RECT r{};
  GetWindowRect(form, &r);
  EXPECT_EQ(r.left, 500);  // 650 would leave the work area
  EXPECT_EQ(r.top, 400);
  HWND child = CreateWindowExW(0, u"TRoutineTest", u"", WS_CHILD | WS_VISIBLE, 250, 250, 50, 50, big);
  SetCursorPos(860, 660);
  EXPECT_EQ(WindowUnderCursor(), child);
  SetCursorPos(700, 650);
  EXPECT_EQ(WindowUnderCursor(), big);

  std::vector<MSG> posted;
  SetWindowProc(form, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP)
      posted.push_back(MSG{h, m, w, l, 0});
    return 0;
  });
  BYTE before[256];
  GetKeyboardState(before);  // earlier tests may have left a key toggled
  PostKeyStroke(form, 'K', 2 | 4, true);
  PostKeyStroke(form, 'A', 0, false);
  PostKeyStroke(0x7777777, 'A', 0, false);
  PumpPendingMessages();
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[0].message, WM_SYSKEYDOWN);
  EXPECT_EQ(static_cast<uint32_t>(posted[0].lParam), 1u | (0x25u << 16) | (1u << 24) | (1u << 29));
  EXPECT_EQ(posted[1].message, WM_SYSKEYUP);
  EXPECT_EQ(static_cast<uint32_t>(posted[1].lParam) >> 30, 3u);
  EXPECT_EQ(posted[2].message, WM_KEYDOWN);
  BYTE keys[256];
  GetKeyboardState(keys);
  EXPECT_EQ(keys[0x11], before[0x11]);  // the thread's state is given back
  DestroyWindow(big);
  DestroyWindow(form);
}

// Windows near the ends of the int range: the centre and the edge tests
// overflowed (a sanitizer report), so each row runs in a child.
TEST(WindowRoutinesTest, CenteringNearTheEndsOfTheRange) {
  // A child of its own: a process that took part in a window session
  // earlier shares it with a forked child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    int window_left, form_width, left;
  } rows[] = {
      {"window at the right end", 2100000000, 200000000, 800 - 200000000},
      {"window at the left end", INT_MIN + 10, 200000000, 800 - 200000000},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EXIT(
        {
          RegisterClassW(u"TRoutineTest", nullptr);
          SetWorkArea(RECT{0, 0, 800, 600});
          HWND window = CreateWindowExW(0, u"TRoutineTest", u"", WS_VISIBLE, r.window_left, 0, 1, 1, 0);
          HWND form = CreateWindowExW(0, u"TRoutineTest", u"", WS_VISIBLE, 0, 0, r.form_width, 10, 0);
          CenterOverWindow(window, form);
          RECT got{};
          GetWindowRect(form, &got);
          _exit(got.left == r.left && got.right - got.left == r.form_width ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(ShellRoutinesTest, VersionsShortcutsAndElevation) {
  std::string root = "/tmp/cvshell" + std::to_string(getpid());
  SetSandboxRoot(root);
  ASSERT_TRUE(ForceDirectoriesW(u"C:\\Windows\\System32"));
  EXPECT_EQ(GetBrowserMajorVersion(), 6);  // nothing readable
  ASSERT_TRUE(WriteFileBytes(u"C:\\Windows\\System32\\shdocvw.dll", "MZ"));
  ASSERT_TRUE(WriteFileBytes(u"C:\\Windows\\System32\\shdocvw.dll.version",
                             "8.0.6001.18702\nFileVersion=8.00.6001.18702 (longhorn)\n"));
  EXPECT_EQ(GetFileVersionText(u"C:\\Windows\\System32\\shdocvw.dll"), u"8.0.6001.18702");
  EXPECT_EQ(GetBrowserControlVersionText(), u"8.00.6001.18702 (longhorn)");
  EXPECT_EQ(GetBrowserMajorVersion(), 8);

  CreateDesktopShortcut(u"C:\\app\\icon.exe", u"My:Site", u"C:\\app\\run.exe", u"-x", false);
  CreateDesktopShortcut(u"C:\\app\\icon.exe", u"My:Site", u"C:\\app\\run.exe", u"", false);
  TShellLink link;
  ASSERT_TRUE(LoadShellLink(u"C:\\Users\\user\\Desktop\\MySite.lnk", &link));
  EXPECT_EQ(link.arguments, u"-x");
  EXPECT_EQ(link.working_folder, u"C:\\app\\");
  EXPECT_TRUE(FileExistsW(u"C:\\Users\\user\\Desktop\\MySite(1).lnk"));
  CreateDesktopShortcut(u"icon.exe", u"Bare", u"C:\\app\\run.exe", u"", false);
  ASSERT_TRUE(LoadShellLink(u"C:\\Users\\user\\Desktop\\Bare.lnk", &link));
  EXPECT_EQ(link.working_folder, u"");  // an icon without a folder names none, not the drive's top
  EXPECT_FALSE(CreateShortcutIfMissing(u"", u"x", u"t"));
  EXPECT_FALSE(CreateShortcutIfMissing(u"C:\\Users\\user\\Desktop\\", u"New", u"C:\\t.exe"));
  EXPECT_TRUE(CreateShortcutIfMissing(u"C:\\Users\\user\\Desktop\\", u"New", u"C:\\other.exe"));
  ASSERT_TRUE(LoadShellLink(u"C:\\Users\\user\\Desktop\\New.lnk", &link));
  EXPECT_EQ(link.target, u"C:\\t.exe");
  // A shortcut whose file cannot be written (a folder holds its name) raises, never passes for written.
  ASSERT_TRUE(ForceDirectoriesW(u"C:\\fav\\sub\\Dir.url"));
  EXPECT_THROW(CreateInternetShortcut(u"C:\\fav\\", u"sub\\", u"Dir", u"http://s/", u""), EShortcutWriteError);
  ASSERT_TRUE(ForceDirectoriesW(u"C:\\Users\\user\\Desktop\\Dir.lnk"));
  EXPECT_THROW(CreateShortcutIfMissing(u"C:\\Users\\user\\Desktop\\", u"Dir", u"C:\\t.exe"), EShortcutWriteError);
  EXPECT_THROW(CreateDesktopShortcut(u"C:\\app\\icon.exe", u"Dir", u"C:\\t.exe", u"", true), EShortcutWriteError);

  int before = ElevationRequests();
  EXPECT_TRUE(RunProgramElevated(0, u"/bin/sh", u"-c \"exit 0\"", 10000, true, true));
  EXPECT_EQ(ElevationRequests(), before + 1);
  SetReportedVersion(VER_PLATFORM_WIN32_NT, 5, 1, VER_NT_WORKSTATION);
  EXPECT_TRUE(RunProgramElevated(0, u"/bin/sh", u"-c \"exit 0\"", 10000, false, true));
  EXPECT_EQ(ElevationRequests(), before + 1);  // old systems start it plainly
  SetReportedVersion(VER_PLATFORM_WIN32_NT, 6, 1, VER_NT_WORKSTATION);
  DeleteTreeW(Utf8ToWide(root));
}

}  // namespace
}  // namespace cv
