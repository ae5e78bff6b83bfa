#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/uchannel.h"
#include "core/corvessaids.h"
#include "core/sessiontest.h"
#include "core/uregistry.h"
#include "core/utransferdata.h"
#include "npplugin/npform.h"
#include "npplugin/dllsync.h"
#include "npplugin/npform.h"
#include "npplugin/test.h"
#include "platform/win/kernel.h"
#include "platform/win/npapi.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"
#include "platform/win/session.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

// The plug-in's form in this process, corvessa_core in its own, on the real
// clock with bounded waits.
class RoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PF_WIN_WEBROOT", CV_WEBROOT, 1);
    ASSERT_TRUE(JoinTestSession("cvroad"));
    RegisterClassW(u"Kestrel_WidgetWin_1", nullptr);
    host_ = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"", WS_VISIBLE, 0, 0, 800, 600, 0);
    plugin_window_ = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"", WS_CHILD | WS_VISIBLE, 0, 0,
                                     800, 600, host_);
    form_ = std::make_unique<npc::TPluginTestForm>(
        plugin_window_, [this](const std::string& s) { evaluated_.push_back(s); });
    form_->PluginFolder = Utf8ToWide(CORVESSA_CORE_DIR);
  }
  void TearDown() override {
    for (HWND h : {FindTabFormWindow(form_ ? form_->Handle() : 0), npc::KestrelMainWindow}) {
      DWORD pid = 0;
      if (h && GetWindowThreadProcessId(h, &pid) && pid != GetCurrentProcessId())
        TerminateProcessById(pid, 0);
    }
    npc::KestrelMainWindow = 0;
    form_.reset();
    DestroyWindow(host_);
    LeaveTestSession();
  }
  bool Evaluated(const std::string& script) { return Contains(evaluated_, script); }

  HWND host_ = 0, plugin_window_ = 0;
  std::unique_ptr<npc::TPluginTestForm> form_;
  std::vector<std::string> evaluated_;
};

TEST_F(RoadTest, PageRequestOpensATabWhoseTitleComesBack) {
  form_->QueueNavigate(u"http://site.test/", u"sid=1", 0, u"", 0, u"");
  form_->StartCore(0);
  // The container answers, its document's tab form sits under our form.
  ASSERT_TRUE(PumpUntil([&] { return npc::KestrelMainWindow != 0; }));
  HWND tab = 0;
  ASSERT_TRUE(PumpUntil([&] { return (tab = FindTabFormWindow(form_->Handle())) != 0; }));
  DWORD pid = 0;
  GetWindowThreadProcessId(tab, &pid);
  EXPECT_NE(pid, GetCurrentProcessId());
  EXPECT_EQ(GetParent(GetParent(tab)), form_->Container());
  // The page loads in the tab and its title reaches the page script.
  EXPECT_TRUE(PumpUntil([&] { return Evaluated("check_kestreltourl(\"settitle%3ARoad%20Home\")"); }));
  EXPECT_TRUE(form_->Queue().empty());
}

TEST_F(RoadTest, QuotesInAddressesAndTitlesCrossAsData) {
  form_->QueueNavigate(u"http://quote.test/?q=\"x\"&r=1", u"", 0, u"", 0, u"");
  form_->StartCore(0);
  EXPECT_TRUE(PumpUntil([&] {
    return Evaluated("check_kestreltourl(\"settitle%3AHe%20said%20%22hi%22%20%26%20left\")");
  }));
  // Whatever the page's texts hold, the script literal stays one literal.
  for (const std::string& e : evaluated_) {
    SCOPED_TRACE(e);
    ASSERT_GE(e.size(), 21u);
    EXPECT_EQ(e.find('"', 20), e.size() - 2);
  }
}

