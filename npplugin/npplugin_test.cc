#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/uregistry.h"
#include "npplugin/dllsync.h"
#include "npplugin/npplugin.h"
#include "npplugin/testhost.h"
#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/shell.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace {

using nphost::TTestBrowser;
using namespace win;

const char kMime[] = "application/x-corvessa-spa-plugin";

class PluginLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One registry file shared with the library's own copy of the layer.
    registry_ = "/tmp/npreg-" + std::to_string(getpid());
    setenv("PF_WIN_REGISTRY", registry_.c_str(), 1);
    UseFileRegistry(registry_);
  }
  static void TearDownTestSuite() {
    UseMemoryRegistry();
    unlink(registry_.c_str());
    unlink((registry_ + ".lock").c_str());
  }
  void SetUp() override {
    ASSERT_TRUE(host_.Load(NPCORVESSASPA_PATH)) << dlerror_text();
    ASSERT_EQ(host_.Start(), NPERR_NO_ERROR);
  }
  static std::string dlerror_text() { return "cannot load " NPCORVESSASPA_PATH; }

  NPP New(NPError* e = nullptr) { return host_.NewInstance(kMime, {"blank"}, {"1"}, e); }

  TTestBrowser host_;
  static std::string registry_;
};
std::string PluginLibraryTest::registry_;

