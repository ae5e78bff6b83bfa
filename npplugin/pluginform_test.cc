#include "npplugin/test.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>

#include <gtest/gtest.h>

#include "core/corvessaids.h"
#include "core/uchannel.h"
#include "core/ufunction2.h"
#include "npplugin/npform.h"
#include "platform/win/com.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace npc {
namespace {

using namespace win;

TEST(PageCommandTest, OnlyTheEscapeAlphabetReachesTheScript) {
  struct Row {
    const char* text;
    bool ok;
  } rows[] = {{"settitle%3AHello%20World", true}, {"a-b.c_d", true}, {"", true},
              {"x\")+alert(1)+(\"", false},       {"a b", false},    {"a\\u0022", false},
              {"%uD55C", true},                   {"<x>", false}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(IsPageCommandText(r.text), r.ok);
  }
}

TEST(ArgumentTest, NumbersThatDoNotFitTakeTheDefault) {
  struct Row {
    const char* text;
    int value;
  } rows[] = {{"7", 7},          {"-7", -7},          {"2147483647", 2147483647},
              {"2147483648", -1}, {"-2147483648", INT32_MIN}, {"-2147483649", -1},
              {"9999999999", -1}, {"99999999999", -1}, {"1e3", -1}, {"-", -1},
              {"+8", 8},          {"0000000000008", 8}, {"-000000000002147483648", INT32_MIN},
              {"+", -1},          {"99999999999999999999999", -1}};
  for (auto& r : rows) {
    SCOPED_TRACE(r.text);
    std::vector<TVariant> args{TVariant(std::string(r.text))};
    EXPECT_EQ(ArgInt(args, 0, -1), r.value);
  }
}

TEST(SubclassTest, PluginWindowAnswersEraseItselfWhileAttached) {
  UseMemoryRegistry();
  RegisterClassW(u"TPluginHost", nullptr);
  HWND window = CreateWindowExW(0, u"TPluginHost", u"", WS_VISIBLE, 0, 0, 64, 48, 0);
  SetWindowProc(window, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_ERASEBKGND) return 7;
    if (m == WM_USER) return 5;
    return DefWindowProcW(h, m, w, l);
  });
  {
    // blank="1": no form, the window is subclassed all the same.
    TFormPlugin plugin(TPluginCreateArgs{nullptr, 0, {"blank"}, {"1"}, nullptr, nullptr});
    NPWindow np{reinterpret_cast<void*>(window), 0, 0, 64, 48};
    plugin.SetWindow(&np);
    EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, 0, 0), 0);
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 5);  // everything else passes on
    plugin.SetWindow(nullptr);
    EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, 0, 0), 7);
    plugin.SetWindow(&np);
    EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, 0, 0), 0);
  }
  // Destroying the instance puts the saved procedure back.
  EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, 0, 0), 7);
  DestroyWindow(window);
}

// A form class that is not the plug-in's own form.
struct TOtherForm : TPluginForm {
  explicit TOtherForm(TFormPlugin& p) : TPluginForm(&p, static_cast<HWND>(p.Window()), u"TOtherForm", u"") {}
};

