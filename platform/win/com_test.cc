#include "platform/win/com.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win/kernel.h"
#include "platform/win/registry.h"
#include "platform/win/session.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace win {
namespace {

constexpr char16_t kTestClass[] = u"{6B1F2A30-5C7E-4D21-9A0B-3E4F5A6B7C8D}";

void SetDefault(const std::u16string& key, const std::u16string& value) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\" + key, KEY_WRITE, &k),
            ERROR_SUCCESS);
  RegSetValueExW(k, u"", REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * 2));
  RegCloseKey(k);
}

std::u16string Text(const VARIANT& v) {
  auto* s = std::get_if<std::u16string>(&v);
  return s ? *s : u"";
}

// Real server processes through the session's registry file; bounded waits.
class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // pid and a random word drawn once per process (a process keeps its one
    // session across its tests): a wrapped pid must not meet an earlier one.
    static const std::string word = std::to_string(std::random_device{}());
    std::string session = "pfwincom" + std::to_string(getpid()) + "-" + word;
    SetSessionName(session);
    ::setenv("PF_WIN_SESSION", session.c_str(), 1);
    registry_ = SessionDir() + "/registry";
    ::setenv("PF_WIN_REGISTRY", registry_.c_str(), 1);
    UseFileRegistry(registry_);
    ASSERT_TRUE(EnableCrossProcessWindows());
    SetDefault(u"PfWin.TestServer\\CLSID", kTestClass);
  }
  void TearDown() override {
    // Servers quit on their own once released; give them the chance.
    WaitFor([] { return !FindWindowExW(0, 0, u"TComServer", u""); });
    std::filesystem::remove(SessionDir() + "/registry");
    RemoveSessionDirAtExit();
  }
  void ServeAs(const char* mode) {
    SetDefault(std::u16string(u"CLSID\\") + kTestClass + u"\\LocalServer32",
               Utf8ToWide(std::string("\"") + PF_WIN_COMSERVER + "\" " + mode));
  }
  static bool WaitFor(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (done()) return true;
      PumpPendingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static std::u16string ServerOf(const DispatchPtr& p) {
    VARIANT r;
    if (FAILED(p->Invoke(1, {VARIANT(std::u16string(u"x"))}, &r))) return u"";
    return Text(r);
  }

  std::string registry_;
};

TEST_F(ComTest, MultiUseServesEveryClientFromOneProcessAndQuitsOnLastRelease) {
  ServeAs("multi");
  RegisterClassW(u"THostWindow", nullptr);
  HWND host = CreateWindowExW(0, u"THostWindow", u"", 0, 0, 0, 1, 1, 0);
  DispatchPtr a, b;
  ASSERT_EQ(CoCreateInstance(u"PfWin.TestServer", host, CLSCTX_LOCAL_SERVER, &a), S_OK);
  ASSERT_EQ(CoCreateInstance(kTestClass, host, CLSCTX_LOCAL_SERVER, &b), S_OK);
  std::u16string server = ServerOf(a);
  ASSERT_FALSE(server.empty());
  EXPECT_EQ(ServerOf(b), server);
  VARIANT r;
  EXPECT_EQ(a->Invoke(2, {}, &r), S_OK);
  EXPECT_EQ(Text(r), u"THostWindow");  // the object was made for our window
  EXPECT_EQ(a->Invoke(99, {}, &r), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(a->Invoke(1, {}, &r), DISP_E_BADPARAMCOUNT);
  std::u16string pid = server.substr(2);
  a.reset();
  EXPECT_TRUE(FindWindowExW(0, 0, u"TComServer", pid));  // b still holds it
  b.reset();
  EXPECT_TRUE(WaitFor([&] { return !FindWindowExW(0, 0, u"TComServer", pid); }));
}

TEST_F(ComTest, SingleUseStartsAProcessPerObject) {
  ServeAs("single");
  DispatchPtr a, b;
  ASSERT_EQ(CoCreateInstance(kTestClass, 0, CLSCTX_LOCAL_SERVER, &a), S_OK);
  ASSERT_EQ(CoCreateInstance(kTestClass, 0, CLSCTX_LOCAL_SERVER, &b), S_OK);
  EXPECT_NE(ServerOf(a), ServerOf(b));
}

TEST_F(ComTest, ServerQuitsWhenItsClientDies) {
  ServeAs("multi");
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(
      u"", Utf8ToWide(std::string("\"") + PF_WIN_COMSERVER + "\" client"), SW_SHOW, &pi));
  ASSERT_TRUE(WaitFor([] { return FindWindowExW(0, 0, u"TComClient", u"") != 0; }));
  HWND server = FindWindowExW(0, 0, u"TComServer", u"");
  ASSERT_NE(server, 0u);
  TerminateProcess(pi.hProcess, 9);
  CloseHandle(pi.hProcess);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(server); }));
}

TEST_F(ComTest, UnknownClassesAndTokens) {
  DispatchPtr p;
  EXPECT_EQ(CoCreateInstance(u"No.Such.Class", 0, CLSCTX_LOCAL_SERVER, &p), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(u"{00000000-0000-0000-0000-000000000001}", 0, CLSCTX_LOCAL_SERVER, &p),
            REGDB_E_CLASSNOTREG);
  ServeAs("multi");
  ASSERT_EQ(CoCreateInstance(kTestClass, 0, CLSCTX_LOCAL_SERVER, &p), S_OK);
  VARIANT r;
  ASSERT_EQ(p->Invoke(3, {}, &r), S_OK);
  LRESULT token = static_cast<LRESULT>(std::stoll(WideToUtf8(Text(r))));
  DispatchPtr other;
  ASSERT_EQ(ObjectFromLresult(token, &other), S_OK);
  EXPECT_EQ(ServerOf(other), ServerOf(p));
  EXPECT_EQ(ObjectFromLresult(12345, &other), E_INVALIDARG);
  // An object of this process is served in-process.
  DWORD cookie = CoRegisterClassObject(
      u"{00000000-0000-0000-0000-0000000000AA}",
      [](HWND) -> DispatchPtr {
        struct Local : IDispatch {
          HRESULT Invoke(DISPID, const std::vector<VARIANT>&, VARIANT* out) override {
            *out = int32_t{5};
            return S_OK;
          }
        };
        return DispatchPtr(new Local);
      },
      REGCLS_MULTIPLEUSE);
  ASSERT_NE(cookie, 0u);
  DispatchPtr local;
  ASSERT_EQ(CoCreateInstance(u"{00000000-0000-0000-0000-0000000000AA}", 0,
                             CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, &local),
            S_OK);
  ASSERT_EQ(local->Invoke(0, {}, &r), S_OK);
  EXPECT_EQ(std::get<int32_t>(r), 5);
  CoRevokeClassObject(cookie);
}

}  // namespace
}  // namespace win
