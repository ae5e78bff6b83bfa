#include "core/internetdocserver.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/test.h"
#include "core/ufrmwb.h"
#include "core/uregistry.h"
#include "platform/win/kernel.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

TEST(DocServerTest, FieldsAndNumbersOfGoweb2) {
  EXPECT_EQ(SplitGoweb2(u"a\u0001b\u0001\u0001c\u0001"), (std::vector<std::u16string>{u"a", u"b", u"", u"c"}));
  EXPECT_TRUE(SplitGoweb2(u"").empty());
  struct Row {
    const char16_t* text;
    int32_t value;
  } rows[] = {{u"7", 7},           {u"-3", -3},          {u"x", 0},          {u"", 0},
              {u"2147483647", 2147483647}, {u"2147483648", 0}, {u"-2147483648", INT32_MIN},
              {u"99999999999999999999", 0}, {u"1 ", 0},   {u"+", 0}};
  for (auto& r : rows) {
    SCOPED_TRACE(WideToUtf8(r.text));
    EXPECT_EQ(FieldInt(r.text, 0), r.value);
  }
}

TEST(DocServerTest, DocumentsBuildTheirFormInTheHostAndTakeCalls) {
  UseMemoryRegistry();
  UseManualClock();
  RegisterClassW(u"TCorvessaContainer", nullptr);
  HWND host = CreateWindowExW(0, u"TCorvessaContainer", u"", WS_VISIBLE, 0, 0, 640, 480, 0);
  DWORD cookie = RegisterTabDocFactory(u"run");
  ASSERT_NE(cookie, 0u);
  EXPECT_EQ(RegisterTabDocFactory(u"sspa"), 0u);
  DispatchPtr doc;
  ASSERT_EQ(CoCreateInstance(kDocumentClassId, host, CLSCTX_INPROC_SERVER, &doc), S_OK);
  auto* server = static_cast<TTabDocServer*>(doc.get());
  TPluginTestForm* form = server->Form();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->CheckContainer());
  HWND found = FindTabFormWindow(host);
  EXPECT_EQ(found, form->Handle());
  VARIANT r;
  // Four fields do nothing; five queue a request with an empty sixth.
  EXPECT_EQ(doc->Invoke(kDispGoweb2, {VARIANT(std::u16string(u"http://a/\u0001\u00010\u0001x"))}, &r), S_OK);
  EXPECT_EQ(form->QueuedRequests(), 0u);
  EXPECT_EQ(doc->Invoke(kDispGoweb2, {VARIANT(std::u16string(u"http://a/\u0001\u0001zz\u0001x\u00010"))}, &r), S_OK);
  EXPECT_EQ(form->QueuedRequests(), 1u);
  EXPECT_EQ(doc->Invoke(kDispSetoption, {VARIANT(std::u16string(u"{\"ext_version\":\"3\"}")),
                                         VARIANT(std::u16string(u"C:\\k.exe")), VARIANT(std::u16string(u"k"))}, &r),
            S_OK);
  EXPECT_EQ(form->ExtensionVersion, u"3");
  EXPECT_EQ(doc->Invoke(kDispSetoption, {VARIANT(std::u16string(u"{\"ext_version\":\"3\u00E9\"}")),
                                         VARIANT(std::u16string(u"C:\\k.exe")), VARIANT(std::u16string(u"k"))}, &r),
            S_OK);
  EXPECT_EQ(form->ExtensionVersion, u"3\u00E9") << "a non-ASCII option reads back as itself";
  // What the plug-in hands over: the page's text as UTF-8, each byte widened.
  for (std::u16string version : {u"5\u00E9", u"\u00C1\u0436\u00DD", u"\u4E2D\U0001F600"}) {
    SCOPED_TRACE(WideToUtf8(version));
    std::u16string options = u"{\"ext_version\":\"" + version + u"\"}";
    EXPECT_EQ(doc->Invoke(kDispSetoption, {VARIANT(AnsiToWide(WideToUtf8(options))),
                                           VARIANT(std::u16string(u"C:\\k.exe")), VARIANT(std::u16string(u"k"))}, &r),
              S_OK);
    EXPECT_EQ(form->ExtensionVersion, version) << "the plug-in's road";
    // A standalone start carries the kept text on as its exchange value.
    TPluginTestForm alone(0, true);
    const char* argv[] = {"corvessa_core.exe", "sspa", "-mid", "m7"};
    SetCommandLineFromArgs(4, argv);
    WriteTempValue(u"m7-option", form->ExtensionOptions);
    alone.StandaloneCommand(u"onshow", {});
    EXPECT_EQ(alone.ExtensionVersion, version) << "the standalone road";
    DeleteTempValues(u"m7");
    SetCommandLineFromArgs(0, nullptr);
  }
  // The same methods in the interface's own slots.
  ICorvessa_Interface* itf = server;
  EXPECT_EQ(itf->goweb2(u"http://b/\u0001\u00011\u0001x\u00010"), S_OK);
  EXPECT_EQ(form->QueuedRequests(), 2u);
  EXPECT_EQ(itf->setoption(u"{\"ext_version\":\"4\"}", u"C:\\k.exe", u"k"), S_OK);
  EXPECT_EQ(form->ExtensionVersion, u"4");
  EXPECT_EQ(itf->set_rootdir(u"C:\\ext\\core"), S_OK);
  EXPECT_EQ(form->GetRootDir(), u"C:\\ext\\core\\");
  EXPECT_EQ(doc->Invoke(kDispClosewb, {}, &r), S_OK);
  EXPECT_FALSE(form->Running);
  EXPECT_EQ(doc->Invoke(77, {}, &r), DISP_E_MEMBERNOTFOUND);
  doc.reset();
  CoRevokeClassObject(cookie);
  DestroyWindow(host);
  UseRealClock();
}

