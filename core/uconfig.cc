#include "core/uconfig.h"

#include <cstring>
#include <vector>

#include "core/ucrypt.h"
#include "core/uregistry.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

constexpr char kSiteWardenTemplate[] =
    "https://sitewarden.kestrelextension.example/diagnostic?site=%s&hl=%s";

// How a value of the settings table was read.
enum class Read { kValue, kMissing, kFailed };

// A value of the settings table as stored: kMissing only when the value is
// not there; a value of another type (text for a DWORD, a DWORD for a text)
// or any registry error is kFailed, which ends the load.
Read ReadValue(std::u16string_view name, bool text, std::vector<BYTE>* bytes) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kProductKeyW, KEY_READ, &k) != ERROR_SUCCESS) return Read::kFailed;
  DWORD type = 0, size = 0;
  LONG asked = RegQueryValueExW(k, name, &type, nullptr, &size);
  Read got = Read::kFailed;
  bool typed = text ? type == REG_SZ || type == REG_EXPAND_SZ : type == REG_DWORD && size == 4;
  if (asked == ERROR_FILE_NOT_FOUND) {
    got = Read::kMissing;
  } else if (asked == ERROR_SUCCESS && typed) {
    bytes->assign(size, 0);
    if (RegQueryValueExW(k, name, &type, bytes->data(), &size) == ERROR_SUCCESS && size == bytes->size())
      got = Read::kValue;
  }
  RegCloseKey(k);
  return got;
}

Read ReadDword(std::u16string_view name, DWORD* value) {
  std::vector<BYTE> bytes;
  Read got = ReadValue(name, false, &bytes);
  if (got == Read::kValue) std::memcpy(value, bytes.data(), 4);
  return got;
}

bool WriteDword(std::u16string_view name, DWORD value) {
  HKEY k;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kProductKeyW, KEY_WRITE, &k) != ERROR_SUCCESS)
    return false;
  bool ok = RegSetValueExW(k, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok;
}

// The one setting whose default depends on the system (its language).
std::u16string DefaultText(std::u16string_view name, std::u16string_view dflt) {
  return name == u"c_flashfix_pattern" ? TSimpleConfig::DefaultFlashFixPattern() : std::u16string(dflt);
}

// Each loader gives the default for a missing value and answers false for
// a value of the wrong type, which ends the load: the field and every later
// one keep what they held.
bool LoadSetting(std::u16string_view name, int32_t* field, int32_t dflt) {
  DWORD v = 0;
  Read got = ReadDword(name, &v);
  if (got == Read::kFailed) return false;
  *field = got == Read::kValue ? static_cast<int32_t>(v) : dflt;
  return true;
}
bool LoadSetting(std::u16string_view name, bool* field, int dflt) {
  DWORD v = 0;
  Read got = ReadDword(name, &v);
  if (got == Read::kFailed) return false;
  *field = got == Read::kValue ? v != 0 : dflt != 0;
  return true;
}
bool LoadSetting(std::u16string_view name, std::u16string* field, std::u16string_view dflt) {
  std::vector<BYTE> bytes;
  Read got = ReadValue(name, true, &bytes);
  if (got == Read::kFailed) return false;
  if (got == Read::kMissing) {
    *field = DefaultText(name, dflt);
    return true;
  }
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  *field = std::move(text);
  return true;
}
bool LoadSetting(std::u16string_view name, std::string* field, const char* dflt) {
  std::u16string text;
  if (!LoadSetting(name, &text, AsciiToWide(dflt))) return false;
  *field = WideToAnsi(text);
  return true;
}

// A text as a REG_SZ carries it: without its zero characters. A zero ended
// the text when it was read back, and everything after it (the later lines
// of a pattern list) was lost.
bool WriteText(std::u16string_view name, std::u16string_view text) {
  if (text.find(u'\0') == std::u16string_view::npos) return WriteWideValue(HKEY_CURRENT_USER, kProductKeyW, name, text);
  std::u16string kept(text);
  std::erase(kept, u'\0');
  return WriteWideValue(HKEY_CURRENT_USER, kProductKeyW, name, kept);
}

// Each saver answers false when the value could not be written, which ends
// the save.
bool SaveSetting(std::u16string_view name, int32_t v) { return WriteDword(name, static_cast<DWORD>(v)); }
bool SaveSetting(std::u16string_view name, bool v) { return WriteDword(name, v ? 1 : 0); }
bool SaveSetting(std::u16string_view name, const std::u16string& v) { return WriteText(name, v); }
bool SaveSetting(std::u16string_view name, const std::string& v) { return WriteText(name, AnsiToWide(v)); }

}  // namespace

