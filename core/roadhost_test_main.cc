// Test helper: a second host browser process with the plug-in's form, for
// the road tests that share one "run" container between two hosts.
// cv_roadhost URL LOG PLUGIN_FOLDER: joins the session of its environment,
// makes a host window with the plug-in's window and the library's hidden
// window, asks for URL and appends every page script the plug-in evaluates
// to LOG, one a line. Runs until killed.
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "npplugin/dllsync.h"
#include "npplugin/test.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

int main(int argc, char** argv) {
  if (argc < 4 || !EnableCrossProcessWindows()) return 2;
  std::string log = argv[2];
  RegisterClassW(u"Kestrel_WidgetWin_1", nullptr);
  HWND host = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"second host", WS_VISIBLE, 0, 0, 800, 600, 0);
  HWND plugin = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, host);
  npc::LibraryProc(1);
  auto form = std::make_unique<npc::TPluginTestForm>(plugin, [&](const std::string& script) {
    std::ofstream(log, std::ios::app) << script << "\n";
  });
  form->PluginFolder = Utf8ToWide(argv[3]);
  form->QueueNavigate(Utf8ToWide(argv[1]), u"", 0, u"", 0, u"");
  form->StartCore(0);
  for (;;) {
    PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