TEST(FormPluginTest, InstancesMakeFormsOfTheirRegisteredClass) {
  UseMemoryRegistry();
  RegisterClassW(u"TPluginHost", nullptr);
  HWND window = CreateWindowExW(0, u"TPluginHost", u"", WS_VISIBLE, 0, 0, 64, 48, 0);
  struct Row {
    const char* name;
    TPluginFormClass form_class;
    bool form, test_form;
  } rows[] = {
      {"the plug-in's form", PluginTestFormClass(), true, true},
      {"another form: the script methods leave it alone",
       [](TFormPlugin& p) -> std::unique_ptr<TPluginForm> { return std::make_unique<TOtherForm>(p); }, true,
       false},
      {"no form class: no form", nullptr, false, false},
  };
  for (Row& r : rows) {
    SCOPED_TRACE(r.name);
    TPlugins::Clear();
    RegisterPluginForm("application/x-test", r.form_class);
    TPluginClassInfo* info = TPlugins::FindForMimeType("application/x-test");
    ASSERT_NE(info, nullptr);
    std::unique_ptr<TPlugin> created =
        info->Creator()(TPluginCreateArgs{nullptr, 0, {}, {}, nullptr, info->FormInfo()});
    auto* plugin = dynamic_cast<TFormPlugin*>(created.get());
    ASSERT_NE(plugin, nullptr);
    NPWindow np{reinterpret_cast<void*>(window), 0, 0, 64, 48};
    plugin->SetWindow(&np);
    ASSERT_EQ(plugin->PluginForm() != nullptr, r.form);
    EXPECT_EQ(plugin->Form() != nullptr, r.test_form);
    EXPECT_EQ(std::get<int32_t>(plugin->nativeProperty), 47);
    std::vector<TVariant> args{TVariant(std::string("http://a/"))};
    TVariant result;
    plugin->ScriptTable()->methods.at("navigate")(*plugin, args, result);
    if (TPluginTestForm* f = plugin->Form()) {
      EXPECT_EQ(f->Queue().size(), 1u);
    }
    if (!r.form) continue;
    // A borderless child of the plug-in window at its origin, filling it.
    HWND form = plugin->PluginForm()->Handle();
    EXPECT_EQ(plugin->PluginForm()->Plugin(), plugin);
    EXPECT_EQ(plugin->PluginForm()->BorderStyle, TPluginForm::bsNone);
    EXPECT_EQ(GetParent(form), window);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(form, GWL_STYLE)) & ~WS_VISIBLE,
              WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    RECT rect{};
    GetClientRect(form, &rect);
    EXPECT_EQ(std::make_pair(rect.right, rect.bottom), std::make_pair(64, 48));
  }
  TPlugins::Clear();
  DestroyWindow(window);
}

TEST(FormPluginTest, ClosingEndsOnAParentChainThatLoops) {
  UseMemoryRegistry();
  RegisterClassW(u"TPluginHost", nullptr);
  HWND a = CreateWindowExW(0, u"TPluginHost", u"", WS_VISIBLE, 0, 0, 64, 48, 0);
  HWND b = CreateWindowExW(0, u"TPluginHost", u"", WS_CHILD | WS_VISIBLE, 0, 0, 64, 48, a);
  HWND window = CreateWindowExW(0, u"TPluginHost", u"", WS_CHILD | WS_VISIBLE, 0, 0, 64, 48, b);
  SetParent(a, b);  // another process may do this to the host's windows
  TPluginFormInfo info(PluginTestFormClass());
  TFormPlugin plugin(TPluginCreateArgs{nullptr, 0, {}, {}, nullptr, &info});
  NPWindow np{reinterpret_cast<void*>(window), 0, 0, 64, 48};
  plugin.SetWindow(&np);
  ASSERT_NE(plugin.Form(), nullptr);
  std::vector<TVariant> args;
  TVariant result;
  plugin.ScriptTable()->methods.at("closewb")(plugin, args, result);  // returns
  EXPECT_EQ(result.index(), 0u);
  plugin.SetWindow(nullptr);
  SetParent(a, 0);
  for (HWND h : {window, b, a}) DestroyWindow(h);
}

// The walk up stops only where the chain loops: a deep chain that ends
// still reaches its top-level window.
TEST(FormPluginTest, TopLevelOfADeepChainIsItsRoot) {
  RegisterClassW(u"TPluginHost", nullptr);
  std::vector<HWND> chain{CreateWindowExW(0, u"TPluginHost", u"", WS_VISIBLE, 0, 0, 64, 48, 0)};
  for (int i = 0; i < 300; ++i)
    chain.push_back(CreateWindowExW(0, u"TPluginHost", u"", WS_CHILD | WS_VISIBLE, 0, 0, 64, 48, chain.back()));
  EXPECT_EQ(TopLevelOf(chain.back()), chain.front());
  EXPECT_EQ(TopLevelOf(chain.front()), chain.front());
  SetParent(chain.front(), chain[150]);  // now a loop: the walk still ends
  HWND top = TopLevelOf(chain.back());
  EXPECT_NE(std::find(chain.begin(), chain.end(), top), chain.end());
  SetParent(chain.front(), 0);
  DestroyWindow(chain.front());
}