std::u16string TSimpleConfig::DefaultFlashFixPattern() {
  if (GetSystemDefaultLangID() != 1042) return std::u16string();
  return u"*.melon.com/*\r\n*.bugs.co.kr/*\r\n*.gmarket.co.kr/*";
}

void TSimpleConfig::Load() {
  HiddenOptions.clear();
  try {
    std::string stored;
    // The paths are appended, not joined by operator+ of a temporary, which
    // g++ 12 takes for a write past the string's own buffer (-Warray-bounds).
    if (RegReadString(HKEY_CURRENT_USER, std::string(kProductKey).append("\\c_opt"), &stored) && !stored.empty())
      HiddenOptions = DecryptString(stored, TCipherKeys::Load().options_pass);
  } catch (...) {
    HiddenOptions.clear();
  }

  try {
    HKEY k;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProductKeyW, KEY_WRITE, &k) != ERROR_SUCCESS) return;
    RegCloseKey(k);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Software\\KestrelExtension", KEY_READ, &k) ==
        ERROR_SUCCESS) {
      RegCloseKey(k);
      RegDeleteTree(HKEY_CURRENT_USER, "Software\\Software\\KestrelExtension");
      DWORD subs = 1, values = 1;
      if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Software", KEY_READ, &k) == ERROR_SUCCESS) {
        RegQueryInfoKeyW(k, &subs, &values);
        RegCloseKey(k);
        if (subs == 0 && values == 0) RegDeleteSubKey(HKEY_CURRENT_USER, "Software\\Software");
      }
    }

    AllowClickRunning = false;
    CookieSyncToIe = false;
    SiteWardenUrlTemplate = kSiteWardenTemplate;
    SiteWardenText = "Site is listed as suspicious";

    // Table order: the first value of the wrong type, or the first registry
    // error, ends the load there.
    bool reading = true;
#define CV_LOAD(kind, name, dflt) reading = reading && LoadSetting(AsciiToWide(#name), &name, dflt);
    CV_SETTINGS(CV_LOAD)
#undef CV_LOAD
    if (!reading) return;
    if (c_theme2 == "OfficeXP") c_theme2 = "Aluminum";
    if (c_icontheme > 1) c_icontheme = 0;
  } catch (...) {
  }
}

void TSimpleConfig::Save() {
  // Table order: the first value that fails to write ends the save; the
  // values written before it stay written.
  bool writing = true;
#define CV_SAVE(kind, name, dflt) writing = writing && SaveSetting(AsciiToWide(#name), name);
  CV_SETTINGS(CV_SAVE)
#undef CV_SAVE
}

std::u16string TSimpleConfig::ReadString(std::u16string_view name, std::u16string_view dflt) {
  bool wrong_type = false;
  std::u16string text;
  HKEY k;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kProductKeyW, KEY_WRITE, &k) == ERROR_SUCCESS)
    RegCloseKey(k);
  if (ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, name, &text, &wrong_type)) return text;
  if (wrong_type)
    throw ERegistryException("Invalid data type for '" + WideToAnsi(name) + "'");
  return std::u16string(dflt);
}

void TSimpleConfig::WriteString(std::u16string_view name, std::u16string_view text) { WriteText(name, text); }

int32_t TSimpleConfig::ReadInteger(std::u16string_view name, int32_t dflt) {
  DWORD v = 0;
  if (RegReadDword(HKEY_CURRENT_USER, std::string(kProductKey).append("\\").append(WideToAnsi(name)), &v))
    return static_cast<int32_t>(v);
  return dflt;
}

void TSimpleConfig::WriteInteger(std::u16string_view name, int32_t value) {
  RegWriteDword(HKEY_CURRENT_USER, std::string(kProductKey).append("\\").append(WideToAnsi(name)),
                static_cast<DWORD>(value));
}

std::string TSimpleConfig::SiteWardenUrl(std::string_view site, std::string_view lang) const {
  std::string out;
  std::string_view args[2] = {site, lang};
  size_t used = 0;
  for (size_t i = 0; i < SiteWardenUrlTemplate.size(); ++i) {
    if (used < 2 && SiteWardenUrlTemplate.compare(i, 2, "%s") == 0) {
      out += args[used++];
      ++i;
    } else {
      out.push_back(SiteWardenUrlTemplate[i]);
    }
  }
  return out;
}

std::string TSimpleConfig::GetHiddenOption(std::string_view tag) const {
  if (HiddenOptions.empty()) return std::string();
  std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
  size_t s = HiddenOptions.find(open);
  if (s == std::string::npos) return std::string();
  s += open.size();
  size_t e = HiddenOptions.find(close, s);
  return e == std::string::npos ? std::string() : HiddenOptions.substr(s, e - s);
}

}  // namespace cv