TEST_F(RoadTest, RunContainerEndsWithTheLastLibraryWindowHavingSavedItsTabs) {
  npc::LibraryProc(1);  // the library's hidden window, which the container watches
  ASSERT_NE(npc::LibraryWindow(), 0u);
  form_->QueueNavigate(u"http://site.test/", u"", 0, u"", 0, u"");
  form_->StartCore(0);
  ASSERT_TRUE(PumpUntil([&] { return Evaluated("check_kestreltourl(\"settitle%3ARoad%20Home\")"); }));
  HWND main = npc::KestrelMainWindow;
  ASSERT_TRUE(IsWindow(main));
  // Past the tab form's 500 ms refresh of the open tabs' list.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
  npc::LibraryProc(0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(main); }, 10));
  std::u16string saved;
  ASSERT_TRUE(ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_lastopened", &saved));
  EXPECT_NE(saved.find(u"http://site.test/"), std::u16string::npos);
}

TEST_F(RoadTest, TwoEarlyRequestsOpenAsTabsNewestFirst) {
  npc::LibraryProc(1);
  ASSERT_NE(npc::LibraryWindow(), 0u);
  // Both wait in the plug-in's form until the container's tab form is there.
  form_->QueueNavigate(u"http://site.test/", u"", 1, u"", 0, u"");
  form_->QueueNavigate(u"http://other.test/", u"", 1, u"", 0, u"");
  form_->StartCore(0);
  HWND tab = 0;
  ASSERT_TRUE(PumpUntil([&] { return (tab = FindTabFormWindow(form_->Handle())) != 0; }));
  HWND main = npc::KestrelMainWindow;
  auto pages = [&] {
    int n = 0;
    EnumChildWindows(tab, [&](HWND h) { n += GetClassNameW(h) == u"Tfrmwb"; return true; });
    return n;
  };
  ASSERT_TRUE(PumpUntil([&] { return pages() >= 3; }));  // the form's blank first page too
  EXPECT_TRUE(form_->Queue().empty());
  // Past the tab form's 500 ms refresh of the open tabs' list, which the
  // container saves as it ends.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
  npc::LibraryProc(0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(main); }, 10));
  std::u16string saved;
  ASSERT_TRUE(ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_lastopened", &saved));
  EXPECT_EQ(saved, u"about:blank\r\nhttp://other.test/\r\nhttp://site.test/");
}

TEST_F(RoadTest, AnFtpLinkOfAPageReachesTheSystemBrowser) {
  TSystemBrowserStandIn browser;
  browser.Register(CV_IEBROWSER);
  form_->QueueNavigate(u"http://site.test/", u"", 0, u"", 0, u"");
  form_->StartCore(0);
  ASSERT_TRUE(PumpUntil([&] { return Evaluated("check_kestreltourl(\"settitle%3ARoad%20Home\")"); }));
  // The page's own browser window, not one of its frames'.
  HWND server = 0;
  EnumChildWindows(FindTabFormWindow(form_->Handle()), [&](HWND h) {
    if (GetClassNameW(h) == u"Internet Explorer_Server" &&
        GetClassNameW(GetParent(GetParent(GetParent(h)))) == u"Tfrmwb")
      server = h;
    return server == 0;
  });
  ASSERT_NE(server, 0u);
  // A click on the "files" link (its box: 10,40 30x12).
  PostMessageW(server, WM_LBUTTONDOWN, 0, 20 | (45 << 16));
  PostMessageW(server, WM_LBUTTONUP, 0, 20 | (45 << 16));
  EXPECT_EQ(browser.Navigations(1), std::vector<std::string>{"ftp://files.site.test/a.zip"});
  TSystemBrowserStandIn::EndAll();
}

// The plug-in's form of another process that holds a tab form of the
// container, or 0.
HWND TabFormOfProcess(DWORD host_pid) {
  HWND found = 0;
  EnumWindows([&](HWND top) {
    DWORD pid = 0;
    if (GetWindowThreadProcessId(top, &pid) && pid == host_pid) {
      EnumChildWindows(top, [&](HWND h) {
        if (GetClassNameW(h) == u"TPluginTestForm" && GetWindowThreadProcessId(h, &pid) && pid == host_pid)
          found = FindTabFormWindow(h);
        return found == 0;
      });
    }
    return found == 0;
  });
  return found;
}

