#include "platform/win/shell.h"

#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace win {
namespace {

TEST(ShellTest, TypeNamesDosTimesAndChangeWatches) {
  UseMemoryRegistry();
  auto root = std::filesystem::temp_directory_path() / ("pfshell" + std::to_string(getpid()));
  SetSandboxRoot(root.string());
  ForceDirectoriesW(u"C:\\F\\sub");
  WriteFileBytes(u"C:\\F\\a.url", "x");
  WriteFileBytes(u"C:\\F\\b.zip", "x");
  EXPECT_EQ(SHGetTypeName(u"C:\\F\\a.url"), u"Internet Shortcut");
  EXPECT_EQ(SHGetTypeName(u"C:\\F\\b.zip"), u"ZIP File");
  EXPECT_EQ(SHGetTypeName(u"C:\\F\\sub"), u"File folder");
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\.zip", KEY_WRITE, &k), ERROR_SUCCESS);
  std::u16string cls = u"zipfile";
  RegSetValueExW(k, u"", REG_SZ, reinterpret_cast<const BYTE*>(cls.c_str()), static_cast<DWORD>(cls.size() * 2 + 2));
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\zipfile", KEY_WRITE, &k), ERROR_SUCCESS);
  std::u16string name = u"Compressed Folder";
  RegSetValueExW(k, u"", REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()), static_cast<DWORD>(name.size() * 2 + 2));
  RegCloseKey(k);
  EXPECT_EQ(SHGetTypeName(u"C:\\F\\b.zip"), u"Compressed Folder");
  EXPECT_EQ(SHGetDisplayName(u"C:\\F\\a.url"), u"a");
  EXPECT_EQ(SHGetSmallIconIndex(u"C:\\F\\none"), -1);

  // 2024-02-29 13:45:59 local: the FAT form keeps two-second steps.
  struct tm t = {};
  t.tm_year = 124, t.tm_mon = 1, t.tm_mday = 29, t.tm_hour = 13, t.tm_min = 45, t.tm_sec = 59, t.tm_isdst = -1;
  struct utimbuf u;
  u.actime = u.modtime = mktime(&t);
  utime(MapPath(u"C:\\F\\a.url").c_str(), &u);
  uint32_t dos = 0;
  ASSERT_TRUE(GetFileDosDateTime(u"C:\\F\\a.url", &dos));
  EXPECT_EQ(dos, ((44u << 9 | 2u << 5 | 29u) << 16) | (13u << 11 | 45u << 5 | 29u));
  EXPECT_FALSE(GetFileDosDateTime(u"C:\\F\\none", &dos));

  std::vector<std::u16string> seen;
  {
    TShellChangeNotifier watch;
    watch.Root = u"C:\\F";
    watch.Filter = neFileCreate;
    watch.OnChange = [&](TShellEvent, const std::u16string& a, const std::u16string&) { seen.push_back(a); };
    SHChangeNotify(neFileCreate, u"C:\\F\\x");
    watch.Enabled = true;
    SHChangeNotify(neFileDelete, u"C:\\F\\x");
    SHChangeNotify(neFileCreate, u"C:\\Fx\\y");
    SHChangeNotify(neFileCreate, u"C:\\F\\sub\\z");
  }
  SHChangeNotify(neFileCreate, u"C:\\F\\after");
  EXPECT_EQ(seen, std::vector<std::u16string>{u"C:\\F\\sub\\z"});
  // A write over a folder leaves nothing written and says so; the private writer too.
  EXPECT_FALSE(WriteFileBytes(u"C:\\F\\sub", "x"));
  EXPECT_FALSE(WritePrivateFileBytes(u"C:\\F\\sub", "x"));
  EXPECT_TRUE(std::filesystem::is_directory(MapPath(u"C:\\F\\sub")));
  EXPECT_TRUE(WriteFileBytes(u"C:\\F\\c.txt", "x"));
  std::string back;
  EXPECT_TRUE(ReadFileBytes(u"C:\\F\\c.txt", &back));
  EXPECT_EQ(back, "x");
  // Two threads writing one path: every write lands whole.
  std::atomic<int> failed{0};
  auto writer = [&](char c) {
    for (int i = 0; i < 200; ++i)
      if (!WriteFileBytes(u"C:\\F\\c.txt", std::string(4096, c))) ++failed;
  };
  std::thread one(writer, 'a'), two(writer, 'b');
  one.join();
  two.join();
  EXPECT_EQ(failed.load(), 0);
  ASSERT_TRUE(ReadFileBytes(u"C:\\F\\c.txt", &back));
  EXPECT_TRUE(back == std::string(4096, 'a') || back == std::string(4096, 'b'));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace win
