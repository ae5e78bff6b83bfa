#include "platform/win/kernel.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/win/paths.h"
#include "platform/win/session.h"
#include "platform/win/window.h"

namespace win {
namespace {

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSessionName("pfwintest" + std::to_string(getpid())); }
  void TearDown() override { std::filesystem::remove_all(SessionDir()); }
};

TEST_F(KernelTest, NamedMappingIsSharedAndReportsExistence) {
  HANDLE a = CreateFileMappingW(INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, 64, u"block");
  ASSERT_NE(a, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE b = CreateFileMappingW(INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, 64, u"block");
  ASSERT_NE(b, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  auto* pa = static_cast<char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  auto* pb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_ALL_ACCESS, 0, 0, 64));
  ASSERT_TRUE(pa && pb);
  std::strcpy(pa, "shared");
  EXPECT_STREQ(pb, "shared");
  UnmapViewOfFile(pa);
  UnmapViewOfFile(pb);
  CloseHandle(a);
  CloseHandle(b);
  // Once nobody holds it, the name is free and the block starts zeroed.
  HANDLE c = CreateFileMappingW(INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, 64, u"block");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  auto* pc = static_cast<char*>(MapViewOfFile(c, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  EXPECT_EQ(pc[0], 0);
  UnmapViewOfFile(pc);
  CloseHandle(c);
  // The last handle takes the system object with it.
  EXPECT_NE(access(("/dev/shm" + PosixObjectName("map", "block")).c_str(), F_OK), 0);
}

TEST_F(KernelTest, SemaphoreCountsAndTimesOut) {
  EXPECT_EQ(OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, u"sem"), 0u);
  HANDLE s = CreateSemaphoreW(0, 1, u"sem");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(WaitForSingleObject(s, 20), WAIT_TIMEOUT);
  ASSERT_TRUE(ReleaseSemaphore(s, 1, nullptr));
  EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));  // above the maximum
  HANDLE o = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, u"sem");
  ASSERT_NE(o, 0u);
  EXPECT_EQ(WaitForSingleObject(o, 1000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  CloseHandle(o);
  CloseHandle(s);
}

TEST_F(KernelTest, ProcessesReportExitCodesAndTermination) {
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(u"", u"/bin/sh -c \"exit 3\"", SW_SHOW, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 3u);
  CloseHandle(pi.hProcess);

  ASSERT_TRUE(CreateProcessW(u"", u"/bin/sleep 30", SW_SHOW, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20), WAIT_TIMEOUT);
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 0));
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hProcess);

  EXPECT_FALSE(CreateProcessW(u"", u"C:\\nowhere\\none.exe", SW_SHOW, &pi));
}

TEST_F(KernelTest, SnapshotsAndTerminationReachOnlySessionProcesses) {
  std::string root = SessionDir() + "/root";
  SetSandboxRoot(root);
  ASSERT_TRUE(ForceDirectoriesW(u"C:\\Tools"));
  std::filesystem::copy_file("/bin/sleep", MapPath(u"C:\\Tools\\sleep.exe"));
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(u"", u"\"C:\\Tools\\sleep.exe\" 30", SW_SHOW, &pi));
  // A process of the same user that the layer did not start.
  pid_t outsider = 0;
  char sleep_path[] = "/bin/sleep", arg[] = "30";
  char* argv[] = {sleep_path, arg, nullptr};
  ASSERT_EQ(posix_spawn(&outsider, sleep_path, nullptr, nullptr, argv, environ), 0);
  auto listed = [](DWORD pid) {
    for (const auto& e : EnumProcessesSnapshot())
      if (e.pid == pid) return e.exe_file;
    return std::u16string(u"(none)");
  };
  EXPECT_EQ(listed(pi.dwProcessId), u"sleep.exe");
  EXPECT_EQ(GetProcessImagePathOf(pi.dwProcessId), u"C:\\Tools\\sleep.exe");
  EXPECT_EQ(GetProcessCommandLineOf(pi.dwProcessId), u"\"C:\\Tools\\sleep.exe\" 30");
  EXPECT_EQ(listed(static_cast<DWORD>(outsider)), u"(none)");
  EXPECT_FALSE(TerminateProcessById(static_cast<DWORD>(outsider), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // An entry whose start time is not the process's (a reused pid) counts
  // for nothing and goes.
  std::string forged = SessionDir() + "/processes/" + std::to_string(outsider);
  {
    std::ofstream f(forged, std::ios::binary);
    f << "1" << '\0' << "C:\\Tools\\sleep.exe" << '\0' << "sleep.exe 30";
  }
  EXPECT_EQ(listed(static_cast<DWORD>(outsider)), u"(none)");
  EXPECT_FALSE(TerminateProcessById(static_cast<DWORD>(outsider), 0));
  EXPECT_FALSE(std::filesystem::exists(forged));
  EXPECT_EQ(::kill(outsider, 0), 0);  // still running
  EXPECT_TRUE(TerminateProcessById(pi.dwProcessId, 0));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(listed(pi.dwProcessId), u"(none)");
  ::kill(outsider, SIGKILL);
  ::waitpid(outsider, nullptr, 0);
  SetSandboxRoot("");
}

TEST(CommandLineTest, SplitsAsTheSystemDoes) {
  struct Row {
    const char16_t* line;
    std::vector<std::u16string> args;
  } rows[] = {
      {u"a b  c", {u"a", u"b", u"c"}},
      {u"\"C:\\Program Files\\x.exe\" run", {u"C:\\Program Files\\x.exe", u"run"}},
      {u"a\\\\\"b c\" d", {u"a\\b c", u"d"}},
      {u"x \"\" y", {u"x", u"", u"y"}},
  };
  for (auto& row : rows) EXPECT_EQ(CommandLineToArgvW(row.line), row.args);
}

}  // namespace
}  // namespace win