bool LogHas(const std::string& path, const std::string& line) {
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);)
    if (l == line) return true;
  return false;
}

TEST_F(RoadTest, TwoHostsShareOneRunContainerThatEndsWhenBothAreGone) {
  npc::LibraryProc(1);
  form_->QueueNavigate(u"http://site.test/", u"", 0, u"", 0, u"");
  form_->StartCore(0);
  ASSERT_TRUE(PumpUntil([&] { return Evaluated("check_kestreltourl(\"settitle%3ARoad%20Home\")"); }));
  HWND main = npc::KestrelMainWindow;
  DWORD core_pid = 0;
  GetWindowThreadProcessId(main, &core_pid);

  // A second host process asks the same container for a tab of its own.
  std::string log = SessionDir() + "/host2.log";
  PROCESS_INFORMATION host2{};
  ASSERT_TRUE(CreateProcessW(u"", Utf8ToWide(std::string("\"") + CV_ROADHOST + "\" http://other.test/ \"" + log +
                                             "\" \"" + CORVESSA_CORE_DIR + "\""),
                             SW_SHOW, &host2));
  ASSERT_TRUE(PumpUntil([&] { return LogHas(log, "check_kestreltourl(\"settitle%3AOther\")"); }));
  HWND tab2 = TabFormOfProcess(host2.dwProcessId);
  DWORD tab2_pid = 0;
  GetWindowThreadProcessId(tab2, &tab2_pid);
  EXPECT_EQ(tab2_pid, core_pid) << "one container serves both hosts";

  // The second host dies without a word: its tab form goes, the container stays.
  EXPECT_TRUE(TerminateProcess(host2.hProcess, 9));
  CloseHandle(host2.hProcess);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(tab2); }, 10));
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
  PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
  ASSERT_TRUE(IsWindow(main)) << "the first host's library window still holds it";
  EXPECT_NE(FindTabFormWindow(form_->Handle()), 0u);

  npc::LibraryProc(0);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(main); }, 10));
  std::u16string saved;
  ASSERT_TRUE(ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_lastopened", &saved));
  EXPECT_NE(saved.find(u"http://"), std::u16string::npos);
}

