#include "platform/win/registry.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/kernel.h"
#include "platform/win/registry_faults.h"
#include "platform/win/text.h"

namespace win {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { UseMemoryRegistry(); }
  void TearDown() override { UseMemoryRegistry(); }

  static std::u16string ReadSz(HKEY root, std::u16string_view key, std::u16string_view name) {
    HKEY k;
    if (RegOpenKeyExW(root, key, KEY_READ, &k) != ERROR_SUCCESS) return u"<no key>";
    DWORD type = 0, size = 0;
    std::u16string out = u"<no value>";
    if (RegQueryValueExW(k, name, &type, nullptr, &size) == ERROR_SUCCESS) {
      std::u16string buf(size / 2, u'\0');
      RegQueryValueExW(k, name, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
      out = buf.substr(0, buf.find(u'\0'));
    }
    RegCloseKey(k);
    return out;
  }
};

TEST_F(RegistryTest, ValuesKeepTypeAndCaseInsensitiveNames) {
  HKEY k;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A\\B", KEY_WRITE, &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  DWORD v = 0x12345678;
  ASSERT_EQ(RegSetValueExW(k, u"Num", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  const char16_t text[] = u"h\u00e9llo";
  ASSERT_EQ(RegSetValueExW(k, u"Txt", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  RegCloseKey(k);

  EXPECT_EQ(ReadSz(HKEY_CURRENT_USER, u"software\\a\\b", u"TXT"), u"h\u00e9llo");
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\A\\B", KEY_READ, &k), ERROR_SUCCESS);
  DWORD type = 0, got = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(k, u"num", &type, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(got, v);
  // Too small a buffer answers the size needed.
  char small[2];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(k, u"Txt", &type, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  // Writing through a read handle is refused.
  EXPECT_EQ(RegSetValueExW(k, u"x", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            ERROR_ACCESS_DENIED);
  RegCloseKey(k);
}

// A planned fault (tests only) fails the one call planned, on any key, and
// changes nothing; the calls after it act as usual.
TEST_F(RegistryTest, APlannedFaultFailsOneCallOnce) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A", KEY_WRITE | KEY_READ, &k), ERROR_SUCCESS);
  DWORD v = 7, got = 0, size = 4;
  FailNextValueCall(u"num", true, ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(k, u"Other", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(k, u"Num", nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_FILE_NOT_FOUND)
      << "a read is not the write planned";
  EXPECT_EQ(RegSetValueExW(k, u"Num", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegQueryValueExW(k, u"Num", nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_FILE_NOT_FOUND)
      << "nothing written";
  EXPECT_EQ(RegSetValueExW(k, u"Num", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  FailNextValueCall(u"Num", false, ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExW(k, u"Num", nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExW(k, u"Num", nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 7u);
  FailNextValueCall(u"Num", false, ERROR_ACCESS_DENIED);
  UseMemoryRegistry();  // drops the plan
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A", KEY_WRITE | KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(k, u"Num", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST_F(RegistryTest, AnsiCallsConvertThroughTheCodePage) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\T", KEY_WRITE, &k), ERROR_SUCCESS);
  const char ansi[] = "caf\xe9 \x80";  // é and the euro sign in code page 1252
  ASSERT_EQ(RegSetValueExA(k, "v", REG_SZ, reinterpret_cast<const BYTE*>(ansi), sizeof ansi),
            ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(ReadSz(HKEY_CURRENT_USER, u"Software\\T", u"v"), u"caf\u00e9 \u20ac");
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\T", KEY_READ, &k), ERROR_SUCCESS);
  char buf[32];
  DWORD size = sizeof buf, type = 0;
  ASSERT_EQ(RegQueryValueExA(k, "v", &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof ansi);
  EXPECT_STREQ(buf, ansi);
  RegCloseKey(k);
}

TEST_F(RegistryTest, EnumerationKeepsInsertionOrderAndDeleteNeedsEmptyKey) {
  HKEY k, sub;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"R", KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  for (auto* name : {u"zeta", u"alpha", u"mid"}) {
    ASSERT_EQ(RegCreateKeyExW(k, name, KEY_WRITE, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
  }
  ASSERT_EQ(RegCreateKeyExW(k, u"mid\\deep", KEY_WRITE, &sub), ERROR_SUCCESS);
  RegCloseKey(sub);
  std::u16string name;
  std::u16string order;
  for (DWORD i = 0; RegEnumKeyExW(k, i, &name) == ERROR_SUCCESS; ++i) order += name + u",";
  EXPECT_EQ(order, u"zeta,alpha,mid,");
  EXPECT_EQ(RegDeleteKeyW(k, u"mid"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(k, u"mid\\deep"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(k, u"mid"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(k, u"mid"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExW(k, u"zeta", KEY_ALL_ACCESS, &sub), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyW(k, u"zeta"), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueExW(sub, u"x", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            ERROR_KEY_DELETED);
  RegCloseKey(sub);
  RegCloseKey(k);
}

TEST_F(RegistryTest, ClassesRootMergesUserOverMachine) {
  HKEY k;
  auto put = [&](HKEY root, std::u16string_view path, std::u16string_view value) {
    std::u16string v(value);
    ASSERT_EQ(RegCreateKeyExW(root, path, KEY_WRITE, &k), ERROR_SUCCESS);
    RegSetValueExW(k, u"", REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                   static_cast<DWORD>((v.size() + 1) * 2));
    RegCloseKey(k);
  };
  put(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{1}", u"machine");
  put(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{2}", u"machine2");
  put(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\{1}", u"user");
  EXPECT_EQ(ReadSz(HKEY_CLASSES_ROOT, u"CLSID\\{1}", u""), u"user");
  EXPECT_EQ(ReadSz(HKEY_CLASSES_ROOT, u"CLSID\\{2}", u""), u"machine2");
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", KEY_READ, &k), ERROR_SUCCESS);
  DWORD subs = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, &subs, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(subs, 2u);
  RegCloseKey(k);
}

TEST_F(RegistryTest, FileFormIsSharedAndSurvivesAFreshStart) {
  char tmpl[] = "/tmp/pfwin_reg_XXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  unlink(tmpl);
  UseFileRegistry(tmpl);
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\F", KEY_WRITE, &k), ERROR_SUCCESS);
  DWORD v = 7;
  ASSERT_EQ(RegSetValueExW(k, u"n", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  RegCloseKey(k);
  UseMemoryRegistry();
  UseFileRegistry(tmpl);  // as another process would
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\F", KEY_READ, &k), ERROR_SUCCESS);
  DWORD got = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(k, u"n", nullptr, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(got, 7u);
  RegCloseKey(k);
  // A damaged file is reported and never overwritten.
  FILE* f = fopen(tmpl, "wb");
  fputs("garbage", f);
  fclose(f);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"X", KEY_WRITE, &k), ERROR_BADDB);
  f = fopen(tmpl, "rb");
  char buf[16] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 7u);
  fclose(f);
  unlink(tmpl);
  unlink((std::string(tmpl) + ".lock").c_str());
}

TEST_F(RegistryTest, ProcessesSharingTheFileLoseNoWrite) {
  std::string path = "/tmp/pfwin_shared_" + std::to_string(getpid());
  constexpr int kProcesses = 4, kEach = 40;
  std::vector<HANDLE> children;
  for (int p = 0; p < kProcesses; ++p) {
    PROCESS_INFORMATION pi{};
    std::u16string line = Utf8ToWide(std::string("\"") + PF_WIN_REGWRITER + "\" " + path + " p" +
                                     std::to_string(p) + "_ " + std::to_string(kEach));
    ASSERT_TRUE(CreateProcessW(u"", line, SW_HIDE, &pi));
    children.push_back(pi.hProcess);
  }
  for (HANDLE h : children) {
    ASSERT_EQ(WaitForSingleObject(h, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(h, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(h);
  }
  UseFileRegistry(path);
  HKEY k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", KEY_READ, &k), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, &values), ERROR_SUCCESS);
  EXPECT_EQ(values, static_cast<DWORD>(kProcesses * kEach));
  RegCloseKey(k);
  unlink(path.c_str());
  unlink((path + ".lock").c_str());
}

}  // namespace
}  // namespace win