// A document that cannot build its form ends the process with its current
// exit code (here: records it).
TEST(DocServerTest, AFormThatCannotBeBuiltEndsTheProcess) {
  UseMemoryRegistry();
  auto saved_terminate = TerminateOwnProcess;
  unsigned saved_exit = ExitCode;
  std::vector<unsigned> codes;
  TerminateOwnProcess = [&](unsigned code) { codes.push_back(code); };
  ExitCode = 5;
  {
    TTabDocServer server(static_cast<HWND>(0x7ff0));  // no such window
    EXPECT_EQ(server.Form(), nullptr);
  }
  TerminateOwnProcess = saved_terminate;
  ExitCode = saved_exit;
  EXPECT_EQ(codes, std::vector<unsigned>{5});
}

TEST(DocServerTest, RegistrationGoesPerUserOrPerMachine) {
  for (bool machine : {false, true}) {
    SCOPED_TRACE(machine);
    UseMemoryRegistry();
    RegisterPerMachine = machine;
    RegisterComServer(u"C:\\Program Files\\Corvessa\\corvessa_core.exe");
    HKEY k;
    std::u16string key = std::u16string(u"Software\\Classes\\CLSID\\") + kDocumentClassId + u"\\LocalServer32";
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, KEY_READ, &k) == ERROR_SUCCESS, machine);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key, KEY_READ, &k) == ERROR_SUCCESS, !machine);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, key.substr(17), KEY_READ, &k), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    RegQueryValueExW(k, u"", &type, nullptr, &size);
    std::u16string value(size / 2, u'\0');
    RegQueryValueExW(k, u"", &type, reinterpret_cast<BYTE*>(value.data()), &size);
    EXPECT_NE(value.find(u"corvessa_core.exe"), std::u16string::npos);
    RegCloseKey(k);
  }
  RegisterPerMachine = false;
  EXPECT_EQ(CLSIDFromProgID(kDocumentProgId), kDocumentClassId);
  // The status bits and verbs an OLE container reads before loading.
  std::string clsid = "CLSID\\" + WideToAnsi(kDocumentClassId);
  std::string misc, verb;
  EXPECT_TRUE(RegReadString(HKEY_CLASSES_ROOT, clsid + "\\MiscStatus\\", &misc));
  EXPECT_EQ(misc, "131473") << "0x20191";
  EXPECT_TRUE(RegReadString(HKEY_CLASSES_ROOT, clsid + "\\Verb\\0\\", &verb));
  EXPECT_EQ(verb.substr(0, verb.find(',')), "Properties");
  // The 8-bit writer: texts of the system code page, the named value.
  CreateRegKey("Test\\Key", "Name", "caf\xe9");
  HKEY k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\Test\\Key", KEY_READ, &k), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  RegQueryValueExW(k, u"Name", &type, nullptr, &size);
  std::u16string value(size / 2, u'\0');
  RegQueryValueExW(k, u"Name", &type, reinterpret_cast<BYTE*>(value.data()), &size);
  RegCloseKey(k);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value, std::u16string(u"caf\u00e9\0", 5)) << "with its terminating zero";
}

}  // namespace
}  // namespace cv