TEST_F(RoadTest, ClosewbClosesTheDocumentOrEndsAContainerHoldingTheHostDisabled) {
  form_.reset();  // the script method acts on the plug-in object's own form
  // The library sits beside the container program, as installed.
  SetModuleFileName(Utf8ToWide(std::string(CORVESSA_CORE_DIR) + "npcorvessaspa.dll"));
  struct Row {
    const char* name;
    bool host_disabled;
  } rows[] = {{"host enabled: the document closes, saving its tabs", false},
              {"host disabled by a container dialog: the container ends", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RegDeleteValuePath(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\c_lastopened");
    EnableWindow(host_, TRUE);
    npc::TPluginFormInfo form_info(npc::PluginTestFormClass());
    npc::TFormPlugin plugin{npc::TPluginCreateArgs{nullptr, 0, {}, {}, nullptr, &form_info}};
    NPWindow window{};
    window.window = reinterpret_cast<void*>(static_cast<uintptr_t>(plugin_window_));
    plugin.SetWindow(&window);
    npc::TPluginTestForm* form = plugin.Form();
    ASSERT_NE(form, nullptr);
    form->QueueNavigate(u"http://site.test/", u"", 0, u"", 0, u"");
    form->StartCore(0);
    ASSERT_TRUE(PumpUntil([&] { return npc::KestrelMainWindow && FindTabFormWindow(form->Handle()); }));
    ASSERT_TRUE(PumpUntil([&] { return form->Queue().empty(); }));
    HWND main = npc::KestrelMainWindow;
    if (r.host_disabled) EnableWindow(host_, FALSE);
    std::vector<npc::TVariant> args;
    npc::TVariant result;
    plugin.ScriptTable()->methods.at("closewb")(plugin, args, result);
    std::u16string saved;
    if (r.host_disabled) {
      EXPECT_TRUE(PumpUntil([&] { return !IsWindow(main); }, 10));
      EXPECT_TRUE(IsWindowEnabled(host_)) << "the host takes input again";
    } else {
      EXPECT_TRUE(ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_lastopened", &saved))
          << "the document's tab form closed and saved its tabs";
      EXPECT_TRUE(IsWindow(main)) << "the container itself goes on";
      DWORD pid = 0;
      GetWindowThreadProcessId(main, &pid);
      TerminateProcessById(pid, 0);
      PumpUntil([&] { return !IsWindow(main); }, 10);
    }
    npc::KestrelMainWindow = 0;
    plugin.SetWindow(nullptr);
  }
}

TEST_F(RoadTest, ProcessPerDocumentInstallsOnceAndServesEachDocumentFromItsOwnProcess) {
  RegWriteDword(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\c_gmode", 1);
  form_->QueueNavigate(u"http://site.test/", u"", 0, u"", 0, u"");
  form_->StartCore(0);  // installs (registration), then the first document
  std::string server_key = "CLSID\\" + WideToAnsi(kDocumentClassId) + "\\LocalServer32\\";
  std::string server;
  ASSERT_TRUE(RegReadString(HKEY_CLASSES_ROOT, server_key, &server));
  ASSERT_NE(server.find("corvessa_core.exe"), std::string::npos);
  ASSERT_TRUE(PumpUntil([&] { return Evaluated("check_kestreltourl(\"settitle%3ARoad%20Home\")"); }));
  // Install wrote the browser feature values once the registration was
  // visible; a container started by COM writes none, so with them removed
  // a second install would show.
  std::string feature =
      "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_SECURITYBAND\\corvessa_core.exe";
  DWORD value = 0;
  ASSERT_TRUE(RegReadDword(HKEY_CURRENT_USER, feature, &value));
  EXPECT_EQ(value, 1u);
  ASSERT_TRUE(RegDeleteValuePath(HKEY_CURRENT_USER, feature));

  HWND host2 = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"", WS_VISIBLE, 0, 0, 800, 600, 0);
  HWND window2 = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, host2);
  std::vector<std::string> evaluated2;
  auto form2 = std::make_unique<npc::TPluginTestForm>(window2, [&](const std::string& s) { evaluated2.push_back(s); });
  form2->PluginFolder = Utf8ToWide(CORVESSA_CORE_DIR);
  form2->QueueNavigate(u"http://other.test/", u"", 0, u"", 0, u"");
  form2->StartCore(0);
  ASSERT_TRUE(PumpUntil([&] {
    for (auto& e : evaluated2)
      if (e == "check_kestreltourl(\"settitle%3AOther\")") return true;
    return false;
  }));
  EXPECT_FALSE(RegReadDword(HKEY_CURRENT_USER, feature, &value)) << "no second install";
  DWORD pid1 = 0, pid2 = 0;
  GetWindowThreadProcessId(FindTabFormWindow(form_->Handle()), &pid1);
  GetWindowThreadProcessId(FindTabFormWindow(form2->Handle()), &pid2);
  EXPECT_NE(pid1, 0u);
  EXPECT_NE(pid2, 0u);
  EXPECT_NE(pid1, pid2);
  EXPECT_NE(pid1, GetCurrentProcessId());
  // The second container was started by COM for its one document: released,
  // it ends by itself.
  HWND tab2 = FindTabFormWindow(form2->Handle());
  form2.reset();
  auto running = [](DWORD pid) {
    for (const PROCESSENTRY& p : EnumProcessesSnapshot())
      if (p.pid == pid) return true;
    return false;
  };
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(tab2) && !running(pid2); }, 10));
  EXPECT_TRUE(running(pid1));
  DestroyWindow(host2);
}

