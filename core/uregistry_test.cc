#include "core/uregistry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "core/sessiontest.h"
#include "core/ufunction2.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/registry.h"
#include "platform/win/session.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

class RegPathTest : public ::testing::Test {
 protected:
  void SetUp() override { UseMemoryRegistry(); }
};

TEST_F(RegPathTest, PathsNeedABackslashAndTypesMustMatch) {
  EXPECT_FALSE(RegWriteDword(HKEY_CURRENT_USER, "novalue", 1));
  std::vector<std::string> subs;
  EXPECT_EQ(RegEnumSubKeys(HKEY_CURRENT_USER, "", &subs), 0);
  ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, "A\\B\\n", 5));
  ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, "A\\B\\s", "text"));
  std::string s = "untouched";
  EXPECT_FALSE(RegReadString(HKEY_CURRENT_USER, "A\\B\\n", &s));
  EXPECT_EQ(s, "untouched");
  EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, "A\\B\\s", &s));
  EXPECT_EQ(s, "text");
  DWORD v = 0;
  EXPECT_TRUE(RegReadDword(HKEY_CURRENT_USER, "A\\B\\n", &v));
  EXPECT_EQ(v, 5u);
  EXPECT_TRUE(RegPathKeyExists(HKEY_CURRENT_USER, "A\\B\\anything"));
  EXPECT_TRUE(RegDeleteValuePath(HKEY_CURRENT_USER, "A\\B\\n"));
  EXPECT_FALSE(RegReadDword(HKEY_CURRENT_USER, "A\\B\\n", &v));
  EXPECT_EQ(LastCharPos('\\', "A\\B\\n"), 4u);
  EXPECT_EQ(LastCharPos('x', "abc"), 0u);
}

TEST_F(RegPathTest, DeleteTreeRemovesChildrenFirst) {
  ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, "P\\T\\a\\deep\\v", 1));
  ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, "P\\T\\b\\v", 1));
  ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, "P\\keep", 1));
  EXPECT_TRUE(RegDeleteTree(HKEY_CURRENT_USER, "P\\T"));
  EXPECT_FALSE(RegPathKeyExists(HKEY_CURRENT_USER, "P\\T\\x"));
  EXPECT_TRUE(RegPathKeyExists(HKEY_CURRENT_USER, "P\\x"));
  // A path that names no key is refused with nothing deleted under it.
  ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, "P\\S\\v", 1));
  for (const char* path : {"", "\\", "P", "P\\"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(RegDeleteTree(HKEY_CURRENT_USER, path));
    DWORD v = 0;
    EXPECT_TRUE(RegReadDword(HKEY_CURRENT_USER, "P\\S\\v", &v));
  }
}

// A registry file's key of the given name, its values named by the strings
// of values (each a DWORD 1) and its subkeys, in the file's own form.
struct FileKey {
  std::u16string name;
  std::vector<std::u16string> values;
  std::vector<FileKey> subkeys;
};

void PutFileU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutFileText(std::string& out, const std::u16string& s) {
  PutFileU32(out, static_cast<uint32_t>(s.size()));
  for (char16_t c : s) out.append({static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)});
}

void PutFileKey(std::string& out, const FileKey& k) {
  PutFileText(out, k.name);
  PutFileU32(out, static_cast<uint32_t>(k.values.size()));
  for (const auto& v : k.values) {
    PutFileText(out, v);
    PutFileU32(out, REG_DWORD);
    PutFileU32(out, 4);
    PutFileU32(out, 1);
  }
  PutFileU32(out, static_cast<uint32_t>(k.subkeys.size()));
  for (const auto& sub : k.subkeys) PutFileKey(out, sub);
}

