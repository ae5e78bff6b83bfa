#include "core/uregistry.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/ucrypt.h"
#include "core/ufunction2.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

// Splits "key\value"; false when there is no backslash.
bool SplitPath(std::string_view path, std::string* key, std::string* value) {
  size_t pos = LastCharPos('\\', path);
  if (pos == 0) return false;
  *key = std::string(path.substr(0, pos - 1));
  *value = std::string(path.substr(pos));
  return true;
}

struct KeyHolder {
  HKEY key = 0;
  ~KeyHolder() {
    if (key) RegCloseKey(key);
  }
};

}  // namespace

size_t LastCharPos(char c, std::string_view text) {
  size_t pos = text.rfind(c);
  return pos == std::string_view::npos ? 0 : pos + 1;
}

int RegEnumSubKeys(HKEY root, std::string_view key, std::vector<std::string>* list) {
  KeyHolder k;
  if (RegOpenKeyExA(root, key, KEY_READ, &k.key) != ERROR_SUCCESS) return 0;
  int n = 0;
  std::string name;
  for (DWORD i = 0; RegEnumKeyExA(k.key, i, &name) == ERROR_SUCCESS; ++i, ++n)
    if (list) list->push_back(name);
  return n;
}

bool RegWriteValue(HKEY root, std::string_view path, DWORD type, DWORD size, const void* data) {
  std::string key, value;
  if (!SplitPath(path, &key, &value)) return false;
  KeyHolder k;
  if (RegCreateKeyExA(root, key, KEY_WRITE, &k.key) != ERROR_SUCCESS) return false;
  return RegSetValueExA(k.key, value, type, static_cast<const BYTE*>(data), size) ==
         ERROR_SUCCESS;
}

bool RegReadValue(HKEY root, std::string_view path, DWORD type, std::string* data) {
  std::string key, value;
  if (!SplitPath(path, &key, &value)) return false;
  KeyHolder k;
  if (RegOpenKeyExA(root, key, KEY_READ, &k.key) != ERROR_SUCCESS) return false;
  DWORD stored = 0, size = 0;
  if (RegQueryValueExA(k.key, value, &stored, nullptr, &size) != ERROR_SUCCESS) return false;
  std::string buf(size, '\0');
  if (RegQueryValueExA(k.key, value, &stored, reinterpret_cast<BYTE*>(buf.data()), &size) !=
          ERROR_SUCCESS ||
      stored != type)
    return false;
  buf.resize(size);
  *data = std::move(buf);
  return true;
}

bool RegWriteString(HKEY root, std::string_view path, std::string_view text) {
  // A string value ends at its first zero: text with a zero inside was
  // stored cut there and read back shorter, with the write reported done.
  if (text.find('\0') != std::string_view::npos) return false;
  std::string z(text);
  return RegWriteValue(root, path, REG_SZ, static_cast<DWORD>(z.size() + 1), z.c_str());
}

bool RegWriteDword(HKEY root, std::string_view path, DWORD value) {
  return RegWriteValue(root, path, REG_DWORD, 4, &value);
}

bool RegReadString(HKEY root, std::string_view path, std::string* text) {
  std::string data;
  if (!RegReadValue(root, path, REG_SZ, &data)) return false;
  if (auto z = data.find('\0'); z != std::string::npos) data.resize(z);
  *text = std::move(data);
  return true;
}

bool RegReadDword(HKEY root, std::string_view path, DWORD* value) {
  std::string data;
  if (!RegReadValue(root, path, REG_DWORD, &data) || data.size() != 4) return false;
  std::memcpy(value, data.data(), 4);
  return true;
}

bool RegPathKeyExists(HKEY root, std::string_view path) {
  std::string key, value;
  if (!SplitPath(path, &key, &value)) return false;
  KeyHolder k;
  return RegOpenKeyExA(root, key, KEY_READ, &k.key) == ERROR_SUCCESS;
}

bool RegDeleteValuePath(HKEY root, std::string_view path) {
  std::string key, value;
  if (!SplitPath(path, &key, &value)) return false;
  KeyHolder k;
  if (RegOpenKeyExA(root, key, KEY_WRITE, &k.key) != ERROR_SUCCESS) return false;
  return RegDeleteValueA(k.key, value) == ERROR_SUCCESS;
}

bool RegDeleteSubKey(HKEY root, std::string_view path) {
  std::string key, value;
  if (!SplitPath(path, &key, &value)) return false;
  KeyHolder k;
  if (RegOpenKeyExA(root, key, KEY_WRITE, &k.key) != ERROR_SUCCESS) return false;
  return RegDeleteKeyA(k.key, value) == ERROR_SUCCESS;
}

