// Test helper: the system browser as the container meets it.
// iebrowser LOG [frame]: serves "InternetExplorer.Application" (each object
// a new visible "IEFrame" window with a browser inside), and with "frame"
// also shows one frame at start. Every navigation any of its browsers
// starts is appended to LOG, one URL a line. Ends when killed, or as an
// automation server when its objects are released and no frame is left.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/browser.h"
#include "platform/win/com.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace {

std::string g_log;
std::vector<std::unique_ptr<WebBrowser>> g_browsers;

HWND NewFrame() {
  // Shown once its browser is in place, as the system's frames are.
  HWND frame = CreateWindowExW(0, u"IEFrame", u"", 0, 0, 0, 640, 480, 0);
  auto wb = std::make_unique<WebBrowser>(frame);
  wb->OnBeforeNavigate2 = [](WebBrowser*, const std::u16string& url, int, const std::u16string&,
                             const std::u16string&, bool*) {
    std::ofstream(g_log, std::ios::app) << WideToUtf8(url) << "\n";
  };
  g_browsers.push_back(std::move(wb));
  ShowWindow(frame, SW_SHOW);
  return frame;
}

class Application : public IDispatch {
 public:
  Application() : frame_(NewFrame()), browser_(g_browsers.back().get()) {}
  HRESULT Invoke(DISPID id, const std::vector<VARIANT>& args, VARIANT* result) override {
    switch (id) {
      case 402: return S_OK;  // Visible
      case -515: *result = static_cast<int32_t>(frame_); return S_OK;
      case 500: {
        auto* url = args.empty() ? nullptr : std::get_if<std::u16string>(&args[0]);
        if (!url) return DISP_E_BADPARAMCOUNT;
        browser_->Navigate2(*url);
        return S_OK;
      }
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  HWND frame_;
  WebBrowser* browser_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !EnableCrossProcessWindows()) return 2;
  g_log = argv[1];
  RegisterClassW(u"IEFrame", nullptr);
  if (argc > 2 && std::string(argv[2]) == "frame") NewFrame();
  CoRegisterClassObject(u"{0002DF01-0000-0000-C000-000000000046}",
                        [](HWND) { return DispatchPtr(new Application); }, REGCLS_MULTIPLEUSE);
  MSG msg;
  while (GetMessageW(&msg, 0, 0, 0)) DispatchMessageW(&msg);
  return 0;
}