TEST_F(RoadTest, OtherutilsStartsStandaloneContainersThatReadAndDeleteTheirValues) {
  form_.reset();
  SetModuleFileName(Utf8ToWide(std::string(CORVESSA_CORE_DIR) + "npcorvessaspa.dll"));
  npc::TFormPlugin plugin{npc::TPluginCreateArgs{}};
  auto otherutils = [&](std::vector<npc::TVariant> args) {
    npc::TVariant result;
    plugin.ScriptTable()->methods.at("otherutils")(plugin, args, result);
    auto* text = std::get_if<std::string>(&result);
    return text ? *text : std::string();
  };
  auto temp_values = [] {
    HKEY k = 0;
    DWORD values = 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kTempKeyW, KEY_READ, &k) == ERROR_SUCCESS) {
      RegQueryInfoKeyW(k, nullptr, &values);
      RegCloseKey(k);
    }
    return values;
  };
  // Standalone windows of other processes, and the pages in one of them.
  auto frames = [] {
    std::vector<HWND> out;
    EnumWindows([&](HWND h) {
      DWORD pid = 0;
      if (GetClassNameW(h) == u"IEFrame" && GetWindowThreadProcessId(h, &pid) && pid != GetCurrentProcessId())
        out.push_back(h);
      return true;
    });
    return out;
  };
  auto pages = [](HWND frame) {
    int n = 0;
    EnumChildWindows(frame, [&](HWND h) { n += GetClassNameW(h) == u"Tfrmwb"; return true; });
    return n;
  };
  auto titled = [](HWND frame, const char16_t* title) {
    return GetWindowTextW(frame).find(title) != std::u16string::npos;
  };

  // "sspa": one standalone container; it takes its start values and deletes them.
  EXPECT_EQ(otherutils({std::string("2"), std::string("http://site.test/"), std::string("sid=5"),
                        std::string(""), std::string("0")}), "");
  ASSERT_TRUE(PumpUntil([&] { return frames().size() == 1 && titled(frames()[0], u"Road Home"); }));
  HWND first = frames()[0];
  EXPECT_TRUE(PumpUntil([&] { return temp_values() == 0; }, 5));

  // A second "sspa" start (elevated through the shell) becomes a tab of the first.
  int elevations = ElevationRequests();
  EXPECT_EQ(otherutils({std::string("3"), std::string("http://other.test/"), std::string(""),
                        std::string(""), std::string("0")}), "");
  EXPECT_EQ(ElevationRequests(), elevations + 1);
  EXPECT_TRUE(PumpUntil([&] { return pages(first) == 2 && temp_values() == 0; }));
  EXPECT_EQ(frames().size(), 1u);

  // "smpa": a process of its own for each start.
  EXPECT_EQ(otherutils({std::string("2"), std::string("http://other.test/"), std::string(""),
                        std::string(""), std::string("1")}), "");
  EXPECT_TRUE(PumpUntil([&] {
    auto f = frames();
    return f.size() == 2 && titled(f[0] == first ? f[1] : f[0], u"Other");
  }));

  // Without the program beside the library the page is told so, and the
  // plug-in's form shows its panel instead of a container.
  SetModuleFileName(u"C:\\Nowhere\\npcorvessaspa.dll");
  npc::TPluginTestForm lost(plugin_window_, [](const std::string&) {});
  lost.QueueNavigate(u"http://site.test/", u"", 0, u"", 0, u"");
  lost.StartCore(0);
  EXPECT_TRUE(lost.MissingPanelShown());
  EXPECT_EQ(lost.Queue().size(), 1u) << "the request waits";
  EXPECT_NE(otherutils({std::string("2"), std::string("http://site.test/"), std::string(""),
                        std::string(""), std::string("0")})
                .find("\r\nCan't find core file. Install again or Check your system."),
            std::string::npos);
  TSystemBrowserStandIn::EndAll();
}

