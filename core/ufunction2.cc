#include "core/ufunction2.h"

#include <cstdio>

#include "core/corvessaids.h"
#include "core/oneinstance.h"
#include "core/uregistry.h"
#include "platform/win/kernel.h"
#include "platform/win/modules.h"
#include "platform/win/paths.h"
#include "platform/win/shell.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool Safe(char16_t c) {
  return c == u'-' || c == u'.' || c == u'_' || (c >= u'0' && c <= u'9') ||
         (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

std::string UrlEscape(std::u16string_view text, bool space_as_plus) {
  std::string out;
  char buf[8];
  for (char16_t c : text) {
    if (c == u' ') {
      out += space_as_plus ? "+" : "%20";
    } else if (Safe(c)) {
      out.push_back(static_cast<char>(c));
    } else if (c < 128) {
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned>(c));
      out += buf;
    } else {
      std::snprintf(buf, sizeof buf, "%%u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

std::u16string UnescapeUnicodeSequences(std::string_view text, bool* ok) {
  std::u16string out;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'u') {
      if (i + 6 > text.size()) {
        if (ok) *ok = false;
        return out;
      }
      out += AnsiToWide(text.substr(start, i - start));
      unsigned v = 0;
      for (size_t k = 0; k < 4; ++k) {
        int d = HexValue(static_cast<unsigned char>(text[i + 2 + k]));
        if (d < 0) {
          v = 0;
          break;
        }
        v = v * 16 + static_cast<unsigned>(d);
      }
      out.push_back(static_cast<char16_t>(v));
      i += 6;
      start = i;
    } else {
      ++i;
    }
  }
  out += AnsiToWide(text.substr(start));
  if (ok) *ok = true;
  return out;
}

std::u16string UnescapePercent(std::u16string_view text, bool* ok) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 3 > text.size()) {
      if (ok) *ok = false;
      return out;
    }
    int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
    out.push_back(static_cast<char16_t>(hi < 0 || lo < 0 ? 0 : hi * 16 + lo));
    i += 2;
  }
  if (ok) *ok = true;
  return out;
}

std::u16string UrlUnescape(std::string_view text, bool trim) {
  bool ok1 = false, ok2 = false;
  std::u16string out = UnescapePercent(UnescapeUnicodeSequences(text, &ok1), &ok2);
  if (!ok1 || !ok2) return AnsiToWide(text);
  return trim ? TrimW(out) : out;
}