// A subkey that no path can name (empty, or holding a backslash) came back
// from the enumeration and was deleted by a path rebuilt from its name:
// "" and "\" gave the parent's path again, and the walk recursed until the
// stack was gone; "a\b" deleted the key b of the sibling a. Such a tree is
// not deleted, and nothing is deleted at the level that holds the key. Each
// row runs in a child process: undone, the walk overflows the stack.
TEST(RegDeleteTreeTest, AKeyNoPathCanNameIsAFailureNotARecursion) {
  for (const char16_t* odd : {u"", u"\\", u"\\\\", u"x\\", u"a\\b"}) {
    SCOPED_TRACE(WideToUtf8(odd));
    const std::string file = "/tmp/cv_regtree_" + std::to_string(getpid());
    FileKey tree{u"", {}, {{u"P", {}, {{u"T", {}, {
        {u"a", {u"v"}, {{u"b", {u"v"}, {}}}},
        {odd, {u"inside"}, {{u"deeper", {u"inside"}, {}}}},
    }}}}}};
    std::string bytes("PFWINREG1", 10);
    PutFileKey(bytes, tree);
    PutFileKey(bytes, FileKey{});
    {
      std::ofstream f(file, std::ios::binary);
      f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_EXIT(
        {
          UseFileRegistry(file);
          bool deleted = RegDeleteTree(HKEY_CURRENT_USER, "P\\T");
          DWORD v = 0;
          bool sibling = RegReadDword(HKEY_CURRENT_USER, "P\\T\\a\\b\\v", &v);
          std::ifstream f(file, std::ios::binary);
          std::string now((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
          std::exit(!deleted && sibling && now == bytes ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::remove(file.c_str());
    std::remove((file + ".lock").c_str());
  }
}

TEST_F(RegPathTest, AStringWithAZeroInsideIsRefusedNotStoredCut) {
  ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, "Z\\s", "old"));
  EXPECT_FALSE(RegWriteString(HKEY_CURRENT_USER, "Z\\s", std::string_view("ab\0cd", 5)));
  std::string s;
  EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, "Z\\s", &s));
  EXPECT_EQ(s, "old");
  ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, "Z\\e", ""));  // empty is a string
  EXPECT_TRUE(RegReadString(HKEY_CURRENT_USER, "Z\\e", &s));
  EXPECT_EQ(s, "");
}

TEST_F(RegPathTest, TempValuesAndExchangeCipher) {
  EXPECT_EQ(ReadTempValue(u"123-url", u"dflt"), u"dflt");
  WriteTempValue(u"123-url", u"http://a");
  WriteTempValue(u"123-rootdir", u"C:\\r");
  WriteTempValue(u"456-url", u"http://b");
  WriteTempValue(u"1234-url", u"http://c");  // another start whose mid begins with 123
  EXPECT_EQ(ReadTempValue(u"123-url", u""), u"http://a");
  DeleteTempValues(u"123");
  EXPECT_EQ(ReadTempValue(u"123-url", u"gone"), u"gone");
  EXPECT_EQ(ReadTempValue(u"123-rootdir", u"gone"), u"gone");
  EXPECT_EQ(ReadTempValue(u"456-url", u""), u"http://b");
  EXPECT_EQ(ReadTempValue(u"1234-url", u""), u"http://c");
  EXPECT_EQ(DecryptExchangeValue("%%% not base64"), u"");
  std::string enc = EncryptExchangeValue(u" a\u4e2d ");
  EXPECT_EQ(DecryptExchangeValue(enc), u"a\u4e2d");  // trimmed on the way back
}

TEST(Function2Test, EscapingAndSmallParsers) {
  EXPECT_EQ(UrlEscape(u"a b~\u00e9", false), "a%20b%7E%u00E9");
  EXPECT_EQ(UrlEscape(u"a b", true), "a+b");
  EXPECT_EQ(UrlUnescape("%u00E9%41+", true), u"\u00e9A+");
  EXPECT_EQ(UrlUnescape("x%zzy", false), std::u16string(u"x\0y", 3));
  EXPECT_EQ(UrlUnescape("tail%4", false), u"tail%4");  // cut-off escape: input unchanged
  EXPECT_EQ(HexToInt64("1fH"), 31);
  EXPECT_EQ(HexToInt64("1G"), 0);
  EXPECT_EQ(HexToInt64("0000000000000000001f"), 31);  // leading zeros still fit
  EXPECT_EQ(HexToInt64("FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(HexToInt64("10000000000000001"), 0) << "17 digits do not fit";
  EXPECT_EQ(ValueAfterLine({u"-mid", u"123"}, u"-MID"), u"123");
  EXPECT_EQ(ValueAfterLine({u"-mid", u"123"}, u"123"), u"");
  EXPECT_EQ(ShellExecuteErrorText(2), u"The specified file was not found.");
  EXPECT_EQ(ShellExecuteErrorText(99), u"error has occurred. (99)");
  EXPECT_THROW(GetSpecialFolder(0x7777), EShellError);
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA).back(), u'\\');
}