// The plug-in's openbyie against the system browser in a process of its
// own, with and without the companion add-on.
class SystemBrowserRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(JoinTestSession("cvopen"));
    browser_.Register(CV_IEBROWSER);
    plugin_ = std::make_unique<npc::TFormPlugin>(npc::TPluginCreateArgs{});
  }
  void TearDown() override {
    TSystemBrowserStandIn::EndAll();
    LeaveTestSession();
  }
  static void SetClass(const std::string& path, const std::string& value) {
    RegWriteString(HKEY_CURRENT_USER, "Software\\Classes\\" + path, value);
  }
  // The add-on's library at a version, or no registration at all.
  static void InstallAddon(const char* version) {
    ForceDirectoriesW(u"C:\\Program Files\\Lintaro");
    std::string path = "C:\\Program Files\\Lintaro\\lintaro" + std::string(version) + ".dll";
    SetClass("CLSID\\" + WideToAnsi(kCompanionAddonClassId) + "\\InprocServer32\\", path);
    WriteFileBytes(AnsiToWide(path), "MZ");
    WriteFileBytes(AnsiToWide(path + ".version"), std::string(version) + "\n");
  }
  std::string OpenByIE(const char* mode, const char* url, const char* new_window) {
    std::vector<npc::TVariant> args = {std::string(mode), std::string("sid=7; path=/"), std::string(url),
                                       std::string("UA one"), std::string("UA host"),
                                       std::string(new_window), std::string("With Cookies and UserAgent")};
    npc::TVariant result;
    plugin_->ScriptTable()->methods.at("openbyie")(*plugin_, args, result);
    auto* text = std::get_if<std::string>(&result);
    return text ? *text : "(no text)";
  }
  std::vector<std::string> Navigations(size_t want) { return browser_.Navigations(want); }
  std::u16string AddonValue(const char16_t* name) {
    std::u16string v;
    ReadWideValue(HKEY_CURRENT_USER, kAddonKeyW, name, &v);
    return v;
  }
  TSystemBrowserStandIn browser_;
  std::unique_ptr<npc::TFormPlugin> plugin_;
};

TEST_F(SystemBrowserRoadTest, WithoutASuitableAddonNothingOpens) {
  EXPECT_EQ(OpenByIE("1", "http://site.test/", "1"),
            "Can't find IE plugin. First, You have to install Corvessa Lintaro.\r\n"
            "or Uncheck \"With Cookies and UserAgent\"");
  InstallAddon("0.9.0.0");
  EXPECT_EQ(OpenByIE("1", "http://site.test/", "1"),
            "IE plugin version is too low. Please upgrade Corvessa Lintaro.");
  EXPECT_EQ(AddonValue(u"c_url"), u"");
  usleep(200000);
  EXPECT_FALSE(std::filesystem::exists(browser_.Log()));
}

TEST_F(SystemBrowserRoadTest, PagesReachTheSystemBrowserPlainOrThroughTheAddon) {
  EXPECT_EQ(OpenByIE("0", "ftp://site.test/a b", "0"), "");  // no frame yet: a new window
  EXPECT_EQ(Navigations(1), std::vector<std::string>{"ftp://site.test/a b"});
  InstallAddon("1.0.0.0");
  std::string settings = "Software\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings\\" +
                         WideToAnsi(kCompanionAddonClassId) + "\\Flags";
  RegWriteDword(HKEY_CURRENT_USER, settings, 1);  // the add-on switched off by the user
  EXPECT_EQ(OpenByIE("1", "http://site.test/?q=\"x y\"", "0"), "");  // the frame is reused
  EXPECT_EQ(Navigations(2), (std::vector<std::string>{"ftp://site.test/a b",
                                                      "Corvessa://http%3A%2F%2Fsite.test%2F%3Fq%3D%22x%20y%22"}));
  EXPECT_FALSE(RegPathKeyExists(HKEY_CURRENT_USER, settings));
  std::string enabled;
  RegReadString(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main\\Enable Browser Extensions",
                &enabled);
  EXPECT_EQ(enabled, "yes");
  // Enciphered with the exchange key (the python model checks the cipher).
  EXPECT_EQ(DecryptExchangeValue(WideToAnsi(AddonValue(u"c_url"))), u"http://site.test/?q=\"x y\"");
  EXPECT_EQ(DecryptExchangeValue(WideToAnsi(AddonValue(u"c_cookie"))), u"sid=7; path=/");
  EXPECT_EQ(DecryptExchangeValue(WideToAnsi(AddonValue(u"kestrel_useragent"))), u"UA host");
  EXPECT_EQ(AddonValue(u"c_useragent"), u"UA one");
  size_t frames = 0;
  EnumWindows([&](HWND h) { frames += GetClassNameW(h) == u"IEFrame"; return true; });
  EXPECT_EQ(frames, 1u);
}