int64_t HexToInt64(std::string_view text) {
  std::string s = AnsiUpper(text);
  if (!s.empty() && s.back() == 'H') s.pop_back();
  if (s.empty()) return 0;
  uint64_t v = 0;
  for (char c : s) {
    int d = HexValue(static_cast<unsigned char>(c));
    if (d < 0) return 0;
    // Past 16 digits the value no longer fits: it wrapped into a wrong
    // number, where a text that is no number gives 0.
    if (v >> 60) return 0;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return static_cast<int64_t>(v);
}

std::u16string ValueAfterLine(const std::vector<std::u16string>& list, std::u16string_view word) {
  for (size_t i = 0; i < list.size(); ++i)
    if (SameTextW(list[i], word)) return i + 1 < list.size() ? list[i + 1] : std::u16string();
  return std::u16string();
}

std::u16string GetSwitchValue(std::u16string_view switch_name) {
  auto args = CommandLineToArgvW(GetCommandLineW());
  for (size_t i = 1; i < args.size(); ++i)
    if (SameTextW(args[i], switch_name)) return i + 1 < args.size() ? args[i + 1] : u"";
  return std::u16string();
}

std::u16string GetModuleFolder() {
  std::u16string path = GetModuleFileNameW();
  size_t pos = path.find_last_of(u"\\/");
  return pos == std::u16string::npos ? std::u16string() : path.substr(0, pos + 1);
}

std::u16string GetSpecialFolder(int csidl) {
  std::u16string path;
  if (!SHGetSpecialFolderPathW(csidl, &path))
    throw EShellError("SHGetPathFromIDList failed : invalid pidl");
  return path;
}

std::u16string GetSpecialFolderPath(int csidl) {
  std::u16string p = GetSpecialFolder(csidl);
  if (!p.empty() && p.back() != u'\\') p += u'\\';
  return p;
}

std::u16string GetSystemFolder() { return GetSpecialFolderPath(CSIDL_SYSTEM); }

std::u16string FormatText(std::u16string_view text, const std::vector<std::u16string>& args) {
  std::u16string out;
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size()) {
      char16_t c = text[i + 1];
      if (c == u's' || c == u'd') {
        if (next < args.size()) out += args[next];
        ++next;
        ++i;
        continue;
      }
      if (c == u'%') {
        out += u'%';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::u16string DecodeTextFile(std::string_view b) {
  auto u8 = [](char c) { return static_cast<unsigned char>(c); };
  if (b.size() >= 2 && u8(b[0]) == 0xFF && u8(b[1]) == 0xFE) {
    std::u16string s;
    for (size_t i = 2; i + 1 < b.size(); i += 2)
      s.push_back(static_cast<char16_t>(u8(b[i]) | (u8(b[i + 1]) << 8)));
    return s;
  }
  if (b.size() >= 2 && u8(b[0]) == 0xFE && u8(b[1]) == 0xFF) {
    std::u16string s;
    for (size_t i = 2; i + 1 < b.size(); i += 2)
      s.push_back(static_cast<char16_t>((u8(b[i]) << 8) | u8(b[i + 1])));
    return s;
  }
  if (b.size() >= 3 && u8(b[0]) == 0xEF && u8(b[1]) == 0xBB && u8(b[2]) == 0xBF)
    return Utf8ToWide(b.substr(3));
  return AnsiToWide(b);
}

std::string EncodeTextFile(std::u16string_view text) {
  std::string out("\xFF\xFE");
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::u16string ReadInternetShortcutUrl(std::u16string_view file) {
  std::string bytes;
  if (!ReadFileBytes(file, &bytes)) return std::u16string();
  bool in_section = false;
  for (const auto& raw : SplitLines(DecodeTextFile(bytes))) {
    std::u16string line = TrimW(raw);
    if (!line.empty() && line.front() == u'[') {
      in_section = SameTextW(line, u"[InternetShortcut]");
      continue;
    }
    size_t eq = line.find(u'=');
    if (in_section && eq != std::u16string::npos && SameTextW(TrimW(line.substr(0, eq)), u"URL"))
      return TrimW(line.substr(eq + 1));
  }
  return std::u16string();
}

std::u16string ShellExecuteErrorText(int code) {
  switch (code) {
    case 0: return u"The operating system is out of memory or resources.";
    case 2: return u"The specified file was not found.";
    case 3: return u"The specified path was not found.";
    case 5: return u"The operating system denied access to the specified file.";
    case 8: return u"There was not enough memory to complete the operation.";
    case 11: return u"The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).";
    case 26: return u"A sharing violation occurred.";
    case 27: return u"The filename association is incomplete or invalid.";
    case 28: return u"The DDE transaction could not be completed because the request timed out.";
    case 29: return u"The DDE transaction failed.";
    case 30:
      return u"The DDE transaction could not be completed because other DDE transactions were "
             u"being processed.";
    case 31: return u"There is no application associated with the given filename extension.";
    case 32: return u"The specified dynamic-link library was not found.";
    default:
      return FormatText(u"error has occurred. (%d)", {AsciiToWide(std::to_string(code))});
  }
}

bool GetOSVersionInfo(OSVERSIONINFOEXA* info) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    *info = OSVERSIONINFOEXA{};
    info->dwOSVersionInfoSize = 156;
    if (GetVersionExA(info)) return true;
  }
  info->dwOSVersionInfoSize = 0;
  return false;
}

int GetOSVersionIndex() {
  OSVERSIONINFOEXA info{};
  if (!GetOSVersionInfo(&info)) return -1;
  DWORD ma = info.dwMajorVersion, mi = info.dwMinorVersion;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (ma == 4 && mi == 0) return 0;
    if (ma == 4 && mi == 10) return 1;
    if (ma == 4 && mi == 90) return 2;
    return -1;
  }
  if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) return -1;
  if (ma <= 4) return 4;
  if (ma == 5 && mi <= 2) return 5 + static_cast<int>(mi);
  if (ma == 6 && mi == 0) return info.wProductType == VER_NT_WORKSTATION ? 8 : 9;
  if (ma == 6 && mi == 1) return 10;
  return -1;
}

bool IsIEFrameWindow(HWND hwnd) { return GetClassNameW(hwnd) == u"IEFrame"; }

namespace {
// A frame of the container program itself (its standalone windows are
// "IEFrame" too) is no system-browser window.
bool IsOwnProgramFrame(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid == GetCurrentProcessId()) return true;
  std::u16string image = GetProcessImagePathOf(pid);
  size_t slash = image.find_last_of(u"\\/");
  return SameTextW(slash == std::u16string::npos ? image : image.substr(slash + 1),
                   u"corvessa_core.exe");
}
}  // namespace

