#include "core/oneinstance.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win/kernel.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

std::string ReadAll(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Waits (bounded) until the file holds the text.
bool WaitForText(const std::string& path, const std::string& text) {
  for (int i = 0; i < 5000; ++i) {
    if (ReadAll(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

HANDLE Start(const std::u16string& args) {
  PROCESS_INFORMATION pi{};
  std::u16string line = u"\"" + Utf8ToWide(ONEINSTANCE_PROBE) + u"\" " + args;
  return CreateProcessW(u"", line, SW_SHOW, &pi) ? pi.hProcess : 0;
}

DWORD Finish(HANDLE h) {
  DWORD code = 999;
  if (WaitForSingleObject(h, 20000) != WAIT_OBJECT_0) TerminateProcess(h, 998);
  GetExitCodeProcess(h, &code);
  CloseHandle(h);
  return code;
}

TEST(OneInstanceTest, LaterStartsHandTheirParametersToTheFirstProcess) {
  std::string session = "oitest" + std::to_string(getpid());
  setenv("PF_WIN_SESSION", session.c_str(), 1);
  std::string out = "/tmp/" + session + ".out";
  std::string out_sspa = "/tmp/" + session + ".sspa";
  HANDLE first = Start(u"run --expect 2 --out " + Utf8ToWide(out));
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(WaitForText(out, "first\n"));

  // Another mode has a block of its own, so it starts as a first instance.
  HANDLE sspa = Start(u"sspa --expect 0 --out " + Utf8ToWide(out_sspa));
  EXPECT_EQ(Finish(sspa), 0u);
  EXPECT_EQ(ReadAll(out_sspa), "first\n");

  // Two later starts at once: the semaphore serialises them.
  std::u16string exact(300, u'x'), over(301, u'y');
  HANDLE a = Start(u"run 2 3 4 5 6 7 8 \"with blank\" " + exact + u" eleventh");
  HANDLE b = Start(u"run " + over);
  EXPECT_EQ(Finish(a), 3u);
  EXPECT_EQ(Finish(b), 3u);
  EXPECT_EQ(Finish(first), 0u);

  std::string got = ReadAll(out);
  // Each start also restores the first process's form and brings it forward.
  std::string many = "10:run|2|3|4|5|6|7|8|with blank|" + std::string(300, 'x') + " (front)\n";
  std::string cut = "2:run|" + std::string(300, 'y') + " (front)\n";
  EXPECT_NE(got.find(many), std::string::npos) << got;
  EXPECT_NE(got.find(cut), std::string::npos) << got;
  unlink(out.c_str());
  unlink(out_sspa.c_str());
  unsetenv("PF_WIN_SESSION");
  std::filesystem::remove_all("/tmp/pfwin-" + session);
}

// An exception of the handler reaches the first process's message loop, and
// the later start still completes its hand-over.
TEST(OneInstanceTest, HandlerExceptionReachesTheLoopAfterTheRelease) {
  std::string session = "oiexc" + std::to_string(getpid());
  setenv("PF_WIN_SESSION", session.c_str(), 1);
  std::string out = "/tmp/" + session + ".out";
  HANDLE first = Start(u"run --throw --expect 1 --out " + Utf8ToWide(out));
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(WaitForText(out, "first\n"));
  EXPECT_EQ(Finish(Start(u"run again")), 3u);
  EXPECT_EQ(Finish(first), 0u);
  EXPECT_NE(ReadAll(out).find("2:run|again (front)\ncaught handler failed\n"), std::string::npos)
      << ReadAll(out);
  unlink(out.c_str());
  unsetenv("PF_WIN_SESSION");
  std::filesystem::remove_all("/tmp/pfwin-" + session);
}

TEST(OneInstanceTest, ReceiverClampsCountAndSlots) {
  uint8_t block[kInstanceBlockSize];
  std::memset(block, 'A', sizeof block);  // no terminating zero anywhere
  uint32_t count = 0xFFFFFFFF;
  std::memcpy(block + 4, &count, 4);
  auto params = TOneInstance::ReadBlock(block);
  ASSERT_EQ(params.size(), kInstanceMaxParams);
  for (const auto& p : params) EXPECT_EQ(p.size(), kInstanceParamUnits);

  TOneInstance::WriteBlock(block, {u"a", u"\u00e9"});
  EXPECT_EQ(TOneInstance::ReadBlock(block), (std::vector<std::u16string>{u"a", u"\u00e9"}));
}

// The check runs once per component: a second call gives the first
// call's answer, where it handed this process's own parameters to itself and
// waited ten seconds for its own release (or, in a later instance, handed
// them over again).
TEST(OneInstanceTest, ASecondCheckGivesTheFirstAnswer) {
  std::string session = "oitwice" + std::to_string(getpid());
  setenv("PF_WIN_SESSION", session.c_str(), 1);
  {
    TOneInstance one;
    int started = 0;
    one.OnInstanceStarted = [&](TOneInstance*, const std::vector<std::u16string>&) { ++started; };
    ASSERT_TRUE(one.CheckInstance());
    EXPECT_TRUE(one.CheckInstance());
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(started, 0);
  }
  unsetenv("PF_WIN_SESSION");
  std::filesystem::remove_all("/tmp/pfwin-" + session);
}

TEST(OneInstanceTest, OnlyOneComponentPerProcess) {
  TOneInstance one;
  try {
    TOneInstance two;
    FAIL() << "a second component was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Drop only one of these components on your form !");
  }
}

}  // namespace
}  // namespace cv