// The container's modal forms, played from a script file its process reads.
class DataRoadTest : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    script_ = std::string("/tmp/cvroad_forms") + std::to_string(getpid());
    ::setenv("PF_WIN_FORM_SCRIPT", script_.c_str(), 1);
  }
  void TearDown() override {
    RoadTest::TearDown();
    ::unsetenv("PF_WIN_FORM_SCRIPT");
    std::remove(script_.c_str());
  }
  void Script(const std::string& text) { std::ofstream(script_) << text; }
  // The container's tab form with its first page loaded.
  HWND StartWithPage() {
    form_->QueueNavigate(u"http://site.test/", u"", 0, u"", 0, u"");
    form_->StartCore(0);
    HWND tab = 0;
    if (!PumpUntil([&] { return (tab = FindTabFormWindow(form_->Handle())) != 0; })) return 0;
    if (!PumpUntil([&] { return Evaluated("check_kestreltourl(\"settitle%3ARoad%20Home\")"); })) return 0;
    return tab;
  }
  bool EvaluatedPart(const std::string& part) {
    for (const std::string& e : evaluated_)
      if (e.find(part) != std::string::npos) return true;
    return false;
  }
  // The content window of the tab form's newest page.
  static HWND ContentWindow(HWND tab) {
    HWND server = 0;
    EnumChildWindows(tab, [&](HWND h) {
      if (GetClassNameW(h) == u"Internet Explorer_Server") server = h;
      return true;
    });
    return server;
  }
  // A key pressed on the page (again after a while, the page's focus comes
  // with a timer) until the page is asked for what it leads to.
  bool PressUntil(HWND window, BYTE key, const std::string& part) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      PostMessageW(window, WM_KEYDOWN, key, 1);
      PostMessageW(window, WM_KEYUP, key, 1 | (LPARAM{3} << 30));
      if (PumpUntil([&] { return EvaluatedPart(part); }, 4)) return true;
    }
    return false;
  }
  std::string Calls() const {
    std::string all;
    for (const std::string& e : evaluated_) all += e + "\n";
    return all;
  }
  std::string script_;
};

// F3 on the page asks the host for its cookies; the answer reopens the page
// (here another address) with them through the cookie dialog.
TEST_F(DataRoadTest, F3AsksTheHostsCookiesAndItsAnswerReopensThePage) {
  Script("1 0 Reopen Current URL with Kestrel cookies\n");
  HWND tab = StartWithPage();
  ASSERT_NE(tab, 0u);
  HWND server = ContentWindow(tab);
  ASSERT_NE(server, 0u);
  ASSERT_TRUE(PressUntil(server, VK_F1 + 2, "getcookie%3Ahttp%3A%2F%2Fsite.test%2F")) << Calls();
  form_->ForwardInputData(u"getcookie:http://other.test/\nsid=5; path=/");
  EXPECT_TRUE(PumpUntil([&] { return EvaluatedPart("settitle%3AOther"); }));
}

// A dialog of the container disables the host's windows; when the container
// is killed meanwhile, the plug-in's timer enables them again.
TEST_F(DataRoadTest, KilledContainerLeavesNoHostWindowDisabled) {
  Script("2 20000 Reopen Current URL with Kestrel cookies\n");
  HWND tab = StartWithPage();
  ASSERT_NE(tab, 0u);
  form_->ForwardInputData(u"getcookie:http://other.test/\nsid=5");
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowEnabled(host_); }));
  DWORD pid = 0;
  GetWindowThreadProcessId(tab, &pid);
  ASSERT_NE(pid, GetCurrentProcessId());
  TerminateProcessById(pid, 0);
  EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(host_) != 0; }, 10));
}

