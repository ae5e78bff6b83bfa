#include "core/internetdocserver.h"

#include "core/test.h"
#include "core/uconfig.h"
#include "core/ufunction2.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

bool RegisterPerMachine = false;

namespace {
std::u16string Arg(const std::vector<VARIANT>& args, size_t i) {
  if (i >= args.size()) return {};
  auto* s = std::get_if<std::u16string>(&args[i]);
  return s ? *s : std::u16string();
}
}  // namespace

TTabDocServer::TTabDocServer(HWND host) {
  try {
    RegisterClassW(u"TActiveDocPanel", nullptr);
    RECT r{0, 0, 800, 600};
    GetClientRect(host, &r);
    panel_ = CreateWindowExW(0, u"TActiveDocPanel", u"", WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom, host);
    if (!panel_) throw std::runtime_error("no document panel");
    form_ = std::make_unique<TPluginTestForm>(panel_, false);
    MoveWindow(form_->Handle(), 0, 0, r.right, r.bottom, FALSE);
    ShowWindow(form_->Handle(), SW_SHOW);
    form_->FormShow();
  } catch (...) {
    TerminateOwnProcess(ExitCode);
  }
}

TTabDocServer::~TTabDocServer() {
  DocumentClosing = true;
  try {
    form_.reset();
  } catch (...) {
  }
  DocumentClosing = false;
  if (IsWindow(panel_)) DestroyWindow(panel_);
}

HRESULT TTabDocServer::Invoke(DISPID id, const std::vector<VARIANT>& args, VARIANT*) {
  switch (id) {
    case kDispClosewb: return closewb();
    case kDispSetRootdir: return set_rootdir(Arg(args, 0));
    case kDispSetoption: return setoption(Arg(args, 0), Arg(args, 1), Arg(args, 2));
    case kDispGoweb2: return goweb2(Arg(args, 0));
    default: return DISP_E_MEMBERNOTFOUND;
  }
}

namespace {
// The safecall conversion: S_OK, or E_FAIL for what escapes; nothing is
// done without a form.
template <class F>
HRESULT Safecall(TPluginTestForm* form, F call) {
  if (!form) return S_OK;
  try {
    call(*form);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}
}  // namespace

HRESULT TTabDocServer::closewb() {
  return Safecall(form_.get(), [](TPluginTestForm& f) { f.PrepareClose(); });
}

HRESULT TTabDocServer::set_rootdir(const std::u16string& value) {
  return Safecall(form_.get(), [&](TPluginTestForm& f) { f.SetRootDir(value); });
}

HRESULT TTabDocServer::setoption(const std::u16string& option, const std::u16string& exefilename,
                                 const std::u16string& exeparams) {
  return Safecall(form_.get(), [&](TPluginTestForm& f) {
    f.SetHostExeName(exefilename);
    f.SetHostExeParams(exeparams);
    f.ApplyExtensionOptions(WideToAnsi(option));
  });
}

HRESULT TTabDocServer::goweb2(const std::u16string& value) {
  if (!form_) return S_OK;
  try {
    Goweb2(form_.get(), value);
  } catch (...) {
  }
  return S_OK;
}

std::vector<std::u16string> SplitGoweb2(std::u16string_view value) {
  std::vector<std::u16string> out;
  size_t start = 0;
  for (;;) {
    size_t sep = value.find(u'\u0001', start);
    if (sep == std::u16string_view::npos) {
      if (start < value.size()) out.emplace_back(value.substr(start));
      return out;
    }
    out.emplace_back(value.substr(start, sep - start));
    start = sep + 1;
  }
}

int32_t FieldInt(std::u16string_view text, int32_t dflt) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i == text.size()) return dflt;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return dflt;
    v = v * 10 + (text[i] - u'0');
    if (v > int64_t{2147483648}) return dflt;  // does not fit: the default, never a wrap
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return dflt;
  return static_cast<int32_t>(v);
}

void Goweb2(TPluginTestForm* form, std::u16string_view value) {
  auto f = SplitGoweb2(value);
  if (f.size() <= 4) return;
  form->AddNavigateRequest(f[0], f[1], FieldInt(f[2], 0), f[3], FieldInt(f[4], 0),
                           f.size() > 5 ? f[5] : std::u16string());
}

void CreateRegKey(std::string_view key, std::string_view value_name, std::string_view value) {
  CreateRegKeyW(AnsiToWide(key), AnsiToWide(value_name), AnsiToWide(value));
}

void CreateRegKeyW(const std::u16string& key, const std::u16string& value_name,
                   const std::u16string& value) {
  HKEY root = RegisterPerMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  HKEY k;
  if (RegCreateKeyExW(root, u"Software\\Classes\\" + key, KEY_WRITE, &k) != ERROR_SUCCESS)
    throw ERegistrationError();
  LONG rc = RegSetValueExW(k, value_name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * 2));
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS) throw ERegistrationError();
}

void DeleteRegKey(const std::u16string& key) {
  HKEY root = RegisterPerMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  RegDeleteKeyW(root, u"Software\\Classes\\" + key);
}

void RegisterComServer(const std::u16string& exe_path) {
  std::u16string clsid = std::u16string(u"CLSID\\") + kDocumentClassId;
  CreateRegKeyW(clsid, u"", u"Corvessa Object");
  CreateRegKeyW(clsid + u"\\LocalServer32", u"", u"\"" + exe_path + u"\"");
  // What an OLE container reads before it loads the document: its status
  // bits (in decimal) and its verbs, "Properties" first.
  CreateRegKeyW(clsid + u"\\MiscStatus", u"", AsciiToWide(std::to_string(kDocMiscStatus)));
  CreateRegKeyW(clsid + u"\\Verb\\0", u"", kDocFirstVerb + std::u16string(u",0,2"));
  CreateRegKeyW(clsid + u"\\ProgID", u"", kDocumentProgId);
  CreateRegKeyW(kDocumentProgId + std::u16string(u"\\CLSID"), u"", kDocumentClassId);
  CreateRegKeyW(u"MIME\\Database\\Content Type\\application/my-corvessa-server", u"CLSID", kDocumentClassId);
  CreateRegKeyW(u".corvessa", u"Content Type", u"application/my-corvessa-server");
  CreateRegKeyW(std::u16string(u"Interface\\") + kInterfaceId, u"", u"ICorvessa_Interface");
  CreateRegKeyW(std::u16string(u"TypeLib\\") + kTypeLibraryId, u"", u"Corvessa_Container");
}

DWORD RegisterTabDocFactory(const std::u16string& first_argument) {
  if (first_argument == u"smpa" || first_argument == u"sspa" || first_argument == u"newrendering")
    return 0;
  return CoRegisterClassObject(kDocumentClassId,
                               [](HWND host) { return DispatchPtr(new TTabDocServer(host)); },
                               ProcessPerDocument ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE);
}

}  // namespace cv
