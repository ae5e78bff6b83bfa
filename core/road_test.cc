#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/uchannel.h"
#include "core/uregistry.h"
#include "npplugin/dllsync.h"
#include "npplugin/test.h"
#include "platform/win/kernel.h"
#include "platform/win/registry.h"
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
    std::string session = "cvroad" + std::to_string(getpid());
    SetSessionName(session);
    ::setenv("PF_WIN_SESSION", session.c_str(), 1);
    std::string registry = SessionDir() + "/registry";
    ::setenv("PF_WIN_REGISTRY", registry.c_str(), 1);
    ::setenv("PF_WIN_WEBROOT", CV_WEBROOT, 1);
    UseFileRegistry(registry);
    ASSERT_TRUE(EnableCrossProcessWindows());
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
    // The process stays in its session (one per process), so the folder
    // goes at exit; the registry starts empty for the next test.
    std::filesystem::remove(SessionDir() + "/registry");
    RemoveSessionDirAtExit();
  }
  bool PumpUntil(const std::function<bool()>& done, int seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      PumpPendingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  bool Evaluated(const std::string& script) {
    for (auto& s : evaluated_)
      if (s == script) return true;
    return false;
  }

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

}  // namespace
}  // namespace cv
