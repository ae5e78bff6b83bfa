// A tab form inside a stand-in plug-in container, with a web root of
// fixture pages written by the test, the memory registry and the manual
// clock. Shared by the tests of the form's strip, address bar, texts and
// page helpers.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/test.h"
#include "core/ufrmwb.h"
#include "platform/win/browser.h"
#include "platform/win/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/window.h"

namespace cv {

class TabFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    win::UseMemoryRegistry();
    win::UseManualClock();
    sandbox_ = std::filesystem::temp_directory_path() / ("cvfix" + std::to_string(getpid()));
    std::filesystem::create_directories(sandbox_ / "web");
    win::SetSandboxRoot((sandbox_ / "sandbox").string());
    win::SetWebRoot((sandbox_ / "web").string());
    TerminateOwnProcess = [](unsigned) {};
    win::RegisterClassW(u"TCorvessaContainer", nullptr);
    win::RegisterClassW(u"TDocPanel", nullptr);
    container_ = win::CreateWindowExW(0, u"TCorvessaContainer", u"", win::WS_VISIBLE, 0, 0, 800, 600, 0);
    panel_ = win::CreateWindowExW(0, u"TDocPanel", u"", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 800, 600, container_);
  }
  void TearDown() override {
    form_.reset();
    win::DestroyWindow(container_);
    win::ResetMessageBoxes();
    win::UseRealClock();
    std::filesystem::remove_all(sandbox_);
  }
  // Writes web/<host>/<path>.
  void Page(const std::string& host_path, const std::string& html) {
    auto file = sandbox_ / "web" / host_path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << html;
  }
  TPluginTestForm& Form() {
    if (!form_) form_ = std::make_unique<TPluginTestForm>(panel_, false);
    return *form_;
  }
  // Runs the form's timers for ms of the manual clock.
  void Run(win::DWORD ms) {
    for (win::DWORD t = 0; t < ms; t += 10) {
      win::AdvanceClock(10);
      win::PumpPendingMessages();
    }
  }
  // A page of the form that went to url and finished loading.
  Tfrmwb* Open(const std::u16string& url) {
    Tfrmwb* page = Form().NewPage();
    page->wb1().Navigate(url);
    Run(50);
    return page;
  }

  // The browser control's library at a version ("11.0.9600.0").
  static void BrowserControlVersion(const std::string& version) {
    win::ForceDirectoriesW(u"C:\\Windows\\System32");
    win::WriteFileBytes(u"C:\\Windows\\System32\\ieframe.dll", "MZ");
    win::WriteFileBytes(u"C:\\Windows\\System32\\ieframe.dll.version",
                        version + "\nFileVersion=" + version + "\n");
  }
  // A point of a window's client area on the screen.
  static win::POINT OnScreen(win::HWND window, win::POINT client) {
    win::POINT origin{0, 0};
    win::ScreenToClient(window, &origin);
    return win::POINT{client.x - origin.x, client.y - origin.y};
  }

  std::filesystem::path sandbox_;
  win::HWND container_ = 0, panel_ = 0;
  std::unique_ptr<TPluginTestForm> form_;
};

}  // namespace cv