TEST(Function2Test, SystemBrowserWindows) {
  RegisterClassW(u"IEFrame", nullptr);
  RegisterClassW(u"Shell DocObject View", nullptr);
  RegisterClassW(u"Internet Explorer_Server", nullptr);
  HWND tool = CreateWindowExW(WS_EX_TOOLWINDOW, u"IEFrame", u"", WS_VISIBLE, 0, 0, 1, 1, 0);
  HWND hidden = CreateWindowExW(0, u"IEFrame", u"", 0, 0, 0, 1, 1, 0);
  HWND owned = CreateWindowExW(0, u"IEFrame", u"", WS_VISIBLE, 0, 0, 1, 1, tool);
  HWND frame = CreateWindowExW(0, u"IEFrame", u"", WS_VISIBLE | WS_MINIMIZE, 0, 0, 1, 1, 0);
  HWND view = CreateWindowExW(0, u"Shell DocObject View", u"", WS_CHILD, 0, 0, 1, 1, frame);
  HWND server = CreateWindowExW(0, u"Internet Explorer_Server", u"", WS_CHILD, 0, 0, 1, 1, view);
  // Frames of the container's own process are never taken for the system browser.
  EXPECT_EQ(FindIEFrameProc(), 0u);
  EXPECT_TRUE(IsIEFrameWindow(frame));
  EXPECT_FALSE(IsIEFrameWindow(view));
  EXPECT_EQ(FindIEServerWindow(frame), server);
  EXPECT_TRUE(BringWindowToFront(frame, true));
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_EQ(GetForegroundWindow(), frame);
  for (HWND h : {frame, owned, hidden, tool}) DestroyWindow(h);
}

TEST(Function2Test, FormatTextNeverInterpretsArguments) {
  EXPECT_EQ(FormatText(u"error has occurred. (%d)", {u"99"}), u"error has occurred. (99)");
  EXPECT_EQ(FormatText(u"%s of %s, 100%%, %x %n", {u"%s", u"%n"}), u"%s of %n, 100%, %x %n");
  EXPECT_EQ(FormatText(u"%s%s%", {u"a"}), u"a%");
}

TEST(Function2Test, OsVersionIndexTable) {
  struct Row {
    DWORD platform, major, minor;
    BYTE product;
    bool fails;
    int index;
  } rows[] = {
      {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0, false, 0},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0, false, 1},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 0, false, 2},
      {VER_PLATFORM_WIN32_NT, 4, 0, 1, false, 4},
      {VER_PLATFORM_WIN32_NT, 5, 0, 1, false, 5},
      {VER_PLATFORM_WIN32_NT, 5, 1, 1, false, 6},
      {VER_PLATFORM_WIN32_NT, 5, 2, 1, false, 7},
      {VER_PLATFORM_WIN32_NT, 6, 0, VER_NT_WORKSTATION, false, 8},
      {VER_PLATFORM_WIN32_NT, 6, 0, VER_NT_SERVER, false, 9},
      {VER_PLATFORM_WIN32_NT, 6, 1, 1, false, 10},
      {VER_PLATFORM_WIN32_NT, 6, 2, 1, false, -1},
      {VER_PLATFORM_WIN32_NT, 6, 1, 1, true, -1},
  };
  for (const auto& r : rows) {
    SetReportedVersion(r.platform, r.major, r.minor, r.product, r.fails);
    EXPECT_EQ(GetOSVersionIndex(), r.index) << r.major << "." << r.minor;
    OSVERSIONINFOEXA info{};
    EXPECT_EQ(GetOSVersionInfo(&info), !r.fails);
    EXPECT_EQ(info.dwOSVersionInfoSize, r.fails ? 0u : 156u);
  }
  SetReportedVersion(VER_PLATFORM_WIN32_NT, 6, 1, VER_NT_WORKSTATION);
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

