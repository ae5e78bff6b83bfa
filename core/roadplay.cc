// Plays the road from a page request to a tab on the fixture web, from a
// script, printing the page calls as they come and the form tree when asked:
// the plug-in's form in this process, corvessa_core in its own, in a session
// of their own.
//   cv_roadplay SCRIPT CORE_DIR WEBROOT
// Script lines (blank lines and lines starting with '#' are skipped; an
// argument "" is empty):
//   navigate URL [COOKIES [MODE]]  a page request (the first starts the container)
//   wait TEXT                      until a page call holds TEXT (20 s)
//   pause MS                       serve messages for MS milliseconds
//   tree                           print the form tree under the host window
//   expect-tree TEXT               the form tree must hold TEXT
//   focus KEY / wheel DELTA        the page forwards a focus key or a wheel turn
//   close                          the document closes (the page's closewb)
//   end                            the container is ended
// Exits 1 at the first wait or expectation that fails, naming the line.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/sessiontest.h"
#include "core/uchannel.h"
#include "npplugin/dllsync.h"
#include "npplugin/test.h"
#include "platform/win/kernel.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w == "\"\"" ? "" : w);
  return out;
}

// The rest of the line after its first word.
std::string Rest(const std::string& line) {
  size_t space = line.find(' ');
  return space == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', space));
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done && done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: cv_roadplay SCRIPT CORE_DIR WEBROOT\n";
    return 2;
  }
  std::ifstream script(argv[1]);
  if (!script) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 2;
  }
  ::setenv("PF_WIN_WEBROOT", argv[3], 1);
  if (!cv::JoinTestSession("cvplay")) return 2;

  RegisterClassW(u"Kestrel_WidgetWin_1", nullptr);
  HWND host = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"Kestrel", WS_VISIBLE, 0, 0, 800, 600, 0);
  HWND plugin = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, host);
  npc::LibraryProc(1);
  std::vector<std::string> calls;
  auto form = std::make_unique<npc::TPluginTestForm>(plugin, [&](const std::string& s) {
    calls.push_back(s);
    std::cout << "page: " << s << std::endl;
  });
  form->PluginFolder = Utf8ToWide(argv[2]);

  bool started = false;
  int status = 0;
  int number = 0;
  for (std::string line; status == 0 && std::getline(script, line);) {
    ++number;
    auto w = Words(line);
    if (w.empty() || w[0][0] == '#') continue;
    std::cout << "> " << line << std::endl;
    auto fail = [&](const std::string& why) {
      std::cout << "FAILED at line " << number << ": " << why << std::endl;
      status = 1;
    };
    if (w[0] == "navigate" && w.size() >= 2) {
      form->QueueNavigate(Utf8ToWide(w[1]), Utf8ToWide(w.size() > 2 ? w[2] : ""),
                          w.size() > 3 ? std::atoi(w[3].c_str()) : 0, u"", 0, u"");
      if (!started) form->StartCore(0);
      started = true;
    } else if (w[0] == "wait") {
      std::string text = Rest(line);
      if (!PumpUntil([&] {
            for (auto& c : calls)
              if (c.find(text) != std::string::npos) return true;
            return false;
          }, 20000))
        fail("no page call holds " + text);
    } else if (w[0] == "pause" && w.size() >= 2) {
      PumpUntil(nullptr, std::atoi(w[1].c_str()));
    } else if (w[0] == "tree") {
      std::cout << "-- form tree\n" << DumpWindowTree(host) << "--" << std::endl;
    } else if (w[0] == "expect-tree") {
      std::string text = Rest(line);
      if (!PumpUntil([&] { return DumpWindowTree(host).find(text) != std::string::npos; }, 5000))
        fail("the form tree holds no " + text);
    } else if (w[0] == "focus" && w.size() >= 2) {
      form->ForwardFocusKey(std::atoi(w[1].c_str()));
    } else if (w[0] == "wheel" && w.size() >= 2) {
      form->ForwardMouseWheel(std::atoi(w[1].c_str()));
    } else if (w[0] == "close") {
      form->CloseCoreDocument();
    } else if (w[0] == "end") {
      HWND main = npc::KestrelMainWindow;
      DWORD pid = 0;
      if (main && GetWindowThreadProcessId(main, &pid)) TerminateProcessById(pid, 0);
      if (!PumpUntil([&] { return !IsWindow(main); }, 10000)) fail("the container did not end");
    } else {
      fail("unknown line");
    }
  }
  // Leaves no container behind, whatever happened.
  if (HWND main = npc::KestrelMainWindow) {
    DWORD pid = 0;
    if (GetWindowThreadProcessId(main, &pid)) TerminateProcessById(pid, 0);
  }
  form.reset();
  npc::LibraryProc(0);
  DestroyWindow(host);
  cv::LeaveTestSession();
  return status;
}
