#include "core/uconfig.h"

#include "core/ucrypt.h"
#include "core/uregistry.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

constexpr char kSiteWardenTemplate[] =
    "https://sitewarden.kestrelextension.example/diagnostic?site=%s&hl=%s";

bool ReadDword(std::u16string_view name, DWORD* value) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kProductKeyW, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 4, v = 0;
  bool ok = RegQueryValueExW(k, name, &type, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS &&
            type == REG_DWORD && size == 4;
  RegCloseKey(k);
  if (ok) *value = v;
  return ok;
}

bool WriteDword(std::u16string_view name, DWORD value) {
  HKEY k;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kProductKeyW, KEY_WRITE, &k) != ERROR_SUCCESS)
    return false;
  bool ok = RegSetValueExW(k, name, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok;
}

// Each loader leaves the default in place when the value is missing or of
// the wrong type. One bad value does not end the load: ending there would
// leave every later setting zero or empty (no status bar, tab width 0 and
// the like) rather than at its default.
void LoadSetting(std::u16string_view name, int32_t* field, int32_t dflt) {
  DWORD v;
  *field = ReadDword(name, &v) ? static_cast<int32_t>(v) : dflt;
}
void LoadSetting(std::u16string_view name, bool* field, int dflt) {
  DWORD v;
  *field = ReadDword(name, &v) ? v != 0 : dflt != 0;
}
void LoadSetting(std::u16string_view name, std::u16string* field, std::u16string_view dflt) {
  if (!ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, name, field)) *field = std::u16string(dflt);
}
void LoadSetting(std::u16string_view name, std::string* field, const char* dflt) {
  std::u16string w;
  *field = ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, name, &w) ? WideToAnsi(w) : dflt;
}

void SaveSetting(std::u16string_view name, int32_t v) { WriteDword(name, static_cast<DWORD>(v)); }
void SaveSetting(std::u16string_view name, bool v) { WriteDword(name, v ? 1 : 0); }
void SaveSetting(std::u16string_view name, const std::u16string& v) {
  WriteWideValue(HKEY_CURRENT_USER, kProductKeyW, name, v);
}
void SaveSetting(std::u16string_view name, const std::string& v) {
  WriteWideValue(HKEY_CURRENT_USER, kProductKeyW, name, AnsiToWide(v));
}

}  // namespace

std::u16string TSimpleConfig::DefaultFlashFixPattern() {
  if (GetSystemDefaultLangID() != 1042) return std::u16string();
  return u"*.melon.com/*\r\n*.bugs.co.kr/*\r\n*.gmarket.co.kr/*";
}

void TSimpleConfig::Load() {
  HiddenOptions.clear();
  std::string stored;
  if (RegReadString(HKEY_CURRENT_USER, std::string(kProductKey) + "\\c_opt", &stored) &&
      !stored.empty())
    HiddenOptions = DecryptString(stored, TCipherKeys::Load().options_pass);

  HKEY k;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kProductKeyW, KEY_WRITE, &k) == ERROR_SUCCESS)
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

  std::u16string flash_default = DefaultFlashFixPattern();
#define CV_LOAD(kind, name, dflt) LoadSetting(AsciiToWide(#name), &name, dflt);
  CV_SETTINGS(CV_LOAD)
#undef CV_LOAD
  // The default of the Flash-fix list depends on the system language.
  std::u16string stored_flash;
  if (!ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, u"c_flashfix_pattern", &stored_flash))
    c_flashfix_pattern = flash_default;
  if (c_theme2 == "OfficeXP") c_theme2 = "Aluminum";
  if (c_icontheme > 1) c_icontheme = 0;
}

void TSimpleConfig::Save() {
#define CV_SAVE(kind, name, dflt) SaveSetting(AsciiToWide(#name), name);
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

void TSimpleConfig::WriteString(std::u16string_view name, std::u16string_view text) {
  WriteWideValue(HKEY_CURRENT_USER, kProductKeyW, name, text);
}

int32_t TSimpleConfig::ReadInteger(std::u16string_view name, int32_t dflt) {
  DWORD v = 0;
  if (RegReadDword(HKEY_CURRENT_USER, std::string(kProductKey) + "\\" + WideToAnsi(name), &v))
    return static_cast<int32_t>(v);
  return dflt;
}

void TSimpleConfig::WriteInteger(std::u16string_view name, int32_t value) {
  RegWriteDword(HKEY_CURRENT_USER, std::string(kProductKey) + "\\" + WideToAnsi(name),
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
