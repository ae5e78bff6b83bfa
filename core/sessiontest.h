// Test helpers for tests that run real processes in a session of their own:
// joining the session with its shared registry file, and the system-browser
// stand-in (cv_iebrowser) registered as "InternetExplorer.Application",
// logging every navigation to a file.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/uregistry.h"
#include "platform/win/kernel.h"
#include "platform/win/registry.h"
#include "platform/win/session.h"
#include "platform/win/window.h"

namespace cv {

// Joins a session of its own (prefix, pid, a random word) with a registry
// file that started processes share, and the session's window table. Ends
// the test on failure.
inline bool JoinTestSession(const std::string& prefix) {
  // The pid alone is not enough: pids wrap on a busy machine, and a process
  // of an earlier session of that pid still running would remove the folder
  // at its exit under the new test. The word is drawn once: a process joins
  // one session however many of its tests join it.
  static const std::string word = std::to_string(std::random_device{}());
  std::string session = prefix + std::to_string(getpid()) + "-" + word;
  win::SetSessionName(session);
  ::setenv("PF_WIN_SESSION", session.c_str(), 1);
  std::string registry = win::SessionDir() + "/registry";
  ::setenv("PF_WIN_REGISTRY", registry.c_str(), 1);
  win::UseFileRegistry(registry);
  return win::EnableCrossProcessWindows();
}

// The process stays in its session (one per process): the folder goes at
// exit; the registry starts empty for the next test.
inline void LeaveTestSession() {
  std::filesystem::remove(win::SessionDir() + "/registry");
  win::RemoveSessionDirAtExit();
}

// Serves this thread's messages until done answers true (true) or the time
// is up (false).
inline bool PumpUntil(const std::function<bool()>& done, int seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    win::PumpPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

inline bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class TSystemBrowserStandIn {
 public:
  // Registers program (cv_iebrowser) for "InternetExplorer.Application".
  void Register(const std::string& program) {
    log_ = win::SessionDir() + "/navigations";
    auto set = [](const std::string& path, const std::string& value) {
      RegWriteString(win::HKEY_CURRENT_USER, "Software\\Classes\\" + path, value);
    };
    set("InternetExplorer.Application\\CLSID\\", "{0002DF01-0000-0000-C000-000000000046}");
    set("CLSID\\{0002DF01-0000-0000-C000-000000000046}\\LocalServer32\\",
        "\"" + program + "\" \"" + log_ + "\"");
  }
  // Ends every frame-owning process of the session but this one.
  static void EndAll() {
    std::vector<win::DWORD> pids;
    win::EnumWindows([&](win::HWND h) {
      win::DWORD pid = 0;
      if (win::GetClassNameW(h) == u"IEFrame" && win::GetWindowThreadProcessId(h, &pid) &&
          pid != win::GetCurrentProcessId())
        pids.push_back(pid);
      return true;
    });
    for (win::DWORD pid : pids) win::TerminateProcessById(pid, 0);
  }
  // The logged navigations once there are want of them (or after 10 s).
  std::vector<std::string> Navigations(size_t want) const {
    std::vector<std::string> lines;
    for (int i = 0; i < 1000 && lines.size() < want; ++i) {
      lines.clear();
      std::ifstream in(log_);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      win::PumpPendingMessages();
      usleep(10000);
    }
    return lines;
  }
  const std::string& Log() const { return log_; }

 private:
  std::string log_;
};

}  // namespace cv