// The container's document in-process: a stand-in tab form window inside
// the host that answers the ping, and a record of the calls.
TEST(HostWindowsTest, OnlyTheHostsPopupDialogsAreClosed) {
  RegisterClassW(u"Kestrel_WidgetWin_1", nullptr);
  RegisterClassW(u"Kestrel_OmniboxView", nullptr);
  RegisterClassW(u"OtherPopup", nullptr);
  const DWORD dialog = WS_POPUPWINDOW | 0x80 | WS_VISIBLE;
  HWND main = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"", WS_VISIBLE, 0, 0, 800, 600, 0);
  HWND tab = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, main);
  struct Row {
    const char16_t* cls;
    DWORD style;
    bool address_bar, closed;
  } rows[] = {{u"Kestrel_WidgetWin_1", dialog, false, true},
              {u"Kestrel_WidgetWin_1", dialog, true, false},  // a browser window
              {u"Kestrel_WidgetWin_1", dialog & ~WS_SYSMENU, false, false},
              {u"Kestrel_WidgetWin_1", dialog & ~0x80u, false, false},
              {u"OtherPopup", dialog, false, false}};
  std::vector<HWND> windows;
  for (auto& r : rows) {
    HWND h = CreateWindowExW(0, r.cls, u"", r.style, 0, 0, 100, 100, 0);
    HWND inner = CreateWindowExW(0, u"Kestrel_WidgetWin_1", u"", WS_CHILD, 0, 0, 10, 10, h);
    if (r.address_bar) CreateWindowExW(0, u"Kestrel_OmniboxView", u"", WS_CHILD, 0, 0, 10, 10, inner);
    windows.push_back(h);
  }
  CloseHostPopups(tab);
  for (size_t i = 0; i < windows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(!IsWindow(windows[i]), rows[i].closed);
    DestroyWindow(windows[i]);
  }
  EXPECT_TRUE(IsWindow(main));
  DestroyWindow(main);
}

class PluginFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryRegistry();
    UseManualClock();
    RegisterClassW(u"TPluginHost", nullptr);
    host_ = CreateWindowExW(0, u"TPluginHost", u"", WS_VISIBLE, 0, 0, 640, 480, 0);
    form_ = std::make_unique<TPluginTestForm>(host_, [this](const std::string& s) { evaluated_.push_back(s); });
    cookie_ = CoRegisterClassObject(
        cv::kDocumentClassId,
        [this](HWND container) -> DispatchPtr {
          struct Doc : IDispatch {
            std::vector<std::u16string>* calls;
            const bool* answers_interface;
            HRESULT Invoke(DISPID id, const std::vector<VARIANT>& args, VARIANT*) override {
              calls->push_back(AsciiToWide(std::to_string(id)) + u":" +
                               (args.empty() ? u"" : std::get<std::u16string>(args[0])));
              return S_OK;
            }
            bool Supports(const std::u16string& iid) const override {
              return iid != cv::kInterfaceId || *answers_interface;
            }
          };
          tab_ = CreateWindowExW(0, cv::kPartnerClass, u"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, container);
          SetWindowProc(tab_, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == cv::WM_TABFORM_PING) return 1;
            if (m == WM_COPYDATA) copied_.push_back(cv::ReadCopyData(l));
            return DefWindowProcW(h, m, w, l);
          });
          auto* d = new Doc;
          d->calls = &calls_;
          d->answers_interface = &answers_interface_;
          return DispatchPtr(d);
        },
        REGCLS_MULTIPLEUSE);
  }
  void TearDown() override {
    form_.reset();
    CoRevokeClassObject(cookie_);
    DestroyWindow(host_);
    UseRealClock();
  }
  void Run(DWORD ms) {
    for (DWORD t = 0; t < ms; t += 10) {
      AdvanceClock(10);
      PumpPendingMessages();
    }
  }
  void CopyData(UINT code, const std::string& text) {
    COPYDATASTRUCT cds{0, static_cast<DWORD>(text.size()), text.data()};
    SendMessageW(form_->Handle(), WM_COPYDATA, code, reinterpret_cast<LPARAM>(&cds));
  }

  HWND host_ = 0, tab_ = 0;
  DWORD cookie_ = 0;
  bool answers_interface_ = true;
  std::unique_ptr<TPluginTestForm> form_;
  std::vector<std::string> evaluated_, copied_;
  std::vector<std::u16string> calls_;
};

