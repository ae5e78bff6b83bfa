// A process for the single-instance test. First instance: prints "first",
// then one line per hand-over received (the parameters joined by '|'), and
// ends after --expect N hand-overs. Later instance: hands its parameters over
// and ends with exit code 3 (or 4 when the hand-over did not happen).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/oneinstance.h"
#include "platform/win/kernel.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

int main(int argc, char** argv) {
  win::SetCommandLineFromArgs(argc, argv);
  int expect = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--expect") == 0)
      expect = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--out") == 0 && !std::freopen(argv[i + 1], "w", stdout))
      return 5;
  cv::TOneInstance one;
  int received = 0;
  one.OnInstanceStarted = [&](cv::TOneInstance*, const std::vector<std::u16string>& params) {
    std::string line;
    for (size_t i = 0; i < params.size(); ++i) line += (i ? "|" : "") + win::WideToUtf8(params[i]);
    std::printf("%zu:%s\n", params.size(), line.c_str());
    std::fflush(stdout);
    if (++received >= expect) win::PostQuitMessage(0);
  };
  if (!one.CheckInstance()) {
    // EndProcess asked the loop to quit: the hand-over completed.
    win::MSG m;
    bool quit = win::PeekMessageW(&m, 0, 0, 0, win::PM_REMOVE) && m.message == win::WM_QUIT;
    return quit ? 3 : 4;
  }
  std::printf("first\n");
  std::fflush(stdout);
  if (expect == 0) return 0;
  win::MSG m;
  while (win::GetMessageW(&m, 0, 0, 0)) win::DispatchMessageW(&m);
  return 0;
}
