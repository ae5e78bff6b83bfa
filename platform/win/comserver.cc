// Test helper: a COM server of the session. comserver [single]: registers
// the test class (single- or multi-use) and a top-level window "TComServer"
// named after its pid, then serves until its loop ends (an automation start
// quits on its last release or its clients' death). comserver client: makes
// one object of the test class and waits to be killed.
// The object answers DISPID 1 with its first argument + ":" + the server's
// pid, 2 with the class name of the host window it was made for, 3 with a
// token (decimal) for a fresh object of its own; others are not members.
#include <unistd.h>

#include <string>

#include "platform/win/com.h"
#include "platform/win/kernel.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace {

constexpr char16_t kTestClass[] = u"{6B1F2A30-5C7E-4D21-9A0B-3E4F5A6B7C8D}";

class TestObject : public IDispatch {
 public:
  explicit TestObject(HWND host) : host_(host) {}
  HRESULT Invoke(DISPID id, const std::vector<VARIANT>& args, VARIANT* result) override {
    switch (id) {
      case 1: {
        auto* s = args.empty() ? nullptr : std::get_if<std::u16string>(&args[0]);
        if (!s) return DISP_E_BADPARAMCOUNT;
        *result = *s + u":" + Utf8ToWide(std::to_string(getpid()));
        return S_OK;
      }
      case 2: *result = GetClassNameW(host_); return S_OK;
      case 3: {
        LRESULT token = LresultFromObject(DispatchPtr(new TestObject(0)));
        *result = Utf8ToWide(std::to_string(token));
        return S_OK;
      }
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  HWND host_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!EnableCrossProcessWindows()) return 2;
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "client") {
    DispatchPtr object;
    if (FAILED(CoCreateInstance(kTestClass, 0, CLSCTX_LOCAL_SERVER, &object))) return 3;
    RegisterClassW(u"TComClient", nullptr);
    CreateWindowExW(0, u"TComClient", Utf8ToWide(std::to_string(getpid())), 0, 0, 0, 0, 0, 0);
    for (;;) PumpPendingMessages(), Sleep(10);
  }
  QuitOnLastRelease(StartedByAutomation());
  RegisterClassW(u"TComServer", nullptr);
  CreateWindowExW(0, u"TComServer", Utf8ToWide(std::to_string(getpid())), 0, 0, 0, 0, 0, 0);
  if (!CoRegisterClassObject(kTestClass,
                             [](HWND host) { return DispatchPtr(new TestObject(host)); },
                             mode == "single" ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE))
    return 4;
  MSG msg;
  while (GetMessageW(&msg, 0, 0, 0)) DispatchMessageW(&msg);
  return 0;
}