using namespace win;

// The system browser in a process of its own (a real process, bounded waits).
class SystemBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(JoinTestSession("cvie"));
    browser_.Register(CV_IEBROWSER);
    std::filesystem::remove(browser_.Log());  // left by an earlier case of this process
  }
  void TearDown() override {
    RestoreEntryPoints();
    for (auto& pi : started_) {
      TerminateProcess(pi.hProcess, 0);
      CloseHandle(pi.hProcess);
    }
    TSystemBrowserStandIn::EndAll();
    LeaveTestSession();
  }
  std::vector<std::string> Navigations(size_t want) { return browser_.Navigations(want); }
  // A stand-in process showing one frame; 0 when it did not come up.
  HWND StartFrame() {
    PROCESS_INFORMATION pi{};
    std::string command = std::string("\"") + CV_IEBROWSER + "\" \"" + browser_.Log() + "\" frame";
    if (!CreateProcessW(u"", Utf8ToWide(command), SW_SHOW, &pi)) return 0;
    started_.push_back(pi);
    HWND frame = 0;
    for (int i = 0; i < 1000 && !(frame = FindIEFrameProc()); ++i) usleep(10000);
    return frame;
  }
  TSystemBrowserStandIn browser_;
  std::vector<PROCESS_INFORMATION> started_;
};

TEST_F(SystemBrowserTest, ExistingFramesAndNewWindowsGetTheAddress) {
  EXPECT_EQ(NavigateExistingIEWindow(u"http://a.test/", false, true), 0u);  // no frame yet
  HWND frame = StartFrame();
  ASSERT_NE(frame, 0u);
  RegisterClassW(u"IEFrame", nullptr);
  HWND own = CreateWindowExW(0, u"IEFrame", u"", WS_VISIBLE, 0, 0, 1, 1, 0);
  EXPECT_EQ(FindIEFrameProc(), frame);  // ours is skipped
  EXPECT_EQ(NavigateExistingIEWindow(u"http://a.test/", false, true), frame);
  EXPECT_EQ(Navigations(1), std::vector<std::string>{"http://a.test/"});
  OpenInNewIEWindow(u"ftp://b.test/file");
  EXPECT_EQ(Navigations(2), (std::vector<std::string>{"http://a.test/", "ftp://b.test/file"}));
  DestroyWindow(own);
}

// Without the accessibility library's ObjectFromLresult there is no way to
// the browser: no failure, no browser, nothing navigated. It is looked up at
// every call, so it is found again once it is back.
TEST_F(SystemBrowserTest, WithoutObjectFromLresultThereIsNoBrowser) {
  HWND frame = StartFrame();
  ASSERT_NE(frame, 0u);
  HWND content = FindIEServerWindow(frame);
  ASSERT_NE(content, 0u);
  DispatchPtr browser;
  ASSERT_EQ(GetWebBrowserFromWindow(content, &browser), S_OK);
  ASSERT_TRUE(browser);

  ReplaceEntryPoint("ObjectFromLresult", nullptr);
  EXPECT_EQ(GetWebBrowserFromWindow(content, &browser), S_OK);
  EXPECT_FALSE(browser);
  EXPECT_EQ(NavigateExistingIEWindow(u"http://hidden.test/", false, true), 0u);

  RestoreEntryPoints();
  EXPECT_EQ(NavigateExistingIEWindow(u"http://back.test/", false, true), frame);
  EXPECT_EQ(Navigations(1), std::vector<std::string>{"http://back.test/"});
}

}  // namespace
}  // namespace cv