// Export and import through the extension page's answers: user shortcuts
// run the two commands in the container, its data dialog shows the export
// and takes it back, and the extension's part comes back to the page.
TEST_F(DataRoadTest, ExportAndImportGoThroughTheExtensionPagesAnswers) {
  ASSERT_TRUE(WriteWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_externalname", u"Viewer"));
  bool complete = false;
  std::string text = Ttransferdata::ExportAll(u"ext:data 1", &complete);
  ASSERT_EQ(text.find('\n'), std::string::npos);
  ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\c_enableuserhotkey", 1));
  ASSERT_TRUE(WriteWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_hotkeydata",
                             u"msg_exportprogramdata\x01" u"F4\x01\nmsg_importprogramdata\x01" u"F6\x01"));
  ASSERT_TRUE(WriteWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_externalname", u"changed"));
  Script("1 0 Export program data\nset Memo1 " + text + "\n1 0 Import program data\nbox 1 Completed.\n");
  HWND tab = StartWithPage();
  ASSERT_NE(tab, 0u);
  HWND server = ContentWindow(tab);
  ASSERT_NE(server, 0u);
  ASSERT_TRUE(PressUntil(server, VK_F1 + 3, "export_kestreldata%3A\"")) << Calls();
  form_->ForwardInputData(u"export_kestreldata:page data");
  // The answer is handled on a timer of its own, after keys already queued.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
  // The export view closed, the import view took the text back.
  ASSERT_TRUE(PressUntil(server, VK_F1 + 5, "import_kestreldata%3Aext%3Adata%201\"")) << Calls() << text;
  std::u16string name;
  ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_externalname", &name);
  EXPECT_EQ(name, u"Viewer") << "the core's part was applied";
  HWND main = npc::KestrelMainWindow;
  form_->ForwardInputData(u"import_kestreldata:");
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(main); }, 10)) << "the core ends to be restarted";
}

// "Open in standalone process (Cookies Sync)" from the container: an smpa
// process of its own opens the page in a window of its own.
TEST_F(DataRoadTest, StandaloneWithCookiesOpensThePageInAProcessOfItsOwn) {
  ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\c_enableuserhotkey", 1));
  ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\c_enablesmpa", 1));
  ASSERT_TRUE(WriteWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_hotkeydata", u"msg_openstandalone_1\x01" u"F8\x01"));
  Script("box 1 Cookies sync feature works only\n");
  HWND tab = StartWithPage();
  ASSERT_NE(tab, 0u);
  DWORD container = 0;
  GetWindowThreadProcessId(tab, &container);
  HWND server = ContentWindow(tab);
  ASSERT_NE(server, 0u);
  HWND frame = 0;
  auto standalone = [&] {
    EnumWindows([&](HWND h) {
      DWORD pid = 0;
      GetWindowThreadProcessId(h, &pid);
      if (pid != container && pid != GetCurrentProcessId() && GetClassNameW(h) == u"IEFrame" &&
          GetWindowTextW(h).find(u"Road Home") != std::u16string::npos)
        frame = h;
      return true;
    });
    return frame != 0;
  };
  PostMessageW(server, WM_KEYDOWN, VK_F1 + 7, 1);
  bool opened = PumpUntil(standalone, 8) || (PostMessageW(server, WM_KEYDOWN, VK_F1 + 7, 1), PumpUntil(standalone, 8));
  ASSERT_TRUE(opened);
  EXPECT_NE(GetWindowTextW(frame).find(u"(SMPA)"), std::u16string::npos) << WideToUtf8(GetWindowTextW(frame));
  DWORD pid = 0;
  GetWindowThreadProcessId(frame, &pid);
  TerminateProcessById(pid, 0);
}

}  // namespace
}  // namespace cv
