// A process for the single-instance test. First instance: prints "first",
// then one line per hand-over received (the parameters joined by '|', then
// " (front)" when its minimised form was restored and made the foreground
// window), and ends after --expect N hand-overs. Later instance: hands its parameters over
// and ends with exit code 3 (or 4 when the hand-over did not happen).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/oneinstance.h"
#include "platform/win/kernel.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

int main(int argc, char** argv) {
  win::SetCommandLineFromArgs(argc, argv);
  int expect = 0;
  bool raise = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--throw") == 0) raise = true;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--expect") == 0)
      expect = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--out") == 0 && !std::freopen(argv[i + 1], "w", stdout))
      return 5;
  cv::TOneInstance one;
  int received = 0;
  win::HWND form = 0, hidden = 0;
  one.OnInstanceStarted = [&](cv::TOneInstance*, const std::vector<std::u16string>& params) {
    std::string line;
    for (size_t i = 0; i < params.size(); ++i) line += (i ? "|" : "") + win::WideToUtf8(params[i]);
    const bool front = win::GetForegroundWindow() == form && !win::IsIconic(form);
    std::printf("%zu:%s%s\n", params.size(), line.c_str(), front ? " (front)" : "");
    // Away again for the next hand-over.
    win::ShowWindow(form, win::SW_MINIMIZE);
    win::SetForegroundWindow(hidden);
    std::fflush(stdout);
    if (++received >= expect) win::PostQuitMessage(0);
    if (raise) throw std::runtime_error("handler failed");
  };
  if (!one.CheckInstance()) {
    // EndProcess asked the loop to quit: the hand-over completed.
    win::MSG m;
    bool quit = win::PeekMessageW(&m, 0, 0, 0, win::PM_REMOVE) && m.message == win::WM_QUIT;
    return quit ? 3 : 4;
  }
  // The application window, a hidden window that has the foreground, and a
  // minimised form, which a later start brings forward.
  win::RegisterClassW(u"ProbeForm", nullptr);
  one.ApplicationWindow = win::CreateWindowExW(0, u"ProbeForm", u"app", 0, 0, 0, 1, 1, 0);
  hidden = win::CreateWindowExW(0, u"ProbeForm", u"hidden", 0, 0, 0, 1, 1, 0);
  form = win::CreateWindowExW(0, u"ProbeForm", u"form", 0, 0, 0, 100, 100, 0);
  win::ShowWindow(form, win::SW_MINIMIZE);
  win::SetForegroundWindow(hidden);
  std::printf("first\n");
  std::fflush(stdout);
  if (expect == 0) return 0;
  win::MSG m;
  while (win::GetMessageW(&m, 0, 0, 0)) {
    try {
      win::DispatchMessageW(&m);
    } catch (const std::exception& e) {
      std::printf("caught %s\n", e.what());
      std::fflush(stdout);
    }
  }
  return 0;
}