HWND FindIEFrameProc() {
  HWND found = 0;
  EnumWindows([&](HWND h) {
    if (IsIEFrameWindow(h) && IsOwnProgramFrame(h)) return true;
    HWND owner = GetWindow(h, GW_OWNER);
    bool shown = IsWindowVisible(h) || IsIconic(h);
    bool tool = (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    if (shown && (owner == 0 || owner == GetDesktopWindow()) && !tool && IsIEFrameWindow(h)) {
      found = h;
      return false;
    }
    return true;
  });
  return found;
}

HWND FindIEServerWindow(HWND hwnd) {
  HWND found = 0;
  EnumChildWindows(hwnd, [&](HWND h) {
    if (GetClassNameW(h) == u"Internet Explorer_Server") {
      found = h;
      return false;
    }
    return true;
  });
  return found;
}

bool BringWindowToFront(HWND hwnd, bool restore) { return ForceForegroundWindow(hwnd, restore); }

void RepaintControlTree(HWND control) {
  if (!IsWindow(control)) return;
  RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  std::vector<HWND> children;
  HWND c = 0;
  while ((c = FindWindowExW(control, c, u"", u"")) != 0) children.push_back(c);
  for (HWND child : children) RepaintControlTree(child);
}

void RepaintForm(HWND form) { RepaintControlTree(form); }

// ---- the system browser ---------------------------------------------------------

HRESULT GetWebBrowserFromWindow(HWND content, DispatchPtr* browser) {
  browser->reset();
  // Systems without the accessibility library have no way to the browser:
  // that is no failure, just no browser. Looked up at every call.
  using ObjectFromLresultProc = HRESULT (*)(LRESULT, DispatchPtr*);
  HMODULE oleacc = LoadLibraryW(u"Oleacc.dll");
  auto object_from_lresult =
      oleacc ? reinterpret_cast<ObjectFromLresultProc>(GetProcAddress(oleacc, "ObjectFromLresult"))
             : nullptr;
  if (!object_from_lresult) return S_OK;
  UINT msg = RegisterWindowMessageW(u"WM_HTML_GETOBJECT");
  uintptr_t token = 0;
  if (!SendMessageTimeoutW(content, msg, 0, 0, SMTO_ABORTIFHUNG, 1000, &token)) return E_FAIL;
  return object_from_lresult(static_cast<LRESULT>(token), browser);
}

HWND NavigateExistingIEWindow(std::u16string_view url, bool is_shortcut_file, bool bring_forward) {
  try {
    HWND frame = FindIEFrameProc();
    if (!frame) return 0;
    // The content window below the view, the tab window, or the frame itself.
    HWND content = 0;
    for (const char16_t* cls : {u"Shell DocObject View", u"TabWindowClass"}) {
      HWND child = 0;
      EnumChildWindows(frame, [&](HWND h) {
        if (GetClassNameW(h) != cls) return true;
        child = h;
        return false;
      });
      if (child && (content = FindIEServerWindow(child))) break;
    }
    if (!content) content = FindIEServerWindow(frame);
    if (!content) return 0;
    DispatchPtr browser;
    if (FAILED(GetWebBrowserFromWindow(content, &browser)) || !browser) return 0;
    std::u16string address = is_shortcut_file ? ReadInternetShortcutUrl(url) : std::u16string(url);
    if (address.empty()) return 0;
    VARIANT ignored;
    if (FAILED(browser->Invoke(kDispNavigate2, {VARIANT(address)}, &ignored))) return 0;
    if (IsIconic(frame)) ShowWindow(frame, SW_RESTORE);
    if (bring_forward) BringWindowToFront(frame, false);
    return frame;
  } catch (...) {
    return 0;
  }
}

void OpenInNewIEWindow(std::u16string_view url) {
  try {
    DispatchPtr app;
    if (FAILED(CoCreateInstance(u"InternetExplorer.Application", 0, CLSCTX_LOCAL_SERVER, &app)))
      return;
    VARIANT result;
    app->Invoke(kDispVisible, {VARIANT(true)}, &result);
    if (SUCCEEDED(app->Invoke(kDispHwnd, {}, &result)))
      if (auto* h = std::get_if<int32_t>(&result)) BringWindowToFront(static_cast<HWND>(*h), true);
    app->Invoke(kDispNavigate2, {VARIANT(std::u16string(url))}, &result);
  } catch (...) {
  }
}

std::u16string GetFileVersionText(std::u16string_view file) {
  TFileVersionInfo info;
  if (!GetFileVersionInfoW(file, &info) || !info.has_fixed) return std::u16string();
  std::u16string out;
  for (int i = 0; i < 4; ++i) {
    if (i) out += u'.';
    out += AsciiToWide(std::to_string(info.fixed[i]));
  }
  return out;
}

std::u16string GetBrowserControlVersionText() {
  try {
    std::u16string system = GetSystemFolder();
    std::u16string file = system + u"ieframe.dll";
    if (!FileExistsW(file)) file = system + u"shdocvw.dll";
    TFileVersionInfo info;
    if (!GetFileVersionInfoW(file, &info)) return std::u16string();
    auto it = info.strings.find(u"FileVersion");
    return it == info.strings.end() ? std::u16string() : it->second;
  } catch (...) {
    return std::u16string();
  }
}

std::string UrlEncodeAnsi(std::string_view text, bool plus_for_blank) {
  std::string out;
  char buf[4];
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out += plus_for_blank ? "+" : "%20";
    } else if (c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') ||
               (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out.push_back(ch);
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::u16string CheckCompanionAddon(std::u16string_view option_caption) {
  std::string library;
  RegReadString(HKEY_CLASSES_ROOT,
                "CLSID\\" + WideToAnsi(kCompanionAddonClassId) + "\\InprocServer32\\", &library);
  std::u16string version = library.empty() ? std::u16string() : GetFileVersionText(AnsiToWide(library));
  if (version.empty())
    return u"Can't find IE plugin. First, You have to install Corvessa Lintaro.\r\nor Uncheck \"" +
           std::u16string(option_caption) + u"\"";
  // Compared as text, as the add-on's own installer does.
  if (version < u"1.0.0.0") return u"IE plugin version is too low. Please upgrade Corvessa Lintaro.";
  return std::u16string();
}

}  // namespace cv
