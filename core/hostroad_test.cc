// The road through the real plug-in library: the test browser loads
// npcorvessaspa installed in the sandbox under its Windows name beside
// corvessa_core.exe, gives its instance a real window and records what the
// plug-in has the page evaluate.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/sessiontest.h"
#include "npplugin/testhost.h"
#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

const char kMime[] = "application/x-corvessa-spa-plugin";

class HostRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PF_WIN_WEBROOT", CV_WEBROOT, 1);
    ASSERT_TRUE(JoinTestSession("cvhost"));
    // Installed as on Windows: the library and the program side by side.
    std::filesystem::path folder = MapPath(u"C:\\Program Files\\Corvessa");
    std::filesystem::create_directories(folder);
    library_ = (folder / "npcorvessaspa.dll").string();
    std::filesystem::copy_file(NPCORVESSASPA_PATH, library_);
    std::filesystem::copy_file(CORVESSA_CORE_EXE, folder / "corvessa_core.exe");
    RegisterClassW(u"Kestrel_WidgetWin_1", nullptr);
    host_window_ = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"", WS_VISIBLE, 0, 0, 800, 600, 0);
    plugin_window_ = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600,
                                     host_window_);
  }
  void TearDown() override {
    // No container outlives the test.
    EnumWindows([](HWND h) {
      DWORD pid = 0;
      if (GetClassNameW(h) == u"TForm1" && GetWindowThreadProcessId(h, &pid) && pid != GetCurrentProcessId())
        TerminateProcessById(pid, 0);
      return true;
    });
    DestroyWindow(host_window_);
    LeaveTestSession();
  }
  bool Evaluated(const std::string& script) { return Contains(host_.evaluated, script); }

  nphost::TTestBrowser host_;
  std::string library_;
  HWND host_window_ = 0, plugin_window_ = 0;
};

TEST_F(HostRoadTest, PageScriptOpensATabThroughTheRealLibrary) {
  ASSERT_TRUE(host_.Load(library_));
  ASSERT_EQ(host_.Start(), NPERR_NO_ERROR);
  NPError e = NPERR_NO_ERROR;
  NPP npp = host_.NewInstance(kMime, {}, {}, &e);
  ASSERT_NE(npp, nullptr);
  ASSERT_EQ(host_.SetWindow(npp, plugin_window_, 800, 600), NPERR_NO_ERROR);
  NPObject* page = host_.ScriptObject(npp);
  ASSERT_NE(page, nullptr);

  // What the extension's page does: a request, then the container.
  NPVariant r;
  ASSERT_TRUE(host_.Invoke(page, "navigate",
                           {host_.String("http%3A//site.test/"), host_.String("sid%3D1"), host_.String("0")}, &r));
  ASSERT_TRUE(host_.Invoke(page, "plugin_opencore", {host_.String("0")}, &r));
  EXPECT_TRUE(PumpUntil([&] { return Evaluated("check_kestreltourl(\"settitle%3ARoad%20Home\")"); }));

  // The container runs from where the library was installed.
  bool from_install = false;
  for (const PROCESSENTRY& p : EnumProcessesSnapshot())
    from_install = from_install || WideToUtf8(GetProcessImagePathOf(p.pid)).find("Program Files") != std::string::npos;
  EXPECT_TRUE(from_install);

  host_.browser_funcs.releaseobject(page);
  EXPECT_EQ(host_.SetWindow(npp, 0, 0, 0), NPERR_NO_ERROR);
  EXPECT_EQ(host_.Destroy(npp), NPERR_NO_ERROR);
  host_.Unload();
}

}  // namespace
}  // namespace cv