bool RegDeleteTree(HKEY root, std::string_view path) {
  std::string base(path);
  while (!base.empty() && base.back() == '\\') base.pop_back();
  // A path without a backslash names no key it could delete, and is refused;
  // it was refused only after every subkey under it (for an empty path,
  // every key of the root) had been deleted.
  if (LastCharPos('\\', base) == 0) return false;
  std::vector<std::string> subs;
  RegEnumSubKeys(root, base, &subs);
  // Each subkey is reached again by a path rebuilt from its name. A name no
  // path can hold (a registry file may carry one) named another key: "" and
  // "\" gave this key's own path, and the walk recursed until the stack was
  // gone; "a\b" deleted the b of a sibling a. Such a tree is not deleted,
  // and nothing at this level is.
  for (const auto& s : subs)
    if (s.empty() || s.find('\\') != std::string::npos) return false;
  for (const auto& s : subs) RegDeleteTree(root, base + "\\" + s + "\\");
  return RegDeleteSubKey(root, base);
}

bool ReadWideValue(HKEY root, std::u16string_view key, std::u16string_view name,
                   std::u16string* text, bool* wrong_type) {
  if (wrong_type) *wrong_type = false;
  KeyHolder k;
  if (RegOpenKeyExW(root, key, KEY_READ, &k.key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(k.key, name, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    if (wrong_type) *wrong_type = true;
    return false;
  }
  std::u16string buf((size + 1) / 2, u'\0');
  if (RegQueryValueExW(k.key, name, &type, reinterpret_cast<BYTE*>(buf.data()), &size) !=
      ERROR_SUCCESS)
    return false;
  if (auto z = buf.find(u'\0'); z != std::u16string::npos) buf.resize(z);
  *text = std::move(buf);
  return true;
}

bool WriteWideValue(HKEY root, std::u16string_view key, std::u16string_view name,
                    std::u16string_view text) {
  KeyHolder k;
  if (RegCreateKeyExW(root, key, KEY_WRITE, &k.key) != ERROR_SUCCESS) return false;
  std::u16string z(text);
  return RegSetValueExW(k.key, name, REG_SZ, reinterpret_cast<const BYTE*>(z.c_str()),
                        static_cast<DWORD>((z.size() + 1) * 2)) == ERROR_SUCCESS;
}

void WriteCoreValue(std::u16string_view name, std::u16string_view text) {
  WriteWideValue(HKEY_CURRENT_USER, kProductKeyW, name, text);
}

void WriteTempValue(std::u16string_view name, std::u16string_view text) {
  WriteWideValue(HKEY_CURRENT_USER, kTempKeyW, name, text);
}

void WriteAddonExchangeValue(std::u16string_view name, std::u16string_view text) {
  WriteWideValue(HKEY_CURRENT_USER, kAddonKeyW, name, text);
}

std::u16string ReadTempValue(std::u16string_view name, std::u16string_view default_text) {
  KeyHolder k;
  RegCreateKeyExW(HKEY_CURRENT_USER, kTempKeyW, KEY_WRITE, &k.key);
  std::u16string text;
  if (ReadWideValue(HKEY_CURRENT_USER, kTempKeyW, name, &text)) return text;
  return std::u16string(default_text);
}

void DeleteTempValues(std::u16string_view mid) {
  KeyHolder k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kTempKeyW, KEY_ALL_ACCESS, &k.key) != ERROR_SUCCESS)
    return;
  // A start's values are named mid + "-" + what they hold. Matched on the
  // mid alone, mid 123 also took the values of a start with mid 1234.
  const std::u16string prefix = std::u16string(mid) + u"-";
  std::vector<std::u16string> doomed;
  std::u16string name;
  for (DWORD i = 0; RegEnumValueW(k.key, i, &name, nullptr) == ERROR_SUCCESS; ++i)
    if (name.starts_with(prefix)) doomed.push_back(name);
  for (const auto& n : doomed) RegDeleteValueW(k.key, n);
}

std::u16string NewTempStartId(DWORD tick) {
  // Two starts within one tick took the same id: the second start's values
  // replaced the first's, the first process opened the second's page and
  // deleted it, and the second found nothing.
  std::vector<std::u16string> names;
  KeyHolder k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kTempKeyW, KEY_READ, &k.key) == ERROR_SUCCESS) {
    std::u16string name;
    for (DWORD i = 0; RegEnumValueW(k.key, i, &name, nullptr) == ERROR_SUCCESS; ++i)
      names.push_back(name);
  }
  auto taken = [&](DWORD id) {
    const std::u16string prefix = AsciiToWide(std::to_string(id)) + u"-";
    for (const auto& n : names)
      if (n.starts_with(prefix)) return true;
    return false;
  };
  // Every taken id holds at least one value, so a free one is near.
  for (size_t i = 0; i <= names.size() && taken(tick); ++i) ++tick;
  return AsciiToWide(std::to_string(tick));
}

std::string EncryptExchangeValue(std::u16string_view text) {
  return EncryptString(UrlEscape(text, false), TCipherKeys::Load().exchange_key);
}

std::u16string DecryptExchangeValue(std::string_view text) {
  std::string plain = DecryptString(text, TCipherKeys::Load().exchange_key);
  if (plain.empty()) return std::u16string();
  return UrlUnescape(plain, true);
}

}  // namespace cv