TEST_F(PluginLibraryTest, EntryPointsCheckTheirTables) {
  EXPECT_EQ(host_.get_entry_points(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
  EXPECT_EQ(host_.initialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
  EXPECT_EQ(host_.plugin_funcs.version, 19);
  EXPECT_NE(host_.plugin_funcs.urlnotify, nullptr);  // minor version 27 >= 9
  NPNetscapeFuncs newer = host_.browser_funcs;
  newer.version = 0x0100;
  EXPECT_EQ(host_.initialize(&newer), NPERR_INCOMPATIBLE_VERSION_ERROR);
  NPObject* out = nullptr;
  EXPECT_EQ(host_.plugin_funcs.getvalue(nullptr, NPPVpluginScriptableNPObject, &out),
            NPERR_INVALID_INSTANCE_ERROR);
  NPP npp = New();
  ASSERT_NE(npp, nullptr);
  EXPECT_EQ(host_.plugin_funcs.getvalue(npp, static_cast<NPPVariable>(14), &out), NPERR_GENERIC_ERROR);
  EXPECT_EQ(host_.plugin_funcs.getvalue(npp, NPPVpluginScriptableNPObject, nullptr),
            NPERR_GENERIC_ERROR);
  NPP_t unset{};  // an instance without its object
  EXPECT_EQ(host_.plugin_funcs.getvalue(&unset, NPPVpluginScriptableNPObject, nullptr), NPERR_NO_ERROR);
  // The stream calls answer what the instance answers, whatever they carry.
  EXPECT_EQ(host_.plugin_funcs.newstream(npp, nullptr, nullptr, 0, nullptr), NPERR_NO_ERROR);
  EXPECT_EQ(host_.plugin_funcs.newstream(&unset, nullptr, nullptr, 0, nullptr), NPERR_GENERIC_ERROR);
  EXPECT_EQ(host_.plugin_funcs.setwindow(nullptr, nullptr), NPERR_GENERIC_ERROR);
  EXPECT_EQ(host_.Destroy(npp), NPERR_NO_ERROR);
  EXPECT_EQ(host_.Destroy(npp), NPERR_NO_ERROR);  // pdata already cleared
  EXPECT_EQ(host_.shutdown(), NPERR_NO_ERROR);
}

// What the browser reads when it scans for plug-ins.
TEST(PluginLibraryFileTest, VersionResourceNamesTheProductAndItsMimeType) {
  TFileVersionInfo info;
  ASSERT_TRUE(GetFileVersionInfoW(AnsiToWide(NPCORVESSASPA_PATH), &info));
  ASSERT_TRUE(info.has_fixed);
  EXPECT_EQ((std::vector<int>{info.fixed[0], info.fixed[1], info.fixed[2], info.fixed[3]}),
            (std::vector<int>{1, 0, 6, 3}));
  const std::map<std::u16string, std::u16string> expected = {
      {u"CompanyName", u"Corvessa (SPA)"},      {u"FileDescription", u"Corvessa (SPA)"},
      {u"FileVersion", u"1.0.6.3"},             {u"InternalName", u"Corvessa (SPA)"},
      {u"OriginalFilename", u"Corvessa (SPA)"}, {u"ProductName", u"Corvessa (SPA)"},
      {u"ProductVersion", u"1.0.6.3"},          {u"MIMEType", u"application/x-corvessa-spa-plugin"},
      {u"FileExtents", u""},                    {u"FileOpenName", u""}};
  EXPECT_EQ(info.strings, expected);
}

TEST_F(PluginLibraryTest, OnlyAllowedOriginsGetAnInstance) {
  NPError e = 0;
  host_.page_url = "https://evil.example/page.html";
  EXPECT_EQ(New(&e), nullptr);
  EXPECT_EQ(e, NPERR_GENERIC_ERROR);
  host_.page_url = "KESTREL-EXTENSION://pjkdmcorvessaspaextensionhmnbqwe/x.html?y";
  NPP npp = New(&e);
  ASSERT_NE(npp, nullptr);
  host_.Destroy(npp);
  // The allow-list is a setting.
  ASSERT_TRUE(cv::WriteWideValue(HKEY_CURRENT_USER, cv::kProductKeyW, u"c_allowedorigins",
                                 u"https://good.example;https://other.example/"));
  host_.page_url = "https://other.example/a";
  npp = New(&e);
  EXPECT_NE(npp, nullptr);
  if (npp) host_.Destroy(npp);
  host_.page_url = "kestrel-extension://pjkdmcorvessaspaextensionhmnbqwe/page.html";
  EXPECT_EQ(New(&e), nullptr);
  cv::RegDeleteValuePath(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\c_allowedorigins");
}

TEST_F(PluginLibraryTest, ScriptMethodsAndProperties) {
  NPP npp = New();
  ASSERT_NE(npp, nullptr);
  NPObject* obj = host_.ScriptObject(npp);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(host_.ScriptObject(npp), obj);  // one object, one more retain a call
  EXPECT_EQ(obj->referenceCount, 3u);
  host_.browser_funcs.releaseobject(obj);

  NPVariant r;
  EXPECT_FALSE(host_.Invoke(obj, "nosuchmethod", {}, &r));
  ASSERT_TRUE(host_.Invoke(obj, "setrendering", {host_.String("9000")}, &r));
  ASSERT_TRUE(host_.Invoke(obj, "getrendering", {}, &r));
  ASSERT_EQ(r.type, NPVariantType_Int32);
  EXPECT_EQ(r.value.intValue, 9000);
  DWORD stored = 0;
  EXPECT_TRUE(cv::RegReadDword(HKEY_CURRENT_USER,
                               "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                               "FEATURE_BROWSER_EMULATION\\corvessa_core.exe",
                               &stored));
  EXPECT_EQ(stored, 9000u);
  ASSERT_TRUE(host_.Invoke(obj, "setrendering", {host_.Int(0)}, &r));
  ASSERT_TRUE(host_.Invoke(obj, "getrendering", {}, &r));
  EXPECT_EQ(r.value.intValue, 0);

  ASSERT_TRUE(cv::RegWriteDword(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\c_gmode", 1));
  ASSERT_TRUE(host_.Invoke(obj, "otherutils", {host_.String("0")}, &r));
  EXPECT_EQ(r.value.intValue, 1);
  ASSERT_TRUE(host_.Invoke(obj, "otherutils", {host_.String("x")}, &r));
  EXPECT_EQ(r.type, NPVariantType_Void);
  ASSERT_TRUE(host_.Invoke(obj, "otherutils", {host_.String("1"), host_.String("2")}, &r));
  const std::string missing = "%0D%0ACan't find core file. Install again or Check your system.";
  EXPECT_NE(host_.Text(r).find("corvessa_core.exe\r\nCan't find core file. Install again or Check your system."),
            std::string::npos) << host_.Text(r) << missing;
  host_.ReleaseVariant(&r);
  ASSERT_TRUE(host_.Invoke(obj, "otherutils", {host_.String("0")}, &r));
  EXPECT_EQ(r.value.intValue, 0);  // a second argument of 2 writes 0

  // Properties: a value set by script comes back; an unknown one raises.
  NPIdentifier prop = host_.browser_funcs.getstringidentifier("nativeProperty");
  NPVariant v = host_.String("abc");
  ASSERT_TRUE(obj->_class->setProperty(obj, prop, &v));
  ASSERT_TRUE(obj->_class->getProperty(obj, prop, &r));
  EXPECT_EQ(host_.Text(r), "abc");
  host_.ReleaseVariant(&r);
  EXPECT_TRUE(obj->_class->setProperty(obj, host_.browser_funcs.getstringidentifier("nope"), &v));
  EXPECT_EQ(host_.last_exception, "Unknown property nope");
  NPVariant odd;
  odd.type = static_cast<NPVariantType>(42);  // unknown types arrive as empty
  ASSERT_TRUE(obj->_class->setProperty(obj, prop, &odd));
  ASSERT_TRUE(obj->_class->getProperty(obj, prop, &r));
  EXPECT_EQ(r.type, NPVariantType_Void);

  host_.browser_funcs.releaseobject(obj);
  EXPECT_EQ(host_.Destroy(npp), NPERR_NO_ERROR);
}

TEST_F(PluginLibraryTest, ScriptObjectOutlivingItsInstanceFailsItsCalls) {
  int before = host_.live_objects;
  NPP npp = New();
  ASSERT_NE(npp, nullptr);
  NPObject* obj = host_.ScriptObject(npp);
  ASSERT_NE(obj, nullptr);
  ASSERT_EQ(host_.Destroy(npp), NPERR_NO_ERROR);
  NPVariant r;
  EXPECT_FALSE(host_.Invoke(obj, "getrendering", {}, &r));
  EXPECT_FALSE(obj->_class->hasMethod(obj, host_.browser_funcs.getstringidentifier("getrendering")));
  host_.browser_funcs.releaseobject(obj);
  EXPECT_EQ(host_.live_objects, before);
}

TEST_F(PluginLibraryTest, UnloadingDeletesTheStartParameters) {
  NPP npp = New();  // the first instance of a process records its id
  ASSERT_NE(npp, nullptr);
  host_.Destroy(npp);
  cv::WriteTempValue(u"1234-url", u"enciphered");
  cv::WriteTempValue(u"1234-rootdir", u"C:\\x");
  ASSERT_TRUE(cv::RegPathKeyExists(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\temp\\p\\x"));
  ASSERT_TRUE(host_.Unload());
  EXPECT_FALSE(cv::RegPathKeyExists(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\temp\\p\\x"));
  EXPECT_TRUE(cv::RegPathKeyExists(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\x"));
  DWORD pid = 0;
  EXPECT_TRUE(cv::RegReadDword(HKEY_CURRENT_USER, "Software\\KestrelExtension\\corvessa\\lastpidspa", &pid));
}

TEST(ClassRegistryTest, MimeListsAndLastRegisteredWins) {
  npc::TPlugins::Clear();
  npc::TPluginClassInfo parsed(nullptr, ";;a;;b|c", nullptr);
  EXPECT_EQ(parsed.MimeTypes(), (std::vector<std::string>{"a", "b", "c"}));
  npc::RegisterPluginClass(nullptr, "", nullptr);
  npc::RegisterPluginClass(nullptr, kMime, nullptr);
  EXPECT_EQ(npc::TPlugins::FindForMimeType("APPLICATION/X-CORVESSA-SPA-PLUGIN")->MimeTypes().size(), 1u);
  EXPECT_TRUE(npc::TPlugins::FindForMimeType("text/other")->MimeTypes().empty());
  npc::TPlugins::Clear();
  EXPECT_EQ(npc::TPlugins::FindForMimeType(kMime), nullptr);
  EXPECT_EQ(npc::OriginOf("https://User@x/"), "");
  EXPECT_EQ(npc::OriginOf("HTTP://A.b:8080/x?y"), "http://a.b:8080");
}

TEST_F(PluginLibraryTest, BrowserVersionComesEscapedFromIeframeElseShdocvw) {
  std::string root = "/tmp/npver" + std::to_string(getpid());
  SetSandboxRoot(root);
  NPP npp = New();
  ASSERT_NE(npp, nullptr);
  NPObject* obj = host_.ScriptObject(npp);
  NPVariant r;
  ASSERT_TRUE(host_.Invoke(obj, "getieversion", {}, &r));
  EXPECT_EQ(host_.Text(r), "");  // no library: empty
  host_.ReleaseVariant(&r);
  ASSERT_TRUE(ForceDirectoriesW(u"C:\\Windows\\System32"));
  const char16_t* files[] = {u"C:\\Windows\\System32\\shdocvw.dll", u"C:\\Windows\\System32\\ieframe.dll"};
  const char* versions[] = {"6.0.2900.0\nFileVersion=6.00.2900 (xp)\n",
                            "11.0.9600.0\nFileVersion=11.00.9600 (bl\xc3\xbc)\n"};
  const char* expected[] = {"6.00.2900 (xp)", "11.00.9600 (bl%u00FC)"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(WriteFileBytes(files[i], "MZ"));
    ASSERT_TRUE(WriteFileBytes(std::u16string(files[i]) + u".version", versions[i]));
    ASSERT_TRUE(host_.Invoke(obj, "getieversion", {}, &r));
    EXPECT_EQ(host_.Text(r), expected[i]);
    host_.ReleaseVariant(&r);
  }
  host_.browser_funcs.releaseobject(obj);
  EXPECT_EQ(host_.Destroy(npp), NPERR_NO_ERROR);
  DeleteTreeW(Utf8ToWide(root));
}

TEST(LibraryProcessTest, OldCoreFolderIsDeleted) {
  std::string root = "/tmp/npold" + std::to_string(getpid());
  SetSandboxRoot(root);
  std::u16string core = u"C:\\Users\\user\\AppData\\Roaming\\Kestrel\\Extension\\corvessa\\core";
  ASSERT_TRUE(ForceDirectoriesW(core + u"\\sub"));
  ASSERT_TRUE(WriteFileBytes(core + u"\\sub\\f.txt", "x"));
  npc::DeleteOldCoreFolder();
  EXPECT_FALSE(DirectoryExistsW(core));
  EXPECT_TRUE(DirectoryExistsW(u"C:\\Users\\user\\AppData\\Roaming\\Kestrel\\Extension\\corvessa"));
  npc::DeleteOldCoreFolder();  // nothing left: nothing happens
  DeleteTreeW(Utf8ToWide(root));
}

TEST(LibraryProcessTest, ArgumentsAndEscapes) {
  EXPECT_EQ(npc::CommandLineArgument(u"\"C:\\Program Files\\c.exe\" run x", 1), u"run");
  EXPECT_EQ(npc::CommandLineArgument(u"c.exe \"\"install", 1), u"install");
  EXPECT_EQ(npc::CommandLineArgument(u"c.exe a\"b c\"d e", 1), u"ab cd");
  EXPECT_EQ(npc::CommandLineArgument(u"c.exe", 1), u"");
  EXPECT_EQ(npc::EscapeReturnText(u"a \u00e9"), "a %u00E9");
}

TEST(LibraryProcessTest, KillByPathAndArgumentEndsOnlyTheMatchingMode) {
  std::u16string exe = Utf8ToWide(SLEEPER_PATH);
  PROCESS_INFORMATION run{}, install{}, sspa{};
  ASSERT_TRUE(CreateProcessW(u"", u"\"" + exe + u"\" run", SW_SHOW, &run));
  ASSERT_TRUE(CreateProcessW(u"", u"\"" + exe + u"\" install", SW_SHOW, &install));
  ASSERT_TRUE(CreateProcessW(u"", u"\"" + exe + u"\" sspa", SW_SHOW, &sspa));
  EXPECT_EQ(npc::GetProcessCommandLine(run.dwProcessId), u"\"" + exe + u"\" run");
  EXPECT_TRUE(npc::KillProcessesByPathAndArg(exe, u"RUN"));
  EXPECT_EQ(WaitForSingleObject(run.hProcess, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(install.hProcess, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(sspa.hProcess, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(npc::KillProcessesByPath(exe));
  EXPECT_EQ(WaitForSingleObject(install.hProcess, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(sspa.hProcess, 10000), WAIT_OBJECT_0);
  EXPECT_FALSE(npc::KillProcessesByPath(exe));
  for (auto* pi : {&run, &install, &sspa}) CloseHandle(pi->hProcess);
}

}  // namespace

namespace {

TEST(SyncHelperTest, WorkerCallsRunOnTheLibraryThread) {
  npc::TSyncHelper helper;
  DWORD main_thread = GetCurrentThreadId();
  DWORD ran_on = 0;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    helper.Synchronize([&] { ran_on = GetCurrentThreadId(); });
    done = true;
    PostMessageW(helper.Window(), WM_NULL, 0, 0);
  });
  MSG m;
  while (!done && GetMessageW(&m, 0, 0, 0)) DispatchMessageW(&m);
  worker.join();
  EXPECT_EQ(ran_on, main_thread);
  int direct = 0;
  helper.Synchronize([&] { ++direct; });  // on its own thread: at once
  EXPECT_EQ(direct, 1);
}

TEST(SyncHelperTest, ACallQueuedWhenTheHelperGoesStillRunsAndItsWorkerReturns) {
  auto helper = std::make_unique<npc::TSyncHelper>();
  HWND window = helper->Window();
  DWORD main_thread = GetCurrentThreadId();
  DWORD ran_on = 0;
  std::thread worker([&] { helper->Synchronize([&] { ran_on = GetCurrentThreadId(); }); });
  // The worker's wake-up has arrived (its call is queued); the library goes
  // before the message is handled.
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, window, WM_USER, WM_USER));
  helper.reset();
  worker.join();
  EXPECT_EQ(ran_on, main_thread);
}

}  // namespace

namespace {

// The layer's own copy, driven directly with the test browser's table.
class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(npc::GetEntryPoints(&host_.plugin_funcs), NPERR_NO_ERROR);
    ASSERT_EQ(npc::Initialize(&host_.browser_funcs), NPERR_NO_ERROR);
  }
  void TearDown() override { npc::Shutdown(); }
  std::string Out(const npc::TVariant& v) {
    NPVariant np;
    npc::VariantToNPVariant(v, &np);
    std::string text = host_.Text(np);
    host_.ReleaseVariant(&np);
    return text;
  }
  TTestBrowser host_;
};

TEST_F(ConversionTest, VariantsBothWays) {
  EXPECT_EQ(Out(std::string("caf\xe9")), "caf\xc3\xa9");  // 8-bit text taken as code page 1252
  EXPECT_EQ(Out(std::u16string(u"\u4e2d")), "\xe4\xb8\xad");
  NPVariant np;
  npc::VariantToNPVariant(npc::TVariant(), &np);
  EXPECT_EQ(np.type, NPVariantType_Void);
  npc::VariantToNPVariant(npc::TNull{}, &np);
  EXPECT_EQ(np.type, NPVariantType_Null);
  npc::VariantToNPVariant(int32_t{-7}, &np);
  EXPECT_EQ(np.value.intValue, -7);
  npc::VariantToNPVariant(true, &np);
  EXPECT_TRUE(np.value.boolValue);

  // A string from script arrives as its UTF-8 bytes, unchanged.
  NPVariant in = host_.String("\xc3\xa9");
  npc::TVariant v = npc::NPVariantToVariant(in, nullptr);
  ASSERT_TRUE(std::holds_alternative<std::string>(v));
  EXPECT_EQ(std::get<std::string>(v), "\xc3\xa9");
  in.type = static_cast<NPVariantType>(99);
  EXPECT_EQ(npc::NPVariantToVariant(in, nullptr).index(), 0u);
  // Objects need a known owner.
  NPObject obj{nullptr, 1};
  in.type = NPVariantType_Object;
  in.value.objectValue = &obj;
  EXPECT_EQ(npc::NPVariantToVariant(in, nullptr).index(), 0u);
}

TEST_F(ConversionTest, BrowserObjectsReachPageScript) {
  NPP_t npp{nullptr, nullptr};
  int before = host_.live_objects;
  {
    npc::TPlugin plugin(npc::TPluginCreateArgs{&npp, 1, {}, {}, nullptr, nullptr});
    npc::TBrowserRef window = plugin.GetWindowObject();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->HasProperty("location"));
    npc::TBrowserRef location = window->GetObjectProperty("location");
    ASSERT_TRUE(location);
    npc::TVariant href = location->GetProperty("href");
    ASSERT_TRUE(std::holds_alternative<std::string>(href));
    EXPECT_EQ(std::get<std::string>(href), host_.page_url);
    npc::TBrowserRef copy = location;  // counted, released with its holders
    EXPECT_EQ(location->QueryInterface(), static_cast<long>(0x80004002L));
    // Script text goes to the browser as UTF-8 (8-bit text is code page 1252).
    npc::TVariant ignored;
    EXPECT_TRUE(window->Evaluate("f(\"caf\xe9\")", &ignored));
    ASSERT_FALSE(host_.evaluated.empty());
    EXPECT_EQ(host_.evaluated.back(), "f(\"caf\xc3\xa9\")");
  }
  EXPECT_EQ(host_.live_objects, before);
}

TEST_F(ConversionTest, BrowserKindFromTheUserAgent) {
  struct Row {
    const char* agent;
    int kind;
  } rows[] = {{"Opera/9.80 Gecko", 2}, {"Mozilla/5.0 Kestrel/30 Gecko", 3},
              {"Mozilla/5.0 Gecko/2010", 1}, {"Other", 4}};
  for (const auto& r : rows) {
    host_.user_agent = r.agent;
    NPP_t npp{nullptr, nullptr};
    npc::TPlugin plugin(npc::TPluginCreateArgs{&npp, 1, {}, {}, nullptr, nullptr});
    EXPECT_EQ(plugin.BrowserKind(), r.kind) << r.agent;
  }
}

}  // namespace