TEST_F(PluginFormTest, EarlyRequestsAreDeliveredNewestFirstOnceTheTabFormIsFound) {
  form_->QueueNavigate(u"http://a/", u"", 0, u"", 0, u"");
  form_->QueueNavigate(u"http://b/", u"c=1", 1, u"t", 0, u"six");
  form_->ForwardInputData(u"name:value x");
  EXPECT_EQ(form_->Queue().size(), 3u);
  form_->CreateCoreDocument();
  Run(100);
  EXPECT_TRUE(form_->Queue().empty());
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0], u"206:http://b/\u0001c=1\u00011\u0001t\u00010\u0001six");
  EXPECT_EQ(calls_[1], u"206:http://a/\u0001\u00010\u0001\u00010");
  EXPECT_EQ(copied_, std::vector<std::string>{"name%3Avalue%20x"});
}

// The document splits a request at U+0001, so a text holding one could
// not come back as itself: the request is refused.
TEST_F(PluginFormTest, RequestsWhoseTextsHoldTheFieldMarkAreRefused) {
  struct Row {
    const char16_t *url, *cookies, *text3, *text6;
  } rows[] = {
      {u"http://a/\u0001x", u"", u"", u""},
      {u"http://a/", u"c=1\u00019", u"", u""},
      {u"http://a/", u"", u"t\u0001", u""},
      {u"http://a/", u"", u"", u"\u0001six"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(WideToUtf8(std::u16string(r.url) + r.cookies + r.text3 + r.text6));
    form_->QueueNavigate(r.url, r.cookies, 1, r.text3, 0, r.text6);
    EXPECT_TRUE(form_->Queue().empty());
  }
  form_->QueueNavigate(u"http://a/\u0002", u"c=1", 1, u"t", 0, u"six");
  EXPECT_EQ(form_->Queue().size(), 1u);
}

TEST_F(PluginFormTest, PageCommandsReachTheScriptOnlyInTheirAlphabet) {
  CopyData(cv::WM_PAGE_COMMAND, "settitle%3AHome");
  CopyData(cv::WM_PAGE_COMMAND, "x\");evil(\"");
  EXPECT_EQ(evaluated_, std::vector<std::string>{"check_kestreltourl(\"settitle%3AHome\")"});
  evaluated_.clear();
  CopyData(cv::WM_PAGE_COMMAND_LATER, "first");
  Run(200);
  CopyData(cv::WM_PAGE_COMMAND_LATER, "second");
  Run(500);
  EXPECT_EQ(evaluated_, std::vector<std::string>{"check_kestreltourl(\"second\")"});
}

TEST_F(PluginFormTest, ContainerNoticesReachThePageAfterTheirDelays) {
  struct Case {
    UINT message;
    DWORD quiet_ms;  // nothing reaches the page before this
    std::string script;
  } cases[] = {
      {cv::WM_RELOAD_PAGE, 490, "check_kestreltourl(\"reload%3A\")"},
      {cv::WM_DATA_DELETED, 340, "check_kestreltourl(\"opencurrentab%3Ahttp%3A%2F%2Fwww.corvessa.test%2F\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    evaluated_.clear();
    PostMessageW(form_->Handle(), c.message, 0, 0);
    Run(c.quiet_ms);
    EXPECT_TRUE(evaluated_.empty());
    Run(100);
    EXPECT_EQ(evaluated_, std::vector<std::string>{c.script});
    Run(1000);  // once only
    EXPECT_EQ(evaluated_.size(), 1u);
  }
}

TEST_F(PluginFormTest, ClosingCallsTheDocumentOnlyThroughItsInterface) {
  struct Row {
    bool answers_interface;
    std::vector<std::u16string> calls;
  } rows[] = {{true, {u"201:"}}, {false, {}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.answers_interface);
    calls_.clear();
    answers_interface_ = r.answers_interface;
    form_->CreateCoreDocument();
    form_->CloseCoreDocument();
    EXPECT_EQ(calls_, r.calls);
  }
}

// The OLE container fills the form from the start on and follows its size;
// a relayout makes it fill the form again.
TEST_F(PluginFormTest, ContainerFillsTheFormOnceStartedOrRelaidOut) {
  auto size_of = [](HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return std::make_pair(r.right - r.left, r.bottom - r.top);
  };
  const auto initial = size_of(form_->Container());
  form_->SetBounds(0, 0, 300, 200);
  EXPECT_EQ(size_of(form_->Container()), initial) << "not aligned before the start";
  SendMessageW(form_->Handle(), cv::WM_RELAYOUT, 0, 0);
  EXPECT_EQ(size_of(form_->Container()), std::make_pair(300, 200));

  auto fresh = std::make_unique<TPluginTestForm>(host_, [](const std::string&) {});
  form_.swap(fresh);
  fresh.reset();
  std::string root = "/tmp/npform" + std::to_string(getpid());
  SetSandboxRoot(root);
  ASSERT_TRUE(ForceDirectoriesW(u"C:\\plug"));
  ASSERT_TRUE(WriteFileBytes(u"C:\\plug\\corvessa_core.exe", "MZ"));
  form_->PluginFolder = u"C:\\plug\\";
  HWND main = CreateWindowExW(0, u"TPluginHost", u"", 0, 0, 0, 1, 1, 0);
  KestrelMainWindow = main;
  form_->SetBounds(0, 0, 320, 240);
  form_->StartCore(0);  // a container already runs: no process, the document at once
  KestrelMainWindow = 0;
  EXPECT_NE(tab_, 0u);
  EXPECT_EQ(size_of(form_->Container()), std::make_pair(320, 240));
  form_->SetBounds(0, 0, 500, 400);
  EXPECT_EQ(size_of(form_->Container()), std::make_pair(500, 400));
  DestroyWindow(main);
  DeleteTreeW(Utf8ToWide(root));
}

TEST_F(PluginFormTest, RelayoutHidesTheMissingProgramPanel) {
  form_->PluginFolder = u"C:\\nowhere\\";
  form_->StartCore(0);
  ASSERT_TRUE(form_->MissingPanelShown());
  SendMessageW(form_->Handle(), cv::WM_RELAYOUT, 0, 0);
  EXPECT_FALSE(form_->MissingPanelShown());
  EXPECT_EQ(form_->MissingPanel(), nullptr) << "freed";
}

TEST_F(PluginFormTest, StartCoreWithoutTheProgramShowsThePanel) {
  form_->StartCore(1);
  EXPECT_FALSE(form_->MissingPanelShown());
  form_->PluginFolder = u"C:\\nowhere\\";
  form_->StartCore(0);
  EXPECT_TRUE(form_->MissingPanelShown());
  // The frame covers the form; its lines went down by 20 with the new texts
  // and the picture is centred on them (56 + (101 - 56 - 100) / 2).
  Tframeinfo* panel = form_->MissingPanel();
  ASSERT_NE(panel, nullptr);
  RECT client{};
  GetClientRect(form_->Handle(), &client);
  EXPECT_EQ(panel->Width, client.right - client.left);
  EXPECT_EQ(panel->Panel1->Height, client.bottom - client.top);
  EXPECT_EQ(panel->TntLabel1->Caption, u"It can not find core file!! Install again or Check your system.");
  EXPECT_EQ(panel->TntLabel1->Top, 56);
  EXPECT_EQ(panel->TntLabel2->Caption, u"C:\\nowhere\\corvessa_core.exe");
  EXPECT_EQ(panel->TntLabel2->Top, 88);
  EXPECT_EQ(panel->Image1->Top, 29);
  form_->CreateCoreDocument();  // no object, but the pump keeps the queue
  form_->QueueNavigate(u"http://a/", u"", 0, u"", 0, u"");
  Run(100);
  EXPECT_EQ(form_->Queue().size(), 1u);
}

}  // namespace
}  // namespace npc
